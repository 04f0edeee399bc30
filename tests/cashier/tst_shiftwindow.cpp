// tessella-test: both-backends
#include "app/tform_main.h"
#include "cashier/salerules.h"
#include "cashier/shiftrules.h"
#include "cashier/tform_shift.h"
#include "cashier/tform_shiftlist.h"
#include "data/inifile.h"
#include "data/programfolder.h"
#include "data/session.h"
#include "lists/gridload.h"
#include "lists/resultgrid.h"
#include "support/fakedialogs.h"
#include "support/pdffolderoutput.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include "support/xlsxread.h"
#include <QCheckBox>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

using K = Dialogs::Kind;

namespace {

// Till and cashier that sell() stamps on its tickets, atTheTill() puts into the settings and the
// session, and the tests pass to ShiftRules. The three have to agree, or a ticket lands in another
// till's shift and the window under test doesn't show it.
const QString kTerminal = QStringLiteral("前台1");
const QString kCashier = QStringLiteral("小王");

// The text goes through fromLatin1, so amounts are written in plain ASCII digits with a point, as
// in "7.5" or "-7.5".
Money yuan(const char* text) { return Money::parse(QString::fromLatin1(text)); }

void fill(Db& db)
{
    // sell() depends on the first row: it repeats the id 1001002 and the price 7.5, and takes the
    // discount as 1. A change to that row has to be made there too, and in the expected figures of
    // the tests, which are multiples of 7.50.
    db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", \"unit\", price, storage, sale, \"sum\", discount) VALUES"
                           " (1001002, '毛巾', '条', 7.5, 100, 10, 75, 1), (1001005, '钢笔', '支', 25.35, 100, 0, 0, 1)"));
}

// A ticket of `amount` 毛巾 at this till, paid as given.
void sell(Db& db, double amount, const Payment::Parts& payments)
{
    // One line of 毛巾 per ticket. A negative amount makes a return: -1 gives a subtotal of -7.50,
    // and the payment passed in has to be negative as well. Empty payments stand for the exact
    // amount in cash, which is why the tests that pass {} expect it in the till's expected cash.
    SaleRules::Line l;
    l.merchandiseId = 1001002;
    l.price = 7.5;
    l.amount = amount;
    l.subtotal = lineSubtotal(7.5, amount, 1);
    SaleRules::Ticket t;
    t.lines = {l};
    t.operatorName = kCashier;
    t.terminal = kTerminal;
    t.payments = payments;
    // QCOMPARE leaves with a plain return when it fails, so a helper that uses it has to return
    // void.
    QCOMPARE(SaleRules::post(db, t).outcome, SaleRules::Posted::Outcome::Stored);
}

// The figures as the window lists them: item=amount.
QStringList listed(QTableWidget* grid)
{
    // Joining name and value into one string lets a test compare a whole list at once, order
    // included, and a failure prints the row that differs.
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->item(r, 0)->text() + u'=' + grid->item(r, 1)->text();
    return out;
}

struct ShiftWindow {
    // The form has to stay the first member: members are built in the order they are declared, and
    // the pointers below are looked up in the finished form. The widgets belong to the form, so
    // the pointers are good for as long as this struct lives.
    TForm_shift form;
    QLineEdit* openingFloat = W::find<QLineEdit>(&form, "EditFloat");
    QPushButton* floatButton = W::find<QPushButton>(&form, "BitBtnFloat");
    QTableWidget* figures = W::find<QTableWidget>(&form, "StringGridFigures");
    QTableWidget* cash = W::find<QTableWidget>(&form, "StringGridCash");
    QLineEdit* expected = W::find<QLineEdit>(&form, "EditExpected");
    QLineEdit* counted = W::find<QLineEdit>(&form, "EditCounted");
    QLineEdit* difference = W::find<QLineEdit>(&form, "EditDifference");
    QCheckBox* a4 = W::find<QCheckBox>(&form, "CheckBoxA4");
    QPushButton* print = W::find<QPushButton>(&form, "BitBtnPrint");
    QPushButton* confirm = W::find<QPushButton>(&form, "BitBtnConfirm");
    QPushButton* exit = W::find<QPushButton>(&form, "BitBtnExit");
    // Figures first, then cash: closingAShift() compares the joined list in this order, and
    // aTicketPaidWhileTheWindowIsOpen() takes its first entry as the ticket count.
    QStringList listedAll() const { return listed(figures) + listed(cash); }
};

