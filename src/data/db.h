#pragma once
#include "data/dberror.h"
#include "data/resultset.h"
#include <QVariantList>
#include <memory>

enum class Engine { SqlCipher, Postgres };

// One open connection to the store. Statements use '?' placeholders; every
// value is bound, never written into the statement text. Reserved column names
// ("sum", "where", "date", "unit", "type", "name", "operator") are written in
// double quotes, which both engines accept. Engine errors throw DbError.
class Db {
public:
    virtual ~Db() = default;
    virtual Engine engine() const = 0;

    virtual void exec(const QString& sql, const QVariantList& params = {}) = 0;
    virtual ResultSet query(const QString& sql, const QVariantList& params = {}) = 0;
    // Rows changed by the last INSERT, UPDATE or DELETE run through exec().
    virtual qint64 changedRows() const = 0;

    // User tables of the store, as the engine names them.
    virtual QStringList tables() = 0;
    virtual QStringList columns(const QString& table) = 0;
    // Declared type of a column in the engine's words, lower case ("" when unknown).
    virtual QString columnType(const QString& table, const QString& column) = 0;

    bool hasTable(const QString& table);                         // without regard to case
    bool hasColumn(const QString& table, const QString& column); // without regard to case

    // Nesting is allowed: only the outermost begin/commit reach the engine.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }

    // --- the few places where the two engines' SQL differ -------------------
    QString today() const;                                         // today's date
    QString daysBetween(const QString& later, const QString& earlier) const; // whole days
    QString truncInt(const QString& expr) const;                   // truncation toward zero
    static QString quoted(const QString& name);                    // "name"

protected:
    virtual void execRaw(const QString& sql) = 0;
    virtual QString beginStatement() const { return QStringLiteral("BEGIN"); }

private:
    int m_depth = 0;
    bool m_failed = false;
};

// A scoped transaction: commit() stores the work; leaving the scope without
// commit() (an exception, an early return) rolls everything back.
class Transaction {
public:
    explicit Transaction(Db& db) : m_db(db) { m_db.begin(); }
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Db& m_db;
    bool m_done = false;
};
