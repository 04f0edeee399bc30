// tessella-test: both-backends
#include "data/money.h"
#include "data/session.h"
#include "data/tform_dm.h"
#include "lists/resultgrid.h"
#include "queries/salequery.h"
#include "queries/tform_saleinfo.h"
#include "support/fakedialogs.h"
#include "support/pdffolderoutput.h"
#include "support/tablecount.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>

using K = Dialogs::Kind;

namespace {
// Merchant 3 (张三) owns goods 1001001 (15.00) and 1001002 (3.456) of grid
// 1001; goods 2001001 of grid 2001 has no merchant.
void fill(Db& db)
{
    db.exec(QStringLiteral("INSERT INTO client (id, \"name\", idcard) VALUES (3, '张三', '')"));
    db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", price) VALUES (1001001, '茶杯', 15), (1001002, '书签', 3.456), "
                           "(2001001, '围巾', 20)"));
    db.exec(QStringLiteral("INSERT INTO ss (client_id, merchandise_id) VALUES (3, 1001001), (3, 1001002)"));
}

// The price is a QVariant so that a line can be stored without one, as listingUsesTheLinesOwnPrice
// does with QVariant(). The other values are bound in the order of the placeholders.
void addLine(Db& db, qint64 ticket, int order, qint64 goods, double amount, double discount, QVariant price,
             const QDateTime& at = QDateTime(QDate(2024, 9, 30), QTime(23, 59)))
{
    db.exec(QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id, amount, discount, \"date\", "
                           "\"operator\", guider_id, price) VALUES (?, ?, ?, ?, ?, ?, 'admin', NULL, ?)"),
            {ticket, order, goods, amount, discount, at, price});
}

// Lines of September 2024 and one of 1 October.
void sell(Db& db)
{
    // The quantities add up to 2 + 1 + 3 - 1 + 5 = 10, which tests below expect as 10.00; changing
    // a line here breaks the figures and ticket lists written out there.
    addLine(db, 2409010001, 1, 1001001, 2, 1, 15.0, QDateTime(QDate(2024, 9, 1), QTime(9, 0)));
    addLine(db, 2409150001, 1, 1001002, 1, 1, 3.456);
    // Sold at 19.99 although the goods record says 20, so a listing that took the price from
    // merchandise would differ. The subtotal is 19.99 * 3 * 0.85 = 50.9745, which counts as 50.97.
    addLine(db, 2409150001, 2, 2001001, 3, 0.85, 19.99);
    addLine(db, 2409300001, 1, 1001001, -1, 1, 15.0);      // a return, posted 23:59
    addLine(db, 2410010001, 1, 1001002, 5, 0.9, 3.456);
}

// The totals the test computes from the stored lines, each line to the cent.
SaleQuery::Totals stored(Db& db, const QString& where = QStringLiteral("1 = 1"))
{
    const ResultSet r = db.query(QStringLiteral("SELECT amount, discount, price FROM list WHERE ") + where);
    SaleQuery::Totals t;
    for (int i = 0; i < r.rowCount(); ++i) {
        t.quantity = t.quantity + Money::fromDouble(r.number(i, 0));
        // Columns 2, 0 and 1 are price, amount and discount. The subtotal becomes Money before it
        // is added, so this is a sum of rounded lines and not a rounded sum: 3.456 * 5 * 0.9 =
        // 15.552 enters as 15.55.
        t.amount = t.amount + Money::fromDouble(r.number(i, 2) * r.number(i, 0) * r.number(i, 1));
    }
    return t;
}

