// tessella-test: both-backends
#include "cashier/receipt.h"
#include "cashier/tform_sale.h"
#include "data/printersettings.h"
#include "data/programfolder.h"
#include "data/session.h"
#include "support/fakedialogs.h"
#include "support/pdffolderoutput.h"
#include "support/tablecount.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTableWidget>
#include <QTemporaryDir>

using K = Dialogs::Kind;

namespace {
// The values serve as column numbers of StringGrid1 and count up from No = 0 to Subtotal = 7.
// Their order has to match the columns of the sale window, or setAmount() would type into another
// column.
enum Col { No, Id, Name, Unit, Price, Amount, Discount, Subtotal };
const QString kSold = QStringLiteral("销售成功！");
// Follows the reason a print was refused. It starts with a line break because refusedPrints()
// expects reason and hint together in one message box, not in two.
const QString kStored = QStringLiteral("\n销售单已保存，可在改正后按“打印清单”补打小票。");

// Goods whose figures make rounding visible: 12.5 x 0.8 gives exactly 10, while 33.33 x 0.9 gives
// 29.997 and has to become cents. The stock covers the amounts sold here, so no stock message gets
// between the expected dialogs.
void fill(Db& db)
{
    db.exec(QStringLiteral(
        "INSERT INTO merchandise (id, \"name\", \"unit\", price, storage, sale, \"sum\", discount) VALUES"
        " (1001001, '牙刷', '支', 12.5, 10, 0, 0, 0.8), (1001002, '毛巾', '条', 7.5, 5, 0, 0, 1),"
        " (1001005, '钢笔', '支', 25.35, 10, 0, 0, 1), (1001006, '保温杯', '个', 33.33, 10, 0, 0, 0.9)"));
    // page() looks for this name behind 收款员, so it has to be set before a ticket is paid.
    Session::current().userName = QStringLiteral("cashier");
}

// Replaces the whole settings file, because opening with WriteOnly truncates it: keys of an
// earlier call are gone, not merged. A failed open leaves this helper alone, so the test fails but
// still runs on to its next line.
void writeSettings(const QByteArray& prn)
{
    QFile f(PrinterSettings::file());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Prn]\n" + prn);
}

// The sale window with the widgets the tests use, found by object name. The form has to stay the
// first member, since the initialisers below search its children in order of declaration. The
// pointers belong to the form and end with it. Creating a Sale shows nothing yet; a test calls
// form.show() when its settings are in place.
struct Sale {
    TForm_sale form;
    QLineEdit* number = W::find<QLineEdit>(&form, "Edit1");
    QLineEdit* guider = W::find<QLineEdit>(&form, "Edit3");
    QTableWidget* grid = W::find<QTableWidget>(&form, "StringGrid1");
    QLineEdit* received = W::find<QLineEdit>(&form, "Edit2");
    QPushButton* pay = W::find<QPushButton>(&form, "BitBtn5");
    QPushButton* fresh = W::find<QPushButton>(&form, "BitBtn1");
    QPushButton* print = W::find<QPushButton>(&form, "BitBtn3");
    QGroupBox* modes = W::find<QGroupBox>(&form, "RadioGroup1");

    // Finds a print mode by its visible caption and gives null for a caption that no button has.
    // automatic() uses the result unchecked, so it relies on the caption 自动打印, which controls()
    // verifies.
    QRadioButton* mode(const QString& caption) const
    {
        for (QRadioButton* r : modes->findChildren<QRadioButton*>())
            if (r->text() == caption)
                return r;
        return nullptr;
    }
    bool automatic() const { return mode(QStringLiteral("自动打印"))->isChecked(); }

