// tessella-test: both-backends
#include "merchants/hirerules.h"
#include "merchants/tform_hire.h"
#include "support/fakedialogs.h"
#include "support/tablecount.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

using K = Dialogs::Kind;

namespace {
const QString kRented = QStringLiteral("租铺成功,请及时办理商品入店登记!");
const QString kUnknownNumber = QStringLiteral("输入的编号不存在,请确认后再输入，或者选用其他的方式");
const QString kCard3 = QStringLiteral("110101199001011234");

// Merchants 3 and 7; grids 1001, 1002 and 2001 vacant, 1003 rented.
void fill(Db& db)
{
    // Merchant 7 has no ID card, so a lookup must also cope with an empty one.
    db.exec(QStringLiteral("INSERT INTO client (id, \"name\", idcard) VALUES (3, '张三', ?), (7, '李四', '')"), {kCard3});
    // Grid 1003 is rented by its state alone and has no row in hire, so the tests count leases
    // from zero and rented grids from one. The price 250.5 shows whether decimals survive.
    db.exec(QStringLiteral("INSERT INTO grid (id, \"where\", price, state, standard) VALUES"
                           " (1001, 1, 300, '未租', ''), (1002, 1, 250.5, '未租', ''),"
                           " (1003, 1, 300, '已租', ''), (2001, 2, 100, '未租', '')"));
}

// The entries of the list in their order. Text typed into the edit part is not included unless it
// is also an entry.
QStringList items(QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// The form and its boxes by object name: edit1 takes the merchant number, edit2 the name, edit3
// the ID card, edit4 the rent due, and edit5 shows the monthly rent of the chosen grid. The form
// is declared first because the lookups that follow use it while the struct is being built.
struct Window {
    TForm_hire form;
    QLineEdit* edit1 = W::find<QLineEdit>(&form, "Edit1");
    QLineEdit* edit2 = W::find<QLineEdit>(&form, "Edit2");
    QLineEdit* edit3 = W::find<QLineEdit>(&form, "Edit3");
    QLineEdit* edit4 = W::find<QLineEdit>(&form, "Edit4");
    QLineEdit* edit5 = W::find<QLineEdit>(&form, "Edit5");
    QComboBox* grids = W::find<QComboBox>(&form, "ComboBox1");
    QCheckBox* paid = W::find<QCheckBox>(&form, "CheckBox1");
    QDateEdit* start = W::find<QDateEdit>(&form, "DateTimePicker1");
    QDateEdit* end = W::find<QDateEdit>(&form, "DateTimePicker2");
    QPushButton* ok = W::find<QPushButton>(&form, "BitBtn1");
    QPushButton* refill = W::find<QPushButton>(&form, "BitBtn2");
    QPushButton* quit = W::find<QPushButton>(&form, "BitBtn3");

    // Types into the edit part of the combo box, adding to what is there, so the box should be
    // empty. To replace a number, the tests use setEditText() instead.
    void chooseGrid(const QString& id) { W::type(grids->lineEdit(), id); }
    // A complete lease of `grid` to merchant 3, ready for the button.
    void prepare(const QString& grid)
    {
        // The fifth digit looks the merchant up, which fills in name and ID card as well.
        W::type(edit1, QStringLiteral("00003"));
        chooseGrid(grid);
        edit4->setText(QStringLiteral("900"));
        // One day is the shortest lease accepted; an end equal to the start is refused.
        end->setDate(start->date().addDays(1));
    }
};
}

// Renting a vacant grid to a merchant: the lookups that fill the boxes, the checks behind the
// button and what is written to hire and grid. Each test builds its own store and window, so none
// depends on the leases of another.
class TestHire : public QObject {
    Q_OBJECT
private slots:
    void opensWithTheVacantGrids()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        QCOMPARE(w.form.windowTitle(), QStringLiteral("办理租铺业务"));
        QCOMPARE(w.paid->text(), QStringLiteral(" 租金是否已付"));
        QCOMPARE(w.edit4->accessibleName(), QStringLiteral("应付租金："));
        QVERIFY(w.start->calendarPopup());
        w.form.show();
        QCOMPARE(items(w.grids), (QStringList{QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("2001")}));
        // No grid is preselected, so one cannot be rented by merely overlooking the box.
        QVERIFY(w.grids->currentText().isEmpty());
        QVERIFY(w.edit5->text().isEmpty());
        QCOMPARE(w.start->date(), QDate::currentDate());
        // Start and end open on the same day, which is not yet a valid term, so the user has to
        // move the end.
        QCOMPARE(w.end->date(), QDate::currentDate());
        W::screenshot(&w.form, QStringLiteral("hire"));
        // Nothing was queued, so opening the window must bring up no dialog.
        VERIFY_DIALOGS(fake);
    }

