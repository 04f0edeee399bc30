// Preparing the daily sales mail over a million sale lines and 1,000
// merchants, on both engines: loadDay (the snapshot refilled and the day's
// lines of every merchant read, in one transaction) against the engine's own
// work, the same refill statement and one SELECT of the day's lines stepped
// through. Target 1.5x; a miss fails the run.
//
//   bench_dailymail [rows]   the embedded engine, and the server when
//                            TESSELLA_BENCH_PG_HOST/_PORT name one
//                            (bench/run_dailymail.sh starts one)
#include "barestepping.h"
#include "benchmeasure.h"
#include "data/schema.h"
#include "mail/daylines.h"
#include "storegen.h"

namespace {

// The bare refill: the snapshot's columns in their declared order, the
// looked-up values as the mail's refill takes them.
QString refill(const Db& db)
{
    return QStringLiteral(
               "INSERT INTO tempsaleinfo SELECT list.list_id, %1, list.\"operator\", list.\"date\", list.amount, "
               "list.discount, list.merchandise_id, %2, "
               "(SELECT min(merchandise.\"name\") FROM merchandise WHERE merchandise.id = list.merchandise_id), "
               "(SELECT min(merchandise.price) FROM merchandise WHERE merchandise.id = list.merchandise_id), "
               "(SELECT min(ss.client_id) FROM ss WHERE ss.merchandise_id = list.merchandise_id), "
               "(SELECT min(client.\"name\") FROM client, ss WHERE ss.merchandise_id = list.merchandise_id "
               "AND client.id = ss.client_id) FROM list")
        .arg(db.truncInt(QStringLiteral("list.list_id / 10000")), db.truncInt(QStringLiteral("list.merchandise_id / 1000")));
}

const QString kDayLines = QStringLiteral(
    "SELECT \"商家编号\", \"铺位编号\", \"商品名称\", \"数量\" FROM tempsaleinfo WHERE \"日期\" = ? "
    "AND \"商家编号\" IS NOT NULL ORDER BY \"商家编号\", \"铺位编号\", \"商品名称\"");

qint64 bareMs(Db& db, const QDate& day, qint64* rows)
{
    return fastestMs(2, [&] {
        BareStepping s;
        Transaction tx(db);
        db.exec(QStringLiteral("DELETE FROM tempsaleinfo"));
        db.exec(refill(db));
        db.forEachRow(kDayLines, {dateNumber(day)}, s);
        tx.commit();
        *rows = s.rows;
    });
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

    qint64 bestLoad = -1;
    std::size_t merchants = 0, lines = 0;
    for (int i = 0; i < 2; ++i) {
        std::vector<MerchantDay> days;
        keepFastest(bestLoad, [&] { days = loadDay(db, s.lastDay); });
        merchants = days.size();
        lines = 0;
        for (const MerchantDay& m : days)
            lines += m.lines.size();
    }
    qint64 bareRows = 0;
    const qint64 base = bareMs(db, s.lastDay, &bareRows);
    std::printf("  %zu merchants, %zu lines of the day (bare %lld)\n", merchants, lines, static_cast<long long>(bareRows));
    const bool fast = check("preparing the day's mails", double(bestLoad), double(base), 1.5);
    if (qint64(lines) != bareRows)
        std::printf("  the mails' lines differ from the bare count: MISSED\n");
    return fast && qint64(lines) == bareRows;
}

} // namespace

int main(int argc, char** argv)
{
    return benchBothEngines(argc, argv, "bench_dailymail", "bench/run_dailymail.sh", run);
}
