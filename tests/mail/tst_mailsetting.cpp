/*
 * Drives the mail settings window by key and mouse and checks what ends up in skin.ini, in the
 * keyring and in the message boxes. A Window wraps the form, FakeDialogs is told the expected
 * message before ok() is pressed, and VERIFY_DIALOGS then confirms it was shown. The tests share
 * one program folder, which init() resets, and the user's real keyring, which it does not. Tests
 * that leave a password in the keyring therefore remove it themselves.
 */
#include "data/inifile.h"
#include "data/programfolder.h"
#include "mail/mailpassword.h"
#include "mail/mailsettings.h"
#include "mail/tform_mailsetting.h"
#include "support/fakedialogs.h"
#include "support/testenv.h"
#include "support/widgets.h"
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {
using Kind = Dialogs::Kind;

// Addresses of this process alone: the keyring is shared by tests running side by side.
QString address(const char* user)
{
    // The process id goes straight after the user part, so "shop" in process 4711 becomes shop4711
    // before the @.
    return QStringLiteral("%1%2@example.com").arg(QString::fromLatin1(user)).arg(QCoreApplication::applicationPid());
}

QString skinIni() { return MailSettings::file(); }
QString key(const char* k) { return IniFile::read(skinIni(), QStringLiteral("email"), QString::fromLatin1(k)); }

// Types as a user would, so the form receives real key events. An empty text just clears the box.
void retype(QLineEdit* box, const QString& text)
{
    box->clear();
    QTest::keyClicks(box, text);
}

// The form with its boxes looked up by object name. w must stay the first member, because the
// pointers below are initialised from it in order of declaration; they belong to the form and die
// with it.
struct Window {
    TForm_mailsetting w;
    QLineEdit* mailbox = W::find<QLineEdit>(&w, "Edit1");
    QLineEdit* server = W::find<QLineEdit>(&w, "Edit4");
    QComboBox* security = W::find<QComboBox>(&w, "ComboBox1");
    QLineEdit* port = W::find<QLineEdit>(&w, "Edit5");
    QLineEdit* password = W::find<QLineEdit>(&w, "Edit2");
    QLineEdit* again = W::find<QLineEdit>(&w, "Edit3");
    Window() { w.show(); }
    // Leaves the port and the security choice alone; a test that cares about them sets them
    // itself. The numbers in box1 and box4 are those of the edit fields.
    void fill(const QString& box1, const QString& box4, const QString& pw, const QString& pw2)
    {
        retype(mailbox, box1);
        retype(server, box4);
        retype(password, pw);
        retype(again, pw2);
    }
    void ok() { QTest::mouseClick(W::find<QPushButton>(&w, "Button1"), Qt::LeftButton); }
};

// Every file below the folder, read whole.
bool anyFileHolds(const QString& folder, const QByteArray& text)
{
    // Subfolders are included, so a password written to a backup or side file below the folder is
    // found too.
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text))
            return true;
    }
    return false;
}
} // namespace

