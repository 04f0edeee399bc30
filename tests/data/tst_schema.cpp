// tessella-test: both-backends
#include "data/passwordhash.h"
#include "data/schema.h"
#include "support/deliveredstore.h"
#include "support/teststore.h"
#include "support/testenv.h"

// Tests creating a store and upgrading older ones through Schema::upgrade, which returns a list of
// the changes made, empty when there was nothing to do. Each test opens a TestStore of its own;
// those about old layouts start from an empty store, fill it with makeDeliveredStore, adjust it,
// and only then upgrade. Checks of column types apply to Postgres alone.
class TestSchema : public QObject {
    Q_OBJECT
private slots:
    void newStoreHasEveryTableAndTheAdmin()
    {
        TestStore store;
        auto db = store.current();
        for (const QString& t : Schema::tableNames())
            QVERIFY2(db->hasTable(t), qPrintable(t));
        // A fixed count, so a table added to or dropped from the schema has to be acknowledged
        // here as well.
        QCOMPARE(Schema::tableNames().size(), 20);
        const ResultSet users = db->query(QStringLiteral("SELECT * FROM users"));
        QCOMPARE(users.rowCount(), 1);
        QCOMPARE(users.text(0, QStringLiteral("username")), QStringLiteral("admin"));
        QCOMPARE(users.text(0, QStringLiteral("用户类型")), QStringLiteral("系统管理员"));
        // The stored value is the digest, not the word itself, just as passwordMatches expects it.
        QCOMPARE(users.text(0, QStringLiteral("password")), passwordDigest(QStringLiteral("admin")));
        // a current store passes through the upgrade unchanged
        QCOMPARE(Schema::upgrade(*db), QStringList());
    }

    void deliveredStoreIsUpgraded()
    {
        TestStore store;
        auto db = store.empty();
        makeDeliveredStore(*db);
        const QStringList done = Schema::upgrade(*db);
        // Guards the checks below: an upgrade reporting no work would mean the starting store was
        // already current.
        QVERIFY(!done.isEmpty());
        for (const QString& t : Schema::tableNames())
            QVERIFY2(db->hasTable(t), qPrintable(t));
        for (const char* c : {"indate", "allsum", "allsale", "memotxt", "discount"})
            QVERIFY(db->hasColumn(QStringLiteral("merchandise"), QString::fromLatin1(c)));
        QVERIFY(db->hasColumn(QStringLiteral("client"), QStringLiteral("email")));
        QVERIFY(db->hasColumn(QStringLiteral("list"), QStringLiteral("guider_id")));
        QVERIFY(db->hasColumn(QStringLiteral("log"), QStringLiteral("地址")));
        QVERIFY(done.contains(QStringLiteral("created table web_password")));

        const ResultSet m = db->query(QStringLiteral("SELECT * FROM merchandise ORDER BY id"));
        QCOMPARE(m.number(0, QStringLiteral("allsum")), 39.5);
        QCOMPARE(m.number(0, QStringLiteral("allsale")), 2.0);
        // The new discount column is filled with 1.0, the factor that leaves a price unchanged; an
        // empty or zero one would spoil every subtotal multiplied by it.
        QCOMPARE(m.number(0, QStringLiteral("discount")), 1.0);
        QCOMPARE(m.number(1, QStringLiteral("discount")), 1.0);
        // The old data holds no entry date to derive this from, so the column stays null rather
        // than receiving an invented one.
        QVERIFY(m.isNull(0, QStringLiteral("indate")));
        const ResultSet l = db->query(QStringLiteral("SELECT price FROM list ORDER BY order_id"));
        // The price of an old sale line is taken from its goods, so it can be filled only while
        // those still exist.
        QCOMPARE(l.number(0, QStringLiteral("price")), 20.0);
        QVERIFY(l.isNull(1, QStringLiteral("price"))); // its goods are gone
        if (db->engine() == Engine::Postgres) {
            QCOMPARE(db->columnType(QStringLiteral("merchandise"), QStringLiteral("price")), QStringLiteral("numeric"));
            QCOMPARE(db->columnType(QStringLiteral("tempsale"), QStringLiteral("amount")), QStringLiteral("double precision"));
        }
        // rows survive, and a second run changes nothing
        QCOMPARE(db->query(QStringLiteral("SELECT count(*) FROM client")).scalar().toLongLong(), 1);
        QCOMPARE(Schema::upgrade(*db), QStringList());
    }