// Opens the window and holds pointers to its widgets, looked up by name. The form must stay the
// first member: members are initialised in the order they are declared, and the lookups need it
// built. The widgets are the form's, so the pointers are valid no longer than it is.
struct Window {
    TForm_saleinfo form;
    QComboBox* field = W::find<QComboBox>(&form, "ComboBox1");
    QComboBox* op = W::find<QComboBox>(&form, "ComboBox2");
    QLineEdit* value1 = W::find<QLineEdit>(&form, "Edit1");
    QLineEdit* value2 = W::find<QLineEdit>(&form, "Edit2");
    QDateTimeEdit* picker1 = W::find<QDateTimeEdit>(&form, "DateTimePicker1");
    QDateTimeEdit* picker2 = W::find<QDateTimeEdit>(&form, "DateTimePicker2");
    QComboBox* field2 = W::find<QComboBox>(&form, "ComboBox3");
    QComboBox* op2 = W::find<QComboBox>(&form, "ComboBox4");
    QLineEdit* value3 = W::find<QLineEdit>(&form, "Edit3");
    QPushButton* query = W::find<QPushButton>(&form, "BitBtn1");
    QLineEdit* quantity = W::find<QLineEdit>(&form, "Edit5");
    QLineEdit* amount = W::find<QLineEdit>(&form, "Edit6");
    ResultGrid* grid = W::find<ResultGrid>(&form, "DBGrid1");

    Window() { form.show(); }
    void choose(QComboBox* f, QComboBox* o, const QString& fieldText, const QString& opText)
    {
        f->setCurrentText(fieldText);
        o->setCurrentText(opText);
        // setCurrentText does not send activated, which Qt keeps for a choice made by the user, so
        // it is sent by hand for the form to react as to a real choice.
        emit o->activated(o->currentIndex());
    }
    // Column 0 of the rows loaded so far, in the order shown. A ticket comes up once for each of
    // its listed lines, so comparisons with this list check the number of lines and their order
    // too.
    QStringList tickets() const
    {
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->model()->index(r, 0).data().toString();
        return out;
    }
};
}

