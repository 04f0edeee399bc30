#pragma once
#include "data/db.h"
#include "data/money.h"

// The sales query's own snapshot of every sale line, flattened with its
// goods, grid and merchant. Each connection keeps its snapshot in a
// temporary table of its own, so one terminal closing its query never
// empties another's listing; the shared tempsaleinfo is left to the daily mail.
namespace SaleQuery {

// The snapshot table, as statements name it.
QString table();

// Rebuilds this connection's snapshot from `list` in one transaction. 单价 is
// the line's own price; the goods' current price only for a line without one.
void rebuild(Db& db);
// Empties this connection's snapshot (the window closed).
void clear(Db& db);

struct Totals {
    Money quantity; // sum of 数量, to the hundredth
    Money amount;   // sum of each line's 数量 × 单价 × 折扣 rounded to the cent as the sale window does
};
// Over the rows of a listing with the columns 数量, 单价 and 折扣; a row
// without a price adds nothing to the amount.
Totals totals(const ResultSet& rows);

} // namespace SaleQuery
