// tessella-test: both-backends
#include "data/money.h"
#include "queries/overview.h"
#include "support/teststore.h"
#include <QHash>
#include <QSet>
#include <QTest>

namespace {

// Merchants 1 (甲) and 2 (乙); goods 101 and 102 are 甲's, 201 is 乙's,
// 301 has no merchant.
void fill(Db& db)
{
    // Merchant 3 has neither goods nor sales and must not turn up among the top merchants.
    db.exec(QStringLiteral("INSERT INTO client (id, \"name\") VALUES (1, '甲'), (2, '乙'), (3, '丙')"));
    db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", price, storage, alarm) VALUES "
                           "(101, '茶杯', 15, 10, 2), (102, '书签', 3.456, 2, 2), (201, '围巾', 19.99, 0.9999, 1), "
                           "(301, '手帕', 5, 5, 0)"));
    db.exec(QStringLiteral("INSERT INTO ss (client_id, merchandise_id) VALUES (1, 101), (1, 102), (2, 201)"));
    db.exec(QStringLiteral("INSERT INTO gm (grid_id, merchandise_id) VALUES (1001, 101), (1001, 102), (2001, 201)"));
}

// Stores one sale line. The day is given twice, in the ticket number and in the timestamp, and the
// two may differ. The price is a QVariant so that an invalid one can be stored as NULL.
void line(Db& db, qint64 ticket, int order, qint64 goods, double amount, double discount, const QVariant& price,
          const QDateTime& at)
{
    db.exec(QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id, amount, discount, \"date\", "
                           "\"operator\", guider_id, price) VALUES (?, ?, ?, ?, ?, ?, 'admin', NULL, ?)"),
            {ticket, order, goods, amount, discount, at, price});
}

QDateTime at(int y, int m, int d, int h = 10) { return QDateTime(QDate(y, m, d), QTime(h, 0)); }

// Sales around the turn from September to October 2024: 30 September has
// returns, a line without a price and a ticket posted after midnight; 29
// September has no sales; 31 August is the first of the 30 days ending 29
// September.
void sell(Db& db)
{
    line(db, 2408310001, 1, 101, 1, 1, 15.0, at(2024, 8, 31));
    line(db, 2409010001, 1, 101, 2, 1, 15.0, at(2024, 9, 1));
    // 3.456 * 3 * 0.85 = 8.8128, which makes 8.81 once the line is rounded to the cent.
    line(db, 2409150001, 1, 102, 3, 0.85, 3.456, at(2024, 9, 15));
    line(db, 2409150002, 1, 201, 1, 1, 19.99, at(2024, 9, 15));
    line(db, 2409300001, 1, 101, 3, 0.9, 15.0, at(2024, 9, 30));
    line(db, 2409300001, 2, 102, 0.5, 1, 3.456, at(2024, 9, 30));
    line(db, 2409300002, 1, 101, -1, 1, 15.0, at(2024, 9, 30));           // a return
    line(db, 2409300002, 2, 201, -2, 0.95, 19.99, at(2024, 9, 30));       // a return
    line(db, 2409300003, 1, 301, 1, 1, QVariant(), at(2024, 9, 30));      // no stored price
    // The ticket number says 30 September and the timestamp 1 October; the sale belongs to the
    // ticket's day.
    line(db, 2409300004, 1, 201, 1, 1, 19.99, at(2024, 10, 1, 0));       // posted just after midnight
    // Halves and near-halves of a cent, sold and returned.
    line(db, 2409300005, 1, 101, 1, 1, 0.125, at(2024, 9, 30));
    // 2.675 and 1.005 have no exact double and are held slightly below the half cent, while 0.125
    // is exact. The database and the C++ side have to round them alike.
    line(db, 2409300005, 2, 102, 1, 1, 2.675, at(2024, 9, 30));
    line(db, 2409300005, 3, 102, 1, 1, 1.005, at(2024, 9, 30));
    line(db, 2409300005, 4, 201, -1, 1, 0.125, at(2024, 9, 30));
    line(db, 2409300005, 5, 201, -3, 0.5, 0.335, at(2024, 9, 30));
    // 0.05 * 0.9 is 4.5 cents, and the next line, 19.99 * 5 * 0.9 = 89.955, also ends on half a
    // cent, this time through the discount.
    line(db, 2410010002, 1, 101, 1, 0.9, 0.05, at(2024, 10, 1));
    line(db, 2410010001, 1, 201, 5, 0.9, 19.99, at(2024, 10, 1));
    line(db, 2410010001, 2, 301, 2, 1, 5.0, at(2024, 10, 1));
    line(db, 2410020001, 1, 102, 7, 1, 3.456, at(2024, 10, 2));
    db.exec(QStringLiteral("UPDATE merchandise SET price = 99")); // lines keep their own price
}

