#include "app/tform_main.h"
#include "data/inifile.h"
#include "data/programfolder.h"
#include "mail/daylines.h"
#include "mail/mailpassword.h"
#include "mail/mailsettings.h"
#include "support/fakedialogs.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QAction>
#include <QLabel>
#include <QTemporaryDir>

namespace {
using Kind = Dialogs::Kind;

// Today's sales of three merchants; the third left no address. Yesterday's
// sale of the first must not reach him.
void fill(Db& db)
{
    db.exec(QStringLiteral("INSERT INTO client (id, \"name\", email) VALUES (1, '张三', 'zhang@example.com'), "
                           "(2, '李四', 'li@example.com'), (3, '赵六', '')"));
    db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\") VALUES (1001001, '牙刷'), (2001001, '钢笔'), (3001001, '书')"));
    db.exec(QStringLiteral("INSERT INTO ss (client_id, merchandise_id) VALUES (1, 1001001), (2, 2001001), (3, 3001001)"));
    const qint64 today = qint64(dateNumber(QDate::currentDate())) * 10000;
    const qint64 yesterday = qint64(dateNumber(QDate::currentDate().addDays(-1))) * 10000;
    const QString ins = QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id, amount, discount) VALUES (?, ?, ?, ?, 1)");
    db.exec(ins, {today + 1, 1, 1001001, 2});
    db.exec(ins, {today + 1, 2, 2001001, 1});
    db.exec(ins, {today + 2, 1, 3001001, 1});
    db.exec(ins, {yesterday + 1, 1, 1001001, 9});
}

QString mailbox() { return QStringLiteral("shop%1@example.com").arg(QCoreApplication::applicationPid()); }
} // namespace

// The daily sales mail from the main window: the count, and the settings window when a setting is missing.
class TestMailWindowRun : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase() { QVERIFY(MailPassword::store(mailbox(), {}, QStringLiteral("secret")).isEmpty()); }
    void cleanupTestCase() { MailPassword::remove(mailbox()); }
    void init()
    {
        QFile::remove(m_home.filePath(QStringLiteral("skin.ini")));
        ProgramFolder::set(m_home.path());
    }

    void aDayWithoutSalesNeedsNoMailbox()
    {
        TestStore store;
        store.dataModule();
        TForm_main w;
        FakeDialogs fake;
        fake.expect(Kind::Info, QStringLiteral("邮件发送完毕,一共处理了0封邮件！"));
        w.toolAction(QStringLiteral("发邮件"))->trigger();
        VERIFY_DIALOGS(fake);
        QCOMPARE(w.statusPanel(0)->text(), QStringLiteral("邮件发送完毕~"));
    }

    // No mailbox: the message, the settings window, and the run stops there.
    void aMissingMailboxOpensTheSettings()
    {
        TestStore store;
        fill(store.db());
        TForm_main w;
        FakeDialogs fake;
        fake.expect(Kind::Notice, QStringLiteral("请设置您的邮箱,然后重新发送邮件！"), true, QStringLiteral("提示"));
        W::ModalCloser closer;
        w.toolAction(QStringLiteral("发邮件"))->trigger();
        VERIFY_DIALOGS(fake);
        QCOMPARE(closer.caption(), QStringLiteral("说明:邮箱设置"));
        QVERIFY(w.statusPanel(0)->text() != QStringLiteral("邮件发送完毕~"));
        QVERIFY(w.menuAction(QStringLiteral("当日销售邮件"))->isEnabled());
    }
};

TESSELLA_TEST_MAIN(TestMailWindowRun)
#include "tst_mailwindowrun.moc"