    // "3" is not a five-digit number: nothing is looked up.
    void shortNumberLooksNothingUp()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        w.form.show();
        W::type(w.edit1, QStringLiteral("3"));
        QVERIFY(w.edit2->text().isEmpty());
        // Leaving the box looks a number up as well, as lookups() shows with 00009. A short number
        // must be passed over on this path too, without a message.
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(w.edit1, &leave);
        QVERIFY(w.edit2->text().isEmpty());
        VERIFY_DIALOGS(fake);
    }

    void lookups()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        w.form.show();
        W::type(w.edit1, QStringLiteral("0000"));
        QVERIFY(w.edit2->text().isEmpty());
        // Added to the four zeros this makes 00003, and the fifth digit sets off the lookup.
        W::type(w.edit1, QStringLiteral("3"));
        QCOMPARE(w.edit2->text(), QStringLiteral("张三"));
        QCOMPARE(w.edit3->text(), kCard3);
        // A merchant that was found sends the focus on to the grid box. The cast gives both sides
        // the same type, which QCOMPARE needs.
        QCOMPARE(w.form.focusWidget(), static_cast<QWidget*>(w.grids));

        // An unknown number is refused on the change and again when the box is left.
        w.edit1->clear();
        fake.expect(K::Info, kUnknownNumber);
        W::type(w.edit1, QStringLiteral("00009"));
        // The focus stays on the refused number so that it can be corrected at once.
        QCOMPARE(w.form.focusWidget(), static_cast<QWidget*>(w.edit1));
        fake.expect(K::Info, kUnknownNumber);
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(w.edit1, &leave);
        VERIFY_DIALOGS(fake);

        // By exact name: the five-digit number and the ID card are filled.
        w.refill->click();
        // Shares its first character with 李四 but is no merchant. Part of a name must not match,
        // and a name still being typed brings up no message.
        W::type(w.edit2, QStringLiteral("李五"));
        QVERIFY(w.edit1->text().isEmpty());
        w.edit2->clear();
        W::type(w.edit2, QStringLiteral("李四"));
        // The number 7 is padded with zeros to five digits, the same form the number box expects
        // when typed into.
        QCOMPARE(w.edit1->text(), QStringLiteral("00007"));
        QVERIFY(w.edit3->text().isEmpty());
        QCOMPARE(w.form.focusWidget(), static_cast<QWidget*>(w.grids));

        // Choosing a grid shows its monthly rent.
        w.chooseGrid(QStringLiteral("1002"));
        QCOMPARE(w.edit5->text(), QStringLiteral("250.5"));
        QCOMPARE(w.form.focusWidget(), static_cast<QWidget*>(w.edit5));
        // Replaces the text in one step; chooseGrid() would have added to 1002.
        w.grids->setEditText(QStringLiteral("1003"));
        QCOMPARE(w.edit5->text(), QStringLiteral("250.5")); // a rented grid shows nothing new
        VERIFY_DIALOGS(fake);
    }

    // The lease is stored, the grid leaves the list, the merchant stays.
    void rentsAGrid()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Window w;
        w.form.show();
        w.prepare(QStringLiteral("1002"));
        w.paid->setChecked(true);
        // Two days ahead, so that in_date, the start of the lease, can be told from do_date, the
        // day it was entered.
        const QDate start = QDate::currentDate().addDays(2);
        w.start->setDate(start);
        w.end->setDate(start.addMonths(3));
        fake.expect(K::Info, kRented);
        w.ok->click();
        VERIFY_DIALOGS(fake);

        const ResultSet h = db.query(QStringLiteral("SELECT * FROM hire"));
        QCOMPARE(h.rowCount(), 1);
        QCOMPARE(h.integer(0, QStringLiteral("grid_id")), 1002);
        QCOMPARE(h.integer(0, QStringLiteral("client_id")), 3);
        QCOMPARE(h.number(0, QStringLiteral("rent")), 900.0);
        // The check box is stored as a word, 是 when ticked and 否 when not; the second lease below
        // covers the other case.
        QCOMPARE(h.text(0, QStringLiteral("payed")), QStringLiteral("是"));
        QCOMPARE(h.date(0, QStringLiteral("do_date")), QDate::currentDate());
        QCOMPARE(h.date(0, QStringLiteral("in_date")), start);
        QCOMPARE(h.date(0, QStringLiteral("out_date")), start.addMonths(3));
        // The lease and the grid's state have to change together, or the grid would be offered
        // again.
        QCOMPARE(db.query(QStringLiteral("SELECT state FROM grid WHERE id = 1002")).scalar().toString(), QStringLiteral("已租"));

        QCOMPARE(items(w.grids), (QStringList{QStringLiteral("1001"), QStringLiteral("2001")}));
        QVERIFY(w.grids->currentText().isEmpty());
        // Grid and dates are reset after a lease, while merchant, rent and the paid mark are kept
        // for the next grid.
        QCOMPARE(w.start->date(), QDate::currentDate());
        QCOMPARE(w.end->date(), QDate::currentDate());
        QCOMPARE(w.edit1->text(), QStringLiteral("00003"));
        QCOMPARE(w.edit2->text(), QStringLiteral("张三"));
        QCOMPARE(w.edit4->text(), QStringLiteral("900"));
        QVERIFY(w.paid->isChecked());

        // A second grid for the same merchant, unpaid this time.
        w.paid->setChecked(false);
        w.chooseGrid(QStringLiteral("2001"));
        // Needed again because the dates went back to today, and equal dates would be refused.
        w.end->setDate(w.start->date().addDays(1));
        fake.expect(K::Info, kRented);
        w.ok->click();
        QCOMPARE(db.query(QStringLiteral("SELECT payed FROM hire WHERE grid_id = 2001")).scalar().toString(), QStringLiteral("否"));
        QCOMPARE(db.query(QStringLiteral("SELECT client_id FROM hire WHERE grid_id = 2001")).scalar().toLongLong(), 3);
        QCOMPARE(items(w.grids), QStringList{QStringLiteral("1001")});
        VERIFY_DIALOGS(fake);
    }

    // Each row spoils one value and leaves the rest valid, so the expected message does not hinge
    // on the order of the checks. The column days is the distance from start to end: 0 is the same
    // day, -1 an end before the start.
    void refusals_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("rent");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("message");
        const QString m = QStringLiteral("00003");
        const QString r = QStringLiteral("900");
        const QString g = QStringLiteral("1001");
        QTest::newRow("no merchant") << QString() << r << g << 1 << QStringLiteral("商家信息有误!");
        QTest::newRow("no rent") << m << QString() << g << 1 << QStringLiteral("租金不能为空!");
        QTest::newRow("no grid") << m << r << QString() << 1 << QStringLiteral("铺位号不能为空!");
        QTest::newRow("same day") << m << r << g << 0 << QStringLiteral("租期有误!");
        QTest::newRow("end before start") << m << r << g << -1 << QStringLiteral("租期有误!");
        // The list leaves this grid out, but its number can still be typed, so the button has to
        // check the state itself.
        QTest::newRow("rented grid") << m << r << QStringLiteral("1003") << 1 << QStringLiteral("该铺位已经出租,请选择其他铺位!");
        QTest::newRow("missing grid") << m << r << QStringLiteral("1009") << 1 << QStringLiteral("铺位号不存在,请从列表中选择空闲的铺位!");
        QTest::newRow("unknown merchant") << QStringLiteral("9") << r << g << 1 << QStringLiteral("商家编号不存在,请重新确认商家信息!");
        // Text that gets past the digit rule, as from an assistive tool.
        QTest::newRow("rent blanks") << m << QStringLiteral("   ") << g << 1 << QStringLiteral("租金不能为空!");
        // Two capital letters O in place of zeros.
        QTest::newRow("rent not a number") << m << QStringLiteral("9OO") << g << 1 << QStringLiteral("租金必须是数字!");
        // A floating-point conversion would read this as 900, so a successful conversion alone is
        // not enough to accept a rent.
        QTest::newRow("rent exponent") << m << QStringLiteral("9e2") << g << 1 << QStringLiteral("租金必须是数字!");
        // 21 digits: made up of digits alone, yet still refused as a rent.
        QTest::newRow("rent too large") << m << QStringLiteral("123456789012345678901") << g << 1 << QStringLiteral("租金必须是数字!");
        // A readable number, so it gets a message of its own.
        QTest::newRow("rent negative") << m << QStringLiteral("-900") << g << 1 << QStringLiteral("租金不能为负数!");
        // Cut to five characters this would be merchant 3's number.
        QTest::newRow("six-digit number") << QStringLiteral("000033") << r << g << 1 << QStringLiteral("商家编号不存在,请重新确认商家信息!");
        // An integer conversion takes the sign and yields 3, a merchant who exists, so the text
        // itself has to be checked.
        QTest::newRow("number with a sign") << QStringLiteral("+3") << r << g << 1 << QStringLiteral("商家编号不存在,请重新确认商家信息!");
    }
    // Every refusal leaves the store as it was.
    void refusals()
    {
        QFETCH(QString, number);
        QFETCH(QString, rent);
        QFETCH(QString, grid);
        QFETCH(int, days);
        QFETCH(QString, message);
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Window w;
        w.form.show();
        {
            // Without the change signal no lookup runs and no dialog of its own appears, so the
            // button alone has to judge the number. The block ends before the other boxes are
            // filled, and their signals go out as usual.
            const QSignalBlocker noLookup(w.edit1);
            w.edit1->setText(number);
        }
        w.edit4->setText(rent);
        // Set as text rather than picked, since some of the numbers are not in the list.
        w.grids->setEditText(grid);
        w.end->setDate(w.start->date().addDays(days));
        fake.expect(K::Info, message);
        w.ok->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(count(db, QStringLiteral("hire")), 0);
        // The one rented grid is 1003 from fill().
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM grid WHERE state = '已租'")).scalar().toLongLong(), 1);
    }

    // Texts that are accepted, with the value expected in the store. Zero is a valid rent, whereas
    // an empty or a negative one is refused.
    void rentText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("stored");
        QTest::newRow("blanks around") << QStringLiteral(" 900 ") << 900.0;
        QTest::newRow("cents") << QStringLiteral("250.5") << 250.5;
        QTest::newRow("zero") << QStringLiteral("0") << 0.0;
    }
    // The rent is stored as read from the trimmed text, as an assistive tool put it in.
    void rentText()
    {
        QFETCH(QString, text);
        QFETCH(double, stored);
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Window w;
        w.form.show();
        w.prepare(QStringLiteral("1001"));
        // Replaces the 900 from prepare() without using the keyboard, whose filter lets no decimal
        // point through: keyFiltersAndEnter() types 12.5 and gets 125.
        W::assistiveInput(w.edit4, text);
        fake.expect(K::Info, kRented);
        w.ok->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(db.query(QStringLiteral("SELECT rent FROM hire")).scalar().toDouble(), stored);
    }

    // Rented from another terminal after the list was filled.
    void gridRentedMeanwhile()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        // A second connection to the same store plays the other terminal.
        auto other = store.connectAgain();
        FakeDialogs fake;
        Window w;
        w.form.show();
        // Done before the other lease is stored, so this window still offers 1001 as vacant.
        w.prepare(QStringLiteral("1001"));
        HireRules::Lease l;
        l.grid = 1001;
        l.merchant = 7;
        l.entered = l.start = QDate::currentDate();
        l.end = l.start.addDays(30);
        // Goes straight to the rules, past any form, so this window learns nothing of it before
        // its own button is pressed.
        QCOMPARE(HireRules::rentGrid(*other, l), HireRules::LeaseResult::Stored);
        fake.expect(K::Info, QStringLiteral("该铺位已经出租,请选择其他铺位!"));
        w.ok->click();
        VERIFY_DIALOGS(fake);
        // The first lease wins: merchant 7 keeps the grid, and merchant 3's attempt adds no row.
        QCOMPARE(db.query(QStringLiteral("SELECT client_id FROM hire WHERE grid_id = 1001")).scalar().toLongLong(), 7);
        QCOMPARE(count(db, QStringLiteral("hire")), 1);
        // The refusal also refills the list, so the grid that was lost is no longer offered.
        QCOMPARE(items(w.grids), (QStringList{QStringLiteral("1002"), QStringLiteral("2001")}));
    }

    void keyFiltersAndEnter()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        w.form.show();
        fake.expect(K::Info, QStringLiteral("编号只能为数字!"));
        // The digit is kept and the letter dropped with one message, leaving "0".
        W::type(w.edit1, QStringLiteral("0a"));
        QCOMPARE(w.edit1->text(), QStringLiteral("0"));
        W::enter(w.edit1);
        QCOMPARE(w.form.focusWidget(), static_cast<QWidget*>(w.grids));
        fake.expect(K::Info, QStringLiteral("编号只能为数字!"));
        // The rejected point brings one message, and the digits around it close up to 125.
        W::type(w.edit4, QStringLiteral("12.5"));
        QCOMPARE(w.edit4->text(), QStringLiteral("125"));
        W::enter(w.edit4);
        // A date box may hand the focus to its inner editor, so the box itself or a child of it
        // counts. Asking the form as well covers a window that is not active, where hasFocus() is
        // false.
        QVERIFY(w.start->hasFocus() || w.form.focusWidget() == w.start || w.start->isAncestorOf(w.form.focusWidget()));
        // From the name and from the ID card, Enter leads to the grid box, just as it does from
        // the number.
        for (QLineEdit* e : {w.edit2, w.edit3}) {
            e->setFocus();
            W::enter(e);
            QCOMPARE(w.form.focusWidget(), static_cast<QWidget*>(w.grids));
        }
        VERIFY_DIALOGS(fake); // no Enter pressed a button
        QCOMPARE(count(store.db(), QStringLiteral("hire")), 0);
    }

    void refillAndQuit()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        w.form.show();
        w.prepare(QStringLiteral("1001"));
        w.paid->setChecked(true);
        // Clears merchant, grid and dates. Both rent boxes and the paid mark are left alone, so
        // 900, the 300 of grid 1001 and the tick are still there.
        w.refill->click();
        QVERIFY(w.edit1->text().isEmpty() && w.edit2->text().isEmpty() && w.edit3->text().isEmpty());
        QVERIFY(w.grids->currentText().isEmpty());
        QCOMPARE(w.end->date(), QDate::currentDate());
        QCOMPARE(w.edit4->text(), QStringLiteral("900"));
        QCOMPARE(w.edit5->text(), QStringLiteral("300"));
        QVERIFY(w.paid->isChecked());
        w.quit->click();
        QVERIFY(!w.form.isVisible());
        // Leaving empties the two rent boxes that the refill button had kept.
        QVERIFY(w.edit4->text().isEmpty() && w.edit5->text().isEmpty());
        VERIFY_DIALOGS(fake);
    }
};

TESSELLA_TEST_MAIN(TestHire)
#include "tst_hire.moc"
