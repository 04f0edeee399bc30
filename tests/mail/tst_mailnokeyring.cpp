#include "data/inifile.h"
#include "data/programfolder.h"
#include "mail/mailpassword.h"
#include "mail/mailsettings.h"
#include "mail/tform_mailsetting.h"
#include "support/fakedialogs.h"
#include "support/testenv.h"
#include "support/widgets.h"
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {
QByteArray contents(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}

// A desktop without a Secret Service: the password has no safe place, so
// nothing is stored, and never in clear anywhere else.
class TestMailNoKeyring : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    QTemporaryDir m_config;

private slots:
    void initTestCase()
    {
        // Before the process's first bus connection: no bus, no keyring.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tessella-bus");
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        ProgramFolder::set(m_home.path());
        IniFile::write(MailSettings::file(), QStringLiteral("email"), QStringLiteral("id"), QStringLiteral("shop@example.com"));
        IniFile::write(MailSettings::file(), QStringLiteral("email"), QStringLiteral("pw"), QStringLiteral("old-clear"));
    }

    void okRefusesAndChangesNoFile()
    {
        const QByteArray before = contents(MailSettings::file());
        TForm_mailsetting w;
        w.show();
        for (const char* name : {"Edit2", "Edit3"}) {
            W::find<QLineEdit>(&w, name)->clear();
            QTest::keyClicks(W::find<QLineEdit>(&w, name), QStringLiteral("new-secret"));
        }
        FakeDialogs fake;
        fake.expect(Dialogs::Kind::Info, QStringLiteral("*"));
        QTest::mouseClick(W::find<QPushButton>(&w, "Button1"), Qt::LeftButton);
        VERIFY_DIALOGS(fake);
        const QString message = fake.shown().first().text;
        QVERIFY2(message.startsWith(QStringLiteral("邮箱设置没有保存")) && message.contains(QLatin1String("TESSELLA_MAIL_PASSWORD_FILE")),
                 qPrintable(message));
        QCOMPARE(contents(MailSettings::file()), before);
        QCOMPARE(QDir(m_home.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{QStringLiteral("skin.ini")});
        // Nor in a plain-text store of the keyring library's own.
        QVERIFY(QDir(m_config.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    // The old clear password is still used, and stays where it was until a keyring takes it.
    void anOldClearPasswordStaysUntilAKeyringComes()
    {
        QCOMPARE(MailPassword::read(MailSettings::read()).password, QStringLiteral("old-clear"));
        QCOMPARE(IniFile::read(MailSettings::file(), QStringLiteral("email"), QStringLiteral("pw")), QStringLiteral("old-clear"));
    }
};

TESSELLA_TEST_MAIN(TestMailNoKeyring)
#include "tst_mailnokeyring.moc"
