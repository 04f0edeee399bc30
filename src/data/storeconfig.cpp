/*
 * Works out which store the program uses and opens it. StoreConfig::load merges environment
 * variables, the ini section and built-in defaults into one StoreConfig, which the functions at
 * the end take to open, look for or create the store. Loading touches no database, so a wrong
 * passphrase shows up when a connection is made. createStoreFile relies on storeExists to refuse a
 * store that is already there, while openStore never creates a store file.
 */
#include "data/storeconfig.h"
#include "data/filemodes.h"
#include "data/programfolder.h"
#include "data/sqlcipherdb.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>

namespace {

// Section [database] of tessella.ini, each value exactly as written after the
// first '=' (blanks around it dropped). QSettings would read "Shop,2024!" as
// a list and cut "abc;def" at the semicolon, and a passphrase may hold both.
QHash<QString, QString> databaseSection(const QString& file)
{
    QHash<QString, QString> out;
    QFile f(file);
    // An unreadable or absent file gives an empty hash, so each setting falls back to the
    // environment or its default.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    bool inSection = false;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inSection = line.compare(QLatin1String("[database]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Keys are lower-cased here, so lookups must use lower-case names. "Password = a=b;c" is
        // stored as "password" with the value "a=b;c"; a key given twice keeps its last value.
        if (eq > 0)
            out.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
    }
    return out;
}

// The environment wins over the ini file, and an empty variable counts as unset. A key written in
// the ini with nothing after '=' yields an empty string, not the fallback.
QString setting(const QHash<QString, QString>& ini, const char* key, const char* env, const QString& fallback = {})
{
    const QByteArray e = qgetenv(env);
    if (!e.isEmpty())
        return QString::fromUtf8(e);
    return ini.value(QString::fromLatin1(key), fallback);
}

// The earlier passphrases, newest (highest number) first.
QStringList earlierPasswordsOf(const QHash<QString, QString>& ini)
{
    const QString prefix = QStringLiteral("earlier_password_");
    // Sorting by number, not text, puts 10 after 2; prepending then turns 2, 10 into 10, 2.
    QMap<int, QString> numbered;
    for (auto it = ini.begin(); it != ini.end(); ++it)
        if (it.key().startsWith(prefix) && !it.value().isEmpty())
            numbered.insert(it.key().mid(prefix.size()).toInt(), it.value());
    QStringList out;
    for (auto it = numbered.cbegin(); it != numbered.cend(); ++it)
        out.prepend(it.value());
    return out;
}

} // namespace

QString StoreConfig::iniFile() { return ProgramFolder::file(QStringLiteral("tessella.ini")); }

// With password B and earlier ones B, A the result is B, A, then the built-in one:
// removeDuplicates keeps the first occurrence, so the current passphrase stays in front.
QStringList StoreConfig::passwordsToTry() const
{
    QStringList out{password};
    out << earlierPasswords << QString::fromLatin1(DefaultPassword);
    out.removeDuplicates();
    out.removeAll(QString());
    return out;
}

StoreConfig StoreConfig::load()
{
    const auto ini = databaseSection(iniFile());
    StoreConfig c;
    const QString backend = setting(ini, "backend", "TESSELLA_DB_BACKEND", QStringLiteral("sqlcipher"));
    // Any value other than "postgres", a misspelt one included, selects the SQLCipher file.
    c.engine = backend.compare(QLatin1String("postgres"), Qt::CaseInsensitive) == 0 ? Engine::Postgres
                                                                                     : Engine::SqlCipher;
    c.file = ProgramFolder::file(QStringLiteral("data/ledgora.mdb"));
    c.password = setting(ini, "password", "TESSELLA_DB_PASSWORD", QString::fromLatin1(DefaultPassword));
    // Uses the same non-empty test as setting(), so the flag is true exactly when the variable
    // supplied the password.
    c.passwordFromEnvironment = !qEnvironmentVariableIsEmpty("TESSELLA_DB_PASSWORD");
    c.earlierPasswords = earlierPasswordsOf(ini);
    // A value that is no positive number keeps the default.
    c.cacheMiB = setting(ini, "cache_mb", "TESSELLA_DB_CACHE_MB").toInt();
    if (c.cacheMiB <= 0)
        c.cacheMiB = SqlCipherDb::kDefaultCacheMiB;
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
    // Must precede the constructor, because the size applies to connections opened afterwards.
    SqlCipherDb::setCacheMiB(c.cacheMiB);
    // A store made by an older version may sit in a folder others can read.
    const QString folder = QFileInfo(c.file).absolutePath();
    if (QFileInfo::exists(folder))
        FileModes::privateFolder(folder);
    return std::make_unique<SqlCipherDb>(c.file, c.password, false);
}

// For SQLCipher the file's presence is enough, whatever it holds. For PostgreSQL a connection is
// made, and a database without the users table counts as no store.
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
    // For a server this returns just a connection; no tables are made here.
    if (c.engine == Engine::Postgres)
        return std::make_unique<PostgresDb>(c.pg);
    // Checked before the folder is made, so a refusal leaves nothing on disk.
    if (c.password.isEmpty())
        throw DbError(SqlCipherDb::emptyKeyMessage());
    if (!FileModes::privateFolder(QFileInfo(c.file).absolutePath()))
        throw DbError(QStringLiteral("无法创建数据文件夹 %1").arg(QFileInfo(c.file).absolutePath()));
    SqlCipherDb::setCacheMiB(c.cacheMiB);
    return std::make_unique<SqlCipherDb>(c.file, c.password, true);
}
