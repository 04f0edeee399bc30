#include "merchants/statement.h"
#include "data/identifiers.h"
#include "data/money.h"
#include <set>

namespace Statement {

namespace {

// The goods of one grid sold in the ticket range: the live lines while he
// holds the grid, and the lines kept for him from his ended leases of it.
// The index on merchandise_id finds the grid's few goods' lines; the ticket
// range then filters them. The "+" keeps the embedded engine, which has no
// statistics, from walking every line of the period through the key on
// list_id instead. The kept lines are found through his merchant number.
const QString kLines = QStringLiteral(
    "SELECT l.list_id, l.order_id, l.\"date\", l.merchandise_id,"
    " (SELECT min(m.\"name\") FROM merchandise m WHERE m.id = l.merchandise_id), l.amount, l.price, l.discount"
    " FROM list l WHERE +l.list_id BETWEEN ? AND ? AND l.merchandise_id BETWEEN ? AND ?"
    " UNION ALL"
    " SELECT h.list_id, h.order_id, h.\"date\", h.merchandise_id, h.goods_name, h.amount, h.price, h.discount"
    " FROM list_history h WHERE h.client_id = ? AND h.list_id BETWEEN ? AND ? AND h.merchandise_id BETWEEN ? AND ?"
    " ORDER BY 1, 2");

// The grids of his ended leases with lines kept in the ticket range.
const QString kKeptGrids = QStringLiteral(
    "SELECT DISTINCT merchandise_id / 1000 FROM list_history WHERE client_id = ? AND list_id BETWEEN ? AND ?");

const QString kCounters = QStringLiteral(
    "SELECT coalesce(sum(coalesce(allsum, 0)), 0), coalesce(sum(coalesce(\"sum\", 0)), 0)"
    " FROM merchandise WHERE id BETWEEN ? AND ?");

GridPart gridPart(Db& db, qint64 merchant, qint64 grid, bool held, const Ids::TicketRange& tickets)
{
    GridPart g;
    g.grid = grid;
    const ResultSet r = db.query(kLines, linesParams(merchant, grid, held, tickets));
    for (int i = 0; i < r.rowCount(); ++i) {
        Line l;
        l.ticket = r.integer(i, 0);
        l.moment = ResultSet::toDateTime(r.value(i, 2));
        l.goods = r.integer(i, 3);
        l.goodsName = r.displayText(i, 4);
        l.quantity = r.number(i, 5);
        l.price = r.number(i, 6);
        l.discount = r.kind(i, 7) == ResultSet::Kind::Null ? 1.0 : r.number(i, 7);
        l.subtotal = lineSubtotal(l.price, l.quantity, l.discount);
        g.quantity += l.quantity;
        g.amount = g.amount + l.subtotal;
        g.lines.push_back(l);
    }
    return g;
}

} // namespace

bool Sheet::hasSales() const
{
    for (const GridPart& g : grids)
        if (!g.lines.empty())
            return true;
    return false;
}

bool validPeriod(const QDate& from, const QDate& to) { return from.isValid() && to.isValid() && from <= to; }

std::optional<qint64> findMerchant(Db& db, const QString& numberOrName)
{
    const QString key = numberOrName.trimmed();
    bool isNumber = false;
    const qint64 id = key.toLongLong(&isNumber);
    const ResultSet r = isNumber
        ? db.query(QStringLiteral("SELECT id FROM client WHERE id = ?"), {id})
        : db.query(QStringLiteral("SELECT min(id) FROM client WHERE \"name\" = ?"), {key});
    if (r.isEmpty() || r.kind(0, 0) == ResultSet::Kind::Null)
        return std::nullopt;
    return r.integer(0, 0);
}

std::optional<Sheet> load(Db& db, qint64 merchant, const QDate& from, const QDate& to)
{
    if (!validPeriod(from, to))
        return std::nullopt;
    // On the embedded engine a read transaction makes the parts one snapshot.
    // The server reads each statement at its own moment inside a transaction
    // too (read committed), so there it would only cost two round trips.
    std::optional<Transaction> snapshot;
    if (db.engine() == Engine::SqlCipher)
        snapshot.emplace(db);
    const ResultSet client =
        db.query(QStringLiteral("SELECT \"name\", email FROM client WHERE id = ?"), {merchant});
    if (client.isEmpty())
        return std::nullopt;
    Sheet s;
    s.merchant = merchant;
    s.name = client.displayText(0, 0);
    s.email = client.displayText(0, 1).trimmed();
    s.from = from;
    s.to = to;
    const ResultSet hire = db.query(QStringLiteral("SELECT grid_id, in_date, out_date, rent, payed FROM hire"
                                                   " WHERE client_id = ? ORDER BY grid_id"),
                                    {merchant});
    const Ids::TicketRange tickets = Ids::ticketRange(from, to);
    std::set<qint64> grids, held;
    for (int i = 0; i < hire.rowCount(); ++i) {
        const qint64 grid = hire.integer(i, 0);
        s.leases.push_back({grid, hire.date(i, QStringLiteral("in_date")), hire.date(i, QStringLiteral("out_date")),
                            hire.number(i, 3), hire.text(i, QStringLiteral("payed")) == QStringLiteral("是")});
        grids.insert(grid);
        held.insert(grid);
        const Ids::GoodsRange goods = Ids::goodsOfGrid(grid);
        const ResultSet c = db.query(kCounters, {goods.first, goods.last});
        s.settled = s.settled + Money::fromDouble(c.number(0, 0));
        s.unsettled = s.unsettled + Money::fromDouble(c.number(0, 1));
    }
    // A grid he left still shows what he sold there in the period.
    const ResultSet kept = db.query(kKeptGrids, {merchant, tickets.first, tickets.last});
    for (int i = 0; i < kept.rowCount(); ++i)
        grids.insert(kept.integer(i, 0));
    for (const qint64 grid : grids) {
        GridPart g = gridPart(db, merchant, grid, held.count(grid) > 0, tickets);
        s.quantity += g.quantity;
        s.amount = s.amount + g.amount;
        s.grids.push_back(std::move(g));
    }
    if (snapshot)
        snapshot->commit();
    return s;
}

const QString& linesSql() { return kLines; }
const QString& keptGridsSql() { return kKeptGrids; }

QVariantList linesParams(qint64 merchant, qint64 grid, bool held, const Ids::TicketRange& tickets)
{
    const Ids::GoodsRange goods = Ids::goodsOfGrid(grid);
    // The live lines of a grid he no longer holds are another tenant's: an
    // empty range reads none.
    const Ids::GoodsRange live = held ? goods : Ids::GoodsRange{1, 0};
    return {tickets.first, tickets.last, live.first, live.last, merchant, tickets.first, tickets.last, goods.first,
            goods.last};
}
const QString& countersSql() { return kCounters; }

QString periodText(const QDate& from, const QDate& to)
{
    return from.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 至 ") + to.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace Statement
