// tessella-test: both-backends
#include "cashier/salerules.h"
#include "data/identifiers.h"
#include "data/inifile.h"
#include "data/programfolder.h"
#include "data/storeconfig.h"
#include "data/webpassword.h"
#include "support/statementfixture.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <cmath>

using namespace StatementFixture;

// tessella --serve-merchants as systemd runs it, over HTTPS with a
// certificate of the test's own, used by a merchant in headless Chromium
// at a phone's width.
class TestPortalBrowser : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    TestStore m_server; // the database on the test server, when that is the engine
    // Declared after the home directory and the store, so it is destroyed before them: a service
    // still running is killed by QProcess's destructor before the files it uses are removed.
    QProcess m_service;

    // Works out the expected takings straight from the sales rows, so the portal's figures are
    // checked against a separate sum. Each line is rounded to whole cents before adding, and the
    // order matters: 122.36, 6.3365 and 0.375 give 12236 + 634 + 38 = 12908 cents, while rounding
    // their sum would give 12907. Both end days are included.
    static qint64 cents(Db& db, const QDate& from, const QDate& to)
    {
        const ResultSet r = db.query(QStringLiteral("SELECT amount, price, discount FROM list WHERE merchandise_id BETWEEN 1001000 AND 1002999"
                                                    " AND list_id BETWEEN ? AND ?"),
                                     {Ids::firstTicketOf(from), Ids::lastTicketOf(to)});
        qint64 c = 0;
        for (int i = 0; i < r.rowCount(); ++i)
            c += qint64(std::nearbyint(r.number(i, 0) * r.number(i, 1) * r.number(i, 2) * 100));
        return c;
    }
    // The cents are padded to two digits, so 12908 becomes "129.08" and 1205 becomes "12.05".
    static QString text(qint64 c) { return QStringLiteral("%1.%2").arg(c / 100).arg(c % 100, 2, 10, QLatin1Char('0')); }

    // Listening on port 0 makes the system pick an unused port. The server object closes when the
    // function returns, which leaves the number for the service to bind.
    static int freePort()
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        return s.serverPort();
    }

    // False covers a program that did not start, ran longer than four minutes, crashed or returned
    // a nonzero code. The output is read in all these cases, with stderr merged in, so a failing
    // caller can show what the program said.
    bool run(const QString& program, const QStringList& args, QString* out = nullptr)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        const bool ok = p.waitForFinished(240000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (out)
            *out = QString::fromUtf8(p.readAll());
        return ok;
    }

