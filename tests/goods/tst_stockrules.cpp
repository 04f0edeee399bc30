// tessella-test: both-backends
#include "cashier/salerules.h"
#include "goods/stockrules.h"
#include "support/teststore.h"
#include <QTest>
#include <thread>

using namespace StockRules;

namespace {
// Fixed day used as the restock date and as the "today" of the date windows, so no expected value
// depends on the clock.
const QDate kToday(2026, 3, 14);
constexpr qint64 kGoods = 1001001, kOther = 1001002, kUnlinked = 2002001;

// Merchant 3 leases grid 1001 holding two goods; goods 2002001 has no links.
void shop(Db& db)
{
    // Merchant 7 exists but leases no grid and has no goods. The tests use it where a known
    // merchant must give an empty list.
    db.exec(QStringLiteral("INSERT INTO client (id, \"name\", tel) VALUES (3, '张三', '123'), (7, '李四', '456')"));
    db.exec(QStringLiteral("INSERT INTO grid (id) VALUES (1001), (1002)"));
    db.exec(QStringLiteral("INSERT INTO hire (grid_id, client_id) VALUES (1001, 3)"));
    // The stock figures are starting points for the sums below: 1001001 holds 10 with alarm 2,
    // 1001002 holds 1 with alarm 1 and so sits exactly on its threshold, and 2002001 has no
    // indate. Changing one of them shifts expected values in several tests.
    db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", \"type\", \"unit\", price, storage, sale, \"sum\", "
                           "alarm, indate, allsum, allsale, discount) VALUES "
                           "(1001001, '围巾', '服饰', '条', 20, 10, 4, 80, 2, '2026-01-05', 300, 15, 1), "
                           "(1001002, '手套', '服饰', '双', 5, 1, 0, 0, 1, '2026-03-01', 0, 0, 1), "
                           "(2002001, '帽子', '服饰', '顶', 8, 5, 0, 0, 1, NULL, 0, 0, 1)"));
    db.exec(QStringLiteral("INSERT INTO gm (grid_id, merchandise_id) VALUES (1001, 1001001), (1001, 1001002)"));
    db.exec(QStringLiteral("INSERT INTO ss (client_id, merchandise_id) VALUES (3, 1001001), (3, 1001002)"));
}

int count(Db& db, const QString& sql, const QVariantList& params = {})
{
    return int(db.query(sql, params).scalar().toLongLong());
}

double storage(Db& db, qint64 id)
{
    return db.query(QStringLiteral("SELECT storage FROM merchandise WHERE id = ?"), {id}).number(0, 0);
}

// Keeps the row order of the statement, so comparing the result with a list checks the order as
// well as the members. Values are compared as displayed text, for example "2" for an amount of 2.
QStringList ids(Db& db, const BoundSql& s, const QString& column)
{
    const ResultSet r = db.query(s.sql, s.params);
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.displayText(i, r.columnIndex(column));
    return out;
}

// Builds a ticket of one line. The price is 20 whichever goods are sold, also for 1001002, which
// is stored at 5; the tests look at stock and rows, not at takings.
SaleRules::Ticket sale(qint64 goods, double amount)
{
    SaleRules::Line l;
    l.merchandiseId = goods;
    l.price = 20;
    l.amount = amount;
    l.subtotal = lineSubtotal(l.price, l.amount, 1);
    SaleRules::Ticket t;
    t.lines << l;
    t.operatorName = QStringLiteral("admin");
    return t;
}

// The braces fill Restock by position: goods, amount, date, operator. A negative amount takes
// stock out.
Restock restockOf(qint64 goods, double amount) { return {goods, amount, kToday, QStringLiteral("admin")}; }
} // namespace

// Runs the stock rules against a real store. Qt Test calls init() before each test function and
// each data row, so a test starts from the rows of shop() and may change or delete them freely.
// Rules are called directly, and their effect is then read back with plain SQL through count(),
// storage() and ids().
class TestStockRules : public QObject {
    Q_OBJECT
    TestStore m_store;
    // Replaced by every init(), which destroys the previous connection. A reference taken from
    // db() must not be kept across that call.
    std::unique_ptr<Db> m_db;
    Db& db() { return *m_db; }

private slots:
    // Also called by hand in deletionRacingASale(). shop() inserts fixed ids, and the tests count
    // whole tables, so current() has to hand over a store without rows from an earlier test.
    void init()
    {
        m_db = m_store.current();
        shop(db());
    }

