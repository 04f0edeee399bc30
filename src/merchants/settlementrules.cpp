#include "data/identifiers.h"
#include "data/gridstate.h"
#include "data/salelines.h"
#include "merchants/hirerules.h"
#include "merchants/leaserules.h"

namespace LeaseRules {

namespace {
// The stored lease of a grid, ready for settling or ending: Done, or why not.
Result checkPaidLease(Db& db, qint64 grid)
{
    const std::optional<LeaseState> lease = leaseOf(db, grid);
    if (!lease)
        return Result::NoSuchLease;
    return lease->paid ? Result::Done : Result::Unpaid;
}

// The tables that hold goods numbers, with the column that holds them. The
// sale lines are not among them: they move to the history first.
struct GoodsTable {
    const char* table;
    const char* column;
};
constexpr GoodsTable kGoodsTables[] = {{"ss", "merchandise_id"}, {"gm", "merchandise_id"}, {"merchandise", "id"}};
} // namespace

Money unsettledAmount(Db& db, qint64 grid)
{
    const auto [first, last] = Ids::goodsOfGrid(grid);
    const ResultSet r = db.query(QStringLiteral("SELECT coalesce(sum(coalesce(\"sum\", 0)), 0) FROM merchandise"
                                                " WHERE id BETWEEN ? AND ?"),
                                 {first, last});
    return Money::fromDouble(r.scalar().toDouble());
}

Result settle(Db& db, qint64 grid)
{
    Transaction t(db);
    const Result check = checkPaidLease(db, grid);
    if (check != Result::Done)
        return check;
    const auto [first, last] = Ids::goodsOfGrid(grid);
    // One statement over the stored counters: a ticket posted meanwhile is
    // either wholly in this period or wholly in the next. Empty counters are 0.
    db.exec(QStringLiteral("UPDATE merchandise SET allsale = coalesce(allsale, 0) + coalesce(sale, 0),"
                           " allsum = coalesce(allsum, 0) + coalesce(\"sum\", 0), sale = 0, \"sum\" = 0"
                           " WHERE id BETWEEN ? AND ?"),
            {first, last});
    t.commit();
    return Result::Done;
}

Result endLease(Db& db, qint64 grid, Money unsettled)
{
    Transaction t(db);
    const Result check = checkPaidLease(db, grid);
    if (check != Result::Done)
        return check;
    const auto [first, last] = Ids::goodsOfGrid(grid);
    // A ticket posted on another terminal lands wholly before the settlement
    // or after it, never half in its sums.
    db.lockRows(QStringLiteral("SELECT id FROM merchandise WHERE id BETWEEN ? AND ?"), {first, last});
    if (unsettledAmount(db, grid) != unsettled)
        return Result::ChangedMeanwhile;
    // The past stays as it was (the day's totals, statements, assistants'
    // sums) while the goods numbers become free for the next lease.
    SaleLines::keepLinesOf(db, first, last);
    for (const GoodsTable& g : kGoodsTables)
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 BETWEEN ? AND ?")
                    .arg(QLatin1String(g.table), QLatin1String(g.column)),
                {first, last});
    db.exec(QStringLiteral("DELETE FROM hire WHERE grid_id = ?"), {grid});
    db.exec(QStringLiteral("DELETE FROM tempsale"));
    db.exec(QStringLiteral("UPDATE grid SET state = ? WHERE id = ?"), {GridState::vacant(), grid});
    t.commit();
    return Result::Done;
}

} // namespace LeaseRules