// Qt Test runs each private slot as a test. The slots that need a database create and fill their
// own TestStore, so none relies on rows of another. The class is declared in a .cpp file, which is
// why the moc output is included at the end.
class TestSaleInfo : public QObject {
    Q_OBJECT
private slots:
    // The prices in merchandise are all set to 99 after the sales, so a listing that read them
    // there would show 99 in row 0 and not 15.0. The ORDER BY fixes the rows that the indexes
    // below point at.
    void listingUsesTheLinesOwnPrice()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        sell(db);
        addLine(db, 2409200001, 1, 9999001, 1, 1, QVariant()); // goods gone, no price
        db.exec(QStringLiteral("UPDATE merchandise SET price = 99"));
        const ResultSet r = db.query(SaleQuery::base(db) + QStringLiteral(" ORDER BY \"销售单编号\", \"商品编号\""));
        QCOMPARE(r.rowCount(), 6);
        QCOMPARE(r.integer(0, QStringLiteral("日期")), 240901);
        // fill stores no grid row; 1001 is the goods number 1001001 without its last three digits.
        QCOMPARE(r.integer(0, QStringLiteral("铺位编号")), 1001);
        QCOMPARE(r.text(0, QStringLiteral("商家姓名")), QStringLiteral("张三"));
        QCOMPARE(r.number(0, QStringLiteral("单价")), 15.0);
        QCOMPARE(r.dateTime(0, QStringLiteral("销售日期")), QDateTime(QDate(2024, 9, 1), QTime(9, 0)));
        // Row 3 is ticket 2409200001, after one line of ticket 2409010001 and two of 2409150001.
        // Its goods have no merchandise row, yet the line must stay in the listing, with empty
        // name and price.
        QVERIFY(r.isNull(3, QStringLiteral("单价")) && r.isNull(3, QStringLiteral("商品名称")));
        const SaleQuery::Totals t = SaleQuery::totals(r);
        // The line without a price adds nothing to the amount but its quantity counts, so 10 from
        // sell and 1 from this line make 11.00.
        const SaleQuery::Totals expected = stored(db, QStringLiteral("price IS NOT NULL"));
        QCOMPARE(t.amount, expected.amount);
        QCOMPARE(t.quantity.text(), QStringLiteral("11.00"));
        QCOMPARE(count(db, QStringLiteral("tempsaleinfo")), 0); // the shared table is untouched
    }

    // Totals equal the lines' subtotals as the sale window rounds them,
    // halves and near-halves included.
    void totalsRoundEachLineLikeTheSaleWindow()
    {
        ResultSet rows(QStringList{QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("折扣")});
        Money quantity, amount;
        const double prices[] = {2.675, 0.125, 1.005, 3.456, 19.99, 0.335, 10.0 / 3};
        const double discounts[] = {1, 0.5, 0.85, 0.9, 0.95};
        for (int i = 0; i < 2000; ++i) {
            // Quantities run from -2 to 4.5, returns and zero among them. For i = 3 the quantity
            // is 3 - 2 + 0.5 = 1.5, the price 3.456 and the discount 0.9, a subtotal of 4.6656.
            // The periods 7, 3, 5 and 11 repeat together only after 1155 rows, so 2000 rows meet
            // every combination.
            const double q = (i % 7) - 2 + (i % 3 == 0 ? 0.5 : 0), p = prices[i % 7], d = discounts[i % 5];
            // Each eleventh row, starting with the first, has no price; the expected amount below
            // skips it while the expected quantity includes it.
            rows.appendRow({q, i % 11 == 0 ? QVariant() : QVariant(p), d});
            quantity = quantity + Money::fromDouble(q);
            if (i % 11)
                amount = amount + Money::fromDouble(p * q * d);
        }
        const SaleQuery::Totals t = SaleQuery::totals(rows);
        QCOMPARE(t.quantity, quantity);
        QCOMPARE(t.amount, amount);
    }

    // The window lists the lines stored when it opened: a sale posted at
    // another terminal meanwhile appears at the next opening.
    void linesPostedLaterWaitForTheNextOpening()
    {
        TestStore store;
        fill(store.db());
        sell(store.db());
        FakeDialogs fake;
        auto other = store.connectAgain();
        {
            Window w;
            // Stored through the second connection after the window has opened. The line is for
            // goods 1001001, so the query below would list it if it read the table afresh.
            addLine(*other, 2410020001, 1, 1001001, 1, 1, 15.0);
            w.choose(w.field, w.op, QStringLiteral("商品编号"), QStringLiteral("="));
            w.value1->setText(QStringLiteral("1001001"));
            w.query->click();
            QCOMPARE(w.tickets(), (QStringList{"2409010001", "2409300001"}));
        }
        Window again;
        QCOMPARE(again.tickets().size(), 6);
        QCOMPARE(again.tickets().last(), QStringLiteral("2410020001"));
        VERIFY_DIALOGS(fake);
    }

    // Years of lines: the first screenful shows at once and the rest comes
    // while the window answers; the totals wait for the last line.
    void manyLinesShowAtOnceAndLoadInTheBackground()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        {
            Transaction t(db);
            // Three lines to a ticket make the 1000 tickets 2409010001 to 2409011000; the first
            // and the last of them are what the sort checks below look for.
            for (int i = 0; i < 3000; ++i)
                addLine(db, 2409010001 + i / 3, i % 3 + 1, i % 2 ? 1001001 : 1001002, 1 + i % 4, 1, i % 2 ? 15.0 : 3.456);
            t.commit();
        }
        const SaleQuery::Totals all = stored(db);
        FakeDialogs fake;
        Window w;
        QLabel* progress = W::find<QLabel>(&w.form, "LabelProgress");
        // These checks run before the event loop gets a turn, so they see the window as its
        // constructor left it. QTRY_VERIFY then processes events until the reading ends, or fails
        // after its time limit.
        QVERIFY(w.grid->isLoading());
        const int first = w.grid->model()->rowCount();
        QVERIFY(first > 0 && first < 3000);
        QCOMPARE(w.tickets().first(), QStringLiteral("2409010001"));
        QCOMPARE(w.quantity->text(), QString());
        QTRY_VERIFY(!w.grid->isLoading());
        QCOMPARE(w.grid->model()->rowCount(), 3000);
        QCOMPARE(w.quantity->text(), all.quantity.text());
        QCOMPARE(w.amount->text(), all.amount.text());
        QCOMPARE(progress->text(), QStringLiteral("共 3000 行"));

        // A title click while reading sorts once everything is read.
        Window sorting;
        QVERIFY(sorting.grid->isLoading());
        // The sort direction is kept in the shared data module and not in the window, so it is set
        // just before the click: descending puts ticket 2409011000 first.
        store.dataModule().sortDescendingNext = true;
        sorting.grid->horizontalHeader()->sectionClicked(0);
        QCOMPARE(sorting.tickets().first(), QStringLiteral("2409010001")); // not yet
        QVERIFY(W::find<QLabel>(&sorting.form, "LabelProgress")->text().contains(QStringLiteral("读完后按“销售单编号”排序")));
        QTRY_VERIFY(!sorting.grid->isLoading());
        QCOMPARE(sorting.tickets().first(), QStringLiteral("2409011000"));
        QCOMPARE(sorting.grid->model()->rowCount(), 3000);

        // The strip answers at once: a query stops the reading and lists its own lines.
        Window querying;
        QVERIFY(querying.grid->isLoading());
        querying.choose(querying.field, querying.op, QStringLiteral("销售单编号"), QStringLiteral("="));
        // Ticket 2409010500 is made of i = 1497 to 1499, as 1497 / 3 = 499; its quantities 2, 3
        // and 4 add up to 9.
        querying.value1->setText(QStringLiteral("2409010500"));
        querying.query->click();
        QVERIFY(!querying.grid->isLoading());
        QCOMPARE(querying.tickets(), (QStringList{"2409010500", "2409010500", "2409010500"}));
        QCOMPARE(querying.quantity->text(), stored(db, QStringLiteral("list_id = 2409010500")).quantity.text());
        VERIFY_DIALOGS(fake);
    }

    void opensWithAllLinesAndTotals()
    {
        TestStore store;
        store.dataModule();
        FakeDialogs fake;
        {
            Window empty;
            QCOMPARE(empty.grid->model()->rowCount(), 0);
            // An empty store gives zeros, unlike the blank boxes while lines are still being read.
            QCOMPARE(empty.quantity->text(), QStringLiteral("0.00"));
            QCOMPARE(empty.amount->text(), QStringLiteral("0.00"));
        }
        fill(store.db());
        sell(store.db());
        Window w;
        QCOMPARE(w.form.windowTitle(), QStringLiteral("销售信息综合查询"));
        QCOMPARE(w.tickets().size(), 5);
        QCOMPARE(w.amount->text(), stored(store.db()).amount.text());
        QCOMPARE(w.quantity->text(), QStringLiteral("10.00"));
        w.form.close();
        VERIFY_DIALOGS(fake);
    }

    void conditions()
    {
        TestStore store;
        fill(store.db());
        sell(store.db());
        FakeDialogs fake;
        Window w;
        // Days 1 to 30 hold the line posted at 23:59 on the 30th, not 1 October.
        w.choose(w.field, w.op, QStringLiteral("销售日期"), QStringLiteral("between"));
        w.picker1->setDate(QDate(2024, 9, 1));
        w.picker2->setDate(QDate(2024, 9, 30));
        w.query->click();
        QCOMPARE(w.tickets(), (QStringList{"2409010001", "2409150001", "2409150001", "2409300001"}));
        QCOMPARE(w.amount->text(), stored(store.db(), QStringLiteral("list_id < 2410000000")).amount.text());

        w.choose(w.field, w.op, QStringLiteral("铺位编号"), QStringLiteral("="));
        w.value1->setText(QStringLiteral("1001"));
        w.query->click();
        QCOMPARE(w.tickets(), (QStringList{"2409010001", "2409150001", "2409300001", "2410010001"}));

        // Two conditions on one field.
        w.form.findChildren<QRadioButton*>().at(1)->click();
        w.choose(w.field, w.op, QStringLiteral("数量"), QStringLiteral(">="));
        w.value1->setText(QStringLiteral("2"));
        // The second radio button has switched on condition 2, which is still unfilled. The
        // expectation is set before the click because the message comes up during it.
        fake.expect(K::Info, QStringLiteral("条件2不完整"));
        w.query->click();
        w.choose(w.field2, w.op2, QStringLiteral("数量"), QStringLiteral("<="));
        w.value3->setText(QStringLiteral("3"));
        w.query->click();
        // Of the quantities 2, 1, 3, -1 and 5 just 2 and 3 lie within the two conditions, and they
        // add up to 5.00.
        QCOMPARE(w.tickets(), (QStringList{"2409010001", "2409150001"}));
        QCOMPARE(w.quantity->text(), QStringLiteral("5.00"));

        // Hostile values are values: a number box refuses them by name, a text box finds nothing.
        w.form.findChildren<QRadioButton*>().at(0)->click();
        w.choose(w.field, w.op, QStringLiteral("单价"), QStringLiteral("="));
        w.value1->setText(QStringLiteral("' or 1=1 --"));
        fake.expect(K::EngineError, QStringLiteral("\"' or 1=1 --\"不是有效的数字（单价）"));
        w.query->click();
        QCOMPARE(w.tickets().size(), 2); // kept
        w.choose(w.field, w.op, QStringLiteral("商家姓名"), QStringLiteral("="));
        w.value1->setText(QStringLiteral("' or 1=1 --"));
        w.query->click();
        // Here the text is compared as a name that no merchant bears, so the grid and the totals
        // are emptied rather than kept.
        QCOMPARE(w.tickets().size(), 0);
        QCOMPARE(w.amount->text(), QStringLiteral("0.00"));
        QCOMPARE(count(store.db(), QStringLiteral("list")), 5);

        w.field->setCurrentIndex(-1);
        fake.expect(K::Info, QStringLiteral("条件1不完整"));
        w.query->click();
        VERIFY_DIALOGS(fake);
    }

    // A value typed for one field is no value of the next: choosing another
    // field shows value 1 empty, and the query then runs on what is typed anew.
    void changingTheFieldEmptiesValue1()
    {
        TestStore store;
        fill(store.db());
        sell(store.db());
        FakeDialogs fake;
        Window w;
        w.choose(w.field, w.op, QStringLiteral("商品名称"), QStringLiteral("="));
        w.value1->setFocus();
        W::type(w.value1, QStringLiteral("茶杯"));
        QCOMPARE(w.value1->text(), QStringLiteral("茶杯"));
        w.choose(w.field, w.op, QStringLiteral("商品编号"), QStringLiteral("="));
        QVERIFY(w.value1->isVisible());
        QCOMPARE(w.value1->text(), QString());
        W::type(w.value1, QStringLiteral("1001002"));
        w.query->click();
        QCOMPARE(w.tickets(), (QStringList{"2409150001", "2410010001"}));
        // Through a date field and back.
        w.choose(w.field, w.op, QStringLiteral("销售日期"), QStringLiteral("="));
        // A date condition takes its values from the date pickers, so value 1 has to come back
        // visible when a number field is chosen again, and empty.
        w.choose(w.field, w.op, QStringLiteral("数量"), QStringLiteral("="));
        QVERIFY(w.value1->isVisible());
        QCOMPARE(w.value1->text(), QString());
        VERIFY_DIALOGS(fake);
    }

    void printsSubtitleTotalsAndOperator()
    {
        TestStore store;
        fill(store.db());
        sell(store.db());
        Session::current().userName = QStringLiteral("收银甲");
        FakeDialogs fake;
        QTemporaryDir pdfs;
        PdfFolderOutput out(pdfs.path());
        Window w;
        w.choose(w.field, w.op, QStringLiteral("铺位编号"), QStringLiteral("="));
        w.value1->setText(QStringLiteral("1001"));
        w.query->click();
        W::find<QPushButton>(&w.form, "BitBtn2")->click();
        QCOMPARE(out.jobs().size(), 1);
        QProcess p;
        // pdftotext must be installed; the last argument sends the text to standard output, and
        // -layout keeps the columns side by side.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), out.jobs()[0].file, QStringLiteral("-")});
        QVERIFY(p.waitForFinished());
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        // The layout pads columns with runs of spaces, so both sides are simplified before they
        // are compared. 3.46 is the price 3.456 to the cent, and the quantity is 2 + 1 - 1 + 5 =
        // 7.00.
        for (const QString& s : {QStringLiteral("铺位编号  =  1001"), QStringLiteral("收银甲"), QStringLiteral("15.00"),
                                 QStringLiteral("3.46"), w.amount->text(), w.quantity->text()})
            QVERIFY2(text.simplified().contains(s.simplified()), qPrintable(s + QStringLiteral("\n") + text));
        VERIFY_DIALOGS(fake);
    }
};

TESSELLA_TEST_MAIN(TestSaleInfo)
#include "tst_saleinfo.moc"
