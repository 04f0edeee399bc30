// tessella-test: both-backends
#include "grids/gridedit.h"
#include "grids/gridlists.h"
#include "merchants/hirerules.h"
#include "support/leasefixture.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include <thread>

using namespace GridRules;

namespace {
// Grids of areas 1 and 2; 1002 and 2003 leased to merchant 3, 1004 marked
// rented without a lease, goods numbered in 1003's range without a link,
// goods linked to 2002 without a number in its range.
void fill(Db& db)
{
    // Merchant 7 has no lease here, which leaves it free to be the second tenant in the tests that
    // write leases of their own.
    db.exec(QStringLiteral("INSERT INTO client (id, \"name\", tel, mobile) VALUES (3, '张三', '010-1', '139'), (7, '李四', '', '')"));
    // The area is the first digit of the grid number. Five of the eight grids are marked 未租: 1001,
    // 1003, 2001, 2002 and 2004; the vacant list starts from these.
    db.exec(QStringLiteral("INSERT INTO grid (id, \"where\", price, state, standard) VALUES"
                           " (1001, 1, 300, '未租', '小'), (1002, 1, 250.5, '已租', ''), (1003, 1, 300, '未租', ''),"
                           " (1004, 1, 300, '已租', ''), (2001, 2, 200, '未租', '大号'), (2002, 2, 350, '未租', '中'),"
                           " (2003, 2, 100, '已租', '大号'), (2004, 2, 300, '未租', '')"));
    // The grid and the three dates are placeholders; merchant and rent are the same for both
    // leases.
    const QString hire = QStringLiteral("INSERT INTO hire (grid_id, client_id, rent, payed, do_date, in_date, out_date)"
                                        " VALUES (?, 3, 300, '是', ?, ?, ?)");
    const QDate d(2026, 1, 1);
    db.exec(hire, {1002, d, d, d.addMonths(1)});
    db.exec(hire, {2003, d, d, d.addMonths(1)});
    // 1003001 is grid 1003 followed by three digits. No link row goes with it, so the number alone
    // has to tie the goods to the grid.
    db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\") VALUES (1003001, '帽子')"));
    // The opposite case: a link to grid 2002 whose goods number 9 says nothing about the grid.
    db.exec(QStringLiteral("INSERT INTO gm (grid_id, merchandise_id) VALUES (2002, 9)"));
}

QStringList grids(Db& db)
{
    // Each row becomes one text with its columns joined by |, such as 1005|1|320|未租|角落; the order
    // by id keeps the lists comparable.
    return LeaseFixture::rows(db, QStringLiteral("SELECT id, \"where\", price, state, standard FROM grid ORDER BY id"));
}

QStringList ids(Db& db, const BoundSql& s)
{
    const ResultSet r = db.query(s.sql, s.params);
    QStringList out;
    // Takes the id column by name, so its position in the list statement does not matter. The
    // result is sorted as text, so callers compare which grids were found and not their order.
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.displayText(i, r.columnIndex(QStringLiteral("id")));
    out.sort();
    return out;
}

Cond::Condition cond(int field, const QString& op, const QString& v1, const QString& v2 = {})
{
    // `field` is a position in vacantFields(): the tests use 1 for the area, 2 for the price and 3
    // for the standard. The second value matters to operators such as between.
    return {vacantFields()[field], op, v1, v2};
}
} // namespace

