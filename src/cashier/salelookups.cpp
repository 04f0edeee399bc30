/*
 * Looks up goods and assistants for the ticket being typed; the two goods lookups share one column
 * list and one row reader, so both fill Goods alike, and no match gives nullopt.
 */
#include "cashier/salelookups.h"

namespace SaleLookups {

namespace {
// The trailing space matters: each caller appends its WHERE clause directly.
const QString kGoodsColumns = QStringLiteral("SELECT id, \"name\", \"unit\", price, storage, discount FROM merchandise ");

std::optional<Goods> first(const ResultSet& rs)
{
    if (rs.isEmpty())
        return std::nullopt;
    Goods g;
    g.id = rs.integer(0, QStringLiteral("id"));
    g.name = rs.text(0, QStringLiteral("name"));
    g.unit = rs.text(0, QStringLiteral("unit"));
    g.price = rs.number(0, QStringLiteral("price"));
    g.storage = rs.number(0, QStringLiteral("storage"));
    // A NULL discount must not be read as a number here; skipping it keeps the default of 1 from
    // Goods.
    if (!rs.isNull(0, QStringLiteral("discount")))
        g.discount = rs.number(0, QStringLiteral("discount"));
    return g;
}
}

std::optional<Goods> goodsById(Db& db, qint64 id)
{
    return first(db.query(kGoodsColumns + QStringLiteral("WHERE id = ?"), {id}));
}

std::optional<Goods> goodsByName(Db& db, const QString& name)
{
    return first(db.query(kGoodsColumns + QStringLiteral("WHERE \"name\" = ? ORDER BY id LIMIT 1"), {name}));
}

std::optional<QString> guiderName(Db& db, const QString& id)
{
    const ResultSet rs = db.query(QStringLiteral("SELECT \"name\" FROM guider WHERE id = ?"), {id});
    if (rs.isEmpty())
        return std::nullopt;
    return rs.text(0, QStringLiteral("name"));
}

} // namespace SaleLookups
