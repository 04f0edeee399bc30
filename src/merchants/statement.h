#pragma once
#include "data/db.h"
#include "data/identifiers.h"
#include "data/money.h"
#include <QDate>
#include <QDateTime>
#include <optional>
#include <vector>

// A merchant's statement for a period: the sale lines of the goods of every
// grid he holds, and of the grids he left (their lines kept when the lease
// ended, SaleLines), their totals, what settlement has paid out and what is still
// open, and his leases. Read only; no window.
namespace Statement {

// One sale line as the statement shows it. The subtotal is rounded as the
// posting rounded it, so the totals equal what the counters received.
struct Line {
    qint64 ticket = 0;
    QDateTime moment;
    qint64 goods = 0;
    QString goodsName;
    double quantity = 0; // negative for a return
    double price = 0;
    double discount = 1;
    Money subtotal;
};

struct GridPart {
    qint64 grid = 0;
    std::vector<Line> lines; // in ticket and line order
    double quantity = 0;
    Money amount;
};

struct Lease {
    qint64 grid = 0;
    QDate start;
    QDate end;
    double rent = 0;
    bool paid = false;
};

struct Sheet {
    qint64 merchant = 0;
    QString name;
    QString email;
    QDate from;
    QDate to;
    std::vector<GridPart> grids; // every grid he holds, and those he left with lines in the period, by number
    double quantity = 0;
    Money amount;
    Money settled;   // allsum of his goods: paid out by settlements so far
    Money unsettled; // sum of his goods: sold since the last settlement
    std::vector<Lease> leases;

    bool hasSales() const;
};

// A period needs valid days, the first not after the last.
bool validPeriod(const QDate& from, const QDate& to);

// The merchant by number text or exact name; nothing when there is none.
std::optional<qint64> findMerchant(Db& db, const QString& numberOrName);

// The statement; nothing when the merchant does not exist or the period is
// not valid. Throws DbError.
std::optional<Sheet> load(Db& db, qint64 merchant, const QDate& from, const QDate& to);

// The statements load() runs (benchmarks measure against them): the sale
// lines of a grid (linesParams), the grids he left with lines kept in a
// ticket range (merchant, first, last) and the allsum and sum totals of a
// grid he holds (goods range).
const QString& linesSql();
const QString& keptGridsSql();
const QString& countersSql();
QVariantList linesParams(qint64 merchant, qint64 grid, bool held, const Ids::TicketRange& tickets);

// The period as the statement prints it: "2026-01-01 至 2026-01-31".
QString periodText(const QDate& from, const QDate& to);

} // namespace Statement
