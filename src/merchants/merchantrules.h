#pragma once
#include "data/db.h"
#include <optional>

// Registering merchants. A merchant number is the smallest positive number up
// to 99999 that no merchant uses; a gap left by a deleted merchant is reused.
namespace MerchantRules {
constexpr qint64 kMaxMerchantNumber = 99999;

// The number to offer next, or nothing when 1 to 99999 are all in use.
std::optional<qint64> smallestFreeNumber(Db& db);
bool numberInUse(Db& db, qint64 id);

// An ID card number is optional; when given it has 15 or 18 characters.
bool validIdCard(const QString& idCard);

struct Merchant {
    qint64 id = 0;
    QString name;
    QString idCard;
    QString tel;
    QString mobile;
    QString postalCode;
    QString address;
    QString email;
    QString memo;
};

enum class Registration { Stored, NumberTaken };

// Stores the merchant with every text trimmed. The number is checked again
// inside the insert's transaction, and the unique key on client.id catches a
// terminal that stored it in between: both come back as NumberTaken and
// nothing is written. Other engine errors throw DbError.
Registration registerMerchant(Db& db, const Merchant& m);
}
