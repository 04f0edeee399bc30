// tessella-test: both-backends
#include "data/postgresdb.h"
#include "data/sqlcipherdb.h"
#include "support/pgserver.h"
#include "support/tablecount.h"
#include "support/teststore.h"
#include "support/testenv.h"
#include <ctime>

namespace {

// Takes one value per row, so tests that insert different numbers can tell from printnum which
// inserts survived a rollback.
const QString kInsert = QStringLiteral("INSERT INTO printnum (num) VALUES (?)");

// Runs f and turns a thrown DbError into its kind, so a test can compare kinds in one expression.
// If f returns normally the result is Kind(-1), which no test here expects, so a missing error
// shows up as a failed comparison. Exceptions of other types pass through to the caller.
DbError::Kind kindOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const DbError& e) {
        return e.kind();
    }
    return DbError::Kind(-1);
}

// The terminal's zone for the scope of one test.
struct Zone {
    // The member initialiser runs before the constructor body, so this holds the zone from before
    // qputenv() replaces it.
    QByteArray saved = qgetenv("TZ");
    explicit Zone(const char* tz)
    {
        qputenv("TZ", tz);
        // qputenv() changes just the environment; tzset() makes the C library read TZ again, so
        // local time conversions follow the new zone.
        tzset();
    }
    // Being a destructor, this also runs when a failed QCOMPARE returns from the test early, so
    // the changed zone does not leak into the next test.
    ~Zone()
    {
        qputenv("TZ", saved);
        tzset();
    }
};

} // namespace

// Qt Test runs the private slots one by one; a slot ending in _data is not a test but fills the
// table of rows for the slot it is named after. The class has no fields: a test that needs the
// schema makes its own TestStore, so the row counts it checks depend on its own inserts. Most of
// the statements use ? placeholders and run against whichever engine TestStore::backend() names;
// tests of one engine's own behaviour call QSKIP under the other.
class TestDb : public QObject {
    Q_OBJECT
private slots:
    // A dataset whose window has not given it a statement yet opens to no rows,
    // and the connection goes on working.
    void anEmptyStatementGivesNoRows()
    {
        TestStore store;
        auto db = store.current();
        QCOMPARE(db->query(QString()).rowCount(), 0);
        QCOMPARE(db->query(QStringLiteral("SELECT 1")).rowCount(), 1);
    }

