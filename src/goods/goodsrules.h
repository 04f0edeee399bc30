#pragma once
#include "data/db.h"
#include "data/money.h"
#include <QDate>
#include <QList>
#include <optional>

// Registering consigned goods. The goods of grid g are numbered g * 1000 + k,
// k from 1 to 998, so a number divided by 1000 gives its grid; the smallest
// free k is used, and a number freed by a deletion is used again.
namespace GoodsRules {
// The grids `merchant` leases, by number.
QList<qint64> leasedGrids(Db& db, qint64 merchant);
// The merchant holding the lease of `grid`; nothing when no lease holds it.
std::optional<qint64> leaseHolder(Db& db, qint64 grid);
// The smallest free number of the grid's block; nothing when all 998 are used.
std::optional<qint64> firstFreeNumber(Db& db, qint64 grid);

// A quantity, threshold or discount as typed: digits with at most one
// decimal point, blanks around allowed. No sign, no exponent.
std::optional<double> readNumber(const QString& text);
// A unit price: as readNumber, with at most two decimals.
std::optional<Money> readPrice(const QString& text);
// A discount factor: above 0 and at most 1 (0.8 is 20 % off).
bool validDiscount(double factor);

struct Merchandise {
    qint64 grid = 0;
    qint64 merchant = 0;
    QString name;
    QString type;
    QString unit;
    Money price;
    double storage = 0;
    double alarm = 0;
    double discount = 1;
    QString memo;
    QDate inDate;
    QString identity; // the attempt's (WriteOnce): goods already stored under it are not stored again
};

enum class Outcome { Stored, GridFull, NotLeased };
struct Registration {
    Outcome outcome;
    qint64 id = 0; // the number stored under
};

// Stores the goods with their grid (gm) and merchant (ss) rows in one
// transaction, under the grid's first free number as it is inside that
// transaction, and only while `merchant` holds the grid's lease. When another
// terminal stores the same number first, the whole registration is tried
// again with the next free one. Texts are stored trimmed. Other engine
// errors throw DbError, and then nothing is stored. Goods whose identity is
// stored already (an attempt whose reply was lost) are Stored under their number.
Registration registerMerchandise(Db& db, const Merchandise& m);
}
