// tessella-test: both-backends
#include "lists/exportaction.h"
#include "lists/xlsxexport.h"
#include "support/fakedialogs.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/xlsxread.h"
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

using K = Dialogs::Kind;

namespace {
// Rows 1..n with a text beside each number, the same on both engines.
const QString kSeries = QStringLiteral(
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) SELECT i, 'x' AS t FROM n");

// A file that can't be opened gives empty bytes, so a comparison with a known text fails for a
// missing file as well.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed QVERIFY leaves only this helper; the test is marked as failed but runs on. The file is
// closed on return, so the bytes are on disk before the export starts.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Hidden files are listed too, so a temporary file with a leading dot would be noticed. QDir sorts
// by name by default, which makes two listings of a folder comparable.
QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}
} // namespace

// Each test opens a dataset, queues the answers of the dialogs in a FakeDialogs, runs the export
// and looks at what is on disk. The answers must be queued before the export asks for them.
// readXlsx gives an array of sheets, each an array of rows, each an array of cells, with the
// header as row 0.
class TestXlsxExport : public QObject {
    Q_OBJECT
private slots:
    void writesEveryColumnWithItsValues()
    {
        TestStore store;
        Db& db = store.db();
        // Between them the two rows hold NULL, an empty text, a text with a leading zero and an
        // 18-digit number kept as text. A double is exact only to about 16 digits, so the idcard
        // would change if it were written as a number.
        db.exec(QStringLiteral("INSERT INTO client (id, \"name\", idcard, tel, memotxt) VALUES "
                               "(3, '张三', '110101199001011234', NULL, '备注'), (12, '李四', '', '010', NULL)"));
        Dataset d(QStringLiteral("clients"), QStringLiteral("SELECT * FROM client ORDER BY id"));
        d.open(db);
        const QString dir = store.folder();
        FakeDialogs fake;
        fake.expectFile(dir + QStringLiteral("/商家(2024-05-06).xls")); // a typed .xls becomes .xlsx
        QVERIFY(Xlsx::exportDataset(d, Xlsx::proposedName(QStringLiteral("商家"), QDate(2024, 5, 6)), fake));
        VERIFY_DIALOGS(fake);
        const QString file = dir + QStringLiteral("/商家(2024-05-06).xlsx");
        QVERIFY(QFile::exists(file));
        // Nothing with .part in its name may remain beside the finished file.
        QCOMPARE(entries(dir).filter(QStringLiteral(".part")), QStringList());

        const QJsonArray sheets = readXlsx(file);
        QCOMPARE(sheets.size(), 1);
        const QJsonArray rows = sheets[0].toArray();
        QCOMPARE(rows.size(), 3);
        QStringList header;
        for (const QJsonValue& v : rows[0].toArray())
            header << v.toString();
        // The header carries the column names as the table declares them, hence "IDcard", though
        // the insert wrote idcard.
        QCOMPARE(header, QStringList({"id", "name", "IDcard", "tel", "mobile", "postalcode", "address", "email", "memotxt"}));
        const QJsonArray first = rows[1].toArray();
        // The type is checked before the value: the id has to be a numeric cell, not a text that
        // looks like 3.
        QVERIFY(first[0].isDouble());
        QCOMPARE(first[0].toDouble(), 3.0);
        QCOMPARE(first[1].toString(), QStringLiteral("张三"));
        QCOMPARE(first[2].toString(), QStringLiteral("110101199001011234")); // digits typed as text stay text
        QVERIFY(first[3].isNull());
        QCOMPARE(first[8].toString(), QStringLiteral("备注"));
        const QJsonArray second = rows[2].toArray();
        QCOMPARE(second[0].toDouble(), 12.0);
        QVERIFY(second[2].isNull()); // an empty text is an empty cell
        // As a number this would have become 10.
        QCOMPARE(second[3].toString(), QStringLiteral("010"));
    }

