// tessella-test: both-backends
#include "data/postgresdb.h"
#include "support/teststore.h"
#include "support/testenv.h"

class TestDb : public QObject {
    Q_OBJECT
private slots:
    void valuesRoundTrip()
    {
        TestStore store;
        auto db = store.current();
        const QDateTime moment(QDate(2026, 12, 15), QTime(9, 30, 5));
        db->exec(QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id, amount, discount, \"date\", "
                                "\"operator\", guider_id, price) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {qint64(2612150001LL), 1, 1001001, -2.5, 0.8, moment, QStringLiteral("张三"), QVariant(), 19.99});
        const ResultSet rs = db->query(QStringLiteral("SELECT * FROM list WHERE list_id = ?"), {qint64(2612150001LL)});
        QCOMPARE(rs.rowCount(), 1);
        QCOMPARE(rs.integer(0, QStringLiteral("list_id")), 2612150001LL);
        QCOMPARE(rs.number(0, QStringLiteral("amount")), -2.5);
        QCOMPARE(rs.dateTime(0, QStringLiteral("date")), moment);
        QCOMPARE(rs.value(0, QStringLiteral("date")).typeId(), int(QMetaType::QDateTime));
        QCOMPARE(rs.text(0, QStringLiteral("OPERATOR")), QStringLiteral("张三")); // names without regard to case
        QVERIFY(rs.isNull(0, QStringLiteral("guider_id")));

        db->exec(QStringLiteral("INSERT INTO hire (grid_id, client_id, rent, payed, do_date, in_date, out_date) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                 {1001, 1, 300.0, QStringLiteral("是"), QDate(2026, 12, 15), QDate(2026, 12, 15), QDate(2027, 1, 14)});
        const ResultSet h = db->query(QStringLiteral("SELECT out_date, %1 AS days FROM hire")
                                          .arg(db->daysBetween(QStringLiteral("out_date"), QStringLiteral("in_date"))));
        QCOMPARE(h.value(0, QStringLiteral("out_date")).typeId(), int(QMetaType::QDate));
        QCOMPARE(h.date(0, QStringLiteral("out_date")), QDate(2027, 1, 14));
        QCOMPARE(h.integer(0, QStringLiteral("days")), 30);
    }

    void dialectHelpers()
    {
        TestStore store;
        auto db = store.current();
        const ResultSet rs = db->query(QStringLiteral("SELECT %1 AS t, %2 AS a, %3 AS b, %4 AS d")
                                           .arg(db->today(), db->truncInt(QStringLiteral("-7.5")),
                                                db->truncInt(QStringLiteral("2612150042 / 10000")),
                                                db->daysBetween(db->today(), QStringLiteral("?"))),
                                       {QDate::currentDate().addDays(-3)});
        QCOMPARE(ResultSet::toDate(rs.value(0, 0)), QDate::currentDate());
        QCOMPARE(rs.integer(0, QStringLiteral("a")), -7);
        QCOMPARE(rs.integer(0, QStringLiteral("b")), 261215);
        QCOMPARE(rs.integer(0, QStringLiteral("d")), 3);
    }

    void placeholdersInsideQuotesAreText()
    {
        TestStore store;
        auto db = store.current();
        db->exec(QStringLiteral("INSERT INTO grid (id, \"where\", price, state, standard) VALUES (?, ?, ?, '未租', 'a?b')"),
                 {1001, 1, 300.0});
        const ResultSet rs = db->query(QStringLiteral("SELECT standard FROM grid WHERE state = '未租' AND id = ?"), {1001});
        QCOMPARE(rs.scalar().toString(), QStringLiteral("a?b"));
        // a value that looks like SQL stays a value
        const QString evil = QStringLiteral("x'; DROP TABLE grid; --");
        db->exec(QStringLiteral("UPDATE grid SET standard = ? WHERE id = ?"), {evil, 1001});
        QCOMPARE(db->query(QStringLiteral("SELECT standard FROM grid")).scalar().toString(), evil);
        QVERIFY(db->hasTable(QStringLiteral("GRID")));
    }

    void transactions()
    {
        TestStore store;
        auto db = store.current();
        const QString insert = QStringLiteral("INSERT INTO printnum (num) VALUES (?)");
        const QString count = QStringLiteral("SELECT count(*) FROM printnum");
        {
            Transaction t(*db);
            db->exec(insert, {1});
            db->exec(insert, {2});
        } // no commit: rolled back
        QCOMPARE(db->query(count).scalar().toLongLong(), 0);
        try {
            Transaction t(*db);
            db->exec(insert, {1});
            db->exec(QStringLiteral("INSERT INTO no_such_table VALUES (1)"));
            t.commit();
            QFAIL("an engine error must throw");
        } catch (const DbError& e) {
            QVERIFY(!e.text().isEmpty());
        }
        QCOMPARE(db->query(count).scalar().toLongLong(), 0);
        {
            Transaction outer(*db);
            db->exec(insert, {1});
            {
                Transaction inner(*db);
                db->exec(insert, {2});
                inner.commit();
            }
            outer.commit();
        }
        QCOMPARE(db->query(count).scalar().toLongLong(), 2);
        // an inner scope left without commit undoes itself alone
        {
            Transaction outer(*db);
            db->exec(insert, {3});
            {
                Transaction inner(*db);
                db->exec(insert, {4});
            }
            outer.commit();
        }
        QCOMPARE(db->query(count).scalar().toLongLong(), 3);
    }

    void twoTerminalsChangeStockRelative()
    {
        TestStore store;
        auto a = store.current();
        auto b = store.connectAgain();
        a->exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", price, storage, sale, \"sum\") VALUES (?, ?, ?, ?, 0, 0)"),
                {1001001, QStringLiteral("围巾"), 19.9, 10.0});
        const QString sell = QStringLiteral("UPDATE merchandise SET storage = storage - ?, sale = sale + ? WHERE id = ?");
        a->exec(sell, {3.0, 3.0, 1001001});
        b->exec(sell, {2.0, 2.0, 1001001});
        const ResultSet rs = a->query(QStringLiteral("SELECT storage, sale FROM merchandise"));
        QCOMPARE(rs.number(0, QStringLiteral("storage")), 5.0);
        QCOMPARE(rs.number(0, QStringLiteral("sale")), 5.0);
    }

    void uniqueKeysGuardNumbers()
    {
        TestStore store;
        auto db = store.current();
        db->exec(QStringLiteral("INSERT INTO client (id, \"name\") VALUES (?, ?)"), {1, QStringLiteral("甲")});
        QVERIFY_THROWS_EXCEPTION(DbError, db->exec(QStringLiteral("INSERT INTO client (id, \"name\") VALUES (?, ?)"),
                                                   {1, QStringLiteral("乙")}));
        QVERIFY_THROWS_EXCEPTION(DbError, db->exec(QStringLiteral("INSERT INTO users (username, password) VALUES (?, ?)"),
                                                   {QStringLiteral("ADMIN"), QString()}));
        db->exec(QStringLiteral("INSERT INTO list (list_id, order_id) VALUES (?, ?)"), {qint64(2612150001LL), 1});
        QVERIFY_THROWS_EXCEPTION(DbError, db->exec(QStringLiteral("INSERT INTO list (list_id, order_id) VALUES (?, ?)"),
                                                   {qint64(2612150001LL), 1}));
    }

    void placeholderNumbering()
    {
        QCOMPARE(PostgresDb::numberPlaceholders(QStringLiteral("a = ? AND b = '?' AND \"c?\" = ?")),
                 QStringLiteral("a = $1 AND b = '?' AND \"c?\" = $2"));
    }
};

TESSELLA_TEST_MAIN(TestDb)
#include "tst_db.moc"
