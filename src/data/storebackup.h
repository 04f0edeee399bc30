#pragma once
#include "data/dberror.h"
#include "data/postgresdb.h"
#include "data/storeconfig.h"
#include <QDateTime>
#include <functional>

class SqlCipherDb;

// Backup and restore of the store, shared by the windows and the command line.
// Every refusal or failure throws DbError with a reason the user can read; a
// failure never leaves a half-written file in place of a good one.
namespace StoreBackup {

// data/backup below the program folder (not created here).
QString folder();
// A name for a backup taken at `at`: date and time, no "/" in it.
QString defaultName(const QDateTime& at = QDateTime::currentDateTime());
// A typed path: a relative one is taken relative to the backup folder.
QString resolve(const QString& typed);

// --- the encrypted store file -------------------------------------------------

// Checks a copy of the store: it opens with the key, passes the engine's
// integrity check (for a backup the quick one: every page read back and
// authenticated, every tree's structure checked) and holds the table of users. For a restore it must also
// hold nothing but the program's own structure (of this or an older release)
// and a user of type "系统管理员". The copy is left closed, without companions.
void checkCopy(const QString& file, const QString& password, bool restoring);

// A consistent copy of the live store (online backup, keyed) written beside
// target, checked, then renamed onto it. The store's own files are refused as
// target. The connection stays open.
void backupFile(SqlCipherDb& live, const QString& target, const QString& password);

// Replaces the store file by a checked copy of `source`. The store must be
// closed by the caller; another program that still has it open is a refusal.
// The old store (with its -wal and -shm) goes into `backupFolder` as
// "恢复前-<date-time>.mdb", whose path is returned; a store that cannot be
// opened is moved there as it is. When anything fails after the old store was
// moved, it is put back. An older store is upgraded before it takes the
// store's name. Returns "" when there was no store to move aside. `beforeFinalRename` runs just before the copy takes
// the store's name (tests inject a fault there).
// A backup keeps no trace of the passphrase it was made with: the store's
// `password` is tried first, then `earlierPasswords` in order; a file that
// opens with one of those is keyed with `password` before it takes the
// store's place.
QString restoreFile(const QString& store, const QString& password, const QString& source,
                    const QString& backupFolder, const std::function<void()>& beforeFinalRename = {},
                    const QStringList& earlierPasswords = {});

// Changes the passphrase of the store file from oldKey to newKey. A copy
// keyed with newKey is written while no other program has the store open
// (else a refusal) and checked; then the store, still keyed with oldKey, goes
// into `backupFolder` as "更换密码前-<date-time>.mdb", the copy takes its
// place and `keep` writes the new passphrase down. When any step fails
// (`keep` throwing DbError too) the old store is back in place. Returns where
// the old store was put.
QString rekeyFile(const QString& store, const QString& oldKey, const QString& newKey, const QString& backupFolder,
                  const std::function<void()>& keep);

// --- the server store ----------------------------------------------------------

// pg_dump --format=custom into a file beside target, read back in full and
// checked for the store's tables, then renamed onto it.
void backupServer(const PgSettings& pg, const QString& target);

// Restores a checked archive (nothing but the program's own tables) once no
// other connection uses the database: the current database is dumped into
// backupFolder as "恢复前-<date-time>.mdb" first, whose path is returned.
// Only the rows of the archive are taken, into tables the program makes, and
// upgraded as at start-up; all in one transaction.
QString restoreServer(const PgSettings& pg, const QString& archive, const QString& backupFolder);

// --- either store, as configured ------------------------------------------------

// Backs up the configured store through `live` (its open connection) to
// target; the backup folder is made when missing.
void backup(Db& live, const StoreConfig& config, const QString& target);
// Restores the configured store from source; the caller has closed its own
// connection. A backup keyed with the store's passphrase, an earlier one of
// it or the built-in one restores. Returns where the old store was put ("" when there was none).
QString restore(const StoreConfig& config, const QString& source);

// A warning while the connection's server role has superuser rights, else "":
// a doctored archive could then reach the server's own files and programs.
QString superuserWarning(Db& db);
}