    // The focus kept by the window itself, which Qt knows even when the window is not the active
    // one. Tests therefore do not depend on a window manager giving it the keyboard.
    QWidget* keys() const { return form.focusWidget(); }
    // Asks for the focus twice on purpose: typing the code may open a cell editor that takes the
    // focus, and Enter has to go to that editor, not to the widget the first key went to.
    void scan(const QString& code)
    {
        W::type(keys(), code);
        W::enter(keys());
    }
    // Changes an amount through the cell editor, as the keyboard would, so that the window's own
    // checks and recalculation run. Setting the item's text would go round the key handling.
    void setAmount(int line, const QString& amount)
    {
        grid->setCurrentCell(line, Amount);
        W::key(grid, Qt::Key_F2);
        // An editor that was closed can remain a child of the viewport until Qt deletes it.
        // isHidden() tells such leftovers from the one F2 has just opened.
        for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
            if (!e->isHidden()) {
                // With the old text selected, typing replaces it; otherwise a 3 typed over 1 could
                // end up as 13.
                e->selectAll();
                W::type(e, amount);
            }
        // Moving to another cell closes the editor and puts its text into the grid, so the new
        // amount counts before the payment.
        grid->setCurrentCell(line, Id);
    }
    // Enters the goods (amount 1 each) and pays.
    void payFor(FakeDialogs& fake, const QStringList& codes, const QString& money)
    {
        // Enter in the empty assistant box moves the cursor into the grid; without it the first
        // code would be typed into that box.
        W::enter(guider);
        for (const QString& c : codes)
            scan(c);
        received->clear();
        W::type(received, money);
        // Announced before the click, because the message box comes up while click() is still
        // running and needs its answer there.
        fake.expect(K::Info, kSold);
        pay->click();
    }
};

// Builds a line without window or database for the tests that call Receipt::print() directly. The
// subtotal comes from lineSubtotal() with the same price, amount and discount, so the figures on
// one receipt line agree with each other.
SaleRules::Line line(qint64 id, const QString& name, double price, double amount, double discount = 1)
{
    SaleRules::Line l;
    l.merchandiseId = id;
    l.name = name;
    l.unit = QStringLiteral("个");
    l.price = price;
    l.amount = amount;
    l.discount = discount;
    l.subtotal = lineSubtotal(price, amount, discount);
    return l;
}

// Thirty characters without a blank, so the name has no natural place to break.
// longNamesStayOnThePaper() asserts the length.
const QString kLongName = QStringLiteral("特级手工编织加厚纯棉超大号浴巾蓝白条纹款式礼盒装带挂钩三件套");

// Every word on the paper, none over another.
void onThePaper(const QList<PdfText::Word>& words, const QSizeF& mm)
{
    // PDF boxes are in points, 72 to the inch of 25.4 mm: a roll of 58 mm is about 164.4 points
    // wide.
    const QSizeF pt = mm * 72 / 25.4;
    for (int i = 0; i < words.size(); ++i) {
        const QRectF& b = words[i].box;
        // Half a point of tolerance on each side absorbs rounding in page size and boxes. The
        // message is the word that sticks out.
        QVERIFY2(b.left() >= -0.5 && b.top() >= -0.5 && b.right() <= pt.width() + 0.5 && b.bottom() <= pt.height() + 0.5,
                 qPrintable(words[i].text));
        // Starting at i + 1 compares each pair once and no word with itself. The first box is
        // shrunk by 0.3 points on all sides, so neighbours that merely touch do not count as
        // overlapping.
        for (int j = i + 1; j < words.size(); ++j)
            QVERIFY2(!b.adjusted(0.3, 0.3, -0.3, -0.3).intersects(words[j].box),
                     qPrintable(words[i].text + QStringLiteral(" / ") + words[j].text));
    }
}

// Looks for a word with exactly this text, so a number that is broken over two lines or glued to
// its neighbour is not found. The result points into the list passed in and must not outlive it;
// null means no such word.
const PdfText::Word* wordOf(const QList<PdfText::Word>& words, const QString& text)
{
    for (const PdfText::Word& w : words) {
        if (w.text == text)
            return &w;
    }
    return nullptr;
}

// The lines (tops, in points) that print pieces of `text`.
QSet<int> linesOf(const QList<PdfText::Word>& words, const QString& text)
{
    // A word counts when its text is a piece of the wanted one, which finds a wrapped name by its
    // parts. Tops are rounded to whole points so that words of one line fall together, and the
    // size of the set is the number of lines.
    QSet<int> tops;
    for (const PdfText::Word& w : words) {
        if (text.contains(w.text))
            tops << qRound(w.box.top());
    }
    return tops;
}