    void anEmptyResultReplacesAnOldFileWithTheHeader()
    {
        TestStore store;
        Dataset d(QStringLiteral("grids"), QStringLiteral("SELECT id, price FROM grid"));
        d.open(store.db());
        const QString file = store.folder() + QStringLiteral("/格子.xlsx");
        // These bytes are no workbook, so reading the file back below works only if the export
        // replaced them completely.
        writeFile(file, "an older file");
        FakeDialogs fake;
        fake.expectFile(file);
        QVERIFY(Xlsx::exportDataset(d, QStringLiteral("格子"), fake));
        const QJsonArray rows = readXlsx(file)[0].toArray();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].toArray()[1].toString(), QStringLiteral("price"));
        // One file of this name and no second .xlsx beside it: the old file was replaced, not kept
        // under another name.
        QCOMPARE(entries(store.folder()).filter(QStringLiteral(".xlsx")), QStringList({QStringLiteral("格子.xlsx")}));
    }

    void aCancelKeepsTheOldFileAndLeavesNothingElse()
    {
        TestStore store;
        Dataset d(QStringLiteral("series"), kSeries.arg(3000));
        d.open(store.db());
        const QString file = store.folder() + QStringLiteral("/old.xlsx");
        writeFile(file, "the old export");
        // Taken after the old file is written, so the same list afterwards means that nothing was
        // added and nothing removed.
        const QStringList before = entries(store.folder());
        int calls = 0;
        FakeDialogs fake;
        fake.expectFile(file);
        // The export goes on while this returns true. It refuses once 1500 of the 3000 rows are
        // done, so the cancel comes in the middle of the writing; the second argument isn't
        // needed.
        const auto cancelMidway = [&calls](int done, int) { ++calls; return done < 1500; };
        QVERIFY(!Xlsx::exportDataset(d, QStringLiteral("old"), fake, cancelMidway));
        VERIFY_DIALOGS(fake); // a cancel shows nothing
        // More than one call shows that the export had gone on after the first report and didn't
        // simply stop at the start.
        QVERIFY(calls > 1);
        QCOMPARE(contents(file), QByteArray("the old export"));
        QCOMPARE(entries(store.folder()), before);
    }

    void anUnwritableFolderGivesTheMessage()
    {
        TestStore store;
        Dataset d(QStringLiteral("series"), kSeries.arg(3));
        d.open(store.db());
        // a file where the folder should be: refused even to the superuser
        const QString notAFolder = store.folder() + QStringLiteral("/plain");
        writeFile(notAFolder, "x");
        FakeDialogs fake;
        // First the file dialog, then one warning, in this order. The warning's wording is left
        // open here, and the part that matters, the full path, is checked below.
        fake.expectFile(notAFolder + QStringLiteral("/out.xlsx")).expect(K::Warning, QStringLiteral("*"));
        QVERIFY(!Xlsx::exportDataset(d, QStringLiteral("out"), fake));
        VERIFY_DIALOGS(fake);
        const QString message = fake.shown().last().text;
        QVERIFY2(message.contains(notAFolder + QStringLiteral("/out.xlsx")), qPrintable(message));
        // The plain file standing in the folder's place must survive the failed attempt.
        QCOMPARE(contents(notAFolder), QByteArray("x"));
    }

    void limitsContinueOnANewSheetAndCutLongText()
    {
        TestStore store;
        Db& db = store.db();
        // With a limit of five characters, "=1+1" has four and fits, the memo of 02 has seven and
        // is cut, and the memo of 05 has exactly five and is kept. So one cell is cut, which is
        // the count in the expected message.
        db.exec(QStringLiteral("INSERT INTO guider (id, \"name\", memotxt) VALUES "
                               "('01', '甲', '=1+1'), ('02', '乙', '一二三四五六七'), ('03', '丙', NULL), "
                               "('04', '丁', NULL), ('05', '戊', '一二三四五')"));
        Dataset d(QStringLiteral("guiders"), QStringLiteral("SELECT id, \"name\", memotxt FROM guider ORDER BY id"));
        d.open(db);
        const QString file = store.folder() + QStringLiteral("/导购员.xlsx");
        FakeDialogs fake;
        fake.expectFile(file).expect(K::Info, QStringLiteral("导出完成。有1个单元格的文字超过5个字符，已截断。"));
        // Two data rows for a sheet and five characters for a cell. Five rows therefore make
        // sheets of 2, 2 and 1 rows; the header isn't counted. The empty braces pass no progress
        // callback.
        QVERIFY(Xlsx::exportDataset(d, QStringLiteral("导购员"), fake, {}, Xlsx::Limits{2, 5}));
        VERIFY_DIALOGS(fake);
        const QJsonArray sheets = readXlsx(file);
        QCOMPARE(sheets.size(), 3);
        QStringList ids;
        for (const QJsonValue& s : sheets) {
            const QJsonArray rows = s.toArray();
            QCOMPARE(rows[0].toArray()[0].toString(), QStringLiteral("id")); // every sheet has the header
            for (int r = 1; r < rows.size(); ++r)
                ids << rows[r].toArray()[0].toString();
        }
        // Collected over all sheets in turn, the ids show that no row is lost, repeated or moved
        // where one sheet ends and the next begins.
        QCOMPARE(ids, QStringList({"01", "02", "03", "04", "05"}));
        const QJsonArray first = sheets[0].toArray();
        QCOMPARE(first[1].toArray()[2], QJsonValue(QStringLiteral("=1+1"))); // text, not a formula
        QCOMPARE(first[2].toArray()[2].toString(), QStringLiteral("一二三四五"));
        QCOMPARE(sheets[2].toArray()[1].toArray()[2].toString(), QStringLiteral("一二三四五")); // exactly the limit: kept
    }

    void theDialogsCancelWritesNothing()
    {
        TestStore store;
        Dataset d(QStringLiteral("series"), kSeries.arg(3));
        d.open(store.db());
        FakeDialogs fake;
        // A null path plays the user's cancel in the file dialog. No message is queued after it,
        // since the export should just return false.
        fake.expectFile(QString());
        QVERIFY(!Xlsx::exportDataset(d, QStringLiteral("x"), fake));
        QCOMPARE(entries(store.folder()).filter(QStringLiteral("xlsx")), QStringList());
    }
};

TESSELLA_TEST_MAIN(TestXlsxExport)
#include "tst_xlsxexport.moc"