private slots:
    void initTestCase()
    {
        const QString ini = m_home.filePath(QStringLiteral("tessella.ini"));
        // The settings go into this process's own environment because the children inherit it,
        // both the --init-db run and the service. They therefore have to be set before the first
        // child starts.
        if (TestStore::backend() == Engine::Postgres) {
            m_server.empty();
            const PgSettings pg = TestStore::serverSettings(m_server.location());
            qputenv("TESSELLA_DB_BACKEND", "postgres");
            qputenv("TESSELLA_PG_HOST", pg.host.toUtf8());
            qputenv("TESSELLA_PG_PORT", QByteArray::number(pg.port));
            qputenv("TESSELLA_PG_DATABASE", pg.database.toUtf8());
            qputenv("TESSELLA_PG_USER", pg.user.toUtf8());
        } else {
            qputenv("TESSELLA_DB_BACKEND", "sqlcipher");
            qputenv("TESSELLA_DB_PASSWORD", "browser-test-key");
        }
        QString out;
        QVERIFY2(run(qEnvironmentVariable("TESSELLA_BINARY"), {QStringLiteral("--home"), m_home.path(), QStringLiteral("--init-db")}, &out),
                 qPrintable(out));
        // Points this process at the same home that the children get through --home. It comes
        // before the configuration is loaded, so that the test and the service work on one store.
        ProgramFolder::set(m_home.path());
        auto db = openStore(StoreConfig::load());
        history(*db);
        // A name long enough to wrap on a phone.
        db->exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", price, storage, sale, \"sum\", allsale, allsum, discount)"
                                " VALUES (1001009, '羊毛混纺加厚保暖冬季长款围巾（深灰色）礼盒装', 128.8, 10, 0, 0, 0, 0, 1)"));
        // The prices are chosen to leave fractions of a cent: 3.335 × 2 × 0.95 is 6.3365 and 0.125
        // × 3 is 0.375. The last line, 1003001, lies outside the number range that cents() adds
        // up, so its 7.50 must not show up in the merchant's total.
        SaleRules::Ticket t;
        t.operatorName = QStringLiteral("admin");
        t.lines << SaleRules::Line{1001009, QStringLiteral("x"), {}, 128.8, 1, 0.95, lineSubtotal(128.8, 1, 0.95)}
                << SaleRules::Line{1001003, QStringLiteral("x"), {}, 3.335, 2, 0.95, lineSubtotal(3.335, 2, 0.95)}
                << SaleRules::Line{1002001, QStringLiteral("x"), {}, 0.125, 3, 1, lineSubtotal(0.125, 3, 1)}
                << SaleRules::Line{1003001, QStringLiteral("x"), {}, 7.5, 1, 1, lineSubtotal(7.5, 1, 1)};
        QCOMPARE(int(SaleRules::post(*db, t, QDateTime::currentDateTime().addSecs(-5)).outcome), int(SaleRules::Posted::Outcome::Stored));
        db->exec(QStringLiteral("UPDATE merchandise SET alarm = 48 WHERE id = 1001003"));
        // The browser script is later handed this same number and password, and the login log is
        // searched for 00003. All three places have to change together.
        QVERIFY(WebPassword::set(*db, 3, QStringLiteral("zhang-san-2026")));
        if (TestStore::backend() == Engine::Postgres) {
            // The service reads as a role that may only SELECT.
            const QString role = QStringLiteral("web_%1").arg(QCoreApplication::applicationPid());
            // Roles belong to the whole PostgreSQL server and not to one database, so the process
            // id in the name keeps test runs apart. The grant covers the tables that exist at this
            // moment, which is why it follows the creation of the store.
            db->exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(role));
            db->exec(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1").arg(role));
            IniFile::write(ini, QStringLiteral("portal"), QStringLiteral("pg_user"), role);
        }

        const QString cert = m_home.filePath(QStringLiteral("cert.pem")), key = m_home.filePath(QStringLiteral("key.pem"));
        QVERIFY2(run(QStringLiteral("openssl"),
                     {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                      QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"),
                      QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("2"),
                      QStringLiteral("-subj"), QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                      QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")},
                     &out),
                 qPrintable(out));
        const int port = freePort();
        // The port is kept nowhere but in the ini file; the browser test reads it back from there.
        IniFile::write(ini, QStringLiteral("portal"), QStringLiteral("listen"), QStringLiteral("127.0.0.1:%1").arg(port));
        IniFile::write(ini, QStringLiteral("portal"), QStringLiteral("cert"), QStringLiteral("cert.pem"));
        IniFile::write(ini, QStringLiteral("portal"), QStringLiteral("key"), QStringLiteral("key.pem"));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without these the service has to start with no desktop session and no platform plugin
        // chosen for it by the test run.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        m_service.setProcessEnvironment(env);
        m_service.start(qEnvironmentVariable("TESSELLA_BINARY"), {QStringLiteral("--home"), m_home.path(), QStringLiteral("--serve-merchants")});
        QVERIFY(m_service.waitForStarted());
        // Waits for the start message, since a started process need not be listening yet. peek()
        // leaves the output in the buffer, so each retry sees it from the start and a later
        // failure can still print it.
        QTRY_VERIFY_WITH_TIMEOUT(QString::fromUtf8(m_service.peek(4096)).contains(QStringLiteral("网上查询已启动")), 30000);
    }

    void cleanupTestCase()
    {
        // After a full run stopsOnSigterm has already ended the service, so this acts only when
        // that test was not run or did not succeed.
        if (m_service.state() != QProcess::NotRunning) {
            m_service.terminate();
            if (!m_service.waitForFinished(20000))
                m_service.kill();
        }
    }

    void aMerchantUsesThePagesOnHisPhone()
    {
        auto db = openStore(StoreConfig::load());
        const QDate today = QDate::currentDate();
        const QString shots = TestEnv::screenshotDir();
        QString out;
        const bool ok = run(QStringLiteral("/usr/bin/python3"),
                            {qEnvironmentVariable("TESSELLA_SOURCE_DIR") + QStringLiteral("/tests/portal/browser_portal.py"),
                             QStringLiteral("https://127.0.0.1:%1").arg(IniFile::read(m_home.filePath(QStringLiteral("tessella.ini")),
                                                                                       QStringLiteral("portal"), QStringLiteral("listen"))
                                                                             .section(QLatin1Char(':'), 1)),
                             QStringLiteral("3"), QStringLiteral("zhang-san-2026"), QStringLiteral("张三"), text(cents(*db, today, today)),
                             QStringLiteral("2026-01-30"), QStringLiteral("2026-02-03"), text(cents(*db, kJan30, kFeb3)), shots},
                            &out);
        QVERIFY2(ok, qPrintable(out + QString::fromUtf8(m_service.readAll())));
        qInfo().noquote() << out;
        // The login and its end are in the login log, with the address.
        const ResultSet log = db->query(QStringLiteral("SELECT \"地址\", \"退出时间\" FROM log WHERE \"用户名\" = '网上查询 00003'"));
        // Exactly one row means one login: another test that logs in as merchant 3 before this
        // point would break the count.
        QCOMPARE(log.rowCount(), 1);
        QCOMPARE(log.displayText(0, 0), QStringLiteral("127.0.0.1"));
        QVERIFY(!log.isNull(0, QStringLiteral("退出时间")));
    }

    // Plain HTTP only where nothing but a proxy on this machine can reach it.
    void plainHttpOnlyOnLoopback()
    {
        QTemporaryDir home;
        const QString ini = home.filePath(QStringLiteral("tessella.ini"));
        IniFile::write(ini, QStringLiteral("portal"), QStringLiteral("listen"), QStringLiteral("0.0.0.0:%1").arg(freePort()));
        QProcess p;
        p.start(qEnvironmentVariable("TESSELLA_BINARY"), {QStringLiteral("--home"), home.path(), QStringLiteral("--serve-merchants")});
        // A service that accepted the address would go on running, so the failure would show here
        // as a timeout. The separate home keeps this start away from the settings of the running
        // service.
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("只能监听本机地址")));
    }

    // Has to stay the last test: Qt Test runs the slots in the order they are declared, and the
    // shared service is gone afterwards.
    void stopsOnSigterm()
    {
        m_service.terminate();
        QVERIFY(m_service.waitForFinished(20000));
        // A process that does not handle SIGTERM is ended by the signal, which QProcess reports as
        // a crash. A normal exit with code 0 shows that the service caught it and shut down by
        // itself.
        QCOMPARE(m_service.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_service.exitCode(), 0);
    }
};

TESSELLA_TEST_MAIN(TestPortalBrowser)
#include "tst_portalbrowser.moc"
