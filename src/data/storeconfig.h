#pragma once
#include "data/db.h"
#include "data/postgresdb.h"
#include <memory>

// Where the store is and how to open it: section "database" of tessella.ini
// in the program's folder, each value overridable by an environment variable.
//   backend  = sqlcipher | postgres        TESSELLA_DB_BACKEND
//   password = <store passphrase>          TESSELLA_DB_PASSWORD
//   host, port, name, user, pgpassword     TESSELLA_PG_HOST, _PORT, _DATABASE, _USER, _PASSWORD
//   cache_mb = <page cache in MiB>         TESSELLA_DB_CACHE_MB (embedded store, default 128)
struct StoreConfig {
    static constexpr const char* DefaultPassword = "3c91e6d0a7b84f2c6e19";

    Engine engine = Engine::SqlCipher;
    QString file;     // embedded store file
    QString password; // its passphrase
    int cacheMiB = 0; // the embedded engine's page cache of each connection
    PgSettings pg;

    static StoreConfig load(); // from the program folder's tessella.ini and the environment
};

// Opens the configured store; never creates one. Throws DbError with the engine's text.
// Every embedded connection opened from then on uses the configured cache.
std::unique_ptr<Db> openStore(const StoreConfig& config);
// True when the configured store exists already (a file, or tables on the server).
bool storeExists(const StoreConfig& config);
// Makes a new store; refuses (DbError) when one exists. Returns it open.
std::unique_ptr<Db> createStoreFile(const StoreConfig& config);
