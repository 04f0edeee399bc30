#pragma once
#include "data/db.h"
#include <functional>

struct pg_conn;
struct pg_result;

struct PgSettings {
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString password;
    // The server refuses every write of the connection (a reader that must
    // never change the store).
    bool readOnly = false;
};

// The server store: PostgreSQL through libpq, for shops with several terminals.
// The connection runs in the terminal's time zone, so "today" is the same day
// on both engines. When the server went away (a restart), the next statement
// outside a transaction (or the next BEGIN) reconnects and runs once more; inside a transaction
// the loss is reported, since the outcome of a lost COMMIT is unknown.
class PostgresDb : public Db {
public:
    explicit PostgresDb(const PgSettings& settings); // throws DbError with the server's text
    ~PostgresDb() override;

    Engine engine() const override { return Engine::Postgres; }
    qint64 changedRows() const override { return m_changes; }
    QStringList tables() override;
    QStringList columns(const QString& table) override;
    QString columnType(const QString& table, const QString& column) override;

    // '?' placeholders become $1, $2, ...; quoted texts and names, E'' and
    // dollar-quoted strings and comments are left alone.
    static QString numberPlaceholders(const QString& sql);

    // True when the role has superuser rights on the server.
    bool superuser() const;
    // Runs a COPY ... FROM STDIN of the program's own and sends it the rows
    // nextRow gives (text format, one row a line with its newline) until it
    // returns false. A failure throws DbError; inside a transaction, only
    // rolling it back is left to do.
    void copyIn(const QString& statement, const std::function<bool(QByteArray&)>& nextRow);

protected:
    void run(const QString& sql, const QVariantList& params, RowSink* sink) override;
    std::unique_ptr<RowCursor> cursor(const QString& sql, const QVariantList& params) override;
    void execRaw(const QString& sql) override;
    void commitRaw() override;
    void beginRaw() override;
    bool engineInTransaction() override;

private:
    friend class PgCursor;
    void setUpSession();
    bool m_readOnly = false;
    // A statement needs the connection: a cursor still reading is stopped.
    void stopCursor();
    bool sendParams(const QByteArray& text, const QVariantList& params);
    bool reconnect();
    // Sends one statement and hands its rows to sink; false when the connection
    // was lost before any row arrived (the statement may be sent again).
    bool send(const QByteArray& text, const QVariantList& params, RowSink* sink, bool mayRetry);
    // The error r (or the failure to send) means the connection is gone: a
    // state of the connection classes, or libpq's own error on a connection
    // it finds closed when it reads.
    bool connectionGone(pg_result* r);
    [[noreturn]] void fail(pg_result* r);

    pg_conn* m_conn = nullptr;
    qint64 m_changes = 0;
    class PgCursor* m_cursor = nullptr; // the one reading, if any
};
