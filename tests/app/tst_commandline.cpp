/*
 * Runs the built program as a child process and judges it by exit code, standard output, standard
 * error and what it leaves on disk. Most runs get an environment with the display variables
 * stripped, so a result does not depend on the desktop the tests happen to run in. Runs that must
 * leave nothing behind get a fresh temporary folder through --home, which is listed afterwards.
 * The manual check works differently: it takes the long options out of the --help text and looks
 * each of them up in the manual page source.
 */
#include "support/programrun.h"
#include "support/testenv.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
// Over SSH or from a timer: no display and no platform chosen.
QProcessEnvironment withoutDisplay(const QString& display = {})
{
    // This is a copy, so the removals reach the child process and leave the test's own environment
    // alone.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("DISPLAY"));
    // With the default empty argument DISPLAY stays absent. A non-empty one, such as ":87", is put
    // back after the removal, so the child sees that value and not the desktop's.
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    return env;
}
} // namespace

// The manual page installed with the package names every option the program
// takes: a mode added to the command line without a word in the manual fails here.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void manPageNamesEveryOption();
    // Qt Test runs a slot ending in _data first, then the slot of the same name once for each row
    // it added.
    void helpRunsWithoutADisplay_data();
    void helpRunsWithoutADisplay();
    void aMistypedOptionIsRefusedBeforeAnythingStarts_data();
    void aMistypedOptionIsRefusedBeforeAnythingStarts();
    void theWindowsWithoutADisplaySayWhatRunsThere_data();
    void theWindowsWithoutADisplaySayWhatRunsThere();
};

void TestCommandLine::helpRunsWithoutADisplay_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("long") << QStringLiteral("--help");
    QTest::newRow("short") << QStringLiteral("-h");
}

void TestCommandLine::helpRunsWithoutADisplay()
{
    QFETCH(QString, option);
    const ProgramRun run = runTessella({option}, withoutDisplay());
    QCOMPARE(run.code, 0);
    QVERIFY2(run.out.contains(QStringLiteral("用法: tessella")), qPrintable(run.out));
    // A sample of the modes that work without windows; the failing mode is printed as the message.
    for (const char* mode : {"--init-db", "--send-daily-mail", "--backup", "--restore", "--serve-merchants"})
        QVERIFY2(run.out.contains(QLatin1String(mode)), mode);
    // Help has to stay silent on standard error. A complaint about a missing display would fail
    // here even with exit code 0.
    QCOMPARE(run.err, QString());
}

void TestCommandLine::aMistypedOptionIsRefusedBeforeAnythingStarts_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("named");
    QTest::newRow("typo") << QStringList{QStringLiteral("--bakup")} << QStringLiteral("--bakup");
    // Beside a mode that would make a store: nothing is made.
    QTest::newRow("with a mode") << QStringList{QStringLiteral("--init-db"), QStringLiteral("--restor")}
                                 << QStringLiteral("--restor");
    QTest::newRow("short") << QStringList{QStringLiteral("-x")} << QStringLiteral("-x");
    QTest::newRow("stray word") << QStringList{QStringLiteral("--ensure-db"), QStringLiteral("backup")}
                                << QStringLiteral("backup");
}

void TestCommandLine::aMistypedOptionIsRefusedBeforeAnythingStarts()
{
    QFETCH(QStringList, args);
    QFETCH(QString, named);
    QTemporaryDir home;
    // Each row's arguments follow --home, so whatever the program might create would land in the
    // temporary folder and be seen by the listing below.
    const ProgramRun run = runTessella(QStringList{QStringLiteral("--home"), home.path()} + args, withoutDisplay());
    QCOMPARE(run.code, 2);
    QVERIFY2(run.err.contains(named) && run.err.contains(QStringLiteral("用法: tessella")), qPrintable(run.err));
    // Hidden entries are listed too, so a dot file counts as something made. The "." and ".."
    // entries are left out because they are in every folder.
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestCommandLine::theWindowsWithoutADisplaySayWhatRunsThere_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("display");
    QTest::newRow("no display") << QStringList() << QString();
    QTest::newRow("from the menu") << QStringList{QStringLiteral("--desktop")} << QString();
    // A display that is named but does not answer.
    QTest::newRow("dead display") << QStringList() << QStringLiteral(":87");
}

void TestCommandLine::theWindowsWithoutADisplaySayWhatRunsThere()
{
    QFETCH(QStringList, args);
    QFETCH(QString, display);
    QTemporaryDir home;
    const ProgramRun run = runTessella(QStringList{QStringLiteral("--home"), home.path()} + args, withoutDisplay(display));
    // The lower bound also turns away 0, a claimed success, and -1, which stands for a run that
    // did not finish.
    QVERIFY2(run.code > 0 && run.code < 128, qPrintable(QString::number(run.code) + run.err)); // no crash, no core
    QVERIFY2(run.err.contains(QStringLiteral("程序窗口需要图形桌面")), qPrintable(run.err));
    for (const char* mode : {"--send-daily-mail", "--backup", "--serve-merchants"})
        QVERIFY2(run.err.contains(QLatin1String(mode)), qPrintable(run.err));
    // Nothing of the shop was made for windows that never opened.
    if (display.isEmpty())
        QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestCommandLine::manPageNamesEveryOption()
{
    const ProgramRun run = runTessella({QStringLiteral("--help")});
    QVERIFY(run.code != -1); // it finished
    const QString help = run.out;
    // If TESSELLA_SOURCE_DIR is not set, the path starts at "/packaging" and the open below fails
    // the test.
    QFile page(qEnvironmentVariable("TESSELLA_SOURCE_DIR") + QStringLiteral("/packaging/tessella.1.in"));
    QVERIFY(page.open(QIODevice::ReadOnly));
    // troff writes each '-' of an option as "\-".
    const QString manual = QString::fromUtf8(page.readAll()).replace(QStringLiteral("\\-"), QStringLiteral("-"));
    QStringList options;
    // Takes long options only, so "-h" is not collected. An option the help names twice is simply
    // looked up twice.
    for (const auto& m : QRegularExpression(QStringLiteral("--[a-z][a-z-]*")).globalMatch(help))
        options << m.captured();
    // Without this floor an empty or reworded help text would give an empty list, and the loop
    // below would pass without checking anything.
    QVERIFY2(options.size() > 10, qPrintable(help));
    // The lookahead demands that the option ends where the match ends. A manual that had only
    // "--backup-all" would otherwise satisfy a search for "--backup".
    for (const QString& option : options)
        QVERIFY2(QRegularExpression(QRegularExpression::escape(option) + QStringLiteral("(?![a-z-])")).match(manual).hasMatch(),
                 qPrintable(option + QStringLiteral(" is not in packaging/tessella.1.in")));
}

TESSELLA_TEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
