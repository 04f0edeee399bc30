#include "data/sqlcipherdb.h"
#include "data/filemodes.h"
#include "data/valuekind.h"
#include <QFile>
#include <QFileInfo>
#include <sqlcipher/sqlite3.h>

namespace {

// Puts a cached statement back into its unused state whatever happens.
struct Statement {
    sqlite3_stmt* st = nullptr;
    ~Statement()
    {
        if (!st) // an empty statement prepares to nothing
            return;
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

// Reads "yyyy-MM-dd" and "yyyy-MM-dd HH:mm:ss" without the cost of a general
// date parser: a large result holds many of them. An empty text is an empty
// date; any other text that is no date stays text.
void storedDate(const unsigned char* p, int n, DeclaredAs as, RowSink& sink)
{
    if (n == 0) {
        sink.null();
        return;
    }
    if (n >= 10 && p[4] == '-' && p[7] == '-') {
        const QDate d(digits(p, 4), digits(p + 5, 2), digits(p + 8, 2));
        if (d.isValid()) {
            if (as == DeclaredAs::Date) {
                sink.date(d.toJulianDay());
                return;
            }
            if (n == 10) {
                sink.dateTime(d.toJulianDay(), 0);
                return;
            }
            if (n >= 19 && p[10] == ' ' && p[13] == ':' && p[16] == ':') {
                const int h = digits(p + 11, 2), m = digits(p + 14, 2), s = digits(p + 17, 2);
                if (h >= 0 && h < 24 && m >= 0 && m < 60 && s >= 0 && s < 60) {
                    sink.dateTime(d.toJulianDay(), ((h * 60 + m) * 60 + s) * 1000);
                    return;
                }
            }
        }
    }
    sink.text(reinterpret_cast<const char*>(p), n);
}

void readValue(sqlite3_stmt* st, int i, DeclaredAs as, RowSink& sink)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL:
        sink.null();
        return;
    case SQLITE_INTEGER:
        sink.integer(sqlite3_column_int64(st, i));
        return;
    case SQLITE_FLOAT:
        sink.real(sqlite3_column_double(st, i));
        return;
    default:
        break;
    }
    const unsigned char* text = sqlite3_column_text(st, i);
    const int n = sqlite3_column_bytes(st, i);
    if (as != DeclaredAs::Other)
        storedDate(text, n, as, sink);
    else
        sink.text(reinterpret_cast<const char*>(text), n);
}

// True when nothing but blanks and comments follows the first statement.
bool onlyBlanks(const char* p, const char* end)
{
    while (p < end) {
        if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == ';') {
            ++p;
        } else if (p + 1 < end && p[0] == '-' && p[1] == '-') {
            while (p < end && *p != '\n')
                ++p;
        } else if (p + 1 < end && p[0] == '/' && p[1] == '*') {
            p += 2;
            while (p + 1 < end && !(p[0] == '*' && p[1] == '/'))
                ++p;
            p += 2;
        } else {
            return false;
        }
    }
    return true;
}

int bindText(sqlite3_stmt* st, int idx, const QByteArray& t)
{
    return sqlite3_bind_text(st, idx, t.constData(), t.size(), SQLITE_TRANSIENT);
}

QByteArray wallText(const QDateTime& dt)
{
    // The moment's own wall-clock fields, never converted to another zone.
    return QStringLiteral("%1 %2")
        .arg(dt.date().toString(QStringLiteral("yyyy-MM-dd")), dt.time().toString(QStringLiteral("HH:mm:ss")))
        .toUtf8();
}

int g_cacheMiB = SqlCipherDb::kDefaultCacheMiB;

// Before the first read of the file: the engine cannot change it later.
void setPageSize(sqlite3* db, int bytes)
{
    const QByteArray sql = "PRAGMA cipher_page_size=" + QByteArray::number(bytes);
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
}

} // namespace

void SqlCipherDb::setCacheMiB(int mib) { g_cacheMiB = mib > 0 ? mib : kDefaultCacheMiB; }

int SqlCipherDb::cacheMiB() { return g_cacheMiB; }

QString SqlCipherDb::emptyKeyMessage()
{
    return QStringLiteral("数据库密码为空: 请在 tessella.ini 的 [database] 节设置 password (或 TESSELLA_DB_PASSWORD), "
                          "不会打开或创建未加密的数据库");
}

