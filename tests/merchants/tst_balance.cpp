// tessella-test: both-backends
#include "merchants/tform_balance.h"
#include "lists/resultgrid.h"
#include "support/fakedialogs.h"
#include "support/leasefixture.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>

using K = Dialogs::Kind;
using namespace LeaseFixture;

namespace {
const QString kSystem = QStringLiteral("系统提示");
const QString kUnpaid = QStringLiteral("请确认租金是否已经付清，租金付清后再退租！");

// The form comes first because members are initialised in order of declaration, and each lookup
// below needs the finished form.
struct Window {
    TForm_balance form;
    QLineEdit* number = W::find<QLineEdit>(&form, "Edit9");
    QLineEdit* name = W::find<QLineEdit>(&form, "Edit10");
    QLineEdit* grid = W::find<QLineEdit>(&form, "Edit12");
    QCheckBox* paid = W::find<QCheckBox>(&form, "CheckBox1");
    ResultGrid* grids = W::find<ResultGrid>(&form, "DBGrid1");
    ResultGrid* goods = W::find<ResultGrid>(&form, "DBGrid2");
    QPushButton* settle = W::find<QPushButton>(&form, "BitBtn3");
    QPushButton* end = W::find<QPushButton>(&form, "BitBtn1");

    // The grid list as shown: 铺位编号|销售量|销售额|库存量|已结帐款.
    QStringList gridRows() const { return shown(grids); }
    // The goods numbers from the first column, in the order shown.
    QStringList goodsIds() const
    {
        QStringList out;
        for (int r = 0; r < goods->model()->rowCount(); ++r)
            out << goods->model()->index(r, 0).data().toString();
        return out;
    }
    // Each row becomes one string of its displayed cells, such as "1001|5|70.00|13|100.00", so
    // number formats are compared too. An empty table gives an empty list.
    static QStringList shown(QTableView* v)
    {
        QStringList out;
        for (int r = 0; r < v->model()->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < v->model()->columnCount(); ++c)
                cells << v->model()->index(r, c).data().toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // The event is sent straight to the box, so it need not hold the focus, and the lookup has run
    // when this returns.
    void leaveName()
    {
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(name, &leave);
    }
};
}

// Settling a grid's sales and ending its lease. The fixture leases 1001 and 1002, both with goods,
// to merchant 3, and 1003, without goods, to merchant 7. Where nothing may be written,
// everything() is taken before and after the clicks and compared.
class TestBalance : public QObject {
    Q_OBJECT
private slots:
    void lookups()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        QCOMPARE(w.form.windowTitle(), QStringLiteral("结帐、退租"));
        // The box displays the stored mark and cannot be changed by the user here.
        QVERIFY(!w.paid->isEnabled());
        w.form.show();
        QVERIFY(w.gridRows().isEmpty());

        W::type(w.number, QStringLiteral("00003"));
        QCOMPARE(w.name->text(), QStringLiteral("张三"));
        QCOMPARE(w.gridRows().size(), 2);
        // 5 sold for 70.00, 13 in stock and 100.00 settled earlier; settlesTheTypedGrid() starts
        // from the same figures.
        QVERIFY(w.gridRows()[0].startsWith(QStringLiteral("1001|5|70.00|13|100.00")));

        // By name; merchant 7's grid holds no goods, so the list is empty.
        w.name->setText(QStringLiteral("李四"));
        w.leaveName();
        QCOMPARE(w.number->text(), QStringLiteral("00007"));
        QVERIFY(w.gridRows().isEmpty());

        fake.expect(K::Info, QStringLiteral("输入的商家不存在,请确认后再输入，或者选用其他的方式"));
        w.name->setText(QStringLiteral("王五"));
        w.leaveName();
        VERIFY_DIALOGS(fake);

        // A grid number fills the merchant and the goods.
        W::type(w.grid, QStringLiteral("1001"));
        QCOMPARE(w.number->text(), QStringLiteral("00003"));
        QVERIFY(w.paid->isChecked());
        QCOMPARE(w.goodsIds(), (QStringList{QStringLiteral("1001003"), QStringLiteral("1001007")}));
        // Typing adds to what the box holds, so the old number has to go first.
        w.grid->clear();
        W::type(w.grid, QStringLiteral("1002"));
        QVERIFY(!w.paid->isChecked());

        fake.expect(K::Info, QStringLiteral("输入的编号不存在,或者该铺位未出租"));
        // Four digits set off the lookup on the change itself, and a number that is not leased
        // empties the box again.
        w.grid->setText(QStringLiteral("2999"));
        QVERIFY(w.grid->text().isEmpty());
        w.grid->setText(QStringLiteral("29990")); // five digits: no lookup
        VERIFY_DIALOGS(fake);

