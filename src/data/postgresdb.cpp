#include "data/postgresdb.h"
#include "data/valuekind.h"
#include <QDateTime>
#include <QTimeZone>
#include <charconv>
#include <libpq-fe.h>

namespace {

// Type identifiers of the built-in PostgreSQL types the store uses.
enum : Oid {
    BoolOid = 16, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, Float4Oid = 700, Float8Oid = 701,
    NumericOid = 1700, DateOid = 1082, TimestampOid = 1114, TimestampTzOid = 1184
};

constexpr qint64 kMsecsPerDay = 86400000;

struct Result {
    PGresult* r = nullptr;
    ~Result() { PQclear(r); }
};

QString serverMessage(PGconn* c) { return QString::fromUtf8(PQerrorMessage(c)).trimmed(); }

DbError::Kind kindOf(const QByteArray& state, bool connectionBad)
{
    if (connectionBad || state.startsWith("08") || state == "57P01" || state == "57P02" || state == "57P03")
        return DbError::Kind::ConnectionLost;
    if (state == "23505")
        return DbError::Kind::UniqueViolation;
    if (state == "40001" || state == "40P01")
        return DbError::Kind::Serialization;
    if (state == "55P03" || state == "57014")
        return DbError::Kind::Busy;
    return DbError::Kind::Other;
}

// ----------------------------------------------------------- reading values

bool number(const char*& p, const char* end, int width, int& out)
{
    if (end - p < width)
        return false;
    out = 0;
    for (int i = 0; i < width; ++i, ++p) {
        if (*p < '0' || *p > '9')
            return false;
        out = out * 10 + (*p - '0');
    }
    return true;
}

// "yyyy-mm-dd" at p; the Julian day, or false for anything else (BC, infinity).
bool parseDate(const char*& p, const char* end, qint64& jd)
{
    int y, m, d;
    if (!number(p, end, 4, y) || p == end || *p++ != '-' || !number(p, end, 2, m) || p == end || *p++ != '-'
        || !number(p, end, 2, d))
        return false;
    const QDate date(y, m, d);
    if (!date.isValid())
        return false;
    jd = date.toJulianDay();
    return true;
}

// "yyyy-mm-dd hh:mm:ss[.ffffff][+hh[:mm[:ss]]]": the wall-clock moment; with
// an offset, the moment is moved to the terminal's own zone.
bool parseMoment(const char* p, const char* end, bool withZone, qint64& jd, int& msecs)
{
    int h, mi, s;
    if (!parseDate(p, end, jd) || p == end || *p++ != ' ' || !number(p, end, 2, h) || p == end || *p++ != ':'
        || !number(p, end, 2, mi) || p == end || *p++ != ':' || !number(p, end, 2, s))
        return false;
    int ms = 0;
    if (p < end && *p == '.') {
        ++p;
        int scale = 100;
        for (; p < end && *p >= '0' && *p <= '9'; ++p, scale /= 10)
            ms += (*p - '0') * scale;
    }
    msecs = ((h * 60 + mi) * 60 + s) * 1000 + ms;
    if (!withZone || p == end)
        return p == end;
    const int sign = *p == '-' ? -1 : 1;
    if (*p != '+' && *p != '-')
        return false;
    ++p;
    int oh = 0, om = 0, os = 0;
    if (!number(p, end, 2, oh))
        return false;
    if (p < end && *p == ':' && !(++p, number(p, end, 2, om)))
        return false;
    if (p < end && *p == ':' && !(++p, number(p, end, 2, os)))
        return false;
    const qint64 utc = (jd - 2440588) * kMsecsPerDay + msecs - sign * qint64((oh * 60 + om) * 60 + os) * 1000;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(utc).toLocalTime();
    jd = local.date().toJulianDay();
    msecs = local.time().msecsSinceStartOfDay();
    return true;
}

void readValue(PGresult* r, int row, int col, Oid type, RowSink& sink)
{
    if (PQgetisnull(r, row, col)) {
        sink.null();
        return;
    }
    const char* raw = PQgetvalue(r, row, col);
    const char* end = raw + PQgetlength(r, row, col);
    switch (type) {
    case Int2Oid:
    case Int4Oid:
    case Int8Oid: {
        qint64 v = 0;
        std::from_chars(raw, end, v);
        sink.integer(v);
        return;
    }
    case Float4Oid:
    case Float8Oid:
    case NumericOid: {
        double v = 0;
        if (std::from_chars(raw, end, v).ec == std::errc())
            sink.real(v);
        else
            sink.text(raw, end - raw); // NaN, Infinity
        return;
    }
    case BoolOid:
        sink.integer(raw[0] == 't' ? 1 : 0);
        return;
    case DateOid: {
        qint64 jd;
        const char* p = raw;
        if (parseDate(p, end, jd) && p == end)
            sink.date(jd);
        else
            sink.text(raw, end - raw);
        return;
    }
    case TimestampOid:
    case TimestampTzOid: {
        qint64 jd;
        int ms;
        if (parseMoment(raw, end, type == TimestampTzOid, jd, ms))
            sink.dateTime(jd, ms);
        else
            sink.text(raw, end - raw);
        return;
    }
    default:
        sink.text(raw, end - raw);
    }
}

// ---------------------------------------------------------- binding values

// Integers and texts go untyped, so the server reads them as the column they
// meet needs (an assistant number is text, a grid number an integer);
// fractions and dates are typed so arithmetic on a bare parameter works.
Oid paramType(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Real:
        return Float8Oid;
    case ValueKind::Date:
        return DateOid;
    case ValueKind::DateTime:
        return TimestampOid;
    default:
        return 0;
    }
}

