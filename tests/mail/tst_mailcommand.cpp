/*
 * Starts the real program with --send-daily-mail through runTessella and checks its exit code, its
 * output and the mail that reaches an SmtpTestServer. initTestCase fills one store that the tests
 * share: two merchants with one sold item each. Each test builds its own server, and useServer
 * must point skin.ini at it before run() starts the program. Exit code 0 covers a day with nothing
 * to send, 1 means that one merchant's mail failed, and 2 that the run was refused and sent
 * nothing.
 */
#include "data/inifile.h"
#include "data/programfolder.h"
#include "data/storeconfig.h"
#include "support/programrun.h"
#include "support/smtptestserver.h"
#include "support/testenv.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// tessella --send-daily-mail as cron runs it: no windows, the password from a file.
class TestMailCommand : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Lies beside m_home, not inside it, because the program refuses a password file within its
    // own folder.
    QString m_passwordFile;

    // Works on a copy of this process's environment, so nothing set here leaks into later runs. An
    // empty passwordFile means m_passwordFile, "-" means no password source at all, and anything
    // else is passed on as the path.
    ProgramRun run(const QStringList& args, const QString& passwordFile = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("TESSELLA_DB_BACKEND"));
        env.remove(QStringLiteral("XDG_RUNTIME_DIR")); // as under cron
        env.insert(QStringLiteral("TESSELLA_MAIL_PASSWORD_FILE"), passwordFile.isEmpty() ? m_passwordFile : passwordFile);
        if (passwordFile == QLatin1String("-")) { // none: a timer's run with a locked or absent keyring
            env.remove(QStringLiteral("TESSELLA_MAIL_PASSWORD_FILE"));
            // Dropping the variable is not enough: on a desktop the program could still reach the
            // developer's own keyring, so the bus address leads nowhere.
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/tessella-bus"));
        }
        return runTessella(QStringList{QStringLiteral("--home"), m_home.path()} + args, env);
    }

    // Must come before run(), since the program is a separate process and learns about the server
    // only from skin.ini. Every test calls it anew because the port and certificate belong to that
    // test's server object.
    void useServer(const SmtpTestServer& s)
    {
        const QString ini = m_home.filePath(QStringLiteral("skin.ini"));
        IniFile::write(ini, QStringLiteral("email"), QStringLiteral("id"), QStringLiteral("shop@example.com"));
        IniFile::write(ini, QStringLiteral("email"), QStringLiteral("smtp"), QStringLiteral("127.0.0.1"));
        IniFile::write(ini, QStringLiteral("email"), QStringLiteral("security"), QStringLiteral("STARTTLS"));
        IniFile::write(ini, QStringLiteral("email"), QStringLiteral("port"), QString::number(s.port()));
        IniFile::write(ini, QStringLiteral("email"), QStringLiteral("cafile"), s.certificate());
    }

    void setPasswordFile(QFile::Permissions mode)
    {
        QFile f(m_passwordFile);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("secret\n");
        f.close();
        // The mode is set explicitly each time: a new file gets its mode from the umask, and a
        // truncated one keeps the mode an earlier test gave it.
        QVERIFY(f.setPermissions(mode));
    }

