#pragma once
#include "data/db.h"
#include <optional>
#include <vector>

// The goods of the grids a merchant holds, for his own look at his stock.
namespace MerchantGoods {

struct Goods {
    qint64 id = 0;
    QString name;
    double price = 0;
    double stock = 0;
    double sold = 0;   // since registration: settled and not yet settled
    bool hasAlarm = false;
    double alarm = 0;  // the threshold 补货提醒 uses
    bool low = false;  // stock at or below the threshold
};

// The grids the merchant holds now, by number.
std::vector<qint64> gridsOf(Db& db, qint64 merchant);
// The goods of those grids (of `grid` alone when it is one of them), by
// number. Every statement is bound to the merchant's own grids.
std::vector<Goods> of(Db& db, qint64 merchant, std::optional<qint64> grid = std::nullopt);

} // namespace MerchantGoods