// The money texts of a printed receipt, by label.
QDateTime at(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(10, 30)); }

// Reads the amount between a label and 元: 合计: 42.85元 gives 42.85. Blanks after the colon and a
// minus sign are accepted. The result is empty when the label is missing or no number follows, so
// the comparison in the test fails. The label goes into the pattern unescaped.
QString printed(const QString& text, const QString& label)
{
    const auto m = QRegularExpression(label + QStringLiteral(":\\s*(-?[\\d.]+)元")).match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}
} // namespace

// Pays tickets in the window, or hands them straight to Receipt::print(), and reads the resulting
// PDFs back. init() runs before each test and before each data row, so settings and the list of
// jobs start afresh and jobs() can be checked for exact counts.
class TestReceipt : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;
    // No test passes this object to the window or to Receipt::print(), yet the jobs arrive in it.
    // It therefore has to exist before anything prints, which init() sees to.
    std::unique_ptr<PdfFolderOutput> m_out;

    const QList<PdfFolderOutput::Job>& jobs() const { return m_out->jobs(); }
    QString jobText(int i) const { return PdfText::text(jobs().at(i).file); }

private slots:
    // Runs once before the first init(), which already asks for the settings file. A temporary
    // folder keeps the tests from reading or changing the settings of an installed program.
    void initTestCase() { ProgramFolder::set(m_folder.path()); }
    void init()
    {
        // Settings left by an earlier test, such as automan=man, would otherwise stop the next one
        // from printing.
        QFile::remove(PrinterSettings::file());
        m_out = std::make_unique<PdfFolderOutput>(m_folder.filePath(QStringLiteral("jobs")));
    }
    // Ends the old output before init() makes its successor. Assigning over it there would
    // construct the new one while the old one is still alive.
    void cleanup() { m_out.reset(); }

    void controls()
    {
        TestStore store;
        Sale s;
        QCOMPARE(s.modes->title(), QStringLiteral("小票打印方式"));
        QCOMPARE(s.modes->accessibleName(), QStringLiteral("小票打印方式"));
        // mode() returns null for an unknown caption, so this also protects the later calls that
        // use its result without a check.
        QVERIFY(s.mode(QStringLiteral("自动打印")) && s.mode(QStringLiteral("手动打印")));
        QCOMPARE(s.print->text(), QStringLiteral("打印清单"));
        QCOMPARE(s.print->accessibleName(), QStringLiteral("打印清单"));
    }

    // Just the exact value man selects manual printing. A missing key and the upper-case MAN both
    // leave the automatic mode, which is thus the default.
    void modeReadAtShowing_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("automatic");
        QTest::newRow("no key") << QByteArray("corp=x\n") << true;
        QTest::newRow("man") << QByteArray("automan=man\n") << false;
        QTest::newRow("auto") << QByteArray("automan=auto\n") << true;
        QTest::newRow("other value") << QByteArray("automan=MAN\n") << true;
    }
    // Read at every showing, written at every click.
    void modeReadAtShowing()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, automatic);
        TestStore store;
        store.dataModule();
        Sale s;
        (automatic ? s.mode(QStringLiteral("手动打印")) : s.mode(QStringLiteral("自动打印")))->setChecked(true);
        // The button opposite to the expected one has been set before, so a window that ignored
        // the file on showing would fail in each row. Writing the file afterwards also overrides
        // anything that change may have stored.
        writeSettings(file);
        s.form.show();
        QCOMPARE(s.automatic(), automatic);

        // In the row "man" this button is on already and the click changes nothing. Going to
        // automatic and back to manual makes sure that both changes are really made in all rows.
        QTest::mouseClick(s.mode(QStringLiteral("手动打印")), Qt::LeftButton);
        QVERIFY(!PrinterSettings::printsAutomatically());
        QTest::mouseClick(s.mode(QStringLiteral("自动打印")), Qt::LeftButton);
        QVERIFY(PrinterSettings::printsAutomatically());
        QTest::mouseClick(s.mode(QStringLiteral("手动打印")), Qt::LeftButton);
        QVERIFY(!PrinterSettings::printsAutomatically());
        // Changed elsewhere meanwhile: the next showing follows the file.
        s.form.hide();
        // The window is hidden and still stands on manual from the last click, so the automatic
        // mode seen after show() can come from the file alone.
        PrinterSettings::setPrintsAutomatically(true);
        s.form.show();
        QVERIFY(s.automatic());
    }

    // The expected length is 4 mm for each goods line and one line more, plus 20 mm, plus the top
    // and bottom margins. Three goods give 4 x 4 + 20 = 36, and margins of 5 and 10 make it 51.
    void page_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("tel");
        QTest::newRow("no settings") << QByteArray() << QSizeF(58, 36) << QStringLiteral("购物小票") << QString();
        QTest::newRow("paper set") << QByteArray("width=80\nleft=2\nright=2\ntop=5\nbottom=10\ncorp=小店\ntel=010-1234\n")
                                   << QSizeF(80, 51) << QStringLiteral("小店购物小票") << QStringLiteral("010-1234");
        QTest::newRow("shop, no telephone") << QByteArray("corp=小店\ntel=\n") << QSizeF(58, 36)
                                            << QStringLiteral("小店购物小票") << QString();
    }
    // Three lines on the page the settings give, with the window's texts.
    void page()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QSizeF, size);
        QFETCH(QString, title);
        QFETCH(QString, tel);
        TestStore store;
        fill(store.db());
        // Written before the payment, which prints by itself here because none of the rows sets
        // automan.
        writeSettings(settings);
        FakeDialogs fake;
        Sale s;
        s.form.show();
        s.payFor(fake, {QStringLiteral("1001001"), QStringLiteral("1001002"), QStringLiteral("1001005")},
                 QStringLiteral("50"));
        VERIFY_DIALOGS(fake);
        QCOMPARE(jobs().size(), 1);
        const QString file = jobs().at(0).file;
        QCOMPARE(jobs().at(0).printer, QString()); // no printer set: the default one
        QCOMPARE(PdfText::pages(file), 1);
        const QSizeF mm = PdfText::pageSizeMm(file);
        // The page is stored in points and converted back to millimetres, so the size is compared
        // with half a millimetre of tolerance.
        QVERIFY2(qAbs(mm.width() - size.width()) <= 0.5 && qAbs(mm.height() - size.height()) <= 0.5,
                 qPrintable(QStringLiteral("%1 x %2 mm").arg(mm.width()).arg(mm.height())));

        const QString text = PdfText::text(file);
        QVERIFY2(text.contains(title), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("购物清单")));
        // 购物小票 is also the end of 小店购物小票, so the search above would accept a title with a shop
        // name. This line rules that out when no shop is set.
        if (title == QStringLiteral("购物小票"))
            QVERIFY(!text.contains(QStringLiteral("店购物小票")));
        QVERIFY(text.contains(QStringLiteral("单号:") + s.number->text()));
        QVERIFY(text.contains(QStringLiteral("日期:") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
        for (const char* caption : {"商品编号", "名称", "单价", "数量", "折扣", "小计", "牙刷", "毛巾", "钢笔"})
            QVERIFY2(text.contains(QString::fromUtf8(caption)), caption);
        // 12.5 x 0.8 + 7.5 + 25.35 = 42.85, and 50 less 42.85 leaves 7.15 of change.
        QCOMPARE(printed(text, QStringLiteral("合计")), QStringLiteral("42.85"));
        QCOMPARE(printed(text, QStringLiteral("收款")), QStringLiteral("50.00"));
        QCOMPARE(printed(text, QStringLiteral("找零")), QStringLiteral("7.15"));
        QVERIFY(text.contains(QStringLiteral("收款员:cashier")));
        // \S* also matches nothing, so the label itself must be printed even when there is no
        // telephone number, and the captured text is then empty.
        const auto shownTel = QRegularExpression(QStringLiteral("电话:(\\S*)")).match(text);
        QVERIFY(shownTel.hasMatch());
        QCOMPARE(shownTel.captured(1), tel);
    }

    // Amounts, discounts and a return: 合计 is what the printed 小计 add up to.
    void totalIsTheSumOfTheSubtotals()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        // Three towels count as sold, which allows the return of one below. A return of more than
        // was sold is refused.
        db.exec(QStringLiteral("UPDATE merchandise SET sale = 3 WHERE id = 1001002"));
        FakeDialogs fake;
        Sale s;
        s.form.show();
        W::enter(s.guider);
        for (const char* code : {"1001001", "1001002", "1001006", "1001005"})
            s.scan(QString::fromLatin1(code));
        s.setAmount(0, QStringLiteral("3"));
        s.setAmount(1, QStringLiteral("-1"));
        s.setAmount(2, QStringLiteral("7"));
        W::type(s.received, QStringLiteral("300"));
        // The dialogs are expected in this order: the return is confirmed first, and the ticket is
        // stored after that.
        fake.expect(K::Question, QStringLiteral("数量为负，确认要退货?"), true, QStringLiteral("系统提示"));
        fake.expect(K::Info, kSold);
        s.pay->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(jobs().size(), 1);
        const QString text = jobText(0);
        // 30 - 7.5 + 209.98 (7 x 33.33 x 0.9 = 209.979) + 25.35
        qint64 cents = 0;
        int lines = 0;
        // Matches a goods line: a number beginning with 100100, then anything, then an amount with
        // two decimals at the end. MultilineOption lets ^ and $ stand for the ends of single
        // lines, so totals and headings are left out.
        const QRegularExpression row(QStringLiteral("^\\s*100100\\d\\s.*\\s(-?\\d+\\.\\d\\d)\\s*$"),
                                     QRegularExpression::MultilineOption);
        // Adds whole cents instead of fractions. A product such as 25.35 x 100 may miss 2535 by a
        // tiny binary error, which qRound64 removes before adding.
        for (auto it = row.globalMatch(text); it.hasNext(); ++lines)
            cents += qRound64(it.next().captured(1).toDouble() * 100);
        QCOMPARE(lines, 4);
        // 3000 - 750 + 20998 + 2535 = 25783 cents. Had the total been rounded only at the end from
        // unrounded subtotals, it could differ from the sum a customer gets from the paper.
        QCOMPARE(cents, 25783);
        QCOMPARE(printed(text, QStringLiteral("合计")), QStringLiteral("257.83"));
        QCOMPARE(printed(text, QStringLiteral("找零")), QStringLiteral("42.17"));
    }

    // Manual mode: paying prints nothing; 打印清单 prints the paid ticket, again for a copy.
    void manualMode()
    {
        TestStore store;
        fill(store.db());
        writeSettings("automan=man\n");
        FakeDialogs fake;
        Sale s;
        s.form.show();
        s.payFor(fake, {QStringLiteral("1001002")}, QStringLiteral("10"));
        VERIFY_DIALOGS(fake);
        // Checked before the button is clicked, so the two jobs counted below come from the two
        // clicks and none from the payment.
        QCOMPARE(jobs().size(), 0);
        s.print->click();
        s.print->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(jobs().size(), 2);
        // The copy carries the same text, including number and totals; nothing on it changes with
        // a second print.
        QCOMPARE(jobText(1), jobText(0));
        QVERIFY(jobText(0).contains(QStringLiteral("毛巾")));
    }

    // Before any payment there is nothing to print.
    void nothingPaidYet()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Sale s;
        s.form.show();
        W::enter(s.guider);
        // A line is on the screen but unpaid, which shows that the button looks for a paid ticket
        // and not for goods in the grid.
        s.scan(QStringLiteral("1001002"));
        fake.expect(K::Info, QStringLiteral("还没有已付款的销售单，没有小票可以打印！"));
        s.print->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(jobs().size(), 0);
    }

    // After 新   单 the screen shows another ticket; 打印清单 still prints the
    // paid one, and a payment by another terminal does not mix in.
    void printsTheTicketThisWindowPaid()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        // A second connection to the same database plays the other terminal.
        auto other = store.connectAgain();
        FakeDialogs fake;
        Sale s;
        s.form.show();
        s.payFor(fake, {QStringLiteral("1001001"), QStringLiteral("1001002")}, QStringLiteral("20"));
        VERIFY_DIALOGS(fake);
        // Remembered now, because the button for a new ticket replaces the number in the window.
        const QString paid = s.number->text();
        QCOMPARE(jobs().size(), 1);

        // Another terminal pays: the shared tempsale now holds its line.
        SaleRules::Line line;
        line.merchandiseId = 1001005;
        line.name = QStringLiteral("钢笔");
        line.price = 25.35;
        line.amount = 1;
        line.subtotal = lineSubtotal(25.35, 1, 1);
        // Posts without the window, under another cashier's name. If the reprint took its data
        // from the shared table, this name and the pen would show up on it.
        QCOMPARE(SaleRules::post(*other, {{line}, {}, QStringLiteral("other")}).outcome, SaleRules::Posted::Outcome::Stored);
        // Makes sure the trap is set: tempsale no longer holds the lines of the ticket this window
        // paid.
        QCOMPARE(db.query(QStringLiteral("SELECT \"name\" FROM tempsale")).scalar().toString(), QStringLiteral("钢笔"));

        s.fresh->click();
        W::enter(s.guider);
        s.scan(QStringLiteral("1001006"));
        QVERIFY(s.number->text() != paid);
        s.print->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(jobs().size(), 2);
        const QString text = jobText(1);
        QVERIFY(text.contains(QStringLiteral("单号:") + paid));
        QVERIFY(text.contains(QStringLiteral("牙刷")) && text.contains(QStringLiteral("毛巾")));
        // The pen belongs to the other terminal and the cup to the new, unpaid ticket; neither may
        // appear.
        QVERIFY(!text.contains(QStringLiteral("钢笔")) && !text.contains(QStringLiteral("保温杯")));
        // 12.5 x 0.8 + 7.5 = 17.50, the total of the first ticket.
        QCOMPARE(printed(text, QStringLiteral("合计")), QStringLiteral("17.50"));
        QCOMPARE(printed(text, QStringLiteral("收款")), QStringLiteral("20.00"));
        QVERIFY(!text.contains(QStringLiteral("other")));
    }

    // Two rows have paper settings that cannot work, for which the message names the field and the
    // value found. The third has good paper but a printer that fails, so its message lacks the
    // hint about the settings.
    void refusedPrints_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("message");
        const QString fix = QStringLiteral("，请在“打印机设置”中改正。");
        QTest::newRow("width no number")
            << QByteArray("width=八十\nleft=2\nright=2\ntop=5\nbottom=10\n")
            << QStringLiteral("没有打印：打印机设置中的“纸张宽度”（八十）不是0到1000之间的数字(毫米)") + fix;
        // The margins add up to 30 + 30 = 60 mm on 58 mm of paper, leaving no width to print on.
        QTest::newRow("margins wider than the paper")
            << QByteArray("width=58\nleft=30\nright=30\ntop=0\nbottom=0\n")
            << QStringLiteral("没有打印：打印机设置中的“纸张宽度”（58）不大于“左边空白”与“右边空白”之和（60）") + fix;
        QTest::newRow("failing printer") << QByteArray("printer=坏打印机\n")
                                         << QStringLiteral("小票没有打印：打印机不可用");
    }
    // A print that cannot be made says why; the ticket is stored all the same
    // and prints once the setting is put right.
    void refusedPrints()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, message);
        TestStore store;
        Db& db = store.db();
        fill(db);
        writeSettings(settings);
        // Set for all rows, but it matters just where the settings name this printer.
        m_out->failingPrinter = QStringLiteral("坏打印机");
        FakeDialogs fake;
        Sale s;
        s.form.show();
        W::enter(s.guider);
        s.scan(QStringLiteral("1001002"));
        W::type(s.received, QStringLiteral("10"));
        fake.expect(K::Info, kSold);
        // The success message comes first, since the ticket is stored before the receipt is tried.
        // The refusal is a second box.
        fake.expect(K::Info, message + kStored);
        s.pay->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(jobs().size(), 0);
        QCOMPARE(count(db, QStringLiteral("list")), 1);
        // Storing and printing are separate: the failed print neither removes the ticket nor
        // allows it to be paid again.
        QCOMPARE(count(db, QStringLiteral("tempsale")), 1);
        QVERIFY(!s.pay->isEnabled());

        // The new file holds the printer alone, so the bad width or margins are gone with the old
        // one. The window stays open, which shows that the settings are read for each print and
        // not kept from the showing.
        writeSettings("printer=小票机\n");
        s.print->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(jobs().size(), 1);
        QCOMPARE(jobs().at(0).printer, QStringLiteral("小票机"));
    }

    // Names as long as the store keeps them: the page grows past the
    // settings' length, and every word stays on the paper without overlap.
    void longNamesStayOnThePaper()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        const QString longName = kLongName;
        QCOMPARE(longName.size(), 30);
        // A price of 99999.99 widens the number columns and leaves less room for the name. The
        // 200000 received below cover the total of 100009.99.
        db.exec(QStringLiteral("UPDATE merchandise SET \"name\" = ?, price = 99999.99 WHERE id = 1001002"), {longName});
        writeSettings("corp=小店\ntel=010-12345678\n");
        FakeDialogs fake;
        Sale s;
        s.form.show();
        s.payFor(fake, {QStringLiteral("1001002"), QStringLiteral("1001001")}, QStringLiteral("200000"));
        VERIFY_DIALOGS(fake);
        QCOMPARE(jobs().size(), 1);
        const QString file = jobs().at(0).file;
        QCOMPARE(PdfText::pages(file), 1);
        const QSizeF mm = PdfText::pageSizeMm(file);
        QCOMPARE(qRound(mm.width()), 58);
        QVERIFY2(mm.height() > 32, qPrintable(QString::number(mm.height()))); // 3 x 4 + 20 is the least
        const QList<PdfText::Word> words = PdfText::words(file);
        onThePaper(words, mm);
        QString all;
        // The name is spread over several words, so the words are joined before searching. The
        // loop below checks that each character is present, not that they follow in order.
        for (const PdfText::Word& w : words)
            all += w.text;
        for (const QChar c : longName)
            QVERIFY2(all.contains(c), qPrintable(QString(c)));
        QVERIFY(all.contains(QStringLiteral("99999.99")));
        QVERIFY(all.contains(QStringLiteral("010-12345678")));
    }

    // The widest line the shop's numbers make on the 58 mm roll: a seven-digit
    // goods number, a price of 99999.99, a return of 999.5 units, a discount
    // of two decimals and subtotals of eight digits before the point, with
    // the longest name the store keeps. Each number stays one word on one
    // line, and so does each total with its label and 元.
    void numbersStayWhole()
    {
        // Printed directly, as the window would need goods and stock for such figures. The large
        // return makes the total negative, about -14979381, so the change on 99999999.99 received
        // has nine digits before the point and is the widest amount of all.
        const Receipt::Ticket t{2403150001,
                                {line(1001002, kLongName, 99999.99, 999.5, 0.85), line(1001005, QStringLiteral("钢笔"), 99999.99, -999.5),
                                 line(1001006, QStringLiteral("保温杯"), 13117.2, 1)},
                                Money::fromCents(9999999999), QStringLiteral("cashier")};
        // An empty text from print() means success; otherwise it is the message to show. The fixed
        // date keeps the receipt the same on any day.
        QCOMPARE(Receipt::print(t, at(2024, 3, 15)), QString());
        QCOMPARE(jobs().size(), 1);
        const QString file = jobs().at(0).file;
        QCOMPARE(PdfText::pages(file), 1);
        const QSizeF mm = PdfText::pageSizeMm(file);
        QCOMPARE(qRound(mm.width()), 58);
        const QList<PdfText::Word> words = PdfText::words(file);
        onThePaper(words, mm);
        // 999.5 and -999.5 are looked up as separate whole words, so a minus sign split from its
        // number would be noticed.
        QStringList whole = {QStringLiteral("1001002"), QStringLiteral("99999.99"), QStringLiteral("999.5"),
                             QStringLiteral("0.85"), QStringLiteral("-999.5"), QStringLiteral("13117.20"),
                             QStringLiteral("单号:2403150001")};
        for (const SaleRules::Line& l : t.lines)
            whole << l.subtotal.text();
        const Money due = t.due();
        // Label, amount and 元 are expected as one word without a blank, so none of the totals may
        // break between its parts.
        whole << QStringLiteral("合计:%1元").arg(due.text()) << QStringLiteral("收款:%1元").arg(t.received.text())
              << QStringLiteral("找零:%1元").arg((t.received - due).text());
        for (const QString& text : whole)
            QVERIFY2(wordOf(words, text), qPrintable(text + QStringLiteral(" is not one word:\n") + jobText(0)));
        QVERIFY(linesOf(words, kLongName).size() > 1); // the name wraps, the numbers do not
    }

    // Sizes are given as a share of the full text size; the smallest is 6 / 7, about 0.857. The
    // rows go through the stages in order: nothing changes, the text shrinks, and finally it is
    // smallest and the name takes three lines.
    void textShrinksBeforeNamesWrap_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("least");
        QTest::addColumn<double>("most");
        QTest::addColumn<int>("lines");
        QTest::newRow("short name: full size") << QStringLiteral("浴巾") << 1.0 << 1.0 << 1;
        QTest::newRow("ten characters: smaller, one line") << QStringLiteral("加厚纯棉超大号浴巾套") << 6.0 / 7 << 0.99 << 1;
        QTest::newRow("thirty characters: smallest, wrapped") << kLongName << 6.0 / 7 << 6.0 / 7 << 3;
    }
    // A name that does not fit makes the receipt's text smaller, down to
    // 6 pt of 7; only then does it wrap. The size is read from the height of
    // the goods number's box against the same receipt with a short name.
    void textShrinksBeforeNamesWrap()
    {
        QFETCH(QString, name);
        QFETCH(double, least);
        QFETCH(double, most);
        QFETCH(int, lines);
        // The receipt with the short name is printed first and becomes the reference at jobs 0;
        // the one under test is jobs 1. Everything but the name is the same, so a difference in
        // size comes from the name.
        for (const QString& goods : {QStringLiteral("牙刷"), name}) {
            const Receipt::Ticket t{2403150001, {line(1001001, goods, 12.5, 1, 0.8), line(1001002, QStringLiteral("钢笔"), 7.5, 2)},
                                    Money::fromCents(5000), QStringLiteral("cashier")};
            QCOMPARE(Receipt::print(t, at(2024, 3, 15)), QString());
        }
        QCOMPARE(jobs().size(), 2);
        const QList<PdfText::Word> reference = PdfText::words(jobs().at(0).file);
        const QList<PdfText::Word> words = PdfText::words(jobs().at(1).file);
        onThePaper(words, PdfText::pageSizeMm(jobs().last().file));
        // Both words have to exist before their boxes are used below, since wordOf() gives null
        // for a missing one.
        QVERIFY(wordOf(reference, QStringLiteral("1001001")) && wordOf(words, QStringLiteral("1001001")));
        const double scale = wordOf(words, QStringLiteral("1001001"))->box.height()
            / wordOf(reference, QStringLiteral("1001001"))->box.height();
        // Box heights read from a PDF are not exact, so 0.02 is allowed either way: the row of the
        // smallest text accepts about 0.837 to 0.877.
        QVERIFY2(scale >= least - 0.02 && scale <= most + 0.02, qPrintable(QString::number(scale)));
        QCOMPARE(linesOf(words, name).size(), lines);
    }
};

TESSELLA_TEST_MAIN(TestReceipt)
#include "tst_receipt.moc"