        // A row click selects the grid.
        w.grid->clear();
        W::type(w.number, QString()); // keep merchant 3's list
        w.number->setText(QStringLiteral("00003"));
        const QModelIndex second = w.grids->model()->index(1, 0);
        // The signal stands in for a mouse click. Row 1 is 1002, as merchant 3's grids are listed
        // in ascending order.
        emit w.grids->clicked(second);
        QCOMPARE(w.grid->text(), QStringLiteral("1002"));
        QCOMPARE(w.goodsIds(), QStringList{QStringLiteral("1002001")});
    }

    void settlesTheTypedGrid()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Window w;
        w.form.show();
        W::type(w.grid, QStringLiteral("1001"));
        fake.expect(K::Question, QStringLiteral("确定要对该铺位进行结帐?"), true, kSystem);
        fake.expect(K::Info, QStringLiteral("结帐成功！"));
        w.settle->click();
        VERIFY_DIALOGS(fake);
        // Settling moves the sales into the settled total, 100.00 + 70.00 = 170.00, and sets count
        // and amount to zero. The stock of 13 stays.
        QCOMPARE(w.gridRows()[0], QStringLiteral("1001|0|0.00|13|170.00")); // money with two decimals
        // Goods of the same merchant's other grid keep their unsettled sale, so the settlement is
        // bound to the typed grid and not to the merchant.
        QCOMPARE(rows(db, QStringLiteral("SELECT sum(sale) FROM merchandise WHERE id = 1002001")), QStringList{QStringLiteral("1")});

        // The stored mark decides, whatever the box shows.
        db.exec(QStringLiteral("UPDATE hire SET payed = '否' WHERE grid_id = 1001"));
        // Taken after the update above, so that the test's own change does not count as a
        // difference.
        const QStringList before = everything(db);
        fake.expect(K::Info, kUnpaid);
        w.settle->click();
        fake.expect(K::Info, kUnpaid);
        w.end->click();
        fake.expect(K::Info, QStringLiteral("请选择你要退租的铺位，或者填写铺位编号！"));
        w.grid->clear();
        w.settle->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(everything(db), before);
    }

    void endsALease()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Window w;
        w.form.show();
        W::type(w.grid, QStringLiteral("1001"));
        // The question names the 70.00 that would be lost. It is answered with no first, and the
        // lease must still be there.
        fake.expect(K::Question, QStringLiteral("该铺位的商品还有未结帐的销售额 70.00 元，退租后将一并删除。"
                                                "确定要退租，并且删除该铺位内的所有商品吗?"), false, kSystem);
        w.end->click();
        QCOMPARE(rows(db, QStringLiteral("SELECT count(*) FROM hire WHERE grid_id = 1001")), QStringList{QStringLiteral("1")});
        // The wording was checked above, so any text will do for the second question, now answered
        // with yes.
        fake.expect(K::Question, QStringLiteral("*"), true, kSystem);
        fake.expect(K::Info, QStringLiteral("操作成功！"));
        w.end->click();
        VERIFY_DIALOGS(fake);
        QVERIFY(w.grid->text().isEmpty());
        QVERIFY(w.number->text().isEmpty());
        QVERIFY(w.goodsIds().isEmpty());
        QCOMPARE(w.gridRows().size(), 1); // every merchant's grids with goods: 1002
        // The grid itself stays in the store and becomes vacant; the lease and the goods go.
        QCOMPARE(rows(db, QStringLiteral("SELECT state FROM grid WHERE id = 1001")), QStringList{QStringLiteral("未租")});

        // A grid without goods ends too; nothing unsettled, the plain question.
        W::type(w.grid, QStringLiteral("1003"));
        fake.expect(K::Question, QStringLiteral("确定要退租，并且删除该铺位内的所有商品吗?"), true, kSystem);
        fake.expect(K::Info, QStringLiteral("操作成功！"));
        w.end->click();
        VERIFY_DIALOGS(fake);
        // Three leases at the start, 1001 and 1003 ended, so 1002 is left.
        QCOMPARE(rows(db, QStringLiteral("SELECT count(*) FROM hire")), QStringList{QStringLiteral("1")});
    }

    void engineRefusalIsShownAndNothingChanges()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        // Ending a lease also has to mark the grid vacant, and the engine now rejects that one
        // update. The other changes of the same operation must then be undone with it.
        refuse(db, QStringLiteral("UPDATE"), QStringLiteral("grid"), QStringLiteral("NEW.id = 1001"));
        const QStringList before = everything(db);
        FakeDialogs fake;
        Window w;
        w.form.show();
        W::type(w.grid, QStringLiteral("1001"));
        fake.expect(K::Question, QStringLiteral("*"), true, kSystem);
        fake.expect(K::EngineError, QStringLiteral("*"));
        w.end->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(everything(db), before);
        // The number stays in the box after a failure, unlike after success, where it is cleared.
        QCOMPARE(w.grid->text(), QStringLiteral("1001"));
    }
};

TESSELLA_TEST_MAIN(TestBalance)
#include "tst_balance.moc"
