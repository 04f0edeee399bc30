#include "storegen.h"
#include "data/identifiers.h"
#include "data/passwordhash.h"

namespace StoreGen {

namespace {

constexpr int kAreas = 26, kGridsPerArea = 999, kGoodsPerGrid = 998;
constexpr int kCashiers = 3, kGuiders = 9;
constexpr int kOpenSeconds = 10 * 3600; // the day's tickets spread over ten hours from 9:00

bool pg(const Db& db) { return db.engine() == Engine::Postgres; }

// The numbers 0 .. count - 1 as column n; the count is its one '?'.
QString series(const Db& db)
{
    if (pg(db))
        return QStringLiteral("SELECT n FROM generate_series(CAST(0 AS bigint), CAST(? AS bigint) - 1) AS s(n)");
    return QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM s WHERE n + 1 < ?) "
                          "SELECT n FROM s");
}

// The moment `seconds` after the moment `start`.
QString later(const Db& db, const QString& start, const QString& seconds)
{
    if (pg(db))
        return QStringLiteral("%1 + (%2) * interval '1 second'").arg(start, seconds);
    return QStringLiteral("datetime(%1, '+' || (%2) || ' seconds')").arg(start, seconds);
}

// A line's subtotal to the cent. The generated prices are tenths and the
// discounts 1, 0.9 or 0.8, so a subtotal is a whole number of cents and no
// half is ever rounded: both engines agree with the posting rule.
QString cents(const Db& db, const QString& expr)
{
    return pg(db) ? QStringLiteral("round(CAST(%1 AS numeric), 2)").arg(expr)
                  : QStringLiteral("round(%1, 2)").arg(expr);
}

// Numbering helpers of the run: grid k, goods k and day d of the sizes.
void makeHelpers(Db& db)
{
    db.exec(QStringLiteral("CREATE TEMP TABLE gen_grid (k integer PRIMARY KEY, id integer, area integer, client integer)"));
    db.exec(QStringLiteral("CREATE TEMP TABLE gen_goods (k integer PRIMARY KEY, id integer, grid integer, client integer, "
                           "price double precision, discount double precision)"));
    db.exec(QStringLiteral("CREATE TEMP TABLE gen_day (d integer PRIMARY KEY, base bigint, start timestamp)"));
    db.exec(QStringLiteral("CREATE TEMP TABLE gen_sold (id integer PRIMARY KEY, sale double precision, "
                           "total double precision)"));
}

void dropHelpers(Db& db)
{
    for (const char* t : {"gen_grid", "gen_goods", "gen_day", "gen_sold"})
        db.exec(QStringLiteral("DROP TABLE ") + QLatin1String(t));
}

