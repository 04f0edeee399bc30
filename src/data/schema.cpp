#include "data/schema.h"
#include "data/passwordhash.h"
#include <QFile>
#include <QRegularExpression>

// The schema files are compiled into the static core library, whose resources
// must be registered by hand.
static void initSchemaResources() { Q_INIT_RESOURCE(resources); }

namespace {

QStringList statementsOf(const QString& resource)
{
    initSchemaResources();
    QFile f(resource);
    f.open(QIODevice::ReadOnly);
    QStringList out;
    const QStringList paragraphs = QString::fromUtf8(f.readAll()).split(QStringLiteral("\n\n"));
    for (QString p : paragraphs) {
        QStringList lines = p.split(QLatin1Char('\n'));
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const QString& l) { return l.trimmed().startsWith(QLatin1String("--")); }),
                    lines.end());
        p = lines.join(QLatin1Char('\n')).trimmed();
        if (p.endsWith(QLatin1Char(';')))
            p.chop(1);
        if (!p.isEmpty())
            out << p;
    }
    return out;
}

QString tableOf(const QString& createTable)
{
    static const QRegularExpression re(QStringLiteral("^CREATE TABLE (\\w+)"));
    return re.match(createTable).captured(1);
}

const QStringList& createStatements(Engine e)
{
    static const QStringList lite = statementsOf(QStringLiteral(":/schema/sqlcipher.sql"));
    static const QStringList pg = statementsOf(QStringLiteral(":/schema/postgres.sql"));
    return e == Engine::Postgres ? pg : lite;
}

const QStringList& indexStatements()
{
    static const QStringList idx = statementsOf(QStringLiteral(":/schema/indexes.sql"));
    return idx;
}

// Columns added to stores made before they existed, and how the rows that are
// already there are filled: one statement each, never a loop over rows.
struct AddedColumn {
    const char* table;
    const char* column;
    const char* liteType;
    const char* pgType;
    const char* fill; // nullptr: old rows keep an empty value
};

const AddedColumn addedColumns[] = {
    {"client", "email", "TEXT", "varchar(50)", nullptr},
    {"list", "guider_id", "TEXT", "varchar(10)", nullptr},
    {"list", "price", "REAL", "double precision",
     // min(): an old store may hold one number twice; both engines take the same row.
     "UPDATE list SET price = (SELECT min(m.price) FROM merchandise m WHERE m.id = list.merchandise_id)"},
    {"merchandise", "indate", "DATE", "date", nullptr},
    {"merchandise", "allsum", "REAL", "double precision", "UPDATE merchandise SET allsum = \"sum\""},
    {"merchandise", "allsale", "REAL", "double precision", "UPDATE merchandise SET allsale = sale"},
    {"merchandise", "memotxt", "TEXT", "text", nullptr},
    {"client", "memotxt", "TEXT", "text", nullptr},
    {"merchandise", "discount", "REAL", "double precision", "UPDATE merchandise SET discount = 1"},
};

// Money and quantity columns that older stores held with other types. Only
// the server engine can change a column's type in place; the embedded engine
// keeps any value in any column, so there is nothing to change there.
struct Retyped {
    const char* table;
    const char* column;
    const char* pgType;     // as written in ALTER
    const char* pgTypeName; // as information_schema names it
};

const Retyped retypedColumns[] = {
    // Ticket numbers (yymmdd and a serial) passed 2^31 in 2021.
    {"list", "list_id", "bigint", "bigint"},
    {"tempsaleinfo", "销售单编号", "bigint", "bigint"},
    {"tempsale", "price", "numeric(19,4)", "numeric"},
    {"tempsale", "amount", "double precision", "double precision"},
    {"tempsale", "xj", "numeric(19,4)", "numeric"},
    {"tempsale", "discount", "double precision", "double precision"},
    {"merchandise", "price", "numeric(19,4)", "numeric"},
    {"merchandise", "sale", "double precision", "double precision"},
    {"merchandise", "storage", "double precision", "double precision"},
    {"merchandise", "sum", "double precision", "double precision"},
    {"merchandise", "discount", "double precision", "double precision"},
    {"merchandise", "allsum", "double precision", "double precision"},
};

// Unique keys may meet duplicates left in an old store by concurrent windows:
// such an index is skipped (the windows still check before inserting) rather
// than stopping the upgrade.
bool tryIndex(Db& db, const QString& statement)
{
    try {
        Transaction t(db); // a savepoint inside the upgrade
        db.exec(statement);
        t.commit();
        return true;
    } catch (const DbError& e) {
        if (e.kind() == DbError::Kind::TransactionFailed || !db.inTransaction())
            throw;
        return false;
    }
}

