#pragma once
#include "data/db.h"
#include "data/money.h"
#include <QDate>
#include <QString>
#include <QVariantList>
#include <optional>

// Keeping registered goods: changing their description, deleting goods
// added by mistake, restocking, and the statements of the stock lists.
namespace StockRules {

// Stocks and thresholds are compared at four decimals, so a stock that
// reaches a value through decimal sales (0.6 - 3 x 0.1) counts as reaching it.
constexpr double kTolerance = 0.00005;

// The descriptive data of one merchandise; stock and counters are not part
// of it: sales and restocks change those.
struct Description {
    qint64 id = 0;
    QString name, type, unit;
    Money price;
    double alarm = 0;
    double discount = 1;
    QString memo;
};

enum class Changed { Stored, NotFound, BadDiscount };
// One update of the description by number; texts are stored trimmed and cut
// to their column widths. A discount outside (0, 1] changes nothing.
Changed describe(Db& db, const Description& d);

enum class Deleted { Deleted, HasSales, NotFound };
// Deletes the goods with their grid (gm) and merchant (ss) rows in one
// transaction, only while no sale line refers to them. The goods row is
// locked before the sale lines are read, so a sale posted at the same moment
// either comes first (and the deletion is refused) or finds the goods gone.
Deleted deleteMerchandise(Db& db, qint64 id);

struct Restock {
    qint64 merchandise = 0;
    double amount = 0; // negative to correct a count; never below zero stock
    QDate day;         // the restock's date, and the goods' new arrival date
    QString operatorName;
    QString identity; // the attempt's (WriteOnce): stored once however often it is tried
};
struct Restocked {
    enum class Outcome { Stored, NoSuchGoods, BelowZero, NotLinked };
    Outcome outcome = Outcome::NoSuchGoods;
    double storage = 0; // the stock stored after the restock
};
// Raises the stock relative to the stored value, sets the arrival date and
// records a buhuo row with the merchant, grid and names read from the store,
// all in one transaction. Goods without a merchant or grid are refused
// (NotLinked). A refusal or an engine error stores nothing. A restock whose
// identity is already stored is not made again (Stored, the stock as it is).
Restocked restock(Db& db, const Restock& r);

// The goods at or below their restock threshold with their merchant and grid,
// by merchant and grid. The names come back as "client.name" and
// "merchandise.name".
BoundSql alarmList();

// The goods that arrived at most `days` whole days before `today` (day
// `days` included), newest first; goods without an arrival date never.
BoundSql newArrivals(qint64 days, const QDate& today);
// The day count as typed: a whole number of days, blanks around allowed.
std::optional<qint64> readDays(const QString& text);

// The restocks of `merchant` on `day`.
BoundSql restocksOf(qint64 merchant, const QDate& day);

enum class StockMode { All, Merchant, Grid, Goods };
// The goods of one mode; `value` is the merchant, grid or goods number.
BoundSql stockList(StockMode mode, qint64 value);
// Whether the merchant (Merchant) or grid (Grid) exists; the other modes
// check nothing.
bool knownNumber(Db& db, StockMode mode, qint64 value);
// The printed title of a mode, from the value field as it reads at print time.
QString stockTitle(StockMode mode, const QString& value);

} // namespace StockRules
