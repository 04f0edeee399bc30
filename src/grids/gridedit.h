#pragma once
#include "data/db.h"
#include <QString>
#include <optional>

// Single grids added, changed and deleted by hand after the batch layout.
namespace GridRules {

// A grid added by hand has exactly four digits, its area the first.
enum class NumberCheck { Ok, Empty, NotFourDigits };
NumberCheck checkNewNumber(const QString& text);

// A monthly rent as typed: digits with at most one ".", blanks around
// allowed; nothing for any other text ("1.2.3", "1e3", "-5").
std::optional<double> readRent(const QString& text);
// A stored rent in the shortest decimal form that reads back as the same
// value, so storing the text again keeps the rent exactly.
QString rentText(double rent);

struct NewGrid {
    QString number;                // four digits, as checked by checkNewNumber
    std::optional<double> price;   // none: stored empty
    QString standard;
};
enum class Added { Stored, NumberTaken };
// Stores a vacant grid, its area the number's first digit. Another terminal
// adding the same number at once gets NumberTaken, not an engine error.
Added addGrid(Db& db, const NewGrid& grid);

enum class Changed { Stored, NotFound };
// Changes the rent and the size description (规格) of a grid; nothing else.
Changed changeGrid(Db& db, qint64 id, double price, const QString& standard);

enum class Deleted { Deleted, Refused };
// Deletes a grid only while nothing is tied to it: not rented, no lease, no
// goods linked to it and no goods numbered in its range (a grid added again
// under that number would take them over). The grid row is locked before the
// checks, so a lease written at the same moment on another terminal either
// comes first (and the deletion is refused) or finds the grid gone.
Deleted deleteGrid(Db& db, qint64 id);

} // namespace GridRules
