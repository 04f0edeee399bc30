/*
 * Runs the daily sales mail from the main window's menu and tool entries against an SMTP server on
 * the loopback address. The sending tests seed the store, point the mailbox settings at the
 * running server, build the window, queue the dialogs they expect and then trigger an entry, in
 * that order. The trigger returns when the run is over, so dialogs, status panel and received
 * messages are compared straight after it. The keyring password is stored once for the whole
 * class, while skin.ini is removed before each test.
 */
#include "app/tform_main.h"
#include "data/identifiers.h"
#include "data/inifile.h"
#include "data/programfolder.h"
#include "mail/daylines.h"
#include "mail/mailpassword.h"
#include "mail/mailsettings.h"
#include "support/fakedialogs.h"
#include "support/smtptestserver.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QAction>
#include <QJsonArray>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

namespace {
using Kind = Dialogs::Kind;

// Today's sales of three merchants; the third left no address. Yesterday's
// sale of the first must not reach him.
void fill(Db& db)
{
    db.exec(QStringLiteral("INSERT INTO client (id, \"name\", email) VALUES (1, '张三', 'zhang@example.com'), "
                           "(2, '李四', 'li@example.com'), (3, '赵六', '')"));
    db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\") VALUES (1001001, '牙刷'), (2001001, '钢笔'), (3001001, '书')"));
    // The sales rows below carry no merchant; a sale reaches its merchant through the goods listed
    // here.
    db.exec(QStringLiteral("INSERT INTO ss (client_id, merchandise_id) VALUES (1, 1001001), (2, 2001001), (3, 3001001)"));
    // The day sits above the last four digits of list_id, which leaves them for a number within
    // the day. The cast comes first so that the product is formed in 64 bits.
    const qint64 today = qint64(Ids::dateNumber(QDate::currentDate())) * 10000;
    const qint64 yesterday = qint64(Ids::dateNumber(QDate::currentDate().addDays(-1))) * 10000;
    const QString ins = QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id, amount, discount) VALUES (?, ?, ?, ?, 1)");
    db.exec(ins, {today + 1, 1, 1001001, 2});
    db.exec(ins, {today + 1, 2, 2001001, 1});
    db.exec(ins, {today + 2, 1, 3001001, 1});
    // Same goods as today's first row, so a slip in the day filter would show in the mail as 11 or
    // as an extra row instead of the plain 2.
    db.exec(ins, {yesterday + 1, 1, 1001001, 9});
}

// Our own keyring entry: tests running beside this one share the keyring.
QString login() { return QStringLiteral("shop%1").arg(QCoreApplication::applicationPid()); }
// Derived from login(), so the keyring entry, the id in the settings and the server's user name
// agree within one process.
QString mailbox() { return login() + QStringLiteral("@example.com"); }

// Port and certificate come from the running server, so callers check ready() first.
void useServer(const SmtpTestServer& s)
{
    const QString ini = MailSettings::file();
    const QString section = QStringLiteral("email");
    IniFile::write(ini, section, QStringLiteral("id"), mailbox());
    IniFile::write(ini, section, QStringLiteral("smtp"), QStringLiteral("127.0.0.1"));
    IniFile::write(ini, section, QStringLiteral("security"), QStringLiteral("STARTTLS"));
    IniFile::write(ini, section, QStringLiteral("port"), QString::number(s.port()));
    IniFile::write(ini, section, QStringLiteral("cafile"), s.certificate());
}

QString summary(int processed, int sent, const QString& notSent)
{
    QString t = QStringLiteral("邮件发送完毕,一共处理了%1封邮件！\n发送成功%2封。").arg(processed).arg(sent);
    // The names are appended after both arg() calls, so a percent sign in a name is not taken for
    // a place marker.
    return notSent.isEmpty() ? t : t + QStringLiteral("\n没有收到邮件: ") + notSent;
}
} // namespace

