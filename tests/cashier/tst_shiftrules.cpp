// tessella-test: both-backends
#include "cashier/payment.h"
#include "cashier/salerules.h"
#include "cashier/shiftrules.h"
#include "data/tillsettings.h"
#include "data/schema.h"
#include "queries/overview.h"
#include "support/deliveredstore.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include <QMap>
#include <thread>

using Outcome = SaleRules::Posted::Outcome;
using Payment::Part;

namespace {

const QDateTime kNow(QDate(2026, 3, 14), QTime(10, 15, 30));
const QString kCash = QStringLiteral("现金"), kWeChat = QStringLiteral("微信"), kAlipay = QStringLiteral("支付宝"),
              kCard = QStringLiteral("银行卡");
// The order matters: figures() is expected to return one entry per method with cash first.
const QStringList kMethods{kCash, kWeChat, kAlipay, kCard};
// Terminal first, then operator. The tests pass the same Till to ticketAt() and to the closing
// calls, so both sides mean the same till.
const ShiftRules::Till kTillA{QStringLiteral("前台1"), QStringLiteral("小王")};
const ShiftRules::Till kTillB{QStringLiteral("前台2"), QStringLiteral("小李")};

// Amounts are written as text so that they reach Money as exact cents, without passing through a
// double.
Money yuan(const char* text) { return Money::parse(QString::fromLatin1(text)); }

// Goods with prices whose subtotals need rounding: 33.33 x 0.9, 12.5 x 0.8.
void fill(Db& db)
{
    // Stock of 100 keeps sales from being refused, and 10 already sold leaves room for the
    // returns, which posting checks against sale. sum is 10 times the price, as in 33.33 x 10 =
    // 333.3.
    db.exec(QStringLiteral(
        "INSERT INTO merchandise (id, \"name\", \"unit\", price, storage, sale, \"sum\", discount) VALUES"
        " (1001001, '牙刷', '支', 12.5, 100, 10, 125, 0.8), (1001002, '毛巾', '条', 7.5, 100, 10, 75, 1),"
        " (1001005, '钢笔', '支', 25.35, 100, 10, 253.5, 1), (1001006, '保温杯', '个', 33.33, 100, 10, 333.3, 0.9)"));
}

SaleRules::Line line(qint64 goods, double price, double amount, double discount = 1)
{
    SaleRules::Line l;
    l.merchandiseId = goods;
    l.name = QStringLiteral("商品");
    l.price = price;
    l.amount = amount;
    l.discount = discount;
    // The subtotal is rounded to cents for each line: 33.33 x 1 x 0.9 = 29.997 becomes 30.00.
    // Payments in the tests must add up to these rounded values.
    l.subtotal = lineSubtotal(price, amount, discount);
    return l;
}

// Left out, payments stay empty, and post() then books the whole amount as cash without change.
SaleRules::Ticket ticketAt(const ShiftRules::Till& till, QList<SaleRules::Line> lines, Payment::Parts payments = {})
{
    SaleRules::Ticket t;
    t.lines = std::move(lines);
    t.operatorName = till.operatorName;
    t.terminal = till.terminal;
    t.payments = std::move(payments);
    return t;
}

// Posts a ticket that must succeed and returns the shift its payments went to. A refusal ends the
// program, because QVERIFY cannot be used in a function that returns a value; tests that expect a
// refusal call SaleRules::post() directly.
qint64 postAt(Db& db, const SaleRules::Ticket& t, const QDateTime& at = kNow)
{
    const SaleRules::Posted p = SaleRules::post(db, t, at);
    if (p.outcome != Outcome::Stored)
        qFatal("ticket refused: %d", int(p.outcome));
    return p.shift;
}

// Reads the first cell as an integer, so it serves for a count and equally for a single cents
// column.
qint64 count(Db& db, const QString& sql, const QVariantList& params = {})
{
    return db.query(sql, params).scalar().toLongLong();
}

// The figures of a shift worked out here from its payment rows alone.
struct Expected {
    qint64 tickets = 0;
    // returned is kept as a positive amount, like refunded below, so a refund of 15 adds 15 and is
    // subtracted where cash is worked out.
    Money sold, returned, cash;
    QMap<QString, Money> net, received, change, refunded;
};

// A second calculation that does not use ShiftRules, so compare() sets two separate results side
// by side. The opening float is passed in because it is not in the payment rows.
Expected expectedFrom(Db& db, qint64 shift, Money openingFloat)
{
    const ResultSet r = db.query(QStringLiteral("SELECT list_id, method, amount_cents, change_cents FROM payment "
                                                "WHERE shift_id = ?"),
                                 {shift});
    Expected e;
    // Rows are netted per ticket before they count as sale or return. The split ticket has three
    // rows but is one ticket of 50 + 20 + (30 - 10.01) = 89.99.
    QMap<qint64, Money> byTicket;
    for (int i = 0; i < r.rowCount(); ++i) {
        const QString method = r.text(i, QStringLiteral("method"));
        const Money amount = Money::fromCents(r.integer(i, 2)), change = Money::fromCents(r.integer(i, 3));
        // value() gives a zero Money for a ticket not seen yet, and the assignment creates its
        // entry, so the size of the map is the number of tickets.
        byTicket[r.integer(i, 0)] = byTicket.value(r.integer(i, 0)) + amount - change;
        e.net[method] = e.net.value(method) + amount - change;
        e.change[method] = e.change.value(method) + change;
        // The sign of amount separates takings from refunds; a refund of -15 is subtracted and so
        // adds 15 to refunded.
        if (amount > Money())
            e.received[method] = e.received.value(method) + amount;
        else
            e.refunded[method] = e.refunded.value(method) - amount;
    }
    e.tickets = byTicket.size();
    for (const Money m : byTicket) {
        if (m > Money())
            e.sold = e.sold + m;
        else
            e.returned = e.returned - m;
    }
    // Only cash counts for the drawer: float plus cash received, less change given, less cash
    // refunds. Card and wallet payments do not appear here.
    e.cash = openingFloat + e.received.value(kCash) - e.change.value(kCash) - e.refunded.value(kCash);
    return e;
}

// A failing QCOMPARE returns from this function only; the test is marked failed, but the caller
// carries on.
void compare(const ShiftRules::Figures& f, const Expected& e)
{
    QCOMPARE(f.tickets, e.tickets);
    QCOMPARE(f.sold, e.sold);
    QCOMPARE(f.returned, e.returned);
    QCOMPARE(f.cashExpected(), e.cash);
    for (const ShiftRules::MethodTotal& m : f.methods) {
        QCOMPARE(m.net(), e.net.value(m.method));
        QCOMPARE(m.received, e.received.value(m.method));
        QCOMPARE(m.change, e.change.value(m.method));
        QCOMPARE(m.refunded, e.refunded.value(m.method));
    }
}

// The payments of every ticket net to the sum of its lines' subtotals,
// worked out from the stored lines.
void paymentsMatchTheLines(Db& db)
{
    // Each line is rounded before it is added, as on the ticket: 3 x 33.33 x 0.9 = 89.991 counts
    // as 89.99. Rounding only the ticket's total could differ by a cent.
    const ResultSet lines = db.query(QStringLiteral("SELECT list_id, price, amount, discount FROM list"));
    QMap<qint64, Money> due;
    for (int i = 0; i < lines.rowCount(); ++i)
        due[lines.integer(i, 0)] = due.value(lines.integer(i, 0))
            + Money::fromDouble(lines.number(i, 1) * lines.number(i, 2) * lines.number(i, 3));
    const ResultSet paid = db.query(QStringLiteral("SELECT list_id, sum(amount_cents - change_cents) FROM payment "
                                                   "GROUP BY list_id"));
    // Equal counts mean that no ticket lacks payment rows; the loop then compares the amount of
    // each.
    QCOMPARE(paid.rowCount(), due.size());
    for (int i = 0; i < paid.rowCount(); ++i)
        QCOMPARE(Money::fromCents(paid.integer(i, 1)), due.value(paid.integer(i, 0)));
}

} // namespace

