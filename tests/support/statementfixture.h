#pragma once
#include "data/db.h"
#include <QDate>

// The sales of two merchants around a month's end, for the statement tests.
namespace StatementFixture {
inline const QDate kJan30(2026, 1, 30);
inline const QDate kJan31(2026, 1, 31);
inline const QDate kFeb1(2026, 2, 1);
inline const QDate kFeb2(2026, 2, 2);
inline const QDate kFeb3(2026, 2, 3);

// Merchant 3 (张三, with an address) holds grids 1001 and 1002, merchant 7
// (李四, without one) holds 1003. Prices and discounts make subtotals that
// need rounding.
void fill(Db& db);

// fill(), then posted tickets: 30 and 31 January, a settlement of 1001 and
// 1002, 1 February, a return on 2 February, a sale on 3 February. Lease 1002
// is unpaid again afterwards.
void history(Db& db);
} // namespace StatementFixture
