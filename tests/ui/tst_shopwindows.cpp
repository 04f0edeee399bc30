#include "app/tform_backup.h"
#include "app/tform_log.h"
#include "app/tform_main.h"
#include "assistants/tform_guidermark.h"
#include "assistants/tform_updateguider.h"
#include "data/inifile.h"
#include "data/programfolder.h"
#include "cashier/tform_shift.h"
#include "cashier/tform_shiftlist.h"
#include "goods/tform_alarm.h"
#include "goods/tform_buhuo.h"
#include "goods/tform_newcome.h"
#include "goods/tform_registergoods.h"
#include "goods/tform_storage.h"
#include "goods/tform_updategoods.h"
#include "grids/tform_deaddate.h"
#include "grids/tform_initgrid.h"
#include "grids/tform_updategrid.h"
#include "grids/tform_vacantgrid.h"
#include "merchants/tform_balance.h"
#include "merchants/tform_hire.h"
#include "merchants/tform_registerclient.h"
#include "merchants/tform_statement.h"
#include "merchants/tform_updateclient.h"
#include "merchants/tform_updatehire.h"
#include "lists/resultgrid.h"
#include "queries/tform_barcode.h"
#include "queries/tform_clientinfo.h"
#include "queries/tform_overview.h"
#include "queries/tform_saleinfo.h"
#include "support/fakedialogs.h"
#include "support/leasefixture.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWindow>
#include <functional>

using K = Dialogs::Kind;
using Make = std::function<ShopWindow*(QWidget*)>;
// Makes the factory known to Qt's meta-type system, through which test data columns store it and
// QFETCH reads it back.
Q_DECLARE_METATYPE(Make)

namespace {
// Answers every message No / cancel: the windows may greet or warn when they
// open (no printer, read the notes first), which these tests do not judge.
class QuietDialogs : public Dialogs {
public:
    // The object installs itself for its own lifetime and leaves nullptr behind, so declare it
    // before the windows that may ask something. Locals die in reverse order, and the windows are
    // then gone first.
    QuietDialogs() { Dialogs::install(this); }
    ~QuietDialogs() override { Dialogs::install(nullptr); }
    void info(const QString&) override {}
    void titled(const QString&, const QString&) override {}
    bool question(const QString&, const QString&) override { return false; }
    void warning(const QString&) override {}
    bool warningQuestion(const QString&) override { return false; }
    bool okCancel(const QString&, const QString&) override { return false; }
    void engineError(const QString&) override {}
    void notice(const QString&, const QString&) override {}
    void failure(const QString&, const QString&) override {}
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
};

// Gives a factory for one window class. The _data functions run before the test body has made a
// store, so a row can carry only the means to build a window, not the window itself. The caller
// owns what the factory returns.
template <class T>
Make make()
{
    return [](QWidget* parent) -> ShopWindow* { return new T(parent); };
}

// The shop folder of a test: its own tessella.ini, the previous folder back after.
struct ShopFolder {
    QTemporaryDir dir;
    // Initialised before the constructor body runs, so it holds the folder that was set before
    // this object changed it.
    QString before = ProgramFolder::path();
    ShopFolder() { ProgramFolder::set(dir.path()); }
    ~ShopFolder() { ProgramFolder::set(before); }
};

// A shown main window for function windows to open over; placement is measured against it, so it
// has to be on screen before they are made.
struct Desktop {
    TForm_main main;
    Desktop()
    {
        main.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
    }
};
} // namespace

