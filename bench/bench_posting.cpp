// Posting sale tickets on a large store, on both engines: a store of a
// million sale lines and 10,000 goods (storegen), then 2,000 tickets of five
// lines each posted
//   - through SaleRules::post (number taken inside, checked counters, retry)
//   - as the same inserts and updates issued bare, one transaction a ticket,
//     with the number, the shift and every value computed beforehand
// taking turns ticket by ticket, so both meet the same store and caches.
// Target: the rule at most 1.5x the bare statements. Also times what the
// sale window looks up while a ticket is typed (SaleLookups: goods by number
// and by name) and the next ticket number, 200 calls each: target under
// 50 ms at the first call and on average. A miss fails the run.
//
//   bench_posting [rows] [tickets]   the embedded engine, and the server when
//                                    TESSELLA_BENCH_PG_HOST/_PORT name one
//                                    (bench/run.sh posting starts one)
#include "benchmeasure.h"
#include "cashier/salelookups.h"
#include "cashier/salerules.h"
#include "data/identifiers.h"
#include "data/schema.h"
#include "storegen.h"

namespace {

constexpr int kLines = 5;
constexpr double kLookupMs = 50;
int g_tickets = 2000;

const QString kCounters = QStringLiteral(
    "UPDATE merchandise SET storage = storage - ?, sale = sale + ?, \"sum\" = \"sum\" + ? WHERE id = ?");
const QString kListRow = QStringLiteral(
    "INSERT INTO list (list_id, order_id, merchandise_id, amount, discount, \"date\", \"operator\", guider_id, price) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
const QString kPaymentRow = QStringLiteral(
    "INSERT INTO payment (list_id, method, amount_cents, change_cents, shift_id) VALUES (?, ?, ?, ?, ?)");
const QString kReceiptRow = QStringLiteral(
    "INSERT INTO tempsale (order_id, id, \"name\", \"unit\", price, amount, discount, xj) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");

// Tickets of five distinct goods each, spread over all goods of the store.
QList<SaleRules::Ticket> makeTickets(Db& db, int count)
{
    const ResultSet goods =
        db.query(QStringLiteral("SELECT id, \"name\", \"unit\", price, discount FROM merchandise ORDER BY id"));
    const int n = goods.rowCount();
    QList<SaleRules::Ticket> tickets;
    for (int i = 0; i < count; ++i) {
        SaleRules::Ticket t;
        t.operatorName = QStringLiteral("收银员1");
        t.guider = QStringLiteral("0%1").arg(1 + i % 9);
        for (int k = 0; k < kLines; ++k) {
            const int r = int((qint64(i) * 7919 + qint64(k) * (n / kLines)) % n);
            SaleRules::Line l;
            l.merchandiseId = goods.integer(r, 0);
            l.name = goods.text(r, QStringLiteral("name"));
            l.unit = goods.text(r, QStringLiteral("unit"));
            l.price = goods.number(r, 3);
            l.discount = goods.number(r, 4);
            l.amount = 1 + (i + k) % 2;
            l.subtotal = lineSubtotal(l.price, l.amount, l.discount);
            t.lines << l;
        }
        tickets << t;
    }
    return tickets;
}

// The rule's statements without the rule: values known, nothing checked.
void postBare(Db& db, const SaleRules::Ticket& t, qint64 number, const QDateTime& now)
{
    Transaction tx(db);
    db.exec(QStringLiteral("DELETE FROM tempsale"));
    for (int i = 0; i < t.lines.size(); ++i) {
        const SaleRules::Line& l = t.lines[i];
        const double sum = l.subtotal.toDouble();
        db.exec(kCounters, {l.amount, l.amount, sum, l.merchandiseId});
        db.exec(kListRow, {number, i + 1, l.merchandiseId, l.amount, l.discount, now, t.operatorName, t.guider, l.price});
        db.exec(kReceiptRow, {i + 1, l.merchandiseId, l.name, l.unit, l.price, l.amount, l.discount, sum});
    }
    // Paid in cash, exactly, in a shift known beforehand.
    db.exec(kPaymentRow, {number, QStringLiteral("现金"), qint64(t.due().cents()), qint64(0), qint64(1)});
    tx.commit();
}

bool comparePosting(Db& db, int count)
{
    const QList<SaleRules::Ticket> tickets = makeTickets(db, count);
    // The bare tickets take tomorrow's numbers, so the rule finds today's
    // range as a cashier would: its own tickets only.
    const qint64 bareFirst = Ids::firstTicketOf(QDate::currentDate().addDays(1));
    qint64 ruleNs = 0, bareNs = 0;
    int refused = 0;
    QElapsedTimer t;
    for (int i = 0; i < count; ++i) {
        const QDateTime now = QDateTime::currentDateTime();
        for (int turn = 0; turn < 2; ++turn) { // who goes first alternates
            t.start();
            if ((i + turn) % 2 == 0) {
                refused += SaleRules::post(db, tickets[i], now).outcome != SaleRules::Posted::Outcome::Stored;
                ruleNs += t.nsecsElapsed();
            } else {
                postBare(db, tickets[i], bareFirst + i, now);
                bareNs += t.nsecsElapsed();
            }
        }
    }
    std::printf("  %-44s %8.0f ms (%.2f ms a ticket)\n", "bare statements", bareNs / 1e6, bareNs / 1e6 / count);
    const double ratio = bareNs ? double(ruleNs) / double(bareNs) : 0.0;
    const bool fast = ratio <= 1.5;
    std::printf("  %-44s %8.0f ms = %.2fx the bare statements (target <= 1.5x) %s\n", "SaleRules::post", ruleNs / 1e6,
                ratio, fast ? "ok" : "MISSED");
    if (refused)
        std::printf("  %d tickets refused by the rule: MISSED\n", refused);
    const bool stored = verdict("tickets stored by the rule",
                                QByteArray::number(count - refused) + " of " + QByteArray::number(count), "all",
                                refused == 0);
    return verdict("posting a ticket", ratioText(ratio), atMostText(1.5), fast) && stored;
}

// First, mean and largest time of `runs` calls of f(i); the first call and
// the mean must stay under kLookupMs (the largest is shown: on a shared
// machine one call may lose the processor for a while).
template <typename F>
bool timeCalls(const char* what, int runs, F f)
{
    QElapsedTimer t;
    qint64 first = 0, total = 0, largest = 0;
    for (int i = 0; i < runs; ++i) {
        t.start();
        f(i);
        const qint64 ns = t.nsecsElapsed();
        if (i == 0)
            first = ns;
        total += ns;
        largest = qMax(largest, ns);
    }
    const double firstMs = first / 1e6, meanMs = total / 1e6 / runs;
    const bool ok = firstMs < kLookupMs && meanMs < kLookupMs;
    std::printf("  %-44s first %.2f ms, mean %.2f ms, largest %.2f ms (target < %.0f ms) %s\n", what, firstMs, meanMs,
                largest / 1e6, kLookupMs, ok ? "ok" : "MISSED");
    return verdict(what, QByteArray::number(std::max(firstMs, meanMs), 'f', 2) + " ms",
                   "< " + QByteArray::number(kLookupMs) + " ms", ok);
}

bool timeLookups(Db& db)
{
    const ResultSet goods = db.query(QStringLiteral("SELECT id, \"name\" FROM merchandise ORDER BY id"));
    const auto row = [&](int i) { return (i * 7919) % goods.rowCount(); };
    bool ok = timeCalls("goods by number (SaleLookups::goodsById)", 200, [&](int i) {
        if (!SaleLookups::goodsById(db, goods.integer(row(i), 0)))
            qFatal("goods not found");
    });
    ok &= timeCalls("goods by name (SaleLookups::goodsByName)", 200, [&](int i) {
        if (!SaleLookups::goodsByName(db, goods.text(row(i), QStringLiteral("name"))))
            qFatal("goods not found");
    });
    ok &= timeCalls("SaleRules::nextTicketNumber", 200, [&](int) {
        if (!SaleRules::nextTicketNumber(db, QDate::currentDate()))
            qFatal("no ticket number left");
    });
    return ok;
}

bool run(std::unique_ptr<Db> store, const char* engine, int rows)
{
    StoreGen::Sizes sizes; // 100 days, 10,000 goods
    sizes.ticketsPerDay = qBound(1, rows / (sizes.days * sizes.linesPerTicket), Ids::kMaxSerial);
    std::printf("%s, %lld sale lines, %d goods, %d tickets of %d lines\n", engine,
                static_cast<long long>(sizes.lines()), sizes.goods, g_tickets, kLines);
    QElapsedTimer t;
    t.start();
    Schema::createStore(*store, QStringLiteral("x"));
    StoreGen::fill(*store, sizes);
    std::printf("  %-44s %8lld ms\n", "make the store", static_cast<long long>(t.elapsed()));
    const bool posted = comparePosting(*store, g_tickets);
    return timeLookups(*store) && posted;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2)
        g_tickets = std::max(1, std::atoi(argv[2]));
    return benchBothEngines(argc, argv, "bench_posting", "bench/run.sh posting", run);
}
