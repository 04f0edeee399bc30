#include "queries/overview.h"
#include "data/tillsettings.h"
#include "data/gridstate.h"
#include "data/identifiers.h"
#include "data/salelines.h"
#include "data/money.h"
#include "goods/stockrules.h"
#include "merchants/hirerules.h"
#include <QHash>
#include <QSet>
#include <algorithm>

namespace Overview {

namespace {

QDate monthStart(const QDate& day) { return QDate(day.year(), day.month(), 1); }
QDate monthEnd(const QDate& day) { return monthStart(day).addMonths(1).addDays(-1); }

struct Sums {
    Money sold, returned; // returned as a positive amount
    Money net() const { return sold - returned; }
};

// A line's subtotal in cents is worked out by the engine where no half is
// near: a product whose hundredths lie more than 1/10000 off .5 rounds to
// the same cent however an engine treats halves, so the engine's sums equal
// the sale window's. A line near a half (or beyond 10^12 cents) comes back
// on its own, keyed by its ticket and line number together, and is rounded by
// lineSubtotal. A line without a price adds nothing.
//
// Each sub-select computes its values once a line (the product, then its
// rounding), and the groups are keyed by two numbers: the key and, for a
// line near a half, its number.
// Where a figure's key comes from: in the live lines, with what they join,
// and in the kept lines of ended leases, with what keeps a line out.
struct Key {
    QString live, join, kept, keptCondition;
};

QString groupedStatement(const Db& db, const Key& key)
{
    // Each table of lines is read through its own key on list_id.
    const QString part = QStringLiteral("SELECT %1 AS k, l.list_id * 10000 + l.order_id AS line, "
                                        "l.price * l.amount * l.discount * 100 AS x "
                                        "FROM %2 AS l %3 WHERE l.list_id BETWEEN ? AND ?%4");
    const QString lines = part.arg(key.live, SaleLines::kLive, key.join, QString()) + QStringLiteral(" UNION ALL ")
        + part.arg(key.kept, SaleLines::kHistory, QString(), key.keptCondition) + db.computedOnce();
    const QString rounded = QStringLiteral("SELECT k, CASE WHEN abs(x - round(x)) >= 0.4999 OR abs(x) >= 1000000000000.0 "
                                           "THEN line ELSE 0 END AS lone, round(x) AS r FROM (%1) AS l%2")
                                .arg(lines, db.computedOnce());
    return QStringLiteral("SELECT k, lone, CAST(sum(CASE WHEN r > 0 THEN r ELSE 0 END) AS bigint), "
                          "CAST(sum(r) AS bigint), count(*) FROM (%1) AS m GROUP BY k, lone")
        .arg(rounded);
}

struct LineValues {
    double price = 0, amount = 0, discount = 0;
};

// The price, amount and discount of lines by their number (ticket × 10000 +
// line), read by their tickets: the few lines near a half.
QHash<qint64, LineValues> lineValues(Db& db, const QSet<qint64>& lines)
{
    QSet<qint64> tickets;
    for (qint64 line : lines)
        tickets.insert(line / 10000);
    const QList<qint64> all = tickets.values();
    QHash<qint64, LineValues> out;
    constexpr int kChunk = 400; // bound twice, well within the embedded engine's limit of 999 values
    for (int from = 0; from < all.size(); from += kChunk) {
        QVariantList ids;
        for (int i = from; i < qMin(int(all.size()), from + kChunk); ++i)
            ids << all[i];
        const QString marks = QStringLiteral("?, ").repeated(ids.size()).chopped(2);
        const ResultSet r = db.query(
            SaleLines::overBoth(
                QStringLiteral("SELECT list_id, order_id, price, amount, discount FROM %1 WHERE list_id IN (%2)").arg(QStringLiteral("%1"), marks)),
            SaleLines::twice(ids));
        for (int i = 0; i < r.rowCount(); ++i) {
            const qint64 line = r.integer(i, 0) * 10000 + r.integer(i, 1);
            if (lines.contains(line))
                out.insert(line, {r.number(i, 2), r.number(i, 3), r.number(i, 4)});
        }
    }
    return out;
}

// The sold and returned amounts of the lines of `from` to `to` by a key:
// the ticket's day or the goods' merchant.
QHash<qint64, Sums> sums(Db& db, const Key& key, const QDate& from, const QDate& to)
{
    const Ids::TicketRange tickets = Ids::ticketRange(from, to);
    const ResultSet r = db.query(groupedStatement(db, key), SaleLines::twice({tickets.first, tickets.last}));
    QHash<qint64, Sums> out;
    QSet<qint64> lone;
    for (int i = 0; i < r.rowCount(); ++i) {
        if (r.integer(i, 1) != 0) {
            lone.insert(r.integer(i, 1));
            continue;
        }
        Sums& s = out[r.integer(i, 0)];
        const Money sold = Money::fromCents(r.integer(i, 2));
        s.sold = s.sold + sold;
        s.returned = s.returned + sold - Money::fromCents(r.integer(i, 3));
    }
    if (lone.isEmpty())
        return out;
    const QHash<qint64, LineValues> values = lineValues(db, lone);
    for (int i = 0; i < r.rowCount(); ++i) {
        if (r.integer(i, 1) == 0)
            continue;
        // One line, counted once for each merchant row of its goods.
        const LineValues v = values.value(r.integer(i, 1));
        const Money m = lineSubtotal(v.price, v.amount, v.discount);
        const Money total = Money::fromCents(m.cents() * r.integer(i, 4));
        Sums& s = out[r.integer(i, 0)];
        if (m.cents() < 0)
            s.returned = s.returned - total;
        else
            s.sold = s.sold + total;
    }
    return out;
}

QHash<qint64, Sums> byDay(Db& db, const QDate& from, const QDate& to)
{
    const QString day = QStringLiteral("l.list_id / 10000");
    return sums(db, {day, {}, day, {}}, from, to);
}

QList<DayNet> daysOf(const QHash<qint64, Sums>& sums, const QDate& day)
{
    QList<DayNet> out;
    for (QDate d = day.addDays(1 - kChartDays); d <= day; d = d.addDays(1))
        out.append({d, sums.value(Ids::dateNumber(d)).net()});
    return out;
}

// Every ticket's payments net to its total, so cash is the day's net less
// what the other methods took: a ticket without payment rows (an older
// store's) is cash.
QList<MethodNet> methodsOf(Db& db, const QDate& day, Money net)
{
    const ResultSet r = db.query(QStringLiteral("SELECT method, sum(amount_cents - change_cents) FROM payment "
                                                "WHERE list_id BETWEEN ? AND ? GROUP BY method ORDER BY method"),
                                 {Ids::firstTicketOf(day), Ids::lastTicketOf(day)});
    QList<MethodNet> out;
    for (const QString& m : TillSettings::methods())
        out.append({m, Money()});
    Money others;
    for (int i = 0; i < r.rowCount(); ++i) {
        const QString method = r.text(i, QStringLiteral("method"));
        if (method == TillSettings::Cash)
            continue;
        const Money taken = Money::fromCents(r.integer(i, 1));
        others = others + taken;
        auto it = std::find_if(out.begin(), out.end(), [&](const MethodNet& m) { return m.method == method; });
        if (it == out.end())
            out.append({method, taken});
        else
            it->net = taken;
    }
    out.first().net = net - others;
    return out;
}

DayFigures figuresOf(Db& db, const QHash<qint64, Sums>& sums, const QDate& day)
{
    const ResultSet r = db.query(
        QStringLiteral("SELECT count(DISTINCT list_id), count(*) FROM (%1) AS l")
            .arg(SaleLines::overBoth(QStringLiteral("SELECT list_id FROM %1 WHERE list_id BETWEEN ? AND ?"))),
        SaleLines::twice({Ids::firstTicketOf(day), Ids::lastTicketOf(day)}));
    DayFigures f;
    f.tickets = r.integer(0, 0);
    f.lines = r.integer(0, 1);
    f.sold = sums.value(Ids::dateNumber(day)).sold;
    f.returned = sums.value(Ids::dateNumber(day)).returned;
    f.methods = methodsOf(db, day, f.net());
    return f;
}

QList<MerchantNet> ranked(Db& db, const QHash<qint64, Sums>& net, int count)
{
    QList<MerchantNet> out;
    for (auto it = net.cbegin(); it != net.cend(); ++it)
        out.append({it.key(), QString(), it.value().net()});
    std::sort(out.begin(), out.end(), [](const MerchantNet& a, const MerchantNet& b) {
        return a.net != b.net ? a.net > b.net : a.merchant < b.merchant;
    });
    if (out.size() > count)
        out.resize(count);
    if (out.isEmpty())
        return out;
    QVariantList ids;
    for (const MerchantNet& m : out)
        ids << m.merchant;
    const QString marks = QStringLiteral("?, ").repeated(ids.size()).chopped(2);
    const ResultSet names = db.query(QStringLiteral("SELECT id, \"name\" FROM client WHERE id IN (%1)").arg(marks), ids);
    for (int i = 0; i < names.rowCount(); ++i)
        for (MerchantNet& m : out)
            if (m.merchant == names.integer(i, 0))
                m.name = names.text(i, QStringLiteral("name"));
    return out;
}

qint64 countOf(Db& db, const QString& sql, const QVariantList& params)
{
    return db.query(sql, params).scalar().toLongLong();
}

} // namespace

QDate dayOf(qint64 ticket)
{
    const int d = Ids::ticketDateNumber(ticket);
    return QDate(2000 + d / 10000, d / 100 % 100, d % 100);
}

DayFigures dayFigures(Db& db, const QDate& day) { return figuresOf(db, byDay(db, day, day), day); }

QList<DayNet> recentDays(Db& db, const QDate& day) { return daysOf(byDay(db, day.addDays(1 - kChartDays), day), day); }

QList<MerchantNet> topMerchants(Db& db, const QDate& day, int count)
{
    // A kept line names the merchant its goods had when the lease ended. The
    // "+" leaves the kept lines to be found by their ticket range.
    const Key merchant{QStringLiteral("ss.client_id"), QStringLiteral("JOIN ss ON ss.merchandise_id = l.merchandise_id"),
                       QStringLiteral("l.client_id"), QStringLiteral(" AND +l.client_id IS NOT NULL")};
    return ranked(db, sums(db, merchant, monthStart(day), monthEnd(day)), count);
}

Counts counts(Db& db, const QDate& today)
{
    Counts c;
    c.expiring = countOf(db, QStringLiteral("SELECT count(*) FROM client, hire WHERE hire.out_date <= ? "
                                            "AND client.id = hire.client_id"),
                         {today.addDays(kExpiryDays)});
    const BoundSql alarm = StockRules::alarmList();
    c.restock = countOf(db, QStringLiteral("SELECT count(*) FROM (%1) alarm").arg(alarm.sql), alarm.params);
    c.vacant = countOf(db, QStringLiteral("SELECT count(*) FROM (%1) vacant").arg(HireRules::vacantGridsSql()),
                       {GridState::vacant()});
    return c;
}

Page load(Db& db, const QDate& day, const QDate& today)
{
    // The 30 days' sums hold the day's too.
    const QHash<qint64, Sums> days = byDay(db, day.addDays(1 - kChartDays), day);
    return {day, figuresOf(db, days, day), daysOf(days, day), topMerchants(db, day), counts(db, today)};
}

} // namespace Overview
