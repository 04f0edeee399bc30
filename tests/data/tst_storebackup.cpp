// tessella-test: both-backends
#include "data/programfolder.h"
#include "data/schema.h"
#include "data/sqlcipherdb.h"
#include "data/storebackup.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include <QDir>
#include <QFile>
#include <QProcess>

namespace {
const QString kKey = QStringLiteral("test-key"); // the key of the test stores

QByteArray bytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& file, const QByteArray& b)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}

void addGrid(Db& db, int id)
{
    db.exec(QStringLiteral("INSERT INTO grid (id, \"where\", price, state, standard) VALUES (?, 1, 100, '未租', '')"), {id});
}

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
    explicit OtherProgram(const QString& store, const QByteArray& script = {})
    {
        p.start(QStringLiteral("sqlcipher"), {store});
        p.waitForStarted();
        p.write("PRAGMA key='test-key';\n.timeout 5000\nSELECT count(*) FROM grid;\n" + script);
        p.waitForReadyRead(5000);
    }
    ~OtherProgram()
    {
        p.closeWriteChannel();
        if (!p.waitForFinished(20000))
            p.kill();
    }
};

QString singleFile(const QString& dir, const QString& pattern)
{
    const QStringList found = QDir(dir).entryList({pattern}, QDir::Files);
    return found.size() == 1 ? dir + QLatin1Char('/') + found.first() : QString();
}

PgSettings serverSettings(const QString& database)
{
    PgSettings s;
    s.host = qEnvironmentVariable("TESSELLA_TEST_PG_HOST");
    s.port = qEnvironmentVariableIntValue("TESSELLA_TEST_PG_PORT");
    s.user = QStringLiteral("postgres");
    s.database = database;
    return s;
}

int runProgram(const QStringList& args, QString* err = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TESSELLA_DB_BACKEND"), QStringLiteral("sqlcipher"));
    env.insert(QStringLiteral("TESSELLA_DB_PASSWORD"), kKey);
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("TESSELLA_BINARY"), args);
    p.waitForFinished(60000);
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
} // namespace

