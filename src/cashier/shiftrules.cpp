/*
 * Moves the rows of the shift table through their states and derives a shift's money figures from
 * its payments. A payment or an opening float opens a row, beginClosing cuts it, and then close
 * finishes it or cancelClosing may reopen it. The columns cut, closed and closers carry the state,
 * so windows and terminals share it through the store alone. The early returns inside the
 * transactions here come before the first write.
 */
#include "cashier/shiftrules.h"
#include "cashier/salerules.h"
#include "data/tillsettings.h"

namespace ShiftRules {

namespace {

// Shared by beginClosing and shiftById; shiftOf reads these columns by name, so one missing here
// would be missing in both.
const QString kShiftColumns = QStringLiteral("id, terminal, \"operator\", opened, cut, closed, float_cents");

Shift shiftOf(const ResultSet& r, int row)
{
    Shift s;
    s.id = r.integer(row, QStringLiteral("id"));
    s.terminal = r.text(row, QStringLiteral("terminal"));
    s.operatorName = r.text(row, QStringLiteral("operator"));
    s.opened = r.dateTime(row, QStringLiteral("opened"));
    // A NULL time leaves the QDateTime invalid, which is how beginClosing recognises a shift not
    // cut yet.
    if (!r.isNull(row, QStringLiteral("cut")))
        s.cut = r.dateTime(row, QStringLiteral("cut"));
    if (!r.isNull(row, QStringLiteral("closed")))
        s.closed = r.dateTime(row, QStringLiteral("closed"));
    s.openingFloat = Money::fromCents(r.integer(row, QStringLiteral("float_cents")));
    return s;
}

// The till's shift that takes payments: not cut, not closed.
std::optional<qint64> openShift(Db& db, const Till& till)
{
    // Leaving out cut shifts is what sends a payment made during a closing to a new shift.
    const ResultSet r = db.query(QStringLiteral("SELECT id FROM shift WHERE terminal = ? AND \"operator\" = ? "
                                                "AND closed IS NULL AND cut IS NULL"),
                                 {till.terminal, till.operatorName});
    return r.isEmpty() ? std::nullopt : std::optional<qint64>(r.integer(0, 0));
}

qint64 openNew(Db& db, const Till& till, Money openingFloat, const QDateTime& now)
{
    // Reading the largest id and inserting the next are two steps, so callers must hold the tills
    // or two could take the same id. An empty table gives 1; a largest id of 41 gives 42.
    const qint64 id = db.query(QStringLiteral("SELECT coalesce(max(id), 0) + 1 FROM shift")).scalar().toLongLong();
    db.exec(QStringLiteral("INSERT INTO shift (id, terminal, \"operator\", opened, float_cents, closers) "
                           "VALUES (?, ?, ?, ?, ?, 0)"),
            {id, till.terminal, till.operatorName, now, qint64(openingFloat.cents())});
    return id;
}

} // namespace

// Opens no transaction and takes no lock itself: it looks and then inserts, so it relies on the
// caller holding the tills, as postOnce does before it numbers the ticket.
qint64 fixFor(Db& db, const Till& till, const QDateTime& now)
{
    if (const auto id = openShift(db, till))
        return *id;
    // The float starts at zero, which setFloat reads as not recorded, so it can still be entered
    // after the first payment.
    return openNew(db, till, Money(), now);
}

std::optional<Shift> beginClosing(Db& db, const Till& till, const QDateTime& now)
{
    Transaction t(db);
    SaleRules::holdTills(db);
    // A till can have two unclosed shifts, one cut and the next already taking payments; ordering
    // by id puts the older in row 0.
    const ResultSet r = db.query(QStringLiteral("SELECT %1 FROM shift WHERE terminal = ? AND \"operator\" = ? "
                                                "AND closed IS NULL ORDER BY id")
                                     .arg(kShiftColumns),
                                 {till.terminal, till.operatorName});
    if (r.isEmpty())
        return std::nullopt;
    Shift s = shiftOf(r, 0);
    // A second window on the same shift keeps the first cut time and only adds itself to closers.
    if (!s.cut.isValid())
        s.cut = now;
    db.exec(QStringLiteral("UPDATE shift SET cut = ?, closers = coalesce(closers, 0) + 1 WHERE id = ?"), {s.cut, s.id});
    t.commit();
    return s;
}

void cancelClosing(Db& db, qint64 shift)
{
    Transaction t(db);
    SaleRules::holdTills(db);
    // This must run before the next statement, which tests the lowered count. With two windows
    // open, closers goes from 2 to 1 and the cut stays; the last one leaving makes it 0. The CASE
    // keeps a surplus cancel from going below zero.
    db.exec(QStringLiteral("UPDATE shift SET closers = CASE WHEN closers > 0 THEN closers - 1 ELSE 0 END WHERE id = ?"),
            {shift});
    // Clearing the cut while a later shift exists would leave the till with two shifts that
    // openShift could pick.
    db.exec(QStringLiteral("UPDATE shift SET cut = NULL WHERE id = ? AND closed IS NULL AND closers = 0 AND NOT EXISTS "
                           "(SELECT 1 FROM shift later WHERE later.terminal = shift.terminal "
                           "AND later.\"operator\" = shift.\"operator\" AND later.id > shift.id)"),
            {shift});
    t.commit();
}

FloatOutcome setFloat(Db& db, const Till& till, Money openingFloat, const QDateTime& now)
{
    if (openingFloat < Money())
        return FloatOutcome::Negative;
    Transaction t(db);
    SaleRules::holdTills(db);
    const ResultSet r = db.query(QStringLiteral("SELECT id, float_cents FROM shift WHERE terminal = ? AND \"operator\" = ? "
                                                "AND closed IS NULL ORDER BY id"),
                                 {till.terminal, till.operatorName});
    if (r.isEmpty()) {
        // The till's next payment finds this shift through openShift and joins it, so the float
        // and the takings end up in one row.
        openNew(db, till, openingFloat, now);
    } else if (r.integer(0, 1) != 0) {
        // Column 1 is float_cents. Zero stands for no float yet, so only a nonzero amount blocks
        // another entry.
        return FloatOutcome::AlreadySet;
    } else {
        db.exec(QStringLiteral("UPDATE shift SET float_cents = ? WHERE id = ?"),
                {qint64(openingFloat.cents()), r.integer(0, 0)});
    }
    t.commit();
    return FloatOutcome::Recorded;
}

FloatCorrection correctFloat(Db& db, qint64 shift, Money before, Money after, const QString& by, const QDateTime& now)
{
    if (after < Money())
        return FloatCorrection::Negative;
    Transaction t(db);
    const ResultSet r = db.query(QStringLiteral("SELECT float_cents, closed FROM shift WHERE id = ?"), {shift});
    if (r.isEmpty())
        return FloatCorrection::NoSuchShift;
    // The expected cash and difference are written by close, so before that there is nothing for
    // the delta to move.
    if (r.isNull(0, QStringLiteral("closed")))
        return FloatCorrection::NotClosed;
    if (r.integer(0, 0) != before.cents())
        return FloatCorrection::Changed;
    // The difference is counted minus expected, so it moves against the float. Raising a float
    // from 100.00 to 120.00 gives a delta of 2000 cents: expected 50000 becomes 52000, and a
    // difference of 0 becomes -2000.
    const qint64 delta = after.cents() - before.cents();
    db.exec(QStringLiteral("UPDATE shift SET float_cents = float_cents + ?, expected_cents = expected_cents + ?, "
                           "difference_cents = difference_cents - ? WHERE id = ?"),
            {delta, delta, delta, shift});
    db.exec(QStringLiteral("INSERT INTO float_correction (shift_id, corrected, \"operator\", before_cents, after_cents) "
                           "VALUES (?, ?, ?, ?, ?)"),
            {shift, now, by, qint64(before.cents()), qint64(after.cents())});
    t.commit();
    return FloatCorrection::Corrected;
}

// An unknown name yields a total of zeros, so cashExpected also works for a shift without cash
// payments.
MethodTotal Figures::method(const QString& name) const
{
    for (const MethodTotal& m : methods)
        if (m.method == name)
            return m;
    return {name, {}, {}, {}};
}

// With a float of 200, cash received 500, change 30 and refunds 20, the drawer should hold 650.
Money Figures::cashExpected() const { return openingFloat + method(TillSettings::Cash).net(); }

// Two aggregate statements over the shift's payments (through their shift
// index) and one row of the shift: sums of whole cents, the same on both
// engines.
Figures figures(Db& db, qint64 shift, const QStringList& offered)
{
    Figures f;
    f.openingFloat =
        Money::fromCents(db.query(QStringLiteral("SELECT float_cents FROM shift WHERE id = ?"), {shift}).scalar().toLongLong());
    // The inner query nets each ticket over all its payments first, so a split payment counts as
    // one ticket: 100 by one method plus 50 by another with 10 change is one sale of 140. The sign
    // of that net decides between sold and returned; a ticket netting zero is counted but adds to
    // neither. The coalesce covers a shift without payments, where sum gives NULL.
    const ResultSet tickets = db.query(
        QStringLiteral("SELECT count(*), coalesce(sum(CASE WHEN due > 0 THEN due ELSE 0 END), 0), "
                       "coalesce(sum(CASE WHEN due < 0 THEN -due ELSE 0 END), 0) FROM "
                       "(SELECT list_id, sum(amount_cents - change_cents) AS due FROM payment WHERE shift_id = ? "
                       "GROUP BY list_id) t"),
        {shift});
    f.tickets = tickets.integer(0, 0);
    f.sold = Money::fromCents(tickets.integer(0, 1));
    f.returned = Money::fromCents(tickets.integer(0, 2));
    const ResultSet byMethod = db.query(
        QStringLiteral("SELECT method, sum(CASE WHEN amount_cents > 0 THEN amount_cents ELSE 0 END), sum(change_cents), "
                       "sum(CASE WHEN amount_cents < 0 THEN -amount_cents ELSE 0 END) FROM payment WHERE shift_id = ? "
                       "GROUP BY method ORDER BY method"),
        {shift});
    // Every offered method gets a zero entry first, so positions in f.methods match those in
    // offered and the loop below can replace by index. Other methods are appended behind them, in
    // the query's method order, which keeps the list stable for the comparison in close.
    for (const QString& m : offered)
        f.methods << MethodTotal{m, {}, {}, {}};
    for (int i = 0; i < byMethod.rowCount(); ++i) {
        const MethodTotal m{byMethod.text(i, QStringLiteral("method")), Money::fromCents(byMethod.integer(i, 1)),
                            Money::fromCents(byMethod.integer(i, 2)), Money::fromCents(byMethod.integer(i, 3))};
        const qsizetype at = offered.indexOf(m.method);
        if (at >= 0)
            f.methods[at] = m;
        else
            f.methods << m; // a method no longer offered
    }
    return f;
}

Closed close(Db& db, qint64 shift, Money counted, const QStringList& offered, const QDateTime& now,
             const std::optional<Figures>& shown)
{
    Closed c;
    if (counted < Money()) {
        c.outcome = Closed::Outcome::NegativeCount;
        return c;
    }
    Transaction t(db);
    // With the tills held from here to the commit, no posting can add a payment between computing
    // the figures and storing them.
    SaleRules::holdTills(db);
    const ResultSet r = db.query(QStringLiteral("SELECT closed FROM shift WHERE id = ?"), {shift});
    // The outcome is still its default, NoSuchShift.
    if (r.isEmpty())
        return c;
    if (!r.isNull(0, QStringLiteral("closed"))) {
        c.outcome = Closed::Outcome::AlreadyClosed;
        return c;
    }
    c.figures = figures(db, shift, offered);
    // The comparison includes the order of the methods, so the shown figures must have been made
    // with the same offered list.
    if (shown && !(*shown == c.figures)) {
        c.outcome = Closed::Outcome::FiguresChanged;
        return c;
    }
    c.counted = counted;
    // Negative when cash is missing: 645 counted against 650 expected gives -5.
    c.difference = counted - c.figures.cashExpected();
    // A shift closed without its closing window cut it first takes no more
    // payments either.
    db.exec(QStringLiteral("UPDATE shift SET cut = coalesce(cut, ?), closed = ?, tickets = ?, sold_cents = ?, "
                           "returned_cents = ?, expected_cents = ?, counted_cents = ?, difference_cents = ? "
                           "WHERE id = ?"),
            {now, now, c.figures.tickets, qint64(c.figures.sold.cents()), qint64(c.figures.returned.cents()),
             qint64(c.figures.cashExpected().cents()), qint64(counted.cents()), qint64(c.difference.cents()), shift});
    t.commit();
    c.outcome = Closed::Outcome::Closed;
    return c;
}

// Only builds the text and its parameters; running it is left to the caller. Shifts not yet closed
// drop out because a NULL closed fails both comparisons. Dividing by 100.0 rather than 100 keeps
// the cents.
Statement closings(const QDate& from, const QDate& to, const QString& terminal, const QString& operatorName)
{
    Statement s;
    s.sql = QStringLiteral(
        "SELECT id, terminal, \"operator\", opened, closed, tickets, sold_cents / 100.0 AS sold, "
        "returned_cents / 100.0 AS returned, (sold_cents - returned_cents) / 100.0 AS net, "
        "float_cents / 100.0 AS float_money, expected_cents / 100.0 AS expected, counted_cents / 100.0 AS counted, "
        "difference_cents / 100.0 AS difference FROM shift WHERE closed >= ? AND closed < ?");
    // The upper bound is the midnight after the last day, exclusive, so a closing late on that day
    // is still included. Parameters must be added in the order of their placeholders, as the
    // optional filters below do.
    s.params = {QDateTime(from, QTime(0, 0)), QDateTime(to.addDays(1), QTime(0, 0))};
    if (!terminal.isEmpty()) {
        s.sql += QStringLiteral(" AND terminal = ?");
        s.params << terminal;
    }
    if (!operatorName.isEmpty()) {
        s.sql += QStringLiteral(" AND \"operator\" = ?");
        s.params << operatorName;
    }
    // The id settles the order of shifts closed at the same moment.
    s.sql += QStringLiteral(" ORDER BY closed DESC, id DESC");
    return s;
}

namespace {
// The column goes into the statement as text, since a placeholder cannot stand for a column name;
// pass only fixed names, quoted where needed, as the two callers do.
QStringList distinct(Db& db, const QString& column)
{
    const ResultSet r = db.query(
        QStringLiteral("SELECT DISTINCT %1 FROM shift WHERE closed IS NOT NULL ORDER BY 1").arg(column));
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.value(i, 0).toString();
    return out;
}
} // namespace

QStringList closedTerminals(Db& db) { return distinct(db, QStringLiteral("terminal")); }
QStringList closedOperators(Db& db) { return distinct(db, QStringLiteral("\"operator\"")); }

std::optional<Shift> shiftById(Db& db, qint64 id)
{
    const ResultSet r = db.query(QStringLiteral("SELECT %1 FROM shift WHERE id = ?").arg(kShiftColumns), {id});
    return r.isEmpty() ? std::nullopt : std::optional<Shift>(shiftOf(r, 0));
}

} // namespace ShiftRules