QString indexName(const QString& statement)
{
    static const QRegularExpression re(QStringLiteral("EXISTS (\\w+)"));
    return re.match(statement).captured(1);
}

QStringList indexNames(Db& db)
{
    const ResultSet rs = db.engine() == Engine::Postgres
        ? db.query(QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()"))
        : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
    QStringList out;
    for (int r = 0; r < rs.rowCount(); ++r)
        out << rs.value(r, 0).toString().toLower();
    return out;
}

// The store's structure version, in a table of its own: a store written by a
// newer program may hold what this one would misread or damage.
const QString kVersionTable = QStringLiteral("schema_version");

int storedVersion(Db& db)
{
    if (!db.hasTable(kVersionTable))
        return 0;
    return int(db.query(QStringLiteral("SELECT max(version) FROM schema_version")).scalar().toLongLong());
}

void stampVersion(Db& db)
{
    if (!db.hasTable(kVersionTable))
        db.exec(QStringLiteral("CREATE TABLE schema_version (version integer NOT NULL)"));
    db.exec(QStringLiteral("DELETE FROM schema_version"));
    db.exec(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"), {Schema::Version});
}

} // namespace

const QStringList& Schema::tableNames()
{
    static const QStringList names = [] {
        QStringList n;
        for (const QString& s : createStatements(Engine::SqlCipher))
            n << tableOf(s);
        return n;
    }();
    return names;
}

QString Schema::createStatement(const Db& db, const QString& table)
{
    for (const QString& s : createStatements(db.engine()))
        if (tableOf(s).compare(table, Qt::CaseInsensitive) == 0)
            return s;
    return {};
}

void Schema::createStore(Db& db, const QString& adminPassword)
{
    Transaction t(db);
    for (const QString& s : createStatements(db.engine()))
        db.exec(s);
    for (const QString& s : indexStatements())
        db.exec(s);
    db.exec(QStringLiteral("INSERT INTO users (username, password, \"用户类型\") VALUES (?, ?, ?)"),
            {QStringLiteral("admin"), passwordDigest(adminPassword), QStringLiteral("系统管理员")});
    stampVersion(db);
    t.commit();
}

QStringList Schema::upgrade(Db& db)
{
    QStringList done;
    Transaction t(db);
    const int stored = storedVersion(db);
    if (stored > Version)
        throw DbError(QStringLiteral("数据库由较新版本的程序建立 (结构版本 %1, 本程序为版本 %2), "
                                     "为免误读或损坏数据, 本程序不打开它。请使用新版本的程序。")
                          .arg(stored)
                          .arg(Version));
    for (const QString& table : tableNames()) {
        if (!db.hasTable(table)) {
            db.exec(createStatement(db, table));
            done << QStringLiteral("created table %1").arg(table);
        }
    }
    for (const AddedColumn& c : addedColumns) {
        const QString table = QString::fromLatin1(c.table), column = QString::fromLatin1(c.column);
        if (db.hasColumn(table, column))
            continue;
        const char* type = db.engine() == Engine::Postgres ? c.pgType : c.liteType;
        db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                    .arg(table, Db::quoted(column), QString::fromLatin1(type)));
        if (c.fill)
            db.exec(QString::fromLatin1(c.fill));
        done << QStringLiteral("added column %1.%2").arg(table, column);
    }
    if (db.engine() == Engine::Postgres) {
        for (const Retyped& r : retypedColumns) {
            const QString table = QString::fromLatin1(r.table), column = QString::fromUtf8(r.column);
            const QString now = db.columnType(table, column);
            if (now.isEmpty() || now == QLatin1String(r.pgTypeName))
                continue;
            db.exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3 USING %2::%3")
                        .arg(table, Db::quoted(column), QString::fromLatin1(r.pgType)));
            done << QStringLiteral("retyped column %1.%2 from %3").arg(table, column, now);
        }
    }
    const QStringList existing = indexNames(db);
    for (const QString& s : indexStatements()) {
        const QString name = indexName(s);
        if (existing.contains(name.toLower()))
            continue;
        if (tryIndex(db, s))
            done << QStringLiteral("created index %1").arg(name);
        else
            done << QStringLiteral("skipped index %1: duplicate values in the store").arg(name);
    }
    if (stored < Version) {
        stampVersion(db);
        done << QStringLiteral("schema version %1").arg(Version);
    }
    t.commit();
    return done;
}
