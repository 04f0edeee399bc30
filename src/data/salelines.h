#pragma once
#include "data/db.h"

// The shop's sale lines live in two tables: `list`, the lines of the goods in
// the shop now, and `list_history`, the lines of goods that left with an
// ended lease. A lease end moves its goods' lines over, so every figure of a
// past period reads both; the history keeps what those figures looked up
// from the goods and merchant rows that are gone: the merchant (client_id),
// his name (client_name) and the goods' name (goods_name).
namespace SaleLines {

inline const QString kLive = QStringLiteral("list");
inline const QString kHistory = QStringLiteral("list_history");

// `perTable` (with %1 where a table of lines goes) over `list`, then over
// `list_history`, joined by UNION ALL. Each part keeps its own conditions, so
// each reads its own key; bind the parameters twice (twice()).
QString overBoth(const QString& perTable);
QVariantList twice(const QVariantList& params);

// The kept lines as the sales listing shows a line, with its columns
// 销售单编号, 日期, 操作员, 销售日期, 数量, 折扣, 商品编号, 铺位编号, 商品名称,
// 单价, 商家编号 and 商家姓名: to follow the live lines' part with UNION ALL.
QString keptListing(const Db& db);

// Moves the lines of the goods numbers first..last from `list` to
// `list_history`, with the merchant (the goods' ss row) and the names as
// stored now. Inside the caller's transaction; one statement each, never a
// loop over lines.
void keepLinesOf(Db& db, qint64 firstGoods, qint64 lastGoods);

// The highest ticket number of first..last named anywhere in the store: by a
// sale line of either table, a payment or a recorded write (WriteOnce); 0
// when none. Each is read at one end of an index range.
qint64 highestTicket(Db& db, qint64 first, qint64 last);

} // namespace SaleLines
