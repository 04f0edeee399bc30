// tessella-test: both-backends
#include "merchants/statement.h"
#include "support/statementfixture.h"
#include "support/teststore.h"
#include <QTest>

using namespace Statement;

namespace {
using namespace StatementFixture;

// The lines and cents of merchant 3's goods as the test reads them from list.
struct Expected {
    QStringList lines;
    double quantity = 0;
    qint64 cents = 0;
};
// Works out one grid's figures from the raw rows of list, without load, so that the two results
// can be held against each other. The order by ticket and then order_id matters, as the lists are
// compared position by position.
Expected expected(Db& db, const QDate& from, const QDate& to, qint64 grid)
{
    // A goods number holds its grid in the thousands: grid 1002 covers 1002000 to 1002999.
    const ResultSet r = db.query(QStringLiteral("SELECT list_id, merchandise_id, amount, price, discount FROM list"
                                                " WHERE merchandise_id BETWEEN ? AND ? ORDER BY list_id, order_id"),
                                 {grid * 1000, grid * 1000 + 999});
    Expected e;
    for (int i = 0; i < r.rowCount(); ++i) {
        // A ticket number starts with its day as yyMMdd, so 2602020001 gives 260202 and, with the
        // century put in front, 2 February 2026.
        const QDate day = QDate::fromString(QStringLiteral("20") + r.displayText(i, 0).left(6), QStringLiteral("yyyyMMdd"));
        if (day < from || day > to)
            continue;
        const double value = r.number(i, 3) * r.number(i, 2) * r.number(i, 4);
        e.lines << r.displayText(i, 0) + QLatin1Char('|') + r.displayText(i, 1) + QLatin1Char('|') + r.displayText(i, 2);
        e.quantity += r.number(i, 2);
        // Each line is rounded to cents before it is added. Three lines of 0.004 make 0 cents this
        // way, while rounding their sum 0.012 would make 1.
        e.cents += qint64(std::nearbyint(value * 100));
    }
    return e;
}

QStringList linesOf(const GridPart& g)
{
    QStringList out;
    for (const Line& l : g.lines)
        out << QString::number(l.ticket) + QLatin1Char('|') + QString::number(l.goods) + QLatin1Char('|')
                   + QString::number(l.quantity);
    return out;
}

// Adds up one money column over the goods of the grids the merchant has hired; id / 1000 turns
// goods 1001003 into grid 1001. IN keeps a grid with several hire rows from counting twice. A
// bound value cannot name a column, so the name goes into the SQL as it stands and a reserved word
// must bring its own quotes.
qint64 storedCents(Db& db, const char* column, qint64 merchant)
{
    const ResultSet r = db.query(QStringLiteral("SELECT %1 FROM merchandise WHERE id / 1000 IN"
                                                " (SELECT grid_id FROM hire WHERE client_id = ?)")
                                     .arg(QLatin1String(column)),
                                 {merchant});
    double total = 0;
    for (int i = 0; i < r.rowCount(); ++i)
        total += r.number(i, 0);
    return qint64(std::nearbyint(total * 100));
}
} // namespace

