/*
 * Connects the benchmarks to a PostgreSQL server, reading host and port from the environment at
 * each call, so no state is kept here. freshBenchServerStore has to come first in a run: it
 * creates the database that connectBenchServer and readOnlyBenchServer then open by the same name.
 */
#include "benchserver.h"
#include "data/postgresdb.h"
#include <cstdio>

PgSettings benchServerSettings(const QString& database)
{
    PgSettings s;
    s.host = qEnvironmentVariable("TESSELLA_BENCH_PG_HOST");
    // An unset or non-numeric port reads as 0.
    s.port = qEnvironmentVariableIntValue("TESSELLA_BENCH_PG_PORT");
    s.user = QStringLiteral("postgres");
    s.database = database;
    return s;
}

std::unique_ptr<Db> freshBenchServerStore(const QString& database, const char* script)
{
    if (qEnvironmentVariable("TESSELLA_BENCH_PG_HOST").isEmpty()) {
        std::printf("server (PostgreSQL): skipped, TESSELLA_BENCH_PG_HOST is not set (%s sets it)\n", script);
        return nullptr;
    }
    // PostgreSQL can't drop the database a session is connected to, so admin works from "postgres"
    // and is gone before the new database is opened.
    PgSettings s = benchServerSettings(QStringLiteral("postgres"));
    {
        // The name is one of the benchmarks' own, never outside input.
        PostgresDb admin(s);
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(Db::quoted(database)));
        admin.exec(QStringLiteral("CREATE DATABASE %1").arg(Db::quoted(database)));
    }
    s.database = database;
    return std::make_unique<PostgresDb>(s);
}

std::unique_ptr<Db> connectBenchServer(const QString& database)
{
    return std::make_unique<PostgresDb>(benchServerSettings(database));
}

std::unique_ptr<Db> readOnlyBenchServer(const QString& database)
{
    PgSettings s = benchServerSettings(database);
    s.readOnly = true;
    return std::make_unique<PostgresDb>(s);
}
