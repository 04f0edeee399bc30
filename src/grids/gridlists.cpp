/*
 * Builds the statements and field tables of the grid lists and reads the typed day count. Values
 * travel as bound parameters beside the SQL text, so placeholders and parameters must stay in the
 * same order.
 */
#include "grids/gridlists.h"
#include "data/gridstate.h"
#include <QRegularExpression>

namespace GridRules {

namespace {
// Labels hold Chinese text and are read as UTF-8, while column names are plain ASCII.
Cond::Field f(const char* label, const char* column, Cond::Kind kind)
{
    return {QString::fromUtf8(label), QString::fromLatin1(column), kind};
}
} // namespace

QString gridBase() { return QStringLiteral("SELECT * FROM grid"); }

QList<Cond::Field> gridFields()
{
    using K = Cond::Kind;
    return {f("铺位编号", "id", K::Number), f("所在区域", "where", K::Number), f("铺位价格", "price", K::Number),
            f("铺位状态", "state", K::Text), f("铺位规格", "standard", K::Text)};
}

QList<Cond::Field> vacantFields()
{
    using K = Cond::Kind;
    return {f("铺位编号", "id", K::Number), f("所在区域", "where", K::Number), f("铺位价格", "price", K::Number),
            f("铺位规格", "standard", K::Text)};
}

Cond::Clause vacantOnly() { return {QStringLiteral("state = ?"), {GridState::vacant()}}; }

std::optional<BoundSql> vacantList(const Db& db, const QList<Cond::Condition>& chain, QString* error)
{
    // Gives Cond::build a valid place for its message when the caller passes no error pointer.
    QString ignored;
    if (!error)
        error = &ignored;
    QStringList parts;
    QVariantList params;
    const Cond::Clause vacant = vacantOnly();
    // Text and parameters grow in step, the vacant state first, so each placeholder meets its own
    // value.
    parts << vacant.sql;
    params += vacant.params;
    for (const Cond::Condition& c : chain) {
        const std::optional<Cond::Clause> clause = Cond::build(db, c, error);
        // One unreadable condition drops the whole list, because skipping it would show more grids
        // than were asked for.
        if (!clause)
            return std::nullopt;
        parts << clause->sql;
        params += clause->params;
    }
    return BoundSql{gridBase() + QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND ")), params};
}

std::optional<qint64> readDays(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,%1}$").arg(kDayDigits));
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch())
        return std::nullopt;
    // At most five digits, so 99999 is the largest value and the conversion cannot overflow.
    return t.toLongLong();
}

BoundSql expiryList(const Db& db, qint64 days, const QDate& today)
{
    // Dates on both sides: the days between two calendar days, whatever the
    // hour, and today is the terminal's day as the program's clock gives it.
    const QString left = db.daysBetween(QStringLiteral("hire.out_date"), QStringLiteral("?"));
    // The day expression appears twice with one placeholder each, so today is bound twice, before
    // the limit. A lease ending on the 10th has 3 days left on the 7th and is listed for a limit
    // of 3 or more.
    return {QStringLiteral("SELECT client.id, client.\"name\", client.tel, client.mobile, hire.grid_id, hire.out_date, ")
                + left + QStringLiteral(" AS days FROM client, hire WHERE ") + left
                + QStringLiteral(" <= ? AND client.id = hire.client_id ORDER BY client.id, hire.grid_id"),
            {today, today, days}};
}

} // namespace GridRules
