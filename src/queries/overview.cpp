#include "queries/overview.h"
#include "cashier/salerules.h"
#include "data/rowsink.h"
#include "goods/stockrules.h"
#include "merchants/hirerules.h"
#include <QHash>
#include <QSet>
#include <algorithm>
#include <optional>
#include <unordered_map>

namespace Overview {

namespace {

qint64 dayNumber(const QDate& day) { return qint64(day.year() % 100) * 10000 + day.month() * 100 + day.day(); }

QDate monthStart(const QDate& day) { return QDate(day.year(), day.month(), 1); }
QDate monthEnd(const QDate& day) { return monthStart(day).addMonths(1).addDays(-1); }

// Adds each sale line of a range to the figures of one day: the day's own,
// the 30 days' and the month's. A line outside a figure's days is left out
// of it, so one pass over the union of the ranges fills all three.
class Tally : public RowSink {
public:
    explicit Tally(const QDate& day)
        : m_day(day), m_first(day.addDays(1 - kChartDays)), m_month(monthStart(day)), m_monthEnd(monthEnd(day))
    {
        for (int i = 0; i < kChartDays; ++i)
            days.append({m_first.addDays(i), Money()});
    }

    // Reads the lines of the tickets of `from` to `to`, through the line key.
    void scan(Db& db, const QDate& from, const QDate& to)
    {
        db.forEachRow(QStringLiteral("SELECT list.list_id, ss.client_id, list.amount, list.discount, list.price "
                                     "FROM list LEFT JOIN ss ON ss.merchandise_id = list.merchandise_id "
                                     "WHERE list.list_id BETWEEN ? AND ?"),
                      {firstTicket(from), lastTicket(to)}, *this);
        figures.tickets = m_tickets.size();
    }

    DayFigures figures;
    QList<DayNet> days;
    QHash<qint64, Money> merchants;

    void start(const QStringList&) override {}
    void null() override { set(0, true); }
    void integer(qint64 v) override { set(double(v), false); }
    void real(double v) override { set(v, false); }
    void text(const char*, qsizetype) override { set(0, true); }
    void date(qint64) override { set(0, true); }
    void dateTime(qint64, int) override { set(0, true); }
    void endRow() override
    {
        m_col = 0;
        add(qint64(m_value[0]), m_null[1] ? std::optional<qint64>() : qint64(m_value[1]),
            m_null[4] ? Money() : subtotal(m_value[4], m_value[2], m_value[3]));
    }

private:
    void set(double v, bool null)
    {
        m_value[m_col] = v;
        m_null[m_col] = null;
        ++m_col;
    }

    void add(qint64 ticket, std::optional<qint64> merchant, Money m)
    {
        const QDate d = dayOf(ticket);
        if (d == m_day) {
            m_tickets.insert(ticket);
            ++figures.lines;
            if (m.cents() < 0)
                figures.returned = figures.returned - m;
            else
                figures.sold = figures.sold + m;
        }
        const qint64 index = m_first.daysTo(d);
        if (index >= 0 && index < kChartDays)
            days[index].net = days[index].net + m;
        if (merchant && d >= m_month && d <= m_monthEnd)
            merchants[*merchant] = merchants.value(*merchant) + m;
    }

    // The sale window's subtotal, worked out once for each price, amount
    // and discount that occur: lines repeat them, and rounding through
    // the decimal text is what costs.
    Money subtotal(double price, double amount, double discount)
    {
        const Key k{price, amount, discount};
        const auto it = m_subtotals.find(k);
        if (it != m_subtotals.end())
            return it->second;
        const Money m = SaleRules::subtotal(price, amount, discount);
        m_subtotals.emplace(k, m);
        return m;
    }

    struct Key {
        double price, amount, discount;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const
        {
            const std::hash<double> h;
            return h(k.price) ^ (h(k.amount) * 31) ^ (h(k.discount) * 1009);
        }
    };

    QDate m_day, m_first, m_month, m_monthEnd;
    QSet<qint64> m_tickets;
    std::unordered_map<Key, Money, KeyHash> m_subtotals;
    double m_value[5] = {};
    bool m_null[5] = {};
    int m_col = 0;
};

QList<MerchantNet> ranked(Db& db, const QHash<qint64, Money>& net, int count)
{
    QList<MerchantNet> out;
    for (auto it = net.cbegin(); it != net.cend(); ++it)
        out.append({it.key(), QString(), it.value()});
    std::sort(out.begin(), out.end(), [](const MerchantNet& a, const MerchantNet& b) {
        return a.net != b.net ? a.net > b.net : a.merchant < b.merchant;
    });
    if (out.size() > count)
        out.resize(count);
    for (MerchantNet& m : out)
        m.name = db.query(QStringLiteral("SELECT \"name\" FROM client WHERE id = ?"), {m.merchant}).scalar().toString();
    return out;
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
    Tally t(day);
    t.scan(db, day, day);
    return t.figures;
}

QList<DayNet> recentDays(Db& db, const QDate& day)
{
    Tally t(day);
    t.scan(db, day.addDays(1 - kChartDays), day);
    return t.days;
}

QList<MerchantNet> topMerchants(Db& db, const QDate& day, int count)
{
    Tally t(day);
    t.scan(db, monthStart(day), monthEnd(day));
    return ranked(db, t.merchants, count);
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
    // One pass over the lines of the 30 days and of the whole month.
    Tally t(day);
    t.scan(db, std::min(day.addDays(1 - kChartDays), monthStart(day)), std::max(day, monthEnd(day)));
    return {day, t.figures, t.days, ranked(db, t.merchants, kTopMerchants), counts(db, today)};
}

} // namespace Overview