// What the test reads from the stored lines: each line's subtotal to the
// cent, by ticket day and by merchant.
struct Stored {
    // Both sums are kept as positive amounts: a line below zero is subtracted from returned, which
    // makes that grow, and the others, zero included, are added to sold.
    QHash<QDate, Money> sold, returned;
    QHash<QDate, QSet<qint64>> tickets;
    QHash<QDate, int> lines;
    QHash<qint64, QHash<int, Money>> merchantMonth; // merchant -> yyyymm -> net

    // Works the figures out a second time, line by line in C++, as the yardstick for the Overview
    // functions. It reads the table once, so it must be built after the sales are stored. The LEFT
    // JOIN keeps lines whose goods have no merchant; they still count for the day.
    explicit Stored(Db& db)
    {
        const ResultSet r = db.query(QStringLiteral("SELECT list_id, amount, discount, price, ss.client_id FROM list "
                                                    "LEFT JOIN ss ON ss.merchandise_id = list.merchandise_id"));
        for (int i = 0; i < r.rowCount(); ++i) {
            const qint64 t = r.integer(i, 0);
            // The ticket number is yymmdd and four more digits. 2409300001 gives 24 after dividing
            // by 100000000, 2409 % 100 = 9 for the month and 240930 % 100 = 30 for the day.
            const QDate d(2000 + int(t / 100000000), int(t / 1000000 % 100), int(t / 10000 % 100));
            tickets[d].insert(t);
            lines[d] += 1;
            // Each line is rounded to the cent before it is added, so adding first and rounding
            // the total could give another result. A line without a price is worth zero but has
            // already been counted as a line and a ticket.
            const Money m = r.isNull(i, QStringLiteral("price"))
                ? Money()
                : Money::fromDouble(r.number(i, 3) * r.number(i, 1) * r.number(i, 2));
            (m.cents() < 0 ? returned[d] : sold[d]) = (m.cents() < 0 ? returned[d] - m : sold[d] + m);
            // Returns are netted here rather than kept apart. Goods without a merchant are
            // skipped, or they would gather under a merchant number that doesn't exist. The inner
            // key for September 2024 is 202409.
            if (!r.isNull(i, QStringLiteral("client_id")))
                merchantMonth[r.integer(i, 4)][d.year() * 100 + d.month()] =
                    merchantMonth[r.integer(i, 4)][d.year() * 100 + d.month()] + m;
        }
    }
    // value returns a zero Money for a day that has no entry, so days without sales need no
    // special case.
    Money net(const QDate& d) const { return sold.value(d) - returned.value(d); }
};

} // namespace

class TestOverview : public QObject {
    Q_OBJECT
private slots:
    void dayOfATicket()
    {
        // Written with ten digits the number is 0501029999: year 05, month 01, day 02, then 9999.
        QCOMPARE(Overview::dayOf(501029999), QDate(2005, 1, 2)); // stored without the leading zero
        QCOMPARE(Overview::dayOf(2409300001), QDate(2024, 9, 30));
    }

