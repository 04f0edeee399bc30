// tessella-test: both-backends
#include "data/programfolder.h"
#include "data/schema.h"
#include "data/sqlcipherdb.h"
#include "data/storebackup.h"
#include "support/deliveredstore.h"
#include "support/programrun.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include <QDir>
#include <QFile>
#include <QProcess>

namespace {
const QString kKey = QStringLiteral("test-key"); // the key of the test stores

// A file that cannot be opened reads as empty, so a missing file and an empty one compare equal.
// The before-and-after checks of the -wal file rely on this, since that file need not exist.
QByteArray bytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content of the file. On a failed open, QVERIFY marks the test as failed but
// returns only from this helper, so the calling test goes on to its next line.
void writeBytes(const QString& file, const QByteArray& b)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}

// Only the id differs between rows, so the id works as a mark of time: a test adds 1001 before a
// backup and 1002 after it, then tells from the ids which state of the store it is looking at. The
// column name "where" is an SQL keyword and has to stay quoted.
void addGrid(Db& db, int id)
{
    db.exec(QStringLiteral("INSERT INTO grid (id, \"where\", price, state, standard) VALUES (?, 1, 100, '未租', '')"), {id});
}

// Returns the whole list in order of id rather than a count, so that one comparison catches
// missing, extra and doubled rows alike. An empty table gives an empty list.
QList<qint64> gridIds(Db& db)
{
    QList<qint64> out;
    const ResultSet rs = db.query(QStringLiteral("SELECT id FROM grid ORDER BY id"));
    for (int r = 0; r < rs.rowCount(); ++r)
        out << rs.integer(r, 0);
    return out;
}

// The command-line shell of SQLCipher holding the store open (another program).
struct OtherProgram {
    QProcess p;
    // Starts the shell, keys the store and queues the script. The input channel stays open
    // afterwards, so the shell keeps running with the store open until the destructor ends it.
    explicit OtherProgram(const QString& store, const QByteArray& script = {})
    {
        p.start(QStringLiteral("sqlcipher"), {store});
        p.waitForStarted();
        // The key and the page size must come before the first statement that reads the store,
        // because SQLCipher needs both to decrypt the first page. The timeout lets a statement
        // wait up to five seconds for a lock instead of failing at once.
        p.write("PRAGMA key='test-key';\nPRAGMA cipher_page_size=" + QByteArray::number(SqlCipherDb::kNewStorePageSize)
                + ";\n.timeout 5000\nSELECT count(*) FROM grid;\n" + script);
        // Output from the shell is the sign that it has begun to work through its input; without
        // this wait a test could run on before the store is in use.
        p.waitForReadyRead(5000);
    }
    // Closing the channel gives the shell its end of input, on which it finishes the queued
    // statements and leaves. It gets 20 seconds for that before it is killed.
    ~OtherProgram()
    {
        p.closeWriteChannel();
        if (!p.waitForFinished(20000))
            p.kill();
    }
};

// Gives an empty string both when nothing matches and when several files do, so a caller that
// expects exactly one file needs only one check. Hidden files are not counted.
QString singleFile(const QString& dir, const QString& pattern)
{
    const QStringList found = QDir(dir).entryList({pattern}, QDir::Files);
    return found.size() == 1 ? dir + QLatin1Char('/') + found.first() : QString();
}

// Host and port come from the environment of the test run; an unset port reads as 0. The user
// postgres matters as well: the tests of the superuser warning expect this role to be one.
PgSettings serverSettings(const QString& database)
{
    PgSettings s;
    s.host = qEnvironmentVariable("TESSELLA_TEST_PG_HOST");
    s.port = qEnvironmentVariableIntValue("TESSELLA_TEST_PG_PORT");
    s.user = QStringLiteral("postgres");
    s.database = database;
    return s;
}

// The program on the store of the test: the file in its home folder, or the
// database `serverStore` of the test server.
int runProgram(const QStringList& args, QString* err = nullptr, QString* out = nullptr, const QString& serverStore = {})
{
    // The child starts from the environment of the test run, so the backend is set in both cases
    // and overrides whatever was inherited. An empty `serverStore` chooses the file, any other
    // value the server with its connection settings. The exit code is the result; `err` and `out`
    // are filled only when asked for.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TESSELLA_DB_BACKEND"), serverStore.isEmpty() ? QStringLiteral("sqlcipher") : QStringLiteral("postgres"));
    env.insert(QStringLiteral("TESSELLA_DB_PASSWORD"), kKey);
    if (!serverStore.isEmpty()) {
        const PgSettings pg = serverSettings(serverStore);
        env.insert(QStringLiteral("TESSELLA_PG_HOST"), pg.host);
        env.insert(QStringLiteral("TESSELLA_PG_PORT"), QString::number(pg.port));
        env.insert(QStringLiteral("TESSELLA_PG_DATABASE"), pg.database);
        env.insert(QStringLiteral("TESSELLA_PG_USER"), pg.user);
    }
    const ProgramRun r = runTessella(args, env);
    if (err)
        *err = r.err;
    if (out)
        *out = r.out;
    return r.code;
}

