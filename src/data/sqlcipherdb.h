#pragma once
#include "data/db.h"
#include <QHash>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// The embedded store: one SQLCipher file, keyed with the database password
// given to SQLCipher as its passphrase (default settings), in WAL mode with a
// busy timeout so several processes can work on it at once. The file and its
// companions are readable by the owner alone.
class SqlCipherDb : public Db {
public:
    // Opens an existing file (create=false) or makes a new one where no file
    // is (create=true).
    // Throws DbError with the engine's text when the file is missing, the key
    // is empty or wrong, or the file is no database.
    SqlCipherDb(const QString& path, const QString& password, bool create = false);
    ~SqlCipherDb() override;
    // A connection that can only read an existing store: the engine refuses
    // every write, and a transaction only takes a snapshot, so the tills
    // posting meanwhile are never held up by it.
    static std::unique_ptr<SqlCipherDb> openReadOnly(const QString& path, const QString& password);

    Engine engine() const override { return Engine::SqlCipher; }
    qint64 changedRows() const override { return m_changes; }
    QStringList tables() override;
    QStringList columns(const QString& table) override;
    QString columnType(const QString& table, const QString& column) override;

    const QString& path() const { return m_path; }
    // Writes a consistent, keyed copy of the live store to target (online
    // backup); the copy is readable by the owner alone.
    void backupTo(const QString& target, const QString& password);

    // The message for a store opened without a key.
    static QString emptyKeyMessage();

    // The engine's page cache of every connection opened from now on, in
    // MiB. Its own default (about 2 MB) makes a large store read and decrypt
    // the same pages again and again; the memory is taken only as pages are
    // read.
    static constexpr int kDefaultCacheMiB = 128;
    // Pages of a store made from now on, in bytes: a quarter of the
    // engine's checks and decryptions of its default 1 KB pages for the same
    // rows. An older store keeps its own pages and opens as before.
    static constexpr int kNewStorePageSize = 4096;
    static void setCacheMiB(int mib);
    static int cacheMiB();

protected:
    void run(const QString& sql, const QVariantList& params, RowSink* sink) override;
    std::unique_ptr<RowCursor> cursor(const QString& sql, const QVariantList& params) override;
    void execRaw(const QString& sql) override;
    QString beginStatement() const override
    {
        return m_readOnly ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE");
    }
    bool engineInTransaction() override;

private:
    struct ReadOnly {};
    SqlCipherDb(const QString& path, const QString& password, ReadOnly);
    void keyAndCheck(const QString& password, bool created);
    friend class SqlCipherCursor;
    [[noreturn]] void fail() const;
    sqlite3_stmt* compile(const QString& sql);
    void bind(sqlite3_stmt* st, const QVariantList& params);
    sqlite3_stmt* prepared(const QString& sql);
    void clearCache();
    void firstRead(bool created);

    sqlite3* m_db = nullptr;
    QString m_path;
    qint64 m_changes = 0;
    bool m_readOnly = false;
    QHash<QString, sqlite3_stmt*> m_cache;
};
