// Opening 销售信息查询 on a store of a million sale lines, on both engines:
// the real window shown offscreen, timed from show() until its grid has
// painted rows, then until every line is read and the totals shown (against
// the engine's bare stepping of the same statement). Three openings a run,
// each printed. Target: first painted rows within 0.3 s at every opening
// (the slowest of the three counts); a miss fails the run.
//
//   bench_saleswindow [rows]   the embedded engine, and the server when
//                              TESSELLA_BENCH_PG_HOST/_PORT name one
//                              (bench/run.sh saleswindow starts one)
#include "barestepping.h"
#include "benchmeasure.h"
#include "data/schema.h"
#include "data/tform_dm.h"
#include "lists/resultgrid.h"
#include "queries/salequery.h"
#include "queries/tform_saleinfo.h"
#include "storegen.h"
#include <QApplication>
#include <QLineEdit>

namespace {

const char* const kName = "bench_saleswindow";

// Notes the first paint of the grid that shows rows.
struct FirstPaint : QObject {
    ResultGrid* grid;
    bool painted = false;
    explicit FirstPaint(ResultGrid* g) : grid(g) { g->viewport()->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && grid->model()->rowCount() > 0)
            painted = true;
        return false;
    }
};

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
    StoreGen::fill(*store, s);
    TForm_DM dm(std::move(store));
    Db& db = dm.db();

    qint64 loadMs = -1, slowestFirstMs = 0;
    for (int i = 0; i < 3; ++i) {
        TForm_saleinfo window;
        auto* grid = window.findChild<ResultGrid*>(QStringLiteral("DBGrid1"));
        auto* amount = window.findChild<QLineEdit*>(QStringLiteral("Edit6"));
        FirstPaint paint(grid);
        QElapsedTimer t;
        t.start();
        window.show();
        while (!paint.painted && t.elapsed() < 60000)
            QCoreApplication::processEvents();
        const qint64 firstMs = t.elapsed();
        const int firstRows = grid->model()->rowCount();
        while (grid->isLoading())
            QCoreApplication::processEvents();
        loadMs = loadMs < 0 ? t.elapsed() : std::min(loadMs, t.elapsed());
        std::printf("  opening %d: first rows painted after %lld ms (%d rows), all read after %lld ms\n", i + 1,
                    static_cast<long long>(firstMs), firstRows, static_cast<long long>(t.elapsed()));
        slowestFirstMs = std::max(slowestFirstMs, firstMs);
        if (i == 2)
            std::printf("  %d rows, amount %s\n", grid->model()->rowCount(), qPrintable(amount->text()));
        window.close();
    }
    const QString listing = SaleQuery::base(db) + QStringLiteral(" WHERE ") + SaleQuery::upToTicket()
        + QStringLiteral(" ORDER BY \"销售单编号\"");
    const QVariantList last{SaleQuery::lastTicket(db)};
    const qint64 bareMs = fastestMs(2, [&] {
        BareStepping sink;
        db.forEachRow(listing, last, sink);
    });
    std::printf("  (every line read and totalled: %.2fx the bare stepping of %lld ms)\n",
                double(loadMs) / double(std::max<qint64>(1, bareMs)), static_cast<long long>(bareMs));
    const bool ok = slowestFirstMs <= 300;
    std::printf("  %-34s %10lld ms (target <= 300 ms) %s\n", "first painted rows, slowest opening",
                static_cast<long long>(slowestFirstMs), ok ? "ok" : "MISSED");
    return verdict("first painted rows, slowest opening", QByteArray::number(slowestFirstMs) + " ms", "<= 300 ms", ok);
}

} // namespace

int main(int argc, char** argv)
{
    return benchBothEngines<QApplication>(argc, argv, kName, "bench/run.sh saleswindow", run);
}