QByteArray paramText(const QVariant& v, ValueKind kind)
{
    switch (kind) {
    case ValueKind::Date:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    case ValueKind::DateTime: {
        // The moment's own wall-clock fields, never converted to another zone.
        const QDateTime dt = v.toDateTime();
        return (dt.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
                + dt.time().toString(QStringLiteral("HH:mm:ss.zzz")))
            .toUtf8();
    }
    case ValueKind::Real:
        return QByteArray::number(v.toDouble(), 'g', 17);
    case ValueKind::Integer:
        return QByteArray::number(v.toLongLong());
    default:
        return v.toString().toUtf8();
    }
}

// The terminal's zone for the server session: its name when the server knows
// it, else the current offset in POSIX form ("<+08>-08" is eight hours east).
QByteArray posixOffset()
{
    const int secs = QDateTime::currentDateTime().offsetFromUtc();
    const int a = qAbs(secs) / 60;
    const QString hm = QStringLiteral("%1%2").arg(a / 60, 2, 10, QLatin1Char('0')).arg(a % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("<%1%2>%3%4:%5")
        .arg(secs < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(hm)
        .arg(secs < 0 ? QLatin1Char('+') : QLatin1Char('-'))
        .arg(a / 60)
        .arg(a % 60, 2, 10, QLatin1Char('0'))
        .toUtf8();
}

} // namespace

PostgresDb::PostgresDb(const PgSettings& s) : m_readOnly(s.readOnly)
{
    const QByteArray port = QByteArray::number(s.port);
    const QByteArray host = s.host.toUtf8(), db = s.database.toUtf8(), user = s.user.toUtf8(),
                     pw = s.password.toUtf8();
    const char* keys[] = {"host", "port", "dbname", "user", "password", "client_encoding", "connect_timeout", nullptr};
    const char* values[] = {host.constData(), port.constData(), db.constData(), user.constData(),
                            pw.isEmpty() ? nullptr : pw.constData(), "UTF8", "10", nullptr};
    m_conn = PQconnectdbParams(keys, values, 0);
    try {
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw DbError(serverMessage(m_conn), DbError::Kind::ConnectionLost);
        setUpSession();
    } catch (...) {
        PQfinish(m_conn);
        m_conn = nullptr;
        throw;
    }
}

PostgresDb::~PostgresDb()
{
    stopCursor();
    PQfinish(m_conn);
}

void PostgresDb::setUpSession()
{
    execRaw(QStringLiteral("SET client_min_messages TO warning"));
    execRaw(QStringLiteral("SET datestyle TO ISO, YMD"));
    if (m_readOnly)
        execRaw(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
    // Compiling the plan of a statement over years of lines takes the server
    // a few hundred milliseconds before the first row, more than it gains on
    // the program's statements. A server without the setting has no compiler.
    PQclear(PQexec(m_conn, "SET jit = off"));
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    const auto setZone = [this](const QByteArray& z) {
        const char* values[] = {z.constData()};
        Result r{PQexecParams(m_conn, "SELECT set_config('TimeZone', $1, false)", 1, nullptr, values, nullptr,
                              nullptr, 0)};
        return PQresultStatus(r.r) == PGRES_TUPLES_OK;
    };
    if (zone.isEmpty() || !setZone(zone))
        if (!setZone(posixOffset()))
            throw DbError(serverMessage(m_conn));
}

bool PostgresDb::reconnect()
{
    PQreset(m_conn);
    if (PQstatus(m_conn) != CONNECTION_OK)
        return false;
    try {
        setUpSession();
    } catch (const DbError&) {
        return false;
    }
    return true;
}

QString PostgresDb::numberPlaceholders(const QString& sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    const qsizetype len = sql.size();
    for (qsizetype i = 0; i < len;) {
        const QChar c = sql[i];
        const QChar next = i + 1 < len ? sql[i + 1] : QChar();
        qsizetype stop = i + 1; // end of the piece copied as it stands
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            stop = sql.indexOf(QLatin1Char('\n'), i);
            stop = stop < 0 ? len : stop;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            stop = sql.indexOf(QStringLiteral("*/"), i + 2);
            stop = stop < 0 ? len : stop + 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // E'..' strings escape with a backslash; doubled quotes work in all.
            const bool escapes = c == QLatin1Char('\'') && i > 0
                && (sql[i - 1] == QLatin1Char('E') || sql[i - 1] == QLatin1Char('e'))
                && (i < 2 || !(sql[i - 2].isLetterOrNumber() || sql[i - 2] == QLatin1Char('_')));
            stop = i + 1;
            while (stop < len) {
                if (escapes && sql[stop] == QLatin1Char('\\')) {
                    stop += 2;
                    continue;
                }
                if (sql[stop] == c) {
                    if (stop + 1 < len && sql[stop + 1] == c) {
                        stop += 2;
                        continue;
                    }
                    ++stop;
                    break;
                }
                ++stop;
            }
            stop = qMin(stop, len);
        } else if (c == QLatin1Char('$') && (i == 0 || !(sql[i - 1].isLetterOrNumber() || sql[i - 1] == QLatin1Char('_')))) {
            // $$ ... $$ or $tag$ ... $tag$
            qsizetype t = i + 1;
            while (t < len && (sql[t].isLetter() || sql[t] == QLatin1Char('_') || (t > i + 1 && sql[t].isDigit())))
                ++t;
            if (t < len && sql[t] == QLatin1Char('$')) {
                const QString tag = sql.mid(i, t - i + 1);
                const qsizetype close = sql.indexOf(tag, t + 1);
                stop = close < 0 ? len : close + tag.size();
            }
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++n);
            ++i;
            continue;
        }
        out += QStringView(sql).mid(i, stop - i);
        i = stop;
    }
    return out;
}

