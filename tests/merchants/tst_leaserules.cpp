// tessella-test: both-backends
#include "cashier/salerules.h"
#include "merchants/leaserules.h"
#include "support/leasefixture.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include <QTest>
#include <atomic>
#include <thread>

using namespace LeaseRules;

namespace {
using namespace LeaseFixture;

QVariant one(Db& db, const QString& sql) { return db.query(sql).scalar(); }
qint64 count(Db& db, const QString& sql) { return one(db, sql).toLongLong(); }

// Takes a sum that arrives as a double into Money, so that it can be compared exactly in cents. A
// sum over no rows is NULL and counts as 0.
Money cents(Db& db, const QString& sql) { return Money::fromDouble(one(db, sql).toDouble()); }
} // namespace

class TestLeaseRules : public QObject {
    Q_OBJECT
private slots:
    // storedRent is what the window claims to have been filled with; the store holds 600. With 500
    // the row stands for a lease renewed after the window was filled, which must not be
    // overwritten. The end has to be later than the start: the same day is refused.
    void changeStoresTheBoxesOnlyOverWhatTheyShowed_data()
    {
        QTest::addColumn<QString>("rent");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<double>("storedRent"); // what the boxes were filled from
        QTest::addColumn<int>("result");
        QTest::newRow("stored") << "650" << kEnd.addDays(5) << 600.0 << int(Result::Done);
        QTest::newRow("not a number") << "6x0" << kEnd << 600.0 << int(Result::BadRent);
        QTest::newRow("end before start") << "600" << kStart.addDays(-1) << 600.0 << int(Result::BadPeriod);
        QTest::newRow("end on start") << "600" << kStart << 600.0 << int(Result::BadPeriod);
        QTest::newRow("renewed elsewhere") << "650" << kEnd << 500.0 << int(Result::ChangedMeanwhile);
    }
    void changeStoresTheBoxesOnlyOverWhatTheyShowed()
    {
        QFETCH(QString, rent);
        QFETCH(QDate, end);
        QFETCH(double, storedRent);
        QFETCH(int, result);
        TestStore store;
        Db& db = store.db();
        fill(db);
        const QStringList before = everything(db);
        // First what the boxes showed (merchant 3, rent, paid, period), then what they hold now. A
        // shown rent that differs from the stored one stops the change.
        Change c{1001, {3, storedRent, true, kStart, kEnd}, rent, false, kStart, end};
        QCOMPARE(int(changeLease(db, c)), result);
        if (result != int(Result::Done)) {
            QCOMPARE(everything(db), before);
            return;
        }
        const LeaseState s = *leaseOf(db, 1001);
        // The rent is replaced, not added to: 650, where a renewal by 650 would make 1250.
        QCOMPARE(s.rent, 650.0);
        QVERIFY(!s.paid);
        QCOMPARE(s.end, end);
        QCOMPARE(int(changeLease(db, {4444, {}, QStringLiteral("1"), true, kStart, kEnd})), int(Result::NoSuchLease));
    }

    // Unlike a change, a renewal names only the extra rent, the paid mark and the new end. The
    // extra is added to what the store holds at that moment, so no earlier reading of the lease is
    // passed in.
    void renewAddsToTheStoredRent()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        const QStringList before = everything(db);
        QCOMPARE(int(renewLease(db, {1001, QStringLiteral("300"), true, kEnd})), int(Result::NotLater));
        QCOMPARE(int(renewLease(db, {1001, QStringLiteral("三百"), true, QDate(2026, 6, 30)})), int(Result::BadRent));
        QCOMPARE(int(renewLease(db, {4444, QStringLiteral("300"), true, QDate(2026, 6, 30)})), int(Result::NoSuchLease));
        QCOMPARE(everything(db), before);

