#pragma once
#include "data/db.h"
#include <optional>

// What the sale window looks up while a ticket is typed. Values are bound,
// never written into the statement.
namespace SaleLookups {

struct Goods {
    qint64 id = 0;
    QString name, unit;
    double price = 0;
    double storage = 0;  // an empty stock counts as none
    double discount = 1; // an empty discount means none
};

std::optional<Goods> goodsById(Db& db, qint64 id);
// By exact name; of several goods with that name, the one with the lowest number.
std::optional<Goods> goodsByName(Db& db, const QString& name);
// The assistant's name, by the assistant number.
std::optional<QString> guiderName(Db& db, const QString& id);

} // namespace SaleLookups
