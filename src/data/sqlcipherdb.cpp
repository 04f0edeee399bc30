#include "data/sqlcipherdb.h"
#include <QFileInfo>
#include <sqlcipher/sqlite3.h>

namespace {

// Puts a cached statement back into its unused state whatever happens.
struct Statement {
    sqlite3_stmt* st = nullptr;
    ~Statement()
    {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

void keyConnection(sqlite3* db, const QString& password)
{
    const QByteArray key = password.toUtf8();
    sqlite3_key(db, key.constData(), key.size());
}

enum class DeclaredAs { Other, Date, DateTime };

DeclaredAs declaredAs(sqlite3_stmt* st, int i)
{
    const QByteArray decl = QByteArray(sqlite3_column_decltype(st, i)).toUpper();
    if (decl == "DATE")
        return DeclaredAs::Date;
    if (decl == "TIMESTAMP" || decl == "DATETIME")
        return DeclaredAs::DateTime;
    return DeclaredAs::Other;
}

int digits(const unsigned char* p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// Reads "yyyy-MM-dd" and "yyyy-MM-dd HH:mm:ss" without the cost of a
// general date parser: a large result holds many of them.
QVariant parseStoredDate(const unsigned char* p, int n, DeclaredAs as)
{
    if (n >= 10 && p[4] == '-' && p[7] == '-') {
        const QDate d(digits(p, 4), digits(p + 5, 2), digits(p + 8, 2));
        if (d.isValid()) {
            if (as == DeclaredAs::Date)
                return d;
            if (n >= 19 && p[10] == ' ' && p[13] == ':' && p[16] == ':') {
                const QTime t(digits(p + 11, 2), digits(p + 14, 2), digits(p + 17, 2));
                if (t.isValid())
                    return QDateTime(d, t);
            }
            if (n == 10)
                return QDateTime(d, QTime(0, 0));
        }
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(p), n);
}

QVariant columnValue(sqlite3_stmt* st, int i, DeclaredAs as)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(st, i);
    default:
        break;
    }
    const unsigned char* text = sqlite3_column_text(st, i);
    const int n = sqlite3_column_bytes(st, i);
    if (as != DeclaredAs::Other)
        return parseStoredDate(text, n, as);
    return QString::fromUtf8(reinterpret_cast<const char*>(text), n);
}

} // namespace

SqlCipherDb::SqlCipherDb(const QString& path, const QString& password, bool create) : m_path(path)
{
    if (!create && !QFileInfo::exists(path))
        throw DbError(QStringLiteral("无法打开数据库文件 %1: 文件不存在").arg(path));
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        const QString msg = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DbError(msg);
    }
    keyConnection(m_db, password);
    sqlite3_busy_timeout(m_db, 10000);
    try {
        // The first read of the file tells a wrong key or a file that is no database.
        query(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        query(QStringLiteral("PRAGMA journal_mode=WAL"));
        execRaw(QStringLiteral("PRAGMA synchronous=NORMAL"));
    } catch (...) {
        clearCache();
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

SqlCipherDb::~SqlCipherDb()
{
    clearCache();
    sqlite3_close(m_db);
}

void SqlCipherDb::clearCache()
{
    for (sqlite3_stmt* st : std::as_const(m_cache))
        sqlite3_finalize(st);
    m_cache.clear();
}

sqlite3_stmt* SqlCipherDb::prepared(const QString& sql)
{
    // Windows run the same few statements again and again (a sale's lines, a
    // grid's rows): keep them compiled. The engine recompiles a cached
    // statement by itself when the schema changes.
    if (sqlite3_stmt* st = m_cache.value(sql))
        return st;
    if (m_cache.size() >= 200)
        clearCache();
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), text.size(), &st, nullptr) != SQLITE_OK)
        fail();
    if (st)
        m_cache.insert(sql, st);
    return st;
}

void SqlCipherDb::fail() const
{
    throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
}

