#pragma once
#include "data/db.h"

namespace Schema {
// The structure version this program writes; a store stamped with a higher
// one was written by a newer program and is refused.
// 2: payments by method and shifts; 3: the sale lines of ended leases kept.
inline constexpr int Version = 3;
// The names of the tables of the store.
const QStringList& tableNames();
// The CREATE TABLE statement of one table for the engine of db.
QString createStatement(const Db& db, const QString& table);
// Creates every table and index, and the user "admin" of type "系统管理员"
// with the given initial password, in one transaction.
void createStore(Db& db, const QString& adminPassword);
// What the upgrade does when a unique key meets values held twice: a store
// in use keeps working without the key (its windows check before they
// insert); a store to restore is refused, since the program never writes one.
enum class DuplicateKeys { Skip, Refuse };
// Brings an older store up to the current schema in one transaction and
// returns a line per change made (empty when the store was current).
// Throws DbError for a store of a newer structure version, and with
// DuplicateKeys::Refuse for a unique key it cannot make, naming the key and
// a value held twice.
QStringList upgrade(Db& db, DuplicateKeys duplicates = DuplicateKeys::Skip);

// The statements of the keys and lookup indexes, the same for both engines.
const QStringList& indexStatements();
// The names of those indexes.
QStringList indexNames();
// The CREATE TABLE statement of a table (schema_version included) as a store
// of an older release held it: without the columns a later release added that
// `held` (the columns of its data) does not name. The upgrade then adds and
// fills them as for that store.
QString olderCreateStatement(Engine engine, const QString& table, const QStringList& held);
// What an embedded store holds that no release of this program makes:
// triggers, views, other tables and indexes, columns the program does not
// have or lacks (but those a later release added), columns of another type
// than the program's (told by what the engine makes of a value; the first
// release's whole numbers where the program has REAL pass), NOT NULL where
// the program has none, clauses of their own (checks, defaults, references).
// One line each, naming the table and column; empty for a store of the
// program's own, of this or an older release.
QStringList foreignObjects(Db& db);
}
