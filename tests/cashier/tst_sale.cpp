// tessella-test: both-backends
#include "app/tform_main.h"
#include "cashier/tform_sale.h"
#include "data/programfolder.h"
#include "data/session.h"
#include "support/fakedialogs.h"
#include "support/pdffolderoutput.h"
#include "support/tablecount.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QAction>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <memory>

using K = Dialogs::Kind;

namespace {
// The values are used as column numbers of the grid. opensWithANewTicket() checks the headings in
// this same order, so a moved column has to be changed in both places.
enum Col { No, Id, Name, Unit, Price, Amount, Discount, Subtotal };

const QString kSold = QStringLiteral("销售成功！");
const QString kAboveStock = QStringLiteral("销售数量不能大于库存量，请重新输入");
const QString kTooLittle = QStringLiteral("收款应该不少于应付货款！");
const QString kReturn = QStringLiteral("数量为负，确认要退货?");
const QString kNoSales = QStringLiteral("没有销售记录,不能退货!");
const QString kBadDiscount = QStringLiteral("你输入的折扣必须在0—1之间（例如0.9表示打九折）");
const QString kDayFull = QStringLiteral("今天的销售单编号已用完(9999张), 不能再开单!");
const QString kDrop = QStringLiteral("当前销售单还没有付款,确定要放弃吗?");

// Goods of grid 1001 and one assistant.
void fill(Db& db)
{
    // Each article serves a case: the toothbrush has a discount, the soap half a unit in stock,
    // the cup one piece sold for 5 so that it can be returned, and the pen a price with odd cents.
    db.exec(QStringLiteral(
        "INSERT INTO merchandise (id, \"name\", \"unit\", price, storage, sale, \"sum\", discount) VALUES"
        " (1001001, '牙刷', '支', 12.5, 10, 0, 0, 0.8), (1001002, '毛巾', '条', 7.5, 5, 0, 0, 1),"
        " (1001003, 'Soap', '块', 3, 0.5, 0, 0, 1), (1001004, 'Cup', '个', 5, 3, 1, 5, 1),"
        " (1001005, 'Pen', '支', 25.35, 10, 0, 0, 1)"));
    db.exec(QStringLiteral("INSERT INTO guider (id, \"name\") VALUES ('001', '王导购')"));
    Session::current().userName = QStringLiteral("cashier");
}

// The column name is put into the statement as text, since a name cannot be bound as a value. That
// is why callers pass sum with its SQL quotes; the id is bound.
double counter(Db& db, const QString& column, qint64 id)
{
    return db.query(QStringLiteral("SELECT %1 FROM merchandise WHERE id = ?").arg(column), {id}).scalar().toDouble();
}

// The sale window and its widgets by object name. The form must be declared first, because the
// members after it search its children as they are initialised; the pointers stay valid as long as
// the form does. Tests set the clock, if they need one, before they show the form.
struct Window {
    TForm_sale form;
    QLineEdit* number = W::find<QLineEdit>(&form, "Edit1");
    QLineEdit* guider = W::find<QLineEdit>(&form, "Edit3");
    QLabel* guiderName = W::find<QLabel>(&form, "Label5");
    QTableWidget* grid = W::find<QTableWidget>(&form, "StringGrid1");
    QPushButton* remove = W::find<QPushButton>(&form, "BitBtn4");
    QLineEdit* due = W::find<QLineEdit>(&form, "Edit7");
    QLineEdit* received = W::find<QLineEdit>(&form, "Edit2");
    QLineEdit* change = W::find<QLineEdit>(&form, "Edit5");
    QPushButton* pay = W::find<QPushButton>(&form, "BitBtn5");
    QPushButton* fresh = W::find<QPushButton>(&form, "BitBtn1");
    QPushButton* quit = W::find<QPushButton>(&form, "BitBtn2");

    // Reads the text held by the grid item, and relies on the cell having one.
    QString cell(int line, int column) const { return grid->item(line, column)->text(); }
    // Goes through all rows, so the empty line waiting for the next goods appears as an empty text
    // at the end.
    QStringList column(int column) const
    {
        QStringList out;
        for (int l = 0; l < grid->rowCount(); ++l)
            out << cell(l, column);
        return out;
    }
    // The open cell editor, if any.
    QLineEdit* editor() const
    {
        // Closed editors may stay children of the viewport until Qt deletes them, so a visible one
        // is searched for instead of taking the first.
        for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>()) {
            if (!e->isHidden())
                return e;
        }
        return nullptr;
    }
    // Where typing goes: the window's focus, as for a barcode scanner.
    QWidget* keys() const { return form.focusWidget(); }
    // True when the cell is current, its editor is open and that editor has the focus. All three
    // are needed: a current cell without an open editor would not show that the next key lands
    // there.
    bool cursorAt(int line, int column) const
    {
        return grid->currentRow() == line && grid->currentColumn() == column && editor() && keys() == editor();
    }
    // Types over a cell as the cashier does: the first key reaches the grid
    // and opens the cell, the others go to its editor.
    void typeIn(int line, int column, const QString& text)
    {
        // Moving to a cell may open its editor right away. Its text is then selected below, so the
        // first key replaces it.
        grid->setCurrentCell(line, column);
        if (editor())
            editor()->selectAll();
        // The editor is looked up for each character, since the first one may open it. Keys sent
        // to the grid after that would miss the cell.
        for (const QChar c : text)
            W::type(editor() ? static_cast<QWidget*>(editor()) : grid, QString(c));
    }
    void enterIn(int line, int column)
    {
        // Moves only when needed: setting the current cell again or leaving it would end the
        // editing whose text Enter is meant to confirm.
        if (!editor() || grid->currentRow() != line || grid->currentColumn() != column)
            grid->setCurrentCell(line, column);
        W::enter(editor() ? static_cast<QWidget*>(editor()) : grid);
    }
    // Enter in the assistant box, left empty, puts the cursor in the grid.
    void toGrid() { W::enter(guider); }
    // A code and Enter typed into whatever has the focus.
    void scan(const QString& code)
    {
        // The focus is asked for again before Enter, as the typed code may have moved it from the
        // grid to a cell editor.
        W::type(keys(), code);
        W::enter(keys());
    }
    void replaceAmount(int line, const QString& amount)
    {
        typeIn(line, Amount, amount);
        grid->setCurrentCell(line, Id); // leaving the cell ends its editing
    }
    void setReceived(const QString& money)
    {
        // Typing adds to what is there, so the old amount is cleared first; 20 typed after 100
        // would read 10020.
        received->clear();
        W::type(received, money);
    }
};

// A fixed time in the middle of the morning, far from midnight, so the date alone decides the
// ticket number.
QDateTime at(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(10, 30)); }
} // namespace

// Drives the sale window with keys and clicks and compares the grid, the messages and the database
// rows. Each test makes its own store and window, so tickets, stock and numbers do not carry over.
// A message is announced with expect() before the action that raises it and settled with
// VERIFY_DIALOGS.
class TestSale : public QObject {
    Q_OBJECT
    // Receipts print automatically after every payment: they go to PDF
    // files, on the settings of a folder without printerset.ini.
    QTemporaryDir m_folder;
    std::unique_ptr<PdfFolderOutput> m_receipts;

private slots:
    void initTestCase()
    {
        // The folder is set before the output and any window exist, so no settings from elsewhere
        // decide whether and how receipts print.
        ProgramFolder::set(m_folder.path());
        m_receipts = std::make_unique<PdfFolderOutput>(m_folder.filePath(QStringLiteral("receipts")));
    }
    // One output serves all tests, so its jobs are dropped in between; paysAndPosts() counts on
    // exactly one.
    void init() { m_receipts->clear(); }
    void cleanupTestCase() { m_receipts.reset(); }

