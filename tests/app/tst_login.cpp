// tessella-test: both-backends
#include "data/session.h"
#include "app/tform_login.h"
#include "app/tform_main.h"
#include "app/tform_splash.h"
#include "app/users.h"
#include "support/fakedialogs.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

namespace {
// The two windows of the login cycle over a fresh store.
struct Shell {
    // Members are built in this order and destroyed in reverse. The store has to come first, so
    // that the data module exists before the windows and both windows are gone before the store
    // is.
    TestStore store;
    TForm_DM& dm;
    TForm_login login;
    TForm_main main;

    Shell() : dm(store.dataModule())
    {
        // Each window needs the other: a login opens the main window and a logout brings the login
        // window back. The links can be set only here, when both objects exist.
        login.setMainWindow(&main);
        main.setLoginWindow(&login);
    }
    // Goes through the real widgets, as a user would. After a logout the login window is already
    // visible and is not shown a second time; a refused login leaves it open, with the outcome for
    // the caller to check.
    void logIn(const QString& name, const QString& password)
    {
        if (!login.isVisible())
            login.show();
        W::find<QComboBox>(&login, "ComboBox1")->setEditText(name);
        W::find<QLineEdit>(&login, "Edit1")->setText(password);
        W::find<QPushButton>(&login, "BitBtn_OK")->click();
    }
    // Counts rows straight from the table, independent of what a window lists.
    int logRows() { return int(dm.db().query(QStringLiteral("SELECT * FROM log")).rowCount()); }
};
}

