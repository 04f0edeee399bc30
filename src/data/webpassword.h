#pragma once
#include "data/db.h"
#include <optional>

// A merchant's password for the web pages where he looks up his own sales.
// Only its Argon2id hash is stored (table web_password), never the text; a
// merchant without a row cannot log in there.
namespace WebPassword {

// The fewest characters a web password has.
constexpr int kMinLength = 8;
// The most: a longer text is refused before it is hashed.
constexpr int kMaxLength = 64;

// The Argon2id hash of a password, in the encoded form that carries its own
// salt and costs. Empty when the machine lacks the memory for it.
QString hash(const QString& password);
// True when the password matches the encoded hash. Takes the same time
// whether it matches or not.
bool verify(const QString& password, const QString& encodedHash);
// Spends the time of a verify without a stored hash, so a merchant number
// without a password answers as slowly as a wrong password does.
void verifyNothing(const QString& password);

// Sets or replaces the merchant's password (one transaction). False when
// there is no such merchant; nothing is written then. Throws DbError.
bool set(Db& db, qint64 merchant, const QString& password);
// Removes the merchant's password: he can no longer log in.
void clear(Db& db, qint64 merchant);
bool isSet(Db& db, qint64 merchant);
// The stored hash, if he has one.
std::optional<QString> storedHash(Db& db, qint64 merchant);

} // namespace WebPassword
