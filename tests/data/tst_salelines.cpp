// tessella-test: both-backends
#include "data/identifiers.h"
#include "data/salelines.h"
#include "data/sqlcipherdb.h"
#include "data/storebackup.h"
#include "support/testenv.h"
#include "support/teststore.h"

// The kept sale lines are part of the store: a backup takes them, a restore
// brings them back, and the ticket numbers they and the payments hold stay
// taken in the restored store.
namespace {
const QDate kDay(2026, 2, 10);

qint64 count(Db& db, const QString& sql) { return db.query(sql).scalar().toLongLong(); }
} // namespace

class TestSaleLines : public QObject {
    Q_OBJECT
private slots:
    void keptLinesAndPaymentsComeBackWithARestore()
    {
        TestStore store;
        QString location;
        const QString backup = store.folder() + QStringLiteral("/kept.mdb");
        const QString backups = store.folder() + QStringLiteral("/backup");
        const qint64 first = Ids::firstTicketOf(kDay);
        {
            auto db = store.current();
            location = store.location();
            // A lease ended: its ticket's lines are kept, its payment stays;
            // an older release's lease end left a payment alone.
            db->exec(QStringLiteral("INSERT INTO list_history (list_id, order_id, merchandise_id, amount, client_id, client_name, goods_name)"
                                    " VALUES (?, 1, 1001003, 2, 3, '张三', '围巾')"),
                     {first + 4});
            db->exec(QStringLiteral("INSERT INTO payment (list_id, method, amount_cents, change_cents, shift_id) VALUES"
                                    " (?, '现金', 100, 0, 1), (?, '现金', 100, 0, 1)"),
                     {first + 4, first + 6});
            if (TestStore::backend() == Engine::SqlCipher)
                StoreBackup::backupFile(static_cast<SqlCipherDb&>(*db), backup, TestStore::fileKey());
        }
        if (TestStore::backend() == Engine::SqlCipher) {
            StoreBackup::restoreFile(location, TestStore::fileKey(), backup, backups);
        } else {
            StoreBackup::backupServer(TestStore::serverSettings(location), backup);
            StoreBackup::restoreServer(TestStore::serverSettings(location), backup, backups);
        }
        auto db = store.open(location);
        QCOMPARE(count(*db, QStringLiteral("SELECT count(*) FROM list_history WHERE client_name = '张三' AND goods_name = '围巾'")), 1);
        QCOMPARE(SaleLines::highestTicket(*db, first, Ids::lastTicketOf(kDay)), first + 6);
        QCOMPARE(SaleLines::highestTicket(*db, first + 10000, Ids::lastTicketOf(kDay.addDays(1))), 0);
    }
};

TESSELLA_TEST_MAIN(TestSaleLines)
#include "tst_salelines.moc"