    void valuesRoundTrip()
    {
        TestStore store;
        auto db = store.current();
        // Whole seconds, so the comparison below does not depend on how fine a fraction the column
        // keeps.
        const QDateTime moment(QDate(2026, 12, 15), QTime(9, 30, 5));
        // 2612150001 is above 2147483647, the largest 32-bit signed integer, so list_id has to be
        // bound, stored and read back as a 64-bit value.
        db->exec(QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id, amount, discount, \"date\", "
                                "\"operator\", guider_id, price) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {qint64(2612150001LL), 1, 1001001, -2.5, 0.8, moment, QStringLiteral("张三"), QVariant(), 19.99});
        const ResultSet rs = db->query(QStringLiteral("SELECT * FROM list WHERE list_id = ?"), {qint64(2612150001LL)});
        QCOMPARE(rs.rowCount(), 1);
        QCOMPARE(rs.integer(0, QStringLiteral("list_id")), 2612150001LL);
        QCOMPARE(rs.number(0, QStringLiteral("amount")), -2.5);
        QCOMPARE(rs.dateTime(0, QStringLiteral("date")), moment);
        // dateTime() might convert from another type, so the raw value is checked as well: it has
        // to be a QDateTime already, not text that looks like one.
        QCOMPARE(rs.value(0, QStringLiteral("date")).typeId(), int(QMetaType::QDateTime));
        QCOMPARE(rs.text(0, QStringLiteral("OPERATOR")), QStringLiteral("张三")); // names without regard to case
        QVERIFY(rs.isNull(0, QStringLiteral("guider_id")));

        db->exec(QStringLiteral("INSERT INTO hire (grid_id, client_id, rent, payed, do_date, in_date, out_date) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                 {1001, 1, 300.0, QStringLiteral("是"), QDate(2026, 12, 15), QDate(2026, 12, 15), QDate(2027, 1, 14)});
        // daysBetween() yields an SQL fragment that counts its first argument minus its second.
        // From 15 December to 31 December is 16 days and 14 January adds 14, which gives the 30
        // checked below.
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
        // The helpers return pieces of SQL, so they go in through arg(), while the date goes in as
        // a bound value. The four-argument form of arg() replaces the markers in one pass, so a %
        // inside a fragment is not taken for a later marker.
        const ResultSet rs = db->query(QStringLiteral("SELECT %1 AS t, %2 AS a, %3 AS b, %4 AS d")
                                           .arg(db->today(), db->truncInt(QStringLiteral("-7.5")),
                                                db->truncInt(QStringLiteral("2612150042 / 10000")),
                                                db->daysBetween(db->today(), QStringLiteral("?"))),
                                       {QDate::currentDate().addDays(-3)});
        QCOMPARE(ResultSet::toDate(rs.value(0, 0)), QDate::currentDate());
        // Truncation goes towards zero: -7.5 gives -7, where rounding down would give -8.
        QCOMPARE(rs.integer(0, QStringLiteral("a")), -7);
        // 2612150042 / 10000 is 261215.0042, so cutting off the last four digits leaves 261215.
        QCOMPARE(rs.integer(0, QStringLiteral("b")), 261215);
        // Today minus the bound date three days back; a ? inside a helper's fragment still has to
        // be counted as a parameter.
        QCOMPARE(rs.integer(0, QStringLiteral("d")), 3);
    }

    void placeholdersInsideQuotesAreText()
    {
        TestStore store;
        auto db = store.current();
        // Four question marks but three values: the one in 'a?b' belongs to the text. Counting it
        // as a parameter would leave the statement one value short. "where" is quoted because it
        // is a reserved word.
        db->exec(QStringLiteral("INSERT INTO grid (id, \"where\", price, state, standard) VALUES (?, ?, ?, '未租', 'a?b')"),
                 {1001, 1, 300.0});
        const ResultSet rs = db->query(QStringLiteral("SELECT standard FROM grid WHERE state = '未租' AND id = ?"), {1001});
        QCOMPARE(rs.scalar().toString(), QStringLiteral("a?b"));
        // a value that looks like SQL stays a value
        const QString evil = QStringLiteral("x'; DROP TABLE grid; --");
        db->exec(QStringLiteral("UPDATE grid SET standard = ? WHERE id = ?"), {evil, 1001});
        QCOMPARE(db->query(QStringLiteral("SELECT standard FROM grid")).scalar().toString(), evil);
        // Shows two things: the DROP TABLE in the bound text was not run, and the table is found
        // whatever the case of the name asked for.
        QVERIFY(db->hasTable(QStringLiteral("GRID")));
    }

    void transactions()
    {
        TestStore store;
        auto db = store.current();
        const QString insert = QStringLiteral("INSERT INTO printnum (num) VALUES (?)");
        // Within this slot the local name hides the count() function that later tests call.
        const QString count = QStringLiteral("SELECT count(*) FROM printnum");
        {
            Transaction t(*db);
            db->exec(insert, {1});
            db->exec(insert, {2});
        } // no commit: rolled back
        QCOMPARE(db->query(count).scalar().toLongLong(), 0);
        try {
            // t lives inside the try block, so unwinding destroys it, and undoes the insert of 1,
            // before the catch body runs. That is why the count after the block is 0.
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
                // Does not settle the matter alone: the row with 2 is kept because the outer scope
                // commits too.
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
        // The two rows from the previous block plus 3; the 4 went with its uncommitted inner
        // scope, which did not stop the outer commit.
        QCOMPARE(db->query(count).scalar().toLongLong(), 3);
    }

    void twoTerminalsChangeStockRelative()
    {
        TestStore store;
        auto a = store.current();
        auto b = store.connectAgain();
        a->exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", price, storage, sale, \"sum\") VALUES (?, ?, ?, ?, 0, 0)"),
                {1001001, QStringLiteral("围巾"), 19.9, 10.0});
        // The new stock is worked out by the engine from the stored value, not by the terminal
        // from one it read earlier. Here 10 - 3 - 2 leaves 5 in storage and 0 + 3 + 2 gives 5
        // sold. Had both terminals written totals based on the 10 they started from, the second
        // would have overwritten the first with 8 and 2. The amount is bound twice because
        // placeholders are positional.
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
        // This test adds no user beforehand, so the refusal rests on what a new store holds and on
        // the table's own constraints.
        QVERIFY_THROWS_EXCEPTION(DbError, db->exec(QStringLiteral("INSERT INTO users (username, password) VALUES (?, ?)"),
                                                   {QStringLiteral("ADMIN"), QString()}));
        db->exec(QStringLiteral("INSERT INTO list (list_id, order_id) VALUES (?, ?)"), {qint64(2612150001LL), 1});
        // Repeats both list_id and order_id, so the test does not tell whether the key is the pair
        // or one of the two.
        QVERIFY_THROWS_EXCEPTION(DbError, db->exec(QStringLiteral("INSERT INTO list (list_id, order_id) VALUES (?, ?)"),
                                                   {qint64(2612150001LL), 1}));
    }

    void placeholderNumbering_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("numbered");
        // Numbers are given to real parameters alone: the quoted question marks are passed over
        // without using one up, so the last becomes $2 and not $4.
        QTest::newRow("quotes") << "a = ? AND b = '?' AND \"c?\" = ?" << "a = $1 AND b = '?' AND \"c?\" = $2";
        // The doubled quote stands for a quote inside the text and does not end it, so the
        // question mark after it is still text.
        QTest::newRow("doubled quote") << "a = 'it''s ?' AND b = ?" << "a = 'it''s ?' AND b = $1";
        // The comment ends at the newline, after which placeholders count again.
        QTest::newRow("line comment") << "a = ? -- why?\nAND b = ?" << "a = $1 -- why?\nAND b = $2";
        QTest::newRow("block comment") << "/* ? */ a = ?" << "/* ? */ a = $1";
        // In an E string a backslash escapes the quote, so the SQL text E'x\'?' runs on past the
        // question mark to the last quote.
        QTest::newRow("E string") << "a = E'x\\'?' AND b = ?" << "a = E'x\\'?' AND b = $1";
        // Without the E a backslash is an ordinary character: the text 'x\' ends at that quote and
        // the later question mark is a parameter. Treating it as an escape would swallow the rest
        // of the statement.
        QTest::newRow("not an E string") << "a = 'x\\' AND b = ?" << "a = 'x\\' AND b = $1";
        // Covers a bare $$ and a tagged $t$ pair; each text ends at the same tag that opened it,
        // so c receives $1.
        QTest::newRow("dollar quotes") << "a = $$?$$ AND b = $t$ ? $t$ AND c = ?" << "a = $$?$$ AND b = $t$ ? $t$ AND c = $1";
    }

    void placeholderNumbering()
    {
        QFETCH(QString, sql);
        QFETCH(QString, numbered);
        // A static function that works on text alone, so no store is opened and the rows run under
        // both backends.
        QCOMPARE(PostgresDb::numberPlaceholders(sql), numbered);
    }

    void statementErrorSpoilsTheTransaction()
    {
        TestStore store;
        auto db = store.current();
        {
            Transaction t(*db);
            db->exec(kInsert, {1});
            // a caller that catches the error and goes on must not store half the work
            QVERIFY_THROWS_EXCEPTION(DbError, db->exec(QStringLiteral("INSERT INTO no_such_table VALUES (1)")));
            // The engines differ if left alone: PostgreSQL answers COMMIT in a failed transaction
            // with a silent rollback, and SQLite would store the row with 1. Throwing
            // TransactionFailed tells the caller in both cases that nothing was kept.
            try {
                t.commit();
                QFAIL("commit after a failed statement must throw");
            } catch (const DbError& e) {
                QCOMPARE(e.kind(), DbError::Kind::TransactionFailed);
            }
        }
        // Counted after t is gone, so this sees what was really stored.
        QCOMPARE(count(*db, QStringLiteral("printnum")), 0);
        QVERIFY(!db->inTransaction());
        db->exec(kInsert, {5}); // the connection works on
        QCOMPARE(count(*db, QStringLiteral("printnum")), 1);
    }

    void refusalInsideASavepointUndoesThatScopeAlone()
    {
        TestStore store;
        auto db = store.current();
        db->exec(QStringLiteral("INSERT INTO client (id, \"name\") VALUES (1, '甲')"));
        {
            Transaction outer(*db);
            db->exec(kInsert, {1});
            try {
                // Declared inside the try block so that it is undone before the catch body and the
                // next insert. PostgreSQL refuses further statements after an error until the
                // savepoint is rolled back, so the insert of 3 depends on this order.
                Transaction inner(*db);
                db->exec(kInsert, {2});
                db->exec(QStringLiteral("INSERT INTO client (id, \"name\") VALUES (1, '乙')")); // unique key
                inner.commit();
                QFAIL("the unique key must refuse the row");
            } catch (const DbError& e) {
                QCOMPARE(e.kind(), DbError::Kind::UniqueViolation);
            }
            db->exec(kInsert, {3});
            outer.commit();
        }
        const ResultSet rs = db->query(QStringLiteral("SELECT num FROM printnum ORDER BY num"));
        // 1 and 3 belong to the outer scope and stay; 2 succeeded by itself but shared the inner
        // scope with the refused row.
        QCOMPARE(rs.rowCount(), 2);
        QCOMPARE(rs.integer(0, 0), 1);
        QCOMPARE(rs.integer(1, 0), 3);
    }

    void fullDiskMidTransactionStoresNothing()
    {
        if (TestStore::backend() != Engine::SqlCipher)
            QSKIP("the embedded engine's own full-disk behaviour");
        TestStore store;
        auto db = store.current();
        db->exec(QStringLiteral("CREATE TABLE filler (t TEXT)"));
        const qint64 pages = db->query(QStringLiteral("PRAGMA page_count")).scalar().toLongLong();
        // Lets the file grow by 20 more pages, which stands in for a full disk. The loop below
        // writes 1000 texts of 2000 characters, about 2,000,000 bytes, while 20 pages of SQLite's
        // largest size, 65536 bytes, hold 1,310,720, so the limit is reached whatever the page
        // size.
        db->query(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 20));
        bool full = false;
        try {
            Transaction t(*db);
            db->exec(kInsert, {1});
            for (int i = 0; i < 1000; ++i)
                db->exec(QStringLiteral("INSERT INTO filler VALUES (?)"), {QString(2000, QLatin1Char('x'))});
            t.commit();
        } catch (const DbError& e) {
            full = true;
            QVERIFY2(e.text().contains(QStringLiteral("full")), qPrintable(e.text()));
        }
        // Without this the test could pass with the limit never reached, because the catch block
        // would simply be skipped.
        QVERIFY(full);
        // SQLite may roll back by itself when the disk is full, so the connection's own idea of
        // being in a transaction has to end up agreeing with the engine.
        QVERIFY(!db->inTransaction());
        QCOMPARE(count(*db, QStringLiteral("printnum")), 0);
        QCOMPARE(db->query(QStringLiteral("SELECT count(*) FROM filler")).scalar().toLongLong(), 0);

        // a caller that goes on after the error stores none of the rest either
        {
            Transaction t(*db);
            db->exec(kInsert, {2});
            try {
                for (int i = 0; i < 1000; ++i)
                    db->exec(QStringLiteral("INSERT INTO filler VALUES (?)"), {QString(2000, QLatin1Char('x'))});
            } catch (const DbError&) {
            }
            // If the engine has already rolled back, a plain insert here would run outside a
            // transaction and be stored at once. Whether this call throws is left open; what
            // counts is that commit() throws and the table stays empty.
            try { db->exec(kInsert, {3}); } catch (const DbError&) {}
            QVERIFY_THROWS_EXCEPTION(DbError, t.commit());
        }
        QCOMPARE(count(*db, QStringLiteral("printnum")), 0);
    }

