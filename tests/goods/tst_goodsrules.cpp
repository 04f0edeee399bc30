// tessella-test: both-backends
#include "goods/goodsrules.h"
#include "support/tablecount.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include <QThread>
#include <thread>

using namespace GoodsRules;

namespace {
constexpr qint64 kGrid = 1001;

// Merchant 3 leases grids 1001 and 2002, merchant 7 grid 1002.
void lease(Db& db)
{
    db.exec(QStringLiteral("INSERT INTO client (id, \"name\") VALUES (3, '张三'), (7, '李四')"));
    // Merchant 3's grids go in with 2002 first, so that a sorted result can be told from one in
    // storage order.
    db.exec(QStringLiteral("INSERT INTO hire (grid_id, client_id, rent, payed) VALUES (2002, 3, 1, '是'), (1001, 3, 1, '是'), (1002, 7, 1, '否')"));
}

// Goods of `grid` under the given serials (grid * 1000 + serial).
void stock(Db& db, qint64 grid, const QList<int>& serials)
{
    // One transaction spans the whole batch, so a full block of 998 goods does not cost 998
    // separate commits.
    Transaction t(db);
    for (int k : serials)
        db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\") VALUES (?, 'x')"), {grid * 1000 + k});
    t.commit();
}

// Both ends are included. Serials start at 1, so the default `except` of 0 leaves nothing out.
QList<int> range(int from, int to, int except = 0)
{
    QList<int> out;
    for (int k = from; k <= to; ++k)
        if (k != except)
            out << k;
    return out;
}

// The texts carry blanks and a line break on purpose: registers() expects them to be stored
// trimmed. The default grid and merchant match a lease made by lease(), so goods() can be
// registered as it is.
Merchandise goods(qint64 grid = kGrid, qint64 merchant = 3)
{
    Merchandise m;
    m.grid = grid;
    m.merchant = merchant;
    m.name = QStringLiteral("  围巾 ");
    m.type = QStringLiteral(" 服饰");
    m.unit = QStringLiteral("条 ");
    m.price = Money::fromCents(1999);
    m.storage = 12.5;
    m.alarm = 2;
    m.discount = 0.8;
    m.memo = QStringLiteral(" 羊毛 \n");
    m.inDate = QDate(2024, 5, 6);
    return m;
}
}

// Checks the goods rules without a window: reading numbers and prices, finding leases and free
// numbers, and registering goods. A registration writes to merchandise, gm and ss, and the later
// tests check that these rows are stored together or not at all, even while a second connection is
// working in the same grid.
class TestGoodsRules : public QObject {
    Q_OBJECT
private slots:
    void firstFreeNumber_data()
    {
        QTest::addColumn<QList<int>>("used");  // serials of grid 1001
        QTest::addColumn<qint64>("expected"); // 0: none
        QTest::newRow("empty grid") << QList<int>{} << qint64(1001001);
        QTest::newRow("gap left by a deletion") << QList<int>{1, 2, 4} << qint64(1001003);
        QTest::newRow("first free") << QList<int>{2, 3} << qint64(1001001);
        QTest::newRow("after the last") << QList<int>{1, 2, 3} << qint64(1001004);
        // With serials 1 to 997 taken, the last one is still handed out: 1001 * 1000 + 998 =
        // 1001998.
        QTest::newRow("only the last free") << range(1, 997) << qint64(1001998);
        QTest::newRow("one gap in a full block") << range(1, 998, 500) << qint64(1001500);
        QTest::newRow("all 998 used") << range(1, 998) << qint64(0);
        // 1001999 lies outside the block: it makes room for nothing.
        QTest::newRow("999 is not a serial") << range(1, 999) << qint64(0);
    }
    void firstFreeNumber()
    {
        QFETCH(QList<int>, used);
        QFETCH(qint64, expected);
        TestStore store;
        Db& db = store.db();
        stock(db, kGrid, used);
        // Neighbouring blocks do not count.
        stock(db, 1000, {998, 999});
        stock(db, 1002, {1, 2});
        // An empty optional becomes 0 for the comparison, which cannot be mistaken for a goods
        // number, as those start at grid * 1000 + 1.
        const std::optional<qint64> got = GoodsRules::firstFreeNumber(db, kGrid);
        QCOMPARE(got.value_or(0), expected);
    }