// A store of the first release, upgraded by the restore: every table and
// column there, the added columns filled as the start-up upgrade fills them.
void verifyUpgradedDeliveredStore(Db& db)
{
    for (const QString& t : Schema::tableNames())
        QVERIFY2(db.hasTable(t), qPrintable(t));
    QCOMPARE(db.query(QStringLiteral("SELECT max(version) FROM schema_version")).scalar().toLongLong(), qint64(Schema::Version));
    // Ordered by id, so that the row numbers used below stand for fixed items: row 0 is the one
    // with the lowest id.
    const ResultSet m = db.query(QStringLiteral("SELECT allsum, discount FROM merchandise ORDER BY id"));
    QCOMPARE(m.rowCount(), 2);
    QCOMPARE(m.number(0, QStringLiteral("allsum")), 39.5);
    QCOMPARE(m.number(1, QStringLiteral("discount")), 1.0);
    QCOMPARE(db.query(QStringLiteral("SELECT price FROM list WHERE order_id = 1")).scalar().toDouble(), 20.0);
    QCOMPARE(db.query(QStringLiteral("SELECT \"name\" FROM client")).scalar().toString(), QStringLiteral("张三"));
    // A further upgrade reporting nothing shows that the restore has already done the whole of it,
    // not just the parts checked by value above.
    QCOMPARE(Schema::upgrade(db), QStringList());
}
} // namespace

