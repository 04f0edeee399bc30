#pragma once
#include "data/db.h"
#include "lists/conditionsql.h"
#include <optional>

// Registering and maintaining merchants. A merchant number is the smallest positive number up
// to 99999 that no merchant uses; a gap left by a deleted merchant is reused.
namespace MerchantRules {
constexpr qint64 kMaxMerchantNumber = 99999;

// The number to offer next, or nothing when 1 to 99999 are all in use.
std::optional<qint64> smallestFreeNumber(Db& db);
bool numberInUse(Db& db, qint64 id);

// An ID card number is optional; when given it has 15 or 18 characters.
bool validIdCard(const QString& idCard);

// Widths of the client table's text columns, in characters.
constexpr int kNameWidth = 20;
constexpr int kIdCardWidth = 18;
constexpr int kTelWidth = 30;
constexpr int kMobileWidth = 20;
constexpr int kPostalCodeWidth = 10;
constexpr int kAddressWidth = 100;
constexpr int kEmailWidth = 50;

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

// The stored merchant with that number, if any.
std::optional<Merchant> findMerchant(Db& db, qint64 id);

// Stores every detail but the number, each trimmed. False when no merchant
// has the number; nothing is written then.
bool changeMerchant(Db& db, const Merchant& m);

// A merchant with a lease or with goods (an ss row) is kept: his freed number
// would go to the next merchant registered, who would inherit them.
enum class Deletion { Deleted, NoSuchMerchant, HasLease, OwnsGoods };
// Locks the merchant's row, checks and deletes in one transaction, so a lease
// written on another terminal meanwhile either comes first and keeps him, or
// finds him gone. Engine errors throw DbError.
Deletion deleteMerchant(Db& db, qint64 id);

// The merchant list and its condition strip: the statement without its
// condition, its fixed order, the fields a condition may name and the
// operators it may use.
QString listStatement(); // SELECT * FROM client
QString listOrder();
QList<Cond::Field> listFields();
QStringList listOperators();
}