    void describeChangesOnlyTheDescription()
    {
        // The padded texts show that describe() trims name, unit and memo. The stock figures are
        // not part of Description and are checked below for staying as shop() set them.
        Description d{kGoods, QStringLiteral("  羊毛围巾 "), QStringLiteral("冬装"), QStringLiteral(" 件"),
                      Money::fromCents(2550), 3, 0.9, QStringLiteral(" 暖和 ")};
        QCOMPARE(describe(db(), d), Changed::Stored);
        // The column order matters: the first seven are the described fields and are compared as
        // text, the next five are read by index 7 to 11 as numbers.
        const ResultSet r = db().query(QStringLiteral(
            "SELECT \"name\", \"type\", \"unit\", price, alarm, discount, memotxt, storage, sale, \"sum\", allsale, allsum, "
            "indate FROM merchandise WHERE id = ?"), {kGoods});
        QStringList got;
        for (int c = 0; c < r.columnCount(); ++c)
            got << r.displayText(0, c);
        QCOMPARE(got.mid(0, 7), (QStringList{"羊毛围巾", "冬装", "件", "25.5", "3", "0.9", "暖和"}));
        QCOMPARE(r.number(0, 7), 10.0);
        QCOMPARE(r.number(0, 8), 4.0);
        QCOMPARE(r.number(0, 9), 80.0);
        QCOMPARE(r.number(0, 10), 15.0);
        QCOMPARE(r.number(0, 11), 300.0);
        QCOMPARE(r.date(0, QStringLiteral("indate")), QDate(2026, 1, 5));
    }

    // A discount must be above 0 and at most 1: 0, 1.01 and -0.5 are refused, and 1 passes. The
    // name is read after the refusals to show that nothing was written before the discount was
    // checked.
    void describeRefusals()
    {
        Description d{kGoods, QString(40, QChar(u'长')), QStringLiteral("t"), QStringLiteral("u"), Money(), 0, 0, {}};
        for (double bad : {0.0, 1.01, -0.5}) {
            d.discount = bad;
            QCOMPARE(describe(db(), d), Changed::BadDiscount);
        }
        QCOMPARE(db().query(QStringLiteral("SELECT \"name\" FROM merchandise WHERE id = ?"), {kGoods}).displayText(0, 0),
                 QStringLiteral("围巾"));
        d.discount = 1;
        QCOMPARE(describe(db(), d), Changed::Stored); // the name is cut to its column, on both engines
        QCOMPARE(db().query(QStringLiteral("SELECT \"name\" FROM merchandise WHERE id = ?"), {kGoods}).displayText(0, 0),
                 QString(30, QChar(u'长')));
        // The rest of the description was accepted just above, so only the absent row can cause
        // this answer.
        d.id = 9999999;
        QCOMPARE(describe(db(), d), Changed::NotFound);
    }

    void deleteKeepsGoodsWithSales()
    {
        // The sale comes first because its line is what holds the goods back. The refusal must
        // leave the gm and ss links too, not just the goods row.
        QCOMPARE(SaleRules::post(db(), sale(kGoods, 1)).outcome, SaleRules::Posted::Outcome::Stored);
        QCOMPARE(deleteMerchandise(db(), kGoods), Deleted::HasSales);
        QCOMPARE(count(db(), "SELECT count(*) FROM merchandise WHERE id = 1001001"), 1);
        QCOMPARE(count(db(), "SELECT count(*) FROM gm WHERE merchandise_id = 1001001"), 1);
        QCOMPARE(count(db(), "SELECT count(*) FROM ss WHERE merchandise_id = 1001001"), 1);
    }

    void deleteTakesGridAndMerchantRows()
    {
        QCOMPARE(deleteMerchandise(db(), kOther), Deleted::Deleted);
        QCOMPARE(count(db(), "SELECT count(*) FROM merchandise WHERE id = 1001002"), 0);
        QCOMPARE(count(db(), "SELECT count(*) FROM gm WHERE merchandise_id = 1001002"), 0);
        QCOMPARE(count(db(), "SELECT count(*) FROM ss WHERE merchandise_id = 1001002"), 0);
        QCOMPARE(count(db(), "SELECT count(*) FROM gm"), 1); // the other goods keep theirs
        QCOMPARE(deleteMerchandise(db(), kOther), Deleted::NotFound);
    }

