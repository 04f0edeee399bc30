// The sales query over a million sale lines, on both engines. Against the
// engine's own work on the same rows it measures
//   - opening: every line read into the shown dataset the way the window
//     reads it (the first rows, then slices) and both totals computed,
//     against the listing statement stepped through bare;
//   - "查   询" matching every line, the same way, against its bare stepping;
//   - a title-click sort, against the engine's ORDER BY of that column;
//   - the memory the result holds, against the bytes of its values.
// Targets 1.5x, 1.5x, 1.5x and 2x; a miss fails the run.
//
//   bench_salesquery [rows]   the embedded engine, and the server when
//                             TESSELLA_BENCH_PG_HOST/_PORT name one
//                             (bench/run.sh salesquery starts one)
#include "barestepping.h"
#include "benchmeasure.h"
#include "data/dataset.h"
#include "data/schema.h"
#include "data/tform_dm.h"
#include "lists/conditionsql.h"
#include "queries/salequery.h"
#include "storegen.h"

namespace {

struct Bare {
    qint64 ms;
    BareStepping values;
};

// The faster of two runs; every run steps through the same values.
Bare bare(Db& db, const QString& sql, const QVariantList& params = {})
{
    Bare b{-1, {}};
    b.ms = fastestMs(2, [&] {
        BareStepping s;
        db.forEachRow(sql, params, s);
        b.values = s;
    });
    return b;
}

bool run(std::unique_ptr<Db> store, const char* engine, int rows)
{
    StoreGen::Sizes s;
    s.ticketsPerDay = 2500;
    s.linesPerTicket = 4;
    s.days = qMax(1, rows / (s.ticketsPerDay * s.linesPerTicket));
    s.grids = 80;
    s.goods = 500;
    std::printf("%s, %lld sale lines\n", engine, static_cast<long long>(s.lines()));
    Schema::createStore(*store, QStringLiteral("x"));
    TForm_DM dm(std::move(store));
    Db& db = dm.db();
    StoreGen::fill(db, s);
    bool ok = true;
    QElapsedTimer t;

    // Opening: the lines up to the last ticket, listed and totalled.
    Dataset& d = dm.dataset(QStringLiteral("ADOQuery_saleinfo"));
    const QVariantList last{SaleQuery::lastTicket(db)};
    const QString listing = SaleQuery::base(db) + QStringLiteral(" WHERE ") + SaleQuery::upToTicket()
        + QStringLiteral(" ORDER BY \"销售单编号\"");
    const auto readAll = [&](const QString& sql, const QVariantList& params) {
        d.openFirst(db, sql, params, 200);
        while (d.loadMore(2000)) {
        }
    };
    t.start();
    readAll(listing, last);
    SaleQuery::Totals totals = SaleQuery::totals(d.rows());
    const qint64 openMs = t.elapsed();
    const Bare listed = bare(db, listing, last);
    ok &= check("opening", double(openMs), double(listed.ms), 1.5);

    // "查   询" with a condition every line meets.
    QString error;
    const auto where = Cond::build(db,
                                   {{QStringLiteral("销售单编号"), QStringLiteral("销售单编号"), Cond::Kind::Number},
                                    QStringLiteral(">"), QStringLiteral("0"), {}},
                                   &error);
    const QString query = QStringLiteral("%1 WHERE %2 AND %3 ORDER BY \"销售单编号\" ASC")
                              .arg(SaleQuery::base(db), SaleQuery::upToTicket(), where->sql);
    const QVariantList params = last + where->params;
    t.restart();
    readAll(query, params);
    const qint64 loadMs = t.elapsed();
    totals = SaleQuery::totals(d.rows());
    const qint64 queryMs = t.elapsed();
    std::printf("  (load %lld ms, totals %lld ms)\n", static_cast<long long>(loadMs), static_cast<long long>(queryMs - loadMs));
    const Bare queried = bare(db, query, params);
    ok &= check("query matching every line", double(queryMs), double(queried.ms), 1.5);
    std::printf("  %lld rows, quantity %s, amount %s\n", static_cast<long long>(d.rowCount()),
                qPrintable(totals.quantity.text()), qPrintable(totals.amount.text()));

    // A title click on 商品名称.
    const int column = d.rows().columnIndex(QStringLiteral("商品名称"));
    t.restart();
    d.sort(column, Qt::AscendingOrder);
    const qint64 sortMs = t.elapsed();
    const Bare ordered = bare(db, SaleQuery::base(db) + QStringLiteral(" ORDER BY \"商品名称\""));
    ok &= check("title-click sort", double(sortMs), double(ordered.ms), 1.5);

    const double mib = 1048576.0;
    ok &= check("memory held", double(d.rows().memoryBytes()) / mib, double(queried.values.bytes) / mib, 2.0, "MiB");
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    return benchBothEngines(argc, argv, "bench_salesquery", "bench/run.sh salesquery", run);
}
