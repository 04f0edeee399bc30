#pragma once
#include "data/db.h"
#include "data/postgresdb.h"
#include <memory>

// Where the store is and how to open it: section "database" of tessella.ini
// in the program's folder, each value overridable by an environment variable.
//   backend  = sqlcipher | postgres        TESSELLA_DB_BACKEND
//   password = <store passphrase>          TESSELLA_DB_PASSWORD
//   earlier_password_<n> = <a passphrase the store had before> (kept for restoring older backups)
//   host, port, name, user, pgpassword     TESSELLA_PG_HOST, _PORT, _DATABASE, _USER, _PASSWORD
//   cache_mb = <page cache in MiB>         TESSELLA_DB_CACHE_MB (embedded store, default 128)
struct StoreConfig {
    // The passphrase of stores made before each shop got its own: the same
    // for every shop, so it protects nothing. Such a store still opens with
    // it, and the program warns until the store's passphrase is changed.
    static constexpr const char* DefaultPassword = "3c91e6d0a7b84f2c6e19";

    Engine engine = Engine::SqlCipher;
    QString file;     // embedded store file
    QString password; // its passphrase
    bool passwordFromEnvironment = false; // TESSELLA_DB_PASSWORD, which the program cannot change
    QStringList earlierPasswords;         // the store's earlier passphrases, newest first
    int cacheMiB = 0; // the embedded engine's page cache of each connection
    PgSettings pg;

    static StoreConfig load(); // from the program folder's tessella.ini and the environment
    static QString iniFile();  // the program folder's tessella.ini

    // The embedded store, keyed with the built-in passphrase.
    bool keyedWithDefault() const { return engine == Engine::SqlCipher && password == QLatin1String(DefaultPassword); }
    // What a file to restore may be keyed with: the passphrase, the earlier
    // ones (newest first), the built-in one; each once.
    QStringList passwordsToTry() const;
};

// Opens the configured store; never creates one. Throws DbError with the engine's text.
// Every embedded connection opened from then on uses the configured cache.
std::unique_ptr<Db> openStore(const StoreConfig& config);
// True when the configured store exists already (a file, or tables on the server).
bool storeExists(const StoreConfig& config);
// Makes a new store; refuses (DbError) when one exists. Returns it open.
std::unique_ptr<Db> createStoreFile(const StoreConfig& config);
