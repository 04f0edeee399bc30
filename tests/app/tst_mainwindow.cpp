// tessella-test: both-backends
#include "data/inifile.h"
#include "data/session.h"
#include "app/tform_log.h"
#include "app/tform_main.h"
#include "data/sqlcipherdb.h"
#include "data/storeconfig.h"
#include "support/fakedialogs.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {
// Every menu entry as a path, separators as "-".
void collect(const QList<QAction*>& actions, const QString& prefix, QStringList& out)
{
    // Walks depth first and writes an entry before its submenu, so the list keeps the order seen
    // on screen. A separator inside a submenu becomes a path such as "系统管理/用户管理/-".
    for (QAction* a : actions) {
        const QString path = prefix + (a->isSeparator() ? QStringLiteral("-") : a->text());
        out << path;
        if (a->menu())
            collect(a->menu()->actions(), path + QLatin1Char('/'), out);
    }
}

QString writePicture(const QString& dir, const QString& name)
{
    // The odd size serves as a mark: tests recognise the loaded background by its 40 by 30 pixels.
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    const QString path = dir + QLatin1Char('/') + name;
    // Qt picks the image format from the file name's ending, so the name passed in decides what is
    // written.
    img.save(path);
    return path;
}

// Fills the shared session directly in place of the login window. It must be called before
// startSession(), which begins the main window's work for that user.
void logIn(const QString& name, const QDateTime& at)
{
    Session& s = Session::current();
    s.userName = name;
    s.userType = QStringLiteral("系统管理员");
    s.loginTime = at;
}
}

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void shopFunctionsOpenTheirWindows()
    {
        TestStore store;
        // The windows opened below work on the data module, so it has to exist before the first of
        // them.
        store.dataModule();
        TForm_main w;
        // Pairs the menu caption with the title of the window it opens; the two differ for some
        // entries.
        const std::pair<const char*, const char*> items[] = {
            {"铺位初始化", "初始化店铺格局"}, {"商家注册", "商家注册"}, {"办理租铺业务", "办理租铺业务"},
            {"商品入店登记", "商品入店登记"}, {"结帐/退租业务", "结帐、退租"},
            {"商家铺位维护", "商家铺位维护"}, {"商家对账单", "商家对账单"}};
        for (const auto& [item, caption] : items) {
            FakeDialogs fake;
            // This window puts up a notice before it can be used. For the other entries no dialog
            // is expected, so an unexpected one would be noticed.
            if (QString::fromUtf8(item) == QStringLiteral("铺位初始化"))
                fake.expect(Dialogs::Kind::Titled, QStringLiteral("请认真阅读说明,然后进行操作."));
            // Has to exist before trigger(), which does not return until the modal window is
            // closed. One per round gives each caption check a fresh closer.
            W::ModalCloser closer;
            w.menuAction(QString::fromUtf8(item))->trigger();
            QCOMPARE(closer.caption(), QString::fromUtf8(caption));
            VERIFY_DIALOGS(fake);
        }
        // The lease windows open from the navigation panel too.
        for (const auto& [item, caption] : {std::pair{"商家铺位维护", "商家铺位维护"}, std::pair{"结帐/退租业务", "结帐、退租"},
                                           std::pair{"商家对账单", "商家对账单"}}) {
            W::ModalCloser closer;
            w.navItem(QString::fromUtf8(item))->click();
            QCOMPARE(closer.caption(), QString::fromUtf8(caption));
        }
    }

    void menuTree()
    {
        TestStore store;
        TForm_main w;
        // The title ends in a blank, and the comparison is exact.
        QCOMPARE(w.windowTitle(), QStringLiteral("Tessella "));
        QStringList paths;
        collect(w.menuBar()->actions(), QString(), paths);
        const QStringList expected = QStringLiteral(
            "系统管理|系统管理/用户管理|系统管理/用户管理/修改密码|系统管理/用户管理/-|系统管理/用户管理/创建用户|"
            "系统管理/用户管理/删除用户|系统管理/-|系统管理/系统日志|系统管理/-|系统管理/背景图片|系统管理/打印相关|"
            "系统管理/打印相关/打印机设置|系统管理/打印相关/条形码打印|系统管理/-|系统管理/注销|系统管理/退出|"
            "铺位管理|铺位管理/到期提示|铺位管理/空铺查询|铺位管理/铺位初始化|铺位管理/铺位信息维护|"
            "商家管理|商家管理/商家注册|商家管理/商家信息维护|商家管理/办理租铺业务|商家管理/商家铺位维护|商家管理/结帐/退租业务|商家管理/商家对账单|"
            "商品管理|商品管理/商品入店登记|商品管理/商品信息维护|商品管理/补货提示|商品管理/补货|商品管理/新品查询|商品管理/库存盘点|"
            "导购员管理|导购员管理/信息维护|导购员管理/业绩统计|前台收银|前台收银/收银|前台收银/交班|前台收银/交班记录|"
            "信息查询|信息查询/销售信息查询|信息查询/经营概况|信息查询/数据库信息综合查询|邮件服务|邮件服务/邮箱设置|邮件服务/当日销售邮件|"
            "数据管理|数据管理/刷新数据|数据管理/备份数据|数据管理/恢复数据|"
            "帮助|帮助/帮助文件|帮助/-|帮助/自动升级|帮助/-|帮助/关于软件").split(QLatin1Char('|'));
        // The whole list is compared, so a moved entry or a missing separator fails as much as a
        // missing entry.
        QCOMPARE(paths, expected);
        // Items are reachable by caption as object names too.
        QVERIFY(w.findChild<QAction*>(QStringLiteral("铺位初始化")));
    }

    void toolBarAndNavigation()
    {
        TestStore store;
        TForm_main w;
        // Writes the bar as one line of "text=status tip" with "|" for a separator. An entry
        // without a tip ends in "=", like "打条码=".
        QStringList buttons;
        for (QAction* a : w.findChild<QToolBar*>(QStringLiteral("ToolBar1"))->actions())
            buttons << (a->isSeparator() ? QStringLiteral("|") : a->text() + QLatin1Char('=') + a->statusTip());
        QCOMPARE(buttons.join(QLatin1Char(' ')),
                 QStringLiteral("导航=显示/隐藏导航栏 | 注销=注销当前用户 密码=修改用户密码 | 日志=维护系统日志 | "
                                "设邮箱= 发邮件= | 打印机= 打条码= | 收银=更新全部数据 交班=交班: 清点现金, 打印交班单 概况=经营概况 | 退出="));

        QStringList nav;
        for (const QString g : {"铺位管理", "商家管理", "商品管理", "导购员管理", "信息查询"}) {
            QGroupBox* box = w.navGroup(g);
            // Checked before use, because the next lines go through the pointer.
            QVERIFY2(box, qPrintable(g));
            QStringList items;
            for (QToolButton* b : box->findChildren<QToolButton*>())
                items << b->text();
            // One string per group, such as "导购员管理:导购员信息维护,导购员业绩统计", so group, items and their
            // order are compared together.
            nav << g + QLatin1Char(':') + items.join(QLatin1Char(','));
        }
        QCOMPARE(nav, QStringList({QStringLiteral("铺位管理:到期提示,空铺查询,铺位信息维护,铺位初始化"),
                                   QStringLiteral("商家管理:新到商家注册,商家信息维护,办理租铺业务,商家铺位维护,结帐/退租业务,商家对账单"),
                                   QStringLiteral("商品管理:商品入店登记,商品信息维护,补货提示,补货,新品查询,库存盘点"),
                                   QStringLiteral("导购员管理:导购员信息维护,导购员业绩统计"),
                                   QStringLiteral("信息查询:销售信息查询,经营概况,综合信息查询")}));

        // Navigation items and tool buttons do what their menu item does.
        store.dataModule(); // the mail run and the comprehensive query work on it
        // The spies watch the menu actions while the tool bar and the navigation panel are used.
        // That proves the buttons go through the menu entry and do not carry a copy of its work.
        QSignalSpy mail(w.menuAction(QStringLiteral("当日销售邮件")), &QAction::triggered);
        {
            FakeDialogs fake;
            // The store is new and has no merchants, so the mail run ends with zero mails and
            // sends nothing.
            fake.expect(Dialogs::Kind::Info, QStringLiteral("邮件发送完毕,一共处理了0封邮件！"));
            w.toolAction(QStringLiteral("发邮件"))->trigger();
            VERIFY_DIALOGS(fake);
        }
        QSignalSpy combined(w.menuAction(QStringLiteral("数据库信息综合查询")), &QAction::triggered);
        {
            W::ModalCloser closer;
            w.navItem(QStringLiteral("综合信息查询"))->click();
            QCOMPARE(closer.caption(), QStringLiteral("综合信息查询"));
        }
        QSignalSpy registration(w.menuAction(QStringLiteral("商家信息维护")), &QAction::triggered);
        {
            FakeDialogs fake;
            // With no merchant registered the window says so, and it still opens, hence both a
            // dialog and a closer.
            fake.expect(Dialogs::Kind::Info, QStringLiteral("目前为止还没有商家注册!"));
            W::ModalCloser closer;
            w.navItem(QStringLiteral("商家信息维护"))->click();
            QCOMPARE(closer.caption(), QStringLiteral("商家信息维护"));
            VERIFY_DIALOGS(fake);
        }
        // Exactly one each: a button connected twice would open its window or send the mails
        // twice.
        QCOMPARE(mail.count(), 1);
        QCOMPARE(combined.count(), 1);
        QCOMPARE(registration.count(), 1);

        // A child of a hidden window counts as not visible, so the window must be shown before the
        // panel's visibility means anything.
        w.show();
        QCOMPARE(w.navigationPanel()->width(), 162);
        // The same button hides and shows, so it is pressed twice to see both directions.
        w.toolAction(QStringLiteral("导航"))->trigger();
        QVERIFY(!w.navigationPanel()->isVisible());
        w.toolAction(QStringLiteral("导航"))->trigger();
        QVERIFY(w.navigationPanel()->isVisible());
    }

    void statusBar()
    {
        TestStore store;
        TForm_main w;
        QCOMPARE(w.statusPanel(0)->width(), 500);
        QCOMPARE(w.statusPanel(1)->width(), 300);
        QCOMPARE(w.statusPanel(2)->minimumWidth(), 50);
        // A little more than one second, so that the clock has ticked at least once before its
        // text is read.
        QTest::qWait(1100);
        const QString clock = w.statusPanel(2)->text();
        // date, five blanks, time with seconds
        QVERIFY2(QRegularExpression(QStringLiteral("^\\S+ {5}\\d\\d:\\d\\d:\\d\\d$")).match(clock).hasMatch(),
                 qPrintable(clock));
        // The pattern above accepts any date format; this makes sure that the date holds the
        // current year with four digits.
        QVERIFY2(clock.contains(QString::number(QDate::currentDate().year())), qPrintable(clock));
    }

    void startPicture_data()
    {
        QTest::addColumn<QString>("skin");    // written to skin.ini; "<pic>" = a picture that exists
        QTest::addColumn<bool>("hasDefault"); // default.jpg in the program folder
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("loaded");
        // A null string means that no skin.ini is written at all, which is a different case from a
        // file whose key is empty. Both have to fall back to default.jpg.
        QTest::newRow("no skin.ini, default picture") << QString() << true << QString() << true;
        QTest::newRow("no skin.ini, no default picture") << QString() << false << QString() << false;
        QTest::newRow("empty key") << "[interface]\nskin=\n" << true << QString() << true;
        // No default picture exists in this row, so a loaded background can only come from the
        // file. The section name in capitals must be found all the same.
        QTest::newRow("picture set, section in capitals") << "[INTERFACE]\nskin=<pic>\n" << false << QString() << true;
        // The default picture is there but must not be used: a chosen picture that has vanished
        // gives the message and an empty background.
        QTest::newRow("picture gone") << "[Interface]\nskin=/nowhere/bild.jpg\n" << true
                                      << "/nowhere/bild.jpg 不存在,请更换背景!" << false;
    }

    void startPicture()
    {
        QFETCH(QString, skin);
        QFETCH(bool, hasDefault);
        QFETCH(QString, message);
        QFETCH(bool, loaded);
        TestStore store;
        // Pictures and skin.ini must be in place before the window is built, since it loads its
        // background while being constructed.
        if (hasDefault)
            writePicture(store.folder(), QStringLiteral("default.jpg"));
        // The Chinese file name also checks that the path survives being written to the ini file
        // as UTF-8 and read back.
        const QString pic = writePicture(store.folder(), QStringLiteral("背景.png"));
        if (!skin.isNull()) {
            QFile f(store.folder() + QStringLiteral("/skin.ini"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QString(skin).replace(QStringLiteral("<pic>"), pic).toUtf8());
        }
        FakeDialogs fake;
        // Expected before the window exists, because the message already comes up in its
        // constructor.
        if (!message.isEmpty())
            fake.expect(Dialogs::Kind::Info, message);
        TForm_main w;
        VERIFY_DIALOGS(fake);
        QCOMPARE(!w.background().isNull(), loaded);
        QVERIFY(!w.showingHomePage());
    }

    void choosingABackground()
    {
        TestStore store;
        const QString ini = store.folder() + QStringLiteral("/skin.ini");
        {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The [email] section belongs to another part of the program. It is here to show that
            // saving a background leaves the other settings as they were.
            f.write("[email]\nsmtp=mail.example.com\n\n[Interface]\nskin=\n");
        }
        TForm_main w;
        FakeDialogs fake;
        QAction* item = w.menuAction(QStringLiteral("背景图片"));

        // An empty file name is what the file dialog gives when it is cancelled. The checks after
        // the broken picture cover this case too: no background and nothing saved.
        fake.expectFile(QString()); // cancelled
        item->trigger();

        const QString broken = store.folder() + QStringLiteral("/kaputt.jpg");
        QFile b(broken);
        QVERIFY(b.open(QIODevice::WriteOnly));
        b.write("no picture at all");
        // Closing writes the buffered bytes to disk; until then the window could find an empty
        // file.
        b.close();
        fake.expectFile(broken).expect(Dialogs::Kind::Titled, QStringLiteral("装载图片失败!"), true,
                                       QStringLiteral("系统提示!"));
        item->trigger();
        QVERIFY(w.background().isNull());
        // A picture that cannot be loaded must not be remembered, or each later start would fail
        // on it. The section is asked for in small letters although the file has "[Interface]".
        QVERIFY(IniFile::read(ini, QStringLiteral("interface"), QStringLiteral("skin")).isEmpty());

        // Opens the home page first, so that the later check shows a new background leading back
        // to the desktop.
        w.findChild<QPushButton*>(QStringLiteral("BitBtn_home"))->click();
        QVERIFY(w.showingHomePage());
        const QString good = writePicture(store.folder(), QStringLiteral("新背景.bmp"));
        fake.expectFile(good);
        item->trigger();
        VERIFY_DIALOGS(fake);
        QCOMPARE(w.background().size(), QSize(40, 30));
        QVERIFY(!w.showingHomePage());
        QCOMPARE(IniFile::read(ini, QStringLiteral("Interface"), QStringLiteral("skin")), good);
        QCOMPARE(IniFile::read(ini, QStringLiteral("email"), QStringLiteral("smtp")), QStringLiteral("mail.example.com"));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The first letter is left out so that "[Interface]" and "[interface]" both count. A
        // section appended in the other spelling would make 2.
        QCOMPARE(QString::fromUtf8(f.readAll()).count(QStringLiteral("nterface]")), 1); // no second section

        // The next start shows the chosen picture.
        TForm_main again;
        // This window was built from the saved file alone, so the size shows that the choice
        // outlasts the window that made it.
        QCOMPARE(again.background().size(), QSize(40, 30));
    }

    void homePageAndAbout()
    {
        TestStore store;
        TForm_main w;
        w.show();
        auto* home = W::find<QPushButton>(&w, "BitBtn_home");
        QCOMPARE(home->text(), QStringLiteral("访问软件主页"));
        home->click();
        QVERIFY(w.showingHomePage());
        QVERIFY(W::find<QTextBrowser>(&w, "WebBrowser1")->toPlainText().contains(QStringLiteral("寄卖格子铺管理系统")));
        W::find<QPushButton>(&w, "BitBtn_back")->click();
        QVERIFY(!w.showingHomePage());

        // The About box is modal: close it as soon as it is up.
        W::ModalCloser closer;
        w.menuAction(QStringLiteral("关于软件"))->trigger();
        QCOMPARE(closer.caption(), QStringLiteral("关于软件"));
        // Closing the About box leaves the home page in view, and the button's caption has
        // changed. The caption does not decide what the button does, as the click below shows.
        QVERIFY(w.showingHomePage());
        QCOMPARE(home->text(), QStringLiteral("返回用户桌面"));
        W::find<QPushButton>(&w, "BitBtn_back")->click();
        home->click(); // still opens the home page
        QVERIFY(w.showingHomePage());
    }

    void exitAndLogoutWriteLogRows()
    {
        TestStore store;
        Db& db = store.db();
        // The folder is made beforehand but the file is not, so its presence later shows whether a
        // copy was written.
        const QString copy = store.folder() + QStringLiteral("/exit/ledgora.mdb");
        QDir().mkpath(store.folder() + QStringLiteral("/exit"));
        {
            // The inner block matters: QSettings writes its values to disk at the latest when it
            // is destroyed, and the file has to be complete before the program reads the path.
            QSettings ini(store.folder() + QStringLiteral("/tessella.ini"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("paths/exitcopy"), copy);
        }
        TForm_main w;
        QSignalSpy ended(&w, &TForm_main::endProgram);
        FakeDialogs fake;
        // Whole seconds, because the log keeps no fractions and the times are compared exactly.
        // The two differ, which gives the sorted query below a fixed order.
        const QDateTime first(QDate::currentDate(), QTime(8, 0, 0));
        const QDateTime second(QDate::currentDate(), QTime(9, 15, 30));

        logIn(QStringLiteral("ADMIN"), first);
        w.startSession();
        // A logout asks no question and writes the first log row.
        w.menuAction(QStringLiteral("注销"))->trigger();
        QVERIFY(!w.isVisible());

        logIn(QStringLiteral("admin"), second);
        w.startSession();
        // The question is answered "no". Then nothing may have happened: the window stays, no
        // signal is sent, the log still has the one row from the logout, and no copy is made.
        fake.expect(Dialogs::Kind::Question, QStringLiteral("确定要退出系统?"), false, QStringLiteral("系统提示"));
        w.toolAction(QStringLiteral("退出"))->trigger();
        QVERIFY(w.isVisible());
        QCOMPARE(ended.count(), 0);
        QCOMPARE(db.query(QStringLiteral("SELECT * FROM log")).rowCount(), 1);
        QVERIFY(!QFile::exists(copy));

        fake.expect(Dialogs::Kind::Question, QStringLiteral("确定要退出系统?"), true, QStringLiteral("系统提示"));
        // The first try used the tool bar and this one the menu, so both ways out are seen to ask
        // the question.
        w.menuAction(QStringLiteral("退出"))->trigger();
        VERIFY_DIALOGS(fake);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(w.statusPanel(1)->text(), QStringLiteral("暂无用户登录"));

        const ResultSet rows = db.query(QStringLiteral("SELECT * FROM log ORDER BY \"登录时间\""));
        QCOMPARE(rows.rowCount(), 2);
        // The name is logged as it was typed, here in capitals, although the user is stored as
        // "admin".
        QCOMPARE(rows.text(0, QStringLiteral("用户名")), QStringLiteral("ADMIN"));
        QCOMPARE(rows.dateTime(0, QStringLiteral("登录时间")), first);
        QCOMPARE(rows.text(1, QStringLiteral("用户名")), QStringLiteral("admin"));
        QCOMPARE(rows.dateTime(1, QStringLiteral("登录时间")), second);
        for (int r = 0; r < 2; ++r) {
            const QDateTime out = rows.dateTime(r, QStringLiteral("退出时间"));
            // The logout time has to be the moment of leaving, so it may lie at most a few seconds
            // back.
            QVERIFY(out.secsTo(QDateTime::currentDateTime()) < 10);
            QCOMPARE(out.time().msec(), 0);
        }

        // Only this backend keeps the store in a file that can be copied. The copy is opened with
        // the store's own password, and reading the user shows that it is complete and has the
        // same key.
        if (TestStore::backend() == Engine::SqlCipher) {
            // A keyed copy holding the rows of the store.
            SqlCipherDb copied(copy, StoreConfig::load().password);
            QCOMPARE(copied.query(QStringLiteral("SELECT username FROM users")).scalar().toString(),
                     QStringLiteral("admin"));
        } else {
            QVERIFY(!QFile::exists(copy)); // a server store has no file to copy
        }
    }

    void logoutClosesTheLogViewer()
    {
        TestStore store;
        store.dataModule();
        TForm_main w;
        FakeDialogs fake;
        logIn(QStringLiteral("admin"), QDateTime(QDate::currentDate(), QTime(8, 0, 0)));
        w.startSession();
        w.toolAction(QStringLiteral("日志"))->trigger();
        // A QPointer turns null when its object is destroyed, so the check at the end is valid
        // whether the viewer was deleted or merely hidden.
        QPointer<TForm_log> log = w.findChild<TForm_log*>();
        QVERIFY(log && log->isVisible());

        w.menuAction(QStringLiteral("注销"))->trigger();
        // Deletions asked for with deleteLater() wait for the event loop, which does not run here,
        // so they are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!log || !log->isVisible());
    }

    void refreshDataReopensTheConnection()
    {
        TestStore store;
        TForm_DM& dm = store.dataModule();
        TForm_main w;
        // Closes the connection behind the window's back, so that it can only be open again
        // through the menu entry.
        dm.close();
        w.menuAction(QStringLiteral("刷新数据"))->trigger();
        QVERIFY(dm.isOpen());
    }
};

TESSELLA_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
