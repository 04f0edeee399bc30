#include "app/tform_main.h"
#include "app/tform_update.h"
#include "data/session.h"
#include "data/inifile.h"
#include "data/programfolder.h"
#include "support/fakedialogs.h"
#include "support/releasesite.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QAction>
#include <QFile>
#include <QSettings>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

using K = Dialogs::Kind;

namespace {
const QString kNoUpdate = QStringLiteral("没有找到可用的更新文件");
const QString kAborted = QStringLiteral("升级已中止");
const QString kNoSource = QStringLiteral("未设置升级来源 (tessella.ini 的 [update] source)");

QByteArray contents(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A program folder whose tessella.ini names `source` (none when empty) and
// the window over the site's program copy and key.
struct Window {
    QTemporaryDir home;
    ReleaseSite& site;
    TForm_update form;
    QPushButton* button = W::find<QPushButton>(&form, "Button1");
    QProgressBar* progress = W::find<QProgressBar>(&form, "ProgressBar1");

    Window(ReleaseSite& s, const QString& source) : site(s)
    {
        ProgramFolder::set(home.path());
        if (!source.isEmpty())
            IniFile::write(home.filePath(QStringLiteral("tessella.ini")), QStringLiteral("update"),
                           QStringLiteral("source"), source);
        form.setPublicKey(site.publicKey());
        form.setProgramFile(site.programFile());
        form.show();
    }
    bool programUntouched() const
    {
        return contents(site.programFile()) == site.programBytes() && !QFile::exists(site.programFile() + ".new")
               && !QFile::exists(site.programFile() + ".old");
    }
};
} // namespace

class TestUpdateWindow : public QObject {
    Q_OBJECT
private slots:
    void noSourceButtonSaysSo();
    void answeringNoDownloadsNothing();
    void yesInstallsAndAsksToEnd();
    void refusalAbortsWithReason_data();
    void refusalAbortsWithReason();
    void equalVersionFindsNoUpdate();
    void automaticCheckIsQuietAndDaily();
    void desktopShowsWindowAndEndsForUpgrade();
    void packagedProgramPointsToThePackage();
};

// Without a source the button says so and, pressed, tells it again; it
// stays on, so a source set meanwhile is checked at the next press.
void TestUpdateWindow::noSourceButtonSaysSo()
{
    ReleaseSite site;
    Window w(site, {});
    QCOMPARE(w.form.windowTitle(), QStringLiteral("软件自动升级"));
    QCOMPARE(w.button->text(), kNoSource);
    w.form.startAutomaticChecks();
    QVERIFY(!w.form.dailyTimer().isActive());
    FakeDialogs fake;
    fake.expect(K::Titled, kNoSource);
    w.button->click();
    VERIFY_DIALOGS(fake);
    QVERIFY(w.button->isEnabled());
    site.publish(QStringLiteral("3.16"));
    IniFile::write(w.home.filePath(QStringLiteral("tessella.ini")), QStringLiteral("update"), QStringLiteral("source"),
                   site.serve());
    fake.expect(K::Titled, kNoUpdate);
    w.button->click();
    VERIFY_DIALOGS(fake);
    QCOMPARE(w.form.windowTitle(), kNoUpdate);
}

void TestUpdateWindow::answeringNoDownloadsNothing()
{
    ReleaseSite site;
    site.publish(QStringLiteral("3.17"));
    Window w(site, site.serve());
    QCOMPARE(w.button->text(), QStringLiteral("点击此处自动升级软件"));
    FakeDialogs fake;
    fake.expect(K::Question, QStringLiteral("发现新版本 3.17 (当前版本 3.16), 是否现在升级?"), false);
    w.button->click();
    VERIFY_DIALOGS(fake);
    QVERIFY(w.programUntouched());
    QCOMPARE(w.progress->value(), 0);
    QVERIFY(site.requests().contains(QStringLiteral("GET /update.inf ")));
    QVERIFY(!site.requests().contains(QStringLiteral("tessella-3.17")));
}

void TestUpdateWindow::yesInstallsAndAsksToEnd()
{
    ReleaseSite site;
    site.publish(QStringLiteral("3.17"));
    Window w(site, site.serve());
    QSignalSpy installed(&w.form, &TForm_update::installed);
    FakeDialogs fake;
    fake.expect(K::Question, QStringLiteral("*"), true)
        .expect(K::Titled, QStringLiteral("已升级到版本 3.17, 程序将重新启动"));
    w.button->click();
    VERIFY_DIALOGS(fake);
    QCOMPARE(installed.count(), 1);
    QCOMPARE(w.progress->value(), 100);
    QCOMPARE(contents(site.programFile()), ReleaseSite::program(QStringLiteral("3.17")));
    QVERIFY(contents(site.programFile() + ".old") == site.programBytes());
    QTRY_VERIFY(QFile::exists(site.programFile() + ".started"));
}

void TestUpdateWindow::refusalAbortsWithReason_data()
{
    QTest::addColumn<bool>("badPackage"); // else a bad signature
    QTest::newRow("signature of another key") << false;
    QTest::newRow("changed package byte") << true;
}

// A refusal after a part of the download too: progress back to 0.
void TestUpdateWindow::refusalAbortsWithReason()
{
    QFETCH(bool, badPackage);
    ReleaseSite site;
    site.publish(QStringLiteral("3.17"));
    if (badPackage)
        site.write(QStringLiteral("tessella-3.17"), ReleaseSite::program(QStringLiteral("3.19")));
    else
        site.sign(site.otherKeyFile());
    Window w(site, site.serve());
    FakeDialogs fake;
    if (badPackage)
        fake.expect(K::Question, QStringLiteral("*"), true);
    fake.expect(K::Warning, QStringLiteral("*"));
    w.button->click();
    VERIFY_DIALOGS(fake);
    QVERIFY(!fake.shown().last().text.isEmpty());
    QCOMPARE(w.form.windowTitle(), kAborted);
    QCOMPARE(w.progress->value(), 0);
    QVERIFY(w.programUntouched());
}

void TestUpdateWindow::equalVersionFindsNoUpdate()
{
    ReleaseSite site;
    site.publish(QStringLiteral("3.16"));
    Window w(site, site.serve());
    FakeDialogs fake;
    fake.expect(K::Titled, kNoUpdate);
    w.button->click();
    VERIFY_DIALOGS(fake);
    QCOMPARE(w.form.windowTitle(), kNoUpdate);
    QVERIFY(w.programUntouched());
}

// After login: one check at once and one a day; nothing to offer or a
// server that is down leaves only the caption, no message.
void TestUpdateWindow::automaticCheckIsQuietAndDaily()
{
    ReleaseSite site;
    site.publish(QStringLiteral("3.9"));
    Window w(site, site.serve());
    FakeDialogs fake;
    w.form.startAutomaticChecks();
    QVERIFY(w.form.dailyTimer().isActive());
    QCOMPARE(w.form.dailyTimer().interval(), 24 * 60 * 60 * 1000);
    QTRY_COMPARE(w.form.windowTitle(), kNoUpdate);
    // A check that fails unseen is not reported, not even in the caption.
    site.stop();
    w.form.startAutomaticChecks();
    QTest::qWait(300);
    QCOMPARE(w.form.windowTitle(), kNoUpdate);
    QVERIFY(fake.shown().isEmpty());
    QVERIFY(w.programUntouched());
}

// The desktop: the login starts the checks (with the built-in key, so the
// test's release is refused, quietly); "自动升级" shows the one window
// without blocking; an installed upgrade ends the program without the
// exit question.
void TestUpdateWindow::desktopShowsWindowAndEndsForUpgrade()
{
    ReleaseSite site;
    site.publish(QStringLiteral("3.17"));
    TestStore store;
    store.db();
    {
        QSettings ini(store.folder() + QStringLiteral("/tessella.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("paths/exitcopy"), store.folder() + QStringLiteral("/exitcopy.mdb"));
    }
    IniFile::write(store.folder() + QStringLiteral("/tessella.ini"), QStringLiteral("update"), QStringLiteral("source"),
                   site.siteDir());
    TForm_main main;
    QSignalSpy ended(&main, &TForm_main::endProgram);
    FakeDialogs fake;
    Session::current().userName = QStringLiteral("admin");
    Session::current().userType = QStringLiteral("系统管理员");
    Session::current().loginTime = nowToSecond();
    main.startSession();
    auto* w = main.findChild<TForm_update*>();
    QVERIFY(w);
    QVERIFY(w->dailyTimer().isActive());
    QTest::qWait(300); // the first check, refused quietly: the caption stays
    QCOMPARE(w->windowTitle(), QStringLiteral("软件自动升级"));

    main.menuAction(QStringLiteral("自动升级"))->trigger();
    QVERIFY(w->isVisible());
    QVERIFY(!w->isModal());
    QCOMPARE(main.findChildren<TForm_update*>().size(), 1);

    emit w->installed();
    QCOMPARE(ended.count(), 1);
    QVERIFY(fake.shown().isEmpty());
    QVERIFY(QFile::exists(store.folder() + QStringLiteral("/exitcopy.mdb")));
}

// Installed from the package: the button tells of the release and of the
// package to install, without asking to upgrade; the automatic check says nothing.
void TestUpdateWindow::packagedProgramPointsToThePackage()
{
    ReleaseSite site;
    site.publish(QStringLiteral("3.17"));
    Window w(site, site.serve());
    w.form.setProgramFile(QStringLiteral("/usr/bin/tessella"));
    FakeDialogs fake;
    fake.expect(K::Warning, QStringLiteral("*"));
    w.button->click();
    VERIFY_DIALOGS(fake);
    const QString text = fake.shown().last().text;
    QVERIFY2(text.startsWith(QStringLiteral("发现新版本 3.17。")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("请安装新版本的软件包来升级")), qPrintable(text));
    QVERIFY(!site.requests().contains(QStringLiteral("tessella-3.17")));
    fake.clear();
    w.form.startAutomaticChecks();
    QTest::qWait(300);
    QVERIFY(fake.shown().isEmpty());
    QVERIFY(w.programUntouched());
}

TESSELLA_TEST_MAIN(TestUpdateWindow)
#include "tst_updatewindow.moc"
