// tessella-test: both-backends
#include "merchants/hirerules.h"
#include "merchants/merchantrules.h"
#include "support/leasefixture.h"
#include "support/tablecount.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include <QThread>
#include <thread>

namespace {
// Inserts the row directly instead of going through registerMerchant, so a test can store numbers
// the rules would not hand out, such as 0 or -5. The card is derived from the number, ID3 for
// merchant 3, which lets a test tell whose row it got back.
void addMerchant(Db& db, qint64 id, const QString& name = QStringLiteral("m"))
{
    db.exec(QStringLiteral("INSERT INTO client (id, \"name\", idcard) VALUES (?, ?, ?)"), {id, name, QStringLiteral("ID") + QString::number(id)});
}

// The area comes from integer division of the grid number, so 1001 lies in area 1. The price of
// 300 differs from the rent of 450.5 used by lease(), so a stored rent can be traced to the lease
// and not to the grid.
void addGrid(Db& db, int id, const QString& state = QStringLiteral("未租"))
{
    db.exec(QStringLiteral("INSERT INTO grid (id, \"where\", price, state, standard) VALUES (?, ?, 300, ?, '')"), {id, id / 1000, state});
}

// Leases without their merchant.
qint64 orphanLeases(Db& db)
{
    // With an empty client table NOT IN holds for any lease, so the count also works after the
    // last merchant has been deleted.
    return db.query(QStringLiteral("SELECT count(*) FROM hire WHERE client_id NOT IN (SELECT id FROM client)")).scalar().toLongLong();
}

// A lease valid in itself, so a refusal has to come from the grid or the merchant. The three dates
// differ, which makes swapped date columns show up when the row is read back.
HireRules::Lease lease(qint64 grid, qint64 merchant)
{
    HireRules::Lease l;
    l.grid = grid;
    l.merchant = merchant;
    l.rent = 450.5;
    l.paid = true;
    l.entered = QDate(2024, 3, 1);
    l.start = QDate(2024, 3, 2);
    l.end = QDate(2024, 6, 1);
    return l;
}
}

// Checks the merchant and lease rules directly on the database, without a window. Each test, and
// each data row, builds its own TestStore, so numbers and counts start from known contents. Where
// two terminals matter, connectAgain() gives a second connection to the same store. Refusals are
// checked twice over: by the value returned and by the rows left in the tables.
class TestMerchantRules : public QObject {
    Q_OBJECT
private slots:
    void smallestFreeNumber_data()
    {
        QTest::addColumn<QList<qint64>>("used");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("empty") << QList<qint64>{} << qint64(1);
        QTest::newRow("gap at 3") << QList<qint64>{1, 2, 4} << qint64(3);
        QTest::newRow("1 free") << QList<qint64>{2, 3} << qint64(1);
        QTest::newRow("after the last") << QList<qint64>{1, 2, 3} << qint64(4);
        // Numbers below 1 may be in the table but play no part in the search: 1 is used, so 2 is
        // next.
        QTest::newRow("zero and negatives ignored") << QList<qint64>{-5, 0, 1} << qint64(2);
        // Taking the highest number plus one would give 99999 here. The expected 3 shows that gaps
        // are filled first.
        QTest::newRow("top free") << QList<qint64>{1, 2, 99998} << qint64(3);
    }
    void smallestFreeNumber()
    {
        QFETCH(QList<qint64>, used);
        QFETCH(qint64, expected);
        TestStore store;
        for (qint64 id : used)
            addMerchant(store.db(), id);
        QCOMPARE(MerchantRules::smallestFreeNumber(store.db()), std::optional<qint64>(expected));
    }

