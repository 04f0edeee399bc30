/*
 * Runs the program as a child process on temporary home folders and checks which passphrase opens
 * the store file afterwards. The key in use is read back from tessella.ini, compared with what the
 * program printed, and then tried on the store file directly. One test covers new stores. The
 * other leads a single home folder through backup, rekey, upgrade, a chosen passphrase and a
 * restore, so its steps depend on their order.
 */
#include "app/tform_login.h"
#include "data/inifile.h"
#include "data/programfolder.h"
#include "data/schema.h"
#include "data/sqlcipherdb.h"
#include "data/storeconfig.h"
#include "support/programrun.h"
#include "support/testenv.h"
#include "support/widgets.h"
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

namespace {
const QString kBuiltIn = QString::fromLatin1(StoreConfig::DefaultPassword);

// Drops the four variables from a copy of the caller's environment, so that settings in the
// tester's shell cannot decide the backend or a passphrase. A test that needs one inserts it into
// its own copy.
QProcessEnvironment cleanEnv()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"TESSELLA_DB_BACKEND", "TESSELLA_DB_PASSWORD", "TESSELLA_ADMIN_PASSWORD", "TESSELLA_NEW_DB_PASSWORD"})
        env.remove(QString::fromLatin1(v));
    return env;
}

// Reads the file afresh at each call, so a key fetched before a --rekey is out of date after it.
QString shopKey(const QString& home)
{
    return IniFile::read(home + QStringLiteral("/tessella.ini"), QStringLiteral("database"), QStringLiteral("password"));
}

// A key counts as right only when a query succeeds and finds exactly one user. A DbError becomes
// false, so a wrong key is an answer the tests can check and not an abort.
bool opens(const QString& file, const QString& key)
{
    try {
        SqlCipherDb db(file, key);
        return db.query(QStringLiteral("SELECT count(*) FROM users")).scalar().toInt() == 1;
    } catch (const DbError&) {
        return false;
    }
}

// The passphrase on the line of the output that names it.
QString shownPassphrase(const QString& out)
{
    // Takes the text after the last ": " of the matching line, so "label: abc" gives "abc".
    // Without such a line the result is empty.
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.contains(QStringLiteral("数据库密码 (只显示这一次")))
            return line.section(QStringLiteral(": "), -1).trimmed();
    return {};
}
} // namespace

// The store's passphrase from the command line: a new store gets the shop's
// own, shown once; a store on the built-in one is warned of until it is
// changed with --rekey, and backups made before still restore.
class TestRekey : public QObject {
    Q_OBJECT
private slots:
    void aNewStoreGetsTheShopsOwnPassphraseShownOnce_data()
    {
        // The value of a row is passed to the program as its argument, so both commands must meet
        // the same checks.
        QTest::addColumn<QString>("mode");
        QTest::newRow("init") << QStringLiteral("--init-db");
        QTest::newRow("ensure") << QStringLiteral("--ensure-db");
    }

    void aNewStoreGetsTheShopsOwnPassphraseShownOnce()
    {
        QFETCH(QString, mode);
        QTemporaryDir home;
        const ProgramRun r = runTessella({QStringLiteral("--home"), home.path(), mode}, cleanEnv());
        QCOMPARE(r.code, 0);
        // The warning about the built-in passphrase goes to the error stream, so a new store must
        // leave that empty.
        QCOMPARE(r.err, QString());
        const QString key = shopKey(home.path());
        QCOMPARE(shownPassphrase(r.out), key);
        // The length check also rules out an empty key, which would equal the empty result of
        // shownPassphrase when nothing was printed.
        QVERIFY(key != kBuiltIn && key.size() >= 20);
        const QString file = home.filePath(QStringLiteral("data/ledgora.mdb"));
        QVERIFY(opens(file, key));
        QVERIFY(!opens(file, kBuiltIn));
        // A second home shows that the key differs from store to store and is not another fixed
        // one.
        QTemporaryDir other;
        QCOMPARE(runTessella({QStringLiteral("--home"), other.path(), mode}, cleanEnv()).code, 0);
        QVERIFY(shopKey(other.path()) != key);
        // Once made, never shown again.
        const ProgramRun again = runTessella({QStringLiteral("--home"), home.path(), QStringLiteral("--ensure-db")}, cleanEnv());
        QCOMPARE(again.out + again.err, QString());
    }