    void errorKinds()
    {
        TestStore store;
        auto a = store.current();
        a->exec(QStringLiteral("INSERT INTO client (id, \"name\") VALUES (1, '甲')"));
        QCOMPARE(kindOf([&] { a->exec(QStringLiteral("INSERT INTO client (id, \"name\") VALUES (1, '乙')")); }),
                 DbError::Kind::UniqueViolation);
        QCOMPARE(kindOf([&] { a->exec(QStringLiteral("SELECT nothing FROM nowhere")); }), DbError::Kind::Other);

        // a second terminal waits a short while for the lock, then is told so
        auto b = store.connectAgain();
        // Both settings are in milliseconds. Both terminals run in this one thread, so a cannot
        // commit while b is waiting; PostgreSQL by default waits for a lock without limit, and the
        // test would hang.
        b->exec(b->engine() == Engine::Postgres ? QStringLiteral("SET lock_timeout = 200")
                                                 : QStringLiteral("PRAGMA busy_timeout = 200"));
        // Stays open until b has been refused, since the update that follows holds the lock b runs
        // into.
        Transaction holding(*a);
        a->exec(QStringLiteral("UPDATE client SET tel = '1' WHERE id = 1"));
        // The refusal may come from opening the transaction, from the update or from the commit,
        // depending on when the engine takes its lock, so the whole sequence is wrapped.
        const DbError::Kind busy = kindOf([&] {
            Transaction t(*b);
            b->exec(QStringLiteral("UPDATE client SET tel = '2' WHERE id = 1"));
            t.commit();
        });
        QCOMPARE(busy, DbError::Kind::Busy);
        holding.commit();
    }

