#pragma once
#include "data/db.h"
#include "data/money.h"
#include <QDate>
#include <QList>
#include <QString>

// The figures of the shop overview, from the stored sale lines (those kept
// from ended leases included, SaleLines), each line
// valued at its own stored price and rounded to the cent as the sale window
// rounds it. A sale line belongs to the day of its ticket number, so every
// statement reads a range of ticket numbers (Ids::ticketRange) through the
// line key.
namespace Overview {

// The day of a ticket number (2000 to 2099).
QDate dayOf(qint64 ticket);

struct MethodNet {
    QString method;
    Money net; // taken less change and refunds
};

struct DayFigures {
    qint64 tickets = 0;
    qint64 lines = 0;
    Money sold;     // lines with a positive quantity
    Money returned; // lines with a negative quantity, as a positive amount
    Money net() const { return sold - returned; }
    // By payment method: the offered ones in their order, then any other
    // with payments. Tickets stored before payments were kept count as cash.
    QList<MethodNet> methods;
};
DayFigures dayFigures(Db& db, const QDate& day);

struct DayNet {
    QDate day;
    Money net;
};
constexpr int kChartDays = 30;
// The net sales of the 30 days ending with `day`, oldest first; a day
// without sales is there with 0.
QList<DayNet> recentDays(Db& db, const QDate& day);

struct MerchantNet {
    qint64 merchant = 0;
    QString name;
    Money net;
};
constexpr int kTopMerchants = 10;
// The merchants with the highest net sales of the calendar month of `day`,
// highest first (ties by merchant number); lines of goods without a
// merchant count for nobody.
QList<MerchantNet> topMerchants(Db& db, const QDate& day, int count = kTopMerchants);

constexpr int kExpiryDays = 7;
struct Counts {
    qint64 expiring = 0; // leases ending at most 7 days after today, overdue ones included
    qint64 restock = 0;  // goods at or below their restock threshold, as the restock alert lists them
    qint64 vacant = 0;   // grids not rented
};
Counts counts(Db& db, const QDate& today);

// Everything the overview window shows for `day`; the counts are taken
// against `today`.
struct Page {
    QDate day;
    DayFigures figures;
    QList<DayNet> days;
    QList<MerchantNet> merchants;
    Counts counts;
};
Page load(Db& db, const QDate& day, const QDate& today);

} // namespace Overview
