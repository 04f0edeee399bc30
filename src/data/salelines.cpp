#include "data/salelines.h"
#include <algorithm>

namespace SaleLines {

QString overBoth(const QString& perTable)
{
    return perTable.arg(kLive) + QStringLiteral(" UNION ALL ") + perTable.arg(kHistory);
}

QVariantList twice(const QVariantList& params) { return params + params; }

QString keptListing(const Db& db)
{
    return QStringLiteral("SELECT h.list_id, %1, h.\"operator\", h.\"date\", h.amount, h.discount, h.merchandise_id, %2, "
                          "h.goods_name, h.price, h.client_id, h.client_name FROM list_history h")
        .arg(db.truncInt(QStringLiteral("h.list_id / 10000")), db.truncInt(QStringLiteral("h.merchandise_id / 1000")));
}

void keepLinesOf(Db& db, qint64 firstGoods, qint64 lastGoods)
{
    // min(): an old store may hold a number twice; both engines take the same row.
    db.exec(QStringLiteral(
                "INSERT INTO list_history (list_id, order_id, merchandise_id, amount, discount, \"date\", \"operator\", "
                "guider_id, price, client_id, client_name, goods_name) "
                "SELECT l.list_id, l.order_id, l.merchandise_id, l.amount, l.discount, l.\"date\", l.\"operator\", "
                "l.guider_id, l.price, owner.client_id, "
                "(SELECT min(c.\"name\") FROM client c WHERE c.id = owner.client_id), "
                "(SELECT min(m.\"name\") FROM merchandise m WHERE m.id = l.merchandise_id) "
                "FROM list l LEFT JOIN (SELECT merchandise_id, min(client_id) AS client_id FROM ss "
                "WHERE merchandise_id BETWEEN ? AND ? GROUP BY merchandise_id) owner "
                "ON owner.merchandise_id = l.merchandise_id "
                "WHERE l.merchandise_id BETWEEN ? AND ?"),
            {firstGoods, lastGoods, firstGoods, lastGoods});
    db.exec(QStringLiteral("DELETE FROM list WHERE merchandise_id BETWEEN ? AND ?"), {firstGoods, lastGoods});
}

qint64 highestTicket(Db& db, qint64 first, qint64 last)
{
    // A payment outlives its lines in a store whose lease ends deleted them,
    // and a ticket's recorded write names its number too. Goods numbers, the
    // other results a write records, have at most seven digits: below every
    // ticket day since 2001.
    const ResultSet rs = db.query(
        QStringLiteral("SELECT (SELECT max(list_id) FROM list WHERE list_id BETWEEN ? AND ?), "
                       "(SELECT max(list_id) FROM list_history WHERE list_id BETWEEN ? AND ?), "
                       "(SELECT max(list_id) FROM payment WHERE list_id BETWEEN ? AND ?), "
                       "(SELECT max(result) FROM write_once WHERE result BETWEEN ? AND ?)"),
        {first, last, first, last, first, last, first, last});
    qint64 highest = 0;
    for (int c = 0; c < 4; ++c)
        if (rs.kind(0, c) != ResultSet::Kind::Null)
            highest = std::max(highest, rs.integer(0, c));
    return highest;
}

} // namespace SaleLines
