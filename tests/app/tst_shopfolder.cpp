/*
 * Checks how the shop's folder is filled from a folder of defaults and what a later start must
 * leave alone. Three tests call ShopFolder::prepare directly, where an empty string means success
 * and other text is the reason for failure. The last one starts the real program and watches the
 * folder from outside. The files live in temporary folders that go away with their objects.
 */
#include "app/shopfolder.h"
#include "support/programrun.h"
#include "support/testenv.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Parent folders are made first, so a name such as "help/使用帮助.html" can be given in one go. An
// existing file is overwritten.
void write(const QString& file, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that is missing or cannot be read gives the same empty result as an empty file, so the
// tests compare with text that is not empty.
QByteArray contents(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The files a package installs as the shop's defaults, read-only as dpkg leaves them.
struct Defaults {
    QTemporaryDir dir;
    Defaults()
    {
        write(dir.filePath(QStringLiteral("default.jpg")), "picture");
        write(dir.filePath(QStringLiteral("help/使用帮助.html")), "help");
        // The permissions are taken away only after the writing, since the owner may no longer
        // open the file for writing afterwards.
        QFile::setPermissions(dir.filePath(QStringLiteral("default.jpg")), QFile::ReadOwner | QFile::ReadGroup);
    }
    QString path() const { return dir.path(); }
};

} // namespace

class TestShopFolder : public QObject {
    Q_OBJECT
private slots:
    void firstStartMakesFolderFromDefaults();
    void shopsOwnFilesStay();
    void folderThatCannotBeMadeIsReported();
    void desktopStartMakesStore();
};

void TestShopFolder::firstStartMakesFolderFromDefaults()
{
    Defaults defaults;
    QTemporaryDir home;
    const QString shop = home.filePath(QStringLiteral("Tessella"));
    QCOMPARE(ShopFolder::prepare(shop, defaults.path()), QString());
    QCOMPARE(contents(shop + QStringLiteral("/default.jpg")), QByteArray("picture"));
    QCOMPARE(contents(shop + QStringLiteral("/help/使用帮助.html")), QByteArray("help"));
    // The default is read-only, so a copy that merely kept its permissions would fail here and the
    // shop could not change its own picture.
    QVERIFY(QFileInfo(shop + QStringLiteral("/default.jpg")).isWritable());
    QVERIFY(QFileInfo(shop + QStringLiteral("/data/backup")).isDir());
    // The mask keeps just the read bits of group and others, and both must be off: a folder with
    // mode 0700 passes, one with 0750 fails.
    QCOMPARE(QFileInfo(shop).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    // No defaults beside the program (a build folder): the folder all the same.
    const QString bare = home.filePath(QStringLiteral("bare"));
    // The folder "none" is never made, so prepare gets a path to defaults that do not exist and
    // must still succeed.
    QCOMPARE(ShopFolder::prepare(bare, home.filePath(QStringLiteral("none"))), QString());
    QVERIFY(QFileInfo(bare + QStringLiteral("/data/backup")).isDir());
}

// Every later start: what the shop changed or added is never replaced, and a
// default file it lacks (a newer package's) is copied.
void TestShopFolder::shopsOwnFilesStay()
{
    Defaults defaults;
    QTemporaryDir shop;
    // The shop has its own default.jpg but no help file, so a single call must both keep the one
    // and add the other. skin.ini has no counterpart among the defaults and must survive as well.
    write(shop.filePath(QStringLiteral("default.jpg")), "our own picture");
    write(shop.filePath(QStringLiteral("skin.ini")), "[email]\nid=shop@example.com\n");
    QCOMPARE(ShopFolder::prepare(shop.path(), defaults.path()), QString());
    QCOMPARE(contents(shop.filePath(QStringLiteral("default.jpg"))), QByteArray("our own picture"));
    QCOMPARE(contents(shop.filePath(QStringLiteral("skin.ini"))), QByteArray("[email]\nid=shop@example.com\n"));
    QCOMPARE(contents(shop.filePath(QStringLiteral("help/使用帮助.html"))), QByteArray("help"));
}

void TestShopFolder::folderThatCannotBeMadeIsReported()
{
    Defaults defaults;
    QTemporaryDir home;
    // A plain file stands where a parent folder is needed, so making the folder fails whatever
    // rights the tester has, even as root.
    write(home.filePath(QStringLiteral("plainfile")), "x");
    const QString why = ShopFolder::prepare(home.filePath(QStringLiteral("plainfile/Tessella")), defaults.path());
    QVERIFY2(why.startsWith(QStringLiteral("无法创建商店文件夹")), qPrintable(why));
}

// The menu's command on a new account: the folder and its store are made
// before the login window shows (the program then waits at the login).
void TestShopFolder::desktopStartMakesStore()
{
    QTemporaryDir home;
    const QString shop = home.filePath(QStringLiteral("Tessella"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the login window open on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TESSELLA_ADMIN_PASSWORD"), QStringLiteral("secret-for-the-test"));
    p.setProcessEnvironment(env);
    p.start(tessellaBinary(), {QStringLiteral("--desktop"), QStringLiteral("--home"), shop});
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(shop + QStringLiteral("/data/ledgora.mdb")), 20000);
    // The store file appears before the login is reached. The extra half second catches a program
    // that makes the store and then ends.
    QTest::qWait(500);
    QCOMPARE(p.state(), QProcess::Running);
    // Nobody logs in, so the program would not end by itself. Waiting for its end keeps it from
    // using the folder while that is checked and removed.
    p.kill();
    p.waitForFinished();
    QVERIFY(QFileInfo(shop + QStringLiteral("/data/backup")).isDir());
}

TESSELLA_TEST_MAIN(TestShopFolder)
#include "tst_shopfolder.moc"
