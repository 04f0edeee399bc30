#include "data/storeconfig.h"
#include "data/programfolder.h"
#include "data/sqlcipherdb.h"
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
QString setting(QSettings& ini, const char* key, const char* env, const QString& fallback = {})
{
    const QByteArray e = qgetenv(env);
    if (!e.isEmpty())
        return QString::fromUtf8(e);
    return ini.value(QLatin1String("database/") + QLatin1String(key), fallback).toString();
}
}

StoreConfig StoreConfig::load()
{
    QSettings ini(ProgramFolder::file(QStringLiteral("tessella.ini")), QSettings::IniFormat);
    StoreConfig c;
    const QString backend = setting(ini, "backend", "TESSELLA_DB_BACKEND", QStringLiteral("sqlcipher"));
    c.engine = backend.compare(QLatin1String("postgres"), Qt::CaseInsensitive) == 0 ? Engine::Postgres
                                                                                     : Engine::SqlCipher;
    c.file = ProgramFolder::file(QStringLiteral("data/ledgora.mdb"));
    c.password = setting(ini, "password", "TESSELLA_DB_PASSWORD", QString::fromLatin1(DefaultPassword));
    c.pg.host = setting(ini, "host", "TESSELLA_PG_HOST", QStringLiteral("localhost"));
    c.pg.port = setting(ini, "port", "TESSELLA_PG_PORT", QStringLiteral("5432")).toInt();
    c.pg.database = setting(ini, "name", "TESSELLA_PG_DATABASE", QStringLiteral("tessella"));
    c.pg.user = setting(ini, "user", "TESSELLA_PG_USER", QStringLiteral("tessella"));
    c.pg.password = setting(ini, "pgpassword", "TESSELLA_PG_PASSWORD");
    return c;
}

std::unique_ptr<Db> openStore(const StoreConfig& c)
{
    if (c.engine == Engine::Postgres)
        return std::make_unique<PostgresDb>(c.pg);
    return std::make_unique<SqlCipherDb>(c.file, c.password, false);
}

bool storeExists(const StoreConfig& c)
{
    if (c.engine == Engine::SqlCipher)
        return QFileInfo::exists(c.file);
    PostgresDb db(c.pg);
    return db.hasTable(QStringLiteral("users"));
}

std::unique_ptr<Db> createStoreFile(const StoreConfig& c)
{
    if (storeExists(c))
        throw DbError(QStringLiteral("数据库已经存在, 不会覆盖: %1")
                          .arg(c.engine == Engine::SqlCipher ? c.file : c.pg.database));
    if (c.engine == Engine::Postgres)
        return std::make_unique<PostgresDb>(c.pg);
    QDir().mkpath(QFileInfo(c.file).absolutePath());
    return std::make_unique<SqlCipherDb>(c.file, c.password, true);
}
