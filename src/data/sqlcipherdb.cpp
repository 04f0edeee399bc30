#include "data/sqlcipherdb.h"
#include <QFileInfo>
#include <sqlcipher/sqlite3.h>

namespace {

struct Statement {
    sqlite3_stmt* st = nullptr;
    ~Statement() { sqlite3_finalize(st); }
};

void keyConnection(sqlite3* db, const QString& password)
{
    const QByteArray key = password.toUtf8();
    sqlite3_key(db, key.constData(), key.size());
}

QVariant columnValue(sqlite3_stmt* st, int i)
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
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                           sqlite3_column_bytes(st, i));
    // Dates are stored as ISO text; the declared type tells how to read them back.
    const QByteArray decl = QByteArray(sqlite3_column_decltype(st, i)).toUpper();
    if (decl == "DATE") {
        const QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            return d;
    } else if (decl == "TIMESTAMP" || decl == "DATETIME") {
        const QDateTime dt = ResultSet::toDateTime(text);
        if (dt.isValid())
            return dt;
    }
    return text;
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
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

SqlCipherDb::~SqlCipherDb()
{
    sqlite3_close(m_db);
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
    Statement s;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), text.size(), &s.st, nullptr) != SQLITE_OK)
        fail();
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
    for (int i = 0; i < n; ++i)
        names << QString::fromUtf8(sqlite3_column_name(s.st, i));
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
            row.push_back(columnValue(s.st, i));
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
