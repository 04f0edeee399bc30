#include "merchants/hirerules.h"
#include "data/gridstate.h"

QString HireRules::vacantGridsSql() { return QStringLiteral("SELECT * FROM grid WHERE state = ? ORDER BY id"); }

namespace {
std::optional<HireRules::MerchantInfo> firstMerchant(const ResultSet& r)
{
    if (r.isEmpty())
        return std::nullopt;
    return HireRules::MerchantInfo{r.integer(0, QStringLiteral("id")), r.text(0, QStringLiteral("name")),
                                   r.text(0, QStringLiteral("idcard"))};
}
}

std::optional<HireRules::MerchantInfo> HireRules::merchantByNumber(Db& db, qint64 id)
{
    return firstMerchant(db.query(QStringLiteral("SELECT id, \"name\", idcard FROM client WHERE id = ?"), {id}));
}

std::optional<HireRules::MerchantInfo> HireRules::merchantByName(Db& db, const QString& name)
{
    return firstMerchant(db.query(
        QStringLiteral("SELECT id, \"name\", idcard FROM client WHERE \"name\" = ? ORDER BY id LIMIT 1"), {name}));
}

bool HireRules::validPeriod(const QDate& start, const QDate& end) { return start < end; }

HireRules::LeaseResult HireRules::rentGrid(Db& db, const Lease& lease)
{
    Transaction t(db);
    const ResultSet grid = db.query(QStringLiteral("SELECT state FROM grid WHERE id = ?"), {lease.grid});
    if (grid.isEmpty())
        return LeaseResult::NoSuchGrid;
    if (grid.text(0, QStringLiteral("state")) != GridState::vacant())
        return LeaseResult::GridRented;
    // The merchant's row stays locked until the lease is stored, so a deletion
    // on another terminal either waits and then sees the lease, or comes
    // first and this finds him gone.
    if (db.query(QStringLiteral("SELECT id FROM client WHERE id = ?") + db.forShare(), {lease.merchant}).isEmpty())
        return LeaseResult::NoSuchMerchant;
    // The state test in the update itself keeps two terminals from renting
    // the same grid: only one of them changes the row.
    db.exec(QStringLiteral("UPDATE grid SET state = ? WHERE id = ? AND state = ?"),
            {GridState::rented(), lease.grid, GridState::vacant()});
    if (db.changedRows() != 1)
        return LeaseResult::GridRented;
    db.exec(QStringLiteral("INSERT INTO hire (grid_id, client_id, rent, payed, do_date, in_date, out_date)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {lease.grid, lease.merchant, lease.rent, lease.paid ? QStringLiteral("是") : QStringLiteral("否"),
             lease.entered, lease.start, lease.end});
    t.commit();
    return LeaseResult::Stored;
}