    void restockAddsToTheStoredStock()
    {
        // The returned storage is the stock after the change: 10 + 5 = 15.
        Restocked r = restock(db(), restockOf(kGoods, 5));
        QCOMPARE(r.outcome, Restocked::Outcome::Stored);
        QCOMPARE(r.storage, 15.0);
        // A sale between two restocks is not lost.
        QCOMPARE(SaleRules::post(db(), sale(kGoods, 2)).outcome, SaleRules::Posted::Outcome::Stored);
        // The sale took the stock from 15 to 13, so taking out 3 gives 10. Working from the 15
        // returned earlier would give 12 and lose the sale.
        r = restock(db(), restockOf(kGoods, -3));
        QCOMPARE(r.storage, 10.0);
        QCOMPARE(storage(db(), kGoods), 10.0);
        // Sorting by amount fixes the rows for the checks below: the restock of 5 is row 0 and the
        // one of -3 is row 1.
        const ResultSet b = db().query(QStringLiteral(
            "SELECT client_id, client_name, grid_id, merchandise_id, merchandise_name, amount, do_date, \"operator\" "
            "FROM buhuo ORDER BY amount DESC"));
        QCOMPARE(b.rowCount(), 2);
        QCOMPARE(b.integer(0, 0), 3);
        QCOMPARE(b.displayText(0, 1), QStringLiteral("张三"));
        QCOMPARE(b.integer(0, 2), 1001);
        QCOMPARE(b.displayText(0, 4), QStringLiteral("围巾"));
        QCOMPARE(b.number(1, 5), -3.0); // recorded with its sign
        QCOMPARE(b.date(0, QStringLiteral("do_date")), kToday);
        QCOMPARE(db().query(QStringLiteral("SELECT indate FROM merchandise WHERE id = ?"), {kGoods}).date(0, QStringLiteral("indate")), kToday);
    }

    void restockRefusalsStoreNothing()
    {
        // One refusal of each kind. 1 - 1.5 would leave -0.5 in stock. The unlinked goods do
        // exist, but a buhuo row names a merchant and a grid, which they cannot supply.
        QCOMPARE(restock(db(), restockOf(kOther, -1.5)).outcome, Restocked::Outcome::BelowZero);
        QCOMPARE(restock(db(), restockOf(9999999, 1)).outcome, Restocked::Outcome::NoSuchGoods);
        QCOMPARE(restock(db(), restockOf(kUnlinked, 1)).outcome, Restocked::Outcome::NotLinked);
        QCOMPARE(storage(db(), kOther), 1.0);
        QCOMPARE(storage(db(), kUnlinked), 5.0);
        QCOMPARE(count(db(), "SELECT count(*) FROM buhuo"), 0);
        // Three decimal sales leave 0.1 - 3 x 0.1 a hair off zero: taking the
        // rest is allowed.
        db().exec(QStringLiteral("UPDATE merchandise SET storage = 0.6 WHERE id = 1001002"));
        // Stock starts at 0.6 and three sales of 0.1 leave about 0.3. Binary fractions may miss
        // that by a tiny amount, which must not turn the last -0.3 into BelowZero.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(SaleRules::post(db(), sale(kOther, 0.1)).outcome, SaleRules::Posted::Outcome::Stored);
        QCOMPARE(restock(db(), restockOf(kOther, -0.3)).outcome, Restocked::Outcome::Stored);
    }

    void faultAtTheRestockRowLeavesTheStock()
    {
        // Without its table the restock row cannot be written and restock() throws. The stock must
        // still be 10 afterwards, so the stock change and the row have to stand or fall together.
        db().exec(QStringLiteral("ALTER TABLE buhuo RENAME TO buhuo_gone"));
        QVERIFY_THROWS_EXCEPTION(DbError, restock(db(), restockOf(kGoods, 5)));
        db().exec(QStringLiteral("ALTER TABLE buhuo_gone RENAME TO buhuo"));
        QCOMPARE(storage(db(), kGoods), 10.0);
        QCOMPARE(count(db(), "SELECT count(*) FROM buhuo"), 0);
    }

