#include "lists/conditionsql.h"
#include "data/identifiers.h"
#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace Cond {

const QStringList& operators()
{
    static const QStringList ops = {QStringLiteral("="),  QStringLiteral(">"),       QStringLiteral("<"),
                                    QStringLiteral(">="), QStringLiteral("<="),      QStringLiteral("<>"),
                                    QStringLiteral("between"), QStringLiteral("like")};
    return ops;
}

namespace {

QVariant number(const QString& text)
{
    bool ok = false;
    const qint64 i = QLocale::c().toLongLong(text.trimmed(), &ok);
    if (ok)
        return i;
    const double d = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(d) ? QVariant(d) : QVariant();
}

// Year, month and day as the store writes them, or with "/" or ".".
QDate date(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return v.toDate();
    const QString t = v.toString().trimmed();
    for (const char* f : {"yyyy-M-d", "yyyy/M/d", "yyyy.M.d"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    return {};
}

QDateTime dateTime(const QVariant& v)
{
    QDateTime dt;
    if (v.typeId() == QMetaType::QDateTime)
        dt = v.toDateTime();
    else if (v.typeId() != QMetaType::QDate)
        dt = QDateTime::fromString(v.toString().trimmed(), QStringLiteral("yyyy-M-d H:m:s"));
    if (!dt.isValid()) {
        const QDate d = date(v);
        dt = d.isValid() ? d.startOfDay() : QDateTime();
    }
    // The store keeps whole seconds.
    if (dt.isValid())
        dt.setTime(QTime(dt.time().hour(), dt.time().minute(), dt.time().second()));
    return dt;
}

// The server folds the schema's unquoted names to lower case ("IDcard" is
// idcard there); quoted, the name must be spelled that way.
QString columnName(Engine engine, const Field& f)
{
    return Db::quoted(engine == Engine::Postgres ? f.column.toLower() : f.column);
}

// The column as compared. Texts order by character codes on both engines:
// the embedded engine compares bytes already; the server follows its
// collation unless told otherwise.
QString column(Engine engine, const Field& f)
{
    const QString c = columnName(engine, f);
    return f.kind == Kind::Text && engine == Engine::Postgres ? c + QStringLiteral(" COLLATE \"C\"") : c;
}

// "like" on the column's text, case-sensitive on both engines: the
// embedded engine's LIKE ignores case, its GLOB does not, so the pattern's
// "%" and "_" become GLOB's "*" and "?" and GLOB's own characters literal.
Clause like(Engine engine, const Field& f, const QString& pattern)
{
    const QString text = QStringLiteral("CAST(%1 AS TEXT)").arg(columnName(engine, f));
    if (engine == Engine::Postgres)
        return {text + QStringLiteral(" COLLATE \"C\" LIKE ? ESCAPE ''"), {pattern}};
    QString glob;
    for (const QChar ch : pattern) {
        switch (ch.unicode()) {
        case '%': glob += QLatin1Char('*'); break;
        case '_': glob += QLatin1Char('?'); break;
        case '*': glob += QStringLiteral("[*]"); break;
        case '?': glob += QStringLiteral("[?]"); break;
        case '[': glob += QStringLiteral("[[]"); break;
        default: glob += ch;
        }
    }
    return {text + QStringLiteral(" GLOB ?"), {glob}};
}

QString shown(const QVariant& v)
{
    return v.toString();
}

} // namespace

QVariant typed(Kind kind, const QVariant& value)
{
    switch (kind) {
    case Kind::Number:
        return number(value.toString());
    case Kind::Text:
        return value.toString();
    case Kind::Date: {
        const QDate d = date(value);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case Kind::DateNumber: {
        const QDate d = date(value);
        return d.isValid() ? QVariant(Ids::dateNumber(d)) : QVariant();
    }
    case Kind::DateTime: {
        const QDateTime dt = dateTime(value);
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    }
    return {};
}

std::optional<Clause> build(Engine engine, const Condition& c, QString* error)
{
    if (!operators().contains(c.op))
        return std::nullopt;
    if (c.op == QLatin1String("like"))
        return like(engine, c.field, c.value1.toString());
    const bool between = c.op == QLatin1String("between");
    QVariantList params;
    for (const QVariant& v : between ? QVariantList{c.value1, c.value2} : QVariantList{c.value1}) {
        const QVariant t = typed(c.field.kind, v);
        if (!t.isValid()) {
            static const char* kinds[] = {"数字", "文字", "日期", "日期", "日期时间"};
            *error = QStringLiteral("\"%1\"不是有效的%2（%3）")
                         .arg(shown(v), QString::fromUtf8(kinds[int(c.field.kind)]), c.field.label);
            return std::nullopt;
        }
        params << t;
    }
    const QString col = column(engine, c.field);
    if (between)
        return Clause{QStringLiteral("(%1 BETWEEN ? AND ?)").arg(col), params};
    return Clause{QStringLiteral("%1 %2 ?").arg(col, c.op), params};
}

} // namespace Cond