bool PostgresDb::connectionGone(PGresult* r)
{
    if (PQstatus(m_conn) == CONNECTION_BAD)
        return true;
    const QByteArray state = r ? QByteArray(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QByteArray();
    if (!state.isEmpty())
        return kindOf(state, false) == DbError::Kind::ConnectionLost;
    // Only libpq's own errors lack a state. A server stopped at once closes
    // a connection through its socket folder so that libpq fails the
    // statement ("server closed the connection unexpectedly") yet still
    // counts the connection as good; reading from it tells.
    PQconsumeInput(m_conn);
    return PQstatus(m_conn) == CONNECTION_BAD;
}

void PostgresDb::fail(PGresult* r)
{
    const QByteArray state = r ? QByteArray(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QByteArray();
    const bool gone = connectionGone(r);
    QString msg = r ? QString::fromUtf8(PQresultErrorMessage(r)).trimmed() : QString();
    if (msg.isEmpty())
        msg = serverMessage(m_conn);
    throw DbError(msg, kindOf(state, gone), QString::fromLatin1(state));
}

bool PostgresDb::engineInTransaction()
{
    switch (PQtransactionStatus(m_conn)) {
    case PQTRANS_INTRANS:
    case PQTRANS_INERROR:
    case PQTRANS_ACTIVE:
        return PQstatus(m_conn) == CONNECTION_OK;
    default:
        return false;
    }
}

void PostgresDb::execRaw(const QString& sql)
{
    stopCursor();
    Result r{PQexec(m_conn, sql.toUtf8().constData())};
    const auto st = PQresultStatus(r.r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        fail(r.r);
}

void PostgresDb::beginRaw()
{
    stopCursor();
    // A connection lost since the last statement (a server restart) is only
    // noticed when BEGIN fails; no work of the transaction is lost yet, so a
    // new connection takes it.
    if (PQstatus(m_conn) == CONNECTION_BAD && !reconnect())
        fail(nullptr);
    Result r{PQexec(m_conn, "BEGIN")};
    if (PQresultStatus(r.r) == PGRES_COMMAND_OK)
        return;
    if (!connectionGone(r.r))
        fail(r.r);
    if (!reconnect())
        fail(nullptr);
    execRaw(QStringLiteral("BEGIN"));
}

void PostgresDb::commitRaw()
{
    stopCursor();
    // A transaction that met an error answers COMMIT with "ROLLBACK".
    Result r{PQexec(m_conn, "COMMIT")};
    if (PQresultStatus(r.r) != PGRES_COMMAND_OK)
        fail(r.r);
    if (qstrcmp(PQcmdStatus(r.r), "COMMIT") != 0)
        throw DbError(QStringLiteral("服务器撤销了事务, 改动未保存"), DbError::Kind::TransactionFailed);
}

bool PostgresDb::sendParams(const QByteArray& text, const QVariantList& params)
{
    std::vector<QByteArray> texts(size_t(params.size()));
    std::vector<const char*> values;
    std::vector<Oid> types;
    for (qsizetype i = 0; i < params.size(); ++i) {
        const ValueKind kind = valueKind(params[i]);
        if (kind != ValueKind::Null)
            texts[size_t(i)] = paramText(params[i], kind);
        values.push_back(kind != ValueKind::Null ? texts[size_t(i)].constData() : nullptr);
        types.push_back(paramType(kind));
    }
    return PQsendQueryParams(m_conn, text.constData(), int(params.size()), types.data(), values.data(), nullptr,
                             nullptr, 0);
}

bool PostgresDb::send(const QByteArray& text, const QVariantList& params, RowSink* sink, bool mayRetry)
{
    if (!sendParams(text, params)) {
        if (mayRetry && connectionGone(nullptr))
            return false;
        fail(nullptr);
    }
    // Rows arrive one at a time, so a large result is never held twice.
    if (sink)
        PQsetSingleRowMode(m_conn);
    bool started = false, rowsSeen = false;
    std::vector<Oid> oids;
    Result failed;
    for (;;) {
        PGresult* r = PQgetResult(m_conn);
        if (!r)
            break;
        const auto st = PQresultStatus(r);
        if (st == PGRES_SINGLE_TUPLE || st == PGRES_TUPLES_OK) {
            if (sink && !started && !failed.r) {
                QStringList names;
                const int nf = PQnfields(r);
                for (int i = 0; i < nf; ++i) {
                    names << QString::fromUtf8(PQfname(r, i));
                    oids.push_back(PQftype(r, i));
                }
                sink->start(names);
                started = true;
            }
            if (sink && !failed.r) {
                const int nf = int(oids.size());
                for (int row = 0; row < PQntuples(r); ++row) {
                    for (int c = 0; c < nf; ++c)
                        readValue(r, row, c, oids[size_t(c)], *sink);
                    sink->endRow();
                    rowsSeen = true;
                }
            }
            if (st == PGRES_TUPLES_OK)
                m_changes = 0;
            PQclear(r);
        } else if (st == PGRES_COMMAND_OK) {
            m_changes = QByteArray(PQcmdTuples(r)).toLongLong();
            PQclear(r);
        } else if (st == PGRES_EMPTY_QUERY) {
            m_changes = 0; // no statement: no rows, as on the embedded engine
            PQclear(r);
        } else {
            // Keep the first error; read on until the server is done.
            if (!failed.r)
                failed.r = r;
            else
                PQclear(r);
        }
    }
    if (failed.r) {
        if (mayRetry && !rowsSeen && connectionGone(failed.r))
            return false;
        fail(failed.r);
    }
    if (PQstatus(m_conn) == CONNECTION_BAD) {
        if (mayRetry && !rowsSeen)
            return false;
        fail(nullptr);
    }
    return true;
}

// The rows of one statement sent in single-row mode, read as they are asked
// for. Until the last one is read the connection is busy with it.
class PgCursor : public RowCursor {
public:
    // `resend`: the statement may run again on a new connection when the
    // old one is found gone before its first row (outside a transaction).
    PgCursor(PostgresDb& db, QByteArray text, QVariantList params, bool resend)
        : m_db(&db), m_text(std::move(text)), m_params(std::move(params)), m_resend(resend)
    {
    }
    ~PgCursor() override
    {
        if (m_db)
            m_db->stopCursor();
    }

    bool fetch(RowSink& sink, int maxRows) override
    {
        if (m_interrupted)
            throw DbError(QStringLiteral("读取被同一连接上的另一条语句中断"));
        if (!m_db)
            return false;
        PGconn* conn = m_db->m_conn;
        for (int n = 0; n < maxRows;) {
            Result r{PQgetResult(conn)};
            if (!r.r) {
                done();
                return false;
            }
            const auto st = PQresultStatus(r.r);
            if (st != PGRES_SINGLE_TUPLE && st != PGRES_TUPLES_OK) {
                drain(conn);
                PostgresDb* db = m_db;
                done();
                if (sendAgain(db, r.r))
                    continue;
                db->fail(r.r);
            }
            if (m_oids.empty()) {
                QStringList names;
                for (int i = 0; i < PQnfields(r.r); ++i) {
                    names << QString::fromUtf8(PQfname(r.r, i));
                    m_oids.push_back(PQftype(r.r, i));
                }
                sink.start(names);
            }
            for (int row = 0; row < PQntuples(r.r); ++row, ++n) {
                for (int c = 0; c < int(m_oids.size()); ++c)
                    readValue(r.r, row, c, m_oids[size_t(c)], sink);
                sink.endRow();
            }
        }
        return true;
    }

    // The connection is wanted for another statement: the server is asked
    // to stop, and what it still sends is dropped.
    void interrupt()
    {
        PGconn* conn = m_db->m_conn;
        if (PGcancel* c = PQgetCancel(conn)) {
            char why[256];
            PQcancel(c, why, sizeof why);
            PQfreeCancel(c);
        }
        drain(conn);
        done();
        m_interrupted = true;
    }

private:
    // Sends the statement once more on a new connection when nothing of it
    // was read and the error means the old connection is gone.
    bool sendAgain(PostgresDb* db, PGresult* error)
    {
        if (!m_resend || !m_oids.empty() || !db->connectionGone(error))
            return false;
        m_resend = false;
        // Not registered while the session is set up again, which would stop it.
        if (!db->reconnect() || !db->sendParams(m_text, m_params))
            return false;
        PQsetSingleRowMode(db->m_conn);
        m_db = db;
        db->m_cursor = this;
        return true;
    }

    static void drain(PGconn* conn)
    {
        while (PGresult* r = PQgetResult(conn))
            PQclear(r);
    }
    void done()
    {
        if (m_db && m_db->m_cursor == this)
            m_db->m_cursor = nullptr;
        m_db = nullptr;
    }

    PostgresDb* m_db;
    QByteArray m_text;
    QVariantList m_params;
    bool m_resend;
    std::vector<Oid> m_oids;
    bool m_interrupted = false;
};

void PostgresDb::stopCursor()
{
    if (m_cursor)
        m_cursor->interrupt();
}

std::unique_ptr<RowCursor> PostgresDb::cursor(const QString& sql, const QVariantList& params)
{
    stopCursor();
    const bool mayRetry = !inTransaction();
    if (mayRetry && PQstatus(m_conn) == CONNECTION_BAD && !reconnect())
        fail(nullptr);
    const QByteArray text = numberPlaceholders(sql).toUtf8();
    if (!sendParams(text, params) && !(mayRetry && connectionGone(nullptr) && reconnect() && sendParams(text, params)))
        fail(nullptr);
    PQsetSingleRowMode(m_conn);
    auto c = std::make_unique<PgCursor>(*this, text, params, mayRetry);
    m_cursor = c.get();
    return c;
}

void PostgresDb::run(const QString& sql, const QVariantList& params, RowSink* sink)
{
    stopCursor();
    const QByteArray text = numberPlaceholders(sql).toUtf8();
    // Outside a transaction a statement may simply run again on a new
    // connection; inside one the work so far is gone with the old connection.
    const bool mayRetry = !inTransaction();
    if (mayRetry && PQstatus(m_conn) == CONNECTION_BAD && !reconnect())
        fail(nullptr);
    if (send(text, params, sink, mayRetry))
        return;
    if (!reconnect())
        fail(nullptr);
    send(text, params, sink, false);
}

QStringList PostgresDb::tables()
{
    const ResultSet rs = query(QStringLiteral(
        "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() "
        "AND table_type = 'BASE TABLE' ORDER BY table_name"));
    QStringList out;
    for (int r = 0; r < rs.rowCount(); ++r)
        out << rs.displayText(r, 0);
    return out;
}

QStringList PostgresDb::columns(const QString& table)
{
    const ResultSet rs = query(QStringLiteral(
        "SELECT column_name FROM information_schema.columns WHERE table_schema = current_schema() "
        "AND lower(table_name) = lower(?) ORDER BY ordinal_position"), {table});
    QStringList out;
    for (int r = 0; r < rs.rowCount(); ++r)
        out << rs.displayText(r, 0);
    return out;
}

QString PostgresDb::columnType(const QString& table, const QString& column)
{
    const ResultSet rs = query(QStringLiteral(
        "SELECT data_type FROM information_schema.columns WHERE table_schema = current_schema() "
        "AND lower(table_name) = lower(?) AND lower(column_name) = lower(?)"), {table, column});
    return rs.isEmpty() ? QString() : rs.displayText(0, 0).toLower();
}

bool PostgresDb::superuser() const
{
    // The server reports it with the connection's settings.
    const char* v = PQparameterStatus(m_conn, "is_superuser");
    return v && qstrcmp(v, "on") == 0;
}

void PostgresDb::copyIn(const QString& statement, const std::function<bool(QByteArray&)>& nextRow)
{
    stopCursor();
    Result start{PQexec(m_conn, statement.toUtf8().constData())};
    if (PQresultStatus(start.r) != PGRES_COPY_IN)
        fail(start.r);
    const auto finish = [this](const char* error) {
        PQputCopyEnd(m_conn, error);
        Result last;
        while (PGresult* r = PQgetResult(m_conn)) {
            if (!last.r && PQresultStatus(r) != PGRES_COMMAND_OK)
                last.r = r;
            else
                PQclear(r);
        }
        if (last.r)
            fail(last.r);
    };
    QByteArray chunk, row;
    try {
        while (nextRow(row)) {
            chunk += row;
            if (chunk.size() >= 65536) {
                if (PQputCopyData(m_conn, chunk.constData(), int(chunk.size())) != 1)
                    fail(nullptr);
                chunk.clear();
            }
        }
        if (!chunk.isEmpty() && PQputCopyData(m_conn, chunk.constData(), int(chunk.size())) != 1)
            fail(nullptr);
    } catch (const DbError&) {
        try {
            finish("abandoned");
        } catch (const DbError&) {
        }
        throw;
    }
    finish(nullptr);
}
