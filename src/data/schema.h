#pragma once
#include "data/db.h"

namespace Schema {
// The names of the fourteen tables of the store.
const QStringList& tableNames();
// The CREATE TABLE statement of one table for the engine of db.
QString createStatement(const Db& db, const QString& table);
// Creates every table and index, and the user "admin" of type "系统管理员"
// with the given initial password, in one transaction.
void createStore(Db& db, const QString& adminPassword);
// Brings an older store up to the current schema in one transaction and
// returns a line per change made (empty when the store was current).
QStringList upgrade(Db& db);
}
