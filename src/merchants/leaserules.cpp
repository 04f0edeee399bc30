/*
 * Reads a grid's stored lease, turns rent text into a number, and changes or renews a lease inside
 * one transaction. Both writers go the same way: read the row through leaseOf(), test the input
 * against it, write, and commit last. changeLease() compares the whole stored lease with what the
 * window was filled from. renewLease() adds to the stored rent instead, so it records an identity
 * along with the update to keep a repeated attempt from adding twice.
 */
#include "merchants/leaserules.h"
#include "merchants/hirerules.h"
#include "data/writeonce.h"

namespace LeaseRules {

namespace {
const QString kPaid = QStringLiteral("是");
const QString kUnpaid = QStringLiteral("否");

QString paidText(bool paid) { return paid ? kPaid : kUnpaid; }

// Rents compare to the cent: the boxes show them rounded.
bool sameLease(const LeaseState& a, const LeaseState& b)
{
    // The merchant counts although changeLease() never writes it: a grid let to somebody else in
    // the meantime is then a changed lease.
    return a.merchant == b.merchant && Money::fromDouble(a.rent) == Money::fromDouble(b.rent) && a.paid == b.paid
        && a.start == b.start && a.end == b.end;
}
} // namespace

std::optional<LeaseState> leaseOf(Db& db, qint64 grid)
{
    // A row lock lasts only until its transaction ends, so a caller that goes on to write opens
    // its Transaction before this read.
    const ResultSet r = db.query(
        QStringLiteral("SELECT client_id, rent, payed, in_date, out_date FROM hire WHERE grid_id = ?") + db.forUpdate(),
        {grid});
    if (r.isEmpty())
        return std::nullopt;
    LeaseState s;
    s.merchant = r.integer(0, QStringLiteral("client_id"));
    s.rent = r.number(0, QStringLiteral("rent"));
    // Any text other than 是, an empty one included, reads as unpaid.
    s.paid = r.text(0, QStringLiteral("payed")).trimmed() == kPaid;
    s.start = r.date(0, QStringLiteral("in_date"));
    s.end = r.date(0, QStringLiteral("out_date"));
    return s;
}

std::optional<double> readRent(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !Money::tryFromDouble(v))
        return std::nullopt;
    return v;
}

Result changeLease(Db& db, const Change& c)
{
    Transaction t(db);
    const std::optional<LeaseState> stored = leaseOf(db, c.grid);
    if (!stored)
        return Result::NoSuchLease;
    const std::optional<double> rent = readRent(c.rent);
    if (!rent)
        return Result::BadRent;
    if (!HireRules::validPeriod(c.start, c.end))
        return Result::BadPeriod;
    if (!sameLease(*stored, c.filledFrom))
        return Result::ChangedMeanwhile;
    db.exec(QStringLiteral("UPDATE hire SET rent = ?, payed = ?, in_date = ?, out_date = ? WHERE grid_id = ?"),
            {*rent, paidText(c.paid), c.start, c.end, c.grid});
    t.commit();
    return Result::Done;
}

namespace {
Result renewOnce(Db& db, const Renewal& r)
{
    Transaction t(db);
    // This comes before the other checks: once the renewal is stored, the stored end equals
    // newEnd, and a repeat would be answered NotLater.
    if (WriteOnce::find(db, r.identity))
        return Result::Done;
    const std::optional<LeaseState> stored = leaseOf(db, r.grid);
    if (!stored)
        return Result::NoSuchLease;
    const std::optional<double> rent = readRent(r.rent);
    if (!rent)
        return Result::BadRent;
    // A lease without a stored end takes any new end, matching the NULL case in the statement
    // below. An end equal to the stored one is refused.
    if (stored->end.isValid() && !(r.newEnd > stored->end))
        return Result::NotLater;
    // The rent grows from the stored value and the later-end test is made by
    // the statement itself, so a renewal from another terminal is never lost.
    db.exec(QStringLiteral("UPDATE hire SET rent = coalesce(rent, 0) + ?, payed = ?, out_date = ?"
                           " WHERE grid_id = ? AND (out_date IS NULL OR out_date < ?)"),
            {*rent, paidText(r.paid), r.newEnd, r.grid, r.newEnd});
    if (db.changedRows() != 1)
        return Result::NotLater;
    // Recorded before the commit, so the added rent and the identity are stored together or not at
    // all.
    WriteOnce::record(db, r.identity);
    t.commit();
    return Result::Done;
}
} // namespace

Result renewLease(Db& db, const Renewal& r)
{
    return WriteOnce::tryOnce(db, r.identity, [&] { return renewOnce(db, r); }, [] { return Result::Done; });
}

} // namespace LeaseRules