// Lets Payment::Parts be a column of a test data table. It specialises a Qt template and so has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Payment::Parts)

class TestShiftRules : public QObject {
    Q_OBJECT

private slots:
    // A day of sales paid every way: cash with change, by WeChat, split with
    // cash giving the change, returns refunded by card and in cash.
    void aDayOfPaymentsCloses()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        // The float is set before there is any ticket; the shift that takes the first payment must
        // then carry it, as the check on openingFloat shows.
        QCOMPARE(ShiftRules::setFloat(db, kTillA, yuan("200"), kNow), ShiftRules::FloatOutcome::Recorded);
        // 2 x 12.5 x 0.8 = 20, 33.33 x 0.9 = 29.997 -> 30.00: 50.00, paid with 100
        const qint64 shift = postAt(db, ticketAt(kTillA, {line(1001001, 12.5, 2, 0.8), line(1001006, 33.33, 1, 0.9)},
                                               Payment::single(kCash, yuan("50"), yuan("100"))));
        QCOMPARE(postAt(db, ticketAt(kTillA, {line(1001005, 25.35, 1)}, Payment::single(kWeChat, yuan("25.35"), {}))), shift);
        // 3 x 33.33 x 0.9 = 89.991 -> 89.99: 50 by card, 20 by Alipay, 30 in cash (10.01 back)
        QString problem;
        // Card and Alipay cover 70, so cash owes 19.99 of the 30 handed over and 10.01 goes back.
        const auto split = Payment::split({{kCash, yuan("30")}, {kAlipay, yuan("20")}, {kCard, yuan("50")}},
                                          yuan("89.99"), &problem);
        QVERIFY2(split, qPrintable(problem));
        postAt(db, ticketAt(kTillA, {line(1001006, 33.33, 3, 0.9)}, *split));
        // returns: one 保温杯 by card (-30.00), two 毛巾 in cash (-15.00)
        postAt(db, ticketAt(kTillA, {line(1001006, 33.33, -1, 0.9)}, Payment::single(kCard, yuan("-30"), {})));
        // A refund has a negative amount to pay and no cash handed over. The two returns use
        // different methods so that one moves the drawer and the other only the card total.
        postAt(db, ticketAt(kTillA, {line(1001002, 7.5, -2)}, Payment::single(kCash, yuan("-15"), yuan("0"))));
        // a ticket posted without payments is paid in cash, exactly
        postAt(db, ticketAt(kTillA, {line(1001002, 7.5, 1)}));

        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM payment WHERE change_cents <> 0 AND method <> ?"), {kCash}), 0);
        paymentsMatchTheLines(db);

