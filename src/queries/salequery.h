#pragma once
#include "data/db.h"
#include "data/money.h"

// The sales query's listing: every sale line flattened with its goods, grid
// and merchant, read straight from `list` as the engine steps through it, so
// the first rows show at once and no copy of the lines is made; the lines
// kept from ended leases follow, with the merchant and names they had then. The lines
// of one opening are those up to the last ticket stored when the window
// opened: sales posted later appear at the next opening.
namespace SaleQuery {

// The last ticket number stored now (0 when there is none).
qint64 lastTicket(Db& db);

// The flattened lines as a table to select from, with the columns 销售单编号,
// 日期 (the ticket's day as yymmdd), 操作员, 销售日期, 数量, 折扣, 商品编号,
// 铺位编号 (the goods' grid), 商品名称, 单价, 商家编号 and 商家姓名. 单价 is
// the line's own price; the goods' current price only for a line without one.
QString lines(const Db& db);
// The listing's statement without condition: "SELECT * FROM (lines) AS ..."
QString base(const Db& db);
// The condition that keeps a listing to the lines up to a ticket (one value).
QString upToTicket();

struct Totals {
    Money quantity; // sum of 数量, to the hundredth
    Money amount;   // sum of each line's 数量 × 单价 × 折扣 rounded to the cent as the sale window does
};
// Over the rows of a listing with the columns 数量, 单价 and 折扣; a row
// without a price adds nothing to the amount.
Totals totals(const ResultSet& rows);

} // namespace SaleQuery
