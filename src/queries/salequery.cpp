#include "queries/salequery.h"
#include <cmath>

namespace SaleQuery {

namespace {
// Money::fromDouble without its decimal text where no half is near: a value
// whose hundredths lie clearly off .5 rounds to the nearest cent either way.
// A million lines' totals then cost milliseconds, not a second.
Money toCents(double value)
{
    const double scaled = value * 100.0;
    if (std::fabs(scaled) < 1e12) {
        const double frac = scaled - std::floor(scaled);
        if (std::fabs(frac - 0.5) > 1e-4)
            return Money::fromCents(std::llround(scaled));
    }
    return Money::fromDouble(value);
}

} // namespace

qint64 lastTicket(Db& db)
{
    return db.query(QStringLiteral("SELECT max(list_id) FROM list")).scalar().toLongLong();
}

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
               "FROM list")
        .arg(db.truncInt(QStringLiteral("list.list_id / 10000")), db.truncInt(QStringLiteral("list.merchandise_id / 1000")));
}

QString base(const Db& db) { return QStringLiteral("SELECT * FROM (%1) AS saleinfo").arg(lines(db)); }

QString upToTicket() { return QStringLiteral("\"销售单编号\" <= ?"); }

Totals totals(const ResultSet& rows)
{
    Totals t;
    const int qty = rows.columnIndex(QStringLiteral("数量"));
    const int price = rows.columnIndex(QStringLiteral("单价"));
    const int discount = rows.columnIndex(QStringLiteral("折扣"));
    if (qty < 0 || price < 0 || discount < 0)
        return t;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const double amount = rows.number(r, qty);
        t.quantity = t.quantity + toCents(amount);
        if (rows.kind(r, price) != ResultSet::Kind::Null)
            // price × amount × discount to the cent, halves to even: the sale window's subtotal.
            t.amount = t.amount + toCents(rows.number(r, price) * amount * rows.number(r, discount));
    }
    return t;
}

} // namespace SaleQuery