class TestMailSetting : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    // Qt Test calls this before every test and every data row, so each starts with nothing stored.
    // QFile::remove does not delete a directory, which is why anUnwritableFileIsNoSuccess has to
    // remove its own.
    void init()
    {
        QFile::remove(m_home.filePath(QStringLiteral("skin.ini")));
        ProgramFolder::set(m_home.path());
    }

    void theWindowReadsAsDesigned()
    {
        Window win;
        QCOMPARE(win.w.windowTitle(), QStringLiteral("说明:邮箱设置"));
        const std::pair<const char*, const char*> labels[] = {
            {"Label1", "邮    箱"}, {"Label4", "邮箱服务器"}, {"Label2", "密    码"}, {"Label3", "确认密码"},
            {"Label7", "说明:"}, {"Label5", " 1. 强烈建议您使用 163, 126, souhu, sina发送邮件"},
            {"Label6", "2. 邮箱服务器通常保持为空即可."}, {"Label8", "加密方式"}, {"Label9", "端口"}};
        // Both halves of a pair are UTF-8 bytes: the object name is used as it is for the lookup,
        // the text needs fromUtf8 before it can be compared.
        for (const auto& [name, text] : labels)
            QCOMPARE(W::find<QLabel>(&win.w, name)->text(), QString::fromUtf8(text));
        QCOMPARE(W::find<QPushButton>(&win.w, "Button1")->text(), QStringLiteral("确  定"));
        QCOMPARE(W::find<QPushButton>(&win.w, "Button2")->text(), QStringLiteral("退  出"));
        QCOMPARE(win.password->echoMode(), QLineEdit::Password);
        QCOMPARE(win.again->echoMode(), QLineEdit::Password);
        // The first showing already has the window's own size, every box inside it.
        QVERIFY2(win.w.width() >= win.w.sizeHint().width() && win.w.height() >= win.w.sizeHint().height(),
                 qPrintable(QStringLiteral("%1x%2").arg(win.w.width()).arg(win.w.height())));
        QVERIFY(win.w.rect().contains(win.again->geometry()));
        QCOMPARE(win.security->currentText(), QStringLiteral("SSL/TLS")); // nothing stored: the defaults
        QCOMPARE(win.port->placeholderText(), QStringLiteral("465"));
        // The port box itself stays empty; its placeholder follows the choice at once, from 465 to
        // 587, without OK being pressed.
        win.security->setCurrentIndex(1);
        QCOMPARE(win.security->currentText(), QStringLiteral("STARTTLS"));
        QCOMPARE(win.port->placeholderText(), QStringLiteral("587"));
    }

    // Opened modally over a window, as the menu does: the first showing has
    // the window's own size, not a bare widget's default.
    void theFirstModalShowingHasItsSize()
    {
        QWidget main;
        main.resize(800, 600);
        main.show();
        // Owned by main, which deletes it on return. It must outlive exec(), since its size hint
        // is read afterwards.
        auto* w = new TForm_mailsetting(&main);
        QSize shown;
        // exec() blocks, so the size has to be taken from inside its event loop. The delay lets
        // the first showing settle, and reject() then ends exec(); without it the test would hang.
        QTimer::singleShot(200, w, [&] {
            shown = w->size();
            w->reject();
        });
        w->exec();
        QVERIFY2(shown.width() >= w->sizeHint().width() && shown.height() >= w->sizeHint().height(),
                 qPrintable(QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())));
    }

    // Each row breaks one rule and names the message and the box that must get the focus. The
    // password typed first is "pw" throughout, so the "again" column matches it except in the row
    // about differing passwords.
    void refusalsStoreNothing_data()
    {
        QTest::addColumn<QString>("mailbox");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        const QString bad = QStringLiteral("邮箱地址不合法!");
        QTest::newRow("country domain alone") << "shop@abc.cn" << "" << "" << "pw" << bad << "Edit1";
        QTest::newRow("two dots") << "shop..x@abc.com" << "" << "" << "pw" << bad << "Edit1";
        QTest::newRow("blank") << "sh op@abc.com" << "" << "" << "pw" << bad << "Edit1";
        QTest::newRow("second @") << "shop@abc@x.com" << "" << "" << "pw" << bad << "Edit1";
        // Differs from "pw" in case alone, so the comparison has to be case-sensitive.
        QTest::newRow("passwords differ") << "shop@abc.com" << "" << "" << "pW" << "两次密码不一致!" << "Edit2";
        QTest::newRow("server with a path") << "shop@abc.com" << "smtp.abc.com/x?y" << "" << "pw"
                                            << "邮箱服务器只能由字母、数字、\"-\"和\".\"组成!" << "Edit4";
        // All digits, but above 65535: the range is checked, not just the characters.
        QTest::newRow("port") << "shop@abc.com" << "" << "99999" << "pw" << "端口必须是1到65535之间的数字!" << "Edit5";
    }
    void refusalsStoreNothing()
    {
        QFETCH(QString, mailbox);
        QFETCH(QString, server);
        QFETCH(QString, port);
        QFETCH(QString, again);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        Window win;
        win.fill(mailbox, server, QStringLiteral("pw"), again);
        // fill() does not reach the port, so it is typed here, before OK is pressed.
        retype(win.port, port);
        FakeDialogs fake;
        fake.expect(Kind::Info, message);
        win.ok();
        VERIFY_DIALOGS(fake);
        QCOMPARE(win.w.focusWidget() ? win.w.focusWidget()->objectName() : QString(), focus);
        // init() removed the file before this row, so finding one now would mean the refused OK
        // had written it.
        QVERIFY(!QFile::exists(skinIni()));
        // After a mismatch both boxes are emptied, as hidden text gives no hint which of the two
        // was mistyped.
        if (focus == QLatin1String("Edit2"))
            QVERIFY(win.password->text().isEmpty() && win.again->text().isEmpty());
    }

    void thePasswordGoesToTheKeyringAlone()
    {
        const QString first = address("shop");
        // Made unique by the process id, so a hit in the file search or the keyring can only come
        // from this run.
        const QString secret = QStringLiteral("Geheim-%1").arg(QCoreApplication::applicationPid());
        {
            // The inner scopes destroy each window before the next one opens, so every new window
            // has to load what was really stored.
            Window win;
            win.fill(first, QString(), secret, secret);
            win.security->setCurrentIndex(1);
            FakeDialogs fake;
            fake.expect(Kind::Info, QStringLiteral("您的邮箱设置成功!"));
            win.ok();
            VERIFY_DIALOGS(fake);
        }
        QCOMPARE(key("id"), first);
        // The server box was left empty, yet the derived name, "smtp." plus the domain of the
        // address, is what gets stored.
        QCOMPARE(key("smtp"), QStringLiteral("smtp.example.com"));
        QCOMPARE(key("security"), QStringLiteral("STARTTLS"));
        QCOMPARE(MailPassword::read(MailSettings::read()).password, secret);
        // Searches the whole program folder, not just the pw key, for the password in clear.
        QVERIFY(!anyFileHolds(m_home.path(), secret.toUtf8()));

        // Shown again: a stand-in, never the password; left alone it stays, and
        // a new address takes it along while the old entry goes.
        const QString second = address("office");
        {
            Window win;
            QCOMPARE(win.mailbox->text(), first);
            QVERIFY(win.password->text() != secret && !win.password->text().isEmpty());
            QCOMPARE(win.security->currentText(), QStringLiteral("STARTTLS"));
            retype(win.mailbox, second);
            retype(win.server, QStringLiteral("mail.example.com"));
            FakeDialogs fake;
            fake.expect(Kind::Info, QStringLiteral("您的邮箱设置成功!"));
            win.ok();
            VERIFY_DIALOGS(fake);
        }
        QCOMPARE(key("smtp"), QStringLiteral("mail.example.com"));
        QCOMPARE(MailPassword::read(MailSettings::read()).password, secret);
        // Setting the id is enough to look up an entry, since the keyring entry goes by the
        // address. Finding nothing under the first one shows the password was moved, not copied.
        MailSettings old;
        old.id = first;
        QVERIFY(MailPassword::read(old).password.isEmpty());

        // An empty password with an empty confirmation is stored too.
        {
            Window win;
            retype(win.password, QString());
            retype(win.again, QString());
            FakeDialogs fake;
            fake.expect(Kind::Info, QStringLiteral("您的邮箱设置成功!"));
            win.ok();
            VERIFY_DIALOGS(fake);
        }
        QVERIFY(MailPassword::read(MailSettings::read()).password.isEmpty());
        // The keyring outlives both this process and m_home, so the entry would otherwise stay
        // behind.
        MailPassword::remove(second);
    }

    // An older installation's clear password: read once into the keyring and
    // gone from skin.ini; the window shows the stand-in for it.
    void anOldClearPasswordMovesIntoTheKeyring()
    {
        const QString mailbox = address("old");
        // Written directly, past the window, to set up the state before the move: an address with
        // its password in clear beside it.
        IniFile::write(skinIni(), QStringLiteral("email"), QStringLiteral("id"), mailbox);
        IniFile::write(skinIni(), QStringLiteral("email"), QStringLiteral("pw"), QStringLiteral("clear-old-pw"));
        {
            // Opening the window is enough for the move; OK is never pressed.
            Window win;
            QVERIFY(!win.password->text().isEmpty() && win.password->text() != QStringLiteral("clear-old-pw"));
        }
        QVERIFY(key("pw").isEmpty());
        QVERIFY(!anyFileHolds(m_home.path(), "clear-old-pw"));
        // The clear copy is gone by now, so this value can only come from the keyring.
        QCOMPARE(MailPassword::read(MailSettings::read()).password, QStringLiteral("clear-old-pw"));
        MailPassword::remove(mailbox);
    }

    // A skin.ini that cannot be written: a message, and the keyring as it was.
    void anUnwritableFileIsNoSuccess()
    {
        // A directory in the file's place makes writing fail for every user, root included, where
        // taking away write permission would not stop root.
        QVERIFY(QDir(m_home.path()).mkdir(QStringLiteral("skin.ini")));
        const QString mailbox = address("locked");
        Window win;
        win.fill(mailbox, QString(), QStringLiteral("pw1"), QStringLiteral("pw1"));
        FakeDialogs fake;
        fake.expect(Kind::Info, QStringLiteral("邮箱设置没有保存: 无法写入文件 %1").arg(skinIni()));
        win.ok();
        VERIFY_DIALOGS(fake);
        MailSettings s;
        s.id = mailbox;
        // The password must not remain in the keyring when the settings that belong to it could
        // not be written.
        QVERIFY(MailPassword::read(s).password.isEmpty());
        // Must go before another test runs: init() cannot remove a directory, and every later save
        // would fail as this one did.
        QDir(m_home.path()).rmdir(QStringLiteral("skin.ini"));
    }
};

TESSELLA_TEST_MAIN(TestMailSetting)
#include "tst_mailsetting.moc"