    void readNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("whole") << QStringLiteral("12") << true << 12.0;
        QTest::newRow("blanks around") << QStringLiteral(" 1.5 ") << true << 1.5;
        QTest::newRow("zero") << QStringLiteral("0") << true << 0.0;
        QTest::newRow("leading point") << QStringLiteral(".8") << true << 0.8;
        QTest::newRow("trailing point") << QStringLiteral("5.") << true << 5.0;
        QTest::newRow("two points") << QStringLiteral("1.2.3") << false << 0.0;
        QTest::newRow("point alone") << QStringLiteral(".") << false << 0.0;
        QTest::newRow("empty") << QStringLiteral("  ") << false << 0.0;
        QTest::newRow("sign") << QStringLiteral("-1") << false << 0.0;
        // Qt's own conversion takes "1e3" and "nan" as numbers, so the conversion alone is not
        // enough to refuse them.
        QTest::newRow("exponent") << QStringLiteral("1e3") << false << 0.0;
        QTest::newRow("inner blank") << QStringLiteral("1 2") << false << 0.0;
        QTest::newRow("nan") << QStringLiteral("nan") << false << 0.0;
        QTest::newRow("full-width digits") << QStringLiteral("１２") << false << 0.0;
        // 400 nines pass as digits but exceed the largest double, about 1.8e308. Such text has to
        // be refused, not read as infinity.
        QTest::newRow("too long to be finite") << QString(400, u'9') << false << 0.0;
    }
    void readNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        const std::optional<double> got = readNumber(text);
        QCOMPARE(got.has_value(), ok);
        // The value may be read only if there is one; dereferencing an empty optional is
        // undefined.
        if (ok)
            QCOMPARE(*got, value);
    }

    void readPrices_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents"); // -1: refused
        QTest::newRow("cents") << QStringLiteral("19.99") << qint64(1999);
        QTest::newRow("leading point") << QStringLiteral(" .5") << qint64(50);
        // Refused, not rounded to 2.00: a price is kept in whole cents, and the clerk should see
        // what is charged.
        QTest::newRow("three decimals") << QStringLiteral("1.999") << qint64(-1);
        QTest::newRow("two points") << QStringLiteral("1.2.3") << qint64(-1);
        QTest::newRow("negative") << QStringLiteral("-3") << qint64(-1);
        // 21 digits of whole units need 23 digits as cents, while a 64-bit integer ends at 19. An
        // unchecked multiplication would overflow.
        QTest::newRow("beyond 64-bit cents") << QStringLiteral("123456789012345678901") << qint64(-1);
    }
    void readPrices()
    {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        const std::optional<Money> got = readPrice(text);
        QCOMPARE(got ? got->cents() : -1, cents);
    }

    void discounts()
    {
        // The range excludes 0 and includes 1, so goods can be sold at full price but not for
        // nothing.
        QVERIFY(!validDiscount(0));
        QVERIFY(validDiscount(0.01));
        QVERIFY(validDiscount(1));
        QVERIFY(!validDiscount(1.01));
    }

    void leases()
    {
        TestStore store;
        Db& db = store.db();
        lease(db);
        // In ascending order, although 2002 was stored first. A merchant without a lease gets an
        // empty list, and a grid without one an empty optional.
        QCOMPARE(leasedGrids(db, 3), (QList<qint64>{1001, 2002}));
        QVERIFY(leasedGrids(db, 9).isEmpty());
        QCOMPARE(leaseHolder(db, 1002), std::optional<qint64>(7));
        QVERIFY(!leaseHolder(db, 1003));
    }

    // All three rows, trimmed texts, then the next number of the grid.
    void registers()
    {
        TestStore store;
        Db& db = store.db();
        lease(db);
        const Registration r = registerMerchandise(db, goods());
        QCOMPARE(r.outcome, Outcome::Stored);
        QCOMPARE(r.id, 1001001);
        const ResultSet m = db.query(QStringLiteral("SELECT * FROM merchandise"));
        QCOMPARE(m.rowCount(), 1);
        QCOMPARE(m.integer(0, QStringLiteral("id")), 1001001);
        QCOMPARE(m.text(0, QStringLiteral("name")), QStringLiteral("围巾"));
        QCOMPARE(m.text(0, QStringLiteral("type")), QStringLiteral("服饰"));
        QCOMPARE(m.text(0, QStringLiteral("unit")), QStringLiteral("条"));
        QCOMPARE(m.number(0, QStringLiteral("price")), 19.99);
        QCOMPARE(m.number(0, QStringLiteral("storage")), 12.5);
        QCOMPARE(m.number(0, QStringLiteral("alarm")), 2.0);
        QCOMPARE(m.number(0, QStringLiteral("discount")), 0.8);
        QCOMPARE(m.date(0, QStringLiteral("indate")), QDate(2024, 5, 6));
        QCOMPARE(m.text(0, QStringLiteral("memotxt")), QStringLiteral("羊毛"));
        // Registering leaves the sales counters null, not zero, so code that reads them has to
        // cope with null.
        for (const char* counter : {"sale", "sum", "allsum", "allsale"})
            QVERIFY2(m.isNull(0, QString::fromLatin1(counter)), counter);
        // gm ties the goods to their grid and ss ties them to their merchant; the merchandise row
        // is checked above.
        QCOMPARE(db.query(QStringLiteral("SELECT grid_id FROM gm WHERE merchandise_id = 1001001")).scalar().toLongLong(), 1001);
        QCOMPARE(db.query(QStringLiteral("SELECT client_id FROM ss WHERE merchandise_id = 1001001")).scalar().toLongLong(), 3);
        QCOMPARE(db.query(QStringLiteral("SELECT client_id FROM hire WHERE grid_id = 1001")).scalar().toLongLong(), 3);

        // The same goods may be registered again and simply take the next number. Another grid
        // counts from its own first number, whatever was used in grid 1001.
        QCOMPARE(registerMerchandise(db, goods()).id, 1001002);
        QCOMPARE(registerMerchandise(db, goods(2002)).id, 2002001);
    }

    void refusals_data()
    {
        QTest::addColumn<qint64>("grid");
        QTest::addColumn<qint64>("merchant");
        QTest::addColumn<bool>("full");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("grid full") << kGrid << qint64(3) << true << Outcome::GridFull;
        QTest::newRow("no lease") << qint64(1003) << qint64(3) << false << Outcome::NotLeased;
        QTest::newRow("another merchant's grid") << qint64(1002) << qint64(3) << false << Outcome::NotLeased;
    }
    // A refusal stores nothing.
    void refusals()
    {
        QFETCH(qint64, grid);
        QFETCH(qint64, merchant);
        QFETCH(bool, full);
        QFETCH(Outcome, outcome);
        TestStore store;
        Db& db = store.db();
        lease(db);
        if (full)
            stock(db, grid, range(1, 998));
        // The full-grid case already starts with 998 rows and the others with none, so the count
        // is compared with its value before the call.
        const int before = count(db, QStringLiteral("merchandise"));
        QCOMPARE(registerMerchandise(db, goods(grid, merchant)).outcome, outcome);
        QCOMPARE(count(db, QStringLiteral("merchandise")), before);
        QCOMPARE(count(db, QStringLiteral("gm")) + count(db, QStringLiteral("ss")), 0);
    }

    // The last of the three rows fails: the first two are not kept either.
    void failingRowStoresNothing()
    {
        TestStore store;
        Db& db = store.db();
        lease(db);
        // Without this table the third insert fails after the first two have gone through, which
        // is the moment a rollback is needed.
        db.exec(QStringLiteral("DROP TABLE ss"));
        QVERIFY_THROWS_EXCEPTION(DbError, registerMerchandise(db, goods()));
        QCOMPARE(count(db, QStringLiteral("merchandise")), 0);
        QCOMPARE(count(db, QStringLiteral("gm")), 0);
        // A transaction left open would take in whatever this connection does next.
        QVERIFY(!db.inTransaction());
    }

    void otherTerminal_data()
    {
        QTest::addColumn<bool>("throughRegistration");
        QTest::newRow("registering") << true;
        // Goods stored in the grid by a window that does not lock the lease.
        QTest::newRow("storing goods otherwise") << false;
    }
    // Another terminal has stored grid 1001's first free number but not yet
    // committed when this one registers: this one waits or tries again, and
    // takes the next number.
    void otherTerminal()
    {
        QFETCH(bool, throughRegistration);
        TestStore store;
        Db& db = store.db();
        lease(db);
        // Two transactions can only overlap on two connections, so the other terminal gets one of
        // its own.
        auto other = store.connectAgain();
        // Stays open until the thread below has had time to start; until then its rows are not
        // committed.
        Transaction open(*other);
        // On `other` the registration runs inside the transaction already open there, so its rows
        // too wait for open.commit().
        if (throughRegistration)
            QCOMPARE(registerMerchandise(*other, goods()).id, 1001001);
        else
            other->exec(QStringLiteral("INSERT INTO merchandise (id, \"name\") VALUES (1001001, 'x')"));

        std::optional<Registration> got;
        QString error;
        // An exception leaving a std::thread ends the whole program, so the error is caught here
        // and its text checked after the join. While the thread runs, the test itself leaves `db`
        // alone.
        std::thread here([&] {
            try {
                got = registerMerchandise(db, goods());
            } catch (const DbError& e) {
                error = e.text();
            }
        });
        // Gives the thread time to run into the uncommitted row. A slower start would not change
        // the expected numbers, only leave the overlap untried.
        QThread::msleep(300);
        open.commit();
        // `got` and `error` are written by the thread and may be read only after the join. A
        // failed check before it would also return with the thread still joinable, which ends the
        // program.
        here.join();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(got->outcome, Outcome::Stored);
        QCOMPARE(got->id, 1001002);
        QCOMPARE(count(db, QStringLiteral("merchandise")), 2);
        // A registration adds an ss row while the plain insert does not, so there are two rows in
        // the first case and one in the second.
        QCOMPARE(count(db, QStringLiteral("ss")), throughRegistration ? 2 : 1);
    }
};

TESSELLA_TEST_MAIN(TestGoodsRules)
#include "tst_goodsrules.moc"