// Covers the grid rules without a window: reading typed text, adding, changing and deleting grids,
// two connections working at once, and the lists of vacant grids and expiring leases.
class TestGridEdit : public QObject {
    Q_OBJECT
private slots:
    void typedText()
    {
        QCOMPARE(checkNewNumber(QStringLiteral("1005")), NumberCheck::Ok);
        // Spaces around the number are ignored and a leading zero is allowed; addChangeDelete
        // shows that 0123 is stored as 123.
        QCOMPARE(checkNewNumber(QStringLiteral(" 0123 ")), NumberCheck::Ok);
        QCOMPARE(checkNewNumber(QStringLiteral("  ")), NumberCheck::Empty);
        // The signed texts are four characters long but not four digits. The last one is written
        // in full-width digits, which Unicode counts as digits, so a check by character class
        // alone would let it through.
        for (const char* bad : {"105", "10055", "1a05", "+123", "-123", "１００５"})
            QCOMPARE(checkNewNumber(QString::fromUtf8(bad)), NumberCheck::NotFourDigits);

        QCOMPARE(readRent(QStringLiteral(" 350.5 ")), std::optional<double>(350.5));
        QCOMPARE(readRent(QStringLiteral(".5")), std::optional<double>(0.5));
        QCOMPARE(readRent(QStringLiteral("300.")), std::optional<double>(300));
        for (const char* bad : {"1.2.3", "", ".", "1e3", "-5", "3 00", "inf", "nan"})
            QVERIFY2(!readRent(QString::fromLatin1(bad)), bad);
        // 400 nines are well formed but beyond the range of a double, which ends near 1.8e308.
        QVERIFY(!readRent(QString(400, QLatin1Char('9'))));

        // The shortest form reads back as the very value stored.
        for (double v : {350.5, 300.0, 0.1 + 0.2, 1.0 / 3, 123456789.125})
            QCOMPARE(*readRent(rentText(v)), v);
        // No padding with zeros: 350.5 keeps one decimal and 300 has no decimal point.
        QCOMPARE(rentText(350.5), QStringLiteral("350.5"));
        QCOMPARE(rentText(300), QStringLiteral("300"));

        QCOMPARE(readDays(QStringLiteral(" 31 ")), std::optional<qint64>(31));
        // 99999 is the largest number of days taken; 100000, with its sixth digit, is among the
        // refused texts below.
        QCOMPARE(readDays(QStringLiteral("99999")), std::optional<qint64>(99999));
        for (const char* bad : {"", "100000", "-10", "3.5", "3 or 1=1", "1; delete from hire", "0x10"})
            QVERIFY2(!readDays(QString::fromLatin1(bad)), bad);
    }

    void addChangeDelete()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        // The area is worked out from the number and the spaces around the standard are dropped,
        // so the row reads 1005|1|320|未租|角落.
        QCOMPARE(addGrid(db, {QStringLiteral("1005"), 320.0, QStringLiteral(" 角落 ")}), Added::Stored);
        // Given another price on purpose: the row read back below still says 320, so the refused
        // addition changed nothing.
        QCOMPARE(addGrid(db, {QStringLiteral("1005"), 1.0, QString()}), Added::NumberTaken);
        // Without a rent the price stays empty. The number is stored as 123 and its area is 0, the
        // leading digit of 0123.
        QCOMPARE(addGrid(db, {QStringLiteral("0123"), std::nullopt, QString()}), Added::Stored);
        QCOMPARE(LeaseFixture::rows(db, QStringLiteral("SELECT id, \"where\", price, state, standard FROM grid"
                                                       " WHERE id IN (123, 1005) ORDER BY id")),
                 (QStringList{QStringLiteral("123|0||未租|"), QStringLiteral("1005|1|320|未租|角落")}));

