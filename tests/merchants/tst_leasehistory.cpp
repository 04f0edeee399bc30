// tessella-test: both-backends
#include "assistants/guiderrules.h"
#include "cashier/salerules.h"
#include "cashier/tform_sale.h"
#include "data/identifiers.h"
#include "data/programfolder.h"
#include "data/session.h"
#include "mail/daylines.h"
#include "merchants/leaserules.h"
#include "merchants/statement.h"
#include "merchants/tform_balance.h"
#include "queries/overview.h"
#include "queries/salequery.h"
#include "support/fakedialogs.h"
#include "support/leasefixture.h"
#include "support/pdffolderoutput.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

// A lease that ends (or moves) takes its goods away, never the shop's past:
// the tickets of its goods keep their numbers, and every figure of a past
// period reads as before.
using K = Dialogs::Kind;
using namespace LeaseFixture;

namespace {
// A fixed day, so the ticket numbers in the tests do not depend on today's date: numbers of this
// day and the day before begin with 2602.
const QDate kDay(2026, 2, 10);
const QDateTime kNoon(kDay, QTime(12, 0));

// Builds a sale line at the price the goods have in the store now, with the subtotal worked out by
// lineSubtotal: 3 of 1003001 at 3.33 give 9.99. The item needs a merchandise row, or there is no
// price to read.
SaleRules::Line line(Db& db, qint64 goods, double amount, double discount = 1)
{
    const double price = db.query(QStringLiteral("SELECT price FROM merchandise WHERE id = ?"), {goods}).scalar().toDouble();
    return {goods, QStringLiteral("货"), QStringLiteral("件"), price, amount, discount, lineSubtotal(price, amount, discount)};
}

// Stores a ticket through SaleRules::post and returns the number it was given. A refused ticket
// aborts the run: QCOMPARE does not fit a function that returns a value, and figures built on a
// lost ticket would mislead.
qint64 post(Db& db, const QList<SaleRules::Line>& lines, const QDateTime& at, const QString& guider = {})
{
    SaleRules::Ticket t;
    t.lines = lines;
    t.guider = guider;
    t.operatorName = QStringLiteral("收银员");
    const SaleRules::Posted p = SaleRules::post(db, t, at);
    if (p.outcome != SaleRules::Posted::Outcome::Stored)
        qFatal("ticket refused");
    return p.number;
}

// Tickets of two days over grids 1001 and 1002 of merchant 3 and 1003 of
// merchant 7, with an assistant on some, and a line of an item whose goods
// row is gone (only its owner link is left).
void sales(Db& db)
{
    fill(db);
    db.exec(QStringLiteral("INSERT INTO guider (id, \"name\") VALUES ('07', '王导购')"));
    db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", price, storage, sale, \"sum\", discount)"
                           " VALUES (1003001, '袜子', 3.33, 50, 0, 0, 1)"));
    db.exec(QStringLiteral("INSERT INTO gm (grid_id, merchandise_id) VALUES (1003, 1003001)"));
    // 1001009 gets an owner but no merchandise row; the link is what ties the line inserted at the
    // end to merchant 3.
    db.exec(QStringLiteral("INSERT INTO ss (client_id, merchandise_id) VALUES (7, 1003001), (3, 1001009)"));
    db.exec(QStringLiteral("UPDATE merchandise SET storage = 100"));
    // The day before: one ticket across two grids of merchant 3, so that ending 1001 has to take
    // one line and leave the other.
    post(db, {line(db, 1001003, 1), line(db, 1002001, 1)}, kNoon.addDays(-1), QStringLiteral("07"));
    post(db, {line(db, 1001007, 2, 0.85), line(db, 1003001, 3)}, kNoon, QStringLiteral("07"));
    post(db, {line(db, 1003001, 1)}, kNoon.addSecs(60));
    post(db, {line(db, 1001003, -1)}, kNoon.addSecs(120));
    // Written by hand, since line() finds no price for an item without a goods row. The offset of
    // 50 keeps clear of the three numbers posted for this day.
    db.exec(QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id, amount, discount, price, guider_id)"
                           " VALUES (?, 1, 1001009, 1, 1, 7.77, '07')"),
            {Ids::firstTicketOf(kDay) + 50});
}

QString money(Money m) { return QString::number(m.cents()); }

