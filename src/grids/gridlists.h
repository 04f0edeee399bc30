#pragma once
#include "data/db.h"
#include "lists/conditionsql.h"
#include <QDate>
#include <QList>
#include <optional>

// The statements of the grid lists: grid maintenance, the vacant grids with
// their refinements, and the leases about to end.
namespace GridRules {

// The grid table's statement, before any condition.
QString gridBase();
// The field table of grid maintenance; the vacant list has no state field.
QList<Cond::Field> gridFields();
QList<Cond::Field> vacantFields();
// The condition that keeps the vacant list vacant, first in every chain.
Cond::Clause vacantOnly();

// The vacant grids narrowed by each condition of `chain` (a refinement adds
// one); nothing when a value cannot be read as its column's kind.
std::optional<BoundSql> vacantList(const Db& db, const QList<Cond::Condition>& chain, QString* error = nullptr);

// The most digits a day count has.
constexpr int kDayDigits = 5;
// The day count as typed: digits only, blanks around allowed.
std::optional<qint64> readDays(const QString& text);

// Every lease ending at most `days` whole calendar days after `today`, the
// ended ones included, with its merchant's telephones and the days left
// (0 on the last day, negative once ended), by merchant and grid.
BoundSql expiryList(const Db& db, qint64 days, const QDate& today);

} // namespace GridRules
