// Preparing the daily sales mail over a million sale lines and 1,000
// merchants, on both engines:
//   - loadDay (the day's lines of every merchant, then the merchants)
//     against the engine's own work: the same two statements stepped
//     through bare. Target 1.5x. Also shown against a plain SELECT of the
//     day's lines joined to their merchant and goods, and the day's rows of
//     list alone.
//   - tills posting tickets (SaleRules::post) on a second connection while
//     the mail's lines are read over and over on the first: every ticket
//     must be stored and none may wait more than a moment (kMoment).
// A miss fails the run.
//
//   bench_dailymail [rows]   the embedded engine, and the server when
//                            TESSELLA_BENCH_PG_HOST/_PORT name one
//                            (bench/run.sh dailymail starts one)
#include "barestepping.h"
#include "benchmeasure.h"
#include "cashier/salerules.h"
#include "data/salelines.h"
#include "data/identifiers.h"
#include "data/schema.h"
#include "data/tform_dm.h"
#include "mail/daylines.h"
#include "storegen.h"
#include <atomic>
#include <thread>

namespace {

constexpr char kName[] = "bench_dailymail";
constexpr qint64 kMoment = 1000; // ms a payment may wait at most

// The day's lines with what the mail shows, written plainly: the key on
// list_id finds the day, the merchant and goods name are joined.
const QString kJoinedDayLines = QStringLiteral(
    "SELECT ss.client_id, list.merchandise_id, merchandise.\"name\", list.amount FROM list "
    "JOIN ss ON ss.merchandise_id = list.merchandise_id JOIN merchandise ON merchandise.id = list.merchandise_id "
    "WHERE list.list_id BETWEEN ? AND ?");
const QString kDayRows = QStringLiteral("SELECT * FROM list WHERE list_id BETWEEN ? AND ?");
const QString kMerchants = QStringLiteral("SELECT id, \"name\", email FROM client ORDER BY id");

// One ticket of one goods each, spread over the goods.
SaleRules::Ticket ticketOf(const ResultSet& goods, int i)
{
    const int r = int((qint64(i) * 7919) % goods.rowCount());
    SaleRules::Ticket t;
    t.operatorName = QStringLiteral("收银员1");
    SaleRules::Line l;
    l.merchandiseId = goods.integer(r, 0);
    l.name = goods.text(r, QStringLiteral("name"));
    l.price = goods.number(r, 2);
    l.amount = 1;
    l.subtotal = lineSubtotal(l.price, l.amount, l.discount);
    t.lines << l;
    return t;
}

struct Payments {
    int stored = 0, failed = 0;
    qint64 longestMs = 0;
};

// Posts tickets on `till` until `done` is set (at least `least` of them).
Payments pay(Db& till, const ResultSet& goods, int& next, const std::atomic<bool>& done, int least)
{
    Payments p;
    QElapsedTimer t;
    for (int n = 0; n < least || !done; ++n) {
        t.start();
        try {
            const auto outcome = SaleRules::post(till, ticketOf(goods, next++)).outcome;
            if (outcome == SaleRules::Posted::Outcome::Stored)
                ++p.stored;
            else if (++p.failed == 1)
                std::printf("  payment refused (%d)\n", int(outcome));
        } catch (const DbError& e) {
            ++p.failed;
            std::printf("  payment failed: %s\n", qPrintable(e.text()));
        }
        p.longestMs = std::max(p.longestMs, t.elapsed());
    }
    return p;
}

// Tills post while another connection reads the mail's lines three times.
bool paymentsDuringTheRun(Db& db, const QDate& day)
{
    auto till = connectAgain(db, kName);
    const ResultSet goods = till->query(QStringLiteral("SELECT id, \"name\", price FROM merchandise ORDER BY id"));
    int next = 0;
    const std::atomic<bool> always(true);
    const Payments alone = pay(*till, goods, next, always, 20);

    std::atomic<bool> done(false);
    qint64 runMs = 0;
    std::thread mail([&] {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 3; ++i)
            loadDay(db, day);
        runMs = t.elapsed();
        done = true;
    });
    const Payments during = pay(*till, goods, next, done, 1);
    mail.join();
    std::printf("  payments alone: %d, longest %lld ms; during %lld ms of mail runs: %d stored, %d failed, "
                "longest %lld ms (target <= %lld ms)\n",
                alone.stored, static_cast<long long>(alone.longestMs), static_cast<long long>(runMs), during.stored,
                during.failed, static_cast<long long>(during.longestMs), static_cast<long long>(kMoment));
    const bool ok = during.failed == 0 && during.stored > 0 && during.longestMs <= kMoment;
    std::printf("  payments during the mail run %s\n", ok ? "ok" : "MISSED");
    return verdict("payments during the mail run, longest",
                   QByteArray::number(during.longestMs) + " ms, " + QByteArray::number(during.failed) + " failed",
                   "<= " + QByteArray::number(kMoment) + " ms, none failed", ok);
}