    void serverRestartBetweenTwoQueries()
    {
        if (TestStore::backend() != Engine::Postgres)
            QSKIP("the server store only");
        TestStore store;
        auto db = store.current();
        auto admin = store.connectAgain();
        // db asks for the process id of its own server session and the second connection ends that
        // session. db therefore learns of the loss from its next statement, not from this call.
        const auto dropConnection = [&] {
            const qint64 pid = db->query(QStringLiteral("SELECT pg_backend_pid()")).scalar().toLongLong();
            admin->query(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
        };
        db->exec(kInsert, {1});
        dropConnection();
        // outside a transaction the statement simply runs on a new connection
        QCOMPARE(count(*db, QStringLiteral("printnum")), 1);
        db->exec(kInsert, {2});
        QCOMPARE(count(*db, QStringLiteral("printnum")), 2);

        // inside one, the loss is reported and nothing of it is stored
        try {
            Transaction t(*db);
            db->exec(kInsert, {3});
            dropConnection();
            // Running this on a new connection without a word would store 4 without the 3 before
            // it, so here, unlike outside a transaction, the loss has to reach the caller.
            db->exec(kInsert, {4});
            t.commit();
            QFAIL("a lost connection inside a transaction must be reported");
        } catch (const DbError& e) {
            QCOMPARE(e.kind(), DbError::Kind::ConnectionLost);
        }
        QVERIFY(!db->inTransaction());
        // Still the rows with 1 and 2; this count also shows that db reconnects once the broken
        // transaction is over.
        QCOMPARE(count(*db, QStringLiteral("printnum")), 2);
    }

    void terminalKeepsWorkingAfterAServerRestart_data()
    {
        QTest::addColumn<PgServer::Address>("address");
        QTest::addColumn<PgServer::Stop>("stop");
        // The four rows pair each way of connecting with each way of stopping, since the client
        // may notice a lost server differently in each case.
        QTest::newRow("socket folder, fast") << PgServer::Address::SocketFolder << PgServer::Stop::Fast;
        // libpq fails the first statement yet still counts the connection as good
        QTest::newRow("socket folder, immediate") << PgServer::Address::SocketFolder << PgServer::Stop::Immediate;
        QTest::newRow("tcp, fast") << PgServer::Address::Tcp << PgServer::Stop::Fast;
        QTest::newRow("tcp, immediate") << PgServer::Address::Tcp << PgServer::Stop::Immediate;
    }

    // The first statement after a restart, read at once or a batch at a
    // time, and the first transaction, run on a new connection.
    void terminalKeepsWorkingAfterAServerRestart()
    {
        if (TestStore::backend() != Engine::Postgres)
            QSKIP("the server store only");
        QFETCH(PgServer::Address, address);
        QFETCH(PgServer::Stop, stop);
        // A server of the test's own, because it is stopped and started again four times. The same
        // db object is kept through all of them; making a new one would bypass the reconnecting
        // that is tested.
        PgServer server;
        QVERIFY(server.isRunning());
        PostgresDb db(server.settings(QStringLiteral("postgres"), address));
        db.exec(QStringLiteral("CREATE TABLE t (n integer)"));
        db.exec(QStringLiteral("INSERT INTO t VALUES (?)"), {1});
        server.restart(stop);
        QVERIFY(server.isRunning());
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM t")).scalar().toLongLong(), 1);
        // the session settings came back with the connection
        QCOMPARE(db.query(QStringLiteral("SELECT %1").arg(db.today())).value(0, 0).toDate(), QDate::currentDate());

        server.restart(stop);
        QVERIFY(server.isRunning());
        {
            ResultBuilder rows;
            auto cursor = db.openCursor(QStringLiteral("SELECT n FROM t"));
            // The body is empty because fetch() adds each batch of up to 10 rows to the builder;
            // take() then hands over the collected result.
            while (cursor->fetch(rows, 10)) {
            }
            QCOMPARE(rows.take().rowCount(), 1);
        }
        server.restart(stop);
        QVERIFY(server.isRunning());
        {
            // Nothing of the transaction has run yet when the dead connection is noticed, so it
            // can begin on a new one without losing work, unlike a loss halfway through.
            Transaction t(db);
            db.exec(QStringLiteral("INSERT INTO t VALUES (?)"), {2});
            t.commit();
        }
        server.restart(stop);
        QVERIFY(server.isRunning());
        db.exec(QStringLiteral("INSERT INTO t VALUES (?)"), {3});
        // 1 + 2 + 3: an insert lost in a restart would make the sum smaller, and one sent twice on
        // reconnecting would make it larger.
        QCOMPARE(db.query(QStringLiteral("SELECT sum(n) FROM t")).scalar().toLongLong(), 6);
    }

    void todayIsTheTerminalsDay_data()
    {
        QTest::addColumn<QByteArray>("zone");
        // This zone and the next are 25 hours apart, so at any moment at least one of them has a
        // different date from UTC. A today() that followed UTC would thus fail in one of the two
        // rows at whatever hour the test runs.
        QTest::newRow("UTC+14") << QByteArray("Pacific/Kiritimati");
        QTest::newRow("UTC-11") << QByteArray("Pacific/Pago_Pago");
        // An offset that is not a whole number of hours, which shows up any rounding to hours when
        // moments are converted.
        QTest::newRow("UTC+5:45") << QByteArray("Asia/Kathmandu");
    }

    void todayIsTheTerminalsDay()
    {
        QFETCH(QByteArray, zone);
        TestStore store;
        store.current();
        // Has to come before connectAgain(), so that the connection under test is opened with this
        // zone in force.
        Zone z(zone.constData());
        auto db = store.connectAgain(); // a terminal started in that zone
        const ResultSet rs = db->query(QStringLiteral("SELECT %1").arg(db->today()));
        QCOMPARE(ResultSet::toDate(rs.value(0, 0)), QDate::currentDate());
        if (db->engine() == Engine::Postgres) {
            // a moment with an offset reads back as the terminal's wall clock
            const QDateTime noonUtc(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);
            // Noon UTC reads as 02:00 on 16 December at UTC+14, 01:00 on the 15th at UTC-11 and
            // 17:45 at UTC+5:45.
            const ResultSet m = db->query(QStringLiteral("SELECT CAST('2026-12-15 12:00:00+00' AS timestamptz)"));
            QCOMPARE(m.value(0, 0).toDateTime(), noonUtc.toLocalTime());
            const ResultSet d = db->query(QStringLiteral("SELECT CURRENT_DATE - CAST(now() AS date)"));
            QCOMPARE(d.integer(0, 0), 0);
        }
    }

    void bothEnginesReadAndBindAlike()
    {
        TestStore store;
        auto db = store.current();
        // an integer bound against a text column
        db->exec(QStringLiteral("INSERT INTO guider (id, \"name\") VALUES ('7', '王五')"));
        // The id is stored as the text '7'. SQLite converts when comparing with a text column, but
        // PostgreSQL has no operator for text = integer, so the bound 7 must not reach it typed as
        // an integer.
        QCOMPARE(db->query(QStringLiteral("SELECT \"name\" FROM guider WHERE id = ?"), {7}).scalar().toString(),
                 QStringLiteral("王五"));
        // an invalid date is no date
        db->exec(QStringLiteral("INSERT INTO hire (grid_id, client_id, do_date, in_date) VALUES (1001, 1, ?, ?)"),
                 {QDate(), QDate(2026, 12, 15)});
        const ResultSet h = db->query(QStringLiteral("SELECT do_date, in_date, rent, payed FROM hire"));
        QVERIFY(h.isNull(0, QStringLiteral("do_date")));
        QCOMPARE(h.kind(0, 1), ResultSet::Kind::Date);
        QCOMPARE(h.kind(0, 2), ResultSet::Kind::Null); // NULL is not ""
        QCOMPARE(h.kind(0, 3), ResultSet::Kind::Null);
        // money is a number, whole or not
        db->exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", price, storage) VALUES (1, 'a', ?, ?)"), {20.0, 3});
        const ResultSet m = db->query(QStringLiteral("SELECT price, storage, id FROM merchandise"));
        QCOMPARE(m.kind(0, 0), ResultSet::Kind::Real);
        // storage was given the integer 3 and still reads as Real: the kind follows the column,
        // not the value that happened to be bound.
        QCOMPARE(m.kind(0, 1), ResultSet::Kind::Real);
        QCOMPARE(m.kind(0, 2), ResultSet::Kind::Integer);
        // A whole amount is shown without a decimal part, although its kind is Real.
        QCOMPARE(m.displayText(0, 0), QStringLiteral("20"));
        // one statement at a time
        QVERIFY_THROWS_EXCEPTION(DbError, db->exec(QStringLiteral("DELETE FROM guider; DELETE FROM hire")));
        // The row in hire is still there, so the second of the two joined statements was not run.
        QCOMPARE(db->query(QStringLiteral("SELECT count(*) FROM hire")).scalar().toLongLong(), 1);
        // A semicolon followed by nothing but a comment does not count as a second statement, and
        // matching no row is not an error.
        db->exec(QStringLiteral("DELETE FROM guider WHERE id = ?; -- gone"), {QStringLiteral("nobody")});
    }

    void largeResultsKeepEveryCell()
    {
        // Enough rows for several storage blocks, texts repeating and new,
        // empty texts and empty cells in the same column.
        TestStore store;
        auto db = store.current();
        const int n = 40000;
        // The text column goes round in fours: NULL, a fixed name, an empty text and a numbered
        // one. For i = 703 the remainder by 4 is 3 and by 700 is also 3, so the cell is 货3. The
        // numbered texts take 175 different values, which come back again and again over the 40000
        // rows.
        const ResultSet rs = db->query(
            QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < ?) "
                           "SELECT i, CASE i % 4 WHEN 0 THEN NULL WHEN 1 THEN '王五' WHEN 2 THEN '' "
                           "ELSE '货' || CAST(i % 700 AS varchar(10)) END AS t, i * 0.5 AS h FROM s ORDER BY i"),
            {n});
        QCOMPARE(rs.rowCount(), n);
        for (int r = 0; r < n; ++r) {
            const int i = r + 1;
            // NULL and the empty text both display as nothing, so they share an expected value
            // here; the check of kind() below is what tells them apart.
            const QString t = i % 4 == 0 ? QString()
                : i % 4 == 1         ? QStringLiteral("王五")
                : i % 4 == 2         ? QString()
                                     : QStringLiteral("货%1").arg(i % 700);
            QCOMPARE(rs.integer(r, 0), i);
            QCOMPARE(rs.kind(r, 1), i % 4 == 0 ? ResultSet::Kind::Null : ResultSet::Kind::Text);
            QCOMPARE(rs.displayText(r, 1), t);
            QCOMPARE(rs.number(r, 2), i * 0.5);
        }
    }

    void momentsInADaylightSavingGapKeepTheirTime()
    {
        TestStore store;
        auto db = store.current();
        // Set before the reconnect, so that the connection used from here on is opened under New
        // York time.
        Zone z("America/New_York");
        db = store.connectAgain();
        // 02:30 on 8 March 2026 does not exist on New York's clocks
        db->exec(QStringLiteral("INSERT INTO list (list_id, order_id, \"date\") VALUES (1, 1, '2026-03-08 02:30:00')"));
        const ResultSet rs = db->query(QStringLiteral("SELECT \"date\" FROM list"));
        const QDateTime moment = rs.dateTime(0, QStringLiteral("date"));
        QVERIFY(moment.isValid());
        // Clocks there jump from 02:00 to 03:00, and a conversion through local time would move
        // the value to a neighbouring hour such as 03:30. The time has to come back exactly as
        // stored.
        QCOMPARE(moment.time(), QTime(2, 30));
        QCOMPARE(rs.displayText(0, 0), QStringLiteral("2026-03-08 02:30:00"));
        // and it is written back as it stands
        db->exec(QStringLiteral("UPDATE list SET \"date\" = ?"), {moment});
        // Reads the stored value again after the update, so a shift made while binding the
        // QDateTime would show here even if reading was right.
        QCOMPARE(db->query(QStringLiteral("SELECT \"date\" FROM list")).displayText(0, 0),
                 QStringLiteral("2026-03-08 02:30:00"));
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file;
// without it the meta-object code that lets Qt Test find the slots would be missing.
TESSELLA_TEST_MAIN(TestDb)
#include "tst_db.moc"
