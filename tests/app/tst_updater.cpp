/*
 * Checks the upgrade from comparing version numbers to replacing the program file, using a release
 * site that each test fills and can spoil. Update::check reads the signed update.inf and answers
 * with an offer; Update::install then takes the offer's manifest, fetches the package and swaps
 * the file. Failures come back as text and an empty string means success, so the tests look for a
 * part of the reason. The site has to be published first, then altered, then served. The current
 * version is given as 3.16 throughout.
 */
#include "app/updater.h"
#include "support/programrun.h"
#include "support/releasesite.h"
#include "support/testenv.h"
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

using Update::Offer;

namespace {

QByteArray contents(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the file itself, which shows that an installed program can be executed and not only that
// its bytes are right.
QString versionAnswer(const QString& program)
{
    return runProgram(program, {QStringLiteral("--version")}).out.trimmed();
}

// Checks the source and, when it offers a release, installs it; the reason of
// the first refusal, or empty when installed.
QString checkAndInstall(ReleaseSite& site, const QString& source)
{
    const Offer offer = Update::check(source, QStringLiteral("3.16"), site.publicKey());
    if (offer.outcome == Offer::Refused)
        return offer.why;
    // This text is not empty, so a release passed over as too old cannot be taken for an installed
    // one.
    if (offer.outcome == Offer::NoUpdate)
        return QStringLiteral("no update");
    return Update::install(source, offer.manifest, site.programFile());
}

} // namespace

class TestUpdater : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls the function ending in _data first and then runs the test of the same name
    // once for each row.
    void versionsCompareNumberByNumber_data();
    void versionsCompareNumberByNumber();
    void onlyBareFileNames();
    void programAnswersVersionWithoutDisplay();
    void goodReleaseInstalls_data();
    void goodReleaseInstalls();
    void badReleaseRefused_data();
    void badReleaseRefused();
    void equalOrOlderIsNoUpdate_data();
    void equalOrOlderIsNoUpdate();
    void stoppedServerGivesMessage();
    void packagedProgramRefused_data();
    void packagedProgramRefused();
    void packagedProgramNeverTouched();
};

void TestUpdater::versionsCompareNumberByNumber_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    // As text "3.16" would sort before "3.9"; number by number 16 is greater than 9.
    QTest::newRow("3.16 > 3.9") << "3.16" << "3.9" << 1;
    QTest::newRow("3.9 < 3.10") << "3.9" << "3.10" << -1;
    // A missing number counts as 0, so 3.16 and 3.16.0 are equal while 3.16.1 is newer than 3.16.
    QTest::newRow("trailing zero") << "3.16" << "3.16.0" << 0;
    QTest::newRow("major first") << "10.0" << "9.99" << 1;
    QTest::newRow("third number") << "3.16.1" << "3.16" << 1;
}

void TestUpdater::versionsCompareNumberByNumber()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    const int got = Update::compareVersions(a, b);
    // Only the sign of the result matters here: 7 gives 1 - 0 = 1 and -7 gives 0 - 1 = -1.
    // Swapping the arguments, however, must give the exact negative.
    QCOMPARE((got > 0) - (got < 0), order);
    QCOMPARE(Update::compareVersions(b, a), -got);
    QVERIFY(Update::isVersion(a));
    // Each number between the dots must be there, and the text is not trimmed: "3.16 " with its
    // trailing space is no version.
    for (const char* bad : {"", "3.", ".3", "3..1", "3.x", "v3", "3.16 "})
        QVERIFY2(!Update::isVersion(QString::fromLatin1(bad)), bad);
}

void TestUpdater::onlyBareFileNames()
{
    QVERIFY(Update::isBareFileName(QStringLiteral("tessella-3.17")));
    QVERIFY(Update::isBareFileName(QStringLiteral("程序.bin")));
    // The rule is stricter than staying inside the folder: "x..y" is refused for its two dots
    // alone, and a backslash is refused like a slash.
    for (const char* bad : {"", ".", "..", "../tessella", "a/b", "/etc/passwd", "a\\b", "x..y", "a\nb"})
        QVERIFY2(!Update::isBareFileName(QString::fromUtf8(bad)), bad);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // fetch is called directly with a name that climbs out of the source, and must answer with a
    // reason even though no caller has checked the name.
    QVERIFY(!Update::fetch(QStringLiteral("."), QStringLiteral("../x"), 10, out).isEmpty());
}

void TestUpdater::programAnswersVersionWithoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without a platform choice and a display a window could not open, so the version has to be
    // answered before the program needs either.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const ProgramRun r = runTessella({QStringLiteral("--version")}, env);
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.trimmed(), QStringLiteral("3.16"));
}

void TestUpdater::goodReleaseInstalls_data()
{
    QTest::addColumn<bool>("web");
    QTest::newRow("web server") << true;
    QTest::newRow("folder") << false;
}