// Every figure of the two days, one text a figure.
QStringList pastFigures(Db& db)
{
    // Gathers the figures of several reports into texts, so that two calls can be compared as
    // lists. The order of the texts counts too, and money is written in cents, so a difference of
    // one cent shows.
    QStringList out;
    const Overview::Page page = Overview::load(db, kDay, kDay);
    out << QStringLiteral("day %1 tickets %2 lines %3 sold %4 returned %5")
               .arg(kDay.toString(Qt::ISODate))
               .arg(page.figures.tickets)
               .arg(page.figures.lines)
               .arg(money(page.figures.sold), money(page.figures.returned));
    for (const Overview::MethodNet& m : page.figures.methods)
        out << QStringLiteral("method %1 %2").arg(m.method, money(m.net));
    for (const Overview::DayNet& d : page.days)
        if (d.net != Money())
            out << QStringLiteral("chart %1 %2").arg(d.day.toString(Qt::ISODate), money(d.net));
    for (const Overview::MerchantNet& m : page.merchants)
        out << QStringLiteral("top %1 %2 %3").arg(m.merchant).arg(m.name, money(m.net));
    for (const QDate& day : {kDay.addDays(-1), kDay})
        for (const MerchantDay& m : loadDay(db, day))
            for (const SaleLine& l : m.lines)
                out << QStringLiteral("mail %1 %2 %3 %4 %5").arg(day.toString(Qt::ISODate)).arg(m.id).arg(l.grid).arg(l.goods).arg(l.amount);
    // Once without a period and once for kDay alone. An assistant without a total reads -1, which
    // keeps a missing total apart from a total of 0.
    for (const auto& period : {std::optional<GuiderRules::Period>(), std::optional<GuiderRules::Period>({kDay, kDay})})
        for (const GuiderRules::Performance& p : GuiderRules::performance(db, period))
            out << QStringLiteral("assistant %1 %2 %3").arg(p.id, p.name).arg(p.total.value_or(-1));
    for (const qint64 merchant : {3, 7}) {
        const Statement::Sheet s = *Statement::load(db, merchant, kDay.addDays(-1), kDay);
        out << QStringLiteral("statement %1 quantity %2 amount %3").arg(merchant).arg(s.quantity).arg(money(s.amount));
        for (const Statement::GridPart& g : s.grids)
            for (const Statement::Line& l : g.lines)
                out << QStringLiteral("statement %1 grid %2: %3 %4 %5 %6 %7")
                           .arg(merchant)
                           .arg(g.grid)
                           .arg(l.ticket)
                           .arg(l.goods)
                           .arg(l.goodsName)
                           .arg(l.quantity)
                           .arg(money(l.subtotal));
    }
    // Sorted by ticket and goods number, since the lists are compared place by place and a lease
    // end moves lines from list to list_history in between.
    const ResultSet listing = db.query(SaleQuery::base(db) + QStringLiteral(" WHERE ") + SaleQuery::upToTicket()
                                           + QStringLiteral(" ORDER BY \"销售单编号\", \"商品编号\""),
                                       {SaleQuery::lastTicket(db)});
    for (int r = 0; r < listing.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < listing.columnCount(); ++c)
            cells << listing.displayText(r, c);
        out << QStringLiteral("listing ") + cells.join(QLatin1Char('|'));
    }
    const SaleQuery::Totals t = SaleQuery::totals(listing);
    out << QStringLiteral("listing totals %1 %2").arg(money(t.quantity), money(t.amount));
    return out;
}

// The figures a move keeps: those that do not name a grid (the moved goods'
// lines carry their new numbers, and with them their new grid).
QStringList gridFreeFigures(Db& db)
{
    // Leaves out the mail lines, the statement lines that name a grid and the listing rows, which
    // go on with a ticket number such as 2602. "listing totals" stays because no 2 follows
    // "listing", and so do the day, method, chart, merchant and assistant figures.
    QStringList out;
    for (const QString& f : pastFigures(db))
        if (!f.startsWith(QLatin1String("mail")) && !f.contains(QLatin1String(" grid ")) && !f.startsWith(QLatin1String("listing 2")))
            out << f;
    return out;
}

// One till window and its boxes. form has to stay the first member: members are initialised in the
// order of their declaration, and the pointers below are looked up inside it. They last only as
// long as it does.
struct SaleWindow {
    TForm_sale form;
    QLineEdit* number = W::find<QLineEdit>(&form, "Edit1");
    QLineEdit* guider = W::find<QLineEdit>(&form, "Edit3");
    QLineEdit* received = W::find<QLineEdit>(&form, "Edit2");
    QPushButton* pay = W::find<QPushButton>(&form, "BitBtn5");

    // The window's clock stands at noon of kDay, so its tickets get numbers of that day.
    SaleWindow() { form.setClock([] { return kNoon; }); }
    // Shows the window, scans the goods and pays 100 in cash.
    QString sell(FakeDialogs& fake, const QString& goods)
    {
        form.show();
        // Enter in the assistant's box moves the focus to where goods are scanned, so the next two
        // steps go to whichever widget has the focus.
        W::enter(guider);
        W::type(form.focusWidget(), goods);
        W::enter(form.focusWidget());
        W::type(received, QStringLiteral("100"));
        // Read before paying: this is the number the window offers for the sale, which the test
        // then looks for in the store.
        const QString shown = number->text();
        fake.expect(K::Info, QStringLiteral("销售成功！"));
        pay->click();
        return shown;
    }
};