// Grids spread evenly over the 26 areas, two grids leased to each merchant,
// goods spread evenly over the grids.
void layout(Db& db, const Sizes& s)
{
    const int perArea = (s.grids + kAreas - 1) / kAreas;
    const QDate signedOn = s.firstDay().addDays(-1);
    db.exec(QStringLiteral("INSERT INTO gen_grid (k, id, area, client) "
                           "SELECT n, (1 + n / ?) * 1000 + 1 + n % ?, 1 + n / ?, 1 + n / 2 FROM (%1) AS t")
                .arg(series(db)),
            {perArea, perArea, perArea, s.grids});
    db.exec(QStringLiteral("INSERT INTO gen_goods (k, id, grid, client, price, discount) "
                           "SELECT t.n, g.id * 1000 + 1 + t.n / ?, g.id, g.client, (10 + t.n % 491) / 10.0, "
                           "CASE t.n % 4 WHEN 1 THEN 0.9 WHEN 2 THEN 0.8 ELSE 1 END "
                           "FROM (%1) AS t CROSS JOIN gen_grid g WHERE g.k = t.n % ?")
                .arg(series(db)),
            {s.grids, s.goods, s.grids});

    db.exec(QStringLiteral("INSERT INTO grid (id, \"where\", price, state, standard) "
                           "SELECT id, area, 200 + k % 5 * 50, ?, ? FROM gen_grid"),
            {QStringLiteral("已租"), QString()});
    db.exec(QStringLiteral("INSERT INTO client (id, \"name\", tel, address, email) "
                           "SELECT n + 1, CAST(? AS text) || CAST(n + 1 AS text), ?, ?, ? FROM (%1) AS t")
                .arg(series(db)),
            {QStringLiteral("商家"), QStringLiteral("0571-88886666"), QStringLiteral("杭州市"), QString(),
             (s.grids + 1) / 2});
    db.exec(QStringLiteral("INSERT INTO hire (grid_id, client_id, rent, payed, do_date, in_date, out_date) "
                           "SELECT id, client, 200 + k % 5 * 50, ?, ?, ?, ? FROM gen_grid"),
            {QStringLiteral("是"), signedOn, signedOn, s.lastDay.addYears(1)});
    db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", \"type\", \"unit\", price, storage, sale, \"sum\", "
                           "alarm, indate, allsum, allsale, memotxt, discount) "
                           "SELECT id, CAST(? AS text) || CAST(k + 1 AS text), ?, ?, price, ?, 0, 0, ?, ?, 0, 0, ?, discount "
                           "FROM gen_goods"),
            {QStringLiteral("商品"), QStringLiteral("服饰"), QStringLiteral("件"), s.stock, 5.0, signedOn, QString()});
    db.exec(QStringLiteral("INSERT INTO gm (grid_id, merchandise_id) SELECT grid, id FROM gen_goods"));
    db.exec(QStringLiteral("INSERT INTO ss (client_id, merchandise_id) SELECT client, id FROM gen_goods"));

    for (int c = 1; c <= kCashiers; ++c)
        db.exec(QStringLiteral("INSERT INTO users (username, password, \"用户类型\") VALUES (?, ?, ?)"),
                {QStringLiteral("收银员%1").arg(c), passwordDigest(QStringLiteral("1234")), QStringLiteral("操作员")});
    for (int g = 1; g <= kGuiders; ++g)
        db.exec(QStringLiteral("INSERT INTO guider (id, \"name\") VALUES (?, ?)"),
                {QStringLiteral("0%1").arg(g), QStringLiteral("导购%1").arg(g)});
}

// Line n is line n % L of ticket n / L; ticket t is serial t % T + 1 of
// day t / T. The goods of a ticket's lines are L distinct goods, spread by
// the ticket's number; every 101st line is a return of one unit.
void saleLines(Db& db, const Sizes& s)
{
    for (int d = 0; d < s.days; ++d) {
        const QDate day = s.firstDay().addDays(d);
        db.exec(QStringLiteral("INSERT INTO gen_day (d, base, start) VALUES (?, ?, ?)"),
                {d, qint64(Ids::dateNumber(day)) * 10000, QDateTime(day, QTime(9, 0))});
    }
    const int step = qMax(1, s.goods / s.linesPerTicket);
    const int spacing = kOpenSeconds / s.ticketsPerDay;
    db.exec(QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id, amount, discount, \"date\", "
                           "\"operator\", guider_id, price) "
                           "SELECT d.base + t.tk % ? + 1, t.line + 1, g.id, "
                           "CASE WHEN t.n % 101 = 100 THEN -1 ELSE 1 + t.n % 3 END, g.discount, %1, "
                           "CAST(? AS text) || CAST(1 + t.tk % ? AS text), "
                           "CASE WHEN t.tk % 4 = 0 THEN CAST(? AS text) ELSE CAST(? AS text) || CAST(1 + t.tk % ? AS text) END, "
                           "g.price "
                           "FROM (SELECT n, n / ? AS tk, n % ? AS line FROM (%2) AS s) AS t "
                           "CROSS JOIN gen_day d CROSS JOIN gen_goods g "
                           "WHERE d.d = t.tk / ? AND g.k = (t.tk * 7919 + t.line * ?) % ?")
                .arg(later(db, QStringLiteral("d.start"), QStringLiteral("t.tk % ? * ?")), series(db)),
            {s.ticketsPerDay, s.ticketsPerDay, spacing, QStringLiteral("收银员"), kCashiers, QString(),
             QStringLiteral("0"), kGuiders, s.linesPerTicket, s.linesPerTicket, s.lines(), s.ticketsPerDay, step,
             s.goods});
}

