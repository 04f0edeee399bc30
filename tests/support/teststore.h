#pragma once
#include "data/db.h"
#include "data/postgresdb.h"
#include "data/tform_dm.h"
#include <QTemporaryDir>
#include <memory>

// Fresh stores for tests, on the backend the test run names in
// TESSELLA_TEST_BACKEND: an encrypted file in a temporary folder, or a
// database of the PostgreSQL test server (TESSELLA_TEST_PG_HOST, _PORT).
class TestStore {
public:
    TestStore();
    ~TestStore();

    static Engine backend();

    // An empty store: no tables at all.
    std::unique_ptr<Db> empty();
    // A store with the current schema and the user admin (password "admin").
    std::unique_ptr<Db> current();
    // Another connection to the store last made (a second terminal).
    std::unique_ptr<Db> connectAgain();
    // Where the store last made lives: its file, or its database on the test
    // server. Another process of the test opens it with open().
    QString location() const { return backend() == Engine::SqlCipher ? m_file : m_pgDatabase; }
    static std::unique_ptr<Db> open(const QString& location);
    // A connection to it that can only read.
    static std::unique_ptr<Db> openReadOnly(const QString& location);
    // The key of the embedded store, and the server's settings for a
    // database of the test server (for a process the test starts).
    static QString fileKey();
    static PgSettings serverSettings(const QString& database);

    // The data module of the test: over a fresh current store, made on first
    // use; renew() replaces it with one over another fresh store.
    TForm_DM& dataModule();
    TForm_DM& renew();
    Db& db() { return dataModule().db(); }

    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_file;
    QString m_pgDatabase;
    int m_serial = 0;
    std::unique_ptr<TForm_DM> m_dm;
};