class TestStatement : public QObject {
    Q_OBJECT
private slots:
    void linesAndTotalsMatchTheStoredLines_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("across the month's end") << kJan30 << kFeb2;
        QTest::newRow("January only") << QDate(2026, 1, 1) << kJan31;
        QTest::newRow("February only") << kFeb1 << QDate(2026, 2, 28);
        QTest::newRow("one day with a return") << kFeb2 << kFeb2;
    }
    void linesAndTotalsMatchTheStoredLines()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        TestStore store;
        Db& db = store.db();
        history(db);
        const std::optional<Sheet> s = load(db, 3, from, to);
        QVERIFY(s);
        QCOMPARE(s->name, QStringLiteral("张三"));
        // The totals below are summed over the grids load returned, so a grid left out would go
        // unnoticed without this count.
        QCOMPARE(int(s->grids.size()), 2);
        double quantity = 0;
        qint64 cents = 0;
        for (const GridPart& g : s->grids) {
            const Expected e = expected(db, from, to, g.grid);
            QCOMPARE(linesOf(g), e.lines);
            QCOMPARE(g.quantity, e.quantity);
            QCOMPARE(g.amount.cents(), e.cents);
            quantity += e.quantity;
            cents += e.cents;
        }
        QCOMPARE(s->quantity, quantity);
        QCOMPARE(s->amount.cents(), cents);
        QVERIFY(s->hasSales());
    }

    void lineFieldsAndTheReturn()
    {
        TestStore store;
        Db& db = store.db();
        history(db);
        const Sheet s = *load(db, 3, kFeb2, kFeb2);
        QCOMPARE(int(s.grids[0].lines.size()), 1);
        const Line& l = s.grids[0].lines[0];
        QCOMPARE(l.ticket, 2602020001LL);
        QCOMPARE(l.moment, QDateTime(kFeb2, QTime(12, 0)));
        QCOMPARE(l.goodsName, QStringLiteral("围巾"));
        QCOMPARE(l.quantity, -1.0);
        QCOMPARE(l.subtotal.cents(), -334); // 3.335 rounds to even cents, as posted
        QCOMPARE(s.amount.cents(), -334);
        // A grid without sales in the period stays on the sheet with an empty list.
        QVERIFY(s.grids[1].lines.empty());
    }

    // The total of a settled period is, to the cent, what settlement moved
    // into allsum; what came after is still in sum.
    void settledPeriodEqualsAllsum()
    {
        TestStore store;
        Db& db = store.db();
        history(db);
        const Sheet before = *load(db, 3, kJan30, kJan31);
        const Sheet after = *load(db, 3, kFeb1, kFeb3);
        QCOMPARE(before.settled.cents(), storedCents(db, "allsum", 3));
        QCOMPARE(before.amount, before.settled);
        QCOMPARE(after.unsettled.cents(), storedCents(db, "\"sum\"", 3));
        QCOMPARE(after.amount, after.unsettled);
        // The settled figure does not follow the period: the February sheet shows the same one as
        // the January sheet.
        QCOMPARE(after.settled, before.settled);
    }

    void leasesAndAPeriodWithoutSales()
    {
        TestStore store;
        Db& db = store.db();
        history(db);
        // No ticket falls in March, yet both leases must come back, since they do not depend on
        // sales.
        const Sheet s = *load(db, 3, QDate(2026, 3, 1), QDate(2026, 3, 31));
        QVERIFY(!s.hasSales());
        QCOMPARE(s.amount.cents(), 0);
        QCOMPARE(s.quantity, 0.0);
        QCOMPARE(int(s.leases.size()), 2);
        QCOMPARE(s.leases[1].grid, 1002);
        QCOMPARE(s.leases[1].rent, 250.5);
        QVERIFY(s.leases[0].paid && !s.leases[1].paid);
        QCOMPARE(s.leases[1].end, QDate(2026, 6, 30));
        QCOMPARE(s.email, QStringLiteral("zhang@example.com"));
    }

    void merchantsAndPeriodsThatDoNotExist()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        QVERIFY(!load(db, 99, kJan30, kFeb2));
        // Reversed or null dates give an empty result, just as an unknown merchant does.
        QVERIFY(!load(db, 3, kFeb2, kJan30));
        QVERIFY(!load(db, 3, QDate(), kFeb2));
        // The text may be a number or a name with blanks around it; digits that match no merchant
        // find nothing.
        QCOMPARE(findMerchant(db, QStringLiteral("7")), std::optional<qint64>(7));
        QCOMPARE(findMerchant(db, QStringLiteral(" 张三 ")), std::optional<qint64>(3));
        QVERIFY(!findMerchant(db, QStringLiteral("王五")));
        QVERIFY(!findMerchant(db, QStringLiteral("99")));
    }
};

QTEST_GUILESS_MAIN(TestStatement)
#include "tst_statement.moc"