// Sales since the last settlement are all the lines; the restock of each
// goods is what was sold plus what is left.
void counters(Db& db, const Sizes& s)
{
    const QString total = pg(db) ? QStringLiteral("sum(%1)").arg(cents(db, QStringLiteral("price * amount * discount")))
                                 : QStringLiteral("round(sum(%1), 2)").arg(cents(db, QStringLiteral("price * amount * discount")));
    db.exec(QStringLiteral("INSERT INTO gen_sold (id, sale, total) SELECT merchandise_id, sum(amount), %1 "
                           "FROM list GROUP BY merchandise_id")
                .arg(total));
    db.exec(QStringLiteral("UPDATE merchandise SET "
                           "sale = coalesce((SELECT sale FROM gen_sold s WHERE s.id = merchandise.id), 0), "
                           "\"sum\" = coalesce((SELECT total FROM gen_sold s WHERE s.id = merchandise.id), 0)"));
    db.exec(QStringLiteral("INSERT INTO buhuo (client_id, client_name, grid_id, merchandise_id, merchandise_name, amount, "
                           "do_date, \"operator\") "
                           "SELECT g.client, c.\"name\", g.grid, m.id, m.\"name\", m.storage + m.sale, ?, ? "
                           "FROM gen_goods g JOIN merchandise m ON m.id = g.id JOIN client c ON c.id = g.client"),
            {s.firstDay().addDays(-1), QString()});
}

} // namespace

QString problem(const Sizes& s)
{
    if (s.days < 1 || s.linesPerTicket < 1)
        return QStringLiteral("days and lines per ticket must be at least 1");
    if (s.ticketsPerDay < 1 || s.ticketsPerDay > Ids::kMaxSerial)
        return QStringLiteral("tickets per day must be 1 to 9999 (a four-digit serial)");
    if (s.grids < 1 || s.grids > kAreas * kGridsPerArea)
        return QStringLiteral("grids must be 1 to %1 (26 areas of 999)").arg(kAreas * kGridsPerArea);
    if (s.goods < 1 || qint64(s.goods) > qint64(s.grids) * kGoodsPerGrid)
        return QStringLiteral("goods must be 1 to 998 a grid");
    if (!s.lastDay.isValid() || s.firstDay().year() < 2000 || s.lastDay.year() > 2099)
        return QStringLiteral("the sales must lie in the years 2000 to 2099 (two-digit years in ticket numbers)");
    return {};
}

void fill(Db& db, const Sizes& s)
{
    if (const QString p = problem(s); !p.isEmpty())
        throw DbError(p);
    makeHelpers(db);
    // The line indexes take random inserts: with the engine's 2 MB of page
    // cache the embedded store spends most of the run re-reading pages.
    if (!pg(db))
        db.exec(QStringLiteral("PRAGMA cache_size = -262144"));
    {
        Transaction t(db);
        layout(db, s);
        t.commit();
    }
    {
        Transaction t(db);
        saleLines(db, s);
        t.commit();
    }
    {
        Transaction t(db);
        counters(db, s);
        t.commit();
    }
    dropHelpers(db);
    if (!pg(db))
        db.exec(QStringLiteral("PRAGMA cache_size = -2000")); // the engine's default again
    if (pg(db))
        db.exec(QStringLiteral("ANALYZE")); // as the server's autovacuum would after such a load
}

} // namespace StoreGen
