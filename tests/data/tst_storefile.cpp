/*
 * Exercises the encrypted store file end to end: a test runs the program as a child process on a
 * temporary home, then inspects what it left with the command-line sqlcipher and sqlite3 or with
 * SqlCipherDb in this process. Control goes from the environment and tessella.ini through
 * --init-db, --ensure-db or --upgrade-db to the exit code, the messages, the file modes and the
 * stored rows. A generated passphrase is read back from the ini of that home, so a store has to be
 * made before its key can be asked for. Connections opened here sit in short blocks, so they are
 * closed before another process or connection looks at the file. The program folder and the page
 * cache size are shared by the whole process, and the test that changes them puts them back.
 */
#include "data/inifile.h"
#include "data/passwordhash.h"
#include "data/postgresdb.h"
#include "data/programfolder.h"
#include "data/sqlcipherdb.h"
#include "data/storeconfig.h"
#include "support/programrun.h"
#include "support/testenv.h"
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>

namespace {

// The child inherits this environment, so a backend or password set on the developer's machine
// would otherwise decide which store it makes and with which key. Tests insert again just the
// variables they are about.
QProcessEnvironment cleanEnv()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"TESSELLA_DB_BACKEND", "TESSELLA_DB_PASSWORD", "TESSELLA_ADMIN_PASSWORD"})
        env.remove(QString::fromLatin1(v));
    return env;
}

