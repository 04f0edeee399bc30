#include "data/identifiers.h"
#include "data/gridstate.h"
#include "data/salelines.h"
#include "merchants/hirerules.h"
#include "merchants/leaserules.h"

namespace LeaseRules {

namespace {
// Tables that hold goods numbers, in the order the move re-points them.
struct GoodsLink {
    const char* table;
    const char* column;
};
constexpr GoodsLink kLinks[] = {{"gm", "merchandise_id"}, {"ss", "merchandise_id"}, {"list", "merchandise_id"}};
constexpr GoodsLink kAll[] = {
    {"merchandise", "id"}, {"gm", "merchandise_id"}, {"ss", "merchandise_id"}, {"list", "merchandise_id"}};

bool rangeInUse(Db& db, qint64 grid)
{
    const auto [first, last] = Ids::goodsOfGrid(grid);
    for (const GoodsLink& g : kAll) {
        const ResultSet r = db.query(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 BETWEEN ? AND ?")
                                         .arg(QLatin1String(g.table), QLatin1String(g.column)),
                                     {first, last});
        if (r.scalar().toLongLong() > 0)
            return true;
    }
    return false;
}

Result checkMove(Db& db, const Move& m)
{
    if (!leaseOf(db, m.from))
        return Result::NoSuchLease;
    if (m.to == m.from)
        return Result::SameGrid;
    const ResultSet g = db.query(QStringLiteral("SELECT state FROM grid WHERE id = ?") + db.forUpdate(), {m.to});
    if (g.isEmpty())
        return Result::NoSuchGrid;
    if (g.text(0, QStringLiteral("state")) != GridState::vacant())
        return Result::GridRented;
    if (!readRent(m.rent))
        return Result::BadRent;
    if (rangeInUse(db, m.to))
        return Result::RangeInUse;
    return Result::Done;
}

// Copies item `old` to number `now` and re-points its links and sale lines.
void moveItem(Db& db, qint64 old, qint64 now, qint64 grid)
{
    db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", \"type\", \"unit\", price, storage, sale, \"sum\", alarm,"
                           " indate, allsum, allsale, memotxt, discount)"
                           " SELECT ?, \"name\", \"type\", \"unit\", price, storage, sale, \"sum\", alarm, indate, allsum,"
                           " allsale, memotxt, discount FROM merchandise WHERE id = ?"),
            {now, old});
    for (const GoodsLink& l : kLinks)
        db.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(QLatin1String(l.table), QLatin1String(l.column)),
                {now, old});
    db.exec(QStringLiteral("UPDATE gm SET grid_id = ? WHERE merchandise_id = ?"), {grid, now});
}
} // namespace

Result moveLease(Db& db, const Move& m)
{
    Transaction t(db);
    const auto [first, last] = Ids::goodsOfGrid(m.from);
    // A ticket posted on another terminal lands wholly before the move or
    // finds its goods moved.
    db.lockRows(QStringLiteral("SELECT id FROM merchandise WHERE id BETWEEN ? AND ?"), {first, last});
    const Result check = checkMove(db, m);
    if (check != Result::Done)
        return check;
    // Taking the new grid first, and only while still vacant, lets one of two
    // moves onto it through; the other changes no row and writes nothing.
    db.exec(QStringLiteral("UPDATE grid SET state = ? WHERE id = ? AND state = ?"),
            {GridState::rented(), m.to, GridState::vacant()});
    if (db.changedRows() != 1)
        return Result::GridRented;
    const ResultSet goods = db.query(QStringLiteral("SELECT id FROM merchandise WHERE id BETWEEN ? AND ? ORDER BY id"),
                                     {first, last});
    for (int e = 0; e < goods.rowCount(); ++e)
        moveItem(db, goods.integer(e, 0), Ids::merchandiseNumber(m.to, e + 1), m.to);
    // What is left of the old range had no goods row: it leaves with them,
    // its sale lines into the history.
    SaleLines::keepLinesOf(db, first, last);
    for (const GoodsLink& g : kAll)
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 BETWEEN ? AND ?").arg(QLatin1String(g.table), QLatin1String(g.column)),
                {first, last});
    db.exec(QStringLiteral("UPDATE hire SET grid_id = ?, rent = coalesce(rent, 0) + ?, payed = ? WHERE grid_id = ?"),
            {m.to, *readRent(m.rent), m.paid ? QStringLiteral("是") : QStringLiteral("否"), m.from});
    db.exec(QStringLiteral("UPDATE grid SET state = ? WHERE id = ?"), {GridState::vacant(), m.from});
    t.commit();
    return Result::Done;
}

} // namespace LeaseRules