class TestShopWindows : public QObject {
    Q_OBJECT
private slots:
    // Every function window opens centred over the main window, below its
    // menu and tool bars and within the screen, and its lists show their
    // columns whole (each as wide as its title and rows, up to the cap)
    // unless the window had to stop at the screen's width.
    void opensPlacedAndSized_data()
    {
        // Each row's tag also names its screenshot, so tags have to stay distinct or one picture
        // overwrites another.
        QTest::addColumn<Make>("make");
        QTest::newRow("库存盘点") << make<TForm_storage>();
        QTest::newRow("新品查询") << make<TForm_newcome>();
        QTest::newRow("补货提示") << make<TForm_alarm>();
        QTest::newRow("商品入店登记") << make<TForm_registergoods>();
        QTest::newRow("补货") << make<TForm_buhuo>();
        QTest::newRow("商品信息维护") << make<TForm_updategoods>();
        QTest::newRow("系统日志") << make<TForm_log>();
        QTest::newRow("备份数据") << make<TForm_backup>();
        QTest::newRow("恢复数据") << make<TForm_recover>();
        QTest::newRow("空铺查询") << make<TForm_vacantgrid>();
        QTest::newRow("到期提示") << make<TForm_deaddate>();
        QTest::newRow("铺位信息维护") << make<TForm_updategrid>();
        QTest::newRow("铺位初始化") << make<TForm_initgrid>();
        QTest::newRow("业绩统计") << make<TForm_guidermark>();
        QTest::newRow("导购员信息维护") << make<TForm_updateguider>();
        QTest::newRow("商家对账单") << make<TForm_statement>();
        // The slash can't stand in a file name; the picture of this row is saved as
        // window_结帐_退租业务.png.
        QTest::newRow("结帐/退租业务") << make<TForm_balance>();
        QTest::newRow("商家铺位维护") << make<TForm_updatehire>();
        QTest::newRow("办理租铺业务") << make<TForm_hire>();
        QTest::newRow("商家注册") << make<TForm_registerclient>();
        QTest::newRow("商家信息维护") << make<TForm_updateclient>();
        QTest::newRow("销售信息查询") << make<TForm_saleinfo>();
        QTest::newRow("综合信息查询") << make<TForm_clientinfo>();
        QTest::newRow("经营概况") << make<TForm_overview>();
        QTest::newRow("条形码打印") << make<TForm_barcode>();
        QTest::newRow("交班") << make<TForm_shift>();
        QTest::newRow("交班记录") << make<TForm_shiftlist>();
    }