    void noNumberWhenAllAreUsed()
    {
        TestStore store;
        Db& db = store.db();
        // Fills the table in a single statement. The recursion adds one while i is below the bound
        // limit, so the last row is the limit itself and no number from 1 up to it stays free.
        db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)"
                               " INSERT INTO client (id) SELECT i FROM n"),
                {MerchantRules::kMaxMerchantNumber});
        QCOMPARE(MerchantRules::smallestFreeNumber(db), std::nullopt);
        // One freed number is enough for the search to succeed again, even right at the end of the
        // range.
        db.exec(QStringLiteral("DELETE FROM client WHERE id = 99999"));
        QCOMPARE(MerchantRules::smallestFreeNumber(db), std::optional<qint64>(99999));
    }

    // A card is judged by its length: 15 or 18 characters pass, and the lengths just beside them,
    // 16, 17 and 19, do not. The 18-character sample ends in X, so a rule for digits alone would
    // refuse it.
    void idCard_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("valid");
        // The card is optional, so an empty one counts as valid.
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("15") << QStringLiteral("123456789012345") << true;
        QTest::newRow("18") << QStringLiteral("12345678901234567X") << true;
        QTest::newRow("16") << QStringLiteral("1234567890123456") << false;
        QTest::newRow("17") << QStringLiteral("12345678901234567") << false;
        QTest::newRow("19") << QStringLiteral("1234567890123456789") << false;
    }
    void idCard()
    {
        QFETCH(QString, card);
        QFETCH(bool, valid);
        QCOMPARE(MerchantRules::validIdCard(card), valid);
    }

    // Name, telephone and address carry outer blanks and the memo a final line break, all of which
    // must be gone from the stored row. The line break inside the memo has to stay.
    void registerStoresTrimmedTexts()
    {
        TestStore store;
        MerchantRules::Merchant m;
        m.id = 7;
        m.name = QStringLiteral("  张三 ");
        m.idCard = QStringLiteral("123456789012345");
        m.tel = QStringLiteral(" 010-1234 ");
        m.mobile = QStringLiteral("13800000000");
        m.postalCode = QStringLiteral("100000");
        m.address = QStringLiteral(" 北京 ");
        m.email = QStringLiteral("a@b.com");
        m.memo = QStringLiteral("第一行\n第二行\n");
        QCOMPARE(MerchantRules::registerMerchant(store.db(), m), MerchantRules::Registration::Stored);
        const ResultSet r = store.db().query(QStringLiteral("SELECT * FROM client"));
        QCOMPARE(r.rowCount(), 1);
        QCOMPARE(r.integer(0, QStringLiteral("id")), 7);
        QCOMPARE(r.text(0, QStringLiteral("name")), QStringLiteral("张三"));
        // The window's test asks for this column as idcard; both spellings have to find it.
        QCOMPARE(r.text(0, QStringLiteral("IDcard")), QStringLiteral("123456789012345"));
        QCOMPARE(r.text(0, QStringLiteral("tel")), QStringLiteral("010-1234"));
        QCOMPARE(r.text(0, QStringLiteral("mobile")), QStringLiteral("13800000000"));
        QCOMPARE(r.text(0, QStringLiteral("postalcode")), QStringLiteral("100000"));
        QCOMPARE(r.text(0, QStringLiteral("address")), QStringLiteral("北京"));
        QCOMPARE(r.text(0, QStringLiteral("email")), QStringLiteral("a@b.com"));
        QCOMPARE(r.text(0, QStringLiteral("memotxt")), QStringLiteral("第一行\n第二行"));
    }

    // Two terminals offered the same number: the second one's row is refused
    // and nothing of it is stored, whether the check or the unique key catches it.
    void secondTerminalGetsNumberTaken()
    {
        TestStore store;
        Db& first = store.db();
        auto second = store.connectAgain();
        // Looking up a number reserves nothing: both connections are offered 1. Only registering
        // decides who gets it.
        QCOMPARE(MerchantRules::smallestFreeNumber(first), std::optional<qint64>(1));
        QCOMPARE(MerchantRules::smallestFreeNumber(*second), std::optional<qint64>(1));
        MerchantRules::Merchant a;
        a.id = 1;
        a.name = QStringLiteral("甲");
        MerchantRules::Merchant b = a;
        b.name = QStringLiteral("乙");
        QCOMPARE(MerchantRules::registerMerchant(first, a), MerchantRules::Registration::Stored);
        QCOMPARE(MerchantRules::registerMerchant(*second, b), MerchantRules::Registration::NumberTaken);
        QCOMPARE(count(first, QStringLiteral("client")), 1);
        QCOMPARE(first.query(QStringLiteral("SELECT \"name\" FROM client")).scalar().toString(), QStringLiteral("甲"));
        // The refused terminal sees the other's row at once and is offered the next number, so it
        // can try again.
        QCOMPARE(MerchantRules::smallestFreeNumber(*second), std::optional<qint64>(2));
    }

    // Two merchants may share a name. The lookup by name then returns the one with the lower
    // number, 3 and not 9, and matches the text exactly, so a trailing blank finds nobody.
    void merchantLookups()
    {
        TestStore store;
        Db& db = store.db();
        addMerchant(db, 3, QStringLiteral("王五"));
        addMerchant(db, 9, QStringLiteral("王五"));
        const auto byNumber = HireRules::merchantByNumber(db, 3);
        // QVERIFY leaves the test on failure, so an empty result is not dereferenced below.
        QVERIFY(byNumber);
        QCOMPARE(byNumber->name, QStringLiteral("王五"));
        QCOMPARE(byNumber->idCard, QStringLiteral("ID3"));
        QVERIFY(!HireRules::merchantByNumber(db, 4));
        const auto byName = HireRules::merchantByName(db, QStringLiteral("王五"));
        QVERIFY(byName);
        QCOMPARE(byName->id, 3);
        QVERIFY(!HireRules::merchantByName(db, QStringLiteral("王六")));
        QVERIFY(!HireRules::merchantByName(db, QStringLiteral("王五 ")));
    }

    // The end has to lie after the start; a lease that ends on its first day is refused. One day
    // is enough, here from 28 to 29 February of a leap year.
    void period()
    {
        const QDate d(2024, 2, 28);
        QVERIFY(!HireRules::validPeriod(d, d));
        QVERIFY(!HireRules::validPeriod(d, d.addDays(-1)));
        QVERIFY(HireRules::validPeriod(d, d.addDays(1)));
    }

    // Renting writes two tables, the lease row in hire and the state in grid, and both have to
    // agree afterwards. The second grid is there to show that just the rented one changes state.
    void rentWritesLeaseAndState()
    {
        TestStore store;
        Db& db = store.db();
        addMerchant(db, 3);
        addGrid(db, 1001);
        addGrid(db, 1002);
        QCOMPARE(HireRules::rentGrid(db, lease(1001, 3)), HireRules::LeaseResult::Stored);
        const ResultSet h = db.query(QStringLiteral("SELECT * FROM hire"));
        QCOMPARE(h.rowCount(), 1);
        QCOMPARE(h.integer(0, QStringLiteral("grid_id")), 1001);
        QCOMPARE(h.integer(0, QStringLiteral("client_id")), 3);
        QCOMPARE(h.number(0, QStringLiteral("rent")), 450.5);
        // The flag is stored as text, 是 for paid and 否 for unpaid; the second lease below covers
        // the other value.
        QCOMPARE(h.text(0, QStringLiteral("payed")), QStringLiteral("是"));
        QCOMPARE(h.date(0, QStringLiteral("do_date")), QDate(2024, 3, 1));
        QCOMPARE(h.date(0, QStringLiteral("in_date")), QDate(2024, 3, 2));
        QCOMPARE(h.date(0, QStringLiteral("out_date")), QDate(2024, 6, 1));
        const ResultSet g = db.query(QStringLiteral("SELECT id, state FROM grid ORDER BY id"));
        QCOMPARE(g.text(0, QStringLiteral("state")), QStringLiteral("已租"));
        QCOMPARE(g.text(1, QStringLiteral("state")), QStringLiteral("未租"));

        // The same merchant takes a second grid, so holding one lease is no reason for refusal.
        HireRules::Lease unpaid = lease(1002, 3);
        unpaid.paid = false;
        QCOMPARE(HireRules::rentGrid(db, unpaid), HireRules::LeaseResult::Stored);
        QCOMPARE(db.query(QStringLiteral("SELECT payed FROM hire WHERE grid_id = 1002")).scalar().toString(), QStringLiteral("否"));
    }

    void refusedLeasesWriteNothing_data()
    {
        QTest::addColumn<qint64>("grid");
        QTest::addColumn<qint64>("merchant");
        QTest::addColumn<HireRules::LeaseResult>("result");
        // Each row has a single thing wrong: the unknown and the rented grid come with the
        // existing merchant 3, the unknown merchant with the vacant grid 1001. The expected result
        // therefore does not depend on the order of the checks.
        QTest::newRow("missing grid") << qint64(1009) << qint64(3) << HireRules::LeaseResult::NoSuchGrid;
        QTest::newRow("rented grid") << qint64(1002) << qint64(3) << HireRules::LeaseResult::GridRented;
        QTest::newRow("missing merchant") << qint64(1001) << qint64(4) << HireRules::LeaseResult::NoSuchMerchant;
    }
    void refusedLeasesWriteNothing()
    {
        QFETCH(qint64, grid);
        QFETCH(qint64, merchant);
        QFETCH(HireRules::LeaseResult, result);
        TestStore store;
        Db& db = store.db();
        addMerchant(db, 3);
        addGrid(db, 1001);
        addGrid(db, 1002, QStringLiteral("已租"));
        QCOMPARE(HireRules::rentGrid(db, lease(grid, merchant)), result);
        QCOMPARE(count(db, QStringLiteral("hire")), 0);
        // Grid 1002 was inserted as rented, so the one vacant grid is 1001. For the unknown
        // merchant this shows that its state was not changed before the refusal.
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM grid WHERE state = '未租'")).scalar().toLongLong(), 1);
    }

    // A grid rented from another terminal after this one listed it.
    void secondTerminalCannotRentTheSameGrid()
    {
        TestStore store;
        Db& first = store.db();
        addMerchant(first, 3);
        addMerchant(first, 4);
        addGrid(first, 1001);
        auto second = store.connectAgain();
        QCOMPARE(HireRules::rentGrid(first, lease(1001, 3)), HireRules::LeaseResult::Stored);
        // The merchant differs from the first lease, so it is the state of the grid, read again
        // when renting, that refuses this one.
        QCOMPARE(HireRules::rentGrid(*second, lease(1001, 4)), HireRules::LeaseResult::GridRented);
        QCOMPARE(count(first, QStringLiteral("hire")), 1);
    }

    void changeStoresTrimmedDetails()
    {
        TestStore store;
        Db& db = store.db();
        addMerchant(db, 3, QStringLiteral("张三"));
        addMerchant(db, 4, QStringLiteral("李四"));
        MerchantRules::Merchant m;
        m.id = 3;
        m.name = QStringLiteral(" 张三丰 ");
        m.idCard = QStringLiteral(" 123456789012345 ");
        m.tel = QStringLiteral("010-1");
        m.mobile = QStringLiteral(" 139 ");
        m.postalCode = QStringLiteral("100000");
        m.address = QStringLiteral(" 武当山 ");
        m.email = QStringLiteral("z@wudang.com ");
        m.memo = QStringLiteral("\n太极\n");
        QVERIFY(MerchantRules::changeMerchant(db, m));
        // Fields are joined in column order. Merchant 4 was inserted without contact details,
        // hence its run of empty fields; his unchanged row shows that the update was confined to
        // number 3.
        QCOMPARE(LeaseFixture::rows(db, QStringLiteral("SELECT * FROM client ORDER BY id")),
                 QStringList({QStringLiteral("3|张三丰|123456789012345|010-1|139|100000|武当山|z@wudang.com|太极"),
                              QStringLiteral("4|李四|ID4||||||")}));
        // The same details under an unknown number: the change reports false and does not turn
        // into an insert.
        m.id = 5;
        QVERIFY(!MerchantRules::changeMerchant(db, m));
        QCOMPARE(count(db, QStringLiteral("client")), 2);
    }

    void deletion_data()
    {
        QTest::addColumn<qint64>("merchant");
        QTest::addColumn<MerchantRules::Deletion>("result");
        QTest::newRow("free") << qint64(7) << MerchantRules::Deletion::Deleted;
        QTest::newRow("leasing") << qint64(3) << MerchantRules::Deletion::HasLease;
        QTest::newRow("owning goods") << qint64(5) << MerchantRules::Deletion::OwnsGoods;
        QTest::newRow("unknown") << qint64(8) << MerchantRules::Deletion::NoSuchMerchant;
    }
    // Merchant 3 leases a grid, 5 still owns goods, 7 neither.
    void deletion()
    {
        QFETCH(qint64, merchant);
        QFETCH(MerchantRules::Deletion, result);
        TestStore store;
        Db& db = store.db();
        for (qint64 id : {3, 5, 7})
            addMerchant(db, id);
        addGrid(db, 1001);
        QCOMPARE(HireRules::rentGrid(db, lease(1001, 3)), HireRules::LeaseResult::Stored);
        // Ownership is recorded by this row alone; no goods with that number are inserted, and the
        // deletion must still be refused.
        db.exec(QStringLiteral("INSERT INTO ss (client_id, merchandise_id) VALUES (5, 1002001)"));
        const QString clients = QStringLiteral("SELECT id FROM client ORDER BY id");
        const QStringList before = LeaseFixture::rows(db, clients);
        QCOMPARE(MerchantRules::deleteMerchant(db, merchant), result);
        // The expected list is derived from the one before: 3, 5, 7 becomes 3, 5 when merchant 7
        // goes, and stays as it was for the three refusals.
        QStringList after = before;
        if (result == MerchantRules::Deletion::Deleted)
            after.removeAll(QString::number(merchant));
        QCOMPARE(LeaseFixture::rows(db, clients), after);
        // In no case may the deletion take the lease or the ownership row with it.
        QCOMPARE(count(db, QStringLiteral("hire")), 1);
        QCOMPARE(count(db, QStringLiteral("ss")), 1);
        // Holds for the refusals too: returning early must not leave a transaction open on the
        // connection.
        QVERIFY(!db.inTransaction());
    }

    void leaseAndDeletionAtOnce_data()
    {
        QTest::addColumn<bool>("leaseFirst");
        QTest::newRow("lease first") << true;
        QTest::newRow("deletion first") << false;
    }
    // One terminal leases to merchant 3 while another deletes him: whichever
    // holds his row first wins, the other waits and then refuses, and no
    // lease is left without its merchant.
    void leaseAndDeletionAtOnce()
    {
        QFETCH(bool, leaseFirst);
        TestStore store;
        Db& db = store.db();
        addMerchant(db, 3);
        addGrid(db, 1001);
        auto other = store.connectAgain();
        // The two connections swap roles with the data row, so each rule is tried once as the
        // holder of the row and once as the one that waits.
        Db& first = leaseFirst ? *other : db;
        Db& second = leaseFirst ? db : *other;

        // The outer transaction keeps the merchant's row held after the rule has returned. Without
        // it the first step would already be committed and the second would have nothing to wait
        // for. It sits in a pointer so that it can be ended before the join.
        auto open = std::make_unique<Transaction>(first);
        if (leaseFirst)
            QCOMPARE(HireRules::rentGrid(first, lease(1001, 3)), HireRules::LeaseResult::Stored);
        else
            QCOMPARE(MerchantRules::deleteMerchant(first, 3), MerchantRules::Deletion::Deleted);

        // One of the two is filled in each run; the optional tells "not reached" from a real
        // result.
        std::optional<HireRules::LeaseResult> leased;
        std::optional<MerchantRules::Deletion> deleted;
        QString error;
        // An exception leaving the thread function would end the program, so a database error is
        // kept as text and checked after the join. No QCOMPARE may stand between here and the
        // join: its early return would destroy a thread still running, which also ends the
        // program.
        std::thread waiting([&] {
            try {
                if (leaseFirst)
                    deleted = MerchantRules::deleteMerchant(second, 3);
                else
                    leased = HireRules::rentGrid(second, lease(1001, 3));
            } catch (const DbError& e) {
                error = e.text();
            }
        });
        // Gives the thread time to reach the held row. Should it start later, it finds the
        // committed change and the same results are expected.
        QThread::msleep(300);
        // Has to come before the join. The thread waits for this transaction, so joining first
        // would leave both waiting for each other.
        open->commit();
        open.reset();
        waiting.join();
        // A lock timeout or a deadlock reported by the database fails here; the loser has to wait
        // and refuse, not break off with an error.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        if (leaseFirst) {
            QCOMPARE(deleted, std::optional(MerchantRules::Deletion::HasLease));
            QCOMPARE(count(db, QStringLiteral("client")), 1);
            QCOMPARE(count(db, QStringLiteral("hire")), 1);
        } else {
            QCOMPARE(leased, std::optional(HireRules::LeaseResult::NoSuchMerchant));
            QCOMPARE(count(db, QStringLiteral("client")), 0);
            QCOMPARE(count(db, QStringLiteral("hire")), 0);
            // The refused lease must not have marked the grid as rented.
            QCOMPARE(db.query(QStringLiteral("SELECT state FROM grid")).scalar().toString(), QStringLiteral("未租"));
        }
        QCOMPARE(orphanLeases(db), 0);
    }
};

TESSELLA_TEST_MAIN(TestMerchantRules)
#include "tst_merchantrules.moc"
