/*
 * Turns typed text into amounts and amounts into the parts of a ticket, checks those parts, and
 * reads stored ones back for receipts and refunds. Both single and split put the change on the
 * cash part, so that amounts less change come to the due; problemOf tests that same rule on
 * finished parts. Nothing is kept between calls, and the database is only read.
 */
#include "cashier/payment.h"
#include "data/tillsettings.h"
#include <QRegularExpression>
#include <algorithm>

namespace Payment {

namespace {
QString yuan(Money m) { return m.text() + QStringLiteral("元"); }
} // namespace

std::optional<Money> readAmount(const QString& text, const QString& label, QString* problem, bool signedAllowed)
{
    static const QRegularExpression unsignedForm(QStringLiteral("^\\d+(\\.\\d*)?$|^\\.\\d+$"));
    static const QRegularExpression signedForm(QStringLiteral("^-?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString t = text.trimmed();
    const auto fail = [&](const QString& why) {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    if (t.isEmpty())
        return fail(QStringLiteral("请输入%1!").arg(label));
    // Tested before the general form so that -5 is told it may not be negative, while -x falls
    // through to the message on digits.
    if (!signedAllowed && t.startsWith(u'-') && signedForm.match(t).hasMatch())
        return fail(QStringLiteral("%1不能为负数!").arg(label));
    if (!(signedAllowed ? signedForm : unsignedForm).match(t).hasMatch())
        return fail(QStringLiteral("%1只能输入数字!").arg(label));
    const int point = t.indexOf(u'.');
    if (point >= 0 && t.size() - point - 1 > 2)
        return fail(QStringLiteral("%1最多两位小数(到分)!").arg(label));
    bool ok = false;
    // The form admits a trailing point, as in "5.", which is dropped before parsing.
    const Money m = Money::parse(t.endsWith(u'.') ? t.chopped(1) : t, &ok);
    if (!ok)
        return fail(QStringLiteral("%1的数目太大!").arg(label));
    return m;
}

Parts single(const QString& method, Money due, Money received)
{
    // With 15.35 due and 20.00 received the change is 4.65. Too little received makes the change
    // negative, which problemOf reports. A refund skips this branch and pays out exactly the due,
    // ignoring what was received.
    if (method == TillSettings::Cash && due >= Money())
        return {{method, received, received - due}};
    return {{method, due, Money()}};
}

std::optional<Parts> split(const QList<std::pair<QString, Money>>& shares, Money due, QString* problem)
{
    const auto fail = [&](const QString& why) {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    if (due <= Money())
        return fail(QStringLiteral("退货退款只能选择一种支付方式, 不能组合支付!"));
    Parts parts;
    Money others, cash;
    for (const auto& [method, amount] : shares) {
        if (amount < Money())
            return fail(QStringLiteral("%1的金额不能为负数!").arg(method));
        if (amount == Money())
            continue;
        if (method == TillSettings::Cash)
            cash = cash + amount;
        else
            others = others + amount;
        parts << Part{method, amount, Money()};
    }
    // Once the other methods stay within the due, the change cannot exceed the cash: 25.35 due,
    // 15.35 by another method and 20.00 in cash leave 10.00 to give back.
    if (others > due)
        return fail(QStringLiteral("只有现金可以多收找零: 现金以外的金额合计 %1, 超过了应收 %2!").arg(yuan(others), yuan(due)));
    if (others + cash < due)
        return fail(QStringLiteral("各支付方式的金额合计 %1, 少于应收 %2!").arg(yuan(others + cash), yuan(due)));
    // Without a cash part the two checks above leave the sum equal to the due, so there is no
    // change to place.
    for (Part& p : parts) {
        if (p.method == TillSettings::Cash)
            p.change = others + cash - due;
    }
    return parts;
}

QString problemOf(const Parts& parts, Money due)
{
    if (parts.isEmpty())
        return QStringLiteral("no payment");
    Money net;
    QStringList seen;
    for (const Part& p : parts) {
        if (p.method.trimmed().isEmpty() || p.method.size() > TillSettings::kMethodLength || seen.contains(p.method))
            return QStringLiteral("method %1 empty, too long or twice").arg(p.method);
        seen << p.method;
        if (p.change < Money() || (p.change > Money() && (p.method != TillSettings::Cash || p.change > p.amount)))
            return QStringLiteral("change %1 from %2").arg(p.change.text(), p.method);
        // A zero amount passes on either side. A due of zero counts as a sale, so negative amounts
        // are refused for it.
        if ((due >= Money() && p.amount < Money()) || (due < Money() && p.amount > Money()))
            return QStringLiteral("amount %1 against a due of %2").arg(p.amount.text(), due.text());
        net = net + p.net();
    }
    if (net != due)
        return QStringLiteral("payments net %1 against a due of %2").arg(net.text(), due.text());
    return {};
}

Money handedOver(const Parts& parts)
{
    Money sum;
    for (const Part& p : parts) {
        // A cash refund of -10.00 adds nothing here, while the same refund by another method
        // counts as -10.00.
        if (!(p.method == TillSettings::Cash && p.amount < Money()))
            sum = sum + p.amount;
    }
    return sum;
}

Parts stored(Db& db, qint64 ticket)
{
    const ResultSet r = db.query(
        QStringLiteral("SELECT method, amount_cents, change_cents FROM payment WHERE list_id = ? ORDER BY method"), {ticket});
    Parts parts;
    for (int i = 0; i < r.rowCount(); ++i)
        parts << Part{r.text(i, QStringLiteral("method")), Money::fromCents(r.integer(i, 1)), Money::fromCents(r.integer(i, 2))};
    const QStringList offered = TillSettings::methods();
    // A method no longer offered ranks after the offered ones; the stable sort keeps such methods
    // in the query's order by name.
    const auto rank = [&](const Part& p) {
        const qsizetype at = offered.indexOf(p.method);
        return at < 0 ? offered.size() : at;
    };
    std::stable_sort(parts.begin(), parts.end(), [&](const Part& a, const Part& b) { return rank(a) < rank(b); });
    return parts;
}

QString text(const Parts& parts)
{
    QStringList out;
    for (const Part& p : parts)
        out << p.method + QLatin1Char(' ') + yuan(p.net());
    return out.join(QStringLiteral("  "));
}

QString refundMethod(Db& db, qint64 goods)
{
    // A ticket paid by two methods gives two rows, and goods without a sale make the subquery
    // null, which matches no row; both cases end in cash.
    const ResultSet r = db.query(QStringLiteral("SELECT method FROM payment WHERE list_id = (SELECT max(list_id) FROM list "
                                                "WHERE merchandise_id = ? AND amount > 0)"),
                                 {goods});
    return r.rowCount() == 1 ? r.text(0, QStringLiteral("method")) : TillSettings::Cash;
}

} // namespace Payment
