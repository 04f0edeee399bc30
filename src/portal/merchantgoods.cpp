/*
 * Reads from the store which goods stand on a merchant's grids. gridsOf() gets the grid numbers
 * from the hire table, and of() walks them and reads the goods whose ids fall in each grid's
 * range.
 */
#include "portal/merchantgoods.h"
#include "data/identifiers.h"
#include "goods/stockrules.h"

namespace MerchantGoods {

std::vector<qint64> gridsOf(Db& db, qint64 merchant)
{
    const ResultSet r = db.query(QStringLiteral("SELECT grid_id FROM hire WHERE client_id = ? ORDER BY grid_id"), {merchant});
    std::vector<qint64> grids;
    for (int i = 0; i < r.rowCount(); ++i)
        grids.push_back(r.integer(i, 0));
    return grids;
}

std::vector<Goods> of(Db& db, qint64 merchant, std::optional<qint64> grid)
{
    std::vector<Goods> out;
    for (const qint64 g : gridsOf(db, merchant)) {
        // A grid the merchant does not hold matches nothing in this loop, so asking for one gives
        // an empty list.
        if (grid && *grid != g)
            continue;
        const Ids::GoodsRange range = Ids::goodsOfGrid(g);
        const ResultSet r = db.query(QStringLiteral("SELECT id, \"name\", price, storage, sale, allsale, alarm"
                                                    " FROM merchandise WHERE id BETWEEN ? AND ? ORDER BY id"),
                                     {range.first, range.last});
        for (int i = 0; i < r.rowCount(); ++i) {
            Goods m;
            m.id = r.integer(i, 0);
            m.name = r.displayText(i, 1);
            m.price = r.number(i, 2);
            m.stock = r.number(i, 3);
            // Two columns make up the sold figure: with sale 3 and allsale 40 it is 43.
            m.sold = r.number(i, 4) + r.number(i, 5);
            m.hasAlarm = r.kind(i, 6) != ResultSet::Kind::Null;
            m.alarm = r.number(i, 6);
            // Without a threshold the goods are never low. The tolerance still counts a stock a
            // hair above the threshold as having reached it.
            m.low = m.hasAlarm && m.stock <= m.alarm + StockRules::kTolerance;
            out.push_back(m);
        }
    }
    return out;
}

} // namespace MerchantGoods