        // The hour's distance to the postings plays no part in the figures: payments belong to a
        // shift by its id.
        const auto shown = ShiftRules::beginClosing(db, kTillA, kNow.addSecs(3600));
        QVERIFY(shown && shown->id == shift);
        QCOMPARE(shown->openingFloat, yuan("200"));
        const ShiftRules::Figures f = ShiftRules::figures(db, shift, kMethods);
        const Expected e = expectedFrom(db, shift, yuan("200"));
        // Checked against the independent calculation first and then against sums done by hand, so
        // a mistake made in both calculations would still show.
        compare(f, e);
        // the figures by hand: sold 50 + 25.35 + 89.99 + 7.5, returned 30 + 15
        QCOMPARE(f.tickets, 6);
        QCOMPARE(f.sold, yuan("172.84"));
        QCOMPARE(f.returned, yuan("45"));
        // 50 paid by card on the split ticket less the 30 refunded by card.
        QCOMPARE(f.method(kCard).net(), yuan("20"));
        // 200 + (100 - 50) + (30 - 10.01) + 7.5 - 15
        QCOMPARE(f.cashExpected(), yuan("262.49"));
        QCOMPARE(f.methods.size(), 4);
        QCOMPARE(f.methods.first().method, kCash);

        const ShiftRules::Closed c = ShiftRules::close(db, shift, yuan("262"), kMethods, kNow.addSecs(3700));
        QCOMPARE(c.outcome, ShiftRules::Closed::Outcome::Closed);
        // Counted minus expected, 262 - 262.49: a shortage is negative.
        QCOMPARE(c.difference, yuan("-0.49"));
        // The figures are read back from the shift row itself, since close() has to store them
        // there and not only return them.
        const ResultSet row = db.query(QStringLiteral("SELECT tickets, sold_cents, returned_cents, expected_cents, "
                                                      "counted_cents, difference_cents, closed FROM shift WHERE id = ?"),
                                       {shift});
        QCOMPARE(row.integer(0, 0), e.tickets);
        QCOMPARE(row.integer(0, 1), e.sold.cents());
        QCOMPARE(row.integer(0, 2), e.returned.cents());
        QCOMPARE(row.integer(0, 3), e.cash.cents());
        QCOMPARE(row.integer(0, 4), yuan("262").cents());
        QCOMPARE(row.integer(0, 5), yuan("262").cents() - e.cash.cents());
        QCOMPARE(row.dateTime(0, QStringLiteral("closed")), kNow.addSecs(3700));
        // Closing again (a lost reply) changes nothing; no shift is open till the next payment.
        QCOMPARE(ShiftRules::close(db, shift, yuan("300"), kMethods, kNow.addSecs(3800)).outcome,
                 ShiftRules::Closed::Outcome::AlreadyClosed);
        QCOMPARE(count(db, QStringLiteral("SELECT counted_cents FROM shift WHERE id = ?"), {shift}), 26200);
        // The closed shift is no longer offered and no new one exists yet, so there is nothing to
        // close.
        QVERIFY(!ShiftRules::beginClosing(db, kTillA, kNow.addSecs(3900)));
        const qint64 next = postAt(db, ticketAt(kTillA, {line(1001002, 7.5, 1)}), kNow.addSecs(4000));
        QVERIFY(next != shift);
        // A float is not carried over: the shift opened by a payment starts at zero until one is
        // recorded.
        QCOMPARE(ShiftRules::shiftById(db, next)->openingFloat, Money());
    }

    // The closing window cuts the shift: a ticket paid while it is open goes
    // to the next shift and is in exactly one closing.
    void aTicketPaidDuringTheClosingGoesToTheNextShift()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        auto other = store.connectAgain(); // the same till in a second program
        const qint64 first = postAt(db, ticketAt(kTillA, {line(1001002, 7.5, 1)}));
        const auto shown = ShiftRules::beginClosing(db, kTillA, kNow.addSecs(60));
        QVERIFY(shown && shown->id == first);
        const ShiftRules::Figures before = ShiftRules::figures(db, first, kMethods);
        // Posted through the second connection after the cut, so the new shift must be visible in
        // the database and cannot live only in the first program's memory.
        const qint64 during = postAt(*other, ticketAt(kTillA, {line(1001005, 25.35, 1)}), kNow.addSecs(90));
        QVERIFY(during != first);
        // The closing time of +120 s is later than the payment at +90 s, yet that payment stays
        // out, because the cut made by beginClosing() decides and not the clock.
        const ShiftRules::Closed c = ShiftRules::close(db, first, yuan("7.5"), kMethods, kNow.addSecs(120));
        QCOMPARE(c.figures.tickets, 1);
        QCOMPARE(c.figures.sold, before.sold);
        QCOMPARE(c.difference, Money());
        const auto next = ShiftRules::beginClosing(db, kTillA, kNow.addSecs(180));
        QVERIFY(next && next->id == during);
        QCOMPARE(ShiftRules::figures(db, during, kMethods).sold, yuan("25.35"));
        // Two payments in two shifts: neither was lost, doubled or moved.
        QCOMPARE(count(db, QStringLiteral("SELECT count(DISTINCT shift_id) FROM payment")), 2);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM payment")), 2);
    }

    // Leaving the window without closing: the shift takes payments again,
    // unless a payment opened the next one meanwhile; then the cut one is
    // the next to close.
    void leavingTheClosingWindow()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        const qint64 first = postAt(db, ticketAt(kTillA, {line(1001002, 7.5, 1)}));
        QVERIFY(ShiftRules::beginClosing(db, kTillA, kNow));
        ShiftRules::cancelClosing(db, first);
        // With the window cancelled and no newer shift, the next payment goes to the same shift.
        // The shift now holds two tickets, 15 in all.
        QCOMPARE(postAt(db, ticketAt(kTillA, {line(1001002, 7.5, 1)})), first);

        QVERIFY(ShiftRules::beginClosing(db, kTillA, kNow));
        const qint64 second = postAt(db, ticketAt(kTillA, {line(1001002, 7.5, 1)}));
        QVERIFY(second != first);
        // This time a newer shift is already taking payments. Reopening the first would leave the
        // till with two open shifts, so the next payment must still go to the second.
        ShiftRules::cancelClosing(db, first);
        QCOMPARE(postAt(db, ticketAt(kTillA, {line(1001002, 7.5, 1)})), second);
        // Of two unclosed shifts the older one is offered first; only after it is closed does the
        // second come up.
        QCOMPARE(ShiftRules::beginClosing(db, kTillA, kNow)->id, first);
        QCOMPARE(ShiftRules::close(db, first, yuan("15"), kMethods, kNow).outcome, ShiftRules::Closed::Outcome::Closed);
        QCOMPARE(ShiftRules::beginClosing(db, kTillA, kNow)->id, second);
        // Another till's shift is its own.
        QVERIFY(!ShiftRules::beginClosing(db, kTillB, kNow));
    }

    // The same till in two programs, both in the closing window: one leaving
    // never reopens the shift the other is closing, whichever leaves first;
    // a payment meanwhile goes to the next shift and the closing stores the
    // figures it showed. Once both have left, the shift takes payments again.
    void twoClosingWindowsOfOneTill()
    {
        TestStore store;
        Db& a = store.db();
        fill(a);
        auto b = store.connectAgain();
        const qint64 first = postAt(a, ticketAt(kTillA, {line(1001005, 25.35, 1)}));
        const auto shownA = ShiftRules::beginClosing(a, kTillA, kNow);
        const ShiftRules::Figures figuresA = ShiftRules::figures(a, first, kMethods);
        // Beginning again on a shift that is already cut returns the same shift, so both windows
        // show one closing.
        QCOMPARE(ShiftRules::beginClosing(*b, kTillA, kNow)->id, first);
        ShiftRules::cancelClosing(*b, first); // B leaves
        // B has left but A is still counting, so this payment has to open a new shift. Going into
        // the first, it would change the figures A has on screen.
        const qint64 second = postAt(*b, ticketAt(kTillA, {line(1001001, 12.5, 1)}, Payment::single(kCash, yuan("12.5"), yuan("12.5"))));
        QVERIFY(second != first);
        // The last argument is the figures shown to the cashier; close() stores the count only if
        // they still hold. Here they do: one ticket and 25.35 expected.
        const ShiftRules::Closed c = ShiftRules::close(a, shownA->id, yuan("25.35"), kMethods, kNow, figuresA);
        QCOMPARE(c.outcome, ShiftRules::Closed::Outcome::Closed);
        const ResultSet row = a.query(QStringLiteral("SELECT tickets, expected_cents, difference_cents FROM shift WHERE id = ?"),
                                      {first});
        QCOMPARE(row.integer(0, 0), 1);
        QCOMPARE(row.integer(0, 1), 2535);
        QCOMPARE(row.integer(0, 2), 0);

        // The window that cut the shift leaves first; the other still closes it.
        QCOMPARE(ShiftRules::beginClosing(a, kTillA, kNow)->id, second);
        const auto shownB = ShiftRules::beginClosing(*b, kTillA, kNow);
        const ShiftRules::Figures figuresB = ShiftRules::figures(*b, second, kMethods);
        // A made the cut and leaves first. The shift stays cut because B is still in its window,
        // so the next payment opens a third one.
        ShiftRules::cancelClosing(a, second);
        const qint64 third = postAt(a, ticketAt(kTillA, {line(1001002, 7.5, 1)}));
        QVERIFY(third != second);
        QCOMPARE(ShiftRules::close(*b, shownB->id, yuan("12.5"), kMethods, kNow, figuresB).figures.tickets, 1);

        // Both leave: the shift takes payments again.
        QCOMPARE(ShiftRules::beginClosing(a, kTillA, kNow)->id, third);
        QCOMPARE(ShiftRules::beginClosing(*b, kTillA, kNow)->id, third);
        ShiftRules::cancelClosing(a, third);
        ShiftRules::cancelClosing(*b, third);
        // After both cancels nothing holds the cut any more. Had only one window left, this
        // payment would have opened a further shift.
        QCOMPARE(postAt(*b, ticketAt(kTillA, {line(1001002, 7.5, 1)})), third);
    }

    // Figures that changed after the cashier saw them (a float recorded by
    // the same till in another program, a payment before the cut) are not
    // stored under the count: the closing is refused with the figures as
    // they are now, and stores nothing.
    void aClosingRefusesFiguresThatChanged()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        auto other = store.connectAgain();
        const qint64 shift = postAt(db, ticketAt(kTillA, {line(1001002, 7.5, 1)}));
        // Taken while the shift still accepts payments, so the ticket posted next by the other
        // program makes these figures stale: one ticket here, two after the cut.
        const ShiftRules::Figures beforeCut = ShiftRules::figures(db, shift, kMethods);
        postAt(*other, ticketAt(kTillA, {line(1001002, 7.5, 1)}));
        QCOMPARE(ShiftRules::beginClosing(db, kTillA, kNow)->id, shift);
        const ShiftRules::Figures shown = ShiftRules::figures(db, shift, kMethods);
        QCOMPARE(shown.tickets, 2);
        // The count of 7.5 matches the old figures exactly, so only the comparison with beforeCut
        // can reveal the second ticket.
        ShiftRules::Closed c = ShiftRules::close(db, shift, yuan("7.5"), kMethods, kNow, beforeCut);
        QCOMPARE(c.outcome, ShiftRules::Closed::Outcome::FiguresChanged);
        QCOMPARE(c.figures, shown);

        // The cut stops payments but not a float. It is recorded on the shift being closed and
        // raises the expected cash from 15 to 65.
        QCOMPARE(ShiftRules::setFloat(*other, kTillA, yuan("50"), kNow), ShiftRules::FloatOutcome::Recorded);
        c = ShiftRules::close(db, shift, yuan("15"), kMethods, kNow, shown);
        QCOMPARE(c.outcome, ShiftRules::Closed::Outcome::FiguresChanged);
        QCOMPARE(c.figures.cashExpected(), yuan("65"));
        // Both refusals must leave the shift open, so that the cashier can count again and retry.
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM shift WHERE closed IS NOT NULL")), 0);
        // Recorded once, the float is kept.
        QCOMPARE(ShiftRules::setFloat(db, kTillA, yuan("5"), kNow), ShiftRules::FloatOutcome::AlreadySet);
        QCOMPARE(ShiftRules::shiftById(db, shift)->openingFloat, yuan("50"));
        // The refusal returned the current figures, and passing them back is the way to retry. The
        // float of 5 was turned away in between, so they still hold.
        c = ShiftRules::close(db, shift, yuan("65"), kMethods, kNow, c.figures);
        QCOMPARE(c.outcome, ShiftRules::Closed::Outcome::Closed);
        QCOMPARE(count(db, QStringLiteral("SELECT expected_cents FROM shift WHERE closed IS NOT NULL")), 6500);
    }

    // A manager's correction of a closed shift's float moves its expected
    // cash and difference and is recorded; one made against a float that
    // changed meanwhile, or on a shift still open, changes nothing.
    void aFloatCorrectionIsRecorded()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        using C = ShiftRules::FloatCorrection;
        const qint64 shift = postAt(db, ticketAt(kTillA, {line(1001002, 7.5, 1)}));
        QCOMPARE(ShiftRules::correctFloat(db, shift, Money(), yuan("50"), QStringLiteral("店长"), kNow), C::NotClosed);
        // Closed with no float recorded: 7.5 is expected against 57.5 counted, a difference of 50
        // that the correction below explains.
        ShiftRules::close(db, shift, yuan("57.5"), kMethods, kNow);
        // The caller states the float it saw. It says 10 while the stored one is 0, so the
        // correction is turned down instead of overwriting a value it did not know.
        QCOMPARE(ShiftRules::correctFloat(db, shift, yuan("10"), yuan("50"), QStringLiteral("店长"), kNow), C::Changed);
        QCOMPARE(ShiftRules::correctFloat(db, shift, Money(), yuan("-1"), QStringLiteral("店长"), kNow), C::Negative);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM float_correction")), 0);
        QCOMPARE(ShiftRules::correctFloat(db, shift, Money(), yuan("50"), QStringLiteral("店长"), kNow.addSecs(60)),
                 C::Corrected);
        const ResultSet r = db.query(QStringLiteral("SELECT float_cents, expected_cents, counted_cents, difference_cents "
                                                    "FROM shift WHERE id = ?"),
                                     {shift});
        QCOMPARE(r.integer(0, 0), 5000);
        // Expected cash rises by the same 50 as the float, 7.5 + 50 = 57.5. The count stays as it
        // was, so the difference falls to 0.
        QCOMPARE(r.integer(0, 1), 5750);
        QCOMPARE(r.integer(0, 2), 5750);
        QCOMPARE(r.integer(0, 3), 0);
        // The record keeps both the old and the new float with the time and the operator, so the
        // earlier value can be found after the shift row has changed.
        const ResultSet rec = db.query(QStringLiteral("SELECT corrected, \"operator\", before_cents, after_cents "
                                                      "FROM float_correction WHERE shift_id = ?"),
                                       {shift});
        QCOMPARE(rec.dateTime(0, QStringLiteral("corrected")), kNow.addSecs(60));
        QCOMPARE(rec.text(0, QStringLiteral("operator")), QStringLiteral("店长"));
        QCOMPARE(rec.integer(0, 2), 0);
        QCOMPARE(rec.integer(0, 3), 5000);
    }

    // Two terminals post and close their own shifts at the same time, each
    // on its own connection; every payment is in its own terminal's closing.
    void twoTerminalsCloseAtOnce()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        const ShiftRules::Till tills[2] = {kTillA, kTillB};
        // One connection per thread; the main connection is used only before the threads start and
        // after they are joined.
        std::unique_ptr<Db> conn[2] = {store.connectAgain(), store.connectAgain()};
        qint64 shifts[2] = {};
        // The shifts are opened before the threads run, because each thread needs the id to close.
        // Till 0 starts with one item at 7.5, till 1 with two, so their cash totals differ.
        for (int t = 0; t < 2; ++t)
            shifts[t] = postAt(*conn[t], ticketAt(tills[t], {line(1001002, 7.5, 1 + t)}));
        ShiftRules::Closed closed[2];
        QString failure[2];
        std::thread runs[2];
        for (int t = 0; t < 2; ++t) {
            // t is captured by value since the loop goes on changing it. The arrays are shared by
            // reference, but each thread uses only its own index, so no lock is needed.
            runs[t] = std::thread([&, t] {
                // An exception leaving a std::thread ends the whole program, so the error text is
                // kept and checked in the main thread.
                try {
                    Db& d = *conn[t];
                    // Each ticket is 25.35 + 12.5 x 0.8 = 35.35. Even rounds pay in cash and odd
                    // ones by WeChat, five of each.
                    for (int i = 0; i < 10; ++i)
                        postAt(d, ticketAt(tills[t], {line(1001005, 25.35, 1), line(1001001, 12.5, 1, 0.8)},
                                         Payment::single(i % 2 ? kWeChat : kCash, yuan("35.35"), yuan("35.35"))));
                    ShiftRules::beginClosing(d, tills[t], kNow);
                    closed[t] = ShiftRules::close(d, shifts[t], yuan("100"), kMethods, kNow);
                    // after the closing: the next shift
                    postAt(d, ticketAt(tills[t], {line(1001002, 7.5, 1)}));
                } catch (const DbError& e) {
                    failure[t] = e.text();
                }
            });
        }
        // Joining comes before any check: a failing QVERIFY returns from the test, and destroying
        // a thread that is still joinable would end the program.
        for (std::thread& r : runs)
            r.join();
        QVERIFY2(failure[0].isEmpty() && failure[1].isEmpty(), qPrintable(failure[0] + failure[1]));
        QVERIFY(shifts[0] != shifts[1]);
        for (int t = 0; t < 2; ++t) {
            QCOMPARE(closed[t].outcome, ShiftRules::Closed::Outcome::Closed);
            compare(closed[t].figures, expectedFrom(db, shifts[t], Money()));
            // One ticket from before the threads and ten from the loop; the one posted after
            // close() is not among them.
            QCOMPARE(closed[t].figures.tickets, 11);
            // 7.5 x (1 + t) and five cash tickets of 35.35
            QCOMPARE(closed[t].figures.cashExpected(), yuan("176.75") + Money::fromCents(750 * (1 + t)));
            // Looks for payments filed under this shift although the shift belongs to the other
            // terminal; there must be none.
            QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM payment p JOIN shift s ON s.id = p.shift_id "
                                              "WHERE s.terminal <> ? AND p.shift_id = ?"),
                           {tills[t].terminal, shifts[t]}),
                     0);
        }
        // Twelve tickets per till, one before, ten in the loop and one after, with a single
        // payment row each.
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM payment")), 24);
        // The ticket after each closing opened a new shift, so each till has one left open.
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM shift WHERE closed IS NULL")), 2);
        paymentsMatchTheLines(db);
    }

    void amountsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem"); // empty: read
        QTest::addColumn<qint64>("cents");
        QTest::newRow("whole") << "12" << "" << qint64(1200);
        // Spaces around the number are ignored, and 0.05 must become 5 cents exactly.
        QTest::newRow("two decimals") << " 0.05 " << "" << qint64(5);
        QTest::newRow("point at the end") << "3." << "" << qint64(300);
        QTest::newRow("empty") << "" << "请输入实点现金!" << qint64(0);
        QTest::newRow("letters") << "12a" << "实点现金只能输入数字!" << qint64(0);
        QTest::newRow("two points") << "1.2.3" << "实点现金只能输入数字!" << qint64(0);
        QTest::newRow("negative") << "-5" << "实点现金不能为负数!" << qint64(0);
        QTest::newRow("three decimals") << "1.234" << "实点现金最多两位小数(到分)!" << qint64(0);
        // The digits are fine, but the amount cannot be held as cents in 64 bits, so it gets its
        // own message instead of wrapping round.
        QTest::newRow("too large") << "99999999999999999999" << "实点现金的数目太大!" << qint64(0);
    }
    void amountsTyped()
    {
        QFETCH(QString, text);
        QFETCH(QString, problem);
        QFETCH(qint64, cents);
        QString said;
        // The second argument is the name of the field and is put into the message, so one
        // function can serve several input boxes.
        const auto m = Payment::readAmount(text, QStringLiteral("实点现金"), &said);
        QCOMPARE(said, problem);
        // A value comes back exactly when there is no message, so callers may test either one.
        QCOMPARE(bool(m), problem.isEmpty());
        if (m)
            QCOMPARE(qint64(m->cents()), cents);
    }

    void splits_data()
    {
        QTest::addColumn<QString>("shares"); // method=amount,...
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("result"); // the parts, or the problem
        // The methods other than cash are taken in full: 70.5 - 30 leaves 40.5 for cash, and 50
        // handed over gives 9.50 back.
        QTest::newRow("cash gives the change") << "现金=50,微信=30" << "70.5" << "现金 50.00-9.50|微信 30.00-0.00";
        QTest::newRow("exact, no cash") << "微信=30,银行卡=40.5" << "70.5" << "微信 30.00-0.00|银行卡 40.50-0.00";
        // A method with a share of 0 produces no part at all.
        QTest::newRow("empty share left out") << "现金=0,微信=70.5" << "70.5" << "微信 70.50-0.00";
        QTest::newRow("too little") << "现金=10,微信=30" << "70.5" << "各支付方式的金额合计 40.00元, 少于应收 70.50元!";
        // 80 by card is more than the 70.5 due, and the excess would have to come back out of the
        // card, so it is refused even though cash is in the split.
        QTest::newRow("card beyond its share")
            << "现金=10,银行卡=80" << "70.5" << "只有现金可以多收找零: 现金以外的金额合计 80.00元, 超过了应收 70.50元!";
        QTest::newRow("negative share") << "现金=80,微信=-1" << "70.5" << "微信的金额不能为负数!";
        // A negative due is a refund, which split() refuses even for a single cash share; the
        // tests build refunds with Payment::single().
        QTest::newRow("refund") << "现金=10" << "-10" << "退货退款只能选择一种支付方式, 不能组合支付!";
    }
    void splits()
    {
        QFETCH(QString, shares);
        QFETCH(QString, due);
        QFETCH(QString, result);
        QList<std::pair<QString, Money>> in;
        for (const QString& s : shares.split(u','))
            in.append({s.section(u'=', 0, 0), Money::parse(s.section(u'=', 1))});
        QString problem;
        const auto parts = Payment::split(in, Money::parse(due), &problem);
        QStringList got;
        if (parts) {
            // What split() accepts must also pass problemOf() for the same due, otherwise the
            // payment dialogue and the check could disagree.
            QVERIFY(Payment::problemOf(*parts, Money::parse(due)).isEmpty());
            for (const Part& p : *parts)
                got << p.method + u' ' + p.amount.text() + u'-' + p.change.text();
        }
        QCOMPARE(parts ? got.join(u'|') : problem, result);
    }

    // Payments that do not net to the due, or give change otherwise than in
    // cash, are refused by the posting rule: nothing of the ticket is stored.
    void badPaymentsStoreNothing_data()
    {
        // All rows pay a ticket of 25.35. Except for "short", the parts net to exactly that, so
        // each row is refused for its own reason and not for a wrong total.
        QTest::addColumn<Payment::Parts>("parts");
        QTest::newRow("short") << Payment::Parts{{kCash, yuan("10"), {}}};
        // 30 - 4.65 = 25.35 is the right net amount, but the change would come from a card.
        QTest::newRow("card gives change") << Payment::Parts{{kCard, yuan("30"), yuan("4.65")}};
        // 1 - 2 + 26.35 = 25.35: the total fits, yet cash would hand back more than it took in.
        QTest::newRow("change above what cash took") << Payment::Parts{{kCash, yuan("1"), yuan("2")}, {kWeChat, yuan("26.35"), {}}};
        QTest::newRow("a method twice") << Payment::Parts{{kWeChat, yuan("20"), {}}, {kWeChat, yuan("5.35"), {}}};
        // 35.35 - 10 = 25.35, mixing a refund into a sale.
        QTest::newRow("refund on a sale") << Payment::Parts{{kCash, yuan("35.35"), {}}, {kCard, yuan("-10"), {}}};
        QTest::newRow("no method") << Payment::Parts{{QString(), yuan("25.35"), {}}};
    }
    void badPaymentsStoreNothing()
    {
        QFETCH(Payment::Parts, parts);
        TestStore store;
        Db& db = store.db();
        fill(db);
        const SaleRules::Posted p = SaleRules::post(db, ticketAt(kTillA, {line(1001005, 25.35, 1)}, parts), kNow);
        QCOMPARE(p.outcome, Outcome::BadPayment);
        // The shift table is included because a refused ticket must not open a shift either.
        for (const char* table : {"list", "payment", "shift", "tempsale"})
            QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table)), 0);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM merchandise WHERE storage = 100")), 4);
    }

    void negativeCountStoresNothing()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        const qint64 shift = postAt(db, ticketAt(kTillA, {line(1001002, 7.5, 1)}));
        // A negative float is refused even though none has been recorded on this shift yet, and
        // the last check finds float_cents still at 0.
        QCOMPARE(ShiftRules::setFloat(db, kTillA, yuan("-1"), kNow), ShiftRules::FloatOutcome::Negative);
        // One cent below zero is enough to be refused; the shift stays open and can be closed
        // later with a proper count.
        QCOMPARE(ShiftRules::close(db, shift, yuan("-0.01"), kMethods, kNow).outcome,
                 ShiftRules::Closed::Outcome::NegativeCount);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM shift WHERE closed IS NULL AND float_cents = 0")), 1);
    }

    // The methods come from the settings text, cash always first.
    void methodsOfTheSetting()
    {
        // The text mixes ASCII and full-width commas. Names are trimmed, empty and repeated ones
        // dropped, 组合 is not taken as a method of its own, and cash moves from last place to
        // first.
        QCOMPARE(TillSettings::methodsOf(QStringLiteral("微信, 支付宝，会员卡,组合,微信,,现金")),
                 QStringList({kCash, kWeChat, kAlipay, QStringLiteral("会员卡")}));
        // An empty setting still leaves cash, so the list of methods never comes out empty.
        QCOMPARE(TillSettings::methodsOf(QString()), QStringList{kCash});
    }

    // A store of the first release takes the new tables at start-up; its
    // tickets, stored without payments, count as cash.
    void olderStoreReadsItsTicketsAsCash()
    {
        TestStore store;
        auto db = store.empty();
        makeDeliveredStore(*db);
        // The old layout must be in place before upgrade() runs; the returned list names what it
        // did, so the test can see that both tables were really added.
        const QStringList done = Schema::upgrade(*db);
        QVERIFY(done.contains(QStringLiteral("created table payment")));
        QVERIFY(done.contains(QStringLiteral("created table shift")));
        const QDate day(2020, 12, 15); // ticket 2012150001
        const Overview::DayFigures f = Overview::dayFigures(*db, day);
        // Makes sure the day has takings at all; with a zero total the comparisons that follow
        // would hold without proving anything.
        QVERIFY(f.net() != Money());
        QCOMPARE(f.methods.first().method, kCash);
        QCOMPARE(f.methods.first().net, f.net());
        for (int i = 1; i < f.methods.size(); ++i)
            QCOMPARE(f.methods[i].net, Money());
        // A return of goods an old ticket sold is refunded in cash unless picked otherwise.
        QCOMPARE(Payment::refundMethod(*db, 1001001), kCash);
        // A new ticket on the upgraded store: the day's card total is its own.
        db->exec(QStringLiteral("UPDATE merchandise SET storage = 5 WHERE id = 1001001"));
        // The goods had their stock set to 5 just before, so the sale cannot be refused for lack
        // of it. The card payment equals the price of 20, with no change.
        SaleRules::Ticket t = ticketAt(kTillA, {line(1001001, 20, 1)}, Payment::single(kCard, yuan("20"), {}));
        QCOMPARE(SaleRules::post(*db, t, QDateTime(day, QTime(18, 0))).outcome, Outcome::Stored);
        const Overview::DayFigures after = Overview::dayFigures(*db, day);
        // The cash total stays at the old tickets' amount: the new card payment does not change
        // how tickets without payment rows are counted.
        QCOMPARE(after.methods.first().net, f.net());
        QCOMPARE(after.methods[3].method, kCard);
        QCOMPARE(after.methods[3].net, yuan("20"));
        // The suggested refund method was cash before this sale and is card after it, so it
        // follows the payment now stored for these goods.
        QCOMPARE(Payment::refundMethod(*db, 1001001), kCard);
    }
};

// As the Q_OBJECT class lives in a .cpp, its moc output is included below, after the full class
// definition it refers to.
TESSELLA_TEST_MAIN(TestShiftRules)
#include "tst_shiftrules.moc"
