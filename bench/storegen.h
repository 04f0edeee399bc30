#pragma once
#include "data/db.h"
#include <QDate>

// Large shops for benchmarks: fills a store that has the current schema and
// nothing else with grids, merchants and their leases, goods with stock,
// restocks, cashiers, assistants and years of sale lines. The engine makes
// the rows itself (INSERT ... SELECT over a series), a few statements in
// three transactions, so a million lines take seconds.
//
// The sale lines look like posted ones: a ticket per number yymmdd + serial
// from 0001 each day, lines with order_id 1, 2, ..., the goods' price and
// default discount, one moment, cashier and assistant per ticket. The goods'
// counters agree with them: sale and sum are the lines' amounts and
// subtotals (no settlement yet), and the restock of each goods is what is
// left on the shelf plus what was sold.
namespace StoreGen {

struct Sizes {
    int days = 100;
    int ticketsPerDay = 2000; // at most 9,999
    int linesPerTicket = 5;
    int grids = 1000;         // at most 26 areas of 999 grids
    int goods = 10000;        // at most 998 a grid
    double stock = 1000;      // left on the shelf of each goods
    QDate lastDay = QDate::currentDate().addDays(-1); // the day of the last sales

    qint64 lines() const { return qint64(days) * ticketsPerDay * linesPerTicket; }
    QDate firstDay() const { return lastDay.addDays(1 - days); }
};

// What is wrong with the sizes, or an empty text.
QString problem(const Sizes& s);

// Fills the store; throws DbError.
void fill(Db& db, const Sizes& s);

} // namespace StoreGen