void TestUpdater::goodReleaseInstalls()
{
    QFETCH(bool, web);
    ReleaseSite site;
    site.publish(QStringLiteral("3.17"));
    const QString source = web ? site.serve() : site.siteDir();
    // Starts outside the range of percentages, so a callback that is never called differs from one
    // that reports 0.
    int lastProgress = -1;
    const Offer offer = Update::check(source, QStringLiteral("3.16"), site.publicKey());
    QCOMPARE(offer.outcome, Offer::Available);
    QCOMPARE(offer.manifest.version, QStringLiteral("3.17"));
    const QString why = Update::install(source, offer.manifest, site.programFile(), [&](int p) { lastProgress = p; });
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(lastProgress, 100);
    QCOMPARE(contents(site.programFile()), ReleaseSite::program(QStringLiteral("3.17")));
    QCOMPARE(versionAnswer(site.programFile()), QStringLiteral("3.17"));
    // The earlier program stays beside the new one as .old, and the .new file must be gone once
    // the upgrade is in place.
    QVERIFY(contents(site.programFile() + QStringLiteral(".old")) == site.programBytes());
    QVERIFY(!QFile::exists(site.programFile() + QStringLiteral(".new")));
}

void TestUpdater::badReleaseRefused_data()
{
    // The fault text selects the branch in the test, so both spellings must agree. A row that
    // matches no branch leaves the release good, and the test then fails because there is no
    // reason to find.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    const QString badSignature = QStringLiteral("升级信息的签名无效");
    QTest::newRow("changed package byte") << "changed package byte" << QStringLiteral("校验值与升级信息不符");
    QTest::newRow("edited update.inf") << "edited update.inf" << badSignature;
    QTest::newRow("other key's signature") << "other key's signature" << badSignature;
    QTest::newRow("no signature") << "no signature" << QStringLiteral("没有文件 update.inf.sig");
    QTest::newRow("../ name") << "../ name" << QStringLiteral("文件名无效: ../tessella-3.17");
    // The size named in the message is that of the good package, since update.inf still describes
    // that one.
    QTest::newRow("oversized package") << "oversized package" << QStringLiteral("超过了允许的大小 (%1 字节)").arg(ReleaseSite::program("3.17").size());
    QTest::newRow("wrong --version answer") << "wrong --version answer" << QStringLiteral("版本 (3.18) 与升级信息 (3.17) 不符");
    QTest::newRow("package missing") << "package missing" << QStringLiteral("没有文件 tessella-3.17");
}

// Each fault on an otherwise good release: refused with a reason, the program
// file byte-identical and no download left behind.
void TestUpdater::badReleaseRefused()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    ReleaseSite site;
    site.publish(QStringLiteral("3.17"));
    const QString package = QStringLiteral("tessella-3.17");
    const QByteArray good = ReleaseSite::program(QStringLiteral("3.17"));
    if (fault == QLatin1String("changed package byte")) {
        QByteArray bad = good;
        // The length stays the same, so the size cannot give the change away and the checksum has
        // to.
        bad[bad.size() - 2] = '8';
        site.write(package, bad);
    } else if (fault == QLatin1String("edited update.inf")) {
        // The text changes but update.inf.sig does not, so the signature no longer fits what it
        // covers.
        site.write(QStringLiteral("update.inf"), site.read(QStringLiteral("update.inf")).replace("3.17", "3.18"));
    } else if (fault == QLatin1String("other key's signature")) {
        // Here update.inf is unchanged and its signature is made with a key other than the one
        // that check is given.
        site.sign(site.otherKeyFile());
    } else if (fault == QLatin1String("no signature")) {
        QFile::remove(site.siteDir() + QStringLiteral("/update.inf.sig"));
    } else if (fault == QLatin1String("../ name")) {
        site.write(QStringLiteral("update.inf"), ReleaseSite::manifest(QStringLiteral("3.17"), "../" + package, good));
        // Signed again after the edit, so that the signature holds and the file name is what gets
        // refused.
        site.sign();
    } else if (fault == QLatin1String("oversized package")) {
        // update.inf keeps the good size, so the package is now 100000 bytes longer than
        // announced.
        site.write(package, good + QByteArray(100000, '#'));
    } else if (fault == QLatin1String("wrong --version answer")) {
        const QByteArray liar = ReleaseSite::program(QStringLiteral("3.18"));
        site.write(package, liar);
        // The manifest is made from the bytes of the wrong program, so signature, size and
        // checksum all agree. Only asking the program for its version shows 3.18 in place of 3.17.
        site.write(QStringLiteral("update.inf"), ReleaseSite::manifest(QStringLiteral("3.17"), package, liar));
        site.sign();
    } else if (fault == QLatin1String("package missing")) {
        QFile::remove(site.siteDir() + QLatin1Char('/') + package);
    }
    // The site is served only after the fault is in place, so check and install see the same
    // spoilt release.
    const QString why = checkAndInstall(site, site.serve());
    QVERIFY2(why.contains(reason), qPrintable(why));
    QVERIFY(contents(site.programFile()) == site.programBytes());
    QVERIFY(!QFile::exists(site.programFile() + QStringLiteral(".new")));
    // An .old file would mean that the swap had begun, so its absence shows that the refusal came
    // earlier.
    QVERIFY(!QFile::exists(site.programFile() + QStringLiteral(".old")));
}

