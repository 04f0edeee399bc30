/*
 * Turns one condition, made of a field, an operator and one or two values, into an SQL clause with
 * "?" places and the values to fill them. build is the way in: it checks the operator, has typed
 * convert each value to the field's kind, and writes column and operator into the text. A value
 * that does not fit its kind ends in nullopt and a message. "like" goes its own way and compares
 * as text.
 */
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

// Whole numbers are tried first so that large ones stay exact, which a double ensures only up to
// 2^53. "12.5" falls through to the double; "abc", "inf" and "nan" give an invalid QVariant.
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
        // A text without a time, such as 2024-3-5, fails the format above and becomes the start of
        // that day.
        dt = d.isValid() ? d.startOfDay() : QDateTime();
    }
    // The store keeps whole seconds.
    if (dt.isValid())
        dt.setTime(QTime(dt.time().hour(), dt.time().minute(), dt.time().second()));
    return dt;
}

// The column as compared: texts by their characters' codes on both engines.
QString column(const Db& db, const Field& f)
{
    const QString c = db.schemaColumn(f.column);
    return f.kind == Kind::Text ? db.codePointOrder(c) : c;
}

// "like" on the column's text, case-sensitive on both engines.
Clause like(const Db& db, const Field& f, const QString& pattern)
{
    return db.likeExactCase(QStringLiteral("CAST(%1 AS TEXT)").arg(db.schemaColumn(f.column)), pattern);
}

QString shown(const QVariant& v)
{
    return v.toString();
}

} // namespace

// An invalid QVariant means the value does not fit the kind. An empty text is still a valid Text,
// while an empty number or date is refused.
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

std::optional<Clause> build(const Db& db, const Condition& c, QString* error)
{
    // The operator goes into the SQL as text, so only the listed ones pass. *error is not set on
    // this way out.
    if (!operators().contains(c.op))
        return std::nullopt;
    // Returns before typed is called, since a pattern need not be a number or a date even when the
    // column holds them.
    if (c.op == QLatin1String("like"))
        return like(db, c.field, c.value1.toString());
    const bool between = c.op == QLatin1String("between");
    QVariantList params;
    for (const QVariant& v : between ? QVariantList{c.value1, c.value2} : QVariantList{c.value1}) {
        const QVariant t = typed(c.field.kind, v);
        if (!t.isValid()) {
            // Indexed by Kind, so the words must keep the order of that enum.
            static const char* kinds[] = {"数字", "文字", "日期", "日期", "日期时间"};
            *error = QStringLiteral("\"%1\"不是有效的%2（%3）")
                         .arg(shown(v), QString::fromUtf8(kinds[int(c.field.kind)]), c.field.label);
            return std::nullopt;
        }
        params << t;
    }
    const QString col = column(db, c.field);
    // With col as price and the values 100 and 200 this gives "(price BETWEEN ? AND ?)" and the
    // two numbers, both ends included.
    if (between)
        return Clause{QStringLiteral("(%1 BETWEEN ? AND ?)").arg(col), params};
    return Clause{QStringLiteral("%1 %2 ?").arg(col, c.op), params};
}

} // namespace Cond
