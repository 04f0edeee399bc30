#pragma once
#include "data/db.h"

struct pg_conn;

struct PgSettings {
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString password;
};

// The server store: PostgreSQL through libpq, for shops with several terminals.
class PostgresDb : public Db {
public:
    explicit PostgresDb(const PgSettings& settings); // throws DbError with the server's text
    ~PostgresDb() override;

    Engine engine() const override { return Engine::Postgres; }
    void exec(const QString& sql, const QVariantList& params = {}) override;
    ResultSet query(const QString& sql, const QVariantList& params = {}) override;
    qint64 changedRows() const override { return m_changes; }
    QStringList tables() override;
    QStringList columns(const QString& table) override;
    QString columnType(const QString& table, const QString& column) override;

    // '?' placeholders become $1, $2, ...; quoted texts and names are left alone.
    static QString numberPlaceholders(const QString& sql);

protected:
    void execRaw(const QString& sql) override;

private:
    ResultSet run(const QString& sql, const QVariantList& params);

    pg_conn* m_conn = nullptr;
    qint64 m_changes = 0;
};