void TestUpdater::equalOrOlderIsNoUpdate_data()
{
    QTest::addColumn<QString>("version");
    QTest::newRow("equal") << "3.16";
    QTest::newRow("older by number") << "3.9";
    QTest::newRow("equal with a zero") << "3.16.0";
}

// A replayed, correctly signed old release must never be installed.
void TestUpdater::equalOrOlderIsNoUpdate()
{
    QFETCH(QString, version);
    ReleaseSite site;
    site.publish(version);
    const Offer offer = Update::check(site.serve(), QStringLiteral("3.16"), site.publicKey());
    // The signature is good, so the answer must be NoUpdate and not Refused: the version number
    // alone decides.
    QCOMPARE(offer.outcome, Offer::NoUpdate);
}

void TestUpdater::stoppedServerGivesMessage()
{
    ReleaseSite site;
    site.publish(QStringLiteral("3.17"));
    // The address must be taken while the server runs; stopping it afterwards leaves a source that
    // looks right but does not answer.
    const QString source = site.serve();
    site.stop();
    const Offer offer = Update::check(source, QStringLiteral("3.16"), site.publicKey());
    QCOMPARE(offer.outcome, Offer::Refused);
    // The reason must name the file that could not be fetched.
    QVERIFY(offer.why.contains(QStringLiteral("update.inf")));
}

void TestUpdater::packagedProgramRefused_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("throughLink"); // started through a link in a private folder
    QTest::addColumn<QString>("reason");    // empty: may be replaced
    const QString systemFolder = QStringLiteral("在系统的程序文件夹中");
    QTest::newRow("/usr/bin") << "/usr/bin/tessella" << false << systemFolder;
    QTest::newRow("/usr/lib") << "/usr/lib/tessella/tessella" << false << systemFolder;
    QTest::newRow("/bin") << "/bin/tessella" << false << systemFolder;
    // This row and the next need a Debian-like system, where dpkg lists /etc/debian_version under
    // base-files. The folder /etc is not one of the program folders, so ownership is what gets it
    // refused.
    QTest::newRow("dpkg owns it") << "/etc/debian_version" << false << QStringLiteral("属于软件包 base-files");
    QTest::newRow("link to a packaged file") << "/etc/debian_version" << true << QStringLiteral("属于软件包 base-files");
    // /usr/local lies below /usr but is not the package manager's, so a test for /usr as a whole
    // would refuse too much.
    QTest::newRow("/usr/local") << "/usr/local/bin/tessella" << false << QString();
    QTest::newRow("/opt") << "/opt/tessella/tessella" << false << QString();
    // The path of the site's program is not known until the test runs, so an empty one stands for
    // it in the table.
    QTest::newRow("shop's own copy") << "" << false << QString();
}

// A program that the package installed is upgraded by the next package: the
// in-program upgrade says so instead of replacing a file dpkg keeps.
void TestUpdater::packagedProgramRefused()
{
    QFETCH(QString, program);
    QFETCH(bool, throughLink);
    QFETCH(QString, reason);
    ReleaseSite site;
    QTemporaryDir dir;
    if (program.isEmpty())
        program = site.programFile();
    // The link lies in a temporary folder that no package owns, so judging by the link's own path
    // would let it through. The refusal must follow it to its target.
    if (throughLink) {
        const QString link = dir.filePath(QStringLiteral("tessella"));
        QVERIFY(QFile::link(program, link));
        program = link;
    }
    const QString why = Update::packagedProgramRefusal(program);
    // Every string contains the empty string, so the rows without a reason need a check of their
    // own.
    if (reason.isEmpty()) {
        QVERIFY2(why.isEmpty(), qPrintable(why));
    } else {
        QVERIFY2(why.contains(reason), qPrintable(why));
        QVERIFY2(why.contains(QStringLiteral("请安装新版本的软件包来升级")), qPrintable(why));
    }
}

// The refusal comes before the download: nothing appears beside the program.
void TestUpdater::packagedProgramNeverTouched()
{
    ReleaseSite site;
    site.publish(QStringLiteral("3.17"));
    const QString source = site.serve();
    const Offer offer = Update::check(source, QStringLiteral("3.16"), site.publicKey());
    // The release itself is good and on offer, so the refusal below can only come from where the
    // program lies.
    QCOMPARE(offer.outcome, Offer::Available);
    // The folder alone must be enough for a refusal, so no file of this name is needed.
    const QString program = QStringLiteral("/usr/bin/tessella-upgrade-test");
    const QString why = Update::install(source, offer.manifest, program);
    QVERIFY2(why.contains(QStringLiteral("自动升级不会替换")), qPrintable(why));
    QVERIFY(!QFile::exists(program + QStringLiteral(".new")));
    // The log of requests shows that the package was never asked for, which a missing .new file
    // alone would not prove.
    QVERIFY(!site.requests().contains(QStringLiteral("tessella-3.17")));
}

TESSELLA_TEST_MAIN(TestUpdater)
#include "tst_updater.moc"