SqlCipherDb::SqlCipherDb(const QString& path, const QString& password, bool create) : m_path(path)
{
    // Without a key SQLCipher would open or make a plain, readable file.
    if (password.isEmpty())
        throw DbError(emptyKeyMessage());
    if (!create && !QFileInfo::exists(path))
        throw DbError(QStringLiteral("无法打开数据库文件 %1: 文件不存在").arg(path));
    // The engine gives its journal files the store's own mode. A store is
    // made only where none is: another program's file is never taken over.
    if (create && !FileModes::newPrivateFile(path))
        throw DbError(QStringLiteral("无法创建数据库文件 %1 (文件已存在或无权写入)").arg(path));
    FileModes::tightenStoreFiles(path);
    try {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX;
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr) != SQLITE_OK)
            throw DbError(m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory"));
        keyAndCheck(password, create);
        query(QStringLiteral("PRAGMA journal_mode=WAL"));
        // A sale the cashier saw stored stays stored through a power cut.
        execRaw(QStringLiteral("PRAGMA synchronous=FULL"));
    } catch (...) {
        clearCache();
        sqlite3_close(m_db);
        m_db = nullptr;
        // A file made here and never opened holds nothing: leave no trace.
        if (create)
            for (const char* suffix : {"", "-wal", "-shm"})
                QFile::remove(path + QLatin1String(suffix));
        throw;
    }
}

SqlCipherDb::SqlCipherDb(const QString& path, const QString& password, ReadOnly) : m_path(path), m_readOnly(true)
{
    if (password.isEmpty())
        throw DbError(emptyKeyMessage());
    if (!QFileInfo::exists(path))
        throw DbError(QStringLiteral("无法打开数据库文件 %1: 文件不存在").arg(path));
    try {
        const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX;
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr) != SQLITE_OK)
            throw DbError(m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory"));
        keyAndCheck(password, false);
    } catch (...) {
        clearCache();
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

std::unique_ptr<SqlCipherDb> SqlCipherDb::openReadOnly(const QString& path, const QString& password)
{
    return std::unique_ptr<SqlCipherDb>(new SqlCipherDb(path, password, ReadOnly{}));
}

void SqlCipherDb::keyAndCheck(const QString& password, bool created)
{
    sqlite3_extended_result_codes(m_db, 1);
    keyConnection(m_db, password);
    if (created)
        setPageSize(m_db, kNewStorePageSize);
    sqlite3_busy_timeout(m_db, 10000);
    firstRead(created);
    // A negative size is in KiB rather than pages.
    execRaw(QStringLiteral("PRAGMA cache_size=-%1").arg(qint64(g_cacheMiB) * 1024));
}

// The first read of the file tells a wrong key or a file that is no
// database. The page size is not written in the clear: a store of the older
// releases has the engine's default pages, a newer one larger pages, and a
// page read with the wrong size fails its check like a wrong key. Trying the
// other size costs no second key derivation.
void SqlCipherDb::firstRead(bool created)
{
    const QString probe = QStringLiteral("SELECT count(*) FROM sqlite_master");
    try {
        query(probe);
    } catch (const DbError& e) {
        if (created || (e.code().toInt() & 0xff) != SQLITE_NOTADB)
            throw;
        setPageSize(m_db, kNewStorePageSize);
        try {
            query(probe);
        } catch (const DbError& again) {
            // Pages of the right size that then fail tell more than a wrong key.
            if ((again.code().toInt() & 0xff) == SQLITE_NOTADB)
                throw e;
            throw;
        }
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
    sqlite3_stmt* st = compile(sql);
    if (st)
        m_cache.insert(sql, st);
    return st;
}

sqlite3_stmt* SqlCipherDb::compile(const QString& sql)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(m_db, text.constData(), text.size(), &st, &tail) != SQLITE_OK)
        fail();
    if (tail && !onlyBlanks(tail, text.constData() + text.size())) {
        sqlite3_finalize(st);
        throw DbError(QStringLiteral("一次只能执行一条语句: %1").arg(sql));
    }
    return st;
}

// A statement of its own, outside the cache: the connection's other
// statements, the same text included, run meanwhile.
class SqlCipherCursor : public RowCursor {
public:
    SqlCipherCursor(const SqlCipherDb& db, sqlite3_stmt* st) : m_db(db), m_st(st) {}
    ~SqlCipherCursor() override { sqlite3_finalize(m_st); }

