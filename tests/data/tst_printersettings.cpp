/*
 * Tests the printer settings kept in the [Prn] section: reading and writing them, the automatic
 * receipt switch, and the page computed for narrow paper. The settings file is found through the
 * process-wide ProgramFolder, so init points that at a temporary directory and cleanup puts the
 * former path back. The directory is shared by the whole class, which is why init also deletes the
 * file before each test and each data row. The page tests need no file; they fill a
 * PrinterSettings in memory and compare its size, margins or error text.
 */
#include "data/printersettings.h"
#include "data/programfolder.h"
#include "support/testenv.h"
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

namespace {
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
QByteArray readAll(const QString& path)
{
    QFile f(path);
    // The bytes come back undecoded, so the caller chooses the encoding; a missing file gives an
    // empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// The order is width, left, right, top, bottom, whereas QMarginsF takes left, top, right, bottom.
// The values stay text, as in the file, so rows can hold blanks or malformed numbers.
PrinterSettings paper(const char* w, const char* l, const char* r, const char* t, const char* b)
{
    PrinterSettings s;
    s.width = QString::fromUtf8(w);
    s.left = QString::fromUtf8(l);
    s.right = QString::fromUtf8(r);
    s.top = QString::fromUtf8(t);
    s.bottom = QString::fromUtf8(b);
    return s;
}
} // namespace

// Lets a PrinterSettings travel as a column of the narrowPage data table.
Q_DECLARE_METATYPE(PrinterSettings)

class TestPrinterSettings : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // The program folder in force before the test, kept so that cleanup can restore it.
    QString m_saved;

private slots:
    void init()
    {
        m_saved = ProgramFolder::path();
        ProgramFolder::set(m_dir.path());
        // The folder is switched first, so the path asked for here is the test's own. Removing a
        // file that does not exist merely returns false, which is fine here.
        QFile::remove(PrinterSettings::file());
    }
    // Qt Test runs this after a failed test too, so the temporary folder does not stay set.
    void cleanup() { ProgramFolder::set(m_saved); }

    // An older installation's file is GBK; writing keeps the other keys'
    // texts and "automan", and leaves a UTF-8 file.
    void readsAndWritesTheSection()
    {
        const QString old = QStringLiteral("[Prn]\r\ncorp=小店\r\ntel=010-1234\r\nautoman=man\r\nwidth=80\r\nlogo=店标.bmp\r\n");
        writeAll(PrinterSettings::file(), QStringEncoder("GBK").encode(old));
        PrinterSettings s = PrinterSettings::read();
        QCOMPARE(s.corp, QStringLiteral("小店"));
        QCOMPARE(s.tel, QStringLiteral("010-1234"));
        QCOMPARE(s.width, QStringLiteral("80"));
        // Keys absent from the file read as empty strings, not as errors.
        QVERIFY(s.printer.isEmpty() && s.left.isEmpty());
        QVERIFY(!PrinterSettings::printsAutomatically());

        s.printer = QStringLiteral("收银小票");
        s.corp = QStringLiteral("新店");
        QVERIFY(s.write());
        // Decoding the raw bytes as UTF-8 makes the checks below fail if any of the old GBK text
        // were copied over unconverted.
        const QString text = QString::fromUtf8(readAll(PrinterSettings::file()));
        QVERIFY2(text.contains(QStringLiteral("logo=店标.bmp")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("automan=man")));
        QVERIFY(text.contains(QStringLiteral("printer=收银小票")));
        QCOMPARE(PrinterSettings::read().corp, QStringLiteral("新店"));
        // The existing corp line is replaced; a second one appended below it would give 2.
        QCOMPARE(text.count(QStringLiteral("corp=")), 1);
    }

