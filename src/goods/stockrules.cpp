/*
 * Changes goods that are already registered and builds the statements behind the stock lists. The
 * writing calls run on the database at once and answer with an outcome value; the list functions
 * only return SQL with its bound parameters, for the caller to open. Deleting and restocking each
 * run in one transaction and commit at the end, so a refusal returns before the commit. A restock
 * also looks up and records the attempt's identity inside that transaction, which is what lets a
 * repeated attempt add nothing.
 */
#include "goods/stockrules.h"
#include "goods/goodsrules.h"
#include "data/writeonce.h"
#include <cmath>

namespace StockRules {

namespace {
// Column widths of the merchandise texts, so both engines store the same.
constexpr int kNameWidth = 30, kTypeWidth = 20, kUnitWidth = 10, kClientNameWidth = 20;

QString cut(const QString& text, int width) { return text.trimmed().left(width); }

bool exists(Db& db, const QString& sql, qint64 id) { return !db.query(sql, {id}).isEmpty(); }

double storageOf(Db& db, qint64 merchandise)
{
    return db.query(QStringLiteral("SELECT storage FROM merchandise WHERE id = ?"), {merchandise}).number(0, 0);
}
} // namespace

Changed describe(Db& db, const Description& d)
{
    if (!GoodsRules::validDiscount(d.discount))
        return Changed::BadDiscount;
    // Only the description: stock and counters a sale changed meanwhile stay.
    db.exec(QStringLiteral("UPDATE merchandise SET \"name\" = ?, \"type\" = ?, \"unit\" = ?, price = ?, alarm = ?, "
                           "discount = ?, memotxt = ? WHERE id = ?"),
            {cut(d.name, kNameWidth), cut(d.type, kTypeWidth), cut(d.unit, kUnitWidth), d.price.toDouble(), d.alarm,
             d.discount, d.memo.trimmed(), d.id});
    return db.changedRows() > 0 ? Changed::Stored : Changed::NotFound;
}

Deleted deleteMerchandise(Db& db, qint64 id)
{
    Transaction t(db);
    // Writing the row takes its lock on the server; the sale lines are read
    // by the next statement, which sees a sale that committed while we waited.
    db.exec(QStringLiteral("UPDATE merchandise SET id = id WHERE id = ?"), {id});
    if (db.changedRows() == 0)
        return Deleted::NotFound;
    if (exists(db, QStringLiteral("SELECT 1 FROM list WHERE merchandise_id = ?"), id))
        return Deleted::HasSales;
    // The link rows go before the goods row, so at no step does a link point to goods that are
    // missing.
    db.exec(QStringLiteral("DELETE FROM ss WHERE merchandise_id = ?"), {id});
    db.exec(QStringLiteral("DELETE FROM gm WHERE merchandise_id = ?"), {id});
    db.exec(QStringLiteral("DELETE FROM merchandise WHERE id = ?"), {id});
    t.commit();
    return Deleted::Deleted;
}

namespace {
Restocked restockOnce(Db& db, const Restock& r)
{
    using Outcome = Restocked::Outcome;
    Transaction t(db);
    // Asked inside the transaction and before the update: an identity already recorded answers
    // with the present stock and adds nothing.
    if (WriteOnce::find(db, r.identity))
        return {Outcome::Stored, storageOf(db, r.merchandise)};
    // Relative to the stored stock, with the below-zero test in the same
    // statement, so a sale posted meanwhile is neither lost nor overtaken.
    db.exec(QStringLiteral("UPDATE merchandise SET storage = coalesce(storage, 0) + ?, indate = ? "
                           "WHERE id = ? AND coalesce(storage, 0) + ? >= ?"),
            {r.amount, r.day, r.merchandise, r.amount, -kTolerance});
    // With 5 in stock, -5 leaves 0 and passes; -6 would leave -1, which is below -0.00005, so no
    // row changes. The update alone cannot tell that from an unknown number, hence the second
    // query.
    if (db.changedRows() != 1) {
        const bool found = exists(db, QStringLiteral("SELECT 1 FROM merchandise WHERE id = ?"), r.merchandise);
        return {found ? Outcome::BelowZero : Outcome::NoSuchGoods};
    }
    // Merchant, grid and names as stored, not as the window last showed them.
    const ResultSet g = db.query(
        QStringLiteral("SELECT ss.client_id, client.\"name\" AS client_name, gm.grid_id, merchandise.\"name\" AS goods_name, "
                       "merchandise.storage FROM merchandise "
                       "JOIN ss ON ss.merchandise_id = merchandise.id JOIN gm ON gm.merchandise_id = merchandise.id "
                       "LEFT JOIN client ON client.id = ss.client_id WHERE merchandise.id = ?"),
        {r.merchandise});
    // Goods lacking an ss or gm row yield nothing here, while a missing client row is let through
    // by the left join. The stock was already changed above, but only within the uncommitted
    // transaction.
    if (g.isEmpty())
        return {Outcome::NotLinked};
    db.exec(QStringLiteral("INSERT INTO buhuo (client_id, client_name, grid_id, merchandise_id, merchandise_name, amount, "
                           "do_date, \"operator\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {g.integer(0, 0), g.displayText(0, 1), g.integer(0, 2), r.merchandise, g.displayText(0, 3), r.amount, r.day,
             r.operatorName.left(kClientNameWidth)});
    const double storage = g.number(0, 4);
    // Recorded with the stock change in one commit: either both stand or neither does, so a retry
    // can tell whether the amount was added.
    WriteOnce::record(db, r.identity);
    t.commit();
    return {Outcome::Stored, storage};
}
} // namespace

Restocked restock(Db& db, const Restock& r)
{
    return WriteOnce::tryOnce(db, r.identity, [&] { return restockOnce(db, r); },
                              [&] { return Restocked{Restocked::Outcome::Stored, storageOf(db, r.merchandise)}; });
}

BoundSql alarmList()
{
    // The tolerance lets a threshold of 5 catch a stock of 5.00004 but not 5.0001. A null stock or
    // threshold fails the comparison, and goods without a merchant or grid row drop out of the
    // joins.
    return {QStringLiteral(
                "SELECT ss.client_id, client.\"name\" AS \"client.name\", client.tel, client.mobile, gm.grid_id, "
                "gm.merchandise_id, merchandise.\"name\" AS \"merchandise.name\", merchandise.alarm, merchandise.storage "
                "FROM ss, client, gm, merchandise WHERE merchandise.storage <= merchandise.alarm + ? "
                "AND ss.merchandise_id = merchandise.id AND client.id = ss.client_id "
                "AND gm.merchandise_id = ss.merchandise_id ORDER BY client.id, gm.grid_id"),
            {kTolerance}};
}

// With today 10 March, 7 days gives 3 March as the bound, and 0 days gives today.
BoundSql newArrivals(qint64 days, const QDate& today)
{
    // Whole days: the first day of the window bound as a date.
    return {QStringLiteral("SELECT id, \"name\", price, storage, indate FROM merchandise "
                           "WHERE indate IS NOT NULL AND indate >= ? ORDER BY indate DESC"),
            {today.addDays(-days)}};
}

std::optional<qint64> readDays(const QString& text)
{
    // readNumber already refuses signs, so -1 gives nothing; 7 and 7.0 both give 7, 7.5 fails the
    // floor test and 100001 the limit.
    const std::optional<double> v = GoodsRules::readNumber(text);
    // A count of days beyond any calendar is no count.
    if (!v || *v != std::floor(*v) || *v > 100000)
        return std::nullopt;
    return qint64(*v);
}

BoundSql restocksOf(qint64 merchant, const QDate& day)
{
    return {QStringLiteral("SELECT * FROM buhuo WHERE client_id = ? AND do_date = ?"), {merchant, day}};
}

BoundSql stockList(StockMode mode, qint64 value)
{
    switch (mode) {
    case StockMode::Merchant:
        return {QStringLiteral("SELECT merchandise.* FROM merchandise, ss WHERE ss.client_id = ? "
                               "AND ss.merchandise_id = merchandise.id ORDER BY merchandise.id"),
                {value}};
    case StockMode::Grid:
        return {QStringLiteral("SELECT merchandise.* FROM merchandise, gm WHERE gm.grid_id = ? "
                               "AND gm.merchandise_id = merchandise.id ORDER BY merchandise.id"),
                {value}};
    case StockMode::Goods:
        return {QStringLiteral("SELECT * FROM merchandise WHERE id = ? ORDER BY id"), {value}};
    // No statement of its own: leaves the switch for the full list below, which ignores the value
    // and binds nothing.
    case StockMode::All:
        break;
    }
    return {QStringLiteral("SELECT * FROM merchandise ORDER BY id"), {}};
}

bool knownNumber(Db& db, StockMode mode, qint64 value)
{
    // Asks the client and grid tables, not ss or gm, so a merchant or grid without goods is known
    // and its list is simply empty.
    if (mode == StockMode::Merchant)
        return exists(db, QStringLiteral("SELECT 1 FROM client WHERE id = ?"), value);
    if (mode == StockMode::Grid)
        return exists(db, QStringLiteral("SELECT 1 FROM grid WHERE id = ?"), value);
    return true;
}

QString stockTitle(StockMode mode, const QString& value)
{
    switch (mode) {
    case StockMode::Merchant:
        return value + QStringLiteral("号商家的库存信息");
    case StockMode::Grid:
        return value + QStringLiteral("号格子的的库存信息");
    case StockMode::Goods:
        return value + QStringLiteral("号商品的库存信息");
    case StockMode::All:
        break;
    }
    return QStringLiteral("商品库存信息");
}

} // namespace StockRules