    // Both sides change the same stock over separate connections. 40 restocks of 1 and 40 sales of
    // 0.25 must end at 10 + 40 - 10 = 40; a lost update would show as another figure. 0.25 is
    // exact in binary, so the sum can be compared exactly.
    void restockAndSaleAtOnce()
    {
        constexpr int kRounds = 40;
        auto other = m_store.connectAgain();
        std::thread seller([&] {
            for (int i = 0; i < kRounds; ++i)
                SaleRules::post(*other, sale(kGoods, 0.25));
        });
        for (int i = 0; i < kRounds; ++i)
            QCOMPARE(restock(db(), restockOf(kGoods, 1)).outcome, Restocked::Outcome::Stored);
        // The totals are final only once the seller has finished. The list count also shows that
        // all its sales were stored, as the thread does not check them itself.
        seller.join();
        QCOMPARE(storage(db(), kGoods), 10 + kRounds - kRounds * 0.25);
        QCOMPARE(count(db(), "SELECT count(*) FROM buhuo"), kRounds);
        QCOMPARE(count(db(), "SELECT count(*) FROM list"), kRounds);
    }

    // Either side may win, but the result must be consistent: goods gone with no line or link
    // left, or goods kept with the sale stored. Ten rounds give both orders a chance.
    void deletionRacingASale()
    {
        for (int round = 0; round < 10; ++round) {
            // An earlier round may have deleted the goods, so each round sets the shop up again.
            init();
            auto other = m_store.connectAgain();
            // Written by the seller thread and read only after join(), so it needs no lock.
            SaleRules::Posted posted;
            std::thread seller([&] { posted = SaleRules::post(*other, sale(kOther, 1)); });
            const Deleted d = deleteMerchandise(db(), kOther);
            seller.join();
            const int goods = count(db(), "SELECT count(*) FROM merchandise WHERE id = 1001002");
            const int lines = count(db(), "SELECT count(*) FROM list WHERE merchandise_id = 1001002");
            const int links = count(db(), "SELECT count(*) FROM gm WHERE merchandise_id = 1001002")
                + count(db(), "SELECT count(*) FROM ss WHERE merchandise_id = 1001002");
            if (d == Deleted::Deleted) {
                QCOMPARE(posted.outcome, SaleRules::Posted::Outcome::NoSuchGoods);
                QCOMPARE(goods + lines + links, 0);
            } else {
                QCOMPARE(d, Deleted::HasSales);
                QCOMPARE(posted.outcome, SaleRules::Posted::Outcome::Stored);
                // One goods row, one sale line and two links, one in gm and one in ss.
                QCOMPARE(goods + lines + links, 4);
            }
        }
    }

    void alarmListsStockAtOrBelowTheThreshold_data()
    {
        QTest::addColumn<QVariant>("stock");
        QTest::addColumn<QVariant>("alarm");
        QTest::addColumn<bool>("listed");
        QTest::newRow("equal") << QVariant(2.0) << QVariant(2.0) << true;
        QTest::newRow("one above") << QVariant(3.0) << QVariant(2.0) << false;
        QTest::newRow("below") << QVariant(0.0) << QVariant(2.0) << true;
        // In doubles this comes to 0.30000000000000004, a hair above 0.3, and still counts as
        // being at the threshold.
        QTest::newRow("decimal sales") << QVariant(0.6 - 0.1 - 0.1 - 0.1) << QVariant(0.3) << true;
        // An empty QVariant is stored as NULL. Goods lacking either value are not listed.
        QTest::newRow("no stock value") << QVariant() << QVariant(2.0) << false;
        QTest::newRow("no threshold") << QVariant(1.0) << QVariant() << false;
    }
    void alarmListsStockAtOrBelowTheThreshold()
    {
        QFETCH(QVariant, stock);
        QFETCH(QVariant, alarm);
        QFETCH(bool, listed);
        db().exec(QStringLiteral("UPDATE merchandise SET storage = ?, alarm = ? WHERE id = 1001001"), {stock, alarm});
        // Stock 0 is below the alarm of 1, so only the missing links can keep these goods off the
        // list.
        db().exec(QStringLiteral("UPDATE merchandise SET storage = 0 WHERE id = 2002001")); // no links
        const QStringList got = ids(db(), alarmList(), QStringLiteral("merchandise_id"));
        QCOMPARE(got.contains(QStringLiteral("1001001")), listed);
        QVERIFY(got.contains(QStringLiteral("1001002"))); // 1 against 1
        QVERIFY(!got.contains(QStringLiteral("2002001")));
        const ResultSet r = db().query(alarmList().sql, alarmList().params);
        // Client and merchandise both have a name column, so the list labels them with the table
        // in front.
        QCOMPARE(r.displayText(0, r.columnIndex(QStringLiteral("client.name"))), QStringLiteral("张三"));
        QCOMPARE(r.displayText(0, r.columnIndex(QStringLiteral("merchandise.name"))).isEmpty(), false);
    }