qint64 count(Db& db, const QString& sql, const QVariantList& params = {})
{
    return db.query(sql, params).scalar().toLongLong();
}
} // namespace

class TestLeaseHistory : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;
    // Made after the program folder is set and released in cleanupTestCase, before m_folder
    // removes the directory.
    std::unique_ptr<PdfFolderOutput> m_receipts;

private slots:
    void initTestCase()
    {
        ProgramFolder::set(m_folder.path());
        m_receipts = std::make_unique<PdfFolderOutput>(m_folder.filePath(QStringLiteral("receipts")));
    }
    void cleanupTestCase() { m_receipts.reset(); }

    // At the till: the day's last ticket held only goods of 1001; 1001's
    // lease ends; the next ticket takes the next number.
    void theTillSellsOnAfterALeaseEnds()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        Session::current().userName = QStringLiteral("cashier");
        FakeDialogs fake;
        // The temporary window is destroyed at the end of the statement, so each sale starts with
        // a new window that has to find its number from the store.
        const QString first = SaleWindow().sell(fake, QStringLiteral("1001003"));
        VERIFY_DIALOGS(fake);
        QCOMPARE(first, Ids::ticketText(Ids::firstTicketOf(kDay)));

        TForm_balance balance;
        balance.show();
        W::type(W::find<QLineEdit>(&balance, "Edit12"), QStringLiteral("1001"));
        fake.expect(K::Question, QStringLiteral("*"), true, QStringLiteral("系统提示"));
        fake.expect(K::Info, QStringLiteral("操作成功！"));
        W::find<QPushButton>(&balance, "BitBtn1")->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM list WHERE list_id = ?"), {first.toLongLong()}), 0);

        for (int i = 1; i <= 2; ++i) {
            const QString next = SaleWindow().sell(fake, QStringLiteral("1002001"));
            VERIFY_DIALOGS(fake);
            QCOMPARE(next, Ids::ticketText(Ids::firstTicketOf(kDay) + i));
            QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM payment WHERE list_id = ?"), {next.toLongLong()}), 1);
            // Puts back the one piece that the sale took, so the second round can sell it too.
            db.exec(QStringLiteral("UPDATE merchandise SET storage = 1 WHERE id = 1002001"));
        }
        // The payment of the first ticket outlives its lines: one from before the end and two
        // after it.
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM payment")), 3);
    }

    // The rule alone, after an end and after a move: every number the store
    // still names stays taken.
    void numbersStayTakenAfterTheLinesLeave_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("lease end") << false;
        QTest::newRow("lease move") << true;
    }
    void numbersStayTakenAfterTheLinesLeave()
    {
        QFETCH(bool, move);
        TestStore store;
        Db& db = store.db();
        fill(db);
        db.exec(QStringLiteral("INSERT INTO ss (client_id, merchandise_id) VALUES (3, 1001009)"));
        // Takes the day's first number; the ticket made by hand below is the second.
        post(db, {line(db, 1002001, 1)}, kNoon);
        // The day's last ticket: a line of an item whose goods row is gone,
        // which a move leaves behind as well.
        const qint64 last = Ids::firstTicketOf(kDay) + 1;
        db.exec(QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id, amount, price) VALUES (?, 1, 1001009, 1, 5)"),
                {last});
        db.exec(QStringLiteral("INSERT INTO payment (list_id, method, amount_cents, change_cents, shift_id) VALUES (?, '现金', 500, 0, 1)"),
                {last});
        // Either a move of 1001 to the vacant 2999 with nothing added to the rent, or an end with
        // the amount that is open right now; the end refuses any other amount.
        if (move)
            QCOMPARE(int(LeaseRules::moveLease(db, {1001, 2999, QStringLiteral("0"), true})), int(LeaseRules::Result::Done));
        else
            QCOMPARE(int(LeaseRules::endLease(db, 1001, LeaseRules::unsettledAmount(db, 1001))), int(LeaseRules::Result::Done));
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM list WHERE list_id = ?"), {last}), 0);
        // The payment still names the ticket, so the answer must be last + 1 and not last.
        // value_or(0) turns a missing answer into a failed comparison.
        QCOMPARE(SaleRules::nextTicketNumber(db, kDay).value_or(0), last + 1);
        db.exec(QStringLiteral("UPDATE merchandise SET storage = 5 WHERE id = 1002001"));
        QCOMPARE(post(db, {line(db, 1002001, 1)}, kNoon), last + 1);
    }

    // Whatever else still names a ticket of the day holds its number: a
    // payment whose lines an older release deleted, a kept line, the record
    // of a payment's write. A goods number a write recorded is no ticket.
    void everyNameOfATicketCounts_data()
    {
        // Three of the rows put one more name of ticket first + 7 into the store, which also has a
        // line of first + 2. A name that counts makes the next number first + 8. The goods number
        // must not count, so there it is first + 3.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<qint64>("next");
        const qint64 first = Ids::firstTicketOf(kDay);
        QTest::newRow("payment") << QStringLiteral("INSERT INTO payment (list_id, method, amount_cents, change_cents, shift_id) VALUES (?, '微信', 1, 0, 1)")
                                 << first + 8;
        QTest::newRow("kept line") << QStringLiteral("INSERT INTO list_history (list_id, order_id, merchandise_id) VALUES (?, 1, 1001003)")
                                   << first + 8;
        QTest::newRow("recorded write") << QStringLiteral("INSERT INTO write_once (identity, result, made) VALUES ('a', ?, '2026-02-10 12:00:00')")
                                        << first + 8;
        QTest::newRow("registered goods") << QStringLiteral("INSERT INTO write_once (identity, result, made) VALUES ('b', 1001003, '2026-02-10 12:00:00')")
                                          << first + 3;
    }
    void everyNameOfATicketCounts()
    {
        QFETCH(QString, sql);
        QFETCH(qint64, next);
        TestStore store;
        Db& db = store.db();
        db.exec(QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id, amount) VALUES (?, 1, 1001003, 1)"),
                {Ids::firstTicketOf(kDay) + 2});
        if (sql.contains(QLatin1Char('?')))
            db.exec(sql, {Ids::firstTicketOf(kDay) + 7});
        else
            db.exec(sql);
        QCOMPARE(SaleRules::nextTicketNumber(db, kDay).value_or(0), next);
    }

    // Ending 1001 takes its goods and their lines away: the past figures
    // of both days read as they did, and the lines are kept with the
    // merchant and names they had.
    void aLeaseEndKeepsEveryPastFigure()
    {
        TestStore store;
        Db& db = store.db();
        sales(db);
        const QStringList before = pastFigures(db);
        // Guards against an empty comparison: 1001's goods must show in the figures before the
        // end. The four lines are 1001003 the day before, then 1001007, the return of 1001003 and
        // 1001009 on kDay.
        QCOMPARE(before.filter(QStringLiteral("statement 3 grid 1001")).size(), 4);
        QCOMPARE(before.filter(QRegularExpression(QStringLiteral("^mail \\S+ 3 1001 "))).size(), 4);
        QCOMPARE(before.filter(QRegularExpression(QStringLiteral("^assistant 07 王导购 [1-9]"))).size(), 2);
        // The lines of both days: 2 the day before, then 2, 1 and 1 posted and 1 written by hand.
        QCOMPARE(before.filter(QStringLiteral("listing 2602")).size(), 7);
        QCOMPARE(int(LeaseRules::endLease(db, 1001, LeaseRules::unsettledAmount(db, 1001))), int(LeaseRules::Result::Done));
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM list WHERE merchandise_id BETWEEN 1001000 AND 1001999")), 0);
        QCOMPARE(rows(db, QStringLiteral("SELECT order_id, merchandise_id, client_id, client_name, goods_name, guider_id FROM list_history"
                                         " WHERE list_id = %1 ORDER BY order_id").arg(Ids::firstTicketOf(kDay.addDays(-1)))),
                 (QStringList{QStringLiteral("1|1001003|3|张三|围巾|07")}));
        QCOMPARE(pastFigures(db), before);

        // A grid's next tenant starts without the old lines in his statement.
        db.exec(QStringLiteral("INSERT INTO hire (grid_id, client_id, rent, payed) VALUES (1001, 7, 1, '是')"));
        // Merchant 7 now holds 1001, and his statement for the same two days must show none of the
        // lines merchant 3 sold there.
        const Statement::Sheet next = *Statement::load(db, 7, kDay.addDays(-1), kDay);
        for (const Statement::GridPart& g : next.grids)
            QVERIFY(g.grid != 1001 || g.lines.empty());
    }

    void aLeaseMoveKeepsEveryPastTotal()
    {
        TestStore store;
        Db& db = store.db();
        sales(db);
        const QStringList before = gridFreeFigures(db);
        QCOMPARE(int(LeaseRules::moveLease(db, {1001, 2999, QStringLiteral("0"), true})), int(LeaseRules::Result::Done));
        // 1001009 has no goods row to renumber, so its line goes to the history under its owner;
        // that keeps it in the totals compared below.
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM list_history WHERE merchandise_id = 1001009 AND client_id = 3")), 1);
        QCOMPARE(gridFreeFigures(db), before);
    }
};

TESSELLA_TEST_MAIN(TestLeaseHistory)
#include "tst_leasehistory.moc"