// Every row of the window's lists lies inside its list, unscrolled, and the
// window inside the room it was given: nothing to scroll to.
void everyFigureVisible(QWidget* form, const QRect& area)
{
    // The frame geometry counts the title bar and borders too, so a window whose contents fit but
    // whose frame sticks out still fails.
    QVERIFY2(area.contains(form->frameGeometry()),
             qPrintable(QStringLiteral("window %1x%2 in %3x%4").arg(form->frameGeometry().width())
                            .arg(form->frameGeometry().height()).arg(area.width()).arg(area.height())));
    for (QTableWidget* t : form->findChildren<QTableWidget*>()) {
        // A maximum of 0 means the rows need no vertical scrolling. The cell check below also
        // catches a column that runs out at the side, which this line wouldn't notice.
        QCOMPARE(t->verticalScrollBar()->maximum(), 0);
        for (int r = 0; r < t->rowCount(); ++r)
            for (int c = 0; c < t->columnCount(); ++c)
                QVERIFY2(t->viewport()->rect().contains(t->visualItemRect(t->item(r, c))),
                         qPrintable(t->objectName() + QStringLiteral(" row %1 column %2").arg(r).arg(c)));
    }
}

// The main window as a till shows it, on the whole screen.
struct Desktop {
    TForm_main main;
    Desktop()
    {
        // The window has to be exposed before a test asks for the area left below its bars or
        // takes a picture, since neither is settled until it is really on the screen.
        main.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
    }
    // A picture of the whole screen: the main window with what is open over it.
    void shot(const QString& name) const
    {
        // TESSELLA_SHOTS redirects the pictures to another folder; when it is unset they go to the
        // usual screenshot folder.
        const QString dir = qEnvironmentVariable("TESSELLA_SHOTS", TestEnv::screenshotDir());
        QCoreApplication::processEvents(); // what was typed is painted
        // Window id 0 stands for the whole screen, so dialogs lying over the main window are in
        // the picture as well.
        main.screen()->grabWindow(0).save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
};

// For queries with a single value as their result; twoClosingWindowsOfOneTill() also reads a sum()
// of cents through it.
qint64 count(Db& db, const QString& sql) { return db.query(sql).scalar().toLongLong(); }

// This till: its name in the shop folder's settings, the cashier logged in.
void atTheTill(TestStore& store)
{
    // Comes before the windows are built in the tests here, so that they find the till's name and
    // the cashier in place when they are shown.
    IniFile::write(store.folder() + QStringLiteral("/tessella.ini"), QStringLiteral("till"), QStringLiteral("terminal"),
                   kTerminal);
    Session::current().userName = kCashier;
}

} // namespace

// Each test builds its own TestStore and fills it, so none relies on shifts or tickets left by
// another. What they share is the program folder, the session and m_folder, where printed and
// exported files go under names that differ from test to test.
class TestShiftWindow : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;

