// The spreadsheet export of a large result: 100,000 rows x 12 columns shaped
// like the sales listing (tempsaleinfo: numbers, Chinese texts, moments),
// written through the export as the windows run it, and the same cells
// written by a bare libxlsxwriter loop in constant_memory mode.
// Prints both times, their ratio and the peak memory. Target: ratio <= 1.3;
// a miss fails the run. The rows are loaded before the clock starts, so the
// engine they come from does not matter: the embedded store only.
//
//   bench_export [rows]
#include "benchmeasure.h"
#include "data/dataset.h"
#include "data/identifiers.h"
#include "data/schema.h"
#include "lists/xlsxexport.h"
#include <QFile>
#include <xlsxwriter.h>

namespace {

qint64 peakKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

void fill(Db& db, int rows)
{
    static const char* goods[] = {"羊毛围巾", "手工香皂", "陶瓷茶杯", "棉麻抱枕", "银饰耳环"};
    static const char* people[] = {"张三", "李四", "王五", "赵六"};
    Transaction t(db);
    const QDateTime start(QDate(2026, 1, 1), QTime(9, 0));
    for (int i = 0; i < rows; ++i) {
        const QDateTime at = start.addSecs(qint64(i) * 37);
        const qint64 ticket = qint64(Ids::dateNumber(at.date())) * 10000 + i % 9999 + 1;
        db.exec(QStringLiteral("INSERT INTO tempsaleinfo VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {ticket, ticket / 10000, QString::fromUtf8(people[i % 4]), at, 1 + i % 5, 0.8 + (i % 3) * 0.1,
                 1001001 + i % 500, 1001 + i % 80, QString::fromUtf8(goods[i % 5]) + QString::number(i % 500),
                 9.5 + i % 200, 1 + i % 40, QString::fromUtf8(people[(i / 4) % 4])});
    }
    t.commit();
}

// The same cells as plain values, made before the clock starts.
struct Cell {
    int kind; // 0 empty, 1 number, 2 text
    double number;
    QByteArray text;
};

double bareLoop(const QString& path, const QStringList& header, const std::vector<std::vector<Cell>>& rows)
{
    QElapsedTimer timer;
    timer.start();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    for (int c = 0; c < header.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), header[c].toUtf8().constData(), nullptr);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const Cell& cell = rows[r][c];
            if (cell.kind == 1)
                worksheet_write_number(sheet, lxw_row_t(r + 1), lxw_col_t(c), cell.number, nullptr);
            else if (cell.kind == 2)
                worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c), cell.text.constData(), nullptr);
        }
    workbook_close(book);
    return timer.elapsed() / 1000.0;
}

std::vector<std::vector<Cell>> cellsOf(const Dataset& d)
{
    const ResultSet& rs = d.rows();
    std::vector<std::vector<Cell>> out(size_t(rs.rowCount()));
    for (int r = 0; r < rs.rowCount(); ++r)
        for (int c = 0; c < rs.columnCount(); ++c) {
            switch (rs.kind(r, c)) {
            case ResultSet::Kind::Null: out[size_t(r)].push_back({0, 0, {}}); break;
            case ResultSet::Kind::Integer:
            case ResultSet::Kind::Real: out[size_t(r)].push_back({1, rs.number(r, c), {}}); break;
            default: out[size_t(r)].push_back({2, 0, rs.displayText(r, c).toUtf8()});
            }
        }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    auto db = std::make_unique<SqlCipherDb>(dir.filePath(QStringLiteral("bench.mdb")), kBenchKey, true);
    Schema::createStore(*db, QStringLiteral("x"));
    fill(*db, rows);
    Dataset d(QStringLiteral("ADOQuery_saleinfo"), QStringLiteral("SELECT * FROM tempsaleinfo"));
    d.open(*db);
    const qint64 before = peakKiB();

    // The export as a window runs it: progress every few hundred rows.
    QElapsedTimer timer;
    timer.start();
    const Xlsx::Result r = Xlsx::write(d, dir.filePath(QStringLiteral("export.xlsx")), [](int, int) { return true; });
    const double exportSecs = timer.elapsed() / 1000.0;
    if (!r.written) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(r.error));
        return 1;
    }
    const qint64 afterExport = peakKiB();

    const auto cells = cellsOf(d);
    const double bareSecs = bareLoop(dir.filePath(QStringLiteral("bare.xlsx")), d.rows().columns(), cells);
    std::printf("rows %d x %d columns\n", d.rows().rowCount(), d.rows().columnCount());
    std::printf("export        %.3f s\n", exportSecs);
    std::printf("bare loop     %.3f s\n", bareSecs);
    std::printf("peak memory   %lld KiB before the export, %lld KiB after it (+%lld KiB), %lld KiB at the end\n",
                before, afterExport, afterExport - before, peakKiB());
    benchEngine() = "any";
    return check("spreadsheet export", exportSecs * 1000, bareSecs * 1000, 1.3) ? 0 : 1;
}
