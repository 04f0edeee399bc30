// Posting sale tickets on a large store, on both engines: a store of a
// million sale lines and 10,000 goods (storegen), then 2,000 tickets of five
// lines each posted
//   - through SaleRules::post (number taken inside, checked counters, retry)
//   - as the same inserts and updates issued bare, one transaction a ticket,
//     with the number, the shift and every value computed beforehand
// taking turns ticket by ticket, so both meet the same store and caches.
// Target: the rule at most 1.5x the bare statements. Also times the sale
// window's lookup of one goods by number (the data module's
// ADOQuery_merchandise) and the next ticket number, target under 50 ms each.
//
//   bench_posting [tickets]        the embedded engine, and the server when
//                                  TESSELLA_BENCH_PG_HOST/_PORT name one
//                                  (bench/run.sh posting starts one)
#include "benchserver.h"
#include "cashier/salerules.h"
#include "data/identifiers.h"
#include "data/schema.h"
#include "data/sqlcipherdb.h"
#include "data/tform_dm.h"
#include "data/timezone.h"
#include "storegen.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kLines = 5;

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

void comparePosting(Db& db, int count)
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
    std::printf("  %-44s %8.0f ms = %.2fx the bare statements (target <= 1.5x)\n", "SaleRules::post", ruleNs / 1e6,
                bareNs ? double(ruleNs) / double(bareNs) : 0.0);
    if (refused)
        std::printf("  %d tickets refused by the rule\n", refused);
}

// First, mean and largest time of `runs` calls of f(i).
template <typename F>
void timeCalls(const char* what, int runs, F f)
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
    std::printf("  %-44s first %.2f ms, mean %.2f ms, largest %.2f ms (target < 50 ms)\n", what, first / 1e6,
                total / 1e6 / runs, largest / 1e6);
}

void timeLookups(TForm_DM& dm)
{
    Db& db = dm.db();
    const ResultSet ids = db.query(QStringLiteral("SELECT id FROM merchandise ORDER BY id"));
    Dataset& lookup = dm.dataset(QStringLiteral("ADOQuery_merchandise"));
    timeCalls("goods by number (ADOQuery_merchandise)", 200, [&](int i) {
        lookup.setSql(QStringLiteral("SELECT * FROM merchandise WHERE id = ?"),
                      {ids.integer((i * 7919) % ids.rowCount(), 0)});
        lookup.open(db);
        if (lookup.rows().rowCount() != 1)
            qFatal("goods not found");
    });
    timeCalls("SaleRules::nextTicketNumber", 200, [&](int) {
        if (!SaleRules::nextTicketNumber(db, QDate::currentDate()))
            qFatal("no ticket number left");
    });
}

void run(std::unique_ptr<Db> store, const char* engine, int tickets)
{
    StoreGen::Sizes sizes; // a million sale lines of 100 days, 10,000 goods
    std::printf("%s, %lld sale lines, %d goods, %d tickets of %d lines\n", engine,
                static_cast<long long>(sizes.lines()), sizes.goods, tickets, kLines);
    QElapsedTimer t;
    t.start();
    Schema::createStore(*store, QStringLiteral("x"));
    StoreGen::fill(*store, sizes);
    std::printf("  %-44s %8lld ms\n", "make the store", static_cast<long long>(t.elapsed()));
    TForm_DM dm(std::move(store));
    comparePosting(dm.db(), tickets);
    timeLookups(dm);
}

} // namespace

int main(int argc, char** argv)
{
    pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    const int tickets = argc > 1 ? std::atoi(argv[1]) : 2000;
    QTemporaryDir dir;
    run(std::make_unique<SqlCipherDb>(dir.filePath(QStringLiteral("bench.mdb")), QStringLiteral("bench"), true),
        "embedded engine (SQLCipher)", tickets);
    if (auto server = freshBenchServerStore(QStringLiteral("bench_posting"), "bench/run.sh posting"))
        run(std::move(server), "server (PostgreSQL)", tickets);
    return 0;
}
