// Closing a shift (交班) on a large store, on both engines: the million-line
// store of storegen, every ticket paid (cash with change, WeChat, Alipay,
// card, some split), in shifts of two tills a day, and in each of three runs
// five shifts of 5,000 tickets closed
//   - through ShiftRules::close (tills held, figures, the closing stored, in
//     one transaction)
//   - against the bare aggregate statements that give the figures, run just
//     before on the same shift.
// Target: the rule at most 1.5x the bare statements, in each of three runs.
//
//   bench_closing                the embedded engine, and the server when
//                                TESSELLA_BENCH_PG_HOST/_PORT name one
//                                (bench/run.sh closing starts one)
#include "benchserver.h"
#include "cashier/shiftrules.h"
#include "data/identifiers.h"
#include "data/schema.h"
#include "data/sqlcipherdb.h"
#include "data/timezone.h"
#include "storegen.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

const QStringList kMethods{QStringLiteral("现金"), QStringLiteral("微信"), QStringLiteral("支付宝"),
                           QStringLiteral("银行卡")};
constexpr int kRuns = 3, kShiftsPerRun = 5;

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

// Shift `id` of 5,000 tickets: two whole days and the first till's part of
// a third, open.
qint64 makeShift(Db& db, qint64 id, const QDate& firstDay, const QDateTime& opened)
{
    Transaction t(db);
    db.exec(QStringLiteral("INSERT INTO shift (id, terminal, \"operator\", opened, float_cents) VALUES (?, ?, ?, ?, ?)"),
            {id, QStringLiteral("前台9"), QStringLiteral("收银员9"), opened, 50000});
    const Ids::TicketRange whole = Ids::ticketRange(firstDay, firstDay.addDays(1));
    const qint64 third = Ids::firstTicketOf(firstDay.addDays(2));
    db.exec(QStringLiteral("UPDATE payment SET shift_id = ? WHERE list_id BETWEEN ? AND ? OR list_id BETWEEN ? AND ?"),
            {id, whole.first, whole.last, third, third + 999});
    t.commit();
    return db.query(QStringLiteral("SELECT count(DISTINCT list_id) FROM payment WHERE shift_id = ?"), {id}).scalar().toLongLong();
}

// The figures' statements as ShiftRules::figures runs them, without the rule.
qint64 bareFigures(Db& db, qint64 shift)
{
    qint64 check = db.query(QStringLiteral("SELECT float_cents FROM shift WHERE id = ?"), {shift}).scalar().toLongLong();
    const ResultSet tickets = db.query(
        QStringLiteral("SELECT count(*), coalesce(sum(CASE WHEN due > 0 THEN due ELSE 0 END), 0), "
                       "coalesce(sum(CASE WHEN due < 0 THEN -due ELSE 0 END), 0) FROM "
                       "(SELECT list_id, sum(amount_cents - change_cents) AS due FROM payment WHERE shift_id = ? "
                       "GROUP BY list_id) t"),
        {shift});
    const ResultSet byMethod = db.query(
        QStringLiteral("SELECT method, sum(CASE WHEN amount_cents > 0 THEN amount_cents ELSE 0 END), sum(change_cents), "
                       "sum(CASE WHEN amount_cents < 0 THEN -amount_cents ELSE 0 END) FROM payment WHERE shift_id = ? "
                       "GROUP BY method ORDER BY method"),
        {shift});
    check += tickets.integer(0, 0) + byMethod.rowCount();
    return check;
}

void run(std::unique_ptr<Db> store, const char* engine)
{
    StoreGen::Sizes sizes; // a million sale lines of 100 days
    std::printf("%s, %lld sale lines, shifts of 5,000 tickets\n", engine, static_cast<long long>(sizes.lines()));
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
    // A single closing takes milliseconds, so each run closes five shifts
    // and sums the times, taking turns shift by shift.
    int shift = 0;
    for (int r = 0; r < kRuns; ++r) {
        qint64 bareNs = 0, ruleNs = 0, tickets = 0;
        for (int k = 0; k < kShiftsPerRun; ++k, ++shift) {
            const qint64 id = 1000000000 + shift;
            const qint64 n = makeShift(db, id, sizes.firstDay().addDays(3 * shift), opened);
            bareFigures(db, id); // both meet the same warm cache
            t.start();
            bareFigures(db, id);
            bareNs += t.nsecsElapsed();
            t.start();
            const ShiftRules::Closed c =
                ShiftRules::close(db, id, Money::fromCents(123456), kMethods, QDateTime::currentDateTime());
            ruleNs += t.nsecsElapsed();
            if (c.outcome != ShiftRules::Closed::Outcome::Closed || c.figures.tickets != n)
                qFatal("the shift was not closed whole");
            tickets += n;
        }
        std::printf("  run %d: %d shifts of %lld tickets, bare statements %6.2f ms, ShiftRules::close %6.2f ms a shift "
                    "= %.2fx (target <= 1.5x)\n",
                    r + 1, kShiftsPerRun, static_cast<long long>(tickets / kShiftsPerRun), bareNs / 1e6 / kShiftsPerRun,
                    ruleNs / 1e6 / kShiftsPerRun, double(ruleNs) / double(bareNs));
    }
}

} // namespace

int main(int argc, char** argv)
{
    pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    run(std::make_unique<SqlCipherDb>(dir.filePath(QStringLiteral("bench.mdb")), QStringLiteral("bench"), true),
        "embedded engine (SQLCipher)");
    if (auto server = freshBenchServerStore(QStringLiteral("bench_closing"), "bench/run.sh closing"))
        run(std::move(server), "server (PostgreSQL)");
    return 0;
}
