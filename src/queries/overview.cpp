#include "queries/overview.h"
#include "cashier/salerules.h"
#include "goods/stockrules.h"
#include "merchants/hirerules.h"
#include <QHash>
#include <QSet>
#include <algorithm>

namespace Overview {

namespace {

qint64 dayNumber(const QDate& day) { return qint64(day.year() % 100) * 10000 + day.month() * 100 + day.day(); }

// A line's rounded subtotal; a line without a stored price adds nothing.
Money subtotalOf(const ResultSet& r, int row, int price, int amount, int discount)
{
    if (r.kind(row, price) == ResultSet::Kind::Null)
        return {};
    return SaleRules::subtotal(r.number(row, price), r.number(row, amount), r.number(row, discount));
}

// The lines of the tickets of `from` to `to`, through the line key.
ResultSet linesBetween(Db& db, const QDate& from, const QDate& to)
{
    return db.query(QStringLiteral("SELECT list_id, amount, discount, price FROM list "
                                   "WHERE list_id BETWEEN ? AND ?"),
                    {firstTicket(from), lastTicket(to)});
}

qint64 countOf(Db& db, const QString& sql, const QVariantList& params)
{
    return db.query(sql, params).scalar().toLongLong();
}

} // namespace

qint64 firstTicket(const QDate& day) { return dayNumber(day) * 10000 + 1; }
qint64 lastTicket(const QDate& day) { return dayNumber(day) * 10000 + SaleRules::kMaxSerial; }

QDate dayOf(qint64 ticket)
{
    const qint64 d = ticket / 10000;
    return QDate(2000 + int(d / 10000), int(d / 100 % 100), int(d % 100));
}

DayFigures dayFigures(Db& db, const QDate& day)
{
    const ResultSet r = linesBetween(db, day, day);
    DayFigures f;
    QSet<qint64> tickets;
    for (int i = 0; i < r.rowCount(); ++i) {
        tickets.insert(r.integer(i, 0));
        const Money m = subtotalOf(r, i, 3, 1, 2);
        if (m.cents() < 0)
            f.returned = f.returned - m;
        else
            f.sold = f.sold + m;
    }
    f.tickets = tickets.size();
    f.lines = r.rowCount();
    return f;
}

QList<DayNet> recentDays(Db& db, const QDate& day)
{
    const QDate first = day.addDays(1 - kChartDays);
    QList<DayNet> out;
    for (int i = 0; i < kChartDays; ++i)
        out.append({first.addDays(i), Money()});
    const ResultSet r = linesBetween(db, first, day);
    for (int i = 0; i < r.rowCount(); ++i) {
        const qint64 index = first.daysTo(dayOf(r.integer(i, 0)));
        if (index >= 0 && index < kChartDays)
            out[index].net = out[index].net + subtotalOf(r, i, 3, 1, 2);
    }
    return out;
}

QList<MerchantNet> topMerchants(Db& db, const QDate& day, int count)
{
    const QDate first(day.year(), day.month(), 1);
    const ResultSet r = db.query(QStringLiteral("SELECT ss.client_id, list.amount, list.discount, list.price "
                                                "FROM list JOIN ss ON ss.merchandise_id = list.merchandise_id "
                                                "WHERE list.list_id BETWEEN ? AND ?"),
                                 {firstTicket(first), lastTicket(first.addMonths(1).addDays(-1))});
    QHash<qint64, Money> net;
    for (int i = 0; i < r.rowCount(); ++i)
        net[r.integer(i, 0)] = net.value(r.integer(i, 0)) + subtotalOf(r, i, 3, 1, 2);

    QList<MerchantNet> out;
    for (auto it = net.cbegin(); it != net.cend(); ++it)
        out.append({it.key(), QString(), it.value()});
    std::sort(out.begin(), out.end(), [](const MerchantNet& a, const MerchantNet& b) {
        return a.net != b.net ? a.net > b.net : a.merchant < b.merchant;
    });
    if (out.size() > count)
        out.resize(count);
    for (MerchantNet& m : out) {
        const ResultSet name = db.query(QStringLiteral("SELECT \"name\" FROM client WHERE id = ?"), {m.merchant});
        m.name = name.scalar().toString();
    }
    return out;
}

Counts counts(Db& db, const QDate& today)
{
    Counts c;
    c.expiring = countOf(db, QStringLiteral("SELECT count(*) FROM client, hire WHERE hire.out_date <= ? "
                                            "AND client.id = hire.client_id"),
                         {today.addDays(kExpiryDays)});
    const StockRules::Statement alarm = StockRules::alarmList();
    c.restock = countOf(db, QStringLiteral("SELECT count(*) FROM (%1) alarm").arg(alarm.sql), alarm.params);
    c.vacant = countOf(db, QStringLiteral("SELECT count(*) FROM (%1) vacant").arg(HireRules::vacantGridsSql()),
                       {HireRules::vacantState()});
    return c;
}

Page load(Db& db, const QDate& day, const QDate& today)
{
    return {day, dayFigures(db, day), recentDays(db, day), topMerchants(db, day), counts(db, today)};
}

} // namespace Overview
