/*
 * Checks typed grid numbers and rents, and stores, changes or deletes single grids. The text
 * checks come first, since addGrid relies on a number that checkNewNumber has accepted. Each write
 * runs in its own transaction, and a return without commit leaves the table unchanged.
 */
#include "grids/gridedit.h"
#include "data/gridstate.h"
#include "data/identifiers.h"
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace GridRules {

NumberCheck checkNewNumber(const QString& text)
{
    // Trimmed first, so blanks alone count as Empty and not as a malformed number.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return NumberCheck::Empty;
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    return fourDigits.match(t).hasMatch() ? NumberCheck::Ok : NumberCheck::NotFourDigits;
}

std::optional<double> readRent(const QString& text)
{
    // Two forms are allowed: digits with an optional point and decimals, or a point followed by
    // digits. So 800, 800. and .5 pass, while a lone point does not.
    static const QRegularExpression form(QStringLiteral("^([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    const QString t = text.trimmed();
    if (!form.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v)) // hundreds of digits read as infinity
        return std::nullopt;
    return v;
}

QString rentText(double rent)
{
    // A fixed 17 digits would show 0.1 as 0.10000000000000001; the shortest form gives 0.1.
    return QString::number(rent, 'g', QLocale::FloatingPointShortest);
}

namespace {
bool gridExists(Db& db, qint64 id)
{
    return !db.query(QStringLiteral("SELECT id FROM grid WHERE id = ?"), {id}).isEmpty();
}

bool anyRow(Db& db, const QString& sql, const QVariantList& params)
{
    return !db.query(sql, params).isEmpty();
}
} // namespace

Added addGrid(Db& db, const NewGrid& grid)
{
    // For 2015 the id is 2015 and the area 2.
    const qint64 id = grid.number.trimmed().toLongLong();
    const int area = grid.number.trimmed().left(1).toInt();
    try {
        Transaction t(db);
        if (gridExists(db, id))
            return Added::NumberTaken;
        // The column name is quoted because WHERE is an SQL keyword. A rent that was not given is
        // bound as a null value.
        db.exec(QStringLiteral("INSERT INTO grid (id, \"where\", price, state, standard) VALUES (?, ?, ?, ?, ?)"),
                {id, area, grid.price ? QVariant(*grid.price) : QVariant(), GridState::vacant(),
                 grid.standard.trimmed()});
        t.commit();
        return Added::Stored;
    } catch (const DbError&) {
        // Rolled back by now. If another terminal stored the number first,
        // the unique key refused this row; anything else is a real error.
        if (gridExists(db, id))
            return Added::NumberTaken;
        throw;
    }
}

Changed changeGrid(Db& db, qint64 id, double price, const QString& standard)
{
    Transaction t(db);
    db.exec(QStringLiteral("UPDATE grid SET price = ?, standard = ? WHERE id = ?"), {price, standard.trimmed(), id});
    // No changed row means that no grid matched, and the transaction ends uncommitted.
    if (db.changedRows() == 0)
        return Changed::NotFound;
    t.commit();
    return Changed::Stored;
}

Deleted deleteGrid(Db& db, qint64 id)
{
    Transaction t(db);
    const ResultSet grid = db.query(QStringLiteral("SELECT state FROM grid WHERE id = ?") + db.forUpdate(), {id});
    // A missing grid and a rented one are refused alike, before the other tables are queried.
    if (grid.isEmpty() || grid.text(0, QStringLiteral("state")) == GridState::rented())
        return Deleted::Refused;
    // Both ends of the range belong to the grid, which suits BETWEEN, as it includes its bounds.
    const auto [first, last] = Ids::goodsOfGrid(id);
    if (anyRow(db, QStringLiteral("SELECT grid_id FROM hire WHERE grid_id = ?"), {id})
        || anyRow(db, QStringLiteral("SELECT grid_id FROM gm WHERE grid_id = ?"), {id})
        || anyRow(db, QStringLiteral("SELECT id FROM merchandise WHERE id BETWEEN ? AND ?"), {first, last}))
        return Deleted::Refused;
    db.exec(QStringLiteral("DELETE FROM grid WHERE id = ?"), {id});
    t.commit();
    return Deleted::Deleted;
}

} // namespace GridRules
