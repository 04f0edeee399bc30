#pragma once
#include "data/db.h"
#include <QHash>

struct sqlite3;
struct sqlite3_stmt;

// The embedded store: one SQLCipher file, keyed with the database password
// given to SQLCipher as its passphrase (default settings), in WAL mode with a
// busy timeout so several processes can work on it at once.
class SqlCipherDb : public Db {
public:
    // Opens an existing file (create=false) or makes a new one (create=true).
    // Throws DbError with the engine's text when the file is missing, the key
    // is wrong or the file is no database.
    SqlCipherDb(const QString& path, const QString& password, bool create = false);
    ~SqlCipherDb() override;

    Engine engine() const override { return Engine::SqlCipher; }
    void exec(const QString& sql, const QVariantList& params = {}) override;
    ResultSet query(const QString& sql, const QVariantList& params = {}) override;
    qint64 changedRows() const override { return m_changes; }
    QStringList tables() override;
    QStringList columns(const QString& table) override;
    QString columnType(const QString& table, const QString& column) override;

    const QString& path() const { return m_path; }
    // Writes a consistent, keyed copy of the live store to target (online backup).
    void backupTo(const QString& target, const QString& password);

protected:
    void execRaw(const QString& sql) override;
    QString beginStatement() const override { return QStringLiteral("BEGIN IMMEDIATE"); }

private:
    ResultSet run(const QString& sql, const QVariantList& params, bool wantRows);
    [[noreturn]] void fail() const;
    sqlite3_stmt* prepared(const QString& sql);
    void clearCache();

    sqlite3* m_db = nullptr;
    QString m_path;
    qint64 m_changes = 0;
    QHash<QString, sqlite3_stmt*> m_cache;
};
