#pragma once
#include "data/db.h"
#include "data/money.h"
#include <QDate>
#include <optional>

// Keeping leases after renting: change, renew, settle, end, move. Each runs in
// one transaction and makes every check on the rows it reads inside it before
// its first write; a refusal or an engine error (DbError) leaves the store as
// it was.
namespace LeaseRules {

// A lease as stored, or as a window's boxes were filled from it.
struct LeaseState {
    qint64 merchant = 0;
    double rent = 0;
    bool paid = false;
    QDate start;
    QDate end;
};
std::optional<LeaseState> leaseOf(Db& db, qint64 grid);

// A rent box's text as a number; nothing when it is not one.
std::optional<double> readRent(const QString& text);

enum class Result {
    Done,
    NoSuchLease,      // the grid holds no lease
    BadRent,          // the rent text is not a number
    BadPeriod,        // the end is not after the start
    NotLater,         // a renewal end not after the stored end
    ChangedMeanwhile, // another terminal changed the lease or the sales meanwhile
    Unpaid,           // the stored rent is not marked paid
    SameGrid,         // a move onto the lease's own grid
    NoSuchGrid,       // the new grid does not exist
    GridRented,       // the new grid is not vacant
    RangeInUse,       // goods, links or sale lines already carry the new grid's numbers
};

// Stores the boxes of the change tab, only while the stored lease still holds
// `filledFrom` (what the boxes were filled from).
struct Change {
    qint64 grid = 0;
    LeaseState filledFrom;
    QString rent;
    bool paid = false;
    QDate start;
    QDate end;
};
Result changeLease(Db& db, const Change& c);

// Adds `rent` to the lease's rent and moves its end to `newEnd`, which must be
// later than the stored end.
struct Renewal {
    qint64 grid = 0;
    QString rent;
    bool paid = false;
    QDate newEnd;
    QString identity; // the attempt's (WriteOnce): a renewal already stored is Done
};
Result renewLease(Db& db, const Renewal& r);

// The sales of the grid's goods since the last settlement (stored sum total).
Money unsettledAmount(Db& db, qint64 grid);

// Closes the period of the grid's goods: sale and sum are added to allsale and
// allsum and set to 0, in one statement over the stored rows.
Result settle(Db& db, qint64 grid);

// Ends the lease: deletes the lease, the goods of the grid's number range with
// their gm and ss rows, moves their sale lines to the history
// (SaleLines::keepLinesOf), empties tempsale and makes the grid vacant.
// `unsettled` is the amount the user was shown; ChangedMeanwhile when the
// stored amount differs.
Result endLease(Db& db, qint64 grid, Money unsettled);

// Moves the lease of `from` and every item of goods in its number range to
// the vacant grid `to`: items get to*1000 + 1, 2, ... in ascending old number,
// their gm, ss and list rows follow them, the rent grows by `rent`. Sale lines
// left in the old range without goods go to the history.
struct Move {
    qint64 from = 0;
    qint64 to = 0;
    QString rent;
    bool paid = false;
};
Result moveLease(Db& db, const Move& m);

} // namespace LeaseRules
