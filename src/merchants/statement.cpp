#include "merchants/statement.h"
#include "data/identifiers.h"
#include "data/money.h"

namespace Statement {

namespace {

// The goods of one grid sold in the ticket range. The index on
// merchandise_id finds the grid's few goods' lines; the ticket range then
// filters them. The "+" keeps the embedded engine, which has no statistics,
// from walking every line of the period through the key on list_id instead.
const QString kLines = QStringLiteral(
    "SELECT l.list_id, l.\"date\", l.merchandise_id,"
    " (SELECT min(m.\"name\") FROM merchandise m WHERE m.id = l.merchandise_id), l.amount, l.price, l.discount"
    " FROM list l WHERE +l.list_id BETWEEN ? AND ? AND l.merchandise_id BETWEEN ? AND ?"
    " ORDER BY l.list_id, l.order_id");

const QString kCounters = QStringLiteral(
    "SELECT coalesce(sum(coalesce(allsum, 0)), 0), coalesce(sum(coalesce(\"sum\", 0)), 0)"
    " FROM merchandise WHERE id BETWEEN ? AND ?");

GridPart gridPart(Db& db, qint64 grid, const Ids::TicketRange& tickets)
{
    GridPart g;
    g.grid = grid;
    const Ids::GoodsRange goods = Ids::goodsOfGrid(grid);
    const ResultSet r = db.query(kLines, {tickets.first, tickets.last, goods.first, goods.last});
    for (int i = 0; i < r.rowCount(); ++i) {
        Line l;
        l.ticket = r.integer(i, 0);
        l.moment = ResultSet::toDateTime(r.value(i, 1));
        l.goods = r.integer(i, 2);
        l.goodsName = r.displayText(i, 3);
        l.quantity = r.number(i, 4);
        l.price = r.number(i, 5);
        l.discount = r.kind(i, 6) == ResultSet::Kind::Null ? 1.0 : r.number(i, 6);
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
    for (int i = 0; i < hire.rowCount(); ++i) {
        const qint64 grid = hire.integer(i, 0);
        s.leases.push_back({grid, hire.date(i, QStringLiteral("in_date")), hire.date(i, QStringLiteral("out_date")),
                            hire.number(i, 3), hire.text(i, QStringLiteral("payed")) == QStringLiteral("是")});
        GridPart g = gridPart(db, grid, Ids::ticketRange(from, to));
        s.quantity += g.quantity;
        s.amount = s.amount + g.amount;
        s.grids.push_back(std::move(g));
        const Ids::GoodsRange goods = Ids::goodsOfGrid(grid);
        const ResultSet c = db.query(kCounters, {goods.first, goods.last});
        s.settled = s.settled + Money::fromDouble(c.number(0, 0));
        s.unsettled = s.unsettled + Money::fromDouble(c.number(0, 1));
    }
    if (snapshot)
        snapshot->commit();
    return s;
}

const QString& linesSql() { return kLines; }
const QString& countersSql() { return kCounters; }

QString periodText(const QDate& from, const QDate& to)
{
    return from.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 至 ") + to.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace Statement
