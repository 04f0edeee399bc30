/*
 * Covers the life of a store's passphrase: generating one for a new store, changing it, and
 * restoring backups made under earlier ones. Shop builds a keyed store in a temporary home and
 * points the process-wide program folder at it, after which StoreConfig, StorePassphrase and
 * StoreBackup find their files there. The configuration is loaded afresh after a change because
 * the change rewrites tessella.ini, and a copy loaded earlier still has the old key. Rows in the
 * grid table act as markers that tell which state of the store a file holds. The refusal tests
 * compare the ini byte for byte and look for work files left behind.
 */
#include "data/inifile.h"
#include "data/programfolder.h"
#include "data/schema.h"
#include "data/sqlcipherdb.h"
#include "data/storebackup.h"
#include "data/storepassphrase.h"
#include "support/testenv.h"
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace {
// The SqlCipherDb constructor checks the key and throws DbError if it does not fit. A missing file
// gives false as well, and the connection is closed again on return.
bool opens(const QString& file, const QString& key)
{
    try {
        SqlCipherDb db(file, key);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

// Sorted by id, so the result can be compared with a literal list whatever order the rows were
// written in.
QList<qint64> grids(const QString& file, const QString& key)
{
    SqlCipherDb db(file, key);
    QList<qint64> out;
    const ResultSet rs = db.query(QStringLiteral("SELECT id FROM grid ORDER BY id"));
    for (int r = 0; r < rs.rowCount(); ++r)
        out << rs.integer(r, 0);
    return out;
}

void addGrid(const QString& file, const QString& key, int id)
{
    SqlCipherDb db(file, key);
    // "where" is an SQL keyword and must be quoted to serve as a column name.
    db.exec(QStringLiteral("INSERT INTO grid (id, \"where\", price, state, standard) VALUES (?, 1, 100, '未租', '')"), {id});
}

int mode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// A shop whose store (with grid 1001) is keyed with `key`, written in its
// tessella.ini unless it is the built-in one.
struct Shop {
    QTemporaryDir home;
    explicit Shop(const QString& key)
    {
        // Has to come first, since iniFile() and StoreConfig::load() depend on it. The setting is
        // process-wide, so a second Shop would redirect the paths of the first.
        ProgramFolder::set(home.path());
        // The built-in passphrase is left out of the ini so that the shop looks like one that
        // never set any; that is the state defaultWarning() reports.
        if (key != QLatin1String(StoreConfig::DefaultPassword))
            IniFile::write(StoreConfig::iniFile(), QStringLiteral("database"), QStringLiteral("password"), key);
        QDir().mkpath(home.filePath(QStringLiteral("data")));
        {
            // The block closes this connection before addGrid() opens its own.
            SqlCipherDb db(file(), key, true);
            Schema::createStore(db, QStringLiteral("admin"));
        }
        addGrid(file(), key, 1001);
    }
    QString file() const { return StoreConfig::load().file; }
    QString ini() const { return StoreConfig::iniFile(); }
    QString backup(const QString& name) const
    {
        // Loads the configuration at each call, so the copy is keyed with whatever passphrase the
        // shop has at that moment. Tests rely on this to collect backups under different keys.
        const StoreConfig c = StoreConfig::load();
        QDir().mkpath(StoreBackup::folder());
        const QString target = StoreBackup::folder() + QLatin1Char('/') + name;
        SqlCipherDb db(c.file, c.password);
        StoreBackup::backupFile(db, target, c.password);
        return target;
    }
    // Work files left in the data folder, old stores in the backup folder.
    QStringList leftovers() const
    {
        // Work files have names starting with a dot, which entryList() passes over unless
        // QDir::Hidden is given.
        QStringList out = QDir(home.filePath(QStringLiteral("data"))).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
        // The prefix means "before changing the passphrase" and marks the old stores that a change
        // sets aside. A backup folder that does not exist adds nothing to the list.
        for (const QString& f : QDir(StoreBackup::folder()).entryList({QStringLiteral("更换密码前*")}, QDir::Files))
            out << f;
        return out;
    }
};
} // namespace

// The passphrase of the store file: each shop's own, changed safely, and
// backups of every passphrase the shop had still restore.
class TestStorePassphrase : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests. A passphrase in the environment counts as chosen by the shop,
    // which makes forNewStore() generate nothing and change() refuse.
    void initTestCase() { qunsetenv("TESSELLA_DB_PASSWORD"); }

    void aNewStoreGetsItsOwnPassphraseOnlyWhereItWouldGetTheBuiltInOne()
    {
        QTemporaryDir home;
        ProgramFolder::set(home.path());
        StoreConfig c = StoreConfig::load();
        QVERIFY(c.keyedWithDefault());
        const QString first = StorePassphrase::forNewStore(c);
        QVERIFY2(QRegularExpression(QStringLiteral("^([a-km-zA-HJ-NP-Z2-9]{4}-){4}[a-km-zA-HJ-NP-Z2-9]{4}$")).match(first).hasMatch(),
                 qPrintable(first));
        // forNewStore() also puts the new passphrase into the config it was given, so the caller
        // can create the store with that same object.
        QCOMPARE(c.password, first);
        StoreConfig again = StoreConfig::load();
        QVERIFY(StorePassphrase::forNewStore(again) != first);

        IniFile::write(StoreConfig::iniFile(), QStringLiteral("database"), QStringLiteral("password"), QStringLiteral("ours"));
        StoreConfig set = StoreConfig::load();
        // An empty result means nothing was generated; the passphrase from the ini stays in the
        // config.
        QCOMPARE(StorePassphrase::forNewStore(set), QString());
        QCOMPARE(set.password, QStringLiteral("ours"));
        StoreConfig server = StoreConfig::load();
        // With a server the password belongs to the server login, not to a file, so none is made
        // up even where it equals the built-in one.
        server.engine = Engine::Postgres;
        server.password = QString::fromLatin1(StoreConfig::DefaultPassword);
        QCOMPARE(StorePassphrase::forNewStore(server), QString());
        // The same value as the built-in passphrase, but set on purpose: where it came from
        // decides, not what it is. The variable is removed right after loading so that later loads
        // do not see it.
        qputenv("TESSELLA_DB_PASSWORD", StoreConfig::DefaultPassword);
        StoreConfig fromEnvironment = StoreConfig::load();
        qunsetenv("TESSELLA_DB_PASSWORD");
        QCOMPARE(StorePassphrase::forNewStore(fromEnvironment), QString());
    }

    // Each change keeps the old store (with the old passphrase) and the old
    // passphrase; a backup of any passphrase the shop had, or of the
    // built-in one, restores and is then keyed with the current one.
    void aChangedPassphraseKeepsEveryBackupRestorable()
    {
        Shop shop(QString::fromLatin1(StoreConfig::DefaultPassword));
        const QString onDefault = shop.backup(QStringLiteral("default.mdb"));
        QVERIFY(!StorePassphrase::defaultWarning(StoreConfig::load()).isEmpty());

        // change() returns the path of the old store it set aside, still keyed with the old
        // passphrase.
        const QString firstAside = StorePassphrase::change(StoreConfig::load(), QStringLiteral("first key"));
        QVERIFY(opens(firstAside, QString::fromLatin1(StoreConfig::DefaultPassword)));
        QCOMPARE(StorePassphrase::defaultWarning(StoreConfig::load()), QString());
        // Added after the first change, so 1002 tells the files apart: default.mdb holds just
        // 1001, while first.mdb and the second store set aside hold both.
        addGrid(shop.file(), QStringLiteral("first key"), 1002);
        const QString onFirst = shop.backup(QStringLiteral("first.mdb"));

        // The comma, semicolon and hash must come back from the ini unchanged, or the load below
        // would yield a different key from the one the store has.
        const QString secondAside = StorePassphrase::change(StoreConfig::load(), QStringLiteral("second,key;#"));
        QVERIFY(opens(secondAside, QStringLiteral("first key")));
        QVERIFY(!opens(shop.file(), QStringLiteral("first key")));
        QCOMPARE(grids(shop.file(), QStringLiteral("second,key;#")), (QList<qint64>{1001, 1002}));
        const StoreConfig now = StoreConfig::load();
        QCOMPARE(now.password, QStringLiteral("second,key;#"));
        QCOMPARE(now.earlierPasswords, QStringList{QStringLiteral("first key")}); // the built-in one is always tried
        QCOMPARE(mode(shop.ini()), 0600);

        const QString current = now.password;
        StoreBackup::restore(now, onDefault);
        // Reading with the current passphrase shows that restore() found the backup's old key and
        // then rekeyed the restored store.
        QCOMPARE(grids(shop.file(), current), QList<qint64>{1001});
        StoreBackup::restore(now, onFirst);
        QCOMPARE(grids(shop.file(), current), (QList<qint64>{1001, 1002}));
        StoreBackup::restore(now, secondAside);
        QCOMPARE(grids(shop.file(), current), (QList<qint64>{1001, 1002}));

        // A file of a passphrase the shop never had is refused; the store stays.
        const QString stranger = shop.home.filePath(QStringLiteral("stranger.mdb"));
        {
            SqlCipherDb db(stranger, QStringLiteral("someone else"), true);
            Schema::createStore(db, QStringLiteral("admin"));
        }
        try {
            StoreBackup::restore(now, stranger);
            QFAIL("a file of an unknown passphrase must not restore");
        } catch (const DbError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("数据库密码")), qPrintable(e.text()));
        }
        // Still the rows of the last successful restore, so the refused file replaced nothing.
        QCOMPARE(grids(shop.file(), current), (QList<qint64>{1001, 1002}));
    }

    void refusalsLeaveStoreAndPassphraseAsTheyWere()
    {
        Shop shop(QStringLiteral("old-key"));
        // The exact bytes, so that even a rewrite of the ini with the same meaning would be
        // noticed.
        const QByteArray ini = [&] {
            QFile f(shop.ini());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        const auto unchanged = [&] {
            QVERIFY(opens(shop.file(), QStringLiteral("old-key")));
            QFile f(shop.ini());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), ini);
            QCOMPARE(shop.leftovers(), QStringList());
        };
        // Each refusal must give its own reason, matched by a fragment of the message, and leave
        // the store, the ini and both folders as they were.
        const auto refused = [&](const QString& passphrase, const QString& why) {
            try {
                StorePassphrase::change(StoreConfig::load(), passphrase);
                QFAIL(qPrintable(QStringLiteral("not refused: ") + why));
            } catch (const DbError& e) {
                QVERIFY2(e.text().contains(why), qPrintable(e.text()));
            }
            unchanged();
        };
        // The fragments mean, in turn: must not be empty, blank, line break, and the same as
        // before.
        refused(QString(), QStringLiteral("不能为空"));
        refused(QStringLiteral(" padded"), QStringLiteral("空格"));
        refused(QStringLiteral("two\nlines"), QStringLiteral("换行"));
        refused(QStringLiteral("old-key"), QStringLiteral("相同"));
        {
            // Another program has the store open.
            QProcess other;
            other.start(QStringLiteral("sqlcipher"), {shop.file()});
            QVERIFY(other.waitForStarted());
            other.write("PRAGMA key='old-key';\nPRAGMA cipher_page_size=" + QByteArray::number(SqlCipherDb::kNewStorePageSize)
                        + ";\nSELECT count(*) FROM grid;\n");
            // SQLite opens the file at the first statement that needs it, so a started process
            // proves nothing. Once the count arrives, the other program is known to have the store
            // open.
            QVERIFY(other.waitForReadyRead(5000));
            refused(QStringLiteral("new-key"), QStringLiteral("另一个程序正在使用数据库"));
            // The end of its input makes sqlcipher quit and let go of the store, which the cases
            // below need.
            other.closeWriteChannel();
            QVERIFY(other.waitForFinished(20000));
        }
        // Even the right key is refused as a starting point when it comes from the environment: a
        // new one written to the ini would not take effect there, and the message names the
        // variable.
        qputenv("TESSELLA_DB_PASSWORD", "old-key");
        refused(QStringLiteral("new-key"), QStringLiteral("TESSELLA_DB_PASSWORD"));
        qunsetenv("TESSELLA_DB_PASSWORD");

        // The new passphrase cannot be written down: the old store is back in place.
        const StoreConfig c = StoreConfig::load();
        // Calls rekeyFile() directly because its last argument is the step that records the new
        // passphrase; throwing from it simulates a full disk at the moment when the new store is
        // ready but its key is not yet written down.
        QVERIFY_THROWS_EXCEPTION(DbError, StoreBackup::rekeyFile(c.file, c.password, QStringLiteral("new-key"),
                                                                 StoreBackup::folder(),
                                                                 [] { throw DbError(QStringLiteral("disk full")); }));
        unchanged();
        QCOMPARE(grids(shop.file(), QStringLiteral("old-key")), QList<qint64>{1001});
    }
};

TESSELLA_TEST_MAIN(TestStorePassphrase)
#include "tst_storepassphrase.moc"
