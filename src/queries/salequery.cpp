/*
 * Composes the SQL of the sales listing and adds up its rows. lines() yields the flattened sale
 * lines, base() wraps them as a table, and upToTicket() gives a condition on that table whose one
 * value can come from lastTicket(). totals() works afterwards on the fetched rows and finds its
 * columns by their captions.
 */
#include "queries/salequery.h"
#include "data/salelines.h"
#include <algorithm>
#include <cmath>

namespace SaleQuery {

qint64 lastTicket(Db& db)
{
    // A lease ended after the last sale may have taken the last ticket's lines along.
    const ResultSet r = db.query(QStringLiteral("SELECT (SELECT max(list_id) FROM list), (SELECT max(list_id) FROM list_history)"));
    // max() over an empty table gives Null, which counts as 0 here, so two empty tables yield 0
    // and otherwise the higher number wins.
    return std::max(r.kind(0, 0) == ResultSet::Kind::Null ? 0 : r.integer(0, 0),
                    r.kind(0, 1) == ResultSet::Kind::Null ? 0 : r.integer(0, 1));
}

// Whole-number division takes the keys apart: ticket 2403150012 / 10000 gives day 240315, and
// goods 12034 / 1000 gives grid 12. UNION ALL matches columns by position, so keptListing() must
// deliver them in this same order.
QString lines(const Db& db)
{
    // A looked-up value takes min(): an old store may hold a number twice.
    return QStringLiteral(
               "SELECT list.list_id AS \"销售单编号\", %1 AS \"日期\", list.\"operator\" AS \"操作员\", "
               "list.\"date\" AS \"销售日期\", list.amount AS \"数量\", list.discount AS \"折扣\", "
               "list.merchandise_id AS \"商品编号\", %2 AS \"铺位编号\", "
               "(SELECT min(m.\"name\") FROM merchandise m WHERE m.id = list.merchandise_id) AS \"商品名称\", "
               "COALESCE(list.price, (SELECT min(m.price) FROM merchandise m WHERE m.id = list.merchandise_id)) "
               "AS \"单价\", "
               "(SELECT min(ss.client_id) FROM ss WHERE ss.merchandise_id = list.merchandise_id) AS \"商家编号\", "
               "(SELECT min(c.\"name\") FROM client c WHERE c.id = "
               "(SELECT min(ss.client_id) FROM ss WHERE ss.merchandise_id = list.merchandise_id)) AS \"商家姓名\" "
               "FROM list UNION ALL %3")
        .arg(db.truncInt(QStringLiteral("list.list_id / 10000")), db.truncInt(QStringLiteral("list.merchandise_id / 1000")),
             SaleLines::keptListing(db));
}

// The wrapping lets a condition use the Chinese column names and apply to both halves of the
// union.
QString base(const Db& db) { return QStringLiteral("SELECT * FROM (%1) AS saleinfo").arg(lines(db)); }

QString upToTicket() { return QStringLiteral("\"销售单编号\" <= ?"); }

Totals totals(const ResultSet& rows)
{
    Totals t;
    const int qty = rows.columnIndex(QStringLiteral("数量"));
    const int price = rows.columnIndex(QStringLiteral("单价"));
    const int discount = rows.columnIndex(QStringLiteral("折扣"));
    // Without one of the three columns both totals stay at their initial value.
    if (qty < 0 || price < 0 || discount < 0)
        return t;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const double amount = rows.number(r, qty);
        t.quantity = t.quantity + Money::fromDouble(amount);
        // The quantity above has already been counted, so a line of 3 pieces without a price adds
        // 3 to the quantity and nothing to the amount.
        if (rows.kind(r, price) != ResultSet::Kind::Null)
            t.amount = t.amount + lineSubtotal(rows.number(r, price), amount, rows.number(r, discount));
    }
    return t;
}

} // namespace SaleQuery
