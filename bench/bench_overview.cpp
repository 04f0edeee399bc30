// Opening the shop overview for one day on a store of a million sale lines
// over two years, on both engines: Overview::load (the day's figures, the 30
// days, the month's top ten merchants and the three counts) against the
// engine's own time for the bare aggregate statements that give the same
// figures (sums of each line's price x amount x discount rounded to the
// cent by the engine, grouped by day and merchant).
// Target 1.5x; a miss fails the run.
//
//   bench_overview [rows]   the embedded engine, and the server when
//                           TESSELLA_BENCH_PG_HOST/_PORT name one
//                           (bench/run.sh overview starts one)
#include "barestepping.h"
#include "data/gridstate.h"
#include "benchmeasure.h"
#include "data/identifiers.h"
#include "data/schema.h"
#include "goods/stockrules.h"
#include "merchants/hirerules.h"
#include "queries/overview.h"
#include "storegen.h"

namespace {

// A line's subtotal in cents as the engine rounds it by itself: the
// figures are sums of rounded subtotals. The unrounded product is measured
// too, for comparison.
const QString kRounded = QStringLiteral("round(price * amount * discount * 100)");
const QString kProduct = QStringLiteral("price * amount * discount");

// The engine's own work for the overview's figures, stepped through.
std::vector<BoundSql> bareStatements(const QDate& day, const QString& subtotal)
{
    const QDate first = day.addDays(1 - Overview::kChartDays), month(day.year(), day.month(), 1);
    const BoundSql alarm = StockRules::alarmList();
    return {
        {QStringLiteral("SELECT count(DISTINCT list_id), count(*), sum(CASE WHEN amount > 0 THEN %1 END), "
                        "sum(CASE WHEN amount < 0 THEN %1 END) FROM list WHERE list_id BETWEEN ? AND ?").arg(subtotal),
         {Ids::firstTicketOf(day), Ids::lastTicketOf(day)}},
        {QStringLiteral("SELECT list_id / 10000, sum(%1) FROM list WHERE list_id BETWEEN ? AND ? "
                        "GROUP BY list_id / 10000").arg(subtotal),
         {Ids::firstTicketOf(first), Ids::lastTicketOf(day)}},
        {QStringLiteral("SELECT ss.client_id, sum(%1) FROM list "
                        "JOIN ss ON ss.merchandise_id = list.merchandise_id WHERE list.list_id BETWEEN ? AND ? "
                        "GROUP BY ss.client_id ORDER BY 2 DESC LIMIT 10").arg(subtotal),
         {Ids::firstTicketOf(month), Ids::lastTicketOf(month.addMonths(1).addDays(-1))}},
        {QStringLiteral("SELECT count(*) FROM client, hire WHERE hire.out_date <= ? AND client.id = hire.client_id"),
         {day.addDays(Overview::kExpiryDays)}},
        {QStringLiteral("SELECT count(*) FROM (%1) alarm").arg(alarm.sql), alarm.params},
        {QStringLiteral("SELECT count(*) FROM (%1) vacant").arg(HireRules::vacantGridsSql()), {GridState::vacant()}},
    };
}

bool run(std::unique_ptr<Db> store, const char* engine, int rows)
{
    StoreGen::Sizes s;
    s.days = 730;
    s.linesPerTicket = 4;
    s.ticketsPerDay = qBound(1, rows / (s.days * s.linesPerTicket), Ids::kMaxSerial);
    s.grids = 2000; // two a merchant: 1,000 merchants
    s.goods = 20000;
    std::printf("%s, %lld sale lines\n", engine, static_cast<long long>(s.lines()));
    Schema::createStore(*store, QStringLiteral("x"));
    Db& db = *store;
    StoreGen::fill(db, s);
    const QDate day = s.lastDay;

    // The three are timed in turn, five rounds, each keeping its fastest, so
    // the server's own work after the bulk load (and the other work of a
    // shared machine) weighs on all of them alike.
    Overview::Page page;
    const std::vector<BoundSql> rounded = bareStatements(day, kRounded), products = bareStatements(day, kProduct);
    const auto stepAll = [&db](const std::vector<BoundSql>& statements) {
        for (const BoundSql& st : statements) {
            BareStepping sink;
            db.forEachRow(st.sql, st.params, sink);
        }
    };
    qint64 loadMs = -1, roundedMs = -1, productMs = -1;
    for (int i = 0; i < 5; ++i) {
        keepFastest(loadMs, [&] { page = Overview::load(db, day, day); });
        keepFastest(roundedMs, [&] { stepAll(rounded); });
        keepFastest(productMs, [&] { stepAll(products); });
    }
    const bool ok = check("opening the overview", double(loadMs), double(roundedMs), 1.5);
    std::printf("  (against the unrounded products: %.2fx)\n", double(loadMs) / double(std::max<qint64>(1, productMs)));
    std::printf("  (day %lld ms, 30 days %lld ms, merchants %lld ms, counts %lld ms)\n",
                static_cast<long long>(fastestMs(5, [&] { Overview::dayFigures(db, day); })),
                static_cast<long long>(fastestMs(5, [&] { Overview::recentDays(db, day); })),
                static_cast<long long>(fastestMs(5, [&] { Overview::topMerchants(db, day); })),
                static_cast<long long>(fastestMs(5, [&] { Overview::counts(db, day); })));
    const qint64 rawMs = fastestMs(5, [&] {
        BareStepping sink;
        db.forEachRow(QStringLiteral("SELECT list_id, amount, discount, price FROM list WHERE list_id BETWEEN ? AND ?"),
                      {Ids::firstTicketOf(day.addDays(1 - Overview::kChartDays)), Ids::lastTicketOf(day)}, sink);
    });
    std::printf("  (the 30 days' lines stepped bare: %lld ms)\n", static_cast<long long>(rawMs));

    const Overview::DayFigures& f = page.figures;
    std::printf("  %s: %lld tickets, %lld lines, sold %s, returned %s, net %s\n",
                qPrintable(day.toString(Qt::ISODate)), static_cast<long long>(f.tickets),
                static_cast<long long>(f.lines), qPrintable(f.sold.text()), qPrintable(f.returned.text()),
                qPrintable(f.net().text()));
    Money days;
    for (const Overview::DayNet& d : page.days)
        days = days + d.net;
    std::printf("  30 days net %s; top merchant %lld (%s) %s; expiring %lld, restock %lld, vacant %lld\n",
                qPrintable(days.text()), static_cast<long long>(page.merchants.value(0).merchant),
                qPrintable(page.merchants.value(0).name), qPrintable(page.merchants.value(0).net.text()),
                static_cast<long long>(page.counts.expiring), static_cast<long long>(page.counts.restock),
                static_cast<long long>(page.counts.vacant));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    return benchBothEngines(argc, argv, "bench_overview", "bench/run.sh overview", run);
}