    bool fetch(RowSink& sink, int maxRows) override
    {
        if (!m_st)
            return false;
        const int n = sqlite3_column_count(m_st);
        if (m_kinds.empty() && n > 0) {
            QStringList names;
            for (int i = 0; i < n; ++i) {
                names << QString::fromUtf8(sqlite3_column_name(m_st, i));
                m_kinds.push_back(declaredAs(m_st, i));
            }
            sink.start(names);
        }
        for (int r = 0; r < maxRows; ++r) {
            const int rc = sqlite3_step(m_st);
            if (rc == SQLITE_DONE) {
                sqlite3_finalize(m_st);
                m_st = nullptr;
                return false;
            }
            if (rc != SQLITE_ROW)
                m_db.fail();
            for (int i = 0; i < n; ++i)
                readValue(m_st, i, m_kinds[size_t(i)], sink);
            sink.endRow();
        }
        return true;
    }

private:
    const SqlCipherDb& m_db;
    sqlite3_stmt* m_st;
    std::vector<DeclaredAs> m_kinds;
};

std::unique_ptr<RowCursor> SqlCipherDb::cursor(const QString& sql, const QVariantList& params)
{
    sqlite3_stmt* st = compile(sql);
    if (!st)
        throw DbError(QStringLiteral("没有可执行的语句"));
    try {
        bind(st, params);
    } catch (const DbError&) {
        sqlite3_finalize(st);
        throw;
    }
    return std::make_unique<SqlCipherCursor>(*this, st);
}

void SqlCipherDb::fail() const
{
    const int code = sqlite3_extended_errcode(m_db);
    DbError::Kind kind = DbError::Kind::Other;
    if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY)
        kind = DbError::Kind::UniqueViolation;
    else if ((code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED)
        kind = DbError::Kind::Busy;
    throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)), kind, QString::number(code));
}

bool SqlCipherDb::engineInTransaction() { return sqlite3_get_autocommit(m_db) == 0; }

void SqlCipherDb::execRaw(const QString& sql)
{
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail();
}

void SqlCipherDb::bind(sqlite3_stmt* st, const QVariantList& params)
{
    if (sqlite3_bind_parameter_count(st) != params.size())
        throw DbError(QStringLiteral("parameter count mismatch"));
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        int rc = SQLITE_OK;
        const int idx = i + 1;
        switch (valueKind(v)) {
        case ValueKind::Null:
            rc = sqlite3_bind_null(st, idx);
            break;
        case ValueKind::Integer:
            rc = sqlite3_bind_int64(st, idx, v.toLongLong());
            break;
        case ValueKind::Real:
            rc = sqlite3_bind_double(st, idx, v.toDouble());
            break;
        case ValueKind::Date:
            rc = bindText(st, idx, v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8());
            break;
        case ValueKind::DateTime:
            rc = bindText(st, idx, wallText(v.toDateTime()));
            break;
        case ValueKind::Text:
            rc = bindText(st, idx, v.toString().toUtf8());
        }
        if (rc != SQLITE_OK)
            fail();
    }
}

void SqlCipherDb::run(const QString& sql, const QVariantList& params, RowSink* sink)
{
    Statement s{prepared(sql)};
    if (!s.st)
        return;
    bind(s.st, params);
    const int n = sqlite3_column_count(s.st);
    std::vector<DeclaredAs> kinds;
    if (sink) {
        QStringList names;
        for (int i = 0; i < n; ++i) {
            names << QString::fromUtf8(sqlite3_column_name(s.st, i));
            kinds.push_back(declaredAs(s.st, i));
        }
        sink->start(names);
    }
    for (;;) {
        const int rc = sqlite3_step(s.st);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            fail();
        if (!sink)
            continue;
        for (int i = 0; i < n; ++i)
            readValue(s.st, i, kinds[size_t(i)], *sink);
        sink->endRow();
    }
    m_changes = sqlite3_changes(m_db);
}

QStringList SqlCipherDb::tables()
{
    const ResultSet rs = query(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    QStringList out;
    for (int r = 0; r < rs.rowCount(); ++r)
        out << rs.displayText(r, 0);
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
    // An unkeyed destination would receive a plain, readable copy.
    if (password.isEmpty())
        throw DbError(emptyKeyMessage());
    if (!FileModes::privateFile(target))
        throw DbError(QStringLiteral("无法创建文件 %1").arg(target));
    sqlite3* dest = nullptr;
    if (sqlite3_open_v2(target.toUtf8().constData(), &dest, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const QString msg = dest ? QString::fromUtf8(sqlite3_errmsg(dest)) : QStringLiteral("out of memory");
        sqlite3_close(dest);
        throw DbError(msg);
    }
    keyConnection(dest, password);
    // The copy keeps the pages of the store: the engine copies them as they are.
    setPageSize(dest, query(QStringLiteral("PRAGMA cipher_page_size")).scalar().toInt());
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
    FileModes::tightenStoreFiles(target);
    if (rc != SQLITE_DONE)
        throw DbError(msg);
}