class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void showingFillsTheUserList()
    {
        Shell s;
        Users::add(s.dm.db(), QStringLiteral("收银员"), QStringLiteral("1"), QStringLiteral("操作员"));
        s.login.show();
        auto* box = W::find<QComboBox>(&s.login, "ComboBox1");
        QVERIFY(box->isEditable());
        // A fresh store already holds "admin", so adding one user makes two entries.
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->itemText(0), QStringLiteral("admin"));
        QCOMPARE(box->itemText(1), QStringLiteral("收银员"));
        QCOMPARE(box->currentText(), QStringLiteral("请选择用户名"));
        QCOMPARE(s.login.windowTitle(), QStringLiteral("系统登陆"));
        QCOMPARE(W::find<QLineEdit>(&s.login, "Edit1")->echoMode(), QLineEdit::Password);
    }

    void noDatabaseEndsTheProgram()
    {
        TestStore store;
        // The function that opens the database throws, yet constructing the data module does not
        // fail. The error comes out when the login window is shown, as the dialog and the signal
        // checked below.
        TForm_DM dm(nullptr, []() -> std::unique_ptr<Db> { throw DbError(QStringLiteral("unable to open")); });
        TForm_login login;
        // The spy has to be connected before show(), because the signal is sent while the window
        // is being shown and would be missed afterwards.
        QSignalSpy ended(&login, &TForm_login::endProgram);
        FakeDialogs fake;
        fake.expect(Dialogs::Kind::Titled, QStringLiteral("请与管理员联系。"), true, QStringLiteral("数据库连接错误"));
        login.show();
        QCOMPARE(ended.count(), 1);
        VERIFY_DIALOGS(fake);
    }

    void loginChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        // The rows fix the matching rule: the name ignores case but not blanks, the password
        // ignores blanks at its ends but not case. So "ADMIN" with "admin" gets in, while "admin "
        // with "admin" and "admin" with "ADMIN" are refused.
        QTest::newRow("exact") << "admin" << "admin" << true;
        QTest::newRow("name in capitals") << "ADMIN" << "admin" << true;
        QTest::newRow("blanks around the password") << "Admin" << " admin  " << true;
        // The user "leer" is added by the test itself with no password. Blanks are trimmed away
        // first, so "" and "   " are the same entry.
        QTest::newRow("empty password of an empty-password user") << "leer" << "" << true;
        QTest::newRow("blank password of an empty-password user") << "leer" << "   " << true;
        QTest::newRow("wrong password") << "admin" << "admin1" << false;
        QTest::newRow("empty password") << "admin" << "" << false;
        QTest::newRow("password in capitals") << "admin" << "ADMIN" << false;
        QTest::newRow("unknown user") << "nobody" << "admin" << false;
        QTest::newRow("name with a blank") << "admin " << "admin" << false;
    }

    void loginChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        Shell s;
        Users::add(s.dm.db(), QStringLiteral("leer"), QString(), QStringLiteral("操作员"));
        // The session is shared by the whole process. Without the reset, a name left by an
        // accepted row would break the check for an empty name in a refused one.
        Session::current() = Session();
        FakeDialogs fake;
        if (!accepted)
            fake.expect(Dialogs::Kind::Titled, QStringLiteral("请确认密码！"), true, QStringLiteral("密码不匹配"));
        // The stored login time has its milliseconds cut off, so it can lie before the true
        // moment. A start at 09:00:00.350 and a login at 09:00:00.400 give 09:00:00.000; taking
        // one second off the lower bound makes it 08:59:59.350, and the comparison holds.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        s.logIn(name, password);
        VERIFY_DIALOGS(fake);
        auto* box = W::find<QComboBox>(&s.login, "ComboBox1");
        auto* pw = W::find<QLineEdit>(&s.login, "Edit1");
        // The password box is emptied whether the login was accepted or refused.
        QVERIFY(pw->text().isEmpty());
        if (!accepted) {
            QVERIFY(s.login.isVisible());
            QVERIFY(!s.main.isVisible());
            // After a refusal the typed name stays, so that only the password has to be entered
            // again.
            QCOMPARE(box->currentText(), name);
            QVERIFY(Session::current().userName.isEmpty());
            return;
        }
        QVERIFY(!s.login.isVisible());
        QVERIFY(s.main.isVisible());
        // The prompt after a login begins with two blanks, unlike the one at the first showing.
        // The comparison is exact, so both spellings matter.
        QCOMPARE(box->currentText(), QStringLiteral("  请选择用户名"));
        const Session& now = Session::current();
        QCOMPARE(now.userName, name); // as typed, not as stored
        QVERIFY(now.loginTime >= before && now.loginTime <= QDateTime::currentDateTime());
        QCOMPARE(now.loginTime.time().msec(), 0);
        QCOMPARE(s.main.statusPanel(1)->text(), now.userType + QStringLiteral(": ") + name);
    }

    void enterInThePasswordBoxLogsIn()
    {
        Shell s;
        s.login.show();
        W::find<QComboBox>(&s.login, "ComboBox1")->setEditText(QStringLiteral("admin"));
        auto* pw = W::find<QLineEdit>(&s.login, "Edit1");
        W::type(pw, QStringLiteral("admin"));
        // No button is clicked here: Enter in the password box has to log in by itself.
        W::enter(pw);
        QVERIFY(s.main.isVisible());
        QVERIFY(!s.login.isVisible());
    }

    void choosingAUserMovesToThePassword()
    {
        Shell s;
        s.login.show();
        auto* box = W::find<QComboBox>(&s.login, "ComboBox1");
        box->setFocus();
        // Qt sends activated() only for a choice made by the user, not for setCurrentIndex(), so
        // the test sends the signal itself.
        emit box->activated(0);
        // Asks the window for its focus child and not the application, so the check does not
        // depend on the window system making the window active.
        QCOMPARE(s.login.focusWidget(), W::find<QLineEdit>(&s.login, "Edit1"));
    }

    void accessRuleAcrossALogout()
    {
        Shell s;
        Users::add(s.dm.db(), QStringLiteral("op"), QStringLiteral("1"), QStringLiteral("操作员"));
        Users::add(s.dm.db(), QStringLiteral("boss"), QStringLiteral("1"), QStringLiteral("经理"));
        // Menu captions that only a full-rights user may use. The list after it holds those that
        // must stay enabled for everybody.
        const QStringList restricted = {QStringLiteral("创建用户"), QStringLiteral("删除用户"), QStringLiteral("系统日志"),
                                        QStringLiteral("铺位初始化"), QStringLiteral("商家注册"),
                                        QStringLiteral("刷新数据"), QStringLiteral("当日销售邮件"),
                                        QStringLiteral("商家对账单"), QStringLiteral("交班记录")};
        const QStringList kept = {QStringLiteral("修改密码"), QStringLiteral("背景图片"), QStringLiteral("注销"),
                                  QStringLiteral("库存盘点"), QStringLiteral("收银"), QStringLiteral("交班"), QStringLiteral("帮助文件"),
                                  QStringLiteral("打印机设置")};
        // Checks menu, tool bar and navigation panel together, so a right withheld in one place
        // cannot stay open in another. The QVERIFY macros return from the lambda only; a failure
        // is recorded, but the test function goes on.
        auto check = [&](bool full) {
            for (const QString& c : restricted)
                QVERIFY2(s.main.menuAction(c)->isEnabled() == full, qPrintable(c));
            for (const QString& c : kept)
                QVERIFY2(s.main.menuAction(c)->isEnabled(), qPrintable(c));
            QCOMPARE(s.main.toolAction(QStringLiteral("日志"))->isEnabled(), full);
            QCOMPARE(s.main.toolAction(QStringLiteral("发邮件"))->isEnabled(), full);
            QVERIFY(s.main.toolAction(QStringLiteral("收银"))->isEnabled());
            QCOMPARE(s.main.navGroup(QStringLiteral("商品管理"))->isEnabled(), full);
            QCOMPARE(s.main.navGroup(QStringLiteral("铺位管理"))->isEnabled(), full);
            QCOMPARE(s.main.navItem(QStringLiteral("商家对账单"))->isEnabled(), full);
            QVERIFY(s.main.navGroup(QStringLiteral("信息查询"))->isEnabled());
        };

        s.logIn(QStringLiteral("op"), QStringLiteral("1"));
        check(false);
        // The logout runs inside trigger(), so the window states can be checked on the next line.
        s.main.menuAction(QStringLiteral("注销"))->trigger();
        QVERIFY(!s.main.isVisible());
        QVERIFY(s.login.isVisible());
        QCOMPARE(s.main.statusPanel(1)->text(), QStringLiteral("暂无用户登录"));

        s.logIn(QStringLiteral("admin"), QStringLiteral("admin"));
        // The same main window served the operator before, so this also shows that entries
        // switched off for one user are switched on again for the next.
        check(true);
        s.main.menuAction(QStringLiteral("注销"))->trigger();

        // A type that is neither of the two gets the operator's rights.
        s.logIn(QStringLiteral("boss"), QStringLiteral("1"));
        check(false);
        // Three users logged in but only "op" and "admin" logged out. A log row is written on
        // leaving, so "boss" has none yet.
        QCOMPARE(s.logRows(), 2);
    }

    void activationShowsTheSplashOncePerShowing()
    {
        Shell s;
        TForm_splash splash;
        // The login window shows a splash only if it was given one; the other tests leave it unset
        // and are not held up by it.
        s.login.setSplash(&splash);
        int shown = 0;
        QString version;
        // Polled by the timer. It closes the splash as soon as it is counted, so that one showing
        // cannot be counted again at the next tick.
        auto watch = [&] {
            if (QWidget* m = QApplication::activeModalWidget(); m == &splash) {
                ++shown;
                version = W::find<QLabel>(&splash, "Label_version")->text();
                splash.close();
            }
        };
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, watch);
        timer.start(20);
        s.login.show();
        s.login.activateWindow();
        // The activation arrives through the event loop, so the check keeps processing events
        // until the count is reached or its time runs out.
        QTRY_COMPARE(shown, 1);
        QVERIFY(version.startsWith(QStringLiteral("版本:3.16")));
        QVERIFY(!splash.isVisible());

        // becoming active again without a new showing brings no splash
        s.login.activateWindow();
        // Long enough for about five ticks of the 20 ms timer, so a second splash would be
        // noticed.
        QTest::qWait(100);
        QCOMPARE(shown, 1);

        // after a logout the splash comes again
        s.logIn(QStringLiteral("admin"), QStringLiteral("admin"));
        // The logout shows the login window anew, and that new showing is what allows the splash
        // to come again.
        s.main.menuAction(QStringLiteral("注销"))->trigger();
        s.login.activateWindow();
        QTRY_COMPARE(shown, 2);
    }

    void splashClosesItselfWithinFourSeconds()
    {
        TForm_splash splash;
        splash.show();
        QVERIFY(splash.isVisible());
        // Nobody closes this one, so its own timer has to. The limit leaves half a second beyond
        // the four for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(!splash.isVisible(), 4500);
    }

    void screenshots()
    {
        TestStore store;
        // The reference is not used; the call is made so that the data module exists before the
        // windows do.
        TForm_DM& dm = store.dataModule();
        Q_UNUSED(dm);
        const QString shipped = QFINDTESTDATA("../../resources/shop/default.jpg");
        // The picture must be in the store folder before the main window is built, because the
        // window looks for it while it is being constructed. QFile::copy also returns false when
        // the source was not found.
        QVERIFY(QFile::copy(shipped, store.folder() + QStringLiteral("/default.jpg")));
        TForm_login login;
        TForm_main main;
        // Only this direction is linked, since nobody logs out in this test.
        login.setMainWindow(&main);
        login.show();
        QVERIFY(QFile::exists(W::screenshot(&login, QStringLiteral("login"))));

        W::find<QComboBox>(&login, "ComboBox1")->setEditText(QStringLiteral("admin"));
        W::find<QLineEdit>(&login, "Edit1")->setText(QStringLiteral("admin"));
        W::find<QPushButton>(&login, "BitBtn_OK")->click();
        QVERIFY(!main.background().isNull());
        main.resize(1100, 720);
        QTest::qWait(1100); // one tick of the clock
        QVERIFY(QFile::exists(W::screenshot(&main, QStringLiteral("main_after_login"))));
    }
};

TESSELLA_TEST_MAIN(TestLogin)
#include "tst_login.moc"
