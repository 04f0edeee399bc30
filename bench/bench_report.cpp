// Large printed lists: the sales listing of a generated store printed to PDF
// with the A4 sales report (TForm_saleinforep), at 1,000 and at 100,000 rows
// (over 3,000 pages). For each it prints the time to lay out and write the
// PDF and the peak resident memory while doing so.
// Targets: time per row at 100,000 at most 1.2x that at 1,000; peak memory
// at 100,000 at most 1.5x that at 1,000; a miss fails the run. The rows are
// loaded before the clock starts, so the engine they come from does not
// matter: the embedded store only.
//
//   bench_report [large rows]     default 100000
#include "benchmeasure.h"
#include "data/dataset.h"
#include "data/schema.h"
#include "data/tform_dm.h"
#include "lists/report.h"
#include "lists/reportoutput.h"
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>

namespace {

// Peak resident memory of the process (VmHWM), in bytes.
qint64 peakBytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+) kB")).match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() * 1024 : 0;
}

// Starts a new peak from the memory in use now.
bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// Sale lines made by the engine itself: three lines a ticket, 500 goods.
void fill(Db& db, int rows)
{
    Transaction t(db);
    for (int g = 0; g < 500; ++g) {
        const qint64 id = 1001001 + g;
        db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", price) VALUES (?, ?, ?)"),
                {id, QStringLiteral("手工商品%1号").arg(g), 9.9 + g % 7});
        db.exec(QStringLiteral("INSERT INTO ss (client_id, merchandise_id) VALUES (?, ?)"), {1 + g % 40, id});
    }
    for (int c = 1; c <= 40; ++c)
        db.exec(QStringLiteral("INSERT INTO client (id, \"name\") VALUES (?, ?)"), {c, QStringLiteral("商家%1").arg(c)});
    db.exec(QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id, amount, discount, \"date\", \"operator\", "
                           "guider_id, price) SELECT 2601010000 + n / 3, n % 3 + 1, 1001001 + n % 500, 1 + n % 4, 0.9, "
                           "datetime('2026-01-01 09:00:00', '+' || (n % 86400) || ' seconds'), '收银员' || (n % 5), "
                           "'0' || (n % 9), 9.9 FROM (WITH RECURSIVE s(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM s "
                           "WHERE n + 1 < ?) SELECT n FROM s) AS t"),
            {rows});
    t.commit();
}

struct Figures {
    double ms = 0;
    double layoutMs = 0;  // of which laying the pages out
    qint64 rowsBytes = 0; // the loaded rows themselves
    qint64 peak = 0;
    int pages = 0;
};

// The first `rows` lines of the listing, loaded, then printed to a PDF.
Figures printRows(TForm_DM& dm, int rows, const QString& file)
{
    Dataset& sales = dm.dataset(QStringLiteral("ADOQuery_saleinfo"));
    static const QString listing = sales.sql();
    sales.setSql(QStringLiteral("SELECT * FROM (%1) AS l LIMIT %2").arg(listing).arg(rows));
    sales.open(dm.db());
    const bool reset = resetPeak();
    QElapsedTimer t;
    t.start();
    ReportOptions o;
    o.values = {{ReportSlot::Operator, QStringLiteral("管理员")}, {ReportSlot::TotalAmount, QString::number(rows)}};
    const Report report = Reports::render(*Reports::layout(QStringLiteral("TForm_saleinforep")), dm, o);
    const double layoutMs = double(t.nsecsElapsed()) / 1e6;
    QString error;
    if (!writeReportPdf(report, file, &error))
        std::printf("  %s\n", qPrintable(error));
    Figures f;
    f.ms = double(t.nsecsElapsed()) / 1e6;
    f.peak = reset ? peakBytes() : 0;
    f.pages = report.pageCount();
    f.layoutMs = layoutMs;
    f.rowsBytes = sales.rows().memoryBytes();
    QFile::remove(file);
    return f;
}

void show(int rows, const Figures& f)
{
    std::printf("  %7d rows, %5d pages: %9.0f ms (%6.1f us a row; %.0f ms laying out), peak memory %6.1f MiB "
                "(%.1f MiB of it the loaded rows)\n",
                rows, f.pages, f.ms, f.ms * 1000 / rows, f.layoutMs, double(f.peak) / 1048576.0,
                double(f.rowsBytes) / 1048576.0);
}

} // namespace

int main(int argc, char** argv)
{
    pinLocalTimeZone();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int large = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int small = 1000;
    QTemporaryDir dir;
    auto store = std::make_unique<SqlCipherDb>(dir.filePath(QStringLiteral("bench.mdb")), kBenchKey, true);
    Schema::createStore(*store, QStringLiteral("x"));
    TForm_DM dm(std::move(store));
    QElapsedTimer t;
    t.start();
    fill(dm.db(), large);
    std::printf("store of %d sale lines filled in %lld ms\n", large, static_cast<long long>(t.elapsed()));

    const QString pdf = dir.filePath(QStringLiteral("sales.pdf"));
    printRows(dm, small, pdf); // warms fonts and code up: one-time costs count in neither figure
    std::printf("sales report (TForm_saleinforep) to PDF:\n");
    const Figures a = printRows(dm, small, pdf);
    show(small, a);
    const Figures b = printRows(dm, large, pdf);
    show(large, b);
    benchEngine() = "any";
    const double timeRatio = (b.ms / large) / (a.ms / small);
    const bool fast = timeRatio <= 1.2;
    std::printf("  time per row: %.2fx (target <= 1.2x) %s\n", timeRatio, fast ? "ok" : "MISSED");
    bool ok = verdict("report to PDF, time per row", ratioText(timeRatio), atMostText(1.2), fast);
    if (a.peak > 0) {
        const double memory = double(b.peak) / double(a.peak);
        std::printf("  peak memory:  %.2fx (target <= 1.5x) %s\n", memory, memory <= 1.5 ? "ok" : "MISSED");
        ok &= verdict("report to PDF, peak memory", ratioText(memory), atMostText(1.5), memory <= 1.5);
    } else {
        std::printf("  peak memory:  not measured (/proc/self/clear_refs is not writable)\n");
    }
    return ok ? 0 : 1;
}
