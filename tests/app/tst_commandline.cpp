#include "support/programrun.h"
#include "support/testenv.h"
#include <QFile>
#include <QRegularExpression>

// The manual page installed with the package names every option the program
// takes: a mode added to the command line without a word in the manual fails here.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void manPageNamesEveryOption();
};

void TestCommandLine::manPageNamesEveryOption()
{
    const ProgramRun run = runTessella({QStringLiteral("--help")});
    QVERIFY(run.code != -1); // it finished
    const QString help = run.out;
    QFile page(qEnvironmentVariable("TESSELLA_SOURCE_DIR") + QStringLiteral("/packaging/tessella.1.in"));
    QVERIFY(page.open(QIODevice::ReadOnly));
    // troff writes each '-' of an option as "\-".
    const QString manual = QString::fromUtf8(page.readAll()).replace(QStringLiteral("\\-"), QStringLiteral("-"));
    QStringList options;
    for (const auto& m : QRegularExpression(QStringLiteral("--[a-z][a-z-]*")).globalMatch(help))
        options << m.captured();
    QVERIFY2(options.size() > 10, qPrintable(help));
    for (const QString& option : options)
        QVERIFY2(QRegularExpression(QRegularExpression::escape(option) + QStringLiteral("(?![a-z-])")).match(manual).hasMatch(),
                 qPrintable(option + QStringLiteral(" is not in packaging/tessella.1.in")));
}

TESSELLA_TEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
