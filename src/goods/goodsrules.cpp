#include "goods/goodsrules.h"
#include "data/identifiers.h"
#include "data/writeonce.h"
#include <QRegularExpression>
#include <cmath>

QList<qint64> GoodsRules::leasedGrids(Db& db, qint64 merchant)
{
    const ResultSet r = db.query(QStringLiteral("SELECT grid_id FROM hire WHERE client_id = ? ORDER BY grid_id"), {merchant});
    QList<qint64> grids;
    for (int i = 0; i < r.rowCount(); ++i)
        grids << r.integer(i, 0);
    return grids;
}

std::optional<qint64> GoodsRules::leaseHolder(Db& db, qint64 grid)
{
    const ResultSet r = db.query(QStringLiteral("SELECT client_id FROM hire WHERE grid_id = ?"), {grid});
    if (r.isEmpty() || r.isNull(0, QStringLiteral("client_id")))
        return std::nullopt;
    return r.integer(0, QStringLiteral("client_id"));
}

std::optional<qint64> GoodsRules::firstFreeNumber(Db& db, qint64 grid)
{
    const auto [first, last] = Ids::goodsOfGrid(grid);
    // Either the block's first number is free, or the smallest number right
    // after a used one is.
    const ResultSet r = db.query(QStringLiteral(
        "SELECT min(n) AS n FROM ("
        " SELECT ? AS n WHERE NOT EXISTS (SELECT 1 FROM merchandise WHERE id = ?)"
        " UNION ALL"
        " SELECT m.id + 1 AS n FROM merchandise m"
        " WHERE m.id >= ? AND m.id < ? AND NOT EXISTS (SELECT 1 FROM merchandise d WHERE d.id = m.id + 1)"
        ") AS free_numbers"),
                                 {first, first, first, last});
    if (r.isEmpty() || r.isNull(0, QStringLiteral("n")))
        return std::nullopt;
    return r.integer(0, QStringLiteral("n"));
}

std::optional<double> GoodsRules::readNumber(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    const QString t = text.trimmed();
    if (!form.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Hundreds of digits read as infinity.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<Money> GoodsRules::readPrice(const QString& text)
{
    QString t = text.trimmed();
    if (!readNumber(t))
        return std::nullopt;
    if (t.startsWith(u'.'))
        t.prepend(u'0');
    bool ok = false;
    const Money price = Money::parse(t, &ok);
    if (!ok)
        return std::nullopt;
    return price;
}

bool GoodsRules::validDiscount(double factor) { return factor > 0 && factor <= 1; }

namespace {
using namespace GoodsRules;

// True when `merchant` holds the grid's lease, which is then locked till the
// end of the transaction: a second registration in the same grid waits here
// and numbers its goods after this one's, and the lease cannot end meanwhile.
// The statement changes nothing: writing the row is what takes its lock on
// the server (the embedded store is locked whole from a transaction's start).
bool lockLease(Db& db, qint64 grid, qint64 merchant)
{
    db.exec(QStringLiteral("UPDATE hire SET client_id = client_id WHERE grid_id = ? AND client_id = ?"), {grid, merchant});
    return db.changedRows() > 0;
}

Registration tryRegister(Db& db, const Merchandise& m)
{
    Transaction t(db);
    if (const auto stored = WriteOnce::find(db, m.identity))
        return {Outcome::Stored, *stored};
    // The lease may have ended, or passed to another merchant, since the
    // window showed it.
    if (!lockLease(db, m.grid, m.merchant))
        return {Outcome::NotLeased};
    const std::optional<qint64> id = firstFreeNumber(db, m.grid);
    if (!id)
        return {Outcome::GridFull};
    db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", \"type\", price, \"unit\", storage, alarm, indate, discount, memotxt)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {*id, m.name.trimmed(), m.type.trimmed(), m.price.toDouble(), m.unit.trimmed(), m.storage, m.alarm,
             m.inDate, m.discount, m.memo.trimmed()});
    db.exec(QStringLiteral("INSERT INTO gm (grid_id, merchandise_id) VALUES (?, ?)"), {m.grid, *id});
    db.exec(QStringLiteral("INSERT INTO ss (client_id, merchandise_id) VALUES (?, ?)"), {m.merchant, *id});
    WriteOnce::record(db, m.identity, *id);
    t.commit();
    return {Outcome::Stored, *id};
}

// Errors that another terminal storing goods in the grid at the same moment
// causes, through a window that does not lock the lease: the unique key
// refusing the number, or the server keeping two transactions apart. A busy
// store is not among them: the engine has already waited for it.
bool anotherTerminalWasFaster(const DbError& e)
{
    return e.kind() == DbError::Kind::UniqueViolation || e.kind() == DbError::Kind::Serialization;
}
}

Registration GoodsRules::registerMerchandise(Db& db, const Merchandise& m)
{
    constexpr int kAttempts = 3;
    for (int attempt = 1;; ++attempt) {
        try {
            return WriteOnce::tryOnce(db, m.identity, [&] { return tryRegister(db, m); },
                                      [&] { return Registration{Outcome::Stored, *WriteOnce::find(db, m.identity)}; });
        } catch (const DbError& e) {
            if (attempt == kAttempts || !anotherTerminalWasFaster(e))
                throw;
        }
    }
}
