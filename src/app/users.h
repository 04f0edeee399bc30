#pragma once
#include "data/db.h"
#include <QDateTime>
#include <QStringList>
#include <optional>

// The login accounts of table users. Names are looked up without regard to
// case everywhere; the stored spelling is kept as it was created.
namespace Users {

struct Account {
    QString name; // as stored
    QString type; // 用户类型
};

// Every user name, in the table's order (the login list).
QStringList names(Db& db);
// The account whose name equals `name` without regard to case.
std::optional<Account> find(Db& db, const QString& name);
// The account when the typed password matches its stored digest (both
// trimmed); nothing for an unknown name or a wrong password.
std::optional<Account> checkLogin(Db& db, const QString& name, const QString& password);

// Appends a row with the password's stored form.
void add(Db& db, const QString& name, const QString& password, const QString& type);
// Deletes the row stored under exactly this name.
void remove(Db& db, const QString& storedName);
// Stores a new password for the row stored under exactly this name.
void setPassword(Db& db, const QString& storedName, const QString& password);

// One row of the login log: who logged in, when, and when he left.
void appendLoginLog(Db& db, const QString& userName, const QDateTime& loginTime, const QDateTime& logoutTime);

} // namespace Users
