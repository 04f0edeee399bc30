// Merchant statements over a million sale lines of two years and 1,000
// merchants (two grids each), on both engines: every merchant's statement
// for the last full month, against the engine's own time for the bare
// statements that produce its figures (merchant, leases, and per grid the
// sale lines and the counters), stepped through without keeping anything.
// The two take turns (program, bare, bare, program, ...), five pairs, so a
// change of the machine's load lands on both alike. Target: the median of
// the pairs' ratios at most 1.5x; a miss fails the run.
//
//   bench_statement [rows]   the embedded engine, and the server when
//                            TESSELLA_BENCH_PG_HOST/_PORT name one
//                            (bench/run.sh statement starts one)
#include "barestepping.h"
#include "benchmeasure.h"
#include "data/identifiers.h"
#include "data/schema.h"
#include "merchants/statement.h"
#include "storegen.h"

namespace {

constexpr int kMerchants = 1000;
constexpr int kPairs = 5;

struct Period {
    QDate from, to;
};

// The merchants' statements, one after the other; returns the sale lines read.
qint64 statements(Db& db, const Period& p)
{
    qint64 lines = 0;
    for (int m = 1; m <= kMerchants; ++m)
        for (const Statement::GridPart& g : Statement::load(db, m, p.from, p.to)->grids)
            lines += qint64(g.lines.size());
    return lines;
}

// The same statements, bare.
qint64 bareStatements(Db& db, const Period& p)
{
    BareStepping s;
    const Ids::TicketRange tickets = Ids::ticketRange(p.from, p.to);
    for (int m = 1; m <= kMerchants; ++m) {
        db.forEachRow(QStringLiteral("SELECT \"name\", email FROM client WHERE id = ?"), {m}, s);
        BareStepping grids;
        const ResultSet hire = db.query(QStringLiteral("SELECT grid_id, in_date, out_date, rent, payed FROM hire"
                                                       " WHERE client_id = ? ORDER BY grid_id"),
                                        {m});
        db.forEachRow(Statement::keptGridsSql(), {m, tickets.first, tickets.last}, s);
        for (int i = 0; i < hire.rowCount(); ++i) {
            const qint64 grid = hire.integer(i, 0);
            const Ids::GoodsRange range = Ids::goodsOfGrid(grid);
            const QVariantList goods = {range.first, range.last};
            db.forEachRow(Statement::linesSql(), Statement::linesParams(m, grid, true, tickets), s);
            db.forEachRow(Statement::countersSql(), goods, s);
        }
    }
    return s.rows;
}

bool run(std::unique_ptr<Db> store, const char* engine, int rows)
{
    StoreGen::Sizes s;
    s.days = 730;
    s.linesPerTicket = 2;
    s.ticketsPerDay = qBound(1, rows / (s.days * s.linesPerTicket), Ids::kMaxSerial);
    s.grids = 2 * kMerchants;
    s.goods = 20000;
    std::printf("%s, %lld sale lines over %d days, %d merchants\n", engine, static_cast<long long>(s.lines()), s.days,
                kMerchants);
    Schema::createStore(*store, QStringLiteral("x"));
    Db& db = *store;
    StoreGen::fill(db, s);

    const QDate month = s.lastDay.addMonths(-1);
    const Period p{QDate(month.year(), month.month(), 1), QDate(month.year(), month.month(), month.daysInMonth())};
    qint64 lines = 0;
    TakingTurns turns;
    for (int i = 0; i < kPairs; ++i)
        turns.pair([&] { lines = statements(db, p); }, [&] { bareStatements(db, p); });
    std::printf("  %d statements of %s: %lld sale lines\n", kMerchants,
                qPrintable(Statement::periodText(p.from, p.to)), static_cast<long long>(lines));
    std::printf("  per statement %.2f ms\n", turns.medianProgramMs() / kMerchants);
    return turns.check("statements (one merchant a month)", 1.5, 20);
}

} // namespace

int main(int argc, char** argv)
{
    return benchBothEngines(argc, argv, "bench_statement", "bench/run.sh statement", run);
}