    void oldTicketColumnsTakeTicketsOfToday()
    {
        // Older server stores kept ticket numbers 32-bit: every ticket from
        // 2022 on (2201010001 and up) was out of range.
        TestStore store;
        auto db = store.empty();
        makeDeliveredStore(*db);
        // This table is made by hand with a 32-bit ticket column, so the upgrade has to widen it
        // as well as the one in list.
        db->exec(QStringLiteral("CREATE TABLE tempsaleinfo (\"销售单编号\" integer, \"日期\" integer, \"操作员\" varchar(20), "
                                "\"销售日期\" date, \"数量\" real, \"折扣\" real, \"商品编号\" integer, \"铺位编号\" integer, "
                                "\"商品名称\" varchar(30), \"单价\" real, \"商家编号\" integer, \"商家姓名\" varchar(20))"));
        Schema::upgrade(*db);
        db->exec(QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id) VALUES (?, 1, 1001001)"),
                 {qint64(2612150001LL)});
        // 2612150001 exceeds 2147483647, the largest 32-bit integer, so Postgres would reject this
        // insert if the column were still integer. SQLite stores 64-bit integers whatever the
        // declared type, which is why the type itself is checked on Postgres only.
        db->exec(QStringLiteral("INSERT INTO tempsaleinfo (\"销售单编号\") VALUES (?)"), {qint64(2612150001LL)});
        QCOMPARE(db->query(QStringLiteral("SELECT max(list_id) FROM list")).scalar().toLongLong(), 2612150001LL);
        QCOMPARE(db->query(QStringLiteral("SELECT \"销售单编号\" FROM tempsaleinfo")).scalar().toLongLong(), 2612150001LL);
        if (db->engine() == Engine::Postgres)
            QCOMPARE(db->columnType(QStringLiteral("list"), QStringLiteral("list_id")), QStringLiteral("bigint"));
    }

    // A store whose shifts were kept before the closing windows were
    // counted: a shift cut and not closed counts one window, so leaving a
    // closing never reopens it under a window that may still be open.
    void shiftsMadeBeforeClosersWereCounted()
    {
        TestStore store;
        auto db = store.empty();
        makeDeliveredStore(*db);
        // Builds the shift table from an explicit column list that leaves out closers, which is
        // how the older layout is reproduced on either engine.
        db->exec(Schema::olderCreateStatement(db->engine(), QStringLiteral("shift"),
                                              {QStringLiteral("id"), QStringLiteral("terminal"), QStringLiteral("operator"),
                                               QStringLiteral("opened"), QStringLiteral("float_cents"), QStringLiteral("cut"),
                                               QStringLiteral("closed")}));
        // Confirms the starting point: with the column already there, the upgrade would have
        // nothing to add and the test would prove nothing.
        QVERIFY(!db->hasColumn(QStringLiteral("shift"), QStringLiteral("closers")));
        const QDateTime t(QDate(2026, 3, 1), QTime(9, 0));
        // Three states: shift 1 is cut and closed, shift 2 cut but still open, shift 3 neither.
        // The six placeholders are three, two and one timestamps in that order. Only shift 2 must
        // come out with one closer.
        db->exec(QStringLiteral("INSERT INTO shift (id, terminal, \"operator\", opened, float_cents, cut, closed) VALUES "
                                "(1, 'a', 'b', ?, 0, ?, ?), (2, 'a', 'b', ?, 0, ?, NULL), (3, 'a', 'b', ?, 0, NULL, NULL)"),
                 {t, t, t, t, t, t});
        QVERIFY(Schema::upgrade(*db).contains(QStringLiteral("added column shift.closers")));
        const ResultSet r = db->query(QStringLiteral("SELECT closers FROM shift ORDER BY id"));
        QCOMPARE(r.integer(0, 0), 0);
        QCOMPARE(r.integer(1, 0), 1);
        QCOMPARE(r.integer(2, 0), 0);
    }

    void duplicatedGoodsFillOnePriceOnBothEngines()
    {
        TestStore store;
        auto db = store.empty();
        makeDeliveredStore(*db);
        // the same number twice, as concurrent windows could leave it
        db->exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", price) VALUES (1001001, '围巾', 18)"));
        Schema::upgrade(*db);
        // With two goods under one number, an update that joins them may take either price,
        // depending on the engine. The upgrade must therefore choose by a fixed rule, and 18 is
        // the result required on both.
        QCOMPARE(db->query(QStringLiteral("SELECT price FROM list WHERE order_id = 1")).scalar().toDouble(), 18.0);
    }

    void newerStoreIsRefused()
    {
        TestStore store;
        auto db = store.current();
        QCOMPARE(db->query(QStringLiteral("SELECT version FROM schema_version")).scalar().toLongLong(),
                 qint64(Schema::Version));
        // The version is raised by just one, the smallest step that must already be refused.
        db->exec(QStringLiteral("UPDATE schema_version SET version = ?"), {Schema::Version + 1});
        try {
            Schema::upgrade(*db);
            // Reached only if upgrade returned normally; QFAIL then records the failure and leaves
            // the test.
            QFAIL("a store of a newer program must be refused");
        } catch (const DbError& e) {
            // The message must say that the store comes from a newer version, so a DbError with
            // some other cause does not pass for the refusal.
            QVERIFY2(e.text().contains(QStringLiteral("较新版本")), qPrintable(e.text()));
        }
        // an old store without a version is stamped by its upgrade
        auto old = store.empty();
        makeDeliveredStore(*old);
        Schema::upgrade(*old);
        QCOMPARE(old->query(QStringLiteral("SELECT version FROM schema_version")).scalar().toLongLong(),
                 qint64(Schema::Version));
    }

    void tableNamesAreComparedWithoutCase()
    {
        TestStore store;
        auto db = store.empty();
        makeDeliveredStore(*db);
        // Unquoted, this name is folded to lower case by Postgres but kept in capitals by SQLite,
        // where a case-sensitive search for "buhuo" would miss it and try to create the table
        // again.
        db->exec(QStringLiteral("CREATE TABLE BUHUO (client_id integer)"));
        Schema::upgrade(*db);
        int buhuo = 0;
        // Each comparison adds 0 or 1, so the sum is the number of tables with this name in any
        // case.
        for (const QString& t : db->tables())
            buhuo += t.compare(QStringLiteral("buhuo"), Qt::CaseInsensitive) == 0;
        QCOMPARE(buhuo, 1);
    }

    void failedUpgradeLeavesTheStoreAsItWas()
    {
        TestStore store;
        auto db = store.empty();
        makeDeliveredStore(*db);
        // a view in the way of a table the upgrade must create makes it fail
        db->exec(QStringLiteral("CREATE VIEW printnum AS SELECT 1 AS num"));
        // The view takes the name printnum, so creating the table of that name fails and the error
        // must reach the caller.
        QVERIFY_THROWS_EXCEPTION(DbError, Schema::upgrade(*db));
        // Neither a table nor a column the upgrade normally adds may remain, wherever in the
        // sequence the failure came: the upgrade takes effect whole or not at all, and can be run
        // again once the obstacle is gone.
        QVERIFY(!db->hasTable(QStringLiteral("buhuo")));
        QVERIFY(!db->hasColumn(QStringLiteral("merchandise"), QStringLiteral("discount")));
    }
};

TESSELLA_TEST_MAIN(TestSchema)
#include "tst_schema.moc"