private slots:
    void initTestCase()
    {
        m_passwordFile = m_home.filePath(QStringLiteral("../mailpw-") + QFileInfo(m_home.path()).fileName());
        // The database has to exist before openStore below can insert into it. The child gets its
        // folder through --home, while ProgramFolder::set does the same for this process.
        QVERIFY(runTessella({QStringLiteral("--home"), m_home.path(), QStringLiteral("--init-db")}).code == 0);
        ProgramFolder::set(m_home.path());
        auto db = openStore(StoreConfig::load());
        db->exec(QStringLiteral("INSERT INTO client (id, \"name\", email) VALUES (1, '张三', 'zhang@example.com'), "
                                "(2, '李四', 'li@example.com')"));
        db->exec(QStringLiteral("INSERT INTO merchandise (id, \"name\") VALUES (1001001, '牙刷'), (2001001, '钢笔')"));
        // Ties each item to its merchant, 1001001 to client 1 and 2001001 to client 2, so the two
        // sales below belong to different people and make two mails.
        db->exec(QStringLiteral("INSERT INTO ss (client_id, merchandise_id) VALUES (1, 1001001), (2, 2001001)"));
        db->exec(QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id, amount) VALUES "
                                "(901150001, 1, 1001001, 2), (901150001, 2, 2001001, 1)"));
    }
    // The file is a sibling of m_home, so the temporary folder's own removal does not reach it.
    void cleanupTestCase() { QFile::remove(m_passwordFile); }

    void exitCodes()
    {
        SmtpTestServer server(QStringLiteral("starttls"));
        QVERIFY(server.ready());
        useServer(server);
        setPasswordFile(QFile::ReadOwner | QFile::WriteOwner);

        ProgramRun r = run({QStringLiteral("--send-daily-mail"), QStringLiteral("--date"), QStringLiteral("2009-01-15")});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("给张三发送邮件成功!")), qPrintable(r.out + r.err));
        QCOMPARE(server.messages().size(), 2);
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err)); // cron mails whatever lands on stderr

        // A day without sales is a success, while a date that does not exist (February 2024 has 29
        // days) is a usage error with code 2.
        QCOMPARE(run({QStringLiteral("--send-daily-mail"), QStringLiteral("--date"), QStringLiteral("2009-01-16")}).code, 0);
        QCOMPARE(run({QStringLiteral("--send-daily-mail"), QStringLiteral("--date"), QStringLiteral("2024-02-30")}).code, 2);

        // Group read permission alone is enough for refusal, although the same password worked a
        // moment ago.
        setPasswordFile(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        r = run({QStringLiteral("--send-daily-mail"), QStringLiteral("--date"), QStringLiteral("2009-01-15")});
        QCOMPARE(r.code, 2);
        // Still the two mails of the first run, so none of the three later runs delivered
        // anything.
        QCOMPARE(server.messages().size(), 2);
    }

    // Without a password file and no keyring to ask, the run names the setting that helps.
    void withoutAPasswordTheRunNamesThePasswordFileSetting()
    {
        SmtpTestServer server(QStringLiteral("starttls"));
        QVERIFY(server.ready());
        useServer(server);
        const ProgramRun r = run({QStringLiteral("--send-daily-mail"), QStringLiteral("--date"), QStringLiteral("2009-01-15")},
                                 QStringLiteral("-"));
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(QLatin1String("TESSELLA_MAIL_PASSWORD_FILE")) && r.err.contains(QLatin1String("enable-linger")),
                 qPrintable(r.err));
        QCOMPARE(server.messages().size(), 0);
    }

    // A password file inside the program folder would travel with it: refused
    // like one others can read, however it is named, and nothing is sent.
    void aPasswordFileInTheProgramFolderIsRefused()
    {
        SmtpTestServer server(QStringLiteral("starttls"));
        QVERIFY(server.ready());
        useServer(server);
        QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("private")));
        const QString inside = m_home.filePath(QStringLiteral("private/mailpw"));
        QFile f(inside);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("secret\n");
        f.close();
        // Owner-only, as in the accepted case, so that the place of the file is the one thing left
        // to refuse.
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        QTemporaryDir elsewhere;
        const QString link = elsewhere.filePath(QStringLiteral("mailpw"));
        QVERIFY(QFile::link(inside, link));
        // Leaves the folder and comes back in by name: home/../<home's name>/private/mailpw. A
        // plain comparison of path prefixes could judge it differently from the direct path, and
        // the link outside has no visible part of the folder in its name at all.
        const QString dotted = m_home.filePath(QStringLiteral("../") + QFileInfo(m_home.path()).fileName() + QStringLiteral("/private/mailpw"));
        for (const QString& named : {inside, dotted, link}) {
            const ProgramRun r = run({QStringLiteral("--send-daily-mail"), QStringLiteral("--date"), QStringLiteral("2009-01-15")}, named);
            QCOMPARE(r.code, 2);
            QVERIFY2(r.err.contains(QStringLiteral("程序文件夹")), qPrintable(r.err));
        }
        QCOMPARE(server.messages().size(), 0);
    }

    void oneFailingMerchant()
    {
        // The second argument lists recipients the server turns away, here the second merchant.
        // The run then ends with 1, not 2, names the merchant and the server's 550 on stderr, and
        // the first merchant's mail still arrives.
        SmtpTestServer server(QStringLiteral("starttls"), {QStringLiteral("li@example.com")});
        QVERIFY(server.ready());
        useServer(server);
        // Needed even though the file may exist: exitCodes leaves it readable by the group, which
        // would end this run with 2.
        setPasswordFile(QFile::ReadOwner | QFile::WriteOwner);
        const ProgramRun r = run({QStringLiteral("--send-daily-mail"), QStringLiteral("--date"), QStringLiteral("2009-01-15")});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("李四")) && r.err.contains(QLatin1String("550")), qPrintable(r.err));
        QCOMPARE(server.messages().size(), 1);
    }
};

TESSELLA_TEST_MAIN(TestMailCommand)
#include "tst_mailcommand.moc"
