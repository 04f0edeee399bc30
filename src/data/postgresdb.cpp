#include "data/postgresdb.h"
#include <libpq-fe.h>

namespace {

// Type identifiers of the built-in PostgreSQL types the store uses.
enum : Oid {
    BoolOid = 16, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, Float4Oid = 700, Float8Oid = 701,
    NumericOid = 1700, DateOid = 1082, TimestampOid = 1114, TimestampTzOid = 1184
};

struct Result {
    PGresult* r;
    ~Result() { PQclear(r); }
};

QString serverMessage(PGconn* c)
{
    return QString::fromUtf8(PQerrorMessage(c)).trimmed();
}

QVariant fieldValue(PGresult* r, int row, int col)
{
    if (PQgetisnull(r, row, col))
        return {};
    const char* raw = PQgetvalue(r, row, col);
    switch (PQftype(r, col)) {
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
        return QVariant::fromValue<qint64>(QByteArray(raw).toLongLong());
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        return QByteArray(raw).toDouble();
    case BoolOid:
        return QVariant::fromValue<qint64>(raw[0] == 't' ? 1 : 0);
    case DateOid:
        return QDate::fromString(QString::fromLatin1(raw), QStringLiteral("yyyy-MM-dd"));
    case TimestampOid:
    case TimestampTzOid:
        return ResultSet::toDateTime(QString::fromLatin1(raw));
    default:
        return QString::fromUtf8(raw);
    }
}

QByteArray paramText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    case QMetaType::Double:
    case QMetaType::Float:
        return QByteArray::number(v.toDouble(), 'g', 17);
    case QMetaType::Bool:
        return v.toBool() ? "1" : "0";
    default:
        return v.toString().toUtf8();
    }
}

Oid paramType(const QVariant& v)
{
    // Numbers and dates are typed so that arithmetic on a bare parameter works;
    // texts are left to the server to infer from their context.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Bool:
        return Int8Oid;
    case QMetaType::Double:
    case QMetaType::Float:
        return Float8Oid;
    case QMetaType::QDate:
        return DateOid;
    case QMetaType::QDateTime:
        return TimestampOid;
    default:
        return 0;
    }
}

} // namespace

PostgresDb::PostgresDb(const PgSettings& s)
{
    const QByteArray port = QByteArray::number(s.port);
    const QByteArray host = s.host.toUtf8(), db = s.database.toUtf8(), user = s.user.toUtf8(),
                     pw = s.password.toUtf8();
    const char* keys[] = {"host", "port", "dbname", "user", "password", "client_encoding", "connect_timeout", nullptr};
    const char* values[] = {host.constData(), port.constData(), db.constData(), user.constData(),
                            pw.isEmpty() ? nullptr : pw.constData(), "UTF8", "10", nullptr};
    m_conn = PQconnectdbParams(keys, values, 0);
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString msg = serverMessage(m_conn);
        PQfinish(m_conn);
        m_conn = nullptr;
        throw DbError(msg);
    }
    execRaw(QStringLiteral("SET client_min_messages TO warning"));
    execRaw(QStringLiteral("SET datestyle TO ISO, YMD"));
}

PostgresDb::~PostgresDb()
{
    PQfinish(m_conn);
}

QString PostgresDb::numberPlaceholders(const QString& sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            out += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++n);
        } else {
            out += c;
        }
    }
    return out;
}

void PostgresDb::execRaw(const QString& sql)
{
    Result r{PQexec(m_conn, sql.toUtf8().constData())};
    const auto st = PQresultStatus(r.r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        throw DbError(serverMessage(m_conn));
}

ResultSet PostgresDb::run(const QString& sql, const QVariantList& params)
{
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    std::vector<Oid> types;
    texts.reserve(size_t(params.size()));
    for (const QVariant& v : params) {
        if (v.isNull()) {
            texts.emplace_back();
            values.push_back(nullptr);
            types.push_back(0);
        } else {
            texts.push_back(paramText(v));
            values.push_back(texts.back().constData());
            types.push_back(paramType(v));
        }
    }
    const QByteArray text = numberPlaceholders(sql).toUtf8();
    Result r{PQexecParams(m_conn, text.constData(), int(params.size()), types.data(), values.data(), nullptr,
                          nullptr, 0)};
    const auto st = PQresultStatus(r.r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        const QString msg = serverMessage(m_conn);
        // A failed statement inside a transaction poisons it: every later
        // statement would fail too, so the caller's scope must roll back.
        throw DbError(msg);
    }
    m_changes = QByteArray(PQcmdTuples(r.r)).toLongLong();
    const int nf = PQnfields(r.r);
    QStringList names;
    for (int i = 0; i < nf; ++i)
        names << QString::fromUtf8(PQfname(r.r, i));
    ResultSet rs(names);
    const int nr = PQntuples(r.r);
    rs.rows().reserve(size_t(nr));
    for (int row = 0; row < nr; ++row) {
        std::vector<QVariant> vals;
        vals.reserve(size_t(nf));
        for (int c = 0; c < nf; ++c)
            vals.push_back(fieldValue(r.r, row, c));
        rs.appendRow(std::move(vals));
    }
    return rs;
}

void PostgresDb::exec(const QString& sql, const QVariantList& params)
{
    run(sql, params);
}

ResultSet PostgresDb::query(const QString& sql, const QVariantList& params)
{
    return run(sql, params);
}

QStringList PostgresDb::tables()
{
    const ResultSet rs = query(QStringLiteral(
        "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() "
        "AND table_type = 'BASE TABLE' ORDER BY table_name"));
    QStringList out;
    for (int r = 0; r < rs.rowCount(); ++r)
        out << rs.value(r, 0).toString();
    return out;
}

QStringList PostgresDb::columns(const QString& table)
{
    const ResultSet rs = query(QStringLiteral(
        "SELECT column_name FROM information_schema.columns WHERE table_schema = current_schema() "
        "AND lower(table_name) = lower(?) ORDER BY ordinal_position"), {table});
    QStringList out;
    for (int r = 0; r < rs.rowCount(); ++r)
        out << rs.value(r, 0).toString();
    return out;
}

QString PostgresDb::columnType(const QString& table, const QString& column)
{
    const ResultSet rs = query(QStringLiteral(
        "SELECT data_type FROM information_schema.columns WHERE table_schema = current_schema() "
        "AND lower(table_name) = lower(?) AND lower(column_name) = lower(?)"), {table, column});
    return rs.isEmpty() ? QString() : rs.value(0, 0).toString().toLower();
}