// Masks off the file type, so a regular file with st_mode 0100600 yields 0600. A path that cannot
// be examined yields -1, which equals no real mode and so fails a comparison.
int mode(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

void writeIni(const QString& home, const QString& body)
{
    // WriteOnly truncates, so each call replaces the whole ini. The file is closed when f goes out
    // of scope, which puts the text on disk before a child process or StoreConfig::load() reads
    // it.
    QFile f(home + QStringLiteral("/tessella.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(body.toUtf8());
}

// The first lines an administrator types into the command-line sqlcipher
// to open a store made by this release.
QString keyLines(const QString& key)
{
    // The order matters: the key comes first, and the page size has to be set before the first
    // statement that reads the file. The key goes between single quotes unescaped, so a key passed
    // here must not contain a single quote.
    return QStringLiteral("PRAGMA key='%1';\nPRAGMA cipher_page_size=%2;\n").arg(key).arg(SqlCipherDb::kNewStorePageSize);
}

// The passphrase --init-db generated for the shop in `home` and wrote into its tessella.ini.
QString shopKey(const QString& home)
{
    return IniFile::read(home + QStringLiteral("/tessella.ini"), QStringLiteral("database"), QStringLiteral("password"));
}

// What the command-line sqlcipher prints for a store opened with key.
ProgramRun readWithKey(const QString& file, const QString& key)
{
    // A store fresh from --init-db has admin as its one user, so the right key makes the output
    // start with a line "1". With a wrong key the count fails and that line is missing, which is
    // what callers test for.
    return runProgram(QStringLiteral("sqlcipher"), {file}, keyLines(key) + QStringLiteral("SELECT count(*) FROM users;\n"));
}

} // namespace

// Qt Test runs each private slot as a test of its own; a slot ending in _data supplies the rows
// for the slot of the same name.
class TestStoreFile : public QObject {
    Q_OBJECT
private slots:
    void initDbMakesAnEncryptedStore()
    {
        QTemporaryDir home;
        QProcessEnvironment env = cleanEnv();
        // A password outside ASCII also shows that it survives the trip through the environment
        // and into the digest, compared further down.
        env.insert(QStringLiteral("TESSELLA_ADMIN_PASSWORD"), QStringLiteral("密码"));
        const ProgramRun r = runTessella({QStringLiteral("--home"), home.path(), QStringLiteral("--init-db")}, env);
        QCOMPARE(r.code, 0);
        QVERIFY(!r.out.contains(QStringLiteral("管理员 admin 的初始密码"))); // a given password is not echoed
        // The chosen password is also the ordinary Chinese word for "password" and may stand in a
        // message, so the check looks for it as a value after a colon and a blank.
        QVERIFY(!r.out.contains(QStringLiteral(": 密码")));
        const QString file = home.filePath(QStringLiteral("data/ledgora.mdb"));

        // plain sqlite3 cannot read it, nor sqlcipher with the built-in key;
        // sqlcipher with the shop's own key can
        const ProgramRun plain = runProgram(QStringLiteral("sqlite3"), {file}, QStringLiteral("SELECT count(*) FROM users;\n"));
        // Either sign is enough, so the check does not depend on the exit code the sqlite3 tool
        // gives after a failed statement.
        QVERIFY(plain.err.contains(QStringLiteral("not a database")) || plain.code != 0);
        QVERIFY(!readWithKey(file, QString::fromLatin1(StoreConfig::DefaultPassword)).out.startsWith(QStringLiteral("1\n")));
        const ProgramRun keyed = runProgram(QStringLiteral("sqlcipher"), {file},
                                     keyLines(shopKey(home.path()))
                                         + QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table';\n"
                                                          "SELECT password FROM users WHERE username='admin';\n"));
        // The count takes in every table listed in sqlite_master, so adding a table to the schema
        // means raising this number.
        QVERIFY2(keyed.out.contains(QStringLiteral("21\n")), qPrintable(keyed.out + keyed.err)); // with schema_version
        QVERIFY(keyed.out.contains(passwordDigest(QStringLiteral("密码"))));

        // it refuses to overwrite the store
        const ProgramRun again = runTessella({QStringLiteral("--home"), home.path(), QStringLiteral("--init-db")}, env);
        QVERIFY(again.code != 0);
    }

    void initDbGeneratesAPasswordWhenNoneIsGiven()
    {
        QTemporaryDir home;
        const ProgramRun r = runTessella({QStringLiteral("--home"), home.path(), QStringLiteral("--init-db")}, cleanEnv());
        QCOMPARE(r.code, 0);
        // Sections count from zero, so this takes the second line of the output. The next step
        // keeps what follows the last ": " on it, so a line ending in ": abc" would give "abc".
        const QString line = r.out.section(QLatin1Char('\n'), 1, 1);
        const QString password = line.section(QStringLiteral(": "), -1).trimmed();
        QCOMPARE(password.size(), 12);
        // No passphrase was configured either, so the key is the one this run generated and wrote
        // into the ini.
        SqlCipherDb db(home.filePath(QStringLiteral("data/ledgora.mdb")), shopKey(home.path()));
        const QString stored = db.query(QStringLiteral("SELECT password FROM users")).scalar().toString();
        // Ties the two together: the password shown to the administrator is the one whose digest
        // was stored, and the plain text itself is not in the table.
        QCOMPARE(stored, passwordDigest(password));
        QVERIFY(stored != password);
    }

    // A failed --init-db removes the file it made, so the next one can run; a
    // store that was there before is never touched.
    void failedInitDbLeavesNoStoreBehind()
    {
        QTemporaryDir home;
        const QString file = home.filePath(QStringLiteral("data/ledgora.mdb"));
        // A directory where the engine wants its rollback journal: the store
        // file is made, then the engine fails on it.
        const QString journal = file + QStringLiteral("-journal");
        // mkpath also makes the data folder on the way, so the run finds the folder already there
        // and gets as far as creating the store file.
        QVERIFY(QDir().mkpath(journal));
        QProcessEnvironment env = cleanEnv();
        env.insert(QStringLiteral("TESSELLA_ADMIN_PASSWORD"), QStringLiteral("pw"));
        const QStringList args{QStringLiteral("--home"), home.path(), QStringLiteral("--init-db")};
        const ProgramRun failed = runTessella(args, env);
        QVERIFY(failed.code != 0);
        QVERIFY(!failed.err.trimmed().isEmpty());
        QVERIFY(!QFile::exists(file));
        QVERIFY(QFileInfo(journal).isDir()); // not ours to remove

        // With the obstacle gone the same arguments must succeed, which proves the failed run left
        // nothing behind that makes --init-db refuse.
        QVERIFY(QDir(journal).removeRecursively());
        QCOMPARE(runTessella(args, env).code, 0);
        const QString key = shopKey(home.path());
        const ProgramRun refused = runTessella(args, env);
        QVERIFY(refused.code != 0);
        QCOMPARE(shopKey(home.path()), key); // a refused --init-db leaves the passphrase alone
        // The key and the digest are both still those of the successful run, so the refusal
        // changed neither the ini nor the store.
        SqlCipherDb db(file, key);
        QCOMPARE(db.query(QStringLiteral("SELECT password FROM users WHERE username = 'admin'")).scalar().toString(),
                 passwordDigest(QStringLiteral("pw")));
    }

    void ensureDb_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("store file") << false;
        QTest::newRow("PostgreSQL") << true;
    }
    // Makes the store with an administrator when there is none; after that it
    // succeeds without a word and changes nothing, where --init-db refuses.
    void ensureDb()
    {
        QFETCH(bool, server);
        QTemporaryDir home;
        QProcessEnvironment env = cleanEnv();
        env.insert(QStringLiteral("TESSELLA_ADMIN_PASSWORD"), QStringLiteral("pw"));
        // Opens a new connection at each call, so a check sees what the child processes have
        // committed. The passphrase is looked up at the time of the call, not here, because the
        // ini has none until the first run has made the store.
        std::function<std::unique_ptr<Db>()> open = [&] {
            return std::make_unique<SqlCipherDb>(home.filePath(QStringLiteral("data/ledgora.mdb")), shopKey(home.path()));
        };
        if (server) {
            PgSettings pg;
            pg.host = qEnvironmentVariable("TESSELLA_TEST_PG_HOST");
            pg.port = qEnvironmentVariableIntValue("TESSELLA_TEST_PG_PORT");
            pg.user = QStringLiteral("postgres");
            // Without a test server this row is skipped before anything is connected to or
            // created.
            if (pg.host.isEmpty())
                QSKIP("needs the PostgreSQL test server that scripts/test.sh starts");
            pg.database = QStringLiteral("postgres");
            // CREATE DATABASE needs a connection to some existing database, hence the detour
            // through "postgres". The process id keeps test runs on one server apart: process 4711
            // works in ensure_4711. The temporary connection is gone by the end of the statement.
            PostgresDb(pg).exec(QStringLiteral("CREATE DATABASE ensure_%1").arg(QCoreApplication::applicationPid()));
            pg.database = QStringLiteral("ensure_%1").arg(QCoreApplication::applicationPid());
            env.insert(QStringLiteral("TESSELLA_DB_BACKEND"), QStringLiteral("postgres"));
            env.insert(QStringLiteral("TESSELLA_PG_HOST"), pg.host);
            env.insert(QStringLiteral("TESSELLA_PG_PORT"), QString::number(pg.port));
            env.insert(QStringLiteral("TESSELLA_PG_DATABASE"), pg.database);
            env.insert(QStringLiteral("TESSELLA_PG_USER"), pg.user);
            // pg is copied into the lambda because it is local to this block while open is called
            // after the block has ended; a reference would dangle.
            open = [pg] { return std::make_unique<PostgresDb>(pg); };
        }
        const auto args = [&](const char* option) {
            return QStringList{QStringLiteral("--home"), home.path(), QString::fromLatin1(option)};
        };
        const QString admin = QStringLiteral("SELECT password FROM users WHERE username = 'admin'");

        const ProgramRun first = runTessella(args("--ensure-db"), env);
        QCOMPARE(first.code, 0);
        QVERIFY(first.out.contains(QStringLiteral("已创建数据库")));
        QCOMPARE(open()->query(admin).scalar().toString(), passwordDigest(QStringLiteral("pw")));

        // A different administrator password makes a change visible: had the second run touched
        // the existing store, the digest would now be that of "other" and no longer that of "pw".
        env.insert(QStringLiteral("TESSELLA_ADMIN_PASSWORD"), QStringLiteral("other"));
        const ProgramRun second = runTessella(args("--ensure-db"), env);
        QCOMPARE(second.code, 0);
        // Joining both streams checks in one step that neither stdout nor stderr got any text.
        QCOMPARE(second.out + second.err, QString());
        QCOMPARE(open()->query(admin).scalar().toString(), passwordDigest(QStringLiteral("pw")));
        // The same environment and store, so the difference in outcome comes from the option
        // alone.
        QVERIFY(runTessella(args("--init-db"), env).code != 0);
    }

    void openingFailuresGiveTheEngineText()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("s.mdb"));
        QVERIFY_THROWS_EXCEPTION(DbError, SqlCipherDb(file, QStringLiteral("k"))); // missing: never created
        QVERIFY(!QFile::exists(file));
        { SqlCipherDb made(file, QStringLiteral("right"), true); made.exec(QStringLiteral("CREATE TABLE t (a)")); }
        // The key is tested while the object is constructed, not at the first query, so reaching
        // QFAIL means a wrong key was accepted. The exact text matters because the program passes
        // it on: the --upgrade-db test looks for the same words on stderr.
        try {
            SqlCipherDb wrong(file, QStringLiteral("wrong"));
            QFAIL("a wrong key must not open the store");
        } catch (const DbError& e) {
            QCOMPARE(e.text(), QStringLiteral("file is encrypted or is not a database"));
        }
        QFile junk(dir.filePath(QStringLiteral("junk.mdb")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // The file must not be empty, since SQLite takes a file of zero length for a new database.
        // It is closed before the attempt so that the bytes are on disk.
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        QVERIFY_THROWS_EXCEPTION(DbError, SqlCipherDb(junk.fileName(), QStringLiteral("k")));
    }

    // A new store has the larger pages; one of an older release, with the
    // engine's default pages, opens as before, keeps them and takes writes.
    void olderStoresKeepTheirPages()
    {
        QTemporaryDir dir;
        const QString fresh = dir.filePath(QStringLiteral("new.mdb"));
        { SqlCipherDb made(fresh, QStringLiteral("k"), true); made.exec(QStringLiteral("CREATE TABLE t (a)")); }
        // The constructor is told nothing about pages, so the number returned is the one it
        // settled on for that file.
        const auto pageSize = [](const QString& file) {
            SqlCipherDb db(file, QStringLiteral("k"));
            return db.query(QStringLiteral("PRAGMA cipher_page_size")).scalar().toInt();
        };
        QCOMPARE(pageSize(fresh), SqlCipherDb::kNewStorePageSize);
        // Given the key but no page size, the tool assumes its default and cannot decrypt the
        // larger pages. The error shows that the new store really differs in format, and why
        // keyLines() names the size.
        const ProgramRun defaultPages = runProgram(QStringLiteral("sqlcipher"), {fresh},
                                            QStringLiteral("PRAGMA key='k';\nSELECT count(*) FROM t;\n"));
        QVERIFY(defaultPages.err.contains(QStringLiteral("not a database")));

        const QString older = dir.filePath(QStringLiteral("old.mdb"));
        // Builds the older kind of store with the tool itself: no page size is set, so the
        // engine's default applies, and the file is in WAL mode with two rows.
        const ProgramRun made = runProgram(QStringLiteral("sqlcipher"), {older},
                                    QStringLiteral("PRAGMA key='k';\nPRAGMA journal_mode=WAL;\n"
                                                   "CREATE TABLE t (a);\nINSERT INTO t VALUES (1), (2);\n"));
        QCOMPARE(made.code, 0);
        {
            SqlCipherDb db(older, QStringLiteral("k"));
            QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM t")).scalar().toInt(), 2);
            db.exec(QStringLiteral("INSERT INTO t VALUES (3)"));
            // The copy of a backup keeps the pages of its store.
            db.backupTo(dir.filePath(QStringLiteral("copy.mdb")), QStringLiteral("k"));
        }
        // 1024 is the size the tool picked above when it was given none. Writing through
        // SqlCipherDb and copying with backupTo must both leave it at that.
        QCOMPARE(pageSize(older), 1024);
        QCOMPARE(pageSize(dir.filePath(QStringLiteral("copy.mdb"))), 1024);
        // The tool reads the file with its defaults again and finds the two original rows plus the
        // one inserted through SqlCipherDb, 2 + 1 = 3.
        const ProgramRun read = runProgram(QStringLiteral("sqlcipher"), {older}, QStringLiteral("PRAGMA key='k';\nSELECT count(*) FROM t;\n"));
        QCOMPARE(read.out.trimmed(), QStringLiteral("3"));
        // A wrong key must give the same text for a store with default pages as for one with the
        // larger pages.
        try {
            SqlCipherDb wrong(older, QStringLiteral("wrong"));
            QFAIL("a wrong key must not open the store");
        } catch (const DbError& e) {
            QCOMPARE(e.text(), QStringLiteral("file is encrypted or is not a database"));
        }
    }

    // Every connection gets the configured page cache; a value that is no
    // positive number keeps the default.
    void pageCacheIsConfigured()
    {
        QTemporaryDir home;
        writeIni(home.path(), QStringLiteral("[database]\ncache_mb = 32\n"));
        // StoreConfig::load() takes the ini from the program folder, which is one setting for the
        // whole process, so the previous value is kept to be put back at the end.
        const QString before = ProgramFolder::path();
        ProgramFolder::set(home.path());
        StoreConfig config = StoreConfig::load();
        QCOMPARE(config.cacheMiB, 32);
        config.password = QStringLiteral("k");
        {
            auto db = createStoreFile(config);
            // SQLite reads a negative cache_size as KiB instead of pages, so 32 MiB appears as -32
            // * 1024 = -32768.
            QCOMPARE(db->query(QStringLiteral("PRAGMA cache_size")).scalar().toLongLong(), -32 * 1024);
            // This connection is built without the config's cache value and still gets it: the
            // size is held for the whole process, which is why the test resets it before it ends.
            SqlCipherDb another(config.file, config.password);
            QCOMPARE(another.query(QStringLiteral("PRAGMA cache_size")).scalar().toLongLong(), -32 * 1024);
        }
        writeIni(home.path(), QStringLiteral("[database]\ncache_mb = lots\n"));
        QCOMPARE(StoreConfig::load().cacheMiB, SqlCipherDb::kDefaultCacheMiB);
        SqlCipherDb::setCacheMiB(SqlCipherDb::kDefaultCacheMiB);
        ProgramFolder::set(before);
    }

    void storeKeyIsReadAsWritten_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("misread"); // what a list-and-comment reading made of it
        // Read as a list, the first key would end at its comma and leave "Shop"; with a semicolon
        // starting a comment, the second would leave "abc". The third loses its double quotes when
        // they are taken as delimiters.
        QTest::newRow("comma") << QStringLiteral("Shop,2024!") << QStringLiteral("Shop");
        QTest::newRow("semicolon") << QStringLiteral("abc;def") << QStringLiteral("abc");
        QTest::newRow("blanks and quotes") << QStringLiteral("\"a b\" #c") << QStringLiteral("a b #c");
    }

    void storeKeyIsReadAsWritten()
    {
        QFETCH(QString, key);
        QFETCH(QString, misread);
        QTemporaryDir home;
        // A passphrase already in the ini is used as the store's key, and --init-db generates
        // none. The value is written raw, without quoting or escaping, as an administrator would
        // type it.
        writeIni(home.path(), QStringLiteral("[database]\npassword = %1\n").arg(key));
        const ProgramRun r = runTessella({QStringLiteral("--home"), home.path(), QStringLiteral("--init-db")}, cleanEnv());
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QString file = home.filePath(QStringLiteral("data/ledgora.mdb"));
        // The key goes to sqlcipher straight from the test row, not through the ini, so a reader
        // that cut the value would be caught even if it did so consistently.
        QVERIFY(readWithKey(file, key).out.startsWith(QStringLiteral("1\n")));
        // neither plain sqlite3 nor a cut key reads it
        const ProgramRun plain = runProgram(QStringLiteral("sqlite3"), {file}, QStringLiteral("SELECT count(*) FROM users;\n"));
        QVERIFY(plain.code != 0 || plain.err.contains(QStringLiteral("not a database")));
        QVERIFY(!readWithKey(file, misread).out.startsWith(QStringLiteral("1\n")));
        QVERIFY(!readWithKey(file, QString()).out.startsWith(QStringLiteral("1\n")));
    }

    void emptyKeyIsRefused()
    {
        QTemporaryDir home;
        // An entry that is present but empty differs from a missing one: with no entry --init-db
        // makes up a passphrase, while here it must stop before any file exists.
        writeIni(home.path(), QStringLiteral("[database]\npassword=\n"));
        const ProgramRun r = runTessella({QStringLiteral("--home"), home.path(), QStringLiteral("--init-db")}, cleanEnv());
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(QStringLiteral("数据库密码为空")), qPrintable(r.err));
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral("data/ledgora.mdb"))));
        // SqlCipherDb refuses an empty key by itself too, even when asked to create the file, so
        // callers other than --init-db are covered.
        QVERIFY_THROWS_EXCEPTION(DbError, SqlCipherDb(home.filePath(QStringLiteral("x.mdb")), QString(), true));
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral("x.mdb"))));
    }

    void storeFilesAreTheOwnersAlone()
    {
        QTemporaryDir home;
        const ProgramRun r = runTessella({QStringLiteral("--home"), home.path(), QStringLiteral("--init-db")}, cleanEnv());
        QCOMPARE(r.code, 0);
        const QString data = home.filePath(QStringLiteral("data"));
        const QString file = data + QStringLiteral("/ledgora.mdb");
        QCOMPARE(mode(data), 0700);
        QCOMPARE(mode(file), 0600);
        QCOMPARE(mode(home.filePath(QStringLiteral("tessella.ini"))), 0600); // it holds the passphrase
        const QString key = shopKey(home.path());
        {
            SqlCipherDb db(file, key);
            // The write makes the engine create the -wal and -shm files. They have to be examined
            // while the connection is open, because SQLite removes them when the last one closes
            // in the normal way.
            db.exec(QStringLiteral("INSERT INTO printnum (num) VALUES (1)"));
            QCOMPARE(mode(file + QStringLiteral("-wal")), 0600);
            QCOMPARE(mode(file + QStringLiteral("-shm")), 0600);
            const QString copy = home.filePath(QStringLiteral("copy.mdb"));
            db.backupTo(copy, key);
            QCOMPARE(mode(copy), 0600);
        }
        // a store left readable by an older version is tightened when opened
        ::chmod(QFile::encodeName(data).constData(), 0755);
        ::chmod(QFile::encodeName(file).constData(), 0644);
        // The loosened modes are 0755 and 0644; a run that opens the store must bring them back to
        // 0700 and 0600.
        const ProgramRun up = runTessella({QStringLiteral("--home"), home.path(), QStringLiteral("--upgrade-db")}, cleanEnv());
        QCOMPARE(up.code, 0);
        QCOMPARE(mode(data), 0700);
        QCOMPARE(mode(file), 0600);
    }

    void newerStoreIsRefusedAtUpgrade()
    {
        QTemporaryDir home;
        QCOMPARE(runTessella({QStringLiteral("--home"), home.path(), QStringLiteral("--init-db")}, cleanEnv()).code, 0);
        {
            SqlCipherDb db(home.filePath(QStringLiteral("data/ledgora.mdb")), shopKey(home.path()));
            // Counting up from whatever version this build wrote makes the store one step too new
            // without naming a number, so the test stays valid when the schema version rises.
            db.exec(QStringLiteral("UPDATE schema_version SET version = version + 1"));
        }
        const ProgramRun r = runTessella({QStringLiteral("--home"), home.path(), QStringLiteral("--upgrade-db")}, cleanEnv());
        QVERIFY(r.code != 0);
        // The expected words mean "newer version", so the run must fail for this reason and not
        // for some other.
        QVERIFY2(r.err.contains(QStringLiteral("较新版本")), qPrintable(r.err));
    }

    void upgradeDbReportsAndIsIdempotent()
    {
        QTemporaryDir home;
        // SQLite creates a database file but not the folder it belongs in.
        QDir().mkpath(home.filePath(QStringLiteral("data")));
        {
            // This home has no tessella.ini, so the upgrade falls back to the built-in passphrase,
            // and the store has to be keyed with it to be opened.
            SqlCipherDb db(home.filePath(QStringLiteral("data/ledgora.mdb")), QString::fromLatin1(StoreConfig::DefaultPassword), true);
            // A store with just this table, and without its discount column, gives the first
            // upgrade something to add and report. The second run must then find nothing left to
            // do.
            db.exec(QStringLiteral("CREATE TABLE merchandise (id integer, \"name\" text, price real, storage real, sale real, \"sum\" real, alarm real)"));
            db.exec(QStringLiteral("INSERT INTO merchandise VALUES (1001001, 'x', 2, 3, 4, 5, 1)"));
        }
        const QStringList args{QStringLiteral("--home"), home.path(), QStringLiteral("--upgrade-db")};
        const ProgramRun first = runTessella(args, cleanEnv());
        QCOMPARE(first.code, 0);
        QVERIFY(first.out.contains(QStringLiteral("added column merchandise.discount")));
        const ProgramRun second = runTessella(args, cleanEnv());
        QCOMPARE(second.code, 0);
        QVERIFY(!second.out.contains(QStringLiteral("added")));
        QVERIFY(!second.out.contains(QStringLiteral("created")));

        QProcessEnvironment env = cleanEnv();
        // The passphrase from the environment is used here, so the run fails on the key although
        // the store itself has just been upgraded.
        env.insert(QStringLiteral("TESSELLA_DB_PASSWORD"), QStringLiteral("wrong"));
        const ProgramRun wrong = runTessella(args, env);
        QVERIFY(wrong.code != 0);
        QVERIFY(wrong.err.contains(QStringLiteral("file is encrypted or is not a database")));
    }
};

TESSELLA_TEST_MAIN(TestStoreFile)
#include "tst_storefile.moc"
