/*
 * Runs the tessella program with --statement and checks its exit code, error text, PDF and mail.
 * The first slot creates a store in a temporary home folder and fills it with sales; the later
 * ones share that folder, and each run is pointed at it. Qt Test runs the slots in the order they
 * are declared, and that order counts: cannotStart needs a home without mail settings, which
 * mailed then writes for its test server.
 */
#include "data/inifile.h"
#include "data/programfolder.h"
#include "data/storeconfig.h"
#include "support/pdffolderoutput.h"
#include "support/programrun.h"
#include "support/smtptestserver.h"
#include "support/statementfixture.h"
#include "support/testenv.h"
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

// tessella --statement as cron runs it: no display, the password from a file.
class TestStatementCommand : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Set once in initTestCase and passed to every later run of the program through run; the file
    // itself exists only after useServer has written it.
    QString m_passwordFile;

    ProgramRun run(const QStringList& args)
    {
        // Starts from the test's own environment but drops the backend and display variables, so
        // that neither a backend nor a screen chosen for the test run reaches the program.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"TESSELLA_DB_BACKEND", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("TESSELLA_MAIL_PASSWORD_FILE"), m_passwordFile);
        return runTessella(QStringList{QStringLiteral("--home"), m_home.path()} + args, env);
    }
    ProgramRun statement(const QString& merchant, const QString& from, const QString& to, const QStringList& output)
    {
        return run(QStringList{QStringLiteral("--statement"), merchant, QStringLiteral("--from"), from,
                               QStringLiteral("--to"), to}
                   + output);
    }

    // Writes the mail settings into the home folder's skin.ini and the password into its file. The
    // port and certificate are those of the running server, so it has to be up first, and this
    // must come before a --mail run that should succeed.
    void useServer(const SmtpTestServer& s)
    {
        const QString ini = m_home.filePath(QStringLiteral("skin.ini"));
        IniFile::write(ini, QStringLiteral("email"), QStringLiteral("id"), QStringLiteral("shop@example.com"));
        IniFile::write(ini, QStringLiteral("email"), QStringLiteral("smtp"), QStringLiteral("127.0.0.1"));
        IniFile::write(ini, QStringLiteral("email"), QStringLiteral("security"), QStringLiteral("STARTTLS"));
        IniFile::write(ini, QStringLiteral("email"), QStringLiteral("port"), QString::number(s.port()));
        IniFile::write(ini, QStringLiteral("email"), QStringLiteral("cafile"), s.certificate());
        QFile f(m_passwordFile);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("secret\n");
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }

private slots:
    void initTestCase()
    {
        // The file lies beside the home folder, named after it to be unique. Removing the
        // temporary folder does not remove it, hence cleanupTestCase.
        m_passwordFile = m_home.filePath(QStringLiteral("../stmtpw-") + QFileInfo(m_home.path()).fileName());
        QVERIFY(runTessella({QStringLiteral("--home"), m_home.path(), QStringLiteral("--init-db")}).code == 0);
        // The program has created the database by now. Pointing this process at the same folder
        // before the configuration is loaded makes the sales land in the store that the program
        // will read.
        ProgramFolder::set(m_home.path());
        auto db = openStore(StoreConfig::load());
        StatementFixture::history(*db);
    }
    void cleanupTestCase() { QFile::remove(m_passwordFile); }

    void pdfWithoutDisplay()
    {
        const QString pdf = m_home.filePath(QStringLiteral("s.pdf"));
        const ProgramRun r = statement(QStringLiteral("张三"), QStringLiteral("2026-01-30"), QStringLiteral("2026-02-03"),
                                       {QStringLiteral("--pdf"), pdf});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        const QString text = PdfText::text(pdf);
        // Ticket 2602020001 is the return of 2 February, so its negative subtotal must reach the
        // page too.
        QVERIFY2(text.contains(QStringLiteral("张三")) && text.contains(QStringLiteral("2026-01-30"))
                     && text.contains(QStringLiteral("2602020001")) && text.contains(QStringLiteral("-3.34")),
                 qPrintable(text));
    }

    // Each row holds the merchant, the two dates and then the output options. "no output" stops
    // after the dates, so args.mid(3) is empty there.
    void cannotStart_data()
    {
        QTest::addColumn<QStringList>("args");
        const QString pdf = QStringLiteral("--pdf");
        QTest::newRow("unknown merchant") << QStringList{QStringLiteral("王五"), QStringLiteral("2026-01-01"),
                                                         QStringLiteral("2026-01-31"), pdf, QStringLiteral("x.pdf")};
        QTest::newRow("impossible date") << QStringList{QStringLiteral("3"), QStringLiteral("2026-02-30"),
                                                        QStringLiteral("2026-03-31"), pdf, QStringLiteral("x.pdf")};
        QTest::newRow("end before start") << QStringList{QStringLiteral("3"), QStringLiteral("2026-02-02"),
                                                         QStringLiteral("2026-02-01"), pdf, QStringLiteral("x.pdf")};
        QTest::newRow("no output") << QStringList{QStringLiteral("3"), QStringLiteral("2026-02-01"),
                                                  QStringLiteral("2026-02-02")};
        // Holds only as long as no mail settings are written, so this must run before mailed.
        QTest::newRow("no mail settings") << QStringList{QStringLiteral("3"), QStringLiteral("2026-02-01"),
                                                         QStringLiteral("2026-02-02"), QStringLiteral("--mail")};
    }
    void cannotStart()
    {
        QFETCH(QStringList, args);
        const ProgramRun r = statement(args[0], args[1], args[2], args.mid(3));
        // 2 stands for a run that could not start; mailed expects 1 where the settings are in
        // order but the merchant has no address.
        QCOMPARE(r.code, 2);
        QVERIFY(!r.err.isEmpty());
    }

    void mailed()
    {
        SmtpTestServer server(QStringLiteral("starttls"));
        QVERIFY(server.ready());
        useServer(server);
        ProgramRun r = statement(QStringLiteral("3"), QStringLiteral("2026-02-01"), QStringLiteral("2026-02-03"),
                                 {QStringLiteral("--mail")});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        QCOMPARE(server.messages().size(), 1);
        const QJsonObject a = server.messages().first().value(QStringLiteral("attachments")).toArray().first().toObject();
        const QString text = PdfText::text(a.value(QStringLiteral("file")).toString());
        QVERIFY2(text.contains(QStringLiteral("张三")) && text.contains(QStringLiteral("2602030001")), qPrintable(text));

        r = statement(QStringLiteral("7"), QStringLiteral("2026-02-01"), QStringLiteral("2026-02-03"),
                      {QStringLiteral("--mail")});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("李四没有留下邮箱地址,请索取！")), qPrintable(r.err));
        // The count is still that of the first run: nothing was sent for the merchant without an
        // address.
        QCOMPARE(server.messages().size(), 1);
    }
};

TESSELLA_TEST_MAIN(TestStatementCommand)
#include "tst_statementcommand.moc"
