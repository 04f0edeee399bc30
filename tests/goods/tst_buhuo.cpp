// tessella-test: both-backends
#include "goods/tform_alarm.h"
#include "goods/tform_buhuo.h"
#include "lists/resultgrid.h"
#include "support/fakedialogs.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using K = Dialogs::Kind;

namespace {
const QString kAsk = QStringLiteral("确定要进行补货，并确认您的补货数量无误");
const QString kDone = QStringLiteral("修改成功!");

// Merchant 3 leases grid 1001 with goods 1001001 (stock 2, threshold 2) and
// 1001002 (stock 3, threshold 2).
void fill(Db& db)
{
    db.exec(QStringLiteral("INSERT INTO client (id, \"name\") VALUES (3, '张三')"));
    db.exec(QStringLiteral("INSERT INTO hire (grid_id, client_id) VALUES (1001, 3)"));
    db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", storage, alarm) VALUES (1001001, '围巾', 2, 2), "
                           "(1001002, '手套', 3, 2)"));
    db.exec(QStringLiteral("INSERT INTO gm (grid_id, merchandise_id) VALUES (1001, 1001001), (1001, 1001002)"));
    db.exec(QStringLiteral("INSERT INTO ss (client_id, merchandise_id) VALUES (3, 1001001), (3, 1001002)"));
}

// Reads the stock from the table itself, so that a window showing the right figure without having
// stored it would still fail the test.
double storage(Db& db, qint64 id)
{
    return db.query(QStringLiteral("SELECT storage FROM merchandise WHERE id = ?"), {id}).number(0, 0);
}
} // namespace

// Works the restocking and alarm windows through their widgets, on the goods from fill(). Every
// message a window shows has to be queued in FakeDialogs beforehand, in the order it will appear.
class TestBuhuo : public QObject {
    Q_OBJECT
private slots:
    void restockTwiceAddsBothAmounts()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        // The form is handed no database, so the store must exist and be filled before it is
        // built.
        TForm_buhuo form;
        form.show();
        auto* grids = W::find<QComboBox>(&form, "ComboBox1");
        W::type(grids->lineEdit(), QStringLiteral("1001"));
        QCOMPARE(W::find<QLineEdit>(&form, "Edit1")->text(), QStringLiteral("00003"));
        auto* goods = W::find<ResultGrid>(&form, "DBGrid2");
        QCOMPARE(goods->model()->rowCount(), 2);
        // Emitting the grid's signal stands in for a mouse click on the first row, which is what
        // loads the goods into the edit boxes.
        emit goods->clicked(goods->model()->index(0, 0));
        QCOMPARE(W::find<QLineEdit>(&form, "Edit4")->text(), QStringLiteral("1001001"));
        W::find<QLineEdit>(&form, "Edit12")->setText(QStringLiteral("5"));
        // Two clicks follow, and each asks first and then reports success, hence two pairs.
        fake.expect(K::Question, kAsk).expect(K::Info, kDone).expect(K::Question, kAsk).expect(K::Info, kDone);
        W::find<QPushButton>(&form, "BitBtn1")->click();
        W::find<QPushButton>(&form, "BitBtn1")->click();
        // The amount stays in its box after the first click, and the second builds on the stored
        // result: 2 + 5 = 7, then 7 + 5 = 12.
        QCOMPARE(storage(store.db(), 1001001), 12.0);
        QCOMPARE(W::find<QLineEdit>(&form, "Edit9")->text(), QStringLiteral("12"));
        // Letters and a stock below zero are refused; nothing is written. An
        // amount that is no number is refused before the question.
        W::find<QLineEdit>(&form, "Edit12")->setText(QStringLiteral("1.2.3"));
        fake.expect(K::Info, QStringLiteral("补货数量只能为数字!"));
        W::find<QPushButton>(&form, "BitBtn1")->click();
        // A sign counts as a number here, so the question is still asked. The refusal comes
        // afterwards, because 12 - 13 = -1.
        W::find<QLineEdit>(&form, "Edit12")->setText(QStringLiteral("-13"));
        fake.expect(K::Question, kAsk).expect(K::Info, QStringLiteral("补货后的库存不能小于0!"));
        W::find<QPushButton>(&form, "BitBtn1")->click();
        QCOMPARE(storage(store.db(), 1001001), 12.0);
        // Each successful restocking leaves one row in buhuo; the two refused ones leave none.
        QCOMPARE(store.db().query(QStringLiteral("SELECT count(*) FROM buhuo")).scalar().toInt(), 2);
        VERIFY_DIALOGS(fake);
    }

    void alarmListsGoodsAtTheThreshold()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        TForm_alarm form;
        form.show();
        auto* grid = W::find<ResultGrid>(&form, "DBGrid1");
        // Stock 2 at threshold 2 is listed, since reaching the threshold is enough. Stock 3 with
        // the same threshold is not.
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(grid->model()->index(0, 5).data().toString(), QStringLiteral("1001001"));
        QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("张三"));
        VERIFY_DIALOGS(fake);
    }
};

QTEST_MAIN(TestBuhuo)
#include "tst_buhuo.moc"
