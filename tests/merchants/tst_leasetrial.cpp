// tessella-test: both-backends
#include "cashier/salerules.h"
#include "data/gridstate.h"
#include "goods/goodsrules.h"
#include "merchants/hirerules.h"
#include "merchants/tform_balance.h"
#include "merchants/tform_updatehire.h"
#include "lists/resultgrid.h"
#include "support/fakedialogs.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

using K = Dialogs::Kind;
using Outcome = SaleRules::Posted::Outcome;

namespace {
// Fourth argument of the Question expectations below; the Info expectations leave it out.
const QString kSystem = QStringLiteral("系统提示");

// Posts a ticket with a single line, dated today at 9 o'clock plus the given minute. The test
// passes minutes 0 to 3, so no two of its sales carry the same time. Name and unit are the same
// whatever is sold, so the number is what tells the goods apart.
SaleRules::Posted sell(Db& db, qint64 id, double price, double amount, int minute)
{
    SaleRules::Ticket t;
    t.operatorName = QStringLiteral("收银员");
    t.lines << SaleRules::Line{id, QStringLiteral("货"), QStringLiteral("件"), price, amount, 1,
                               lineSubtotal(price, amount, 1)};
    return SaleRules::post(db, t, QDateTime(QDate::currentDate(), QTime(9, minute)));
}

// Joins the display text of a row's cells with a bar, so one comparison covers the number of
// columns, their order and their formatting.
QString shownRow(QTableView* v, int row)
{
    QStringList cells;
    for (int c = 0; c < v->model()->columnCount(); ++c)
        cells << v->model()->index(row, c).data().toString();
    return cells.join(QLatin1Char('|'));
}
}

// A lease from renting to its end, as the shop works through it.
class TestLeaseTrial : public QObject {
    Q_OBJECT
private slots:
    void rentSellSettleRenewMoveEnd()
    {
        TestStore store;
        Db& db = store.db();
        // Both grids start vacant: 1001 is rented first, 2001 stays free as the target of the
        // move.
        db.exec(QStringLiteral("INSERT INTO client (id, \"name\") VALUES (3, '张三')"));
        db.exec(QStringLiteral("INSERT INTO grid (id, \"where\", price, state) VALUES (1001, 1, 300, '未租'), (2001, 2, 200, '未租')"));
        const QDate today = QDate::currentDate();
        QCOMPARE(int(HireRules::rentGrid(db, {1001, 3, 300, true, today, today, today.addMonths(1)})),
                 int(HireRules::LeaseResult::Stored));
        // Prices are in cents, 1250 for 12.50. The sales below count on the goods being numbered
        // in this order, grid number followed by a three-digit serial: 1001001, then 1001002.
        for (const auto& [name, price] : {std::pair{"围巾", 1250}, std::pair{"手套", 1999}}) {
            GoodsRules::Merchandise m{1001, 3, QString::fromUtf8(name), {}, QStringLiteral("件"), Money::fromCents(price), 10};
            m.inDate = today;
            QCOMPARE(int(GoodsRules::registerMerchandise(db, m).outcome), int(GoodsRules::Outcome::Stored));
        }
        // Two at 12.50 and one at 19.99 make 25.00 + 19.99 = 44.99, the amount expected in the
        // settled row.
        QCOMPARE(int(sell(db, 1001001, 12.50, 2, 0).outcome), int(Outcome::Stored));
        QCOMPARE(int(sell(db, 1001002, 19.99, 1, 1).outcome), int(Outcome::Stored));

        FakeDialogs fake;
        {
            TForm_balance form;
            form.show();
            W::type(W::find<QLineEdit>(&form, "Edit12"), QStringLiteral("1001"));
            // Expected dialogs are queued before the click, because the click opens them before it
            // returns. The true is the answer Yes.
            fake.expect(K::Question, QStringLiteral("确定要对该铺位进行结帐?"), true, kSystem);
            fake.expect(K::Info, QStringLiteral("结帐成功！"));
            W::find<QPushButton>(&form, "BitBtn3")->click();
            VERIFY_DIALOGS(fake);
            QCOMPARE(shownRow(W::find<ResultGrid>(&form, "DBGrid1"), 0), QStringLiteral("1001|0|0.00|17|44.99"));
        }
        {
            TForm_updatehire form;
            form.show();
            W::type(W::find<QLineEdit>(&form, "Edit8"), QStringLiteral("1001"));
            // Two months from today lies past the end stored when renting, which was one month
            // from today.
            W::find<QDateEdit>(&form, "DateTimePicker4")->setDate(today.addMonths(2));
            W::find<QLineEdit>(&form, "Edit7")->setText(QStringLiteral("300"));
            fake.expect(K::Question, QStringLiteral("确定要续租该铺位吗?"), true, kSystem);
            fake.expect(K::Info, QStringLiteral("续租成功!"));
            W::find<QPushButton>(&form, "BitBtn4")->click();

            W::type(W::find<QLineEdit>(&form, "Edit16"), QStringLiteral("1001"));
            W::type(W::find<QComboBox>(&form, "ComboBox1")->lineEdit(), QStringLiteral("2001"));
            W::find<QLineEdit>(&form, "Edit15")->setText(QStringLiteral("0"));
            fake.expect(K::Question, QStringLiteral("确定要换铺位吗?"), true, kSystem);
            fake.expect(K::Info, QStringLiteral("换铺成功！"));
            W::find<QPushButton>(&form, "BitBtn7")->click();
            // Covers four dialogs: question and success message of the renewal, then those of the
            // move.
            VERIFY_DIALOGS(fake);
        }
        // The move renumbers the goods along with the grid: 1001001 is gone, and the same article
        // now sells as 2001001.
        QCOMPARE(int(sell(db, 1001001, 12.50, 1, 2).outcome), int(Outcome::NoSuchGoods));
        QCOMPARE(int(sell(db, 2001001, 12.50, 1, 3).outcome), int(Outcome::Stored));
        {
            TForm_balance form;
            form.show();
            W::type(W::find<QLineEdit>(&form, "Edit12"), QStringLiteral("2001"));
            // The 12.50 is the one sale made after the move. The 44.99 settled earlier no longer
            // counts as open.
            fake.expect(K::Question, QStringLiteral("该铺位的商品还有未结帐的销售额 12.50 元，退租后将一并删除。"
                                                    "确定要退租，并且删除该铺位内的所有商品吗?"), true, kSystem);
            fake.expect(K::Info, QStringLiteral("操作成功！"));
            W::find<QPushButton>(&form, "BitBtn1")->click();
            VERIFY_DIALOGS(fake);
        }
        // Two vacant grids: 1001 was given back by the move, 2001 by ending the lease. The empty
        // hire table then shows that neither renewal nor move left a lease row behind.
        const ResultSet vacant = db.query(HireRules::vacantGridsSql(), {GridState::vacant()});
        QCOMPARE(vacant.rowCount(), 2);
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM hire")).scalar().toLongLong(), 0);
    }
};

TESSELLA_TEST_MAIN(TestLeaseTrial)
#include "tst_leasetrial.moc"
