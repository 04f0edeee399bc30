#pragma once
#include "data/dberror.h"
#include "data/resultset.h"
#include <QVariantList>
#include <memory>
#include <vector>

enum class Engine { SqlCipher, Postgres };

// A statement whose rows are handed over a batch at a time as the engine
// steps them, so a window shows the first rows of a large result while the
// rest is still being read; nothing but the sink keeps a row. It must end
// before its connection. Other statements may run on the connection
// meanwhile; on the server they stop it first (its next fetch throws).
class RowCursor {
public:
    virtual ~RowCursor() = default; // an unfinished statement is stopped
    // Hands up to maxRows further rows to sink (start() before the first);
    // false once the statement has no more. Throws DbError.
    virtual bool fetch(RowSink& sink, int maxRows) = 0;
};

// A piece of SQL with the values bound to its placeholders, in order.
struct BoundSql {
    QString sql;
    QVariantList params;
};

// One open connection to the store. Statements use '?' placeholders; every
// value is bound, never written into the statement text; a statement is one
// statement (text after the first one is refused). Reserved column names
// ("sum", "where", "date", "unit", "type", "name", "operator") are written in
// double quotes, which both engines accept. Engine errors throw DbError.
class Db {
public:
    virtual ~Db() = default;
    virtual Engine engine() const = 0;

    void exec(const QString& sql, const QVariantList& params = {});
    ResultSet query(const QString& sql, const QVariantList& params = {});
    // Hands the rows to sink as the engine steps them; nothing is kept.
    void forEachRow(const QString& sql, const QVariantList& params, RowSink& sink);
    // Starts the statement for reading a batch at a time. Throws DbError.
    std::unique_ptr<RowCursor> openCursor(const QString& sql, const QVariantList& params = {});
    // Rows changed by the last INSERT, UPDATE or DELETE run through exec().
    virtual qint64 changedRows() const = 0;

    // User tables of the store, as the engine names them.
    virtual QStringList tables() = 0;
    virtual QStringList columns(const QString& table) = 0;
    // Declared type of a column in the engine's words, lower case ("" when unknown).
    virtual QString columnType(const QString& table, const QString& column) = 0;

    bool hasTable(const QString& table);                         // without regard to case
    bool hasColumn(const QString& table, const QString& column); // without regard to case

    // The outermost begin() starts a transaction; an inner one sets a
    // savepoint, so a refusal inside an inner scope undoes that scope alone.
    // An engine error marks the innermost open scope failed: its commit()
    // throws and undoes it. When the engine ended the whole transaction by
    // itself (a full disk, a lost connection), every later statement and
    // commit of that transaction throws until the outermost scope is left,
    // so nothing of it is stored by halves.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return !m_scopes.empty(); }

    // --- the few places where the two engines' SQL differ -------------------
    QString today() const;                                         // today's date
    QString daysBetween(const QString& later, const QString& earlier) const; // whole days
    QString truncInt(const QString& expr) const;                   // truncation toward zero
    // Ends a sub-select whose computed columns the outer statement uses
    // several times: the engine then computes each once a row instead of
    // folding the sub-select into the outer statement and each use with it.
    QString computedOnce() const;
    static QString quoted(const QString& name);                    // "name"
    // A column of the program's schema, quoted as the engine stores its name
    // (the server folds unquoted names to lower case: "IDcard" is idcard).
    QString schemaColumn(const QString& name) const;
    // Texts compared and ordered by their characters' codes on both engines
    // (the embedded engine does so already; the server follows its collation).
    QString codePointOrder(const QString& expr) const;
    // `textExpr` LIKE `pattern` ("%", "_"), case-sensitive on both engines.
    BoundSql likeExactCase(const QString& textExpr, const QString& pattern) const;

    // --- row locks. The embedded engine's write transaction holds the whole
    // store, so these add nothing there; the server locks what is read.
    QString forUpdate() const; // after a SELECT: its rows are held for a change
    QString forShare() const;  // after a SELECT: its rows are held against deletion
    // Holds the rows `select` reads for a change, inside the caller's transaction.
    void lockRows(const QString& select, const QVariantList& params);
    // Holds a whole table (of the program's own) against other writers until
    // the transaction ends; readers go on.
    void lockTable(const QString& table);

protected:
    // Runs one statement; its rows go to sink when one is given.
    virtual void run(const QString& sql, const QVariantList& params, RowSink* sink) = 0;
    virtual std::unique_ptr<RowCursor> cursor(const QString& sql, const QVariantList& params) = 0;
    // Runs a statement of the program's own without values (BEGIN, SAVEPOINT ...).
    virtual void execRaw(const QString& sql) = 0;
    virtual void commitRaw() { execRaw(QStringLiteral("COMMIT")); }
    // Starts the outermost transaction. Nothing is under way yet, so an engine
    // that lost its connection may connect again first.
    virtual void beginRaw() { execRaw(beginStatement()); }
    virtual QString beginStatement() const { return QStringLiteral("BEGIN"); }
    // True while the engine still holds the transaction this connection began.
    virtual bool engineInTransaction() = 0;

private:
    void guarded(const QString& sql, const QVariantList& params, RowSink* sink);
    void noteFailure();

    std::vector<bool> m_scopes; // failed flag of each open scope, outermost first
    bool m_broken = false;      // the engine gave up the whole transaction
};

// A scoped transaction: commit() stores the work; leaving the scope without
// commit() (an exception, an early return) rolls it back.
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