    void opensWithANewTicket()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        QCOMPARE(w.form.windowTitle(), QStringLiteral("商品销售界面"));
        QStringList headers;
        QList<int> widths;
        for (int c = 0; c < w.grid->columnCount(); ++c) {
            headers << w.grid->horizontalHeaderItem(c)->text();
            widths << w.grid->columnWidth(c);
        }
        QCOMPARE(headers.join(QLatin1Char(',')), QStringLiteral("序号,商品编号,商品名称,单位,单价,数量,折扣,小计"));
        QCOMPARE(widths, (QList<int>{45, 71, 96, 64, 64, 64, 64, 64}));
        QCOMPARE(w.grid->accessibleName(), QStringLiteral("商 品 清 单："));
        QCOMPARE(w.remove->text(), QStringLiteral("删除当前选中的记录"));
        QCOMPARE(w.pay->text(), QStringLiteral("确定付款"));
        QCOMPARE(w.received->accessibleName(), QStringLiteral("收款"));
        QCOMPARE(w.guider->maxLength(), 9);
        // The clock has to be in place before show(), because the number is worked out as the
        // window appears.
        w.form.setClock([] { return at(2024, 3, 15); });
        w.form.show();
        // Two digits each for year, month and day, then a serial of four digits: 24 03 15 0001.
        QCOMPARE(w.number->text(), QStringLiteral("2403150001"));
        QVERIFY(!w.number->isEnabled());
        QCOMPARE(w.grid->rowCount(), 1);
        QCOMPARE(w.cell(0, No), QStringLiteral("1"));
        QCOMPARE(w.grid->currentColumn(), int(Id));
        // The grid already stands on the goods number, but the keys first go to the assistant box.
        QCOMPARE(w.keys(), static_cast<QWidget*>(w.guider));
        QVERIFY(w.form.minimumSize() == w.form.maximumSize()); // a fixed-size dialog
        W::screenshot(&w.form, QStringLiteral("sale"));
        VERIFY_DIALOGS(fake);
    }

    // Numbers already stored, the clock, and the number the window should show; an empty text
    // means that the day has none left. The serial goes on from the highest of the same day.
    void ticketNumbers_data()
    {
        QTest::addColumn<QVariantList>("stored");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("shown");
        const QDateTime day = at(2024, 3, 15);
        QTest::newRow("first ever") << QVariantList{} << day << QStringLiteral("2403150001");
        QTest::newRow("first of the day") << QVariantList{2403140005LL} << day << QStringLiteral("2403150001");
        // 2403150008 and 2403150009 are followed by 0010, so the serial passes from one digit to
        // two without a gap.
        QTest::newRow("serial 10 after 9") << QVariantList{2403150008LL, 2403150009LL} << day << QStringLiteral("2403150010");
        QTest::newRow("next day") << QVariantList{2403150009LL} << at(2024, 3, 16) << QStringLiteral("2403160001");
        // The stored value is an integer and has lost the leading zero of 09: 901150009. It must
        // still be recognised as that day's serial 9, and the next number is shown with all ten
        // digits.
        QTest::newRow("2009, nine digits") << QVariantList{901150009LL} << at(2009, 1, 15) << QStringLiteral("0901150010");
        // The highest number of all belongs to 20 March, but the clock says the 15th, so the
        // search keeps to that day and goes from 0002 to 0003.
        QTest::newRow("later day left by a clock set back") << QVariantList{2403150002LL, 2403200003LL} << day << QStringLiteral("2403150003");
        // 9999 is the last serial of four digits; one more would run into the digits of the date.
        QTest::newRow("day full") << QVariantList{2403159999LL} << day << QString();
    }
    // The number shown at showing and the one a paid ticket is stored under.
    void ticketNumbers()
    {
        QFETCH(QVariantList, stored);
        QFETCH(QDateTime, now);
        QFETCH(QString, shown);
        TestStore store;
        Db& db = store.db();
        fill(db);
        // These rows only occupy their numbers: the amount is 0 and no stock is touched.
        for (const QVariant& n : stored)
            db.exec(QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id, amount) VALUES (?, 1, 1001002, 0)"), {n});
        FakeDialogs fake;
        Window w;
        w.form.setClock([now] { return now; });
        if (shown.isEmpty())
            fake.expect(K::Info, kDayFull); // as the ticket starts, not only at payment
        w.form.show();
        VERIFY_DIALOGS(fake);
        QCOMPARE(w.number->text(), shown);

        w.toGrid();
        w.scan(QStringLiteral("1001002"));
        w.setReceived(QStringLiteral("10"));
        // A full day is reported again at payment, since the window does let the goods be entered.
        fake.expect(K::Info, shown.isEmpty() ? kDayFull : kSold);
        w.pay->click();
        VERIFY_DIALOGS(fake);
        const qint64 last = db.query(QStringLiteral("SELECT max(list_id) FROM list")).scalar().toLongLong();
        // One row is added for the single line sold, and none when the payment was refused.
        QCOMPARE(count(db, QStringLiteral("list")), stored.size() + (shown.isEmpty() ? 0 : 1));
        if (!shown.isEmpty()) {
            QCOMPARE(w.number->text(), shown);
            // Turning the text into a number drops the zero in front, which gives the form in
            // which the ticket is stored.
            QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM list WHERE list_id = ?"), {shown.toLongLong()}).scalar().toLongLong(), 1);
        } else {
            QCOMPARE(last, 2403159999LL);
            // The refused ticket stays open, so it could still be paid once a number is free.
            QVERIFY(w.pay->isEnabled());
        }
    }

    // A ticket whose lines left the shop with an ended lease still holds its
    // number through its kept lines and its payments: the window shows and
    // stores the next one.
    void numbersHeldOutsideTheLinesAreSkipped()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        // Serial 1 is held by a line, 2 by a kept line and a payment, and 3 by a payment alone.
        // The first number free in all three tables is therefore 4.
        db.exec(QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id, amount) VALUES (2403150001, 1, 1001002, 0)"));
        db.exec(QStringLiteral("INSERT INTO list_history (list_id, order_id, merchandise_id, amount) VALUES (2403150002, 1, 2001001, 1)"));
        db.exec(QStringLiteral("INSERT INTO payment (list_id, method, amount_cents, change_cents, shift_id) VALUES"
                               " (2403150002, '现金', 100, 0, 1), (2403150003, '现金', 100, 0, 1)"));
        FakeDialogs fake;
        Window w;
        w.form.setClock([] { return at(2024, 3, 15); });
        w.form.show();
        QCOMPARE(w.number->text(), QStringLiteral("2403150004"));
        w.toGrid();
        w.scan(QStringLiteral("1001002"));
        w.setReceived(QStringLiteral("10"));
        fake.expect(K::Info, kSold);
        w.pay->click();
        VERIFY_DIALOGS(fake);
        // The payment is stored under the number the window showed, not under one worked out from
        // the lines alone.
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM payment WHERE list_id = 2403150004")).scalar().toLongLong(), 1);
    }

    // A barcode scanner types the number and Enter, exactly like the keyboard.
    void scannedAndTypedLines()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        w.form.show();
        W::enter(w.guider); // no assistant: on to the grid
        QCOMPARE(w.guiderName->text(), QStringLiteral("无导购员"));
        QVERIFY(w.cursorAt(0, Id));

        w.scan(QStringLiteral("1001001"));
        QCOMPARE(w.column(Name), (QStringList{QStringLiteral("牙刷"), QString()}));
        QCOMPARE(w.cell(0, Unit), QStringLiteral("支"));
        QCOMPARE(w.cell(0, Price), QStringLiteral("12.50"));
        QCOMPARE(w.cell(0, Amount), QStringLiteral("1"));
        QCOMPARE(w.cell(0, Discount), QStringLiteral("0.80"));
        // 12.50 x 1 x 0.80. Subtotals are shown without trailing zeros, while price and discount
        // have two decimals.
        QCOMPARE(w.cell(0, Subtotal), QStringLiteral("10"));
        QCOMPARE(w.column(No), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        // A complete line adds a new empty one and opens its number cell, which is what lets a
        // scanner go on without any key between two reads.
        QVERIFY(w.cursorAt(1, Id));
        w.scan(QStringLiteral("1001002"));
        QCOMPARE(w.cell(1, Subtotal), QStringLiteral("7.5"));
        QVERIFY(w.cursorAt(2, Id));

        // 12.50 x 2 x 0.80 = 20, not 20.00; with 7.5 the total due is 27.5.
        w.typeIn(0, Amount, QStringLiteral("2"));
        // Checked before Enter: subtotal and total follow each key typed in the amount.
        QCOMPARE(w.cell(0, Subtotal), QStringLiteral("20"));
        QCOMPARE(w.due->text(), QStringLiteral("27.5"));
        // Enter in an earlier line moves on to the empty last line.
        w.enterIn(0, Amount);
        QVERIFY(w.cursorAt(2, Id));
        QCOMPARE(w.grid->rowCount(), 3);

        // By name, Chinese typed key by key: the amount is asked for.
        w.typeIn(2, Name, QStringLiteral("毛巾"));
        // Enter looks the goods up by name and fills in the number, the reverse of a scan.
        w.enterIn(2, Name);
        QCOMPARE(w.cell(2, Id), QStringLiteral("1001002"));
        QVERIFY(w.cell(2, Amount).isEmpty());
        QVERIFY(w.cursorAt(2, Amount));
        W::type(w.keys(), QStringLiteral("2"));
        QCOMPARE(w.cell(2, Subtotal), QStringLiteral("15"));
        QCOMPARE(w.due->text(), QStringLiteral("42.5"));
        W::enter(w.keys());
        // 20 + 7.5 + 15 makes the total of 42.5. Confirming the amount completes the line, so a
        // fourth one opens.
        QVERIFY(w.cursorAt(3, Id));
        VERIFY_DIALOGS(fake);
    }

    // What is typed, what remains in the cell and the message, if any. A refused key is left out
    // while the keys after it still count: -1 in the number column keeps the 1.
    void keyRules_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("message");
        const QString number = QStringLiteral("编号只能为数字!");
        const QString amount = QStringLiteral("数量只能为数字!");
        const QString discount = QStringLiteral("折扣只能为数字和小数点!");
        QTest::newRow("number: letter") << int(Id) << QStringLiteral("12a") << QStringLiteral("12") << number;
        QTest::newRow("number: sign") << int(Id) << QStringLiteral("-1") << QStringLiteral("1") << number;
        // A blank in a number is dropped without a word, while in an amount it brings the message,
        // as a row below shows.
        QTest::newRow("number: blank dropped") << int(Id) << QStringLiteral("1 2") << QStringLiteral("12") << QString();
        QTest::newRow("amount: return") << int(Amount) << QStringLiteral("-1.5") << QStringLiteral("-1.5") << QString();
        QTest::newRow("amount: letter") << int(Amount) << QStringLiteral("2x") << QStringLiteral("2") << amount;
        QTest::newRow("amount: blank") << int(Amount) << QStringLiteral("2 ") << QStringLiteral("2") << amount;
        QTest::newRow("amount: Chinese") << int(Amount) << QStringLiteral("个") << QString() << amount;
        QTest::newRow("discount: sign") << int(Discount) << QStringLiteral("-0.5") << QStringLiteral("0.5") << discount;
        QTest::newRow("name: blank dropped") << int(Name) << QStringLiteral("ab c-1.") << QStringLiteral("abc-1.") << QString();
        // The unit and the subtotal are filled by the window, so typing there changes nothing and
        // is not commented on.
        QTest::newRow("unit: nothing") << int(Unit) << QStringLiteral("x1") << QString() << QString();
        QTest::newRow("subtotal: nothing") << int(Subtotal) << QStringLiteral("5") << QString() << QString();
    }
    void keyRules()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QString, message);
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        w.form.show();
        // Each row with a message contains exactly one refused character, so one message is
        // expected; a second one would show up as an unexpected dialog.
        if (!message.isEmpty())
            fake.expect(K::Info, message);
        w.typeIn(0, column, typed);
        QCOMPARE(w.cell(0, column), kept);
        VERIFY_DIALOGS(fake);
    }

    void stockAndDiscounts()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        w.form.show();
        // Half a unit in stock: the amount is left to the cashier, without a word.
        w.typeIn(0, Id, QStringLiteral("1001003"));
        // An amount of 1, as a scan otherwise sets, would already exceed the stock of 0.5, so the
        // cell stays empty and takes the cursor.
        w.enterIn(0, Id);
        QCOMPARE(w.cell(0, Name), QStringLiteral("Soap"));
        QVERIFY(w.cell(0, Amount).isEmpty());
        QVERIFY(w.cursorAt(0, Amount));
        // The line is not complete without an amount, so no new line is added yet.
        QCOMPARE(w.grid->rowCount(), 1);
        // The name lookup fills the line all the same.
        w.typeIn(0, Id, QStringLiteral("1"));
        // The number was overwritten with 1 just before, so 1001003 in the check below must come
        // from the name lookup.
        w.typeIn(0, Name, QStringLiteral("Soap"));
        w.enterIn(0, Name);
        QCOMPARE(w.cell(0, Id), QStringLiteral("1001003"));
        QCOMPARE(w.cell(0, Price), QStringLiteral("3.00"));
        QVERIFY(w.cursorAt(0, Amount));

        // Above the stock of 10: refused as typed; "-" alone is accepted while typing.
        w.typeIn(0, Id, QStringLiteral("1001001"));
        w.enterIn(0, Id);
        fake.expect(K::Info, kAboveStock);
        // The first 1 is within the stock; with the second the cell reads 11 and is emptied
        // together with its subtotal.
        w.typeIn(0, Amount, QStringLiteral("11"));
        VERIFY_DIALOGS(fake);
        QVERIFY(w.cell(0, Amount).isEmpty());
        QVERIFY(w.cell(0, Subtotal).isEmpty());
        // A minus sign is no number yet, but refusing it would make it impossible to type a
        // return.
        w.typeIn(0, Amount, QStringLiteral("-"));
        QCOMPARE(w.cell(0, Amount), QStringLiteral("-"));
        w.typeIn(0, Amount, QStringLiteral("10"));
        // 12.5 x 10 x 0.8 = 100. The amount equals the stock, which is still allowed.
        QCOMPARE(w.cell(0, Subtotal), QStringLiteral("100"));

        // A discount above 1 is refused as typed; Enter on an empty one means 1.
        fake.expect(K::Info, kBadDiscount);
        // 1 and 1. pass on the way; the 5 makes it 1.5, more than the full price, and the whole
        // cell is emptied.
        w.typeIn(0, Discount, QStringLiteral("1.5"));
        VERIFY_DIALOGS(fake);
        QVERIFY(w.cell(0, Discount).isEmpty());
        w.enterIn(0, Discount);
        QCOMPARE(w.cell(0, Discount), QStringLiteral("1"));
        // Without a discount the line costs 12.5 x 10 = 125.
        QCOMPARE(w.cell(0, Subtotal), QStringLiteral("125"));
        // A typed discount is kept.
        w.typeIn(0, Discount, QStringLiteral("0.5"));
        w.enterIn(0, Discount);
        QCOMPARE(w.cell(0, Discount), QStringLiteral("0.5"));
        // 12.5 x 10 x 0.5 = 62.5. Enter fills in a discount where the cell is empty and leaves a
        // typed one alone.
        QCOMPARE(w.cell(0, Subtotal), QStringLiteral("62.5"));
        QCOMPARE(w.due->text(), QStringLiteral("62.5"));
        VERIFY_DIALOGS(fake);
    }

    // A lookup that finds nothing empties the cell and keeps the cursor there, so the next read
    // can start at once. The same holds for the assistant box.
    void lookupFailures()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        w.form.show();
        fake.expect(K::Info, QStringLiteral("无此商品编号！"));
        w.typeIn(0, Id, QStringLiteral("1001999"));
        w.enterIn(0, Id);
        QVERIFY(w.cell(0, Id).isEmpty());
        QVERIFY(w.cursorAt(0, Id));
        // Far too many digits for any number: not found either.
        fake.expect(K::Info, QStringLiteral("无此商品编号！"));
        // Goes straight into the editor left open by the failed lookup. The code has more digits
        // than a 64-bit integer holds and must not wrap round to some other number.
        w.scan(QStringLiteral("99999999999999999999999"));
        fake.expect(K::Info, QStringLiteral("无此商品！"));
        // The beginning of Soap is not enough; the whole name has to match.
        w.typeIn(0, Name, QStringLiteral("Soa"));
        w.enterIn(0, Name);
        QVERIFY(w.cell(0, Name).isEmpty());
        QVERIFY(w.cursorAt(0, Name));

        // An unknown assistant is emptied; a known one is named.
        fake.expect(K::Info, QStringLiteral("该导购员不存在！"));
        W::type(w.guider, QStringLiteral("999"));
        W::enter(w.guider);
        QVERIFY(w.guider->text().isEmpty());
        QCOMPARE(w.keys(), static_cast<QWidget*>(w.guider));
        // The box was emptied by the refusal, so the new number is typed without clearing it
        // first.
        W::type(w.guider, QStringLiteral("001"));
        W::enter(w.guider);
        QCOMPARE(w.guiderName->text(), QStringLiteral("王导购"));
        QVERIFY(w.cursorAt(0, Id));
        VERIFY_DIALOGS(fake);
    }

    void deletingLines()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        w.form.show();
        w.toGrid();
        for (const char* code : {"1001001", "1001002", "1001005"})
            w.scan(QString::fromLatin1(code));
        // 10 + 7.5 + 25.35 = 42.85, with the discount of the toothbrush included.
        QCOMPARE(w.due->text(), QStringLiteral("42.85"));

        fake.expect(K::Question, QStringLiteral("确定要删除该条记录?"), false, QStringLiteral("系统提示"));
        w.grid->setCurrentCell(1, Amount);
        w.remove->click();
        // Answering No leaves the three lines and the empty one below them.
        QCOMPARE(w.grid->rowCount(), 4);
        // A middle line: the lines below move up and are renumbered.
        fake.expect(K::Question, QStringLiteral("确定要删除该条记录?"), true, QStringLiteral("系统提示"));
        w.grid->setCurrentCell(1, Amount);
        w.remove->click();
        // The towel is gone and the pen moved up; the empty line is still last.
        QCOMPARE(w.column(Id), (QStringList{QStringLiteral("1001001"), QStringLiteral("1001005"), QString()}));
        QCOMPARE(w.column(No), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
        // The total is worked out anew: 42.85 less the 7.5 of the towel.
        QCOMPARE(w.due->text(), QStringLiteral("35.35"));
        // The last of several lines is removed.
        fake.expect(K::Question, QStringLiteral("确定要删除该条记录?"), true, QStringLiteral("系统提示"));
        // The empty line itself may be deleted too, as long as others remain.
        w.grid->setCurrentCell(2, Id);
        w.remove->click();
        QCOMPARE(w.grid->rowCount(), 2);
        fake.expect(K::Question, QStringLiteral("确定要删除该条记录?"), true, QStringLiteral("系统提示"));
        w.grid->setCurrentCell(0, Id);
        w.remove->click();
        // The only line is emptied, its number kept.
        fake.expect(K::Question, QStringLiteral("确定要删除该条记录?"), true, QStringLiteral("系统提示"));
        // Now one line is left. The grid must keep at least one, or there would be no cell to type
        // the next goods into.
        w.grid->setCurrentCell(0, Id);
        w.remove->click();
        QCOMPARE(w.grid->rowCount(), 1);
        QCOMPARE(w.cell(0, No), QStringLiteral("1"));
        // Starts at Id, because the line number in column No stays.
        for (int c = Id; c <= Subtotal; ++c)
            QVERIFY(w.cell(0, c).isEmpty());
        QCOMPARE(w.due->text(), QStringLiteral("0"));
        VERIFY_DIALOGS(fake);
    }

    // The whole ticket is stored: list and tempsale rows, the goods' counters.
    void paysAndPosts()
    {
        // Follows one ticket of two lines through the database, the signal, the receipt and the
        // locked window, and ends with the new ticket after it.
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Window w;
        // Connected before the payment, so that the signal sent during the click is counted.
        QSignalSpy posted(&w.form, &TForm_sale::ticketPosted);
        w.form.show();
        W::type(w.guider, QStringLiteral("001"));
        W::enter(w.guider);
        w.scan(QStringLiteral("1001001"));
        w.scan(QStringLiteral("1001002"));
        w.replaceAmount(0, QStringLiteral("2"));
        W::type(w.received, QStringLiteral("100"));
        // The total is 2 x 12.5 x 0.8 + 7.5 = 27.5, and 100 less that leaves 72.5.
        QCOMPARE(w.change->text(), QStringLiteral("72.5"));
        // Kept for the checks on the stored rows and on the number after it.
        const QString number = w.number->text();

        fake.expect(K::Info, kSold);
        w.pay->click();
        VERIFY_DIALOGS(fake);
        const ResultSet l = db.query(QStringLiteral(
            "SELECT list_id, order_id, merchandise_id, amount, discount, \"operator\", guider_id, price, \"date\" "
            "FROM list ORDER BY order_id"));
        QCOMPARE(l.rowCount(), 2);
        for (int r = 0; r < 2; ++r) {
            QCOMPARE(l.integer(r, QStringLiteral("list_id")), number.toLongLong());
            // Rows are numbered from 1 within the ticket.
            QCOMPARE(l.integer(r, QStringLiteral("order_id")), r + 1);
            QCOMPARE(l.text(r, QStringLiteral("operator")), QStringLiteral("cashier"));
            QCOMPARE(l.text(r, QStringLiteral("guider_id")), QStringLiteral("001"));
            // The window runs on the real clock here, so the stored time is accepted within a
            // minute of now.
            QVERIFY(qAbs(l.dateTime(r, QStringLiteral("date")).secsTo(QDateTime::currentDateTime())) < 60);
        }
        QCOMPARE(l.integer(0, QStringLiteral("merchandise_id")), 1001001);
        // Price and discount are stored beside the amount, so a later change of the goods does not
        // alter what this ticket says.
        QCOMPARE(l.number(0, QStringLiteral("amount")), 2.0);
        QCOMPARE(l.number(0, QStringLiteral("discount")), 0.8);
        QCOMPARE(l.number(0, QStringLiteral("price")), 12.5);
        QCOMPARE(l.integer(1, QStringLiteral("merchandise_id")), 1001002);
        const ResultSet t = db.query(QStringLiteral("SELECT order_id, id, \"name\", \"unit\", xj FROM tempsale ORDER BY order_id"));
        QCOMPARE(t.rowCount(), 2);
        QCOMPARE(t.text(0, QStringLiteral("name")), QStringLiteral("牙刷"));
        QCOMPARE(t.text(1, QStringLiteral("unit")), QStringLiteral("条"));
        // xj holds the subtotal of the line after the discount: 20 for the two toothbrushes.
        QCOMPARE(t.number(0, QStringLiteral("xj")), 20.0);
        QCOMPARE(t.number(1, QStringLiteral("xj")), 7.5);
        QCOMPARE(counter(db, QStringLiteral("storage"), 1001001), 8.0);
        QCOMPARE(counter(db, QStringLiteral("sale"), 1001001), 2.0);
        // Stock falls from 10 to 8, the sold count rises by 2 and the money taken by 20, not by
        // the undiscounted 25.
        QCOMPARE(counter(db, QStringLiteral("\"sum\""), 1001001), 20.0);
        QCOMPARE(counter(db, QStringLiteral("storage"), 1001002), 4.0);

        // Paid: only a new ticket or leaving remain; the receipt gets the number.
        QCOMPARE(posted.count(), 1);
        QCOMPARE(m_receipts->jobs().size(), 1);
        // The signal carries the number under which the ticket was stored.
        QCOMPARE(posted.at(0).at(0).toLongLong(), number.toLongLong());
        QVERIFY(!w.grid->isEnabled() && !w.pay->isEnabled() && !w.remove->isEnabled());
        QCOMPARE(w.number->text(), number);
        // The paid ticket stays readable while its controls are locked, so the cashier can still
        // give the change shown.
        QCOMPARE(w.cell(0, Name), QStringLiteral("牙刷"));
        QCOMPARE(w.change->text(), QStringLiteral("72.5"));

        w.fresh->click();
        // The number just stored is taken, so the next ticket gets the following one.
        QCOMPARE(w.number->text().toLongLong(), number.toLongLong() + 1);
        QVERIFY(w.grid->isEnabled() && w.pay->isEnabled() && w.remove->isEnabled());
        QCOMPARE(w.grid->rowCount(), 1);
        QVERIFY(w.cell(0, Id).isEmpty());
        QVERIFY(w.guider->text().isEmpty() && w.guiderName->text().isEmpty());
        // The new ticket shows empty boxes, not zeros, until goods are entered.
        QVERIFY(w.received->text().isEmpty() && w.due->text().isEmpty() && w.change->text().isEmpty());
        VERIFY_DIALOGS(fake);
    }

    // Another terminal posted a ticket under the number shown.
    void storesTheNumberActuallyFree()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        auto other = store.connectAgain();
        FakeDialogs fake;
        Window w;
        w.form.show();
        // Noted before the other terminal takes it, since the window replaces the text when it
        // stores the ticket.
        const qint64 shown = w.number->text().toLongLong();
        // The window is already open and has shown this number, so only a new look at the moment
        // of payment can notice that it is gone.
        other->exec(QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id, amount) VALUES (?, 1, 1001002, 1)"), {shown});
        w.toGrid();
        w.scan(QStringLiteral("1001002"));
        w.setReceived(QStringLiteral("10"));
        fake.expect(K::Info, kSold);
        w.pay->click();
        VERIFY_DIALOGS(fake);
        // The window changes to the number really used, so that screen and database agree. The
        // cashier gets the usual success message and no extra one.
        QCOMPARE(w.number->text().toLongLong(), shown + 1);
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM list WHERE list_id = ?"), {shown + 1}).scalar().toLongLong(), 1);
    }

    void change()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Window w;
        w.form.show();
        w.toGrid();
        w.scan(QStringLiteral("1001005"));
        QCOMPARE(w.due->text(), QStringLiteral("25.35"));
        W::type(w.received, QStringLiteral("100"));
        QCOMPARE(w.change->text(), QStringLiteral("74.65"));
        fake.expect(K::Info, QStringLiteral("只能输入数字!"));
        W::type(w.received, QStringLiteral("元"));
        // The refused character is left out and the amount typed before it stays.
        QCOMPARE(w.received->text(), QStringLiteral("100"));
        VERIFY_DIALOGS(fake);

        // Too little cannot leave the box.
        w.setReceived(QStringLiteral("20"));
        // 20 - 25.35 = -5.35. While typing, a negative change is just shown, since the first
        // digits of a larger amount are too little as well.
        QCOMPARE(w.change->text(), QStringLiteral("-5.35"));
        fake.expect(K::Info, kTooLittle);
        // The event is sent by hand so that its reason is certain; the reason is what tells
        // leaving the box from being covered.
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(w.received, &leave);
        VERIFY_DIALOGS(fake);
        QVERIFY(w.received->text().isEmpty());
        // After the refusal the box is empty and has the focus again, ready for the right amount.
        QCOMPARE(w.keys(), static_cast<QWidget*>(w.received));
        // A message box in front is not leaving it.
        w.setReceived(QStringLiteral("20"));
        // This reason means that another window came to the front. Checking then would raise a
        // message because of a message, and empty the box.
        QFocusEvent covered(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(w.received, &covered);
        QCOMPARE(w.received->text(), QStringLiteral("20"));

        // Paid enough, then the ticket grew: payment checks again and stores nothing.
        w.setReceived(QStringLiteral("30"));
        // A second pen doubles the total to 50.70, more than the 30 that were enough before.
        w.typeIn(1, Id, QStringLiteral("1001005"));
        w.enterIn(1, Id);
        QCOMPARE(w.due->text(), QStringLiteral("50.7"));
        fake.expect(K::Info, kTooLittle);
        w.pay->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(count(db, QStringLiteral("list")), 0);
        QVERIFY(w.pay->isEnabled());
        // The cursor goes to the box that has to be corrected, and the ticket can be paid again
        // from there.
        QCOMPARE(w.keys(), static_cast<QWidget*>(w.received));
    }

    // Each row lacks one thing the payment needs. The last column is the cell where the cursor
    // should end, or -1 when it belongs in the box for the money.
    void nothingToPay_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("cursor");
        QTest::newRow("no goods") << QString() << QStringLiteral("10") << QStringLiteral("您还没有输入要购买的商品!") << int(Id);
        // The soap has half a unit in stock, so its line is filled without an amount, which gives
        // a line with goods but no quantity.
        QTest::newRow("no amount") << QStringLiteral("1001003") << QStringLiteral("10") << QStringLiteral("您还没有输入商品数量!") << int(Amount);
        QTest::newRow("no money") << QStringLiteral("1001002") << QString() << QStringLiteral("还没有收款!") << -1;
    }
    void nothingToPay()
    {
        QFETCH(QString, code);
        QFETCH(QString, received);
        QFETCH(QString, message);
        QFETCH(int, cursor);
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Window w;
        w.form.show();
        // Without a code the first line is left untouched.
        if (!code.isEmpty()) {
            w.typeIn(0, Id, code);
            w.enterIn(0, Id);
        }
        W::type(w.received, received);
        fake.expect(K::Info, message);
        w.pay->click();
        VERIFY_DIALOGS(fake);
        if (cursor >= 0)
            QVERIFY(w.cursorAt(0, cursor));
        else
            QCOMPARE(w.keys(), static_cast<QWidget*>(w.received));
        QCOMPARE(count(db, QStringLiteral("list")), 0);
    }

    // Lines without goods or amount are left out, also several in a row;
    // the lines posted are numbered without gaps.
    void emptyLinesDropped()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Window w;
        w.form.show();
        w.toGrid();
        for (const char* code : {"1001001", "1001002", "1001004", "1001005"})
            w.scan(QString::fromLatin1(code));
        // Takes away the number of the second line after it was complete, so the line loses its
        // goods in the middle of the ticket.
        w.grid->setCurrentCell(1, Id);
        W::key(w.grid, Qt::Key_F2);
        W::key(w.editor(), Qt::Key_Backspace); // the number selected as the cell opens
        QVERIFY(w.cell(1, Id).isEmpty());
        // An amount of 0 makes the next line count as empty too, which gives two in a row:
        // removing one must not make the search skip the other.
        w.replaceAmount(2, QStringLiteral("0"));
        // Nothing is dropped while the ticket is being entered; four lines and the empty one are
        // still there.
        QCOMPARE(w.grid->rowCount(), 5);
        w.setReceived(QStringLiteral("100"));
        fake.expect(K::Info, kSold);
        w.pay->click();
        VERIFY_DIALOGS(fake);
        // The payment removes the empty lines from the grid as well, including the last one.
        QCOMPARE(w.column(Id), (QStringList{QStringLiteral("1001001"), QStringLiteral("1001005")}));
        QCOMPARE(w.column(No), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        const ResultSet l = db.query(QStringLiteral("SELECT order_id, merchandise_id FROM list ORDER BY order_id"));
        QCOMPARE(l.rowCount(), 2);
        QCOMPARE(l.integer(1, QStringLiteral("order_id")), 2);
        QCOMPARE(l.integer(1, QStringLiteral("merchandise_id")), 1001005);
        // The towel line was not sold, so its stock stays at 5.
        QCOMPARE(counter(db, QStringLiteral("storage"), 1001002), 5.0);
        // 10 + 25.35, the two lines that were stored.
        QCOMPARE(w.due->text(), QStringLiteral("35.35"));
    }

    // The first four consist of characters that the amount accepts one by one, yet they form no
    // number. The last two could not be typed and are put in past the key handling. The text nan
    // matters because some conversions read it as a number.
    void notANumber_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("assistive");
        QTest::newRow("minus") << QStringLiteral("-") << false;
        QTest::newRow("point") << QStringLiteral(".") << false;
        QTest::newRow("two points") << QStringLiteral("1.2.3") << false;
        QTest::newRow("minus point") << QStringLiteral("-.") << false;
        QTest::newRow("letters, from an assistive tool") << QStringLiteral("abc") << true;
        QTest::newRow("nan, from an assistive tool") << QStringLiteral("nan") << true;
    }
    // Past the key rules, an amount that is no number is never posted.
    void notANumber()
    {
        QFETCH(QString, amount);
        QFETCH(bool, assistive);
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Window w;
        w.form.show();
        w.toGrid();
        w.scan(QStringLiteral("1001002"));
        w.scan(QStringLiteral("1001001"));
        if (assistive) {
            w.grid->setCurrentCell(1, Amount);
            W::key(w.grid, Qt::Key_F2);
            // Sets the text of the open editor without key presses, so the check of single keys
            // does not see it.
            W::assistiveInput(w.editor(), amount);
            w.grid->setCurrentCell(1, Id);
        } else {
            w.replaceAmount(1, amount);
        }
        QCOMPARE(w.cell(1, Amount), amount);
        // The text stays for the cashier to correct, but it has no subtotal, and the total is that
        // of the towel alone.
        QVERIFY(w.cell(1, Subtotal).isEmpty());
        QCOMPARE(w.due->text(), QStringLiteral("7.5"));
        w.setReceived(QStringLiteral("100"));
        fake.expect(K::Info, QStringLiteral("第2行: 商品编号、数量或折扣不是有效的数字, 请改正后再付款!"));
        w.pay->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(count(db, QStringLiteral("list")), 0);
        // The cursor is put on the amount to be corrected, not at the start of the line.
        QVERIFY(w.cursorAt(1, Amount));
        // Put right, the ticket is paid.
        w.replaceAmount(1, QStringLiteral("1"));
        fake.expect(K::Info, kSold);
        w.pay->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(count(db, QStringLiteral("list")), 2);
    }

    // Cup: 3 in stock, 1 sold since the last settlement, 5.00 taken.
    void returns()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Window w;
        w.form.show();
        w.toGrid();
        w.scan(QStringLiteral("1001002"));
        w.scan(QStringLiteral("1001004"));
        w.replaceAmount(1, QStringLiteral("-2"));
        // 5 x -2 = -10; with the towel at 7.5 the shop owes the customer 2.5.
        QCOMPARE(w.cell(1, Subtotal), QStringLiteral("-10"));
        QCOMPARE(w.due->text(), QStringLiteral("-2.5"));
        w.setReceived(QStringLiteral("0"));
        // Change is what was received less the total: 0 - (-2.5) = 2.5.
        QCOMPARE(w.change->text(), QStringLiteral("2.5"));

        // Declined: nothing more is asked or stored.
        fake.expect(K::Question, kReturn, false, QStringLiteral("系统提示"));
        w.pay->click();
        VERIFY_DIALOGS(fake);
        // More returned than sold: refused at that line, nothing stored.
        fake.expect(K::Question, kReturn, true, QStringLiteral("系统提示"));
        // Just one cup counts as sold, so two cannot come back. This is found after the question,
        // while the ticket is being posted.
        fake.expect(K::Info, kNoSales);
        w.pay->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(count(db, QStringLiteral("list")), 0);
        // The towel line was good, yet its stock is unchanged: a ticket is stored as a whole or
        // not at all.
        QCOMPARE(counter(db, QStringLiteral("storage"), 1001002), 5.0);
        QVERIFY(w.cursorAt(1, Amount));
        QVERIFY(w.pay->isEnabled() && w.remove->isEnabled());

        w.replaceAmount(1, QStringLiteral("-1"));
        // One cup returned: 7.5 - 5 = 2.5, so the customer now has to pay.
        QCOMPARE(w.due->text(), QStringLiteral("2.5"));
        w.setReceived(QStringLiteral("10"));
        fake.expect(K::Question, kReturn, true, QStringLiteral("系统提示"));
        fake.expect(K::Info, kSold);
        w.pay->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(count(db, QStringLiteral("list")), 2);
        QCOMPARE(counter(db, QStringLiteral("sale"), 1001004), 0.0);
        // The return undoes the sale in all three counters: sold 1 - 1 = 0, stock 3 + 1 = 4 and
        // money 5 - 5 = 0.
        QCOMPARE(counter(db, QStringLiteral("storage"), 1001004), 4.0);
        QCOMPARE(counter(db, QStringLiteral("\"sum\""), 1001004), 0.0);
        QCOMPARE(db.query(QStringLiteral("SELECT amount FROM list WHERE order_id = 2")).scalar().toDouble(), -1.0);
    }

    // A ticket of returns only has a negative total; 0 received pays it out.
    void returnsOnly()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Window w;
        w.form.show();
        w.toGrid();
        w.scan(QStringLiteral("1001004"));
        w.replaceAmount(0, QStringLiteral("-1"));
        QCOMPARE(w.due->text(), QStringLiteral("-5"));
        // -6 is less than the total of -5 and so too little, the same rule as for positive totals.
        // It is checked before the return is confirmed, as no question is expected here.
        w.setReceived(QStringLiteral("-6"));
        fake.expect(K::Info, kTooLittle);
        w.pay->click();
        w.setReceived(QStringLiteral("0"));
        fake.expect(K::Question, kReturn, true, QStringLiteral("系统提示"));
        fake.expect(K::Info, kSold);
        w.pay->click();
        VERIFY_DIALOGS(fake);
        // 0 - (-5) = 5, the money handed back to the customer.
        QCOMPARE(w.change->text(), QStringLiteral("5"));
        QCOMPARE(counter(db, QStringLiteral("sale"), 1001004), 0.0);
        QCOMPARE(db.query(QStringLiteral("SELECT xj FROM tempsale")).scalar().toDouble(), -5.0);
    }

    // A refusal or an engine error leaves the ticket as it was; paying
    // again posts it once.
    void refusalsLeaveTheTicket()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        auto other = store.connectAgain();
        FakeDialogs fake;
        Window w;
        w.form.show();
        w.toGrid();
        w.scan(QStringLiteral("1001002"));
        w.scan(QStringLiteral("1001001"));
        // Four are within the stock of 10 at the time of typing, so the window accepts them.
        w.replaceAmount(1, QStringLiteral("4"));
        w.setReceived(QStringLiteral("100"));

        // Sold out from another terminal meanwhile.
        other->exec(QStringLiteral("UPDATE merchandise SET storage = 3 WHERE id = 1001001"));
        fake.expect(K::Info, QStringLiteral("第2行: ") + kAboveStock);
        w.pay->click();
        VERIFY_DIALOGS(fake);
        QVERIFY(w.cursorAt(1, Amount));
        QCOMPARE(count(db, QStringLiteral("list")), 0);
        // The first line would have been fine, but its stock is untouched because the second one
        // was refused.
        QCOMPARE(counter(db, QStringLiteral("storage"), 1001002), 5.0);

        // The engine fails: its text is shown, nothing is stored.
        other->exec(QStringLiteral("UPDATE merchandise SET storage = 10 WHERE id = 1001001"));
        // With the table out of the way, storing the ticket fails inside the database and not at a
        // check of the window.
        other->exec(QStringLiteral("ALTER TABLE tempsale RENAME TO tempsale_away"));
        other.reset();
        // The text is the engine's own, so the test does not spell it out.
        fake.expect(K::EngineError, QStringLiteral("*"));
        w.pay->click();
        VERIFY_DIALOGS(fake);
        // No row is left in list although it was tempsale that failed: what had been written was
        // taken back.
        QCOMPARE(count(db, QStringLiteral("list")), 0);
        QVERIFY(w.grid->isEnabled() && w.pay->isEnabled());
        // The lines as they were, with the empty one the next scan goes to.
        QCOMPARE(w.column(Amount), (QStringList{QStringLiteral("1"), QStringLiteral("4"), QString()}));

        db.exec(QStringLiteral("ALTER TABLE tempsale_away RENAME TO tempsale"));
        fake.expect(K::Info, kSold);
        w.pay->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(count(db, QStringLiteral("list")), 2);
        // 10 - 4 = 6, and the towel goes from 5 to 4. The failed attempts have not been counted.
        QCOMPARE(counter(db, QStringLiteral("storage"), 1001001), 6.0);
        QCOMPARE(counter(db, QStringLiteral("storage"), 1001002), 4.0);
    }

    // The ticket that takes the day's last number is paid; the next one is
    // refused as it starts, and closing says nothing of it.
    void lastNumberOfTheDay()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        // Serial 9998 is taken, so one number is left for the day.
        db.exec(QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id, amount) VALUES (2403159998, 1, 1001002, 0)"));
        FakeDialogs fake;
        Window w;
        w.form.setClock([] { return at(2024, 3, 15); });
        w.form.show();
        QCOMPARE(w.number->text(), QStringLiteral("2403159999"));
        w.toGrid();
        w.scan(QStringLiteral("1001002"));
        w.setReceived(QStringLiteral("10"));
        fake.expect(K::Info, kSold);
        w.pay->click();
        VERIFY_DIALOGS(fake);
        // The message belongs to the new ticket and not to the one just paid, so it is announced
        // only after the payment has been checked.
        fake.expect(K::Info, kDayFull);
        w.fresh->click();
        VERIFY_DIALOGS(fake);
        QVERIFY(w.number->text().isEmpty());
        // The ticket has no number and no goods, so closing asks nothing.
        w.quit->click();
        QVERIFY(!w.form.isVisible());
        VERIFY_DIALOGS(fake);
    }

    // The ways to leave the window, named for the lambda in the test. Esc is tried in two places
    // because a key goes first to the widget that has the focus.
    void closingAnUnpaidTicket_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Esc in the grid") << QStringLiteral("esc grid");
        QTest::newRow("Esc in 收款") << QStringLiteral("esc received");
        QTest::newRow("退出") << QStringLiteral("button");
        QTest::newRow("close box") << QStringLiteral("close");
    }
    // Every way out asks before entered lines are thrown away; No keeps the
    // ticket and the cursor as they were.
    void closingAnUnpaidTicket()
    {
        QFETCH(QString, how);
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        w.form.show();
        // The same way out is used four times below: with nothing entered, refused, confirmed, and
        // after a payment.
        const auto leave = [&] {
            if (how == QLatin1String("esc grid")) {
                w.grid->setFocus();
                W::key(w.grid, Qt::Key_Escape);
            } else if (how == QLatin1String("esc received")) {
                W::key(w.received, Qt::Key_Escape);
            } else if (how == QLatin1String("button")) {
                w.quit->click();
            } else {
                w.form.close();
            }
        };
        // Nothing entered: nothing to ask.
        leave();
        QVERIFY(!w.form.isVisible());
        w.form.show();
        w.toGrid();
        w.scan(QStringLiteral("1001001"));
        // The text is in the cell but was not looked up, so the total stays at 10. It still has to
        // survive when the cashier answers No.
        w.typeIn(1, Id, QStringLiteral("1001002")); // typed, not yet entered
        w.setReceived(QStringLiteral("20"));
        fake.expect(K::Question, kDrop, false, QStringLiteral("系统提示"));
        leave();
        VERIFY_DIALOGS(fake);
        QVERIFY(w.form.isVisible());
        QCOMPARE(w.column(Id), (QStringList{QStringLiteral("1001001"), QStringLiteral("1001002")}));
        QCOMPARE(w.due->text(), QStringLiteral("10"));
        QCOMPARE(w.received->text(), QStringLiteral("20"));
        fake.expect(K::Question, kDrop, true, QStringLiteral("系统提示"));
        leave();
        VERIFY_DIALOGS(fake);
        QVERIFY(!w.form.isVisible());

        // A paid ticket goes without a question.
        w.form.show();
        w.toGrid();
        w.scan(QStringLiteral("1001002"));
        w.setReceived(QStringLiteral("10"));
        fake.expect(K::Info, kSold);
        w.pay->click();
        // The goods are still on the screen, but they are stored, so there is nothing to lose and
        // no question is expected.
        leave();
        VERIFY_DIALOGS(fake);
        QVERIFY(!w.form.isVisible());
    }

    // The cursor opens in 导购员编号: a scanner read there that names no
    // assistant but goods starts the lines, and reads keep coming.
    void scansStartInTheAssistantBox()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        w.form.show();
        QCOMPARE(w.keys(), static_cast<QWidget*>(w.guider));
        QStringList codes;
        // Alternates between the two articles, five of each, starting with 1001001. The first code
        // goes into the assistant box and the others into the grid.
        for (int i = 0; i < 10; ++i)
            codes << QStringLiteral("100100%1").arg(i % 2 ? 5 : 1);
        for (const QString& code : codes)
            w.scan(code);
        VERIFY_DIALOGS(fake);
        // The code is taken out of the box again and becomes the first line, so none of the ten
        // reads is lost.
        QVERIFY(w.guider->text().isEmpty());
        QCOMPARE(w.guiderName->text(), QStringLiteral("无导购员"));
        // Equal goods are not joined into one line; each read has its own, in the order read, with
        // the empty line at the end.
        QCOMPARE(w.column(Id), codes + QStringList{QString()});
        QCOMPARE(w.column(Amount).mid(0, 10), QStringList(10, QStringLiteral("1")));
        QCOMPARE(w.due->text(), QStringLiteral("176.75")); // 5 x (10 + 25.35)
        QVERIFY(w.cursorAt(10, Id));
    }

    // While a cell is open the arrows move to its neighbours. A changed cell
    // is checked on the way as Enter checks it; the cell reached is open with
    // its text selected, so typing replaces it.
    void arrowKeysMoveBetweenCells()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        w.form.show();
        w.toGrid();
        w.scan(QStringLiteral("1001001"));
        w.scan(QStringLiteral("1001002"));
        QVERIFY(w.cursorAt(2, Id));
        // Looks up the focus at each press, because an arrow may close one editor and open
        // another.
        const auto press = [&](Qt::Key k) { W::key(w.keys(), k); };

        // The cursor starts in the empty third line, so two steps lead to the first.
        press(Qt::Key_Up);
        press(Qt::Key_Up);
        QVERIFY(w.cursorAt(0, Id));
        press(Qt::Key_Right); // over 商品名称 to 数量: 单位 and 单价 are not typed in
        press(Qt::Key_Right);
        QVERIFY(w.cursorAt(0, Amount));
        W::type(w.keys(), QStringLiteral("3"));
        QCOMPARE(w.cell(0, Amount), QStringLiteral("3"));
        press(Qt::Key_Right);
        QVERIFY(w.cursorAt(0, Discount));
        W::type(w.keys(), QStringLiteral("0.5"));
        QCOMPARE(w.cell(0, Discount), QStringLiteral("0.5")); // not 0.800.5
        // After typing, the text cursor stands at the end, so Left moves inside the text. The cell
        // is left only from its beginning, which Home reaches.
        press(Qt::Key_Left); // within the text
        QVERIFY(w.cursorAt(0, Discount));
        press(Qt::Key_Home);
        press(Qt::Key_Left);
        QVERIFY(w.cursorAt(0, Amount));
        // 12.5 x 3 x 0.5 = 18.75, with amount and discount both taken from typing.
        QCOMPARE(w.cell(0, Subtotal), QStringLiteral("18.75"));
        press(Qt::Key_Down);
        QVERIFY(w.cursorAt(1, Amount));
        // Replaces the 1 that came with the scan, so the line costs 15 and the total is 18.75 + 15
        // = 33.75.
        W::type(w.keys(), QStringLiteral("2"));
        QCOMPARE(w.cell(1, Amount), QStringLiteral("2"));
        QCOMPARE(w.due->text(), QStringLiteral("33.75"));

        // A number typed and left upwards is looked up: unknown, it is
        // emptied and keeps the cursor; known, it fills its line.
        press(Qt::Key_Down);
        // From the amount over the name to the number. These cells are empty, so a single Left
        // leaves each of them.
        press(Qt::Key_Left);
        press(Qt::Key_Left);
        QVERIFY(w.cursorAt(2, Id));
        W::type(w.keys(), QStringLiteral("1001999"));
        fake.expect(K::Info, QStringLiteral("无此商品编号！"));
        // The arrow is not followed when the lookup fails; otherwise a line with wrong goods would
        // be left behind unnoticed.
        press(Qt::Key_Up);
        VERIFY_DIALOGS(fake);
        QVERIFY(w.cell(2, Id).isEmpty());
        QVERIFY(w.cursorAt(2, Id));
        W::type(w.keys(), QStringLiteral("1001005"));
        press(Qt::Key_Up);
        // The cursor follows the arrow upwards and does not jump to the new empty line, as it does
        // after Enter.
        QVERIFY(w.cursorAt(1, Id));
        QCOMPARE(w.cell(2, Name), QStringLiteral("Pen"));
        QCOMPARE(w.grid->rowCount(), 4);
        // 33.75 + 25.35 = 59.1: the pen was given the amount 1, as after a scan.
        QCOMPARE(w.due->text(), QStringLiteral("59.1"));
        // Only the changed cell is checked: passing over a line keeps its amount.
        press(Qt::Key_Up);
        QVERIFY(w.cursorAt(0, Id));
        // Checking the number here would fill the line again and set the amount back to 1.
        QCOMPARE(w.cell(1, Amount), QStringLiteral("2"));
        W::screenshot(&w.form, QStringLiteral("sale-arrows"));
        VERIFY_DIALOGS(fake);
    }

    // An empty change marks an amount that is refused. Three zeros are refused like any other
    // three decimals, since the digits count and not the value.
    void receivedToTheCent_data()
    {
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("change");
        QTest::newRow("three decimals") << QStringLiteral("20.005") << QString();
        QTest::newRow("three zeros") << QStringLiteral("20.000") << QString();
        QTest::newRow("two decimals") << QStringLiteral("20.05") << QStringLiteral("12.55");
        QTest::newRow("point, no decimals") << QStringLiteral("20.") << QStringLiteral("12.5");
    }
    // 收款 is the money as counted: more than two decimals is refused, never
    // rounded. A typed third decimal is refused as it is typed (tst_salekeys);
    // text put in past the keys is refused on leaving the box and at payment.
    void receivedToTheCent()
    {
        QFETCH(QString, received);
        QFETCH(QString, change);
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Window w;
        w.form.show();
        w.toGrid();
        w.scan(QStringLiteral("1001002"));
        const bool refused = change.isEmpty();
        const QString decimals = QStringLiteral("收款最多两位小数(到分)!");
        // Puts the text in without keys, because the third decimal would be stopped while typing
        // and the later checks would not be reached.
        W::assistiveInput(w.received, received);
        if (refused)
            fake.expect(K::Info, decimals);
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        // Leaving the box is the first of the two checks: a refused amount is emptied, a good one
        // stays exactly as entered, even with a bare point at its end.
        QApplication::sendEvent(w.received, &leave);
        VERIFY_DIALOGS(fake);
        QCOMPARE(w.received->text(), refused ? QString() : received);

        // Put in again, as the refusal has emptied the box. This time the payment is clicked
        // without leaving first, so the second check has to catch it.
        W::assistiveInput(w.received, received);
        fake.expect(K::Info, refused ? decimals : kSold);
        w.pay->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(count(db, QStringLiteral("list")), refused ? 0 : 1);
        if (!refused)
            QCOMPARE(w.change->text(), change);
    }

    // Menu and tool button show the one window kept from start, modally,
    // each time with a new ticket.
    void mainWindowShowsTheKeptWindow()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        TForm_main main;
        TForm_sale sale;
        main.setSaleWindow(&sale);
        auto* grid = W::find<QTableWidget>(&sale, "StringGrid1");
        for (QAction* a : {main.menuAction(QStringLiteral("收银")), main.toolAction(QStringLiteral("收银"))}) {
            // A mark left in the hidden window. If showing it did not start a new ticket, the text
            // would still be there.
            grid->item(0, Id)->setText(QStringLiteral("1001001"));
            QWidget* shown = nullptr;
            QString onShowing;
            QTimer poll;
            // trigger() does not return while the modal window is open, so the checks cannot
            // follow it directly. The timer runs inside the window's own event loop, notes what is
            // shown and closes it.
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (QWidget* m = QApplication::activeModalWidget()) {
                    shown = m;
                    // Read before close(), while the window is on the screen. The line is empty by
                    // then, so closing raises no question.
                    onShowing = grid->item(0, Id)->text();
                    m->close();
                }
            });
            poll.start(10);
            a->trigger();
            // The window shown must be the very object handed to the main window, not a new one of
            // the same kind.
            QCOMPARE(shown, static_cast<QWidget*>(&sale));
            QVERIFY(onShowing.isEmpty());
            QVERIFY(!sale.isVisible());
        }
        VERIFY_DIALOGS(fake);
    }
};

TESSELLA_TEST_MAIN(TestSale)
#include "tst_sale.moc"