bool run(std::unique_ptr<Db> store, const char* engine, int rows)
{
    StoreGen::Sizes s;
    s.ticketsPerDay = 2500;
    s.linesPerTicket = 4;
    s.days = qMax(1, rows / (s.ticketsPerDay * s.linesPerTicket));
    s.grids = 2000; // two grids a merchant: 1,000 merchants
    s.goods = 10000;
    std::printf("%s, %lld sale lines, %d merchants\n", engine, static_cast<long long>(s.lines()), s.grids / 2);
    Schema::createStore(*store, QStringLiteral("x"));
    Db& db = *store;
    StoreGen::fill(db, s);
    const Ids::TicketRange day = Ids::ticketRange(s.lastDay, s.lastDay);

    // Taking turns, so none meets the colder cache.
    const QVariantList range{day.first, day.last};
    qint64 loadMs = -1, bareMs = -1, joinedMs = -1, rowsMs = -1;
    std::size_t merchants = 0, lines = 0;
    qint64 bareLines = 0, joinedLines = 0;
    for (int i = 0; i < 3; ++i) {
        keepFastest(loadMs, [&] {
            const std::vector<MerchantDay> days = loadDay(db, s.lastDay);
            merchants = days.size();
            lines = 0;
            for (const MerchantDay& m : days)
                lines += m.lines.size();
        });
        keepFastest(bareMs, [&] {
            BareStepping b, c;
            db.forEachRow(TForm_DM::mailLinesSql(db), SaleLines::twice(range), b);
            db.forEachRow(kMerchants, {}, c);
            bareLines = b.rows;
        });
        keepFastest(joinedMs, [&] {
            BareStepping b;
            db.forEachRow(kJoinedDayLines, range, b);
            joinedLines = b.rows;
        });
        keepFastest(rowsMs, [&] {
            BareStepping b;
            db.forEachRow(kDayRows, range, b);
        });
    }
    std::printf("  %zu merchants, %zu lines of the day (bare %lld, joined %lld)\n", merchants, lines,
                static_cast<long long>(bareLines), static_cast<long long>(joinedLines));
    const bool fast = check("preparing the day's mails", double(loadMs), double(bareMs), 1.5);
    std::printf("  (against the plain joined SELECT of the day's lines, %lld ms: %.2fx; the day's list rows alone, "
                "%lld ms: %.2fx)\n",
                static_cast<long long>(joinedMs), double(loadMs) / double(std::max<qint64>(1, joinedMs)),
                static_cast<long long>(rowsMs), double(loadMs) / double(std::max<qint64>(1, rowsMs)));
    const bool same = verdict("the mails' lines, counted", QByteArray::number(qint64(lines)),
                              "= " + QByteArray::number(bareLines) + " bare",
                              qint64(lines) == bareLines && bareLines == joinedLines);
    const bool paid = paymentsDuringTheRun(db, s.lastDay);
    return fast && paid && same;
}

} // namespace

int main(int argc, char** argv)
{
    return benchBothEngines(argc, argv, kName, "bench/run.sh dailymail", run);
}
