/*
 * Stores, changes and removes sales assistants and sums what their sale lines are worth. Writes
 * run in a transaction and trim the number, so the lookups agree on its form. performance first
 * adds up cents per number across live and kept lines, then joins the sums to the assistant list
 * and rounds once at the end through wholeYuan.
 */
#include "assistants/guiderrules.h"
#include "data/identifiers.h"
#include "data/money.h"
#include "data/salelines.h"
#include <map>

namespace GuiderRules {

namespace {

bool numberExists(Db& db, const QString& id)
{
    return !db.query(QStringLiteral("SELECT id FROM guider WHERE id = ?"), {id}).isEmpty();
}

} // namespace

std::optional<Guider> find(Db& db, const QString& id)
{
    const ResultSet r = db.query(
        QStringLiteral("SELECT id, \"name\", tel, mobile, email, memotxt FROM guider WHERE id = ?"), {id.trimmed()});
    if (r.isEmpty())
        return std::nullopt;
    return Guider{r.text(0, QStringLiteral("id")),     r.text(0, QStringLiteral("name")),
                  r.text(0, QStringLiteral("tel")),    r.text(0, QStringLiteral("mobile")),
                  r.text(0, QStringLiteral("email")),  r.text(0, QStringLiteral("memotxt"))};
}

AddResult add(Db& db, const Guider& g)
{
    const QString id = g.id.trimmed();
    if (id.isEmpty())
        return AddResult::EmptyNumber;
    Transaction t(db);
    if (numberExists(db, id))
        return AddResult::NumberTaken;
    // Kept lines of ended leases count: their sums are still his.
    for (const QString& table : {SaleLines::kLive, SaleLines::kHistory})
        if (!db.query(QStringLiteral("SELECT list_id FROM %1 WHERE guider_id = ? LIMIT 1").arg(table), {id}).isEmpty())
            return AddResult::NumberOnSales;
    try {
        db.exec(QStringLiteral("INSERT INTO guider (id, \"name\", tel, mobile, email, memotxt) VALUES (?, ?, ?, ?, ?, ?)"),
                {id, g.name.trimmed(), g.tel, g.mobile.trimmed(), g.email.trimmed(), g.memo});
        t.commit();
    } catch (const DbError& e) {
        if (e.kind() == DbError::Kind::UniqueViolation)
            return AddResult::NumberTaken;
        throw;
    }
    return AddResult::Stored;
}

bool change(Db& db, const Guider& g)
{
    Transaction t(db);
    db.exec(QStringLiteral("UPDATE guider SET \"name\" = ?, tel = ?, mobile = ?, email = ?, memotxt = ? WHERE id = ?"),
            {g.name.trimmed(), g.tel.trimmed(), g.mobile.trimmed(), g.email.trimmed(), g.memo.trimmed(), g.id.trimmed()});
    // Read before the commit, while the UPDATE is still the last statement: zero rows means no
    // assistant has the number.
    const bool found = db.changedRows() > 0;
    t.commit();
    return found;
}

bool remove(Db& db, const QString& id)
{
    Transaction t(db);
    db.exec(QStringLiteral("DELETE FROM guider WHERE id = ?"), {id.trimmed()});
    const bool found = db.changedRows() > 0;
    t.commit();
    return found;
}

qint64 wholeYuan(qint64 cents)
{
    // Division truncates toward zero, so a negative remainder is first moved into 0 to 99: -250
    // becomes q -3 and r 50. A remainder of 50 then rounds to the even neighbour: 250 gives 2, 350
    // gives 4, -250 gives -2.
    qint64 q = cents / 100;
    qint64 r = cents % 100; // same sign as cents
    if (r < 0) {
        q -= 1;
        r += 100;
    }
    if (r > 50 || (r == 50 && q % 2 != 0))
        ++q;
    return q;
}

std::vector<Performance> performance(Db& db, const std::optional<Period>& period)
{
    // The sums first, stepping through the lines: one pass, nothing kept per line.
    std::map<QString, std::optional<qint64>> cents; // nothing while no line has a price
    // The lines of goods still in the shop and those kept from ended leases.
    QString part = QStringLiteral("SELECT guider_id, price, amount, discount FROM %1 WHERE guider_id IS NOT NULL");
    QVariantList params;
    if (period) {
        const Ids::TicketRange tickets = Ids::ticketRange(period->from, period->to);
        part += QStringLiteral(" AND list_id BETWEEN ? AND ?");
        params << tickets.first << tickets.last;
    }
    const QString lines = SaleLines::overBoth(part);
    // The combined statement holds the period's placeholders once for each of the two tables, so
    // the values are needed twice.
    params = SaleLines::twice(params);
    const ResultSet l = db.query(lines, params);
    for (int i = 0; i < l.rowCount(); ++i) {
        // Creates the entry even for a line without a price. An assistant with just such lines is
        // therefore listed for the period, with an empty total.
        std::optional<qint64>& sum = cents[l.text(i, QStringLiteral("guider_id"))];
        if (l.isNull(i, QStringLiteral("price")))
            continue;
        // The numbers 1 to 3 are positions in the SELECT above, price, amount and discount, so its
        // column order must stay as it is.
        sum = sum.value_or(0) + lineSubtotal(l.number(i, 1), l.number(i, 2), l.number(i, 3)).cents();
    }
    const ResultSet g = db.query(QStringLiteral("SELECT id, \"name\", tel, mobile, email FROM guider ORDER BY ")
                                 + db.codePointOrder(QStringLiteral("id")));
    std::vector<Performance> out;
    for (int i = 0; i < g.rowCount(); ++i) {
        // Sums under a number that no longer belongs to an assistant are not reached from here, as
        // the list runs over table guider.
        const auto it = cents.find(g.text(i, QStringLiteral("id")));
        if (period && it == cents.end())
            continue;
        Performance p{g.text(i, QStringLiteral("id")), g.text(i, QStringLiteral("name")), g.text(i, QStringLiteral("tel")),
                      g.text(i, QStringLiteral("mobile")), g.text(i, QStringLiteral("email")), std::nullopt};
        if (it != cents.end() && it->second)
            p.total = wholeYuan(*it->second);
        out.push_back(p);
    }
    return out;
}

} // namespace GuiderRules