    void receiptMode_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("automatic");
        QTest::newRow("no file") << QByteArray() << true;
        QTest::newRow("no key") << QByteArray("[Prn]\ncorp=x\n") << true;
        QTest::newRow("man") << QByteArray("[Prn]\nautoman=man\n") << false;
        QTest::newRow("auto") << QByteArray("[Prn]\nautoman=auto\n") << true;
        // Only the exact value "man" turns automatic printing off. "manual" shows that a prefix
        // does not count, and a missing file or key means automatic.
        QTest::newRow("anything else") << QByteArray("[Prn]\nautoman=manual\n") << true;
    }
    void receiptMode()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, automatic);
        // Empty bytes stand for no file at all: init has already removed it, so nothing is
        // written.
        if (!file.isEmpty())
            writeAll(PrinterSettings::file(), file);
        QCOMPARE(PrinterSettings::printsAutomatically(), automatic);
        // Flipping the value covers both directions over the rows, and the final count shows that
        // the key is added when missing and replaced when present, never doubled.
        QVERIFY(PrinterSettings::setPrintsAutomatically(!automatic));
        QCOMPARE(PrinterSettings::printsAutomatically(), !automatic);
        QCOMPARE(QString::fromUtf8(readAll(PrinterSettings::file())).count(QStringLiteral("automan=")), 1);
    }

    void narrowPage_data()
    {
        QTest::addColumn<PrinterSettings>("settings");
        QTest::addColumn<int>("lines");
        QTest::addColumn<double>("mmPerLine");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QMarginsF>("margins");
        QTest::addColumn<QString>("error");
        const QString fix = QStringLiteral("，请在“打印机设置”中改正。");
        // A receipt of three lines counts four with its header.
        QTest::newRow("nothing set") << PrinterSettings{} << 4 << 4.0 << QSizeF(58, 36) << QMarginsF() << QString();
        // The expected height is top + bottom + lines × mmPerLine + 20: here 5 + 10 + 4 × 4 + 20 =
        // 51. With nothing set the margins are 0 and the width is 58, giving 58 × 36.
        QTest::newRow("paper set") << paper("80", "2", "2", "5", "10") << 4 << 4.0 << QSizeF(80, 51)
                                   << QMarginsF(2, 5, 2, 10) << QString();
        QTest::newRow("stock list") << PrinterSettings{} << 10 << 3.8 << QSizeF(58, 58) << QMarginsF() << QString();
        // The five measures count only together: with the bottom one empty, the width of 80 is
        // ignored too and the defaults apply without an error.
        QTest::newRow("one of five missing") << paper("80", "2", "2", "5", "") << 4 << 4.0 << QSizeF(58, 36)
                                             << QMarginsF() << QString();
        QTest::newRow("blanks around") << paper(" 80 ", "0", "0", "0", "0.5") << 4 << 4.0 << QSizeF(80, 36.5)
                                       << QMarginsF(0, 0, 0, 0.5) << QString();
        // The second character is a capital letter O, not a zero. In the error rows the expected
        // size and margins are placeholders that narrowPage() does not compare.
        QTest::newRow("width no number")
            << paper("8O", "2", "2", "5", "10") << 4 << 4.0 << QSizeF() << QMarginsF()
            << QStringLiteral("没有打印：打印机设置中的“纸张宽度”（8O）不是0到1000之间的数字(毫米)") + fix;
        QTest::newRow("margin no number")
            << paper("80", "2", "2mm", "5", "10") << 4 << 4.0 << QSizeF() << QMarginsF()
            << QStringLiteral("没有打印：打印机设置中的“右边空白”（2mm）不是0到1000之间的数字(毫米)") + fix;
        QTest::newRow("negative margin")
            << paper("80", "2", "2", "-5", "10") << 4 << 4.0 << QSizeF() << QMarginsF()
            << QStringLiteral("没有打印：打印机设置中的“顶部空白”（-5）不是0到1000之间的数字(毫米)") + fix;
        // Text conversion can accept "nan" as a number, and comparisons with NaN are false, so the
        // range check has to refuse it explicitly or by the way it is phrased.
        QTest::newRow("nan") << paper("80", "2", "2", "5", "nan") << 4 << 4.0 << QSizeF() << QMarginsF()
                             << QStringLiteral("没有打印：打印机设置中的“底部空白”（nan）不是0到1000之间的数字(毫米)") + fix;
        // The width must exceed the side margins, not merely equal them: 20 + 20 = 40 leaves no
        // room to print on.
        QTest::newRow("margins fill the width")
            << paper("40", "20", "20", "0", "0") << 4 << 4.0 << QSizeF() << QMarginsF()
            << QStringLiteral("没有打印：打印机设置中的“纸张宽度”（40）不大于“左边空白”与“右边空白”之和（40）") + fix;
        // Zero lies within the allowed 0 to 1000, so it passes the number check and is stopped by
        // the comparison with the margins, 0 not being greater than 0.
        QTest::newRow("width zero") << paper("0", "0", "0", "0", "0") << 4 << 4.0 << QSizeF() << QMarginsF()
                                    << QStringLiteral("没有打印：打印机设置中的“纸张宽度”（0）不大于“左边空白”与“右边空白”之和（0）") + fix;
    }
    void narrowPage()
    {
        QFETCH(PrinterSettings, settings);
        QFETCH(int, lines);
        QFETCH(double, mmPerLine);
        QFETCH(QSizeF, size);
        QFETCH(QMarginsF, margins);
        QFETCH(QString, error);
        const NarrowPage page = settings.narrowPage(lines, mmPerLine);
        QCOMPARE(page.error, error);
        QCOMPARE(page.ok(), error.isEmpty());
        if (page.ok()) {
            // The height comes from floating-point sums such as 10 × 3.8 + 20, so a tiny tolerance
            // replaces an exact comparison.
            QVERIFY2(qAbs(page.size.width() - size.width()) < 1e-9 && qAbs(page.size.height() - size.height()) < 1e-9,
                     qPrintable(QStringLiteral("%1 x %2").arg(page.size.width()).arg(page.size.height())));
            QCOMPARE(page.margins, margins);
        }
    }
};

TESSELLA_TEST_MAIN(TestPrinterSettings)
#include "tst_printersettings.moc"