        // Another terminal renews first: both extensions count.
        auto other = store.connectAgain();
        // 600 + 100 = 700 from the other connection, then 700 + 300 = 1000 from this one. The paid
        // mark and the end are those of the last renewal; the start stays.
        QCOMPARE(int(renewLease(*other, {1001, QStringLiteral("100"), false, QDate(2026, 4, 30)})), int(Result::Done));
        QCOMPARE(int(renewLease(db, {1001, QStringLiteral("300"), true, QDate(2026, 6, 30)})), int(Result::Done));
        const LeaseState s = *leaseOf(db, 1001);
        QCOMPARE(s.rent, 1000.0);
        QVERIFY(s.paid);
        QCOMPARE(s.start, kStart);
        QCOMPARE(s.end, QDate(2026, 6, 30));
    }

    // A settlement adds sale and sum of each item to allsale and allsum and sets them to 0. For
    // 1001003 that is 10 + 3 = 13 pieces and 100 + 30 = 130; 1001007 had NULL in both totals,
    // which count as 0, so it ends with 2 and 40. The amount open before is 30 + 40 = 70.00.
    void settleClosesThePeriod()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        QCOMPARE(unsettledAmount(db, 1001), Money::fromCents(7000));
        QCOMPARE(int(settle(db, 1001)), int(Result::Done));
        QCOMPARE(rows(db, QStringLiteral("SELECT id, sale, \"sum\", allsale, allsum FROM merchandise WHERE id < 1002000 ORDER BY id")),
                 (QStringList{QStringLiteral("1001003|0|0|13|130"), QStringLiteral("1001007|0|0|2|40")}));
        QCOMPARE(cents(db, QStringLiteral("SELECT sum(allsum) FROM merchandise WHERE id < 1002000")), Money::fromCents(17000));
        QCOMPARE(count(db, QStringLiteral("SELECT sale FROM merchandise WHERE id = 1002001")), 1); // other grid untouched

        // Settling again finds zeros and adds nothing, so repeating it is accepted and leaves the
        // figures alone.
        const QStringList settled = everything(db);
        QCOMPARE(int(settle(db, 1001)), int(Result::Done));
        QCOMPARE(everything(db), settled);
        QCOMPARE(int(settle(db, 1002)), int(Result::Unpaid));
        QCOMPARE(int(settle(db, 2999)), int(Result::NoSuchLease));
        QCOMPARE(everything(db), settled);
    }

    // The caller passes the unsettled amount the user was shown, and the end goes ahead only when
    // it is still exact: 6999 cents against 7000 is refused. An unpaid rent and a missing lease
    // are refused too, and a refusal writes nothing.
    void endRemovesTheGridsRangeOnly()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        // A link, an owner and a sale line of an item whose goods row is gone.
        db.exec(QStringLiteral("INSERT INTO gm (grid_id, merchandise_id) VALUES (1001, 1001009)"));
        db.exec(QStringLiteral("INSERT INTO ss (client_id, merchandise_id) VALUES (3, 1001009)"));
        const QStringList before = everything(db);
        QCOMPARE(int(endLease(db, 1002, Money::fromCents(500))), int(Result::Unpaid));
        QCOMPARE(int(endLease(db, 1001, Money::fromCents(6999))), int(Result::ChangedMeanwhile));
        QCOMPARE(int(endLease(db, 2999, Money())), int(Result::NoSuchLease));
        QCOMPARE(everything(db), before);

        QCOMPARE(int(endLease(db, 1001, Money::fromCents(7000))), int(Result::Done));
        // A grid's goods are found by number, from grid times 1000 up to 999 more, so the range
        // also covers the rows of 1001009, which has no goods row to lead to them. tempsale must
        // be empty altogether.
        for (const char* sql : {"SELECT count(*) FROM merchandise WHERE id BETWEEN 1001000 AND 1001999",
                                "SELECT count(*) FROM gm WHERE merchandise_id BETWEEN 1001000 AND 1001999",
                                "SELECT count(*) FROM ss WHERE merchandise_id BETWEEN 1001000 AND 1001999",
                                "SELECT count(*) FROM list WHERE merchandise_id BETWEEN 1001000 AND 1001999",
                                "SELECT count(*) FROM hire WHERE grid_id = 1001", "SELECT count(*) FROM tempsale"})
            QCOMPARE(count(db, QString::fromLatin1(sql)), 0);
        QCOMPARE(one(db, QStringLiteral("SELECT state FROM grid WHERE id = 1001")).toString(), QStringLiteral("未租"));
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM merchandise WHERE id = 1002001")), 1);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM list WHERE merchandise_id = 1002001")), 1);
        // A lease whose grid holds no goods ends too.
        QCOMPARE(int(endLease(db, 1003, Money())), int(Result::Done));
    }

    // Each refused move on its own, with the grid numbers, the extra rent and a statement that
    // prepares the store. The last four leave a single row in the range of 2999, each time in
    // another table: a new number must not fall on one that an old sale, owner, item or link still
    // uses.
    void moveRefusals_data()
    {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<QString>("rent");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("result");
        QTest::newRow("no lease") << qint64(2999) << qint64(3000) << "0" << "" << int(Result::NoSuchLease);
        QTest::newRow("own grid") << qint64(1001) << qint64(1001) << "0" << "" << int(Result::SameGrid);
        QTest::newRow("no grid") << qint64(1001) << qint64(4444) << "0" << "" << int(Result::NoSuchGrid);
        QTest::newRow("rented grid") << qint64(1001) << qint64(1004) << "0" << "" << int(Result::GridRented);
        QTest::newRow("leased grid") << qint64(1001) << qint64(1002) << "0" << "" << int(Result::GridRented);
        QTest::newRow("bad rent") << qint64(1001) << qint64(2999) << "1,5" << "" << int(Result::BadRent);
        QTest::newRow("old sale line") << qint64(1001) << qint64(2999) << "0"
                                       << "INSERT INTO list (list_id, order_id, merchandise_id) VALUES (2512310001, 1, 2999002)"
                                       << int(Result::RangeInUse);
        QTest::newRow("owner row") << qint64(1001) << qint64(2999) << "0"
                                   << "INSERT INTO ss (client_id, merchandise_id) VALUES (7, 2999998)" << int(Result::RangeInUse);
        QTest::newRow("goods") << qint64(1001) << qint64(2999) << "0"
                               << "INSERT INTO merchandise (id) VALUES (2999001)" << int(Result::RangeInUse);
        QTest::newRow("link") << qint64(1001) << qint64(2999) << "0"
                              << "INSERT INTO gm (grid_id, merchandise_id) VALUES (2999, 2999500)" << int(Result::RangeInUse);
    }
    void moveRefusals()
    {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(QString, rent);
        QFETCH(QString, setup);
        QFETCH(int, result);
        TestStore store;
        Db& db = store.db();
        fill(db);
        if (!setup.isEmpty())
            db.exec(setup);
        // Taken after the preparing statement, so that the row it adds is not seen as a trace of
        // the move.
        const QStringList before = everything(db);
        QCOMPARE(int(moveLease(db, {from, to, rent, true})), result);
        QCOMPARE(everything(db), before);
    }

    // A move gives the goods new numbers in the range of the new grid, counted from 1 in the order
    // of their old numbers: 1001003 becomes 2999001 and 1001007 becomes 2999002. Links, owners and
    // sale lines must follow with the same pairs, or they would point to goods that do not exist.
    void moveRenumbersTheGoodsWithEverythingTheyCarry()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        // Read through gm in the other order, and a link whose goods row is gone.
        db.exec(QStringLiteral("DELETE FROM gm WHERE merchandise_id = 1001003"));
        db.exec(QStringLiteral("INSERT INTO gm (grid_id, merchandise_id) VALUES (1001, 1001003), (1001, 1001009)"));
        QCOMPARE(int(moveLease(db, {1001, 2999, QStringLiteral("50"), false})), int(Result::Done));
        QCOMPARE(rows(db, QStringLiteral("SELECT id, \"name\", storage, sale, \"sum\", allsale, allsum FROM merchandise ORDER BY id")),
                 (QStringList{QStringLiteral("1002001|帽子|1|1|5|0|0"), QStringLiteral("2999001|围巾|5|3|30|10|100"),
                              QStringLiteral("2999002|手套|8|2|40||")}));
        // The link of 1001009 is gone: without a goods row it gets no new number.
        QCOMPARE(rows(db, QStringLiteral("SELECT grid_id, merchandise_id FROM gm ORDER BY merchandise_id")),
                 (QStringList{QStringLiteral("1002|1002001"), QStringLiteral("2999|2999001"), QStringLiteral("2999|2999002")}));
        QCOMPARE(rows(db, QStringLiteral("SELECT client_id, merchandise_id FROM ss ORDER BY merchandise_id")),
                 (QStringList{QStringLiteral("3|1002001"), QStringLiteral("3|2999001"), QStringLiteral("3|2999002")}));
        QCOMPARE(rows(db, QStringLiteral("SELECT order_id, merchandise_id FROM list ORDER BY list_id, order_id")),
                 (QStringList{QStringLiteral("1|2999001"), QStringLiteral("2|2999002"), QStringLiteral("1|1002001")}));
        QCOMPARE(rows(db, QStringLiteral("SELECT id, state FROM grid WHERE id IN (1001, 2999) ORDER BY id")),
                 (QStringList{QStringLiteral("1001|未租"), QStringLiteral("2999|已租")}));
        // The extra rent is added, 600 + 50 = 650, and the paid mark is the one passed in.
        // Merchant and end come from the old lease.
        const LeaseState s = *leaseOf(db, 2999);
        QCOMPARE(s.rent, 650.0);
        QVERIFY(!s.paid);
        QCOMPARE(s.merchant, 3);
        QCOMPARE(s.end, kEnd);
        QVERIFY(!leaseOf(db, 1001));
        // A lease without goods moves with its row and the grid states alone.
        QCOMPARE(int(moveLease(db, {1003, 1001, QStringLiteral("0"), true})), int(Result::Done));
        // 1001 was vacated by the first move and can take a lease again at once.
        QCOMPARE(leaseOf(db, 1001)->merchant, 7);
    }

    // The engine refuses one row midway: the whole operation is undone.
    void engineRefusalMidwayLeavesTheStore_data()
    {
        // Each row names the one write the engine is to refuse: the event, the table and the row
        // it applies to. The operation's own checks all pass, so the error comes out of the
        // writing itself, when part of the work may already be done.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("when");
        QTest::newRow("settle") << "settle" << "UPDATE" << "merchandise" << "NEW.id = 1001007";
        QTest::newRow("end") << "end" << "UPDATE" << "grid" << "NEW.id = 1001";
        QTest::newRow("end, goods") << "end" << "DELETE" << "merchandise" << "OLD.id = 1001007";
        QTest::newRow("move, second item") << "move" << "INSERT" << "merchandise" << "NEW.id = 2999002";
        QTest::newRow("move, lease") << "move" << "UPDATE" << "hire" << "NEW.grid_id = 2999";
    }
    void engineRefusalMidwayLeavesTheStore()
    {
        QFETCH(QString, operation);
        QFETCH(QString, event);
        QFETCH(QString, table);
        QFETCH(QString, when);
        TestStore store;
        Db& db = store.db();
        fill(db);
        // Set up before the snapshot, so that it is the same on both sides of the comparison.
        refuse(db, event, table, when);
        const QStringList before = everything(db);
        if (operation == QLatin1String("settle"))
            QVERIFY_THROWS_EXCEPTION(DbError, settle(db, 1001));
        else if (operation == QLatin1String("end"))
            QVERIFY_THROWS_EXCEPTION(DbError, endLease(db, 1001, Money::fromCents(7000)));
        else
            QVERIFY_THROWS_EXCEPTION(DbError, moveLease(db, {1001, 2999, QStringLiteral("10"), true}));
        // The error must not leave a transaction open, or the next operation on this connection
        // would run inside it.
        QVERIFY(!db.inTransaction());
        QCOMPARE(everything(db), before);
    }

    // Sales posted through the posting rule, settled between tickets: every
    // cent sold is either settled or in the open period.
    void settlementsKeepEveryCent()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        // Prices and discounts that do not come out in whole cents: 3 x 19.99 x 0.85 = 50.9745.
        // Rounding each line and rounding only a sum can give different totals, which the
        // comparison at the end would show.
        db.exec(QStringLiteral("UPDATE merchandise SET price = 0.10, storage = 1000 WHERE id = 1001003"));
        db.exec(QStringLiteral("UPDATE merchandise SET price = 19.99, storage = 1000, discount = 0.85 WHERE id = 1001007"));
        db.exec(QStringLiteral("DELETE FROM list"));
        // Starts from NULL and not from 0, so posting and settling both have to treat an empty
        // total as 0.
        db.exec(QStringLiteral("UPDATE merchandise SET sale = NULL, \"sum\" = NULL, allsale = NULL, allsum = NULL"));
        struct Sale { qint64 id; double price, amount, discount; };
        // Returns within a ticket: a settled period has nothing left to return.
        const QList<QList<Sale>> tickets = {{{1001003, 0.10, 7, 1}, {1001007, 19.99, 3, 0.85}, {1001007, 19.99, -1, 0.85}},
                                            {{1001003, 0.10, 13, 0.95}, {1001003, 0.10, -2, 0.95}, {1001007, 19.99, 1, 1}},
                                            {{1001003, 0.10, 1, 0.5}}};
        QDateTime now(QDate(2026, 2, 1), QTime(10, 0));
        for (const QList<Sale>& t : tickets) {
            SaleRules::Ticket ticket;
            ticket.operatorName = QStringLiteral("收银员");
            for (const Sale& s : t) {
                SaleRules::Line l{s.id, QStringLiteral("货"), QStringLiteral("件"), s.price, s.amount, s.discount,
                                  lineSubtotal(s.price, s.amount, s.discount)};
                ticket.lines << l;
            }
            // Settled after each ticket, so that the totals grow in three steps: 9, 12 and 1
            // pieces, 22 in all.
            QCOMPARE(int(SaleRules::post(db, ticket, now).outcome), int(SaleRules::Posted::Outcome::Stored));
            QCOMPARE(int(settle(db, 1001)), int(Result::Done));
            now = now.addSecs(60);
        }
        // The expected amount is worked out again from the stored lines. The query gives amount
        // before price, while lineSubtotal takes the price first, hence the indexes 1, 0, 2.
        Money lines;
        const ResultSet l = db.query(QStringLiteral("SELECT amount, price, discount FROM list"));
        for (int i = 0; i < l.rowCount(); ++i)
            lines = lines + lineSubtotal(l.number(i, 1), l.number(i, 0), l.number(i, 2));
        QCOMPARE(cents(db, QStringLiteral("SELECT sum(coalesce(allsum, 0) + coalesce(\"sum\", 0)) FROM merchandise"
                                          " WHERE id < 1002000")), lines);
        QCOMPARE(one(db, QStringLiteral("SELECT sum(allsale) FROM merchandise WHERE id < 1002000")).toDouble(),
                 one(db, QStringLiteral("SELECT sum(amount) FROM list")).toDouble());
        QCOMPARE(unsettledAmount(db, 1001), Money());
    }

    // Two moves onto one vacant grid: one wins, the other writes nothing.
    void twoMovesOntoOneGrid()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        // Every rent is marked paid, so that an unpaid rent cannot be what stops the second move.
        db.exec(QStringLiteral("UPDATE hire SET payed = '是'"));
        auto other = store.connectAgain();
        QCOMPARE(int(moveLease(db, {1001, 2999, QStringLiteral("0"), true})), int(Result::Done));
        const QStringList after = everything(db);
        QCOMPARE(int(moveLease(*other, {1003, 2999, QStringLiteral("0"), true})), int(Result::GridRented));
        QCOMPARE(everything(db), after);
    }
    // Two terminals: one posts tickets while the other settles the grid again
    // and again and then moves it. Every posted cent ends up on the moved
    // goods, and no sale line keeps an old number.
    void postingWhileSettlingAndMoving()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        db.exec(QStringLiteral("DELETE FROM list"));
        // Stock is far above what 400 tickets of at most 3 pieces can take, and the totals start
        // at 0, so that everything found at the end comes from this test's tickets.
        db.exec(QStringLiteral("UPDATE merchandise SET price = 19.99, storage = 100000, discount = 0.85,"
                               " sale = 0, \"sum\" = 0, allsale = 0, allsum = 0"));
        // A connection for each side: cashier is used only by the thread, office only by the loop
        // and the move below, and db reads the store after the thread has ended.
        auto cashier = store.connectAgain();
        auto office = store.connectAgain();
        // Shared between the two threads, hence atomic: moved tells the cashier to stop, posted
        // tells the office that enough tickets got through.
        std::atomic<bool> moved = false;
        std::atomic<int> posted = 0;
        std::thread sales([&] {
            QDateTime now(QDate(2026, 2, 1), QTime(9, 0));
            for (int i = 0; i < 400 && !moved; ++i) {
                SaleRules::Ticket t;
                t.operatorName = QStringLiteral("收银员");
                const qint64 id = i % 2 ? 1001003 : 1001007;
                const double amount = 1 + i % 3;
                t.lines << SaleRules::Line{id, QStringLiteral("货"), QStringLiteral("件"), 19.99, amount, 0.85,
                                           lineSubtotal(19.99, amount, 0.85)};
                // The error has to be caught here: an exception that leaves a thread's function
                // ends the whole program.
                try {
                    if (SaleRules::post(*cashier, t, now.addSecs(i)).outcome == SaleRules::Posted::Outcome::Stored)
                        ++posted;
                } catch (const DbError&) {
                    // the store was busy past the wait: the ticket is not stored
                }
            }
        });
        // At least 20 settlements, and on until 10 tickets are in, so that the two sides really
        // overlap; the limit of 100000 ends the loop even when no ticket gets through. A
        // settlement that fails with a DbError is passed over, as the next one picks up its
        // amounts.
        for (int i = 0; (i < 20 || posted < 10) && i < 100000; ++i) {
            try {
                settle(*office, 1001);
            } catch (const DbError&) {
            }
        }
        QCOMPARE(int(moveLease(*office, {1001, 2999, QStringLiteral("0"), true})), int(Result::Done));
        // Set after the move, so the cashier may still try the old numbers for a moment.
        moved = true;
        sales.join();
        QVERIFY(posted > 0);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM list WHERE merchandise_id < 2999000")), 0);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM list")), qint64(posted));
        Money lines;
        const ResultSet l = db.query(QStringLiteral("SELECT amount, price, discount FROM list"));
        for (int i = 0; i < l.rowCount(); ++i)
            lines = lines + lineSubtotal(l.number(i, 1), l.number(i, 0), l.number(i, 2));
        // Settled and open amounts together, since tickets posted after the last settlement are
        // still open.
        QCOMPARE(cents(db, QStringLiteral("SELECT sum(coalesce(allsum, 0) + coalesce(\"sum\", 0)) FROM merchandise"
                                          " WHERE id BETWEEN 2999001 AND 2999998")), lines);
    }
    // The termination question named the unsettled amount; a ticket posted
    // on another terminal before the answer makes the termination refuse.
    void ticketPostedWhileAskingStopsTheEnd()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        // 70.00 in the fixture; the ticket of one piece at 10 below makes it 80.00.
        const Money shown = unsettledAmount(db, 1001);
        auto cashier = store.connectAgain();
        SaleRules::Ticket t;
        t.operatorName = QStringLiteral("收银员");
        t.lines << SaleRules::Line{1001003, QStringLiteral("围巾"), QStringLiteral("件"), 10, 1, 1, lineSubtotal(10, 1, 1)};
        QCOMPARE(int(SaleRules::post(*cashier, t, QDateTime(QDate(2026, 2, 1), QTime(9, 0))).outcome),
                 int(SaleRules::Posted::Outcome::Stored));
        const QStringList before = everything(db);
        QCOMPARE(int(endLease(db, 1001, shown)), int(Result::ChangedMeanwhile));
        QCOMPARE(everything(db), before);
        QCOMPARE(int(endLease(db, 1001, unsettledAmount(db, 1001))), int(Result::Done));
    }
};

TESSELLA_TEST_MAIN(TestLeaseRules)
#include "tst_leaserules.moc"
