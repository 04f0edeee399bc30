#pragma once
#include "data/db.h"
#include "data/money.h"
#include <QDateTime>
#include <QList>
#include <optional>

// Shifts (班次) at the tills: an operator's payments at one terminal from the
// first payment (or the opening float) after the last closing, to the
// closing (交班) that counts the drawer against what the payments say.
//
// A shift is open, then cut while its closing window is open (payments that
// come meanwhile open the next shift, so a ticket belongs to exactly one),
// then closed. Every change of a shift runs with the tills held, as a
// posting does, so a payment and a closing never cross.
namespace ShiftRules {

struct Till {
    QString terminal;
    QString operatorName;
};

struct Shift {
    qint64 id = 0;
    QString terminal, operatorName;
    QDateTime opened, cut, closed;
    Money openingFloat; // 备用金
};

// Inside the posting transaction: the shift this till's payment belongs to,
// the open one, or one opened now.
qint64 fixFor(Db& db, const Till& till, const QDateTime& now);

// The shift the till's closing window shows: the oldest not yet closed. It is
// cut now, so payments from here on go to the next shift, and counts this
// window among its closers. Nothing when the till has no open shift.
std::optional<Shift> beginClosing(Db& db, const Till& till, const QDateTime& now);
// A closing window was left without closing: it no longer counts among the
// shift's closers. Once none is left the shift takes payments again, unless a
// payment has opened the next one meanwhile (then it stays cut and is the one
// the next closing shows). While another window (the same till in another
// program) still shows it, it stays cut.
void cancelClosing(Db& db, qint64 shift);

enum class FloatOutcome { Recorded, Negative, AlreadySet };
// Records the opening float: of the till's oldest shift not closed (the one
// its closing window shows), or of a new shift opened with it. A float once
// recorded for a shift is kept: what the drawer held at the start is not
// the cashier's to change while closing (a manager corrects it, recorded).
FloatOutcome setFloat(Db& db, const Till& till, Money openingFloat, const QDateTime& now);

enum class FloatCorrection { Corrected, Negative, NoSuchShift, NotClosed, Changed };
// A manager's correction of the float of a closed shift: its expected cash
// and difference move with it, and the correction is kept with who made it
// and when. `before` is the float the manager saw; when the store holds
// another by then, nothing changes (Changed).
FloatCorrection correctFloat(Db& db, qint64 shift, Money before, Money after, const QString& by, const QDateTime& now);

struct MethodTotal {
    QString method;
    Money received; // taken (positive amounts)
    Money change;   // given back
    Money refunded; // paid out for returns, as a positive amount
    Money net() const { return received - change - refunded; }
    bool operator==(const MethodTotal&) const = default;
};

struct Figures {
    qint64 tickets = 0;
    Money sold;     // tickets paid, their totals
    Money returned; // tickets refunded, as a positive amount
    Money openingFloat;
    QList<MethodTotal> methods; // the offered methods first, in their order; every one with payments
    Money net() const { return sold - returned; }
    MethodTotal method(const QString& name) const;
    // 备用金 + cash received - change - cash refunded.
    Money cashExpected() const;
    bool operator==(const Figures&) const = default;
};

// The shift's figures from its stored payments.
Figures figures(Db& db, qint64 shift, const QStringList& offered);

struct Closed {
    enum class Outcome { Closed, AlreadyClosed, NoSuchShift, NegativeCount, FiguresChanged };
    Outcome outcome = Outcome::NoSuchShift;
    Figures figures; // as stored; after FiguresChanged as they are now
    Money counted, difference; // counted - expected
};
// Closes the shift with the cash counted: its figures, the count and the
// difference are kept with it. `shown` are the figures the cashier confirmed:
// when the store's differ (a payment or a float came in meanwhile), nothing
// is stored (FiguresChanged). Trying again after a lost reply finds it
// closed and changes nothing.
Closed close(Db& db, qint64 shift, Money counted, const QStringList& offered, const QDateTime& now,
             const std::optional<Figures>& shown = std::nullopt);

// The closings of the days from..to (by the day of closing), of one
// terminal and one operator when they are named, newest first; amounts in
// yuan: id, terminal, operator, opened, closed, tickets, sold, returned,
// net, float_money, expected, counted, difference.
struct Statement {
    QString sql;
    QVariantList params;
};
Statement closings(const QDate& from, const QDate& to, const QString& terminal = {}, const QString& operatorName = {});
// The terminals and the operators that have closed shifts, for choosing.
QStringList closedTerminals(Db& db);
QStringList closedOperators(Db& db);

// The shift of that number, as stored.
std::optional<Shift> shiftById(Db& db, qint64 id);

} // namespace ShiftRules
