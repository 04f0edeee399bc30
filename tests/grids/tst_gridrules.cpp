// tessella-test: both-backends
#include "grids/gridrules.h"
#include "support/tablecount.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include <QElapsedTimer>

// Checks the numbers given to the grids of an area, the limits on areas and grids, and how rows
// are written to and wiped from the database. The numbering cases are table driven: numbering_data
// names the columns that numbering fetches by the same names. The database cases build a TestStore
// of their own and read the tables back through its Db, so they share no state and can run in any
// order.
class TestGridRules : public QObject {
    Q_OBJECT
private slots:
    void numbering_data()
    {
        QTest::addColumn<int>("area");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("numbers");
        QTest::newRow("area 1") << 1 << 3 << QList<int>{1001, 1002, 1003};
        // The number is area * 1000 plus a counter from 1, so area 12 starts at 12 * 1000 + 1 =
        // 12001.
        QTest::newRow("area 12, five digits") << 12 << 2 << QList<int>{12001, 12002};
        QTest::newRow("none") << 2 << 0 << QList<int>{};
        QTest::newRow("negative") << 2 << -4 << QList<int>{};
    }
    void numbering()
    {
        QFETCH(int, area);
        QFETCH(int, count);
        QFETCH(QList<int>, numbers);
        QCOMPARE(GridRules::areaGridNumbers(area, count), numbers);
    }

    // Tries both sides of the bounds. With 1000 grids the last number of area 1 would be 1000 +
    // 1000 = 2000, which falls into the thousand of area 2.
    void limits()
    {
        QVERIFY(GridRules::validAreaCount(1));
        QVERIFY(GridRules::validAreaCount(26));
        QVERIFY(!GridRules::validAreaCount(0));
        QVERIFY(!GridRules::validAreaCount(27));
        QVERIFY(GridRules::validGridCount(999));
        QVERIFY(!GridRules::validGridCount(1000));
        QCOMPARE(GridRules::areaGridNumbers(1, 999).last(), 1999);
    }

    void writesRowsOfAnArea()
    {
        TestStore store;
        Db& db = store.db();
        GridRules::writeArea(db, 1, 2, 300.5);
        // Area 2 is skipped so that the ids must follow the area argument and not simply the rows
        // already stored.
        GridRules::writeArea(db, 3, 1, 150);
        const ResultSet r = db.query(QStringLiteral("SELECT id, \"where\", price, state, standard FROM grid ORDER BY id"));
        QCOMPARE(r.rowCount(), 3);
        const int ids[] = {1001, 1002, 3001};
        const int areas[] = {1, 1, 3};
        const double prices[] = {300.5, 300.5, 150};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(r.integer(i, QStringLiteral("id")), ids[i]);
            QCOMPARE(r.integer(i, QStringLiteral("where")), areas[i]);
            QCOMPARE(r.number(i, QStringLiteral("price")), prices[i]);
            QCOMPARE(r.text(i, QStringLiteral("state")), QStringLiteral("未租"));
            // QString treats null and empty as equal, so the text comparison below cannot be
            // relied on to tell NULL from an empty string.
            QVERIFY(!r.isNull(i, QStringLiteral("standard")));
            QCOMPARE(r.text(i, QStringLiteral("standard")), QString());
        }
    }

    void tooManyGridsWriteNothing()
    {
        TestStore store;
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, GridRules::writeArea(store.db(), 1, 1000, 100));
        QCOMPARE(count(store.db(), QStringLiteral("grid")), 0);
    }

    void anAreaIsWrittenWhollyOrNotAtAll()
    {
        TestStore store;
        Db& db = store.db();
        // 2003 exists already: the third grid of area 2 clashes with it.
        db.exec(QStringLiteral("INSERT INTO grid (id, \"where\", price, state, standard) VALUES (2003, 2, 1, '未租', '')"));
        // 2001 and 2002 are free and come before the clash, so a final count of 1 shows that they
        // were not left behind.
        QVERIFY_THROWS_EXCEPTION(DbError, GridRules::writeArea(db, 2, 5, 100));
        QCOMPARE(count(db, QStringLiteral("grid")), 1);
    }

    void aThousandGridsAreQuick()
    {
        TestStore store;
        Db& db = store.db();
        QElapsedTimer clock;
        clock.start();
        GridRules::writeArea(db, 1, 999, 100);
        // The time is taken before the rows are counted, which keeps that query out of the
        // measurement.
        const qint64 ms = clock.elapsed();
        qInfo("999 grids written in %lld ms", ms);
        QCOMPARE(count(db, QStringLiteral("grid")), 999);
        QVERIFY2(ms < 1000, qPrintable(QStringLiteral("%1 ms").arg(ms)));
    }

    void wipeEmptiesTheBusinessTablesOnly()
    {
        TestStore store;
        Db& db = store.db();
        db.exec(QStringLiteral("INSERT INTO grid (id, \"where\", price, state, standard) VALUES (1001, 1, 1, '未租', '')"));
        db.exec(QStringLiteral("INSERT INTO client (id, \"name\") VALUES (1, 'a')"));
        db.exec(QStringLiteral("INSERT INTO hire (grid_id, client_id) VALUES (1001, 1)"));
        db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\") VALUES (1001001, 'x')"));
        db.exec(QStringLiteral("INSERT INTO gm (grid_id, merchandise_id) VALUES (1001, 1001001)"));
        db.exec(QStringLiteral("INSERT INTO ss (client_id, merchandise_id) VALUES (1, 1001001)"));
        db.exec(QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id) VALUES (1, 1, 1001001)"));
        db.exec(QStringLiteral("INSERT INTO guider (id, \"name\") VALUES ('01', 'g')"));
        db.exec(QStringLiteral("INSERT INTO buhuo (client_id, grid_id, merchandise_id, amount, do_date) VALUES (1, 1001, 1001001, 1, ?)"),
                {QDate(2024, 1, 1)});
        // Compared with itself after the wipe, so the test does not depend on how many users a new
        // store holds.
        const int users = count(db, QStringLiteral("users"));

        GridRules::wipeBusinessTables(db);

        for (const char* t : {"list", "gm", "ss", "hire", "merchandise", "client", "grid"})
            QCOMPARE(count(db, QString::fromLatin1(t)), 0);
        QCOMPARE(count(db, QStringLiteral("guider")), 1);
        // This row must survive although the client, grid and merchandise it names are gone.
        QCOMPARE(count(db, QStringLiteral("buhuo")), 1);
        QCOMPARE(count(db, QStringLiteral("users")), users);
    }
};

TESSELLA_TEST_MAIN(TestGridRules)
#include "tst_gridrules.moc"
