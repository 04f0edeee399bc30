// Closing a shift (交班) on a large store, on both engines: a store of
// storegen (a million sale lines of 100 days unless [rows] says otherwise),
// every ticket paid (cash with change, WeChat, Alipay, card, some split), in
// shifts of two tills a day, and 15 shifts (two days and the first till's
// part of a third) closed
//   - through ShiftRules::close (tills held, shift checked, figures, the
//     closing stored, in one transaction)
//   - against the same reads and writes done bare: in one transaction the
//     aggregate statements that give the figures and the same update of a
//     shift row, committed on the same connection (so with the same
//     synchronous setting: both wait for the disk alike),
// taking turns shift by shift. The bare closing writes into a twin row of
// the shift, which the rule then finds still open; both rows must end with
// the same figures.
// Target: the rule at most 1.5x the bare closing, the median of the 15
// pairs' ratios; a miss fails the run.
//
//   bench_closing [rows]         the embedded engine, and the server when
//                                TESSELLA_BENCH_PG_HOST/_PORT name one
//                                (bench/run.sh closing starts one)
#include "benchmeasure.h"
#include "cashier/shiftrules.h"
#include "data/identifiers.h"
#include "data/schema.h"
#include "storegen.h"

namespace {

const QStringList kMethods{QStringLiteral("现金"), QStringLiteral("微信"), QStringLiteral("支付宝"),
                           QStringLiteral("银行卡")};
constexpr int kShifts = 15;
constexpr qint64 kTwin = 1000000000; // the twin row of shift id is id + kTwin

// The shift of a ticket: two a day, serials up to 1000 at the first till.
const QString kShiftOf = QStringLiteral("(list_id / 10000) * 10 + CASE WHEN list_id % 10000 > 1000 THEN 1 ELSE 0 END");

// Every ticket's payment, made by the engine from the lines: its due in
// cents by one method, cash rounded up to the next 100 yuan with the change.
void payEveryTicket(Db& db, const QDateTime& opened)
{
    Transaction t(db);
    db.exec(QStringLiteral(
                "INSERT INTO payment (list_id, method, amount_cents, change_cents, shift_id) "
                "SELECT list_id, CASE list_id % 5 WHEN 2 THEN '微信' WHEN 3 THEN '支付宝' WHEN 4 THEN '银行卡' ELSE '现金' END, "
                "CASE WHEN list_id % 5 < 2 THEN (due / 10000 + 1) * 10000 ELSE due END, "
                "CASE WHEN list_id % 5 < 2 THEN (due / 10000 + 1) * 10000 - due ELSE 0 END, %1 "
                "FROM (SELECT list_id, CAST(sum(round(price * amount * discount * 100)) AS bigint) AS due FROM list "
                "GROUP BY list_id) tickets")
                .arg(kShiftOf));
    // Some cash tickets are split: a part by card besides.
    db.exec(QStringLiteral("INSERT INTO payment (list_id, method, amount_cents, change_cents, shift_id) "
                           "SELECT list_id, '银行卡', 100, 0, shift_id FROM payment WHERE list_id % 5 < 2 AND list_id % 7 = 0"));
    db.exec(QStringLiteral("INSERT INTO shift (id, terminal, \"operator\", opened, float_cents, cut, closed) "
                           "SELECT DISTINCT shift_id, CASE WHEN shift_id % 10 = 0 THEN '前台1' ELSE '前台2' END, "
                           "CASE WHEN shift_id % 10 = 0 THEN '收银员1' ELSE '收银员2' END, ?, 20000, ?, ? FROM payment"),
            {opened, opened, opened});
    t.commit();
}

// Shift `id` (and its twin row) of two whole days and the first till's
// part of a third, open; returns its tickets.
qint64 makeShift(Db& db, qint64 id, const QDate& firstDay, const QDateTime& opened)
{
    Transaction t(db);
    for (const qint64 row : {id, id + kTwin})
        db.exec(QStringLiteral("INSERT INTO shift (id, terminal, \"operator\", opened, float_cents) "
                               "VALUES (?, ?, ?, ?, ?)"),
                {row, QStringLiteral("前台9"), QStringLiteral("收银员9"), opened, 50000});
    const Ids::TicketRange whole = Ids::ticketRange(firstDay, firstDay.addDays(1));
    const qint64 third = Ids::firstTicketOf(firstDay.addDays(2));
    db.exec(QStringLiteral("UPDATE payment SET shift_id = ? WHERE list_id BETWEEN ? AND ? OR list_id BETWEEN ? AND ?"),
            {id, whole.first, whole.last, third, third + 999});
    t.commit();
    return db.query(QStringLiteral("SELECT count(DISTINCT list_id) FROM payment WHERE shift_id = ?"), {id})
        .scalar()
        .toLongLong();
}

// The figures' statements as ShiftRules::figures runs them, without the rule.
struct BareFigures {
    qint64 floatCents = 0, tickets = 0, sold = 0, returned = 0, cashNet = 0;
};
BareFigures bareFigures(Db& db, qint64 shift)
{
    BareFigures f;
    f.floatCents =
        db.query(QStringLiteral("SELECT float_cents FROM shift WHERE id = ?"), {shift}).scalar().toLongLong();
    const ResultSet tickets = db.query(
        QStringLiteral("SELECT count(*), coalesce(sum(CASE WHEN due > 0 THEN due ELSE 0 END), 0), "
                       "coalesce(sum(CASE WHEN due < 0 THEN -due ELSE 0 END), 0) FROM "
                       "(SELECT list_id, sum(amount_cents - change_cents) AS due FROM payment WHERE shift_id = ? "
                       "GROUP BY list_id) t"),
        {shift});
    f.tickets = tickets.integer(0, 0);
    f.sold = tickets.integer(0, 1);
    f.returned = tickets.integer(0, 2);
    const ResultSet byMethod = db.query(
        QStringLiteral("SELECT method, sum(CASE WHEN amount_cents > 0 THEN amount_cents ELSE 0 END), sum(change_cents), "
                       "sum(CASE WHEN amount_cents < 0 THEN -amount_cents ELSE 0 END) FROM payment WHERE shift_id = ? "
                       "GROUP BY method ORDER BY method"),
        {shift});
    for (int i = 0; i < byMethod.rowCount(); ++i)
        if (byMethod.text(i, QStringLiteral("method")) == kMethods[0])
            f.cashNet = byMethod.integer(i, 1) - byMethod.integer(i, 2) - byMethod.integer(i, 3);
    return f;
}

// A closing without the rule: the figures read, the closing written into
// the shift's twin row, committed.
void bareClose(Db& db, qint64 shift, qint64 countedCents, const QDateTime& now)
{
    Transaction t(db);
    const BareFigures f = bareFigures(db, shift);
    const qint64 expected = f.floatCents + f.cashNet;
    db.exec(QStringLiteral("UPDATE shift SET cut = coalesce(cut, ?), closed = ?, tickets = ?, sold_cents = ?, "
                           "returned_cents = ?, expected_cents = ?, counted_cents = ?, difference_cents = ? "
                           "WHERE id = ?"),
            {now, now, f.tickets, f.sold, f.returned, expected, countedCents, countedCents - expected, shift + kTwin});
    t.commit();
}

// The store's days with tickets of two tills (the first up to serial 1000):
// fewer tickets a day on a smaller store, the same 100 days.
StoreGen::Sizes sizesFor(int rows)
{
    StoreGen::Sizes s;
    s.ticketsPerDay = qBound(1, rows / (s.days * s.linesPerTicket), Ids::kMaxSerial);
    return s;
}

bool run(std::unique_ptr<Db> store, const char* engine, int rows)
{
    const StoreGen::Sizes sizes = sizesFor(rows);
    std::printf("%s, %lld sale lines\n", engine, static_cast<long long>(sizes.lines()));
    QElapsedTimer t;
    t.start();
    Schema::createStore(*store, QStringLiteral("x"));
    StoreGen::fill(*store, sizes);
    const QDateTime opened(sizes.firstDay(), QTime(8, 0));
    payEveryTicket(*store, opened);
    std::printf("  %-40s %8lld ms, %lld payments\n", "make the store and its payments", static_cast<long long>(t.elapsed()),
                static_cast<long long>(
                store->query(QStringLiteral("SELECT count(*) FROM payment")).scalar().toLongLong()));
    Db& db = *store;
    const Money counted = Money::fromCents(123456);
    TakingTurns turns;
    qint64 tickets = 0;
    for (int shift = 0; shift < kShifts; ++shift) {
        const qint64 id = 1000000000 + shift;
        const qint64 n = makeShift(db, id, sizes.firstDay().addDays(3 * shift), opened);
        bareFigures(db, id); // both meet the same warm cache
        ShiftRules::Closed c;
        turns.pair([&] { c = ShiftRules::close(db, id, counted, kMethods, QDateTime::currentDateTime()); },
                   [&] { bareClose(db, id, counted.cents(), QDateTime::currentDateTime()); });
        if (c.outcome != ShiftRules::Closed::Outcome::Closed || c.figures.tickets != n)
            qFatal("the shift was not closed whole");
        const ResultSet rows = db.query(QStringLiteral("SELECT tickets, expected_cents, difference_cents FROM shift "
                                                       "WHERE id IN (?, ?) ORDER BY id"),
                                        {id, id + kTwin});
        for (int col = 0; col < 3; ++col)
            if (rows.integer(0, col) != rows.integer(1, col))
                qFatal("the bare closing stored other figures than the rule");
        tickets += n;
    }
    std::printf("  %d shifts of %lld tickets on average\n", kShifts, static_cast<long long>(tickets / kShifts));
    return turns.check("closing a shift", 1.5);
}

} // namespace

int main(int argc, char** argv)
{
    return benchBothEngines(argc, argv, "bench_closing", "bench/run.sh closing", run);
}
