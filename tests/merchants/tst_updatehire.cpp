// tessella-test: both-backends
#include "merchants/leaserules.h"
#include "merchants/tform_updatehire.h"
#include "lists/resultgrid.h"
#include "support/fakedialogs.h"
#include "support/leasefixture.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using K = Dialogs::Kind;
using namespace LeaseFixture;

namespace {
const QString kSystem = QStringLiteral("系统提示");

// The lease window with its lookups. The form stays the first member, since list and newGrid are
// looked up in it while the struct is being built.
struct Window {
    TForm_updatehire form;
    QLineEdit* edit(const char* name) { return W::find<QLineEdit>(&form, name); }
    QCheckBox* check(const char* name) { return W::find<QCheckBox>(&form, name); }
    QDateEdit* date(const char* name) { return W::find<QDateEdit>(&form, name); }
    QPushButton* button(const char* name) { return W::find<QPushButton>(&form, name); }
    ResultGrid* list = W::find<ResultGrid>(&form, "DBGrid1");
    QComboBox* newGrid = W::find<QComboBox>(&form, "ComboBox1");

    // A person's click on a row of the lease list.
    void clickRow(int row)
    {
        // The rectangle is in viewport coordinates and is not valid for a row that isn't there, so
        // the check stops a click that would hit nothing. It leaves clickRow() alone: the failure
        // is recorded, but the calling test goes on.
        const QRect cell = list->visualRect(list->model()->index(row, 0));
        QVERIFY(cell.isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // Grid numbers from column 0 in list order, which shows both whose leases are listed and how
    // they are sorted.
    QStringList listedGrids() const
    {
        QStringList out;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            out << list->model()->index(r, 0).data().toString();
        return out;
    }
};
}

// Drives the lease window's three tabs: change (BitBtn1), renewal (BitBtn4) and move to another
// grid (BitBtn7). They share one lease list and keep their merchant boxes in step, so a number
// entered on one tab fills the others. The tests begin with merchant 3 on grids 1001 and 1002 and
// with 2999 and 3000 free. Results are read back from the store as well as from the boxes.
class TestUpdateHire : public QObject {
    Q_OBJECT
private slots:
    void merchantBoxesAndRowClick()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        QCOMPARE(w.form.windowTitle(), QStringLiteral("商家铺位维护"));
        w.form.show();
        QCOMPARE(w.listedGrids(), (QStringList{QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1003")}));
        // The box for the new grid offers the free grids and leaves out the three that are leased.
        QCOMPARE(w.newGrid->count(), 2); // 2999, 3000

        // Any merchant box fills the other two and all names, and lists the leases.
        W::type(w.edit("Edit13"), QStringLiteral("00003"));
        for (const char* box : {"Edit1", "Edit5"})
            QCOMPARE(w.edit(box)->text(), QStringLiteral("00003"));
        for (const char* name : {"Edit2", "Edit6", "Edit14"})
            QCOMPARE(w.edit(name)->text(), QStringLiteral("张三"));
        QCOMPARE(w.listedGrids(), (QStringList{QStringLiteral("1001"), QStringLiteral("1002")}));
        // One digit less is still a number but matches nobody: the list empties, and no message is
        // expected while the number is being typed.
        W::key(w.edit("Edit13"), Qt::Key_Backspace);
        QVERIFY(w.listedGrids().isEmpty()); // 0000
        w.edit("Edit13")->setText(QStringLiteral("00003"));
        w.edit("Edit5")->setText(QStringLiteral("000a")); // not a number: the list stays
        QCOMPARE(w.listedGrids().size(), 2);
        // A full five-digit number that belongs to nobody does raise the message, unlike the four
        // digits above.
        fake.expect(K::Info, QStringLiteral("输入的编号不存在,请确认后再输入，或者选用其他的方式"));
        w.edit("Edit1")->setText(QStringLiteral("00009"));
        VERIFY_DIALOGS(fake);

        // A row click fills the three tabs alike.
        w.edit("Edit1")->setText(QStringLiteral("00003"));
        // Sends the list's signal directly instead of a mouse click;
        // rowClickShowsTheClickedLease() covers the real click.
        emit w.list->clicked(w.list->model()->index(0, 0));
        for (const char* box : {"Edit3", "Edit8", "Edit16"})
            QCOMPARE(w.edit(box)->text(), QStringLiteral("1001"));
        for (const char* box : {"Edit1", "Edit5", "Edit13"})
            QCOMPARE(w.edit(box)->text(), QStringLiteral("00003"));
        QCOMPARE(w.edit("Edit4")->text(), QStringLiteral("600"));
        for (const char* c : {"CheckBox1", "CheckBox2", "CheckBox4"})
            QVERIFY(w.check(c)->isChecked());
        // The start date appears in two boxes but the end date in three.
        QCOMPARE(w.date("DateTimePicker1")->date(), kStart);
        QCOMPARE(w.date("DateTimePicker7")->date(), kStart);
        for (const char* d : {"DateTimePicker2", "DateTimePicker4", "DateTimePicker8"})
            QCOMPARE(w.date(d)->date(), kEnd);

        fake.expect(K::Info, QStringLiteral("铺位不存在或者未出租！"));
        // 2999 exists but is free. Besides the message, the merchant box is emptied, so the former
        // merchant isn't left beside a grid he doesn't hold.
        w.edit("Edit8")->setText(QStringLiteral("2999"));
        QVERIFY(w.edit("Edit5")->text().isEmpty());
        VERIFY_DIALOGS(fake);
    }

    // Merchant 3 holds 1002 and 1003, listed below merchant 7's 1001. A click
    // reloads the list with 3's leases alone, where each sits one row higher:
    // the boxes must still show the lease clicked, and 修改 store it unchanged.
    void rowClickShowsTheClickedLease()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        const QDate start3(2026, 2, 1), end3(2026, 6, 30);
        db.exec(QStringLiteral("UPDATE hire SET client_id = 7 WHERE grid_id = 1001"));
        // Rent, payment and both dates are made to differ from those of 1002, so that showing the
        // wrong one of merchant 3's leases is caught in every kind of box.
        db.exec(QStringLiteral("UPDATE hire SET client_id = 3, rent = 450, payed = '是', in_date = ?, out_date = ?"
                               " WHERE grid_id = 1003"),
                {start3, end3});
        const QString allLeases = QStringLiteral("SELECT * FROM hire ORDER BY grid_id");
        const QStringList before = rows(db, allLeases);

        struct Case {
            int row;
            const char* grid;
            const char* rent;
            bool paid;
            QDate start, end;
        };
        // The full list is 1001, 1002, 1003 and the reloaded one 1002, 1003. Reading row 1 again
        // after the reload would show 1003 instead of 1002, and row 2 would no longer exist.
        const Case cases[] = {{1, "1002", "300", false, kStart, kEnd},
                              {2, "1003", "450", true, start3, end3}}; // past the reloaded list's end
        FakeDialogs fake;
        for (const Case& c : cases) {
            // A new window for each case, so that the click meets the full list and not the one
            // reduced by the case before.
            Window w;
            w.form.show(); // every lease listed
            w.clickRow(c.row);
            QCOMPARE(w.listedGrids(), (QStringList{QStringLiteral("1002"), QStringLiteral("1003")}));
            for (const char* box : {"Edit3", "Edit8", "Edit16"})
                QCOMPARE(w.edit(box)->text(), QLatin1String(c.grid));
            QCOMPARE(w.edit("Edit1")->text(), QStringLiteral("00003"));
            QCOMPARE(w.edit("Edit4")->text(), QLatin1String(c.rent));
            for (const char* box : {"CheckBox1", "CheckBox2", "CheckBox4"})
                QCOMPARE(w.check(box)->isChecked(), c.paid);
            for (const char* d : {"DateTimePicker1", "DateTimePicker7"})
                QCOMPARE(w.date(d)->date(), c.start);
            for (const char* d : {"DateTimePicker2", "DateTimePicker4", "DateTimePicker8"})
                QCOMPARE(w.date(d)->date(), c.end);

            fake.expect(K::Question, QStringLiteral("确定要修改该商家的铺位信息吗?"), true, kSystem);
            fake.expect(K::Info, QStringLiteral("修改成功!"));
            w.button("BitBtn1")->click();
            VERIFY_DIALOGS(fake);
            // Saving untouched boxes must write back the same values. The whole table is compared,
            // so a change to another lease would show too.
            QCOMPARE(rows(db, allLeases), before);
        }
    }

    void changeAndRenew()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Window w;
        w.form.show();
        W::type(w.edit("Edit3"), QStringLiteral("1001"));
        QCOMPARE(w.edit("Edit4")->text(), QStringLiteral("600"));

        // Renewed on another terminal after the boxes were filled.
        auto other = store.connectAgain();
        // A second connection plays the other terminal: rent 600 + 100 = 700 and a new end of 30
        // April, while the boxes still show the old lease.
        QCOMPARE(int(LeaseRules::renewLease(*other, {1001, QStringLiteral("100"), true, QDate(2026, 4, 30)})),
                 int(LeaseRules::Result::Done));
        // Typed on top of outdated values. Storing 650 would undo the other terminal's renewal, so
        // the form refuses and reads the lease again.
        w.edit("Edit4")->setText(QStringLiteral("650"));
        fake.expect(K::Question, QStringLiteral("确定要修改该商家的铺位信息吗?"), true, kSystem);
        fake.expect(K::Info, QStringLiteral("该铺位的租约刚在别处修改过,已重新读入,请确认后再修改!"));
        w.button("BitBtn1")->click();
        // The reloaded 700 replaces the typed 650, so the user decides afresh from the current
        // lease.
        QCOMPARE(w.edit("Edit4")->text(), QStringLiteral("700"));
        QCOMPARE(w.date("DateTimePicker2")->date(), QDate(2026, 4, 30));

        // The letter O twice, not zeros.
        w.edit("Edit4")->setText(QStringLiteral("7OO"));
        fake.expect(K::Info, QStringLiteral("租金必须是数字!")); // refused before the question
        w.button("BitBtn1")->click();
        w.edit("Edit4")->setText(QStringLiteral("720"));
        // One day before the start, the nearest end date that lies outside the lease.
        w.date("DateTimePicker2")->setDate(kStart.addDays(-1));
        fake.expect(K::Info, QStringLiteral("租期有误!"));
        w.button("BitBtn1")->click();
        w.date("DateTimePicker2")->setDate(QDate(2026, 5, 31));
        fake.expect(K::Question, QStringLiteral("*"), true, kSystem);
        fake.expect(K::Info, QStringLiteral("修改成功!"));
        w.button("BitBtn1")->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(LeaseRules::leaseOf(db, 1001)->rent, 720.0);

        // Renewal: rent 720 + 300, to 30 June; an end not later is refused.
        W::type(w.edit("Edit8"), QStringLiteral("1001"));
        w.date("DateTimePicker4")->setDate(QDate(2026, 5, 31));
        fake.expect(K::Info, QStringLiteral("请选择正确的续租时间!"));
        w.button("BitBtn4")->click();
        w.date("DateTimePicker4")->setDate(QDate(2026, 6, 30));
        w.edit("Edit7")->setText(QStringLiteral("300"));
        fake.expect(K::Question, QStringLiteral("确定要续租该铺位吗?"), true, kSystem);
        fake.expect(K::Info, QStringLiteral("续租成功!"));
        w.button("BitBtn4")->click();
        VERIFY_DIALOGS(fake);
        const LeaseRules::LeaseState s = *LeaseRules::leaseOf(db, 1001);
        QCOMPARE(s.rent, 1020.0);
        QCOMPARE(s.end, QDate(2026, 6, 30));
        // Renewal extends the lease in place: the rent is added up and the end moves, but the
        // start stays.
        QCOMPARE(s.start, kStart);
    }