        // Price and standard are replaced, while area and state stay as fill() wrote them.
        QCOMPARE(changeGrid(db, 1001, 350.5, QStringLiteral("大")), Changed::Stored);
        QCOMPARE(changeGrid(db, 9999, 1, QString()), Changed::NotFound);
        QCOMPARE(LeaseFixture::rows(db, QStringLiteral("SELECT id, \"where\", price, state, standard FROM grid WHERE id = 1001")),
                 QStringList{QStringLiteral("1001|1|350.5|未租|大")});
    }

    void deletionRefusedWhileAnythingIsTied_data()
    {
        QTest::addColumn<qint64>("grid");
        // Each row below blocks the deletion for a different reason; the last names a grid that
        // does not exist, which gets the same answer.
        QTest::newRow("leased") << qint64(1002);
        QTest::newRow("marked rented") << qint64(1004);
        QTest::newRow("goods numbered in its range") << qint64(1003);
        QTest::newRow("goods linked") << qint64(2002);
        QTest::newRow("unknown") << qint64(1009);
    }
    void deletionRefusedWhileAnythingIsTied()
    {
        QFETCH(qint64, grid);
        TestStore store;
        Db& db = store.db();
        fill(db);
        // The grid rows are added to what LeaseFixture::everything returns, so a refusal that
        // still altered a grid would be noticed.
        const QStringList before = LeaseFixture::everything(db) + grids(db);
        QCOMPARE(deleteGrid(db, grid), Deleted::Refused);
        QCOMPARE(LeaseFixture::everything(db) + grids(db), before);
    }
    void deletionOfAFreeGrid()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        // Goods of grid 10010 lie above 1001's range.
        db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\") VALUES (10010001, '鞋'), (1001999, '袜')"));
        QCOMPARE(deleteGrid(db, 1001), Deleted::Deleted);
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM grid WHERE id = 1001")).scalar().toInt(), 0);
        // fill() adds eight grids, so one deletion leaves seven.
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM grid")).scalar().toInt(), 7);
    }

    // A lease written on another terminal while the deletion runs: whichever
    // comes first, no lease is left without its grid.
    void leaseWrittenWhileDeleting()
    {
        // Grid 1001 is free in fill(), so either side can succeed when it comes first. Both halves
        // of the test use this lease.
        const HireRules::Lease lease{1001, 7, 300, true, QDate(2026, 1, 1), QDate(2026, 1, 1), QDate(2026, 2, 1)};
        // Counts leases whose grid no longer exists; both orders have to end with 0.
        const QString orphans = QStringLiteral("SELECT count(*) FROM hire WHERE grid_id NOT IN (SELECT id FROM grid)");
        {   // the lease first, still uncommitted when the deletion starts
            TestStore store;
            Db& db = store.db();
            fill(db);
            // A second connection to the same store stands for the other terminal, with a
            // transaction of its own.
            auto other = store.connectAgain();
            other->begin();
            QCOMPARE(HireRules::rentGrid(*other, lease), HireRules::LeaseResult::Stored);
            // Starts as the outcome that must not happen. If deleteGrid throws, the value stays
            // Deleted and the comparison below fails.
            Deleted result = Deleted::Deleted;
            // While the thread runs it is the sole user of `db`; the main thread works on `other`
            // and returns to `db` after join().
            std::thread office([&] {
                try {
                    result = deleteGrid(db, 1001);
                } catch (const DbError&) {
                }
            });
            // Gives the deletion time to run into the open lease. Should the thread start late,
            // the lease is already committed and the answer is still Refused.
            QTest::qWait(300);
            // The commit has to come before join(): a deletion waiting for this transaction could
            // not finish otherwise.
            other->commit();
            office.join();
            QCOMPARE(result, Deleted::Refused);
            QCOMPARE(db.query(orphans).scalar().toInt(), 0);
            QCOMPARE(db.query(QStringLiteral("SELECT client_id FROM hire WHERE grid_id = 1001")).scalar().toInt(), 7);
        }
        {   // the deletion first, still uncommitted when the lease is written
            TestStore store;
            Db& db = store.db();
            fill(db);
            auto other = store.connectAgain();
            // The outer transaction keeps the deletion uncommitted until the commit below, while
            // the lease is being attempted.
            db.begin();
            QCOMPARE(deleteGrid(db, 1001), Deleted::Deleted);
            // Starts as Stored, the outcome ruled out below, so only an answer from rentGrid or a
            // DbError can make the check pass.
            HireRules::LeaseResult result = HireRules::LeaseResult::Stored;
            std::thread desk([&] {
                try {
                    result = HireRules::rentGrid(*other, lease);
                } catch (const DbError&) {
                    result = HireRules::LeaseResult::GridRented; // the store refused it
                }
            });
            QTest::qWait(300);
            db.commit();
            desk.join();
            // Any refusal will do, since the lease may be turned down by the rule or by an error
            // from the store.
            QVERIFY(result != HireRules::LeaseResult::Stored);
            QCOMPARE(db.query(orphans).scalar().toInt(), 0);
            QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM hire WHERE grid_id = 1001")).scalar().toInt(), 0);
        }
    }

    // Two terminals add one number at once: the second is told it is taken.
    void sameNumberAddedOnTwoTerminals()
    {
        // fill() is not called, so the list compared at the end holds just the grid added here.
        TestStore store;
        Db& db = store.db();
        auto other = store.connectAgain();
        other->begin();
        QCOMPARE(addGrid(*other, {QStringLiteral("1005"), 300.0, QStringLiteral("甲")}), Added::Stored);
        // Empty until addGrid returns, so a missing answer cannot be mistaken for one.
        std::optional<Added> result;
        // addGrid has to report the clash as a result. There is no catch here, and an exception
        // leaving a thread function ends the program.
        std::thread second([&] { result = addGrid(db, {QStringLiteral("1005"), 200.0, QStringLiteral("乙")}); });
        QTest::qWait(300);
        other->commit();
        second.join();
        QCOMPARE(result, std::optional<Added>(Added::NumberTaken));
        // The first terminal's price and standard remain; nothing of the second's 200 and 乙 is
        // stored.
        QCOMPARE(grids(db), QStringList{QStringLiteral("1005|1|300|未租|甲")});
    }

    void vacantRefinements()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        // The result is dereferenced unchecked, so this helper suits only chains whose values the
        // fields accept; the refused one is tested separately.
        const auto list = [&](const QList<Cond::Condition>& chain) { return ids(db, *vacantList(db, chain)); };
        QCOMPARE(list({}), (QStringList{"1001", "1003", "2001", "2002", "2004"}));
        QCOMPARE(list({cond(1, "=", "2")}), (QStringList{"2001", "2002", "2004"}));
        // Conditions are joined by and: of the three vacant grids in area 2, 2002 costs 350 and
        // drops out, while 2004 at exactly 300 stays.
        QCOMPARE(list({cond(1, "=", "2"), cond(2, "<=", "300")}), (QStringList{"2001", "2004"}));
        // 2003 is also 大号 but is leased, so only 2001 is left.
        QCOMPARE(list({cond(1, "=", "2"), cond(2, "<=", "300"), cond(3, "like", "大%")}), QStringList{"2001"});
        // Both ends belong to the range: 2001 costs 200, the other three cost 300.
        QCOMPARE(list({cond(2, "between", "200", "300")}), (QStringList{"1001", "1003", "2001", "2004"}));
        // The price needs a number, so for 3x no statement is built at all.
        QVERIFY(!vacantList(db, {cond(2, "<=", "3x")}));
    }

    // Hostile text in every field matches as a value: no rented grid comes
    // back and no table changes.
    void hostileValuesAreValues()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        const QStringList before = LeaseFixture::everything(db) + grids(db);
        // Texts that would close a quote or bracket, add a statement or match everything if they
        // were pasted into the SQL.
        const QStringList hostile = {QStringLiteral("x' or '1'='1"), QStringLiteral("1; delete from grid"),
                                     QStringLiteral("1 or 1=1"), QStringLiteral("大号' or state='已租"),
                                     QStringLiteral("%"), QStringLiteral("\") or (\"1\"=\"1"), QStringLiteral("2) OR (1=1")};
        // Tries each text with each field and four operators; a later field added to
        // vacantFields() is covered without a change here.
        for (int field = 0; field < vacantFields().size(); ++field)
            for (const QString& op : {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral(">="), QStringLiteral("like")})
                for (const QString& v : hostile) {
                    // The text is passed as both values, so the second one is covered as well.
                    const auto s = vacantList(db, {cond(field, op, v, v)});
                    if (!s)
                        continue; // not a number: refused before the engine
                    const QStringList found = ids(db, *s);
                    // These are the grids marked 已租 in fill(). Even % with like, which matches any
                    // text, must not bring them back.
                    for (const char* rented : {"1002", "1004", "2003"})
                        QVERIFY2(!found.contains(QLatin1String(rented)), qPrintable(v));
                }
        QCOMPARE(LeaseFixture::everything(db) + grids(db), before);
    }

    void expiryDays_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<int>("days");
        QTest::newRow("February 2023") << QDate(2023, 2, 28) << QDate(2023, 3, 1) << 1;
        // 2024 is a leap year, so 29 February lies between the two dates and the count is 2
        // instead of 1.
        QTest::newRow("February 2024") << QDate(2024, 2, 28) << QDate(2024, 3, 1) << 2;
        QTest::newRow("new year") << QDate(2023, 12, 31) << QDate(2024, 1, 1) << 1;
        QTest::newRow("last day") << QDate(2026, 5, 6) << QDate(2026, 5, 6) << 0;
        // A lease already over is counted in negative days: from 16 May back to 6 May is -10.
        QTest::newRow("ended") << QDate(2026, 5, 16) << QDate(2026, 5, 6) << -10;
    }
    void expiryDays()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, end);
        QFETCH(int, days);
        TestStore store;
        Db& db = store.db();
        fill(db);
        // The lease of 1002 gets the end date under test, while 2003's is moved 100 days ahead,
        // out of the three-day window, so one row is expected.
        db.exec(QStringLiteral("UPDATE hire SET out_date = ? WHERE grid_id = 1002"), {end});
        db.exec(QStringLiteral("UPDATE hire SET out_date = ? WHERE grid_id = 2003"), {today.addDays(100)});
        const BoundSql s = expiryList(db, 3, today);
        const ResultSet r = db.query(s.sql, s.params);
        QCOMPARE(r.rowCount(), 1);
        QCOMPARE(r.integer(0, QStringLiteral("grid_id")), qint64(1002));
        QCOMPARE(r.integer(0, QStringLiteral("days")), qint64(days));
        QCOMPARE(r.text(0, QStringLiteral("name")), QStringLiteral("张三"));
        QCOMPARE(r.date(0, QStringLiteral("out_date")), end);
    }

    void expiryWindow()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        const QDate today(2026, 5, 6);
        // Removes the two leases from fill(), so the four below are the only ones the list can
        // find.
        db.exec(QStringLiteral("DELETE FROM hire"));
        const QString hire = QStringLiteral("INSERT INTO hire (grid_id, client_id, rent, payed, out_date) VALUES (?, ?, 1, '是', ?)");
        // The end dates sit around the window of three days: exactly on its edge, one day past it,
        // today, and ten days ago.
        db.exec(hire, {2001, 7, today.addDays(3)});
        db.exec(hire, {1003, 7, today.addDays(4)});
        db.exec(hire, {2002, 3, today});
        db.exec(hire, {1001, 3, today.addDays(-10)});
        // Shows each row as merchant:grid:days, read from columns 0, 4 and 6 of the list; changing
        // the column order there means changing these positions.
        const auto list = [&](qint64 n) {
            const BoundSql s = expiryList(db, n, today);
            QStringList out;
            const ResultSet r = db.query(s.sql, s.params);
            for (int i = 0; i < r.rowCount(); ++i)
                out << QStringLiteral("%1:%2:%3").arg(r.integer(i, 0)).arg(r.integer(i, 4)).arg(r.integer(i, 6));
            return out;
        };
        // By merchant, then grid; a merchant's two leases in grid order.
        QCOMPARE(list(3), (QStringList{"3:1001:-10", "3:2002:0", "7:2001:3"}));
        // A window of 0 days still holds the lease that ends today and the one already over.
        QCOMPARE(list(0), (QStringList{"3:1001:-10", "3:2002:0"}));
        // 1003 comes before 2001 although its lease ends a day later, so the grid number decides
        // the order within a merchant, not the date.
        QCOMPARE(list(4), (QStringList{"3:1001:-10", "3:2002:0", "7:1003:4", "7:2001:3"}));
        // The largest window readDays accepts takes in all four leases.
        QCOMPARE(list(99999).size(), 4);
    }
};

TESSELLA_TEST_MAIN(TestGridEdit)
#include "tst_gridedit.moc"