    void dayFiguresAreTheStoredLinesSums_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::newRow("returns, no price, after midnight") << QDate(2024, 9, 30);
        QTest::newRow("no sales") << QDate(2024, 9, 29);
        QTest::newRow("first of a month") << QDate(2024, 10, 1);
        QTest::newRow("sales only") << QDate(2024, 9, 15);
    }
    void dayFiguresAreTheStoredLinesSums()
    {
        QFETCH(QDate, day);
        TestStore store;
        Db& db = store.db();
        fill(db);
        sell(db);
        const Stored s(db);
        const Overview::DayFigures f = Overview::dayFigures(db, day);
        // The tickets are a set, so lines sharing a number count once. 30 September has 11 lines
        // on five tickets.
        QCOMPARE(f.tickets, qint64(s.tickets.value(day).size()));
        QCOMPARE(f.lines, qint64(s.lines.value(day)));
        QCOMPARE(f.sold, s.sold.value(day));
        QCOMPARE(f.returned, s.returned.value(day));
        QCOMPARE(f.net(), s.net(day));
    }

    void thirtyDaysEndWithTheDay()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        sell(db);
        const Stored s(db);
        const QDate day(2024, 9, 30);
        const QList<Overview::DayNet> days = Overview::recentDays(db, day);
        // The day asked for is included, so 30 September reaches back 29 days to the 1st.
        QCOMPARE(days.size(), 30);
        QCOMPARE(days.first().day, QDate(2024, 9, 1));
        QCOMPARE(days.last().day, day);
        // Each day has an entry, with a net of zero where nothing was sold, so an index is also a
        // distance from the first day.
        for (const Overview::DayNet& d : days)
            QCOMPARE(d.net, s.net(d.day));
        QCOMPARE(days[28].net, Money()); // 29 September: no sales
        QVERIFY(days.last().net != Money());

        // Across the month boundary: 31 August is in the 30 days ending 29 September.
        const QList<Overview::DayNet> before = Overview::recentDays(db, QDate(2024, 9, 29));
        QCOMPARE(before.first().day, QDate(2024, 8, 31));
        // The only sale on 31 August is one item at 15.00. Starting the range a day late would
        // lose it.
        QCOMPARE(before.first().net, Money::fromCents(1500));
        Money total;
        for (const Overview::DayNet& d : before)
            total = total + d.net;
        // These are the only days with sales in the range. The large day, 30 September, lies just
        // after it and must not be added.
        QCOMPARE(total, s.net(QDate(2024, 8, 31)) + s.net(QDate(2024, 9, 1)) + s.net(QDate(2024, 9, 15)));
    }

    void topMerchantsOfTheMonth()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        sell(db);
        const Stored s(db);
        // The expected nets cover the whole calendar month. For 15 September they include the
        // lines of the 30th, so the ranking doesn't stop at the day passed in.
        for (const QDate& day : {QDate(2024, 9, 15), QDate(2024, 10, 1)}) {
            const QList<Overview::MerchantNet> top = Overview::topMerchants(db, day);
            const int month = day.year() * 100 + day.month();
            QCOMPARE(top.size(), 2); // goods without a merchant count for nobody
            QVERIFY(top[0].net >= top[1].net);
            for (const Overview::MerchantNet& m : top) {
                QCOMPARE(m.net, s.merchantMonth.value(m.merchant).value(month));
                QCOMPARE(m.name, m.merchant == 1 ? QStringLiteral("甲") : QStringLiteral("乙"));
            }
        }
        // The third argument caps the length of the list, here to the best merchant alone.
        QCOMPARE(Overview::topMerchants(db, QDate(2024, 9, 15), 1).size(), 1);
        QVERIFY(Overview::topMerchants(db, QDate(2024, 11, 1)).isEmpty());
    }

    void topTenByNetThenNumber()
    {
        TestStore store;
        Db& db = store.db();
        // Merchant m sells only goods m. No merchandise rows are stored: the price comes from the
        // line and the merchant from ss.
        for (int m = 1; m <= 12; ++m) {
            db.exec(QStringLiteral("INSERT INTO client (id, \"name\") VALUES (?, ?)"), {m, QStringLiteral("商家%1").arg(m)});
            db.exec(QStringLiteral("INSERT INTO ss (client_id, merchandise_id) VALUES (?, ?)"), {m, m});
            // Merchants 5 and 6 tie; 12 sells most.
            const double price = m == 6 ? 5 : m;
            // One piece without discount makes the net equal to the price, so merchant 12 nets
            // 12.00 while 5 and 6 both net 5.00.
            line(db, 2410010000 + m, 1, m, 1, 1, price, at(2024, 10, 1));
        }
        // The sales are on the 1st, and asking for the 31st still finds them.
        const QList<Overview::MerchantNet> top = Overview::topMerchants(db, QDate(2024, 10, 31));
        QList<qint64> order;
        for (const auto& m : top)
            order << m.merchant;
        // Ten of the twelve are returned without a limit being given, so 2 and 1 drop off. In the
        // tie the lower number comes first, 5 before 6.
        QCOMPARE(order, (QList<qint64>{12, 11, 10, 9, 8, 7, 5, 6, 4, 3}));
    }

    // The page reads the lines once for all its figures; it shows what each
    // figure's own function finds.
    void pageAgreesWithEachFigure()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        sell(db);
        for (const QDate& day : {QDate(2024, 9, 15), QDate(2024, 9, 30), QDate(2024, 10, 1)}) {
            const Overview::Page p = Overview::load(db, day, day);
            const Overview::DayFigures f = Overview::dayFigures(db, day);
            QCOMPARE(p.day, day);
            QCOMPARE(p.figures.tickets, f.tickets);
            QCOMPARE(p.figures.lines, f.lines);
            QCOMPARE(p.figures.sold, f.sold);
            QCOMPARE(p.figures.returned, f.returned);
            const QList<Overview::DayNet> days = Overview::recentDays(db, day);
            // A failed QCOMPARE leaves the test, so the loop below can't index past the shorter
            // list.
            QCOMPARE(p.days.size(), days.size());
            for (int i = 0; i < days.size(); ++i)
                QVERIFY(p.days[i].day == days[i].day && p.days[i].net == days[i].net);
            const QList<Overview::MerchantNet> top = Overview::topMerchants(db, day);
            QCOMPARE(p.merchants.size(), top.size());
            for (int i = 0; i < top.size(); ++i)
                QVERIFY(p.merchants[i].merchant == top[i].merchant && p.merchants[i].net == top[i].net
                        && p.merchants[i].name == top[i].name);
        }
    }

    void counts()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        const QDate today(2024, 9, 30);
        const struct {
            // endsIn is the number of days from today to the end of the lease; below zero it has
            // already ended.
            int grid, merchant, endsIn;
        } leases[] = {{1001, 1, -3}, {1002, 1, 0}, {2001, 2, 7}, {2002, 2, 8}, {3001, 9, 1}}; // merchant 9 unknown
        for (const auto& l : leases)
            db.exec(QStringLiteral("INSERT INTO hire (grid_id, client_id, rent, out_date) VALUES (?, ?, 100, ?)"),
                    {l.grid, l.merchant, today.addDays(l.endsIn)});
        db.exec(QStringLiteral("INSERT INTO grid (id, state) VALUES (1001, '已租'), (4001, '未租'), (4002, '未租')"));
        const Overview::Counts c = Overview::counts(db, today);
        // Leases ending in 0, 1 and 7 days count; the one that ended three days ago and the one
        // with 8 days left don't. Both ends of the week are included, and so is a lease whose
        // merchant is unknown.
        QCOMPARE(c.expiring, 3);
        QCOMPARE(c.restock, 2); // 102 at its threshold, 201 just below; 301 has no merchant
        // Vacancy is read from the state in grid, not from a missing lease: 4001 and 4002 count,
        // 1001 is let.
        QCOMPARE(c.vacant, 2);
    }
};

// The functions under test need a database but no widgets, so an application object without a GUI
// is enough.
QTEST_GUILESS_MAIN(TestOverview)
#include "tst_overview.moc"