    void move()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Window w;
        w.form.show();
        W::type(w.edit("Edit16"), QStringLiteral("1001"));
        QCOMPARE(w.edit("Edit13")->text(), QStringLiteral("00003"));
        // The merchant's own grid as the new one: refused at once, before either question.
        w.newGrid->setEditText(QStringLiteral("1001"));
        fake.expect(K::Info, QStringLiteral("请选择你的新铺位！"));
        w.button("BitBtn7")->click();
        // A typed grid that is rented is refused by the move itself.
        w.newGrid->setEditText(QStringLiteral("1002"));
        // No price difference has been entered, so the form asks about that first and then about
        // the move. The answers must be queued in this order.
        fake.expect(K::Question, QStringLiteral("两个铺位之间没有差价吗?"), true, kSystem);
        fake.expect(K::Question, QStringLiteral("确定要换铺位吗?"), true, kSystem);
        fake.expect(K::Info, QStringLiteral("新铺位已经出租,请选择其他铺位!"));
        w.button("BitBtn7")->click();
        VERIFY_DIALOGS(fake);
        // After the yes to no difference the box reads 0, and the refused move leaves it so.
        QCOMPARE(w.edit("Edit15")->text(), QStringLiteral("0"));

        w.newGrid->setEditText(QStringLiteral("2999"));
        // With a difference entered, the first question is dropped and only the move itself is
        // confirmed.
        w.edit("Edit15")->setText(QStringLiteral("50"));
        fake.expect(K::Question, QStringLiteral("确定要换铺位吗?"), true, kSystem);
        fake.expect(K::Info, QStringLiteral("换铺成功！"));
        w.button("BitBtn7")->click();
        VERIFY_DIALOGS(fake);
        QVERIFY(w.edit("Edit16")->text().isEmpty());
        QCOMPARE(w.listedGrids(), (QStringList{QStringLiteral("1002"), QStringLiteral("2999")}));
        QStringList offered;
        for (int i = 0; i < w.newGrid->count(); ++i)
            offered << w.newGrid->itemText(i);
        // The offer is read again after the move: 1001 has become free and 2999 is taken.
        QCOMPARE(offered, (QStringList{QStringLiteral("1001"), QStringLiteral("3000")}));
        // The difference is added to the rent: 600 + 50 = 650.
        QCOMPARE(LeaseRules::leaseOf(db, 2999)->rent, 650.0);
        // Goods numbers begin with the grid's number, so goods that move along get new ones: two
        // are expected as 2999001 and 2999002.
        QCOMPARE(rows(db, QStringLiteral("SELECT count(*) FROM merchandise WHERE id BETWEEN 2999001 AND 2999002")),
                 QStringList{QStringLiteral("2")});
    }
};

// Provides main(). The moc file follows because the Q_OBJECT class is declared in this .cpp.
TESSELLA_TEST_MAIN(TestUpdateHire)
#include "tst_updatehire.moc"
