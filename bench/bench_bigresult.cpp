// Years of sales in one result, on both engines: fills a store with a million
// sale lines, then for the sales listing compares
//   - the engine's bare stepping of the rows (every value read, nothing kept)
//   - loading the same rows into a shown result (dataset + grid model)
// and prints the memory the result holds against the bytes of its values,
// and the time of sorting it by a text and a number column.
// for all sale lines and for the sales listing as the sales window runs it
// (SaleQuery). Targets: load at most 1.5x the bare stepping, memory at most
// 2x the values; a miss fails the run.
//
//   bench_bigresult [rows]         the embedded engine, and the server when
//                                  TESSELLA_BENCH_PG_HOST/_PORT name one
//                                  (bench/run.sh bigresult starts one)
#include "barestepping.h"
#include "benchmeasure.h"
#include "data/dataset.h"
#include "data/schema.h"
#include "data/tform_dm.h"
#include "queries/salequery.h"
#include "storegen.h"
#include <QFile>
#include <unistd.h>

namespace {

qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}


// Sale lines as the cashier posts them (storegen): 10,000 a day, four a
// ticket, over 500 goods of 40 merchants.
StoreGen::Sizes sizesFor(int rows)
{
    StoreGen::Sizes s;
    s.ticketsPerDay = 2500;
    s.linesPerTicket = 4;
    s.days = qMax(1, rows / (s.ticketsPerDay * s.linesPerTicket));
    s.grids = 80;
    s.goods = 500;
    return s;
}

void report(const char* what, QElapsedTimer& t) { std::printf("  %-40s %8lld ms\n", what, static_cast<long long>(t.restart())); }

// short names the figures in the result lines.
bool measure(Db& db, const QString& sql, const QVariantList& params, const char* title, const char* shortName)
{
    std::printf(" %s\n", title);
    QElapsedTimer t;
    t.start();
    BareStepping bare;
    db.forEachRow(sql, params, bare);
    qint64 bareMs = t.restart();
    std::printf("  %-40s %8lld ms (%lld rows)\n", "engine's bare stepping", static_cast<long long>(bareMs),
                static_cast<long long>(bare.rows));

    const qint64 before = residentBytes();
    ResultModel model;
    t.restart();
    model.setResult(db.query(sql, params)); // what a window shows: the rows moved into its grid model
    const qint64 loadMs = t.restart();
    const qint64 grown = residentBytes() - before;
    // Stepped once more after the load, so neither side has the colder cache;
    // the faster of the two bare runs counts.
    BareStepping again;
    t.restart();
    db.forEachRow(sql, params, again);
    const qint64 againMs = t.restart();
    std::printf("  %-40s %8lld ms\n", "engine's bare stepping, again", static_cast<long long>(againMs));
    bareMs = qMin(bareMs, againMs);
    bool ok = check(QByteArray(shortName) + ": load into a shown result", double(loadMs), double(bareMs), 1.5);
    const qint64 held = model.result().memoryBytes();
    const double mib = 1048576.0, memory = double(held) / double(std::max<qint64>(1, bare.bytes));
    const bool small = memory <= 2;
    std::printf("  %-40s %8.1f MiB = %.2fx the %0.1f MiB of values (target <= 2x) %s\n", "memory held by the result",
                double(held) / mib, memory, double(bare.bytes) / mib, small ? "ok" : "MISSED");
    ok &= verdict(QByteArray(shortName) + ": memory held", ratioText(memory), atMostText(2), small);
    std::printf("  %-40s %8.1f MiB\n", "resident memory grown by the load", double(grown) / 1048576.0);
    t.restart();
    const int textColumn = model.result().columnIndex(QStringLiteral("商品名称")) >= 0
        ? model.result().columnIndex(QStringLiteral("商品名称"))
        : model.result().columnIndex(QStringLiteral("operator"));
    model.sort(textColumn, Qt::AscendingOrder);
    report("sort by a text column", t);
    model.sort(model.result().columnIndex(QStringLiteral("数量")) >= 0 ? model.result().columnIndex(QStringLiteral("数量")) : 3,
               Qt::DescendingOrder);
    report("sort by a number column", t);
    qint64 chars = 0;
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            chars += model.data(model.index(r, c)).toString().size();
    report("one screen of cells", t);
    return ok;
}

bool run(std::unique_ptr<Db> store, const char* engine, int rows)
{
    const StoreGen::Sizes sizes = sizesFor(rows);
    std::printf("%s, %lld sale lines\n", engine, static_cast<long long>(sizes.lines()));
    QElapsedTimer t;
    t.start();
    Schema::createStore(*store, QStringLiteral("x"));
    TForm_DM dm(std::move(store));
    Db& db = dm.db();
    StoreGen::fill(db, sizes); // analyzed on the server, as its autovacuum would
    report("fill the store", t);
    bool ok = measure(db, QStringLiteral("SELECT * FROM list"), {}, "all sale lines (SELECT * FROM list)",
                      "all lines");
    // The sales listing as the sales window opens it.
    const QString listing = SaleQuery::base(db) + QStringLiteral(" WHERE ") + SaleQuery::upToTicket()
        + QStringLiteral(" ORDER BY \"销售单编号\"");
    ok &= measure(db, listing, {SaleQuery::lastTicket(db)}, "the sales listing (SaleQuery, as the window opens it)",
                  "sales listing");
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    return benchBothEngines(argc, argv, "bench_bigresult", "bench/run.sh bigresult", run);
}
