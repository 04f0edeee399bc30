// tessella-test: both-backends
#include "data/tform_dm.h"
#include "lists/resultgrid.h"
#include "queries/tform_clientinfo.h"
#include "support/fakedialogs.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using K = Dialogs::Kind;

namespace {
// Merchants 3 and 7; grid 1001 leased to 3, five-digit grid 10001 to 7.
void fill(Db& db)
{
    // Merchant 3 leases the first grid and 7 the second, so each link between the three grids
    // leads to a different row.
    db.exec(QStringLiteral("INSERT INTO client (id, \"name\", idcard) VALUES (3, '张三', ''), (7, '李四', '')"));
    db.exec(QStringLiteral("INSERT INTO hire (grid_id, client_id, rent, payed, do_date, in_date, out_date) VALUES "
                           "(1001, 3, 300, '是', ?, ?, ?), (10001, 7, 150, '否', ?, ?, ?)"),
            {QDate(2024, 1, 1), QDate(2024, 1, 2), QDate(2024, 6, 30), QDate(2024, 1, 1), QDate(2024, 1, 2), QDate(2024, 12, 31)});
    // Goods numbers are the grid number followed by three digits: 1001001 lies in grid 1001 and
    // 10001001 in grid 10001. 1000999 and 1002001 sit just outside the range of grid 1001, on
    // either side, so a wrong bound would let one of them in.
    db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", price, alarm) VALUES (1001001, '茶杯', 15, 10), "
                           "(1001998, '书签', 3.5, 2), (1002001, '围巾', 20, 12), (10001001, '帽子', 8, 30), (1000999, '伞', 9, 0)"));
}

// Collects the displayed text in row order, so a comparison with a list checks the order and the
// number of rows as well as their content.
QStringList column(ResultGrid* grid, int section)
{
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->index(r, section).data().toString();
    return out;
}

// Members are initialised in the order they are declared, so form has to stay first: the lookups
// below search its children.
struct Window {
    TForm_clientinfo form;
    QComboBox* table = W::find<QComboBox>(&form, "ComboBox5");
    ResultGrid* merchants = W::find<ResultGrid>(&form, "DBGrid1");
    ResultGrid* leases = W::find<ResultGrid>(&form, "DBGrid2");
    ResultGrid* goods = W::find<ResultGrid>(&form, "DBGrid3");

    Window() { form.show(); }
    void ask(const QString& t, const QString& f, const QString& o, const QString& v)
    {
        // All four inputs are set before the click. On a combo box that isn't editable,
        // setCurrentText changes nothing when no entry matches, so the texts passed in must equal
        // the entries exactly.
        table->setCurrentText(t);
        W::find<QComboBox>(&form, "ComboBox1")->setCurrentText(f);
        W::find<QComboBox>(&form, "ComboBox2")->setCurrentText(o);
        W::find<QLineEdit>(&form, "Edit1")->setText(v);
        W::find<QPushButton>(&form, "BitBtn1")->click();
    }
    void click(ResultGrid* g, int row)
    {
        // An item view gets its mouse events through its viewport, and visualRect is in viewport
        // coordinates. The row must exist and be in view, or the click lands elsewhere.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(row, 0)).center());
    }
};
}

class TestClientInfo : public QObject {
    Q_OBJECT
private slots:
    void rowsLeadToRelatedRows()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        QCOMPARE(w.form.windowTitle(), QStringLiteral("综合信息查询"));
        QCOMPARE(w.merchants->model()->rowCount(), 2);
        QCOMPARE(w.leases->model()->rowCount(), 2);
        QCOMPARE(column(w.goods, 0).size(), 5);

        w.click(w.leases, 0); // grid 1001 of merchant 3
        QCOMPARE(column(w.goods, 0), (QStringList{"1001001", "1001998"}));
        QCOMPARE(column(w.merchants, 0), QStringList{"00003"});

        // Goods 1001001 leads back to lease 1001, so the lease grid shrinks from two rows to one.
        w.click(w.goods, 0);
        QCOMPARE(column(w.leases, 0), QStringList{"1001"});
        // A five-digit grid's goods show their own lease.
        fake.expect(K::Info, QStringLiteral("没有满足条件的商品信息！"));
        // The message appears during the click inside ask, so it has to be expected beforehand.
        // Grid 10001 exists, but no goods carry the number 10001002.
        w.ask(QStringLiteral("商品信息表"), QStringLiteral("商品编号"), QStringLiteral("="), QStringLiteral("10001002"));
        w.ask(QStringLiteral("商品信息表"), QStringLiteral("商品编号"), QStringLiteral("="), QStringLiteral("10001001"));
        // Dropping the last three digits of 10001001 gives 10001. Taking the first four digits
        // instead would give 1000, a grid without a lease.
        w.click(w.goods, 0);
        QCOMPARE(column(w.leases, 0), QStringList{"10001"});
        W::find<QPushButton>(&w.form, "BitBtn2")->click(); // 显示所有
        // The first click had narrowed the merchants to one, so row 1 is there only once all are
        // shown again.
        w.click(w.merchants, 1); // merchant 7
        QCOMPARE(column(w.leases, 0), QStringList{"10001"});
        VERIFY_DIALOGS(fake);
    }

    void queries()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        // The value is compared as a number: 10, 12 and 30 pass, 2 and 0 don't. Compared as text,
        // "2" would rank above "10" and let 1001998 in.
        w.ask(QStringLiteral("商品信息表"), QStringLiteral("补货警告值"), QStringLiteral(">="), QStringLiteral("10"));
        QCOMPARE(column(w.goods, 0), (QStringList{"1001001", "1002001", "10001001"}));
        QCOMPARE(w.merchants->model()->rowCount(), 2); // other grids untouched

        fake.expect(K::Info, QStringLiteral("查找失败!"));
        // February has no 30th, so the value is no date and the search is refused, which is a
        // different message from an empty result.
        w.ask(QStringLiteral("商家铺位表"), QStringLiteral("到期日期"), QStringLiteral("="), QStringLiteral("2024-02-30"));
        fake.expect(K::Info, QStringLiteral("查找失败!"));
        w.ask(QStringLiteral("商家信息表"), QStringLiteral("商家编号"), QStringLiteral("="), QStringLiteral("' or 1=1 --"));
        fake.expect(K::Info, QStringLiteral("没有满足条件的商家！"));
        // The text refused as a number is acceptable as a name. It is looked up as it stands and
        // matches nobody, which empties the merchant grid.
        w.ask(QStringLiteral("商家信息表"), QStringLiteral("商家姓名"), QStringLiteral("="), QStringLiteral("' or 1=1 --"));
        QCOMPARE(w.merchants->model()->rowCount(), 0);
        QCOMPARE(store.db().query(QStringLiteral("SELECT count(*) FROM client")).scalar().toLongLong(), 2);

        // No table chosen: nothing happens.
        w.table->setCurrentIndex(-1);
        W::find<QPushButton>(&w.form, "BitBtn1")->click();

        // Activation brings every merchant back and leaves the sale lines unread.
        QEvent activate(QEvent::WindowActivate);
        // sendEvent delivers the event before it returns, so the grid, empty since the last name
        // search, can be checked at once.
        QApplication::sendEvent(&w.form, &activate);
        QCOMPARE(w.merchants->model()->rowCount(), 2);
        QVERIFY(!TForm_DM::instance()->dataset(QStringLiteral("ADOQuery_list")).isOpen());
        VERIFY_DIALOGS(fake);
    }
};

TESSELLA_TEST_MAIN(TestClientInfo)
#include "tst_clientinfo.moc"