class TestStoreBackup : public QObject {
    Q_OBJECT
private:
    static bool onFile() { return TestStore::backend() == Engine::SqlCipher; }

private slots:
    void nameAndPlace()
    {
        TestStore store;
        const QString name = StoreBackup::defaultName(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 2)));
        QCOMPARE(name, QStringLiteral("2024-03-05-090702.mdb"));
        QCOMPARE(StoreBackup::resolve(QStringLiteral("a.mdb")), store.folder() + QStringLiteral("/data/backup/a.mdb"));
        QCOMPARE(StoreBackup::resolve(QStringLiteral("/x/a.mdb")), QStringLiteral("/x/a.mdb"));
    }

    void backupWhileAnotherProgramWrites()
    {
        if (!onFile())
            QSKIP("the store file");
        TestStore store;
        auto live = store.current();
        QByteArray script;
        for (int i = 1; i <= 3000; ++i)
            script += "INSERT INTO grid (id, \"where\", price, state, standard) VALUES (" + QByteArray::number(i)
                      + ", 1, 1, '未租', '');\n";
        OtherProgram writer(store.location(), script);
        QTRY_VERIFY_WITH_TIMEOUT(gridIds(*live).size() >= 100, 20000);
        const int before = int(gridIds(*live).size());
        const QString target = store.folder() + QStringLiteral("/copy.mdb");
        StoreBackup::backupFile(static_cast<SqlCipherDb&>(*live), target, kKey);
        const int after = int(gridIds(*live).size());

        QVERIFY(!QFile::exists(target + QStringLiteral("-wal")));
        QCOMPARE(int(QFile::permissions(target) & 0x0077), 0); // nobody but the owner

        // Every row committed before the copy, in one unbroken run.
        SqlCipherDb copy(target, kKey);
        const QList<qint64> ids = gridIds(copy);
        QVERIFY(ids.size() >= before && ids.size() <= after);
        for (int i = 0; i < ids.size(); ++i)
            QCOMPARE(ids[i], qint64(i + 1));

        QProcess sqlcipher;
        sqlcipher.start(QStringLiteral("sqlcipher"), {target, QStringLiteral("PRAGMA key='test-key'; SELECT count(*) FROM grid;")});
        sqlcipher.waitForFinished();
        QCOMPARE(sqlcipher.readAllStandardOutput().trimmed().split('\n').last().toInt(), ids.size());
        QProcess plain;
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
            QString target, password;
        } cases[] = {{store.location(), kKey},
                     {store.location() + QStringLiteral("-wal"), kKey},
                     {store.folder() + QStringLiteral("/missing/x.mdb"), kKey},
                     {older, QString()}};
        for (const Case& c : cases) {
            QVERIFY_THROWS_EXCEPTION(DbError, StoreBackup::backupFile(file, c.target, c.password));
            QCOMPARE(bytes(older), QByteArray("an older backup"));
        }
        QCOMPARE(QDir(store.folder()).entryList({QStringLiteral(".*part*")}, QDir::Files | QDir::Hidden).size(), 0);
        live->query(QStringLiteral("SELECT count(*) FROM users")); // still open
    }

    void restoreRefusalsLeaveTheStoreAlone_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* k : {"missing", "truncated", "plain", "otherKey", "noDatabase", "noAdmin", "inUse"})
            QTest::newRow(k) << QString::fromLatin1(k);
    }

    void restoreRefusalsLeaveTheStoreAlone()
    {
        if (!onFile())
            QSKIP("the store file");
        QFETCH(QString, kind);
        TestStore store;
        QString storeFile;
        {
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
        QString source = good;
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
            SqlCipherDb db(source, kKey, true);
            Schema::createStore(db, QStringLiteral("admin"));
            db.exec(QStringLiteral("DELETE FROM users"));
        } else {
            other = std::make_unique<OtherProgram>(storeFile);
        }
        const QByteArray sourceBefore = bytes(source);
        const QByteArray storeBefore = bytes(storeFile);
        const QByteArray walBefore = bytes(storeFile + QStringLiteral("-wal"));
        const QString backups = dir + QStringLiteral("/backup");
        QVERIFY_THROWS_EXCEPTION(DbError, StoreBackup::restoreFile(storeFile, kKey, source, backups));
        QCOMPARE(bytes(storeFile), storeBefore);
        QCOMPARE(bytes(storeFile + QStringLiteral("-wal")), walBefore);
        QCOMPARE(bytes(source), sourceBefore);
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
            StoreBackup::backupFile(static_cast<SqlCipherDb&>(*live), good, kKey);
            addGrid(*live, 1002);
        }
        const QString backups = store.folder() + QStringLiteral("/backup");
        const QString aside = StoreBackup::restoreFile(storeFile, kKey, good, backups);
        QVERIFY(aside.startsWith(backups + QStringLiteral("/恢复前-")));
        QCOMPARE(gridIds(*store.open(storeFile)), (QList<qint64>{1001}));
        QCOMPARE(gridIds(*store.open(aside)), (QList<qint64>{1001, 1002}));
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
            StoreBackup::backupFile(static_cast<SqlCipherDb&>(*live), good, kKey);
            addGrid(*live, 1002);
        }
        const QString backups = store.folder() + QStringLiteral("/backup");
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
        const QString storeFile = home + QStringLiteral("/data/ledgora.mdb");
        QVERIFY(QDir().mkpath(home + QStringLiteral("/data")));
        {
            SqlCipherDb db(storeFile, kKey, true);
            Schema::createStore(db, QStringLiteral("admin"));
            addGrid(db, 1001);
        }
        QString err;
        QCOMPARE(runProgram({QStringLiteral("--home"), home, QStringLiteral("--backup")}, &err), 0);
        const QString taken = singleFile(home + QStringLiteral("/data/backup"), QStringLiteral("*.mdb"));
        QVERIFY2(!taken.isEmpty(), qPrintable(err));

        writeBytes(storeFile, "damaged beyond opening");
        QFile::remove(storeFile + QStringLiteral("-wal"));
        QCOMPARE(runProgram({QStringLiteral("--home"), home, QStringLiteral("--restore"), home + QStringLiteral("/none.mdb")}, &err), 1);
        QVERIFY(!err.trimmed().isEmpty());
        QCOMPARE(bytes(storeFile), QByteArray("damaged beyond opening"));

        QCOMPARE(runProgram({QStringLiteral("--home"), home, QStringLiteral("--restore"), taken}, &err), 0);
        QCOMPARE(gridIds(*store.open(storeFile)), (QList<qint64>{1001}));
        const QString aside = singleFile(home + QStringLiteral("/data/backup"), QStringLiteral("恢复前-*.mdb"));
        QCOMPARE(bytes(aside), QByteArray("damaged beyond opening"));
    }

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
            auto second = store.open(database);
            QVERIFY_THROWS_EXCEPTION(DbError, StoreBackup::restoreServer(pg, archive, backups));
        }
        QCOMPARE(gridIds(*store.open(database)), (QList<qint64>{1001, 1002}));
        QVERIFY(QDir(backups).entryList(QDir::Files).isEmpty());

        const QString aside = StoreBackup::restoreServer(pg, archive, backups);
        QVERIFY(QFile::exists(aside));
        auto db = store.open(database);
        QCOMPARE(gridIds(*db), (QList<qint64>{1001}));
        QCOMPARE(db->query(QStringLiteral("SELECT count(*) FROM users")).scalar().toLongLong(), 1);
    }
};

TESSELLA_TEST_MAIN(TestStoreBackup)
#include "tst_storebackup.moc"