    void newArrivalsCountWholeDays()
    {
        db().exec(QStringLiteral("UPDATE merchandise SET indate = ? WHERE id = 1001001"), {kToday});
        db().exec(QStringLiteral("UPDATE merchandise SET indate = ? WHERE id = 1001002"), {kToday.addDays(-7)});
        // The window includes its first day: goods that came 7 days ago are listed for 7 days but
        // not for 6, and 0 days means today alone.
        QCOMPARE(ids(db(), newArrivals(0, kToday), "id"), QStringList{"1001001"});
        QCOMPARE(ids(db(), newArrivals(7, kToday), "id"), (QStringList{"1001001", "1001002"}));
        QCOMPARE(ids(db(), newArrivals(6, kToday), "id"), QStringList{"1001001"});
        QCOMPARE(ids(db(), newArrivals(100000, kToday), "id").size(), 2); // no date, never
        // Surrounding blanks are accepted. Text, an empty value, decimals and negative numbers
        // give no value.
        QCOMPARE(readDays(" 30 "), std::optional<qint64>(30));
        for (const char* bad : {"abc", "1.2.3", "", "1.5", "-1"})
            QVERIFY2(!readDays(QString::fromLatin1(bad)), bad);
    }

    void restockListHoldsTodaysRestocksOfTheMerchant()
    {
        // Yesterday's restock of the same goods must be missing from the list below, which holds
        // only the amounts 2 and 3.
        restock(db(), {kGoods, 1, kToday.addDays(-1), {}});
        restock(db(), restockOf(kGoods, 2));
        restock(db(), restockOf(kOther, 3));
        QCOMPARE(ids(db(), restocksOf(3, kToday), "amount"), (QStringList{"2", "3"}));
        QVERIFY(ids(db(), restocksOf(7, kToday), "amount").isEmpty());
    }

    void stockListsByMode()
    {
        // The number is not used for All, and goods without links are listed there too.
        QCOMPARE(ids(db(), stockList(StockMode::All, 0), "id"), (QStringList{"1001001", "1001002", "2002001"}));
        QCOMPARE(ids(db(), stockList(StockMode::Merchant, 3), "id"), (QStringList{"1001001", "1001002"}));
        QVERIFY(ids(db(), stockList(StockMode::Merchant, 7), "id").isEmpty());
        QCOMPARE(ids(db(), stockList(StockMode::Grid, 1001), "id"), (QStringList{"1001001", "1001002"}));
        QCOMPARE(ids(db(), stockList(StockMode::Goods, 2002001), "id"), QStringList{"2002001"});
        // knownNumber() tells a merchant or grid that exists without goods, such as 7 or 1002,
        // from one that does not exist; the list is empty for both.
        QVERIFY(knownNumber(db(), StockMode::Merchant, 7));
        QVERIFY(!knownNumber(db(), StockMode::Merchant, 8));
        QVERIFY(knownNumber(db(), StockMode::Grid, 1002));
        QVERIFY(!knownNumber(db(), StockMode::Grid, 1003));
        QCOMPARE(stockTitle(StockMode::All, "12"), QStringLiteral("商品库存信息"));
        QCOMPARE(stockTitle(StockMode::Merchant, "12"), QStringLiteral("12号商家的库存信息"));
        QCOMPARE(stockTitle(StockMode::Grid, "1001"), QStringLiteral("1001号格子的的库存信息"));
        QCOMPARE(stockTitle(StockMode::Goods, "7"), QStringLiteral("7号商品的库存信息"));
    }
};

QTEST_GUILESS_MAIN(TestStockRules)
#include "tst_stockrules.moc"