void SqlCipherDb::execRaw(const QString& sql)
{
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail();
}

ResultSet SqlCipherDb::run(const QString& sql, const QVariantList& params, bool wantRows)
{
    Statement s{prepared(sql)};
    if (!s.st)
        return {};
    if (sqlite3_bind_parameter_count(s.st) != params.size())
        throw DbError(QStringLiteral("parameter count mismatch: %1").arg(sql));
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        int rc = SQLITE_OK;
        const int idx = i + 1;
        switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
        case QMetaType::UnknownType:
            rc = sqlite3_bind_null(s.st, idx);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(s.st, idx, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(s.st, idx, v.toDouble());
            break;
        case QMetaType::QDate: {
            const QByteArray d = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
            rc = sqlite3_bind_text(s.st, idx, d.constData(), d.size(), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime: {
            const QByteArray d = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
            rc = sqlite3_bind_text(s.st, idx, d.constData(), d.size(), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray t = v.toString().toUtf8();
            rc = sqlite3_bind_text(s.st, idx, t.constData(), t.size(), SQLITE_TRANSIENT);
        }
        }
        if (rc != SQLITE_OK)
            fail();
    }
    QStringList names;
    const int n = sqlite3_column_count(s.st);
    std::vector<DeclaredAs> kinds;
    for (int i = 0; i < n; ++i) {
        names << QString::fromUtf8(sqlite3_column_name(s.st, i));
        kinds.push_back(declaredAs(s.st, i));
    }
    ResultSet rs(names);
    for (;;) {
        const int rc = sqlite3_step(s.st);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            fail();
        if (!wantRows)
            continue;
        std::vector<QVariant> row;
        row.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            row.push_back(columnValue(s.st, i, kinds[size_t(i)]));
        rs.appendRow(std::move(row));
    }
    m_changes = sqlite3_changes(m_db);
    return rs;
}

void SqlCipherDb::exec(const QString& sql, const QVariantList& params)
{
    run(sql, params, false);
}

ResultSet SqlCipherDb::query(const QString& sql, const QVariantList& params)
{
    return run(sql, params, true);
}

QStringList SqlCipherDb::tables()
{
    const ResultSet rs = query(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    QStringList out;
    for (int r = 0; r < rs.rowCount(); ++r)
        out << rs.value(r, 0).toString();
    return out;
}

QStringList SqlCipherDb::columns(const QString& table)
{
    // PRAGMA table_info takes no bound value: the name is quoted as an identifier.
    const ResultSet rs = query(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)));
    QStringList out;
    for (int r = 0; r < rs.rowCount(); ++r)
        out << rs.text(r, QStringLiteral("name"));
    return out;
}

QString SqlCipherDb::columnType(const QString& table, const QString& column)
{
    const ResultSet rs = query(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)));
    for (int r = 0; r < rs.rowCount(); ++r)
        if (rs.text(r, QStringLiteral("name")).compare(column, Qt::CaseInsensitive) == 0)
            return rs.text(r, QStringLiteral("type")).toLower();
    return {};
}

void SqlCipherDb::backupTo(const QString& target, const QString& password)
{
    sqlite3* dest = nullptr;
    if (sqlite3_open_v2(target.toUtf8().constData(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        const QString msg = dest ? QString::fromUtf8(sqlite3_errmsg(dest)) : QStringLiteral("out of memory");
        sqlite3_close(dest);
        throw DbError(msg);
    }
    // An unkeyed destination would receive a plain, readable copy.
    keyConnection(dest, password);
    sqlite3_backup* b = sqlite3_backup_init(dest, "main", m_db, "main");
    if (!b) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(dest));
        sqlite3_close(dest);
        throw DbError(msg);
    }
    const int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    const QString msg = QString::fromUtf8(sqlite3_errmsg(dest));
    sqlite3_close(dest);
    if (rc != SQLITE_DONE)
        throw DbError(msg);
}