// Each slot that touches a store makes a TestStore of its own, so no rows pass from one slot to
// the next. The refusal tests share one shape: record the bytes or rows, call the restore inside a
// try, look for the reason in the error text, then compare with the record. Checking the text
// matters, since a refusal for some other reason would otherwise pass.
class TestStoreBackup : public QObject {
    Q_OBJECT
private:
    // Chooses between backupFile and restoreFile with a key, and backupServer and restoreServer
    // with server settings. The static casts to SqlCipherDb in the tests are valid only where this
    // is true, so a test that casts has to ask first.
    static bool onFile() { return TestStore::backend() == Engine::SqlCipher; }

private slots:
    // Each part of the time is padded to two digits: 9:07:02 becomes 090702, which keeps names in
    // order of time when sorted as text. A relative name is placed in data/backup under the folder
    // of the test store, while an absolute path comes back unchanged.
    void nameAndPlace()
    {
        TestStore store;
        const QString name = StoreBackup::defaultName(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 2)));
        QCOMPARE(name, QStringLiteral("2024-03-05-090702.mdb"));
        QCOMPARE(StoreBackup::resolve(QStringLiteral("a.mdb")), store.folder() + QStringLiteral("/data/backup/a.mdb"));
        QCOMPARE(StoreBackup::resolve(QStringLiteral("/x/a.mdb")), QStringLiteral("/x/a.mdb"));
    }

    // The check of a backup reads back every page: one damaged byte in the
    // middle of the copy is a refusal.
    void aDamagedCopyIsRefused()
    {
        if (!onFile())
            QSKIP("the store file");
        TestStore store;
        auto live = store.current();
        {
            // One transaction around all 2000 rows means one commit instead of 2000. The text
            // repeats i % 7 times, so i = 7 gives an empty value and i = 13 six repeats; together
            // the rows fill enough pages for the middle of the file to lie far from its header.
            Transaction t(*live);
            for (int i = 1; i <= 2000; ++i)
                live->exec(QStringLiteral("INSERT INTO grid (id, \"where\", price, state, standard) VALUES (?, 1, 1, '未租', ?)"),
                           {i, QStringLiteral("货架").repeated(i % 7)});
            t.commit();
        }
        const QString copy = store.folder() + QStringLiteral("/copy.mdb");
        static_cast<SqlCipherDb&>(*live).backupTo(copy, kKey);
        // The untouched copy has to pass first. Otherwise the refusal below could come from
        // something other than the damaged byte.
        StoreBackup::checkCopy(copy, kKey, false);
        QByteArray b = bytes(copy);
        // XOR with a value that is not zero changes the byte whatever it held: 0x00 becomes 0x5a
        // and 0x5a becomes 0x00. The length stays the same, so the refusal cannot come from the
        // size of the file.
        b[b.size() / 2] = char(b[b.size() / 2] ^ 0x5a);
        writeBytes(copy, b);
        QVERIFY_THROWS_EXCEPTION(DbError, StoreBackup::checkCopy(copy, kKey, false));
    }

    // Takes a backup while a second process is inserting rows, then shows that the copy is one
    // consistent state of the store, complete in a single file, closed to other users and readable
    // only with the key.
    void backupWhileAnotherProgramWrites()
    {
        if (!onFile())
            QSKIP("the store file");
        TestStore store;
        auto live = store.current();
        QByteArray script;
        // Each INSERT stands outside a transaction and so commits by itself, in rising order from
        // 1. At any moment the committed ids are therefore 1 to n without a gap, which is what the
        // check of the copy builds on.
        for (int i = 1; i <= 3000; ++i)
            script += "INSERT INTO grid (id, \"where\", price, state, standard) VALUES (" + QByteArray::number(i)
                      + ", 1, 1, '未租', '');\n";
        OtherProgram writer(store.location(), script);
        // Waiting for the first 100 rows makes sure that the writer is well under way when the
        // backup starts. The macro polls, and gives up after 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(gridIds(*live).size() >= 100, 20000);
        // The two counts bracket the copy. With 120 rows before and 900 after, a copy of 500 rows
        // is right, while 119 would have lost a committed row.
        const int before = int(gridIds(*live).size());
        const QString target = store.folder() + QStringLiteral("/copy.mdb");
        StoreBackup::backupFile(static_cast<SqlCipherDb&>(*live), target, kKey);
        const int after = int(gridIds(*live).size());

        // With no -wal file beside it, the copy is complete in itself and can be moved as one file
        // without losing rows.
        QVERIFY(!QFile::exists(target + QStringLiteral("-wal")));
        // In Qt's permission flags 0x0070 are the bits of the group and 0x0007 those of everybody
        // else; the owner's bits lie outside the mask and are not judged here.
        QCOMPARE(int(QFile::permissions(target) & 0x0077), 0); // nobody but the owner

        // Every row committed before the copy, in one unbroken run.
        SqlCipherDb copy(target, kKey);
        const QList<qint64> ids = gridIds(copy);
        QVERIFY(ids.size() >= before && ids.size() <= after);
        // Row i must hold id i + 1. A row lost in the middle would shift the ones after it:
        // without id 3, index 2 would hold 4 and fail.
        for (int i = 0; i < ids.size(); ++i)
            QCOMPARE(ids[i], qint64(i + 1));

        QProcess sqlcipher;
        sqlcipher.start(QStringLiteral("sqlcipher"), {target, QStringLiteral("PRAGMA key='test-key'; PRAGMA cipher_page_size=%1; "
                                                                             "SELECT count(*) FROM grid;")
                                                                  .arg(SqlCipherDb::kNewStorePageSize)});
        sqlcipher.waitForFinished();
        QCOMPARE(sqlcipher.readAllStandardOutput().trimmed().split('\n').last().toInt(), ids.size());
        QProcess plain;
        // The ordinary SQLite shell knows nothing of the key, so its query has to fail. Success
        // here would mean that the copy was written unencrypted.
        plain.start(QStringLiteral("sqlite3"), {target, QStringLiteral("SELECT count(*) FROM grid;")});
        plain.waitForFinished();
        QVERIFY(plain.exitCode() != 0);
    }

    void backupRefusalsKeepTheOlderFile()
    {
        if (!onFile())
            QSKIP("the store file");
        TestStore store;
        auto live = store.current();
        auto& file = static_cast<SqlCipherDb&>(*live);
        const QString older = store.folder() + QStringLiteral("/older.mdb");
        writeBytes(older, "an older backup");
        struct Case {
            // Four targets or passwords that have to be refused: the store itself, its own -wal
            // file, a folder that does not exist, and an empty password. Only the last one points
            // at the older file, yet that file is compared after every case.
            QString target, password;
        } cases[] = {{store.location(), kKey},
                     {store.location() + QStringLiteral("-wal"), kKey},
                     {store.folder() + QStringLiteral("/missing/x.mdb"), kKey},
                     {older, QString()}};
        for (const Case& c : cases) {
            QVERIFY_THROWS_EXCEPTION(DbError, StoreBackup::backupFile(file, c.target, c.password));
            QCOMPARE(bytes(older), QByteArray("an older backup"));
        }
        // The pattern starts with a dot, so QDir::Hidden is needed to see such files at all. None
        // may be left behind by a refused backup.
        QCOMPARE(QDir(store.folder()).entryList({QStringLiteral(".*part*")}, QDir::Files | QDir::Hidden).size(), 0);
        live->query(QStringLiteral("SELECT count(*) FROM users")); // still open
    }

    void restoreRefusalsLeaveTheStoreAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason"); // in the shop's words, the engine's text as a detail
        // Three kinds of file share this message. With a wrong key the first page does not decrypt
        // to a database header, so such a file looks the same as one that never was a database.
        const QString notOurs = QStringLiteral("不是数据库文件, 或者不是用本店的数据库密码加密的。\n"
                                               "详细信息: file is encrypted or is not a database");
        QTest::newRow("missing") << "missing" << QStringLiteral("备份文件不存在");
        QTest::newRow("truncated") << "truncated" << QStringLiteral("已损坏");
        QTest::newRow("plain") << "plain" << notOurs;
        QTest::newRow("otherKey") << "otherKey" << notOurs;
        QTest::newRow("noDatabase") << "noDatabase" << notOurs;
        QTest::newRow("noAdmin") << "noAdmin" << QStringLiteral("没有系统管理员");
        QTest::newRow("inUse") << "inUse" << QStringLiteral("另一个程序正在使用数据库");
    }

    // The kind of the row decides how the source file is made; a kind that no branch names ends in
    // the last one, which is how "inUse" gets there. Whatever the kind, the store, its -wal file
    // and the source must come out byte for byte as they went in, with nothing set aside and no
    // part file left.
    void restoreRefusalsLeaveTheStoreAlone()
    {
        if (!onFile())
            QSKIP("the store file");
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        TestStore store;
        QString storeFile;
        {
            // The connection is held in a block of its own so that it is closed before the
            // restore. Left open, it would itself be a use of the store, and each kind could be
            // refused for that reason.
            auto live = store.current();
            storeFile = store.location();
            addGrid(*live, 1001);
        }
        const QString dir = store.folder();
        const QString good = dir + QStringLiteral("/good.mdb");
        {
            auto live = store.open(storeFile);
            StoreBackup::backupFile(static_cast<SqlCipherDb&>(*live), good, kKey);
        }
        // The good backup is the default source, and "inUse" keeps it. That refusal can then come
        // only from the store being held, not from the file.
        QString source = good;
        // Declared outside the branches so that the other program lives to the end of the test and
        // still holds the store during the restore and the comparisons.
        std::unique_ptr<OtherProgram> other;
        if (kind == QLatin1String("missing"))
            source = dir + QStringLiteral("/none.mdb");
        else if (kind == QLatin1String("truncated"))
            writeBytes(source = dir + QStringLiteral("/half.mdb"), bytes(good).left(bytes(good).size() / 2));
        else if (kind == QLatin1String("noDatabase"))
            writeBytes(source = dir + QStringLiteral("/text.mdb"), QByteArray(8192, 'x'));
        else if (kind == QLatin1String("plain")) {
            source = dir + QStringLiteral("/plain.mdb");
            QProcess::execute(QStringLiteral("sqlite3"), {source, QStringLiteral("CREATE TABLE users (username TEXT);")});
        } else if (kind == QLatin1String("otherKey")) {
            source = dir + QStringLiteral("/other.mdb");
            SqlCipherDb db(source, QStringLiteral("another key"), true);
            Schema::createStore(db, QStringLiteral("admin"));
        } else if (kind == QLatin1String("noAdmin")) {
            source = dir + QStringLiteral("/nouser.mdb");
            // This file has the right key and the full structure, so it gets as far as the check
            // for an administrator, which the DELETE makes it fail.
            SqlCipherDb db(source, kKey, true);
            Schema::createStore(db, QStringLiteral("admin"));
            db.exec(QStringLiteral("DELETE FROM users"));
        } else {
            other = std::make_unique<OtherProgram>(storeFile);
        }
        // Recorded only after everything is prepared, including the start of the other program, so
        // that whatever its opening does to the -wal file is not taken for a change made by the
        // restore.
        const QByteArray sourceBefore = bytes(source);
        const QByteArray storeBefore = bytes(storeFile);
        const QByteArray walBefore = bytes(storeFile + QStringLiteral("-wal"));
        const QString backups = dir + QStringLiteral("/backup");
        try {
            StoreBackup::restoreFile(storeFile, kKey, source, backups);
            QFAIL("restored");
        } catch (const DbError& e) {
            QVERIFY2(e.text().contains(reason), qPrintable(e.text()));
        }
        QCOMPARE(bytes(storeFile), storeBefore);
        QCOMPARE(bytes(storeFile + QStringLiteral("-wal")), walBefore);
        QCOMPARE(bytes(source), sourceBefore);
        // A folder that was never created also lists as empty, so this holds whether or not the
        // restore got as far as making it.
        QVERIFY(QDir(backups).entryList(QDir::Files).isEmpty());
        QCOMPARE(QDir(dir).entryList({QStringLiteral(".*part*")}, QDir::Files | QDir::Hidden).size(), 0);
    }

    void restoreBringsBackTheBackupAndKeepsTheOldStore()
    {
        if (!onFile())
            QSKIP("the store file");
        TestStore store;
        QString storeFile;
        const QString good = store.folder() + QStringLiteral("/good.mdb");
        {
            auto live = store.current();
            storeFile = store.location();
            addGrid(*live, 1001);
            // The backup falls between the two rows: it holds 1001 only, while the store goes on
            // to hold 1001 and 1002. The restored store must then show {1001}, and the one set
            // aside both.
            StoreBackup::backupFile(static_cast<SqlCipherDb&>(*live), good, kKey);
            addGrid(*live, 1002);
        }
        const QString backups = store.folder() + QStringLiteral("/backup");
        // The returned path is that of the store just replaced. It opens with the same key, which
        // is how its rows can be read below.
        const QString aside = StoreBackup::restoreFile(storeFile, kKey, good, backups);
        QVERIFY(aside.startsWith(backups + QStringLiteral("/恢复前-")));
        QCOMPARE(gridIds(*store.open(storeFile)), (QList<qint64>{1001}));
        QCOMPARE(gridIds(*store.open(aside)), (QList<qint64>{1001, 1002}));
        // The source is copied and not moved, so the same backup can be restored again.
        QVERIFY(QFile::exists(good));
    }

    void faultBeforeTheFinalRenamePutsTheOldStoreBack()
    {
        if (!onFile())
            QSKIP("the store file");
        TestStore store;
        QString storeFile;
        const QString good = store.folder() + QStringLiteral("/good.mdb");
        {
            auto live = store.current();
            storeFile = store.location();
            // Taken while grid is still empty. If the failed restore had left the backup in place,
            // the list below would be empty instead of {1002}.
            StoreBackup::backupFile(static_cast<SqlCipherDb&>(*live), good, kKey);
            addGrid(*live, 1002);
        }
        const QString backups = store.folder() + QStringLiteral("/backup");
        // The last argument is a callback that restoreFile runs on its way, and throwing from it
        // stands in for a failure at that point. The old store must then be back in its place,
        // with no copy of it left in the backup folder.
        QVERIFY_THROWS_EXCEPTION(DbError, StoreBackup::restoreFile(storeFile, kKey, good, backups, [] {
            throw DbError(QStringLiteral("injected"));
        }));
        QCOMPARE(gridIds(*store.open(storeFile)), (QList<qint64>{1002}));
        QVERIFY(QDir(backups).entryList(QDir::Files).isEmpty());
    }

    void commandLineBacksUpAndMendsAStoreThatCannotOpen()
    {
        if (!onFile())
            QSKIP("the store file");
        TestStore store;
        const QString home = store.folder();
        // The place where the program looks for its store under the folder given with --home. The
        // test builds the store there by hand, in a block, so that it is closed before the program
        // runs.
        const QString storeFile = home + QStringLiteral("/data/ledgora.mdb");
        QVERIFY(QDir().mkpath(home + QStringLiteral("/data")));
        {
            SqlCipherDb db(storeFile, kKey, true);
            Schema::createStore(db, QStringLiteral("admin"));
            addGrid(db, 1001);
        }
        QString err;
        QCOMPARE(runProgram({QStringLiteral("--home"), home, QStringLiteral("--backup")}, &err), 0);
        // No name was given on the command line, so the file is found by pattern. An empty result
        // means that there was no backup or more than one.
        const QString taken = singleFile(home + QStringLiteral("/data/backup"), QStringLiteral("*.mdb"));
        QVERIFY2(!taken.isEmpty(), qPrintable(err));

        writeBytes(storeFile, "damaged beyond opening");
        // The -wal file belongs to the content just overwritten and must not be paired with the
        // new bytes.
        QFile::remove(storeFile + QStringLiteral("-wal"));
        // A restore from a missing file has to end with code 1 and a message, and must leave even
        // a store that cannot be opened untouched.
        QCOMPARE(runProgram({QStringLiteral("--home"), home, QStringLiteral("--restore"), home + QStringLiteral("/none.mdb")}, &err), 1);
        QVERIFY(!err.trimmed().isEmpty());
        QCOMPARE(bytes(storeFile), QByteArray("damaged beyond opening"));

        QCOMPARE(runProgram({QStringLiteral("--home"), home, QStringLiteral("--restore"), taken}, &err), 0);
        QCOMPARE(gridIds(*store.open(storeFile)), (QList<qint64>{1001}));
        // The folder may hold two files by now, the backup and the store set aside, so the prefix
        // is needed to pick the second. Its bytes must be the damaged ones: a store that does not
        // open is still kept.
        const QString aside = singleFile(home + QStringLiteral("/data/backup"), QStringLiteral("恢复前-*.mdb"));
        QCOMPARE(bytes(aside), QByteArray("damaged beyond opening"));
    }

    // Each row starts from a store with the program's full structure and changes it with the
    // statements in "doctoring". "named" is the text that the refusal must contain: the kind of
    // the object and its name.
    void hostileFileIsRefused_data()
    {
        QTest::addColumn<QStringList>("doctoring");
        QTest::addColumn<QString>("named");
        // The upgrade at the next start stamps the version again and would fire it.
        QTest::newRow("trigger") << QStringList{QStringLiteral("UPDATE schema_version SET version = 0"),
                                                QStringLiteral("CREATE TRIGGER promote AFTER INSERT ON schema_version BEGIN "
                                                               "INSERT INTO users VALUES ('mallory', '', '系统管理员'); END")}
                                 << QStringLiteral("触发器 promote");
        QTest::newRow("view") << QStringList{QStringLiteral("CREATE VIEW everyone AS SELECT * FROM users")}
                              << QStringLiteral("视图 everyone");
        // Here and in the next row the table keeps its known name and only its definition differs,
        // so a comparison of names alone would let it pass.
        QTest::newRow("table default") << QStringList{QStringLiteral("DROP TABLE printnum"),
                                                      QStringLiteral("CREATE TABLE printnum (num INTEGER DEFAULT (random()))")}
                                       << QStringLiteral("数据表 printnum");
        QTest::newRow("table check") << QStringList{QStringLiteral("DROP TABLE gm"),
                                                    QStringLiteral("CREATE TABLE gm (grid_id INTEGER CHECK (grid_id > 0), merchandise_id INTEGER)")}
                                     << QStringLiteral("数据表 gm");
        QTest::newRow("other table") << QStringList{QStringLiteral("CREATE TABLE notes (t TEXT)")} << QStringLiteral("数据表 notes");
        QTest::newRow("index of its own") << QStringList{QStringLiteral("CREATE INDEX sneaky ON grid (abs(id))")}
                                          << QStringLiteral("索引 sneaky");
        // The index bears the name of one the program makes but covers an expression instead of
        // the column. It differs from the row before in that no unknown name gives it away.
        QTest::newRow("index renamed in") << QStringList{QStringLiteral("DROP INDEX grid_id_key"),
                                                         QStringLiteral("CREATE UNIQUE INDEX grid_id_key ON grid (abs(id))")}
                                          << QStringLiteral("索引 grid_id_key");
    }

    // A file keyed with the shop's key passes every other check: the
    // structure itself must be the program's own.
    void hostileFileIsRefused()
    {
        if (!onFile())
            QSKIP("the store file");
        QFETCH(QStringList, doctoring);
        QFETCH(QString, named);
        TestStore store;
        QString storeFile;
        {
            auto live = store.current();
            storeFile = store.location();
            addGrid(*live, 1001);
        }
        const QString hostile = store.folder() + QStringLiteral("/hostile.mdb");
        {
            // Made through Schema::createStore with the shop's key, so the statements run below
            // are the only difference from a proper store.
            SqlCipherDb db(hostile, kKey, true);
            Schema::createStore(db, QStringLiteral("admin"));
            for (const QString& s : doctoring)
                db.exec(s);
        }
        const QByteArray storeBefore = bytes(storeFile);
        const QString backups = store.folder() + QStringLiteral("/backup");
        try {
            StoreBackup::restoreFile(storeFile, kKey, hostile, backups);
            QFAIL("a doctored file was restored");
        } catch (const DbError& e) {
            QVERIFY2(e.text().contains(named), qPrintable(e.text()));
        }
        QCOMPARE(bytes(storeFile), storeBefore);
        QVERIFY(QDir(backups).entryList(QDir::Files).isEmpty());
    }

    // Restores a store of the first release over a current one, then backs up the result and
    // restores that as well. Both backends take the same path, except that the server goes through
    // an archive file.
    void olderBackupIsRestoredAndUpgraded()
    {
        TestStore store;
        QString older;
        {
            auto old = store.empty();
            makeDeliveredStore(*old);
            // The location is read right after the store is made, here and for `target`, because
            // the two must name different stores: a file path on one backend, a database name on
            // the other.
            older = store.location();
        }
        QString target;
        {
            auto db = store.current();
            target = store.location();
            addGrid(*db, 1001);
        }
        const QString backups = store.folder() + QStringLiteral("/backup");
        if (onFile()) {
            StoreBackup::restoreFile(target, kKey, older, backups);
        } else {
            const QString archive = store.folder() + QStringLiteral("/older.mdb");
            StoreBackup::backupServer(serverSettings(older), archive);
            StoreBackup::restoreServer(serverSettings(target), archive, backups);
        }
        // The upgraded store keeps the first release's types and has the
        // added columns last: backed up in its turn, it restores.
        const QString again = store.folder() + QStringLiteral("/again.mdb");
        if (onFile()) {
            {
                // The inner block closes the connection before the store is replaced by its own
                // backup.
                auto live = store.open(target);
                StoreBackup::backupFile(static_cast<SqlCipherDb&>(*live), again, kKey);
            }
            StoreBackup::restoreFile(target, kKey, again, backups);
        } else {
            StoreBackup::backupServer(serverSettings(target), again);
            StoreBackup::restoreServer(serverSettings(target), again, backups);
        }
        auto db = store.open(target);
        verifyUpgradedDeliveredStore(*db);
        // The target held 1001 before the first restore and the old store had no grid rows, so an
        // empty list shows that the rows were replaced and not merged.
        QCOMPARE(gridIds(*db), QList<qint64>());
        // The column still has the type it had in the first release, after two restores and the
        // upgrade between them.
        if (!onFile())
            QCOMPARE(db->columnType(QStringLiteral("merchandise"), QStringLiteral("price")), QStringLiteral("numeric"));
    }

    // Each case is given twice because the two engines change tables differently: for the file a
    // table is mostly dropped and made anew, while the server alters it in place. Both forms must
    // lead to the same name in the refusal.
    void restoreRefusesWhatTheProgramNeverWrites_data()
    {
        QTest::addColumn<QStringList>("fileDoctoring");
        QTest::addColumn<QStringList>("serverDoctoring");
        QTest::addColumn<QString>("named");
        // Run twice, this gives two identical lines. The unique index list_line_key has to be
        // dropped first, or the second INSERT would fail before there is anything to restore.
        const QString twoLines = QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id, amount, price) "
                                                "VALUES (2612180001, 1, 1001001, 1, 5)");
        // Text in a stock column: the posting rule would then sell 5 of 2.
        QTest::newRow("column of another type")
            << QStringList{QStringLiteral("DROP TABLE merchandise"),
                           QStringLiteral("CREATE TABLE merchandise (id INTEGER NOT NULL, \"name\" TEXT, \"type\" TEXT, "
                                          "\"unit\" TEXT, price REAL, storage TEXT, sale REAL, \"sum\" REAL, alarm REAL, "
                                          "indate DATE, allsum REAL, allsale REAL, memotxt TEXT, discount REAL)"),
                           QStringLiteral("INSERT INTO merchandise (id, storage) VALUES (1001001, '2')")}
            << QStringList{QStringLiteral("ALTER TABLE merchandise ALTER COLUMN storage TYPE text"),
                           QStringLiteral("INSERT INTO merchandise (id, storage) VALUES (1001001, '两件')")}
            << QStringLiteral("storage");
        QTest::newRow("column the program does not have")
            << QStringList{QStringLiteral("ALTER TABLE guider ADD COLUMN secret TEXT")}
            << QStringList{QStringLiteral("ALTER TABLE guider ADD COLUMN secret text")} << QStringLiteral("secret");
        QTest::newRow("column missing")
            << QStringList{QStringLiteral("DROP TABLE gm"), QStringLiteral("CREATE TABLE gm (grid_id INTEGER)")}
            << QStringList{QStringLiteral("ALTER TABLE gm DROP COLUMN merchandise_id")} << QStringLiteral("merchandise_id");
        // Without its primary key the table can hold one identity twice. The server case does so
        // with 'x', so that the key cannot be made again over these rows.
        QTest::newRow("key of a column dropped")
            << QStringList{QStringLiteral("DROP TABLE write_once"),
                           QStringLiteral("CREATE TABLE write_once (identity TEXT, result INTEGER, made TIMESTAMP NOT NULL)")}
            << QStringList{QStringLiteral("ALTER TABLE write_once DROP CONSTRAINT write_once_pkey"),
                           QStringLiteral("INSERT INTO write_once VALUES ('x', 1, now()), ('x', 2, now())")}
            << QStringLiteral("write_once");
        QTest::newRow("lines held twice")
            << QStringList{QStringLiteral("DROP INDEX list_line_key"), twoLines, twoLines}
            << QStringList{QStringLiteral("DROP INDEX list_line_key"), twoLines, twoLines}
            << QStringLiteral("list_line_key");
    }

    // A backup must hold exactly the program's columns and types, and take
    // every key the program makes; else it is refused with the reason and
    // the store in use stays as it was.
    void restoreRefusesWhatTheProgramNeverWrites()
    {
        QFETCH(QStringList, fileDoctoring);
        QFETCH(QStringList, serverDoctoring);
        QFETCH(QString, named);
        TestStore store;
        QString source;
        {
            auto db = store.current();
            for (const QString& statement : onFile() ? fileDoctoring : serverDoctoring)
                db->exec(statement);
            source = store.location();
            // On the server the restore takes an archive and not a database, so the changed store
            // is backed up first and the archive becomes the source.
            if (!onFile()) {
                const QString archive = store.folder() + QStringLiteral("/doctored.mdb");
                StoreBackup::backupServer(serverSettings(source), archive);
                source = archive;
            }
        }
        QString target;
        {
            auto live = store.current();
            target = store.location();
            addGrid(*live, 1001);
        }
        const QByteArray sourceBefore = bytes(source);
        // A server store has no file to compare. There the rows, the upgrade and the columns
        // checked at the end have to show that it stayed as it was.
        const QByteArray storeBefore = onFile() ? bytes(target) : QByteArray();
        const QString backups = store.folder() + QStringLiteral("/backup");
        try {
            if (onFile())
                StoreBackup::restoreFile(target, kKey, source, backups);
            else
                StoreBackup::restoreServer(serverSettings(target), source, backups);
            QFAIL("restored");
        } catch (const DbError& e) {
            QVERIFY2(e.text().contains(named), qPrintable(e.text()));
        }
        QCOMPARE(bytes(source), sourceBefore);
        if (onFile()) {
            QCOMPARE(bytes(target), storeBefore);
            QVERIFY(QDir(backups).entryList(QDir::Files).isEmpty());
        }
        auto db = store.open(target);
        QCOMPARE(gridIds(*db), (QList<qint64>{1001}));
        QCOMPARE(Schema::upgrade(*db), QStringList());
        // Shows that the extra column of the refused backup did not reach the store in use.
        QVERIFY(!db->hasColumn(QStringLiteral("guider"), QStringLiteral("secret")));
    }

    void namedBackupOnANewShop()
    {
        TestStore store;
        const QString home = store.folder() + QStringLiteral("/shop");
        QString serverStore;
        if (onFile()) {
            QVERIFY(QDir().mkpath(home + QStringLiteral("/data")));
            SqlCipherDb db(home + QStringLiteral("/data/ledgora.mdb"), kKey, true);
            Schema::createStore(db, QStringLiteral("admin"));
        } else {
            QVERIFY(QDir().mkpath(home));
            // Called only for its effect of making the server store; the returned connection is
            // closed at once. The name is then passed to the program through its environment.
            store.current();
            serverStore = store.location();
        }
        QString err;
        QCOMPARE(runProgram({QStringLiteral("--home"), home, QStringLiteral("--backup"), QStringLiteral("first.mdb")}, &err,
                            nullptr, serverStore),
                 0);
        // The bare name "first.mdb" must land in data/backup under the home folder, which the test
        // has not created, so the program has to make it.
        QVERIFY2(QFileInfo(home + QStringLiteral("/data/backup/first.mdb")).isFile(), qPrintable(err));
        // The test server's role is a superuser, as many shops' is.
        QCOMPARE(err.contains(QStringLiteral("超级用户权限")), !onFile());
    }

    void restoreWhereNoStoreIsSaysNothingOfTheOldOne()
    {
        if (!onFile())
            QSKIP("the store file");
        TestStore store;
        // This folder is never created here. The restore has to set up the place of the store by
        // itself.
        const QString home = store.folder() + QStringLiteral("/shop");
        const QString backup = store.folder() + QStringLiteral("/taken.mdb");
        {
            SqlCipherDb db(backup, kKey, true);
            Schema::createStore(db, QStringLiteral("admin"));
            addGrid(db, 1001);
        }
        QString err, out;
        QCOMPARE(runProgram({QStringLiteral("--home"), home, QStringLiteral("--restore"), backup}, &err, &out), 0);
        QVERIFY2(out.contains(QStringLiteral("数据恢复成功")), qPrintable(err));
        // With no store there before, nothing was set aside, so the line saying where the old one
        // is kept must not be printed.
        QVERIFY2(!out.contains(QStringLiteral("原数据库保存在")), qPrintable(out));
        QCOMPARE(gridIds(*store.open(home + QStringLiteral("/data/ledgora.mdb"))), (QList<qint64>{1001}));
    }

    void hostileServerArchiveIsRefused_data()
    {
        QTest::addColumn<QStringList>("doctoring");
        QTest::addColumn<QString>("named");
        // The process id keeps test runs that share a temporary folder apart. The test function
        // builds the same path again, so both expressions must stay alike. COPY ... TO PROGRAM
        // runs on the machine of the server, which therefore has to share this folder with the
        // test.
        const QString marker = QDir::tempPath() + QStringLiteral("/tessella-hostile-%1").arg(QCoreApplication::applicationPid());
        // Checked while the rows are loaded: runs a shell command on the server.
        QTest::newRow("function in a check")
            << QStringList{QStringLiteral("CREATE FUNCTION sane() RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN "
                                          "COPY (SELECT 1) TO PROGRAM 'touch %1'; RETURN true; END $$").arg(marker),
                           QStringLiteral("ALTER TABLE grid ADD CONSTRAINT grid_sane CHECK (sane())")}
            << QStringLiteral("FUNCTION public sane()");
        QTest::newRow("trigger")
            << QStringList{QStringLiteral("CREATE FUNCTION stamp() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                          "COPY (SELECT 1) TO PROGRAM 'touch %1'; RETURN NEW; END $$").arg(marker),
                           QStringLiteral("CREATE TRIGGER hidden BEFORE INSERT ON list FOR EACH ROW EXECUTE FUNCTION stamp()")}
            << QStringLiteral("TRIGGER public list hidden");
    }

    void hostileServerArchiveIsRefused()
    {
        if (onFile())
            QSKIP("the server store");
        QFETCH(QStringList, doctoring);
        QFETCH(QString, named);
        const QString marker = QDir::tempPath() + QStringLiteral("/tessella-hostile-%1").arg(QCoreApplication::applicationPid());
        TestStore store;
        const QString archive = store.folder() + QStringLiteral("/hostile.mdb");
        {
            auto source = store.current();
            // Adding the check constraint tests the rows already there, so without a row in grid
            // the function would not run and no marker would appear. The row in list does the same
            // service for the trigger, which would fire while that row is loaded.
            addGrid(*source, 1001);
            source->exec(QStringLiteral("INSERT INTO list (list_id, order_id) VALUES (1, 1)"));
            for (const QString& s : doctoring)
                source->exec(s);
            StoreBackup::backupServer(serverSettings(store.location()), archive);
        }
        // The check ran once when it was added: the doctoring works.
        QCOMPARE(QFile::remove(marker), QByteArray(QTest::currentDataTag()) == "function in a check");
        QString target;
        {
            auto db = store.current();
            target = store.location();
            addGrid(*db, 2002);
        }
        try {
            StoreBackup::restoreServer(serverSettings(target), archive, store.folder() + QStringLiteral("/backup"));
            QFAIL("a doctored archive was restored");
        } catch (const DbError& e) {
            QVERIFY2(e.text().contains(named), qPrintable(e.text()));
        }
        // No marker means that the archive was refused before any of its functions ran.
        QVERIFY(!QFile::exists(marker));
        auto db = store.open(target);
        QCOMPARE(gridIds(*db), (QList<qint64>{2002}));
        QCOMPARE(db->query(QStringLiteral("SELECT count(*) FROM pg_proc WHERE proname IN ('sane', 'stamp')")).scalar().toLongLong(), 0);
    }

    // Only the rows come back: the definitions in the archive are never run,
    // and what was hidden in the store before goes with its tables.
    void serverRestoreTakesOnlyTheRows()
    {
        if (onFile())
            QSKIP("the server store");
        TestStore store;
        const QString archive = store.folder() + QStringLiteral("/server.mdb");
        {
            auto source = store.current();
            addGrid(*source, 1001);
            // Row 1001 satisfies the limit, so the archive is valid with the constraint in it.
            // Adding 6000 after the restore then works only if the constraint did not come back.
            source->exec(QStringLiteral("ALTER TABLE grid ADD CONSTRAINT grid_small CHECK (id < 5000)"));
            StoreBackup::backupServer(serverSettings(store.location()), archive);
        }
        QString target;
        {
            auto db = store.current();
            target = store.location();
            // A BEFORE trigger that returns NULL drops the row without an error. Had it outlived
            // the restore, rows for list would vanish silently.
            db->exec(QStringLiteral("CREATE FUNCTION stamp() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NULL; END $$"));
            db->exec(QStringLiteral("CREATE TRIGGER hidden BEFORE INSERT ON list FOR EACH ROW EXECUTE FUNCTION stamp()"));
        }
        StoreBackup::restoreServer(serverSettings(target), archive, store.folder() + QStringLiteral("/backup"));
        auto db = store.open(target);
        QCOMPARE(gridIds(*db), (QList<qint64>{1001}));
        addGrid(*db, 6000);
        // Triggers that PostgreSQL makes itself for its constraints are marked as internal and
        // left out, so 0 means that none made by hand is left.
        QCOMPARE(db->query(QStringLiteral("SELECT count(*) FROM pg_trigger WHERE NOT tgisinternal")).scalar().toLongLong(), 0);
        QCOMPARE(Schema::upgrade(*db), QStringList());
    }

    void superuserRoleIsWarnedOf()
    {
        // The file store has no roles, so its warning must be empty, and the rest of the test
        // needs a server.
        if (onFile()) {
            TestStore store;
            QVERIFY(StoreBackup::superuserWarning(*store.current()).isEmpty());
            return;
        }
        PostgresDb admin(serverSettings(QStringLiteral("postgres")));
        QVERIFY(StoreBackup::superuserWarning(admin).contains(QStringLiteral("超级用户权限")));
        // Roles belong to the whole server and not to one database, so the process id keeps the
        // name from meeting that of another run.
        const QString role = QStringLiteral("plain_%1").arg(QCoreApplication::applicationPid());
        admin.exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(role));
        PgSettings s = serverSettings(QStringLiteral("postgres"));
        s.user = role;
        PostgresDb plain(s);
        QVERIFY(StoreBackup::superuserWarning(plain).isEmpty());
    }

    // Follows one server store through a backup, two refused restores and one that succeeds. Row
    // 1002 is added after the backup, so {1001, 1002} means untouched and {1001} means restored.
    void serverBackupAndRestore()
    {
        if (onFile())
            QSKIP("the server store");
        TestStore store;
        QString database;
        {
            auto db = store.current();
            database = store.location();
            addGrid(*db, 1001);
        }
        const PgSettings pg = serverSettings(database);
        const QString archive = store.folder() + QStringLiteral("/server.mdb");
        StoreBackup::backupServer(pg, archive);
        {
            auto db = store.open(database);
            addGrid(*db, 1002);
        }
        const QString backups = store.folder() + QStringLiteral("/backup");

        // A truncated archive and a second connection are refused.
        const QString half = store.folder() + QStringLiteral("/half.mdb");
        writeBytes(half, bytes(archive).left(bytes(archive).size() / 2));
        QVERIFY_THROWS_EXCEPTION(DbError, StoreBackup::restoreServer(pg, half, backups));
        {
            // The archive is good this time; only the open connection stands in the way. Once the
            // block closes it, the same call succeeds below.
            auto second = store.open(database);
            QVERIFY_THROWS_EXCEPTION(DbError, StoreBackup::restoreServer(pg, archive, backups));
        }
        QCOMPARE(gridIds(*store.open(database)), (QList<qint64>{1001, 1002}));
        QVERIFY(QDir(backups).entryList(QDir::Files).isEmpty());

        const QString aside = StoreBackup::restoreServer(pg, archive, backups);
        QVERIFY(QFile::exists(aside));
        auto db = store.open(database);
        QCOMPARE(gridIds(*db), (QList<qint64>{1001}));
        // A single user shows that the users came back with the backup and were not added to those
        // already there.
        QCOMPARE(db->query(QStringLiteral("SELECT count(*) FROM users")).scalar().toLongLong(), 1);
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so the moc output has to be included here,
// after the class, for its slots to be found and run.
TESSELLA_TEST_MAIN(TestStoreBackup)
#include "tst_storebackup.moc"