// The daily sales mail from the main window, against a loopback SMTP server.
class TestMailWindowRun : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    // store() answers with an error text that is empty on success. The password must match the one
    // the servers below are given.
    void initTestCase() { QVERIFY(MailPassword::store(mailbox(), {}, QStringLiteral("secret")).isEmpty()); }
    // The entry carries the process number, so without this each run would leave another one in
    // the keyring.
    void cleanupTestCase() { MailPassword::remove(mailbox()); }
    void init()
    {
        // A mailbox written by an earlier test must not survive: aMissingMailboxOpensTheSettings()
        // depends on finding none.
        QFile::remove(m_home.filePath(QStringLiteral("skin.ini")));
        ProgramFolder::set(m_home.path());
    }

    // Each merchant with sales gets his mail once; a second start during the
    // run, by either entry or by the slot itself, sends nothing more.
    void eachMerchantOnceWhileTheWindowLives()
    {
        TestStore store;
        fill(store.db());
        SmtpTestServer server(QStringLiteral("starttls"), {}, QStringLiteral("secret"), login());
        QVERIFY(server.ready());
        useServer(server);
        TForm_main w;
        QAction* item = w.menuAction(QStringLiteral("当日销售邮件"));
        QAction* tool = w.toolAction(QStringLiteral("发邮件"));

        int ticks = 0;
        bool everEnabled = false;
        QTimer meddler;
        // A zero interval fires whenever events are processed, so this lands in the middle of the
        // run. The flags are sampled before the triggers, and invokeMethod() reaches the slot past
        // both actions, so disabling them is not enough to pass.
        QObject::connect(&meddler, &QTimer::timeout, [&] {
            ++ticks;
            everEnabled = everEnabled || item->isEnabled() || tool->isEnabled();
            tool->trigger();
            item->trigger();
            QMetaObject::invokeMethod(&w, "dailyMailClick");
        });
        FakeDialogs fake;
        fake.expect(Kind::Notice, QStringLiteral("赵六没有留下邮箱地址,请索取！"), true, QStringLiteral("提示"));
        fake.expect(Kind::Info, summary(3, 2, QStringLiteral("赵六")));
        meddler.start(0);
        tool->trigger();
        // Both entries work again by now, so one more tick would start a second full run.
        meddler.stop();
        VERIFY_DIALOGS(fake);
        QVERIFY(ticks > 0);       // the window handled events during the run
        QVERIFY(!everEnabled);    // and both entries were off meanwhile
        QVERIFY(item->isEnabled() && tool->isEnabled());
        QCOMPARE(w.statusPanel(0)->text(), QStringLiteral("邮件发送完毕~"));

        const QList<QJsonObject> mails = server.messages();
        QCOMPARE(mails.size(), 2);
        QCOMPARE(mails[0].value("rcpt_tos").toArray(), QJsonArray{"zhang@example.com"});
        QCOMPARE(mails[0].value("subject").toString(), QStringLiteral("张三: 您的商品销售记录"));
        QCOMPARE(mails[0].value("from_name").toString(), QStringLiteral("格子铺信息"));
        // The first column is the goods number without its last three digits: 1001001 gives 1001.
        QCOMPARE(mails[0].value("body").toString(), QStringLiteral(" 铺位编号 商品名称 数量\r\n 1001 牙刷 2\r\n"));
        QCOMPARE(mails[1].value("rcpt_tos").toArray(), QJsonArray{"li@example.com"});
    }

    void aRefusedMerchantIsShownAndTheRunGoesOn()
    {
        TestStore store;
        fill(store.db());
        SmtpTestServer server(QStringLiteral("starttls"), {QStringLiteral("zhang@example.com")}, QStringLiteral("secret"), login());
        QVERIFY(server.ready());
        useServer(server);
        TForm_main w;
        FakeDialogs fake;
        // The text includes the server's reply, so it is left open here and checked in parts
        // below.
        fake.expect(Kind::Failure, QStringLiteral("*"), true, QStringLiteral("发送失败"));
        fake.expect(Kind::Notice, QStringLiteral("赵六没有留下邮箱地址,请索取！"), true, QStringLiteral("提示"));
        // Refused and addressless merchants share one list: 3 processed, 1 sent, two names.
        fake.expect(Kind::Info, summary(3, 1, QStringLiteral("张三、赵六")));
        w.menuAction(QStringLiteral("当日销售邮件"))->trigger();
        VERIFY_DIALOGS(fake);
        const QString failure = fake.shown().first().text;
        QVERIFY2(failure.startsWith(QStringLiteral("给张三发送邮件失败!\r")) && failure.contains(QLatin1String("550")),
                 qPrintable(failure));
        QCOMPARE(server.messages().size(), 1);
    }

    void aDayWithoutSalesNeedsNoMailbox()
    {
        TestStore store;
        store.dataModule();
        TForm_main w;
        FakeDialogs fake;
        // No sales, so the run ends without asking for a mailbox, although none is set here. With
        // 0 processed the text has no line for mails sent, so summary() does not fit.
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
        // Must exist before the trigger, because the settings window opens inside it and has to be
        // closed for the call to return.
        W::ModalCloser closer;
        w.toolAction(QStringLiteral("发邮件"))->trigger();
        VERIFY_DIALOGS(fake);
        QCOMPARE(closer.caption(), QStringLiteral("说明:邮箱设置"));
        QVERIFY(w.statusPanel(0)->text() != QStringLiteral("邮件发送完毕~"));
        // Stopping early must switch the entry on again, or the user could not retry after setting
        // the mailbox.
        QVERIFY(w.menuAction(QStringLiteral("当日销售邮件"))->isEnabled());
    }
};

TESSELLA_TEST_MAIN(TestMailWindowRun)
#include "tst_mailwindowrun.moc"
