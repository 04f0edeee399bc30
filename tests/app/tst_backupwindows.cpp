// tessella-test: both-backends
#include "app/tform_backup.h"
#include "data/inifile.h"
#include "data/postgresdb.h"
#include "data/schema.h"
#include "data/sqlcipherdb.h"
#include "data/storebackup.h"
#include "support/fakedialogs.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using K = Dialogs::Kind;

namespace {
// The number of grids tells which state of the store a connection sees, since the tests add one at
// a chosen moment.
int grids(Db& db) { return int(db.query(QStringLiteral("SELECT count(*) FROM grid")).scalar().toLongLong()); }
void addGrid(Db& db, int id)
{
    // `where` is an SQL keyword, so the column name needs its quotes.
    db.exec(QStringLiteral("INSERT INTO grid (id, \"where\", price, state, standard) VALUES (?, 1, 1, '未租', '')"), {id});
}
}

// The windows over the store file of the test (its key comes from the environment).
class TestBackupWindows : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before all test functions. A test that removes the variable has to set it again
    // for those after it.
    void initTestCase() { qputenv("TESSELLA_DB_PASSWORD", "test-key"); }

    // Saves a store without grids, adds one and restores the backup: the count has to go from 1
    // back to 0. Refused attempts come before each success and must leave the store usable.
    void backupThenRestoreAsAUserWould()
    {
        if (TestStore::backend() != Engine::SqlCipher)
            QSKIP("the store file");
        TestStore store;
        TForm_DM& dm = store.dataModule();
        const QString storeFile = store.location();
        FakeDialogs fake;
        {
            TForm_backup w;
            auto* edit = W::find<QLineEdit>(&w, "Edit1");
            // Cancelling the dialog leaves today's date, without "/", as a name in the backup folder.
            fake.expectFile(QString());
            W::find<QPushButton>(&w, "SpeedButton1")->click();
            QCOMPARE(edit->text(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
            // The last argument is the answer given to the question. Declined here, so no file may
            // appear.
            fake.expect(K::WarningQuestion, QStringLiteral("确定要备份数据？"), false);
            W::find<QPushButton>(&w, "BitBtn1")->click();
            QVERIFY(!QFile::exists(store.folder() + QStringLiteral("/data/backup/") + edit->text()));
            // The same click with the question accepted: success is reported and the file exists
            // under the date.
            fake.expect(K::WarningQuestion, QStringLiteral("确定要备份数据？")).expect(K::Info, QStringLiteral("备份成功!"));
            W::find<QPushButton>(&w, "BitBtn1")->click();
            QVERIFY(QFile::exists(store.folder() + QStringLiteral("/data/backup/") + edit->text()));
            QVERIFY(dm.isOpen());
            // The live store as target is refused.
            edit->setText(storeFile);
            // The question is still asked; the failure message is then followed by a warning whose
            // wording is left open by "*".
            fake.expect(K::WarningQuestion, "*").expect(K::Info, QStringLiteral("备份失败!")).expect(K::Warning, "*");
            W::find<QPushButton>(&w, "BitBtn1")->click();
            edit->clear();
            // With an empty path only this message is expected: the window must not get as far as
            // the question.
            fake.expect(K::Info, QStringLiteral("请选择备份路径!"));
            W::find<QPushButton>(&w, "BitBtn1")->click();
        }
        VERIFY_DIALOGS(fake);
        // Added after the backup, so this grid is in the live store but not in the saved file.
        addGrid(dm.db(), 1001);
        const QString taken = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));

        TForm_recover w;
        // The signal has to stay silent after the failed restore and come exactly once after the
        // successful one.
        QSignalSpy ended(&w, &TForm_recover::endProgram);
        auto* edit = W::find<QLineEdit>(&w, "Edit1");
        // A missing file: refused, the program keeps running on its store.
        edit->setText(QStringLiteral("none.mdb"));
        fake.expect(K::Info, QStringLiteral("数据恢复失败！")).expect(K::Warning, "*");
        W::find<QPushButton>(&w, "BitBtn1")->click();
        QCOMPARE(ended.count(), 0);
        QVERIFY(edit->text().isEmpty());
        QCOMPARE(grids(dm.db()), 1);

        // BitBtn2 takes the file chosen in the dialog, here the backup made above; BitBtn1 then
        // restores it.
        fake.expectFile(store.folder() + QStringLiteral("/data/backup/") + taken);
        W::find<QPushButton>(&w, "BitBtn2")->click();
        fake.expect(K::Info, QStringLiteral("数据恢复成功！"));
        W::find<QPushButton>(&w, "BitBtn1")->click();
        QCOMPARE(ended.count(), 1);
        VERIFY_DIALOGS(fake);
        // A connection of its own reads what the store file holds after the restore, independent
        // of the data module.
        SqlCipherDb restored(storeFile, QStringLiteral("test-key"));
        QCOMPARE(grids(restored), 0);
        // The successful restore keeps the replaced store under this prefix. Exactly one such file
        // also means that the failed attempt left none.
        QCOMPARE(QDir(store.folder() + QStringLiteral("/data/backup")).entryList({QStringLiteral("恢复前-*")}).size(), 1);
    }

    // While the server role is a superuser both windows say so in red.
    void superuserRoleIsShown()
    {
        // The test opens both kinds of store itself, so one run, with the store file as backend,
        // covers it.
        if (TestStore::backend() != Engine::SqlCipher)
            QSKIP("beside the store file");
        TestStore store;
        store.dataModule(); // the embedded store: nothing to say
        {
            TForm_backup w;
            QVERIFY(!W::find<QLabel>(&w, "Label3")->isVisibleTo(&w));
        }
        PgSettings pg;
        pg.host = qEnvironmentVariable("TESSELLA_TEST_PG_HOST");
        pg.port = qEnvironmentVariableIntValue("TESSELLA_TEST_PG_PORT");
        pg.user = QStringLiteral("postgres");
        pg.database = QStringLiteral("postgres");
        // The windows are given no store, so the server's data module has to exist before they are
        // built.
        TForm_DM server(std::make_unique<PostgresDb>(pg));
        TForm_backup backup;
        QVERIFY(!W::find<QPushButton>(&backup, "BitBtn2")->isVisibleTo(&backup)); // no passphrase on the server
        TForm_recover recover;
        // The two windows differ in type; the casts give the list the single element type it
        // needs.
        for (QWidget* w : {static_cast<QWidget*>(&backup), static_cast<QWidget*>(&recover)}) {
            auto* note = W::find<QLabel>(w, "Label3");
            QVERIFY(note->isVisibleTo(w));
            QVERIFY(note->text().contains(QStringLiteral("超级用户权限")));
        }
    }

    // A backup holding one ticket line twice cannot take the program's key
    // on its lines: the window says so and the program goes on with its
    // store as it was.
    void aBackupTheProgramNeverWritesIsRefused()
    {
        TestStore store;
        const QString doctored = store.folder() + QStringLiteral("/doctored.mdb");
        {
            auto db = store.current();
            // While this index exists, the second of the two equal lines below would be rejected.
            db->exec(QStringLiteral("DROP INDEX list_line_key"));
            for (int i = 0; i < 2; ++i)
                db->exec(QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id, amount, price) "
                                        "VALUES (2612180001, 1, 1001001, 1, 5)"));
            // Each backend writes the backup in its own way, but both put it in the same file, so
            // the rest of the test hardly differs.
            if (TestStore::backend() == Engine::Postgres)
                StoreBackup::backupServer(TestStore::serverSettings(store.location()), doctored);
            else
                static_cast<SqlCipherDb&>(*db).backupTo(doctored, TestStore::fileKey());
        }
        TForm_DM& dm = store.dataModule();
        // Points the environment at the server database of this test before the restore window is
        // used.
        if (TestStore::backend() == Engine::Postgres) {
            const PgSettings pg = TestStore::serverSettings(store.location());
            qputenv("TESSELLA_DB_BACKEND", "postgres");
            qputenv("TESSELLA_PG_HOST", pg.host.toUtf8());
            qputenv("TESSELLA_PG_PORT", QByteArray::number(pg.port));
            qputenv("TESSELLA_PG_DATABASE", pg.database.toUtf8());
            qputenv("TESSELLA_PG_USER", pg.user.toUtf8());
        }
        // Marks the live store: the backup was written before this grid was added, so a count of 1
        // at the end shows that the store was not replaced.
        addGrid(dm.db(), 1001);
        FakeDialogs fake;
        TForm_recover w;
        QSignalSpy ended(&w, &TForm_recover::endProgram);
        W::find<QLineEdit>(&w, "Edit1")->setText(doctored);
        fake.expect(K::Info, QStringLiteral("数据恢复失败！")).expect(K::Warning, "*");
        W::find<QPushButton>(&w, "BitBtn1")->click();
        VERIFY_DIALOGS(fake);
        // The last dialog shown is the warning; it has to name the index that the doubled line
        // breaks.
        QVERIFY2(fake.shown().last().text.contains(QStringLiteral("list_line_key")), qPrintable(fake.shown().last().text));
        QCOMPARE(ended.count(), 0);
        QCOMPARE(grids(dm.db()), 1);
        // None of the backup's ticket lines may be left in the live store.
        QCOMPARE(dm.db().query(QStringLiteral("SELECT count(*) FROM list")).scalar().toLongLong(), 0);
        // The upgrade must return an empty list, which shows that the failed restore left it
        // nothing to report.
        QCOMPARE(Schema::upgrade(dm.db()), QStringList());
        // The next test function must not inherit the choice of the server.
        qunsetenv("TESSELLA_DB_BACKEND");
    }

    // "更换数据库密码": asked first; then the store file opens with a new
    // passphrase alone, shown once and written into tessella.ini, and the old
    // store stays in the backup folder with the old one.
    void changingThePassphraseFromTheWindow()
    {
        if (TestStore::backend() == Engine::Postgres)
            QSKIP("a passphrase keys the store file only");
        // The key is taken out of the environment before the store is made and written to
        // tessella.ini below, where the change of passphrase is to show.
        qunsetenv("TESSELLA_DB_PASSWORD");
        TestStore store;
        TForm_DM& dm = store.dataModule();
        // This grid is there before the change, so both the rekeyed store and the one kept aside
        // must count 1.
        addGrid(dm.db(), 1001);
        const QString ini = store.folder() + QStringLiteral("/tessella.ini");
        QVERIFY(IniFile::write(ini, QStringLiteral("database"), QStringLiteral("password"), QStringLiteral("test-key")));
        FakeDialogs fake;
        {
            TForm_backup w;
            auto* change = W::find<QPushButton>(&w, "BitBtn2");
            QVERIFY(change->isVisibleTo(&w));
            // Declined first: the key in tessella.ini has to stay as it was.
            fake.expect(K::WarningQuestion, "*", false);
            change->click();
            QCOMPARE(IniFile::read(ini, QStringLiteral("database"), QStringLiteral("password")), QStringLiteral("test-key"));
            // The test's own reopening knows the old key only: its failure is told.
            fake.expect(K::WarningQuestion, "*").expect(K::Notice, "*").expect(K::EngineError, "*");
            change->click();
        }
        VERIFY_DIALOGS(fake);
        const QString key = IniFile::read(ini, QStringLiteral("database"), QStringLiteral("password"));
        QVERIFY(key != QLatin1String("test-key"));
        // Dialogs count from 0 across both clicks: the declined question is 0, the accepted one 1,
        // the notice with the new passphrase 2 and the engine error 3.
        QVERIFY2(fake.shown().at(2).text.contains(key), qPrintable(fake.shown().at(2).text));
        {
            // The block closes this connection before the old key is tried on the same file.
            SqlCipherDb changed(store.location(), key);
            QCOMPARE(grids(changed), 1);
        }
        QVERIFY_THROWS_EXCEPTION(DbError, SqlCipherDb(store.location(), QStringLiteral("test-key")));
        // The store from before the change is kept once under this prefix. It must still open with
        // the old key and hold the grid.
        const QStringList kept = QDir(store.folder() + QStringLiteral("/data/backup")).entryList({QStringLiteral("更换密码前-*")});
        QCOMPARE(kept.size(), 1);
        SqlCipherDb old(store.folder() + QStringLiteral("/data/backup/") + kept.first(), QStringLiteral("test-key"));
        QCOMPARE(grids(old), 1);
        // initTestCase does not run again, so the key goes back into the environment here.
        qputenv("TESSELLA_DB_PASSWORD", "test-key");
    }
};

TESSELLA_TEST_MAIN(TestBackupWindows)
#include "tst_backupwindows.moc"
