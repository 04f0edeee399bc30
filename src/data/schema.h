#pragma once
#include "data/db.h"

namespace Schema {
// The structure version this program writes; a store stamped with a higher
// one was written by a newer program and is refused.
inline constexpr int Version = 1;
// The names of the tables of the store.
const QStringList& tableNames();
// The CREATE TABLE statement of one table for the engine of db.
QString createStatement(const Db& db, const QString& table);
// Creates every table and index, and the user "admin" of type "系统管理员"
// with the given initial password, in one transaction.
void createStore(Db& db, const QString& adminPassword);
// Brings an older store up to the current schema in one transaction and
// returns a line per change made (empty when the store was current).
// Throws DbError for a store of a newer structure version.
QStringList upgrade(Db& db);
}
