/*
 * Makes stores on the engine the environment names and remembers where the latest one lives.
 * empty() creates a bare file or database and records its location, current() adds the schema, and
 * connectAgain() opens what was recorded last, so it needs a store made before it. The data module
 * is built on a current store, with a reconnect callback that looks the location up at the time of
 * the call.
 */
#include "teststore.h"
#include "data/postgresdb.h"
#include "data/programfolder.h"
#include "data/schema.h"
#include "data/sqlcipherdb.h"
#include <QCoreApplication>
#include <QTest>

namespace {
const QString kKey = QStringLiteral("test-key");

PgSettings pgSettings(const QString& database)
{
    PgSettings s;
    s.host = qEnvironmentVariable("TESSELLA_TEST_PG_HOST");
    // An unset or non-numeric port reads as 0, which the check below treats as missing.
    s.port = qEnvironmentVariableIntValue("TESSELLA_TEST_PG_PORT");
    s.user = QStringLiteral("postgres");
    s.database = database;
    if (s.host.isEmpty() || s.port == 0)
        qFatal("TESSELLA_TEST_PG_HOST and TESSELLA_TEST_PG_PORT must name the PostgreSQL test server "
               "(scripts/test.sh starts one)");
    return s;
}
}

TestStore::TestStore()
{
    ProgramFolder::set(m_dir.path());
}

TestStore::~TestStore()
{
    // Let go while m_dir, and a store file in it, still exist.
    m_dm.reset();
}

Engine TestStore::backend()
{
    return qEnvironmentVariable("TESSELLA_TEST_BACKEND") == QLatin1String("postgres") ? Engine::Postgres
                                                                                       : Engine::SqlCipher;
}

std::unique_ptr<Db> TestStore::empty()
{
    // Keeps names distinct within one TestStore: store1.mdb, then store2.mdb.
    ++m_serial;
    if (backend() == Engine::SqlCipher) {
        m_file = m_dir.filePath(QStringLiteral("store%1.mdb").arg(m_serial));
        return std::make_unique<SqlCipherDb>(m_file, kKey, true);
    }
    // One database per test and store: drop nothing, the server is thrown away.
    m_pgDatabase = QStringLiteral("t_%1_%2_%3")
                       .arg(QCoreApplication::applicationPid())
                       .arg(QDateTime::currentMSecsSinceEpoch() % 100000000)
                       .arg(m_serial);
    {
        // PostgreSQL creates a database only from a connection to an existing one, here postgres.
        PostgresDb admin(pgSettings(QStringLiteral("postgres")));
        admin.exec(QStringLiteral("CREATE DATABASE %1").arg(m_pgDatabase));
    }
    return std::make_unique<PostgresDb>(pgSettings(m_pgDatabase));
}

std::unique_ptr<Db> TestStore::current()
{
    auto db = empty();
    Schema::createStore(*db, QStringLiteral("admin"));
    return db;
}

std::unique_ptr<Db> TestStore::connectAgain()
{
    return open(location());
}

std::unique_ptr<Db> TestStore::open(const QString& location)
{
    if (backend() == Engine::SqlCipher)
        return std::make_unique<SqlCipherDb>(location, kKey, false);
    return std::make_unique<PostgresDb>(pgSettings(location));
}

std::unique_ptr<Db> TestStore::openReadOnly(const QString& location)
{
    if (backend() == Engine::SqlCipher)
        return SqlCipherDb::openReadOnly(location, kKey);
    PgSettings s = pgSettings(location);
    s.readOnly = true;
    return std::make_unique<PostgresDb>(s);
}

QString TestStore::fileKey() { return kKey; }

PgSettings TestStore::serverSettings(const QString& database) { return pgSettings(database); }

TForm_DM& TestStore::dataModule()
{
    return m_dm ? *m_dm : renew();
}

TForm_DM& TestStore::renew()
{
    // The old module goes before current() moves the recorded location. References handed out
    // earlier are invalid from here on.
    m_dm.reset();
    m_dm = std::make_unique<TForm_DM>(current(), [this] { return connectAgain(); });
    return *m_dm;
}
