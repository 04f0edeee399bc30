#include "queries/salequery.h"
#include <cmath>

namespace SaleQuery {

namespace {
// The columns of tempsaleinfo, typed as the schema types them on each engine.
const char* kLiteColumns =
    "(\"销售单编号\" INTEGER, \"日期\" INTEGER, \"操作员\" TEXT, \"销售日期\" TIMESTAMP, \"数量\" REAL, \"折扣\" REAL, "
    "\"商品编号\" INTEGER, \"铺位编号\" INTEGER, \"商品名称\" TEXT, \"单价\" REAL, \"商家编号\" INTEGER, \"商家姓名\" TEXT)";
const char* kPgColumns =
    "(\"销售单编号\" bigint, \"日期\" integer, \"操作员\" varchar(20), \"销售日期\" timestamp, \"数量\" double precision, "
    "\"折扣\" double precision, \"商品编号\" integer, \"铺位编号\" integer, \"商品名称\" varchar(30), "
    "\"单价\" double precision, \"商家编号\" integer, \"商家姓名\" varchar(20))";

void create(Db& db)
{
    const bool pg = db.engine() == Engine::Postgres;
    db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 %2")
                .arg(table(), QString::fromUtf8(pg ? kPgColumns : kLiteColumns)));
}
} // namespace

QString table() { return QStringLiteral("saleinfo_snapshot"); }

void rebuild(Db& db)
{
    Transaction t(db);
    create(db);
    db.exec(QStringLiteral("DELETE FROM ") + table());
    // A looked-up value takes min(): an old store may hold a number twice.
    db.exec(QStringLiteral(
                "INSERT INTO %1 (\"销售单编号\", \"日期\", \"操作员\", \"销售日期\", \"数量\", \"折扣\", \"商品编号\", "
                "\"铺位编号\", \"商品名称\", \"单价\", \"商家编号\", \"商家姓名\") "
                "SELECT list.list_id, %2, list.\"operator\", list.\"date\", list.amount, list.discount, "
                "list.merchandise_id, %3, "
                "(SELECT min(m.\"name\") FROM merchandise m WHERE m.id = list.merchandise_id), "
                "COALESCE(list.price, (SELECT min(m.price) FROM merchandise m WHERE m.id = list.merchandise_id)), "
                "(SELECT min(ss.client_id) FROM ss WHERE ss.merchandise_id = list.merchandise_id), "
                "(SELECT min(c.\"name\") FROM client c WHERE c.id = "
                "(SELECT min(ss.client_id) FROM ss WHERE ss.merchandise_id = list.merchandise_id)) "
                "FROM list ORDER BY list.list_id")
                .arg(table(), db.truncInt(QStringLiteral("list.list_id / 10000")),
                     db.truncInt(QStringLiteral("list.merchandise_id / 1000"))));
    t.commit();
}

void clear(Db& db)
{
    create(db);
    db.exec(QStringLiteral("DELETE FROM ") + table());
}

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
        t.quantity = t.quantity + Money::fromDouble(amount);
        if (rows.kind(r, price) != ResultSet::Kind::Null)
            t.amount = t.amount + lineSubtotal(rows.number(r, price), amount, rows.number(r, discount));
    }
    return t;
}

} // namespace SaleQuery