private slots:
    // QtTest runs this once before the tests, so the program folder is already the temporary one
    // when the first window opens.
    void initTestCase() { ProgramFolder::set(m_folder.path()); }

    // The float typed, the figures of the shift's payments, the count typed
    // key by key with its difference, an interim report, then the closing.
    void closingAShift()
    {
        TestStore store;
        atTheTill(store);
        Db& db = store.db();
        fill(db);
        PdfFolderOutput out(m_folder.filePath(QStringLiteral("closing")));
        // Expected dialogs are announced before the key or click that raises them, because the
        // dialog is answered while that call is still running. VERIFY_DIALOGS afterwards checks
        // that the announced ones really came.
        FakeDialogs fake;
        ShiftWindow w;
        w.form.show();
        QCOMPARE(w.confirm->isEnabled(), false); // no shift open yet
        W::type(w.openingFloat, QStringLiteral("100"));
        fake.expect(K::Info, QStringLiteral("备用金已登记: 100.00元"));
        W::enter(w.openingFloat);
        VERIFY_DIALOGS(fake);
        QVERIFY(w.confirm->isEnabled());
        // The window has to be left before the sales below: a ticket paid while it is open counts
        // for the next shift, as aTicketPaidWhileTheWindowIsOpen() shows, and the figures would
        // miss it.
        w.form.reject(); // the shift takes payments again

        // A cash sale with change, a sale by another method and a return by a third, so that net
        // turnover and cash in the drawer come out different.
        sell(db, 2, Payment::single(QStringLiteral("现金"), yuan("15"), yuan("20")));
        sell(db, 1, Payment::single(QStringLiteral("微信"), yuan("7.5"), {}));
        sell(db, -1, Payment::single(QStringLiteral("银行卡"), yuan("-7.5"), {}));
        w.form.show();
        QVERIFY(w.openingFloat->isReadOnly()); // recorded once, kept
        QCOMPARE(w.openingFloat->text(), QStringLiteral("100.00"));
        QVERIFY(!w.floatButton->isEnabled());
        // Sold 15 + 7.50 = 22.50, less 7.50 returned, gives 15.00 net. The drawer counts cash
        // alone: float 100 + 20 received - 5 change - 0 refunded = 115.00. The return went to the
        // bank card, so it lowers the net but not the expected cash.
        QCOMPARE(w.listedAll(),
                 QStringList({"销售单数=3", "售出金额=22.50", "退货金额=7.50", "净额=15.00", "现金=15.00", "微信=7.50",
                              "支付宝=0.00", "银行卡=-7.50", "备用金=100.00", "现金收入=20.00", "找零=5.00",
                              "现金退款=0.00", "应有现金=115.00"}));
        QCOMPARE(w.expected->text(), QStringLiteral("115.00"));
        // The float is already recorded, so typing starts at the count.
        QCOMPARE(w.form.focusWidget(), w.counted);

        // letters are refused as they are typed
        fake.expect(K::Info, QStringLiteral("只能输入数字!"));
        W::type(w.counted, QStringLiteral("11x"));
        VERIFY_DIALOGS(fake);
        // The refused x left "11" in the field, so these keys make it 112.5, and 112.50 - 115.00
        // is 2.50 short.
        W::type(w.counted, QStringLiteral("2.5"));
        QCOMPARE(w.difference->text(), QStringLiteral("短款 2.50"));
        W::screenshot(&w.form, QStringLiteral("shift-closing"));
        w.print->click();
        QCOMPARE(out.jobs().size(), 1);
        const QString interim = PdfText::text(out.jobs().at(0).file);
        // An interim slip has to show that it is unconfirmed; the slip printed after the closing
        // is checked below for not saying so.
        for (const char* t : {"交班单(未确认)", "收银台:前台1", "收银员:小王", "应有现金", "115.00", "实点现金:112.50元",
                              "差额:短款"})
            QVERIFY2(interim.contains(QString::fromUtf8(t)), qPrintable(QString::fromUtf8(t) + interim));

        // three decimals, pasted past the key rule: refused, nothing stored
        w.counted->setText(QStringLiteral("112.505"));
        fake.expect(K::Info, QStringLiteral("实点现金最多两位小数(到分)!"));
        w.confirm->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM shift WHERE closed IS NOT NULL")), 0);

        w.counted->clear();
        W::type(w.counted, QStringLiteral("116.2"));
        // 116.20 - 115.00 = 1.20 over; the sign is told by the word, not by a minus.
        QCOMPARE(w.difference->text(), QStringLiteral("长款 1.20"));
        // Escape with a count typed asks first; No keeps the window and the count.
        fake.expect(K::Question, QStringLiteral("实点现金已经输入, 还没有确认交班, 确定要放弃吗?"), false);
        W::key(w.counted, Qt::Key_Escape);
        VERIFY_DIALOGS(fake);
        QVERIFY(w.form.isVisible());
        QCOMPARE(w.counted->text(), QStringLiteral("116.2"));
        w.counted->clear();
        W::type(w.counted, QStringLiteral("115"));
        W::enter(w.counted);
        // Enter moves on to the confirm button without pressing it; the closing takes the separate
        // Space below.
        QCOMPARE(w.form.focusWidget(), w.confirm);
        fake.expect(K::Question, QStringLiteral("确认交班? 应有现金 115.00 元, 实点现金 115.00 元, 差额 0.00 元。"), true);
        fake.expect(K::Info, QStringLiteral("交班成功！差额 0.00 元。"));
        W::key(w.confirm, Qt::Key_Space);
        VERIFY_DIALOGS(fake);
        QVERIFY(!w.confirm->isEnabled());
        const ResultSet row = db.query(QStringLiteral("SELECT counted_cents, difference_cents, expected_cents, float_cents "
                                                      "FROM shift WHERE closed IS NOT NULL"));
        QCOMPARE(row.rowCount(), 1);
        // Amounts are stored in cents: 115.00 yuan counted is 11500, the same as expected, so the
        // difference is 0, and the float of 100.00 is 10000.
        QCOMPARE(row.integer(0, 0), 11500);
        QCOMPARE(row.integer(0, 1), 0);
        QCOMPARE(row.integer(0, 2), 11500);
        QCOMPARE(row.integer(0, 3), 10000);

        w.a4->setChecked(true);
        // The window still holds the shift just closed, so printing again gives the final slip.
        w.print->click();
        QCOMPARE(out.jobs().size(), 2);
        const QString slip = PdfText::text(out.jobs().at(1).file);
        QVERIFY2(slip.contains(QStringLiteral("交班单")) && !slip.contains(QStringLiteral("未确认")), qPrintable(slip));
        // A4 is 210 mm wide, so the 200 mm limit leaves room for rounding of the page size.
        QVERIFY(PdfText::pageSizeMm(out.jobs().at(1).file).width() > 200); // A4
        w.form.reject();
        // Closed: the next showing has no shift until the next payment.
        w.form.show();
        QVERIFY(!w.confirm->isEnabled());
        QCOMPARE(w.expected->text(), QStringLiteral("0.00"));
        w.form.reject();
    }

    // A ticket paid while the window is open (the same till in another
    // program) is in the next shift's figures, not in this closing.
    void aTicketPaidWhileTheWindowIsOpen()
    {
        TestStore store;
        atTheTill(store);
        Db& db = store.db();
        fill(db);
        // A second connection to the same store plays the till's other program.
        auto other = store.connectAgain();
        sell(db, 1, {});
        FakeDialogs fake;
        ShiftWindow w;
        w.form.show();
        QCOMPARE(w.expected->text(), QStringLiteral("7.50"));
        // Paid after the figures were shown: these 15.00 must stay out of the closing, which still
        // expects 7.50, and turn up when the window is next shown.
        sell(*other, 2, {});
        W::type(w.counted, QStringLiteral("7.5"));
        fake.expect(K::Question, QStringLiteral("*"), true).expect(K::Info, QStringLiteral("交班成功！差额 0.00 元。"));
        w.confirm->click();
        VERIFY_DIALOGS(fake);
        w.form.reject();
        w.form.show();
        QCOMPARE(w.expected->text(), QStringLiteral("15.00"));
        QCOMPARE(w.listedAll().first(), QStringLiteral("销售单数=1"));
        w.form.reject();
        // The two tickets' payments carry different shift ids, so the late one really belongs to
        // another shift and isn't just hidden from the figures.
        QCOMPARE(count(db, QStringLiteral("SELECT count(DISTINCT shift_id) FROM payment")), 2);
    }

    // A manager corrects the float of a closing in 交班记录: the closing's
    // expected cash and difference follow and the correction is recorded.
    // An operator is not offered it.
    void aManagerCorrectsTheFloat()
    {
        TestStore store;
        atTheTill(store);
        Db& db = store.db();
        fill(db);
        ShiftRules::setFloat(db, {kTerminal, kCashier}, yuan("100"), QDateTime::currentDateTime());
        sell(db, 1, {});
        const qint64 id = ShiftRules::beginClosing(db, {kTerminal, kCashier}, QDateTime::currentDateTime())->id;
        // The shift expects 100 + 7.50 = 107.50, so counting 207.50 leaves 100.00 over. Correcting
        // the float from 100 to 200 raises the expected cash to 207.50 and brings the difference
        // to exactly 0.
        ShiftRules::close(db, id, yuan("207.5"), {QStringLiteral("现金")}, QDateTime::currentDateTime());

        FakeDialogs fake;
        Session::current().userType = QStringLiteral("操作员");
        {
            // The inner scope ends the operator's window before the session changes; the manager
            // gets a newly built one.
            TForm_shiftlist w;
            w.show();
            QVERIFY(!W::find<QWidget>(&w, "PanelCorrect")->isVisible());
        }
        Session::current().userType = QStringLiteral("系统管理员");
        Session::current().userName = QStringLiteral("店长");
        TForm_shiftlist w;
        w.show();
        auto* grid = W::find<ResultGrid>(&w, "DBGrid1");
        auto* amount = W::find<QLineEdit>(&w, "EditFloat");
        QVERIFY(amount->isVisible());
        W::type(amount, QStringLiteral("200"));
        // An invalid index takes away the current row, so the button has no closing to correct and
        // must say so instead of asking.
        grid->setCurrentIndex(QModelIndex());
        fake.expect(K::Info, QStringLiteral("请先在列表中选中要更正的交班记录。"));
        W::enter(amount);
        W::key(W::find<QPushButton>(&w, "BitBtnFloat"), Qt::Key_Space);
        VERIFY_DIALOGS(fake);
        grid->setCurrentIndex(grid->model()->index(0, 0));
        // Answered No first: the question has to name the old and the new float, and nothing may
        // be recorded.
        fake.expect(K::Question, QStringLiteral("*"), false);
        W::key(W::find<QPushButton>(&w, "BitBtnFloat"), Qt::Key_Space);
        VERIFY_DIALOGS(fake);
        QVERIFY2(fake.shown().last().text.contains(QStringLiteral("备用金从 100.00 元更正为 200.00 元")),
                 qPrintable(fake.shown().last().text));
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM float_correction")), 0);
        fake.expect(K::Question, QStringLiteral("*"), true).expect(K::Info, QStringLiteral("备用金已更正为 200.00 元。"));
        W::key(W::find<QPushButton>(&w, "BitBtnFloat"), Qt::Key_Space);
        VERIFY_DIALOGS(fake);
        const ResultSet row = db.query(QStringLiteral("SELECT float_cents, expected_cents, difference_cents FROM shift"));
        // In cents: 20000 float + 750 from the ticket = 20750 expected, equal to the 20750
        // counted. The correction's record below keeps both floats, 10000 before and 20000 after,
        // with the manager's name rather than the cashier's.
        QCOMPARE(row.integer(0, 0), 20000);
        QCOMPARE(row.integer(0, 1), 20750);
        QCOMPARE(row.integer(0, 2), 0);
        const ResultSet record = db.query(QStringLiteral("SELECT shift_id, \"operator\", before_cents, after_cents "
                                                         "FROM float_correction"));
        QCOMPARE(record.integer(0, 0), id);
        QCOMPARE(record.text(0, QStringLiteral("operator")), QStringLiteral("店长"));
        QCOMPARE(record.integer(0, 2), 10000);
        QCOMPARE(record.integer(0, 3), 20000);
        QCOMPARE(grid->model()->index(0, 9).data().toString(), QStringLiteral("0.00")); // 差额 as corrected
        // The session is shared with the tests that follow, so the cashier's name is put back.
        Session::current().userName = kCashier;
    }

    // The same till in two programs, both in 交班: the second one left with
    // 退出, then a cash ticket paid there. The first window's closing stores
    // what its question showed; the ticket is the next shift's.
    void twoClosingWindowsOfOneTill()
    {
        TestStore store;
        atTheTill(store);
        Db& db = store.db();
        fill(db);
        auto other = store.connectAgain();
        sell(db, 1, {});
        FakeDialogs fake;
        ShiftWindow a, b;
        a.form.show();
        QCOMPARE(a.expected->text(), QStringLiteral("7.50"));
        b.form.show();
        W::key(b.counted, Qt::Key_Escape); // nothing typed: leaves without asking
        QVERIFY(!b.form.isVisible());
        // Window a still shows 7.50. Whatever b's leaving did to the shift, this ticket must not
        // slip into a's closing: the row stored below has 750 cents and one ticket.
        sell(*other, 2, Payment::single(QStringLiteral("现金"), yuan("15"), yuan("15")));
        W::type(a.counted, QStringLiteral("7.5"));
        W::enter(a.counted);
        fake.expect(K::Question, QStringLiteral("确认交班? 应有现金 7.50 元, 实点现金 7.50 元, 差额 0.00 元。"), true)
            .expect(K::Info, QStringLiteral("交班成功！差额 0.00 元。"));
        W::key(a.confirm, Qt::Key_Space);
        VERIFY_DIALOGS(fake);
        const ResultSet row = db.query(QStringLiteral("SELECT expected_cents, difference_cents, tickets FROM shift "
                                                      "WHERE closed IS NOT NULL"));
        QCOMPARE(row.rowCount(), 1);
        QCOMPARE(row.integer(0, 0), 750);
        QCOMPARE(row.integer(0, 1), 0);
        QCOMPARE(row.integer(0, 2), 1);
        a.form.reject();

        // The next shift: a float recorded in the other program after the
        // figures were shown. The closing is refused and shows them anew.
        a.form.show();
        QCOMPARE(a.expected->text(), QStringLiteral("15.00"));
        QVERIFY(!a.openingFloat->isReadOnly());
        // Goes through the other connection, so window a isn't told; it still shows 15.00 and an
        // open float field.
        QCOMPARE(ShiftRules::setFloat(*other, {kTerminal, kCashier}, yuan("20"), QDateTime::currentDateTime()),
                 ShiftRules::FloatOutcome::Recorded);
        W::type(a.counted, QStringLiteral("15"));
        W::enter(a.counted);
        // The question still quotes the old 15.00, and Yes is answered to that. Confirming then
        // finds 15 + 20 = 35.00 expected, so nothing is closed and an explanation comes instead of
        // the success message.
        fake.expect(K::Question, QStringLiteral("确认交班? 应有现金 15.00 元, 实点现金 15.00 元, 差额 0.00 元。"), true)
            .expect(K::Info, QStringLiteral("没有交班: 本班次的数据刚刚有变化 (应有现金现在是 35.00 元), 已重新显示, "
                                            "请核对实点现金后再确认交班。"));
        W::key(a.confirm, Qt::Key_Space);
        VERIFY_DIALOGS(fake);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM shift WHERE closed IS NOT NULL")), 1);
        QCOMPARE(a.expected->text(), QStringLiteral("35.00"));
        // The typed 15 is kept and measured against the new figure: 15.00 - 35.00 is 20.00 short.
        QCOMPARE(a.difference->text(), QStringLiteral("短款 20.00"));
        QVERIFY(a.openingFloat->isReadOnly());
        QCOMPARE(a.form.focusWidget(), a.counted);
        // The kept 15 has to be replaced by this typing, not added to: the question below expects
        // 35.00 counted, not 1535.
        W::type(a.counted, QStringLiteral("35"));
        W::enter(a.counted);
        fake.expect(K::Question, QStringLiteral("确认交班? 应有现金 35.00 元, 实点现金 35.00 元, 差额 0.00 元。"), true)
            .expect(K::Info, QStringLiteral("交班成功！差额 0.00 元。"));
        W::key(a.confirm, Qt::Key_Space);
        VERIFY_DIALOGS(fake);
        // The first closing's 7.50 plus the second's 15.00 ticket and 20.00 float.
        QCOMPARE(count(db, QStringLiteral("SELECT sum(expected_cents) FROM shift WHERE closed IS NOT NULL")), 750 + 3500);
        a.form.reject();
    }

    // On the smallest till screen (1024x768), below the main window's bars:
    // 交班 shows every figure without scrolling, with six methods offered;
    // the preview of 交班记录 opens there too, not over the bars.
    void fitsTheSmallestScreen()
    {
        TestStore store;
        atTheTill(store);
        // Written before any window is built, so that 交班 lists the six methods.
        IniFile::write(store.folder() + QStringLiteral("/tessella.ini"), QStringLiteral("payment"),
                       QStringLiteral("methods"), QStringLiteral("现金,微信,支付宝,银行卡,会员卡,储值卡"));
        Db& db = store.db();
        fill(db);
        sell(db, 2, Payment::single(QStringLiteral("现金"), yuan("15"), yuan("20")));
        sell(db, 1, Payment::single(QStringLiteral("会员卡"), yuan("7.5"), {}));
        // Closes a first shift with its 15.00 cash (20 received less 5 change), which gives 交班记录 a
        // row to preview. The ticket after it starts the shift that 交班 shows.
        ShiftRules::close(db, ShiftRules::fixFor(db, {kTerminal, kCashier}, QDateTime::currentDateTime()), yuan("15"),
                          {QStringLiteral("现金")}, QDateTime::currentDateTime());
        sell(db, 1, Payment::single(QStringLiteral("会员卡"), yuan("7.5"), {}));
        FakeDialogs fake;
        Desktop desk;
        const QRect area = ShopWindow::placeArea(&desk.main);
        // Makes sure the bars really take some of the 768 pixels; otherwise the fit checks below
        // would prove nothing about them.
        QVERIFY(area.height() < 768);
        {
            TForm_shift w(&desk.main);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            W::type(W::find<QLineEdit>(&w, "EditCounted"), QStringLiteral("7.3"));
            everyFigureVisible(&w, area);
            // Four summary rows (tickets, sold, returned, net) and one for each of the six
            // methods.
            QCOMPARE(W::find<QTableWidget>(&w, "StringGridFigures")->rowCount(), 10);
            desk.shot(QStringLiteral("shift-1024x768"));
            // The count of 7.3 typed above makes leaving ask first; Yes gives it up and lets the
            // window close.
            fake.expect(K::Question, QStringLiteral("*"), true);
            w.reject();
        }
        TForm_shiftlist list(&desk.main);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QRect preview;
        // Has to be set up before the click below, which doesn't return while the modal preview is
        // open. The timer fires inside the preview's own event loop, measures it, takes the
        // picture and closes it. If no modal window is up, preview stays a null rectangle and the
        // isValid() check fails.
        QTimer::singleShot(0, [&] {
            QWidget* m = QApplication::activeModalWidget();
            if (!m)
                return;
            QTest::qWaitForWindowExposed(m);
            preview = m->frameGeometry();
            desk.shot(QStringLiteral("preview-1024x768"));
            m->close();
        });
        W::find<QPushButton>(&list, "BitBtnPrint")->click();
        QVERIFY(preview.isValid());
        QVERIFY2(area.contains(preview), qPrintable(QStringLiteral("preview at %1,%2 %3x%4")
                                                        .arg(preview.x()).arg(preview.y())
                                                        .arg(preview.width()).arg(preview.height())));
        VERIFY_DIALOGS(fake);
    }

    // The manager's list of closings: by day, terminal and operator, printed
    // and exported.
    void closingsList()
    {
        TestStore store;
        atTheTill(store);
        Db& db = store.db();
        fill(db);
        const QDate today = QDate::currentDate();
        const QStringList methods{QStringLiteral("现金")};
        const ShiftRules::Till tills[] = {{kTerminal, kCashier}, {QStringLiteral("前台2"), QStringLiteral("小李")}};
        for (int i = 0; i < 2; ++i) {
            const qint64 id = ShiftRules::fixFor(db, tills[i], QDateTime(today, QTime(8, 0)));
            // No payments and no float, so 0.00 is expected and the count is the difference: 1.00
            // for 前台1, closed at 18:00, and 2.00 for 前台2, closed at 18:01.
            ShiftRules::close(db, id, Money::fromCents(100 * (i + 1)), methods, QDateTime(today, QTime(18, i)));
        }
        // yesterday's closing is not in today's list
        const qint64 old = ShiftRules::fixFor(db, tills[0], QDateTime(today.addDays(-1), QTime(8, 0)));
        ShiftRules::close(db, old, Money(), methods, QDateTime(today.addDays(-1), QTime(18, 0)));

        PdfFolderOutput out(m_folder.filePath(QStringLiteral("list")));
        FakeDialogs fake;
        TForm_shiftlist w;
        w.show();
        auto* grid = W::find<ResultGrid>(&w, "DBGrid1");
        QCOMPARE(grid->model()->rowCount(), 2);
        // The closing made a minute later is expected on top.
        QCOMPARE(cellText(grid, 0, QStringLiteral("terminal")), QStringLiteral("前台2"));
        QCOMPARE(grid->model()->index(0, 9).data().toString(), QStringLiteral("2.00")); // 差额

        auto* terminal = W::find<QComboBox>(&w, "ComboBox1");
        terminal->setCurrentIndex(terminal->findText(kTerminal));
        // Picking a terminal isn't enough here; the query button fetches the list anew.
        W::find<QPushButton>(&w, "BitBtnQuery")->click();
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(grid->model()->index(0, 8).data().toString(), QStringLiteral("1.00")); // 实点现金

        W::find<QPushButton>(&w, "BitBtnPrint")->click();
        QCOMPARE(out.jobs().size(), 1);
        const QString text = PdfText::text(out.jobs().at(0).file);
        // The print follows the filter: 前台1 and its cashier are in it, the other till's cashier
        // isn't.
        QVERIFY2(text.contains(QStringLiteral("交班记录")) && text.contains(QStringLiteral("收银台:前台1"))
                     && text.contains(QStringLiteral("小王")) && !text.contains(QStringLiteral("小李")),
                 qPrintable(text));

        const QString file = m_folder.filePath(QStringLiteral("closings.xlsx"));
        // Announces the file name that the export's file dialog will give back.
        fake.expectFile(file);
        W::find<QPushButton>(&w, "BitBtnExport")->click();
        VERIFY_DIALOGS(fake);
        const QJsonArray rows = readXlsx(file).at(0).toArray();
        QCOMPARE(rows.size(), 2); // title row and the closing
        QStringList titles;
        for (const QJsonValue& t : rows.at(0).toArray())
            titles << t.toString();
        // The order matters beyond the export: counting from 0, 实点现金 is column 8 and 差额 column 9,
        // the positions read from the grid above and in aManagerCorrectsTheFloat().
        QCOMPARE(titles, QStringList({"收银台", "收银员", "开班时间", "交班时间", "单数", "净额", "备用金", "应有现金", "实点现金", "差额"}));
        QVERIFY2(QString::fromUtf8(QJsonDocument(rows).toJson()).contains(QStringLiteral("前台1")), "the terminal exported");
    }
};

// The screen size is part of the test: fitsTheSmallestScreen() checks its windows against
// 1024x768, and a larger screen would fail its height check.
TESSELLA_TEST_MAIN_ON_SCREEN(TestShiftWindow, 1024, 768)
#include "tst_shiftwindow.moc"