    void theBuiltInPassphraseIsWarnedOfUntilRekeyed()
    {
        QTemporaryDir home;
        const QString file = home.filePath(QStringLiteral("data/ledgora.mdb"));
        // No program run has made the data folder yet, so it is made here before the store file.
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("data"))));
        {
            // A store of an earlier release: keyed with the built-in passphrase, no tessella.ini.
            SqlCipherDb db(file, kBuiltIn, true);
            // The block closes db before the program, a separate process, opens the same file.
            Schema::createStore(db, QStringLiteral("admin"));
        }
        const auto run = [&](const QStringList& args, const QProcessEnvironment& env = cleanEnv()) {
            return runTessella(QStringList{QStringLiteral("--home"), home.path()} + args, env);
        };
        // This backup must be made before the first --rekey, because the restore further down
        // needs one still on the built-in passphrase.
        ProgramRun r = run({QStringLiteral("--backup"), QStringLiteral("before.mdb")});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.err.contains(QStringLiteral("默认密码")) && r.err.contains(QLatin1String("--rekey")), qPrintable(r.err));
        {
            // The login window is built in the test's own process, which gets no --home argument
            // and has to be pointed at the folder here. The second login window relies on the same
            // setting.
            ProgramFolder::set(home.path());
            TForm_login login;
            QVERIFY(W::find<QLabel>(&login, "Label_key")->text().contains(QStringLiteral("默认密码")));
        }

        r = run({QStringLiteral("--rekey")});
        QCOMPARE(r.code, 0);
        const QString key = shopKey(home.path());
        QCOMPARE(shownPassphrase(r.out), key);
        QVERIFY(opens(file, key));
        QVERIFY(!opens(file, kBuiltIn));
        // Any later command would do to show that the warning is gone; the one chosen must leave
        // the error stream empty.
        r = run({QStringLiteral("--upgrade-db")});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());
        {
            TForm_login login;
            // findChild returns null for a missing child, so the label's absence can be tested.
            QVERIFY(!login.findChild<QLabel*>(QStringLiteral("Label_key")));
        }

        // A passphrase of the shop's choosing is taken and not echoed.
        QProcessEnvironment chosen = cleanEnv();
        // Chinese characters and a space must come through the environment and tessella.ini
        // unchanged. The check of the output looks for the part before the space, so a shortened
        // echo is caught too.
        chosen.insert(QStringLiteral("TESSELLA_NEW_DB_PASSWORD"), QStringLiteral("店里自己的密码 2024"));
        r = run({QStringLiteral("--rekey")}, chosen);
        QCOMPARE(r.code, 0);
        QVERIFY(!r.out.contains(QStringLiteral("店里自己的密码")));
        QCOMPARE(shopKey(home.path()), QStringLiteral("店里自己的密码 2024"));

        // The backup made on the built-in passphrase restores onto the store's own.
        r = run({QStringLiteral("--restore"), QStringLiteral("before.mdb")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The restored store must open with the chosen passphrase, although the backup was keyed
        // with the built-in one.
        QVERIFY(opens(file, QStringLiteral("店里自己的密码 2024")));

        // On the server there is no such passphrase to change.
        QProcessEnvironment server = cleanEnv();
        // The variable alone selects the server, while the home folder still holds a store file.
        server.insert(QStringLiteral("TESSELLA_DB_BACKEND"), QStringLiteral("postgres"));
        r = run({QStringLiteral("--rekey")}, server);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("PostgreSQL")), qPrintable(r.err));
    }
};

TESSELLA_TEST_MAIN(TestRekey)
#include "tst_rekey.moc"