    void opensPlacedAndSized()
    {
        QFETCH(Make, make);
        // The store comes before the shop folder because TestStore's constructor sets the program
        // folder too; the other way round it would replace the test's own folder.
        TestStore store;
        LeaseFixture::fill(store.db());
        ShopFolder folder;
        QuietDialogs quiet;
        Desktop desk;
        // The main window is the parent, yet this pointer owns the window. Declared after desk, it
        // is destroyed first and drops out of the parent's children, so it isn't deleted twice.
        std::unique_ptr<ShopWindow> w(make(&desk.main));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Under a real display the whole screen, main window included, for a person to look at.
        const QString shot = QStringLiteral("window_") + QString::fromUtf8(QTest::currentDataTag()).replace(u'/', u'_');
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            // Exposed means only that the window has reached the screen; the pause leaves time for
            // painting before the grab.
            QTest::qWait(300);
            w->screen()->grabWindow(0).save(TestEnv::screenshotDir() + QLatin1Char('/') + shot + QStringLiteral(".png"));
        } else {
            W::screenshot(w.get(), shot);
        }
        const QRect area = ShopWindow::placeArea(&desk.main);
        const QRect r = w->frameGeometry();
        QVERIFY2(area.contains(r), qPrintable(QStringLiteral("%1,%2 %3x%4 outside the area %5,%6 %7x%8")
                                                  .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                                                  .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height())));
        // Both sides are global coordinates. The central widget starts below the menu and tool
        // bars, so its top edge is the highest a window may sit.
        QVERIFY(r.top() >= desk.main.centralWidget()->mapToGlobal(QPoint(0, 0)).y());
        // One pixel of slack is for whole-number centres: in an area 801 wide starting at 0 the
        // centre is 400, while a window 400 wide placed at 200 has its centre at 399.
        QVERIFY(qAbs(r.center().x() - area.center().x()) <= 1 || r.width() == area.width());
        QVERIFY(qAbs(r.center().y() - area.center().y()) <= 1 || r.height() == area.height());
        for (ResultGrid* g : w->findChildren<ResultGrid*>()) {
            if (!g->isVisible())
                continue;
            for (int c = 0; c < g->model()->columnCount(); ++c) {
                // The least width the column needs: the larger of the header's own hint and the
                // widest cell text. The text is measured without cell margins, so this is a lower
                // bound.
                int wanted = g->horizontalHeader()->sectionSizeHint(c);
                for (int row = 0; row < g->model()->rowCount(); ++row)
                    wanted = qMax(wanted, g->fontMetrics().horizontalAdvance(g->model()->index(row, c).data().toString()));
                // 320 pixels is the cap. A widest text of 150 asks for at least 150, while one of
                // 500 is satisfied by 320 and may be cut.
                QVERIFY2(g->columnWidth(c) >= qMin(wanted, 320),
                         qPrintable(QStringLiteral("%1 column %2: %3 < %4").arg(g->objectName()).arg(c)
                                        .arg(g->columnWidth(c)).arg(wanted)));
            }
            // The header's length is the sum of the column widths. If that exceeds the viewport
            // the list has to scroll sideways, which is accepted only when the window already
            // fills the width of the area.
            const bool whole = g->horizontalHeader()->length() <= g->viewport()->width();
            QVERIFY2(whole || r.width() == area.width(),
                     qPrintable(QStringLiteral("%1: columns %2 wide in %3").arg(g->objectName())
                                    .arg(g->horizontalHeader()->length()).arg(g->viewport()->width())));
        }
    }

    // A size the user gives a window by hand is where the window opens next
    // time, kept in the shop folder's tessella.ini; a size the window gave
    // itself is not kept.
    void remembersTheUsersSize()
    {
        TestStore store;
        // The data module is made on first use, so it is asked for here, before any window opens.
        store.dataModule();
        ShopFolder folder;
        QuietDialogs quiet;
        Desktop desk;
        QSize opened;
        {
            TForm_vacantgrid w(&desk.main);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            opened = w.size();
            w.close();
        }
        // The first window was opened and closed without being resized, so no entry may exist for
        // it.
        QVERIFY(IniFile::read(ProgramFolder::file(QStringLiteral("tessella.ini")), QStringLiteral("windows"),
                              QStringLiteral("TForm_vacantgrid")).isEmpty());
        // Has to differ from the opening size, or the last comparison would pass without anything
        // being remembered. An opening size of 640x480, for instance, gives 600x450.
        const QSize given = opened - QSize(40, 30);
        {
            TForm_vacantgrid w(&desk.main);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QCOMPARE(w.size(), opened);
            w.windowHandle()->resize(given); // as the window system reports a drag of the frame
            // The new size reaches the widget through an event, so the test waits for it before
            // closing the window.
            QTRY_COMPARE(w.size(), given);
            w.close();
        }
        TForm_vacantgrid again(&desk.main);
        again.show();
        // Compared straight after show(), with no wait: the remembered size has to be in place by
        // then.
        QCOMPARE(again.size(), given);
    }

    // Enter on a focused button presses it: in 到期提示 Enter takes the days
    // to the query button, and Enter there runs the query.
    void enterPressesTheFocusedButton()
    {
        TestStore store;
        store.dataModule();
        FakeDialogs fake;
        TForm_deaddate w;
        w.show();
        auto* days = W::find<QLineEdit>(&w, "Edit1");
        days->setFocus();
        W::type(days, QStringLiteral("30"));
        W::enter(days);
        // focusWidget() is the window's own record of its focus child, so this holds even if the
        // window isn't the active one.
        QCOMPARE(w.focusWidget(), W::find<QPushButton>(&w, "BitBtn1"));
        // Announced before the key press, because the query and its message run while Enter is
        // being handled.
        fake.expect(K::Info, QStringLiteral("查询成功!"));
        W::enter(w.focusWidget());
        VERIFY_DIALOGS(fake);
    }

    // Lists show merchant numbers as the store writes them, five digits, and
    // amounts with two decimals.
    void listsShowNumbersAsWritten_data()
    {
        QTest::addColumn<Make>("make");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("expected");
        // Column counts from 0 and the expected text is that of the first row. A number turned
        // into an integer on the way would show 3 instead of 00003, and an amount without its
        // decimals 600 instead of 600.00.
        QTest::newRow("商家铺位维护 商家编号") << make<TForm_updatehire>() << "DBGrid1" << 1 << "00003";
        QTest::newRow("商家铺位维护 租金") << make<TForm_updatehire>() << "DBGrid1" << 2 << "600.00";
        QTest::newRow("商家信息维护 编号") << make<TForm_updateclient>() << "DBGrid1" << 0 << "00003";
        QTest::newRow("商品信息维护 商家编号") << make<TForm_updategoods>() << "DBGrid1" << 1 << "00003";
        QTest::newRow("补货 商家编号") << make<TForm_buhuo>() << "DBGrid1" << 1 << "00003";
        QTest::newRow("综合信息查询 租铺 商家编号") << make<TForm_clientinfo>() << "DBGrid2" << 1 << "00003";
    }

    void listsShowNumbersAsWritten()
    {
        QFETCH(Make, make);
        QFETCH(QString, grid);
        QFETCH(int, column);
        QFETCH(QString, expected);
        TestStore store;
        LeaseFixture::fill(store.db());
        QuietDialogs quiet;
        // No main window is needed here, since only the contents of the list are judged.
        std::unique_ptr<ShopWindow> w(make(nullptr));
        w->show();
        auto* g = W::find<ResultGrid>(w.get(), qPrintable(grid));
        // Checked first so that an empty list is reported as such, not as a wrong text: an index
        // into an empty model yields an empty string.
        QVERIFY(g->model()->rowCount() > 0);
        QCOMPARE(g->model()->index(0, column).data().toString(), expected);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this .cpp file and not
// in a header.
TESSELLA_TEST_MAIN(TestShopWindows)
#include "tst_shopwindows.moc"
