// tessella-test: both-backends
#include "cashier/salerules.h"
#include "data/identifiers.h"
#include "data/webpassword.h"
#include "merchants/merchantrules.h"
#include "portal/portalcommand.h"
#include "portal/portalserver.h"
#include "portal/portalstore.h"
#include "portal/throttle.h"
#include "support/statementfixture.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cmath>
#include <future>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace StatementFixture;

namespace {

// Each password belongs to the merchant in its name's digit, set by init(). They differ, so a test
// can offer one merchant's password for the other's number and expect a refusal.
const QString kPassword3 = QStringLiteral("zhang-san-2026");
const QString kPassword7 = QStringLiteral("li-si-2026!");

// Runs a request on a thread of its own while this thread keeps handling
// events: the service paints statements on the application's thread.
template <class F>
auto served(F f)
{
    // The callable runs off the application's thread, and served() returns only once it has
    // finished. Lambdas passed in may therefore capture the caller's locals by reference.
    auto done = std::async(std::launch::async, f);
    // A zero wait only polls the future, so this thread gets back to its events at once. Blocking
    // in get() here would stall a statement request: the service would wait for the application's
    // thread, and that thread for the service.
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Hands over the result, or rethrows here whatever the callable threw on its own thread.
    return done.get();
}

// A failed request gives an empty string, which satisfies any "does not contain" check. Tests that
// look for the absence of a text need a check of the reply, or of a text that must be there,
// beside it.
QString body(const httplib::Result& r) { return r ? QString::fromStdString(r->body) : QString(); }

// Returns the bare value of the named cookie, or an empty string when the request failed or no
// such cookie was set. The match includes the "=", so asking for "tessella" does not pick up
// "tessella-login".
std::string cookieValue(const httplib::Result& r, const std::string& name)
{
    if (!r)
        return {};
    for (size_t i = 0; i < r->get_header_value_count("Set-Cookie"); ++i) {
        const std::string c = r->get_header_value("Set-Cookie", i);
        // For "tessella=abc; HttpOnly" the name has 8 characters and the semicolon stands at 12,
        // so the value is the 12 - 8 - 1 = 3 characters from position 9: "abc". With no semicolon
        // the length is huge and substr() takes the rest.
        if (c.rfind(name + "=", 0) == 0)
            return c.substr(name.size() + 1, c.find(';') - name.size() - 1);
    }
    return {};
}

// Merchant 3 sells today in both his grids, merchant 7 in his own; a goods
// of merchant 3 bears a name that is markup.
void sellToday(Db& db, const QDateTime& now)
{
    // The id carries the grid: 1002005 lies in grid 1002, as id / 1000 gives. Stock 2 under an
    // alarm of 3 makes this goods count as low, which goodsLeasesAndStatement() relies on.
    db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", price, storage, sale, \"sum\", allsale, allsum, discount, alarm)"
                           " VALUES (1002005, '<script>alert(\"x\")</script>&''', 12.5, 2, 0, 0, 0, 0, 1, 3)"));
    db.exec(QStringLiteral("UPDATE merchandise SET alarm = 10 WHERE id = 1003001"));
    SaleRules::Ticket t;
    t.operatorName = QStringLiteral("admin");
    // One ticket mixes the goods of both merchants, so a page that shows whole tickets would leak.
    // Merchant 3's lines come to 3.335 x 3 x 0.9 = 9.00 and 12.50, merchant 7's to 7.5 x 4 x 0.95
    // = 28.50.
    for (const auto& [goods, price, amount, discount] :
         {std::tuple{1001003LL, 3.335, 3.0, 0.9}, {1002005LL, 12.5, 1.0, 1.0}, {1003001LL, 7.5, 4.0, 0.95}})
        t.lines << SaleRules::Line{goods, QStringLiteral("x"), {}, price, amount, discount, lineSubtotal(price, amount, discount)};
    QCOMPARE(int(SaleRules::post(db, t, now.addSecs(-60)).outcome), int(SaleRules::Posted::Outcome::Stored));
}

// The cents of a merchant's lines of some days, summed from the stored lines
// the way the test reads them.
qint64 expectedCents(Db& db, qint64 firstGrid, qint64 lastGrid, const QDate& from, const QDate& to)
{
    // Grids 1001 to 1002 become goods 1001000 to 1002999. Days become a range of ticket numbers,
    // from the first possible one of `from` to the last of `to`, so both days are included.
    const ResultSet r = db.query(QStringLiteral("SELECT amount, price, discount FROM list WHERE merchandise_id BETWEEN ? AND ?"
                                                " AND list_id BETWEEN ? AND ?"),
                                 {firstGrid * 1000, lastGrid * 1000 + 999, Ids::firstTicketOf(from), Ids::lastTicketOf(to)});
    qint64 cents = 0;
    // Each line is rounded to whole cents before it is added, and the sum is kept in integers. 3 x
    // 3.335 x 0.9 x 100 = 900.45 counts as 900; adding unrounded lines could give a total that
    // differs from the sum of the amounts shown.
    for (int i = 0; i < r.rowCount(); ++i)
        cents += qint64(std::nearbyint(r.number(i, 0) * r.number(i, 1) * r.number(i, 2) * 100));
    return cents;
}

// The cents are padded to two digits: 905 becomes "9.05", not "9.5", and 2150 becomes "21.50".
QString centsText(qint64 c) { return QStringLiteral("%1.%2").arg(c / 100).arg(c % 100, 2, 10, QLatin1Char('0')); }

// What merchant 7 has that merchant 3 must never see.
const QStringList kOthers = {QStringLiteral("李四"), QStringLiteral("钢笔"), QStringLiteral("1003001"), QStringLiteral(">1003<")};

// A client that opens a connection and then sends a request's head a byte
// at a time, as long as the server keeps the connection.
class Trickler {
public:
    // The thread starts during construction and keeps a reference to the caller's `stop`, so that
    // flag has to outlive this object.
    Trickler(int port, const std::atomic<bool>& stop) : m_thread([this, port, &stop] { run(port, stop); }) {}
    // The join blocks until run() leaves its loop. Set `stop` before destroying a Trickler, or the
    // destructor waits for as long as the server keeps the connection.
    ~Trickler() { m_thread.join(); }
    bool cutOff() const { return m_cutOff; }

private:
    // Runs on the object's own thread. If the connection cannot be opened, m_cutOff stays false,
    // so a client that never got in is not mistaken for one the server dropped.
    void run(int port, const std::atomic<bool>& stop)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            const std::string head = "GET /login HTTP/1.1\r\nHost: x\r\nX-Slow: " + std::string(4096, 'a');
            // The index wraps around at the end of the text, so there is always a next byte. The
            // text holds no blank line, even across the wrap, so the server never sees a complete
            // head.
            for (size_t i = 0; !stop && !m_cutOff; ++i) {
                // MSG_NOSIGNAL turns a write to a closed connection into an error return. Without
                // it SIGPIPE would end the whole test process just when the server does what the
                // test wants.
                if (::send(fd, head.data() + i % head.size(), 1, MSG_NOSIGNAL) != 1) {
                    m_cutOff = true;
                    break;
                }
                // The poll both paces the sender, to about two bytes a second while the server is
                // silent, and notices the server's side. A recv() of 0 means closed and -1 an
                // error; a byte of a reply is dropped and the loop goes on until the close.
                pollfd p{fd, POLLIN, 0};
                char byte;
                if (::poll(&p, 1, 500) > 0 && ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0)
                    m_cutOff = true;
            }
        }
        ::close(fd);
    }
    // Declared before m_thread because members are initialised in that order: the thread may write
    // this flag as soon as it starts. It is atomic since the test reads it meanwhile.
    std::atomic<bool> m_cutOff{false};
    std::thread m_thread;
};

// Gives the text of a PDF by way of the external pdftotext program. If that cannot run, the result
// is empty, so callers also look for a text that must be present.
QString pdfText(const std::string& pdf)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("s.pdf")));
    f.open(QIODevice::WriteOnly);
    f.write(pdf.data(), qint64(pdf.size()));
    // Closing flushes the buffered bytes to disk; the other process could otherwise read a
    // truncated file.
    f.close();
    QProcess p;
    // "-layout" keeps the page's columns in place and the final "-" sends the text to standard
    // output. The temporary directory goes with the file when this function returns.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), f.fileName(), QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Drives the merchants' web service over real loopback connections and compares its answers with
// what the test reads from the store. Around each test function, and each data row, init() builds
// a new store and server and cleanup() takes them down, so no login, failure count or log row
// carries over. Time passes for the service only when a test raises m_skew. Tests change the store
// directly through db() to see how the running service reacts.
class TestPortal : public QObject {
    Q_OBJECT

    std::unique_ptr<TestStore> m_store;
    // The server holds on to this object, so it must not be replaced or destroyed while m_server
    // lives.
    std::unique_ptr<PortalStore> m_portalStore;
    std::unique_ptr<PortalServer> m_server;
    // Atomic because the service's threads read it through the clock function while the test's
    // thread moves it.
    std::atomic<qint64> m_skew{0}; // seconds the service's clock runs ahead
    // Set by startServer() and used by login() and get(). Tests that write a Cookie header by hand
    // use the plain names, so they work only with a server started without a proxy.
    std::string m_cookiePrefix; // behind a proxy the cookies are __Host- ones
    // Taken once in init() before the server starts and not written while it runs, so the
    // service's threads can read it without a lock.
    QDateTime m_now;

    Db& db() { return m_store->db(); }

    // To start again with other options, reset m_server first: this function replaces the
    // PortalStore that a running server still uses.
    void startServer(bool proxy = false)
    {
        const QString location = m_store->location();
        // The first function opens read-only connections, the second writable ones. Both copy the
        // location, so whichever thread calls them does not touch m_store.
        m_portalStore = std::make_unique<PortalStore>([location] { return TestStore::openReadOnly(location); },
                                                      [location] { return TestStore::open(location); });
        PortalServer::Options o;
        o.settings.host = QStringLiteral("127.0.0.1");
        // Port 0 lets the system pick a free port at bind(). Clients have to ask m_server->port()
        // for it, and test runs side by side do not collide.
        o.settings.port = 0;
        // Four threads is a number the tests on slow and silent connections depend on: they open
        // 16 and 8 connections, more than one for each worker.
        o.settings.threads = 4;
        o.settings.proxy = proxy;
        m_cookiePrefix = proxy ? "__Host-" : "";
        // The service's clock stands still unless the test moves it: no wait
        // or expiry may pass because the machine happens to be slow.
        o.now = [this] { return m_now.addSecs(m_skew); };
        o.pdf = statementPdfOnAppThread;
        m_server = std::make_unique<PortalServer>(*m_portalStore, o);
        QString error;
        QVERIFY2(m_server->bind(&error), qPrintable(error));
        m_server->start();
    }

    // Each call makes a new client, so no connection or header is carried from one request to the
    // next. The port is read anew, which keeps this right after a restart of the server.
    httplib::Client client() const
    {
        httplib::Client c("127.0.0.1", m_server->port());
        c.set_read_timeout(30);
        return c;
    }

    // `session` is the bare value that login() returned; the cookie's name and prefix are added
    // here. An empty one sends no cookie at all.
    httplib::Result get(const std::string& path, const std::string& session = {})
    {
        return served([&] {
            httplib::Headers h;
            if (!session.empty())
                h.emplace("Cookie", m_cookiePrefix + "tessella=" + session);
            return client().Get(path.c_str(), h);
        });
    }

    // The login form's answer to a number and password: the session cookie
    // on success, empty otherwise; `status` gets the reply's status.
    // Behind a proxy (startServer(true)), `from` is what X-Forwarded-For says.
    std::string login(const QString& number, const QString& password, int* status = nullptr, const std::string& from = {})
    {
        // Goes the way a browser does: fetch the form, take its cookie and the hidden token, then
        // post both with the number and password. The service refuses a post whose token does not
        // fit, so the first request cannot be skipped.
        return served([&] {
            httplib::Client c = client();
            httplib::Headers h;
            // Several lines when `from` holds line breaks.
            for (const QString& line : QString::fromStdString(from).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                h.emplace("X-Forwarded-For", line.toStdString());
            // The form is fetched with the same forwarding lines as the post, so both requests
            // come from one address in the service's eyes. Headers may repeat a name, so several
            // lines arrive as several.
            const auto form = c.Get("/login", h);
            const std::string csrfCookie = cookieValue(form, m_cookiePrefix + "tessella-login");
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("name=\"csrf\" value=\"([0-9a-f]+)\"")).match(body(form));
            h.emplace("Cookie", m_cookiePrefix + "tessella-login=" + csrfCookie);
            const httplib::Params p{{"csrf", m.captured(1).toStdString()}, {"number", number.toStdString()},
                                    {"password", password.toStdString()}};
            // The client does not follow redirects by default. That keeps the 303 and the session
            // cookie set with it visible here.
            const auto r = c.Post("/login", h, p);
            // -1 stands for no reply at all, so a broken connection cannot pass for a refusal by
            // the service.
            if (status)
                *status = r ? r->status : -1;
            return r && r->status == 303 ? cookieValue(r, m_cookiePrefix + "tessella") : std::string();
        });
    }

    QStringList logNames()
    {
        const ResultSet r = db().query(QStringLiteral("SELECT \"用户名\", \"地址\", \"退出时间\" FROM log ORDER BY \"登录时间\", \"用户名\""));
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.displayText(i, 0) + QLatin1Char('|') + r.displayText(i, 1) + QLatin1Char('|')
                    + (r.isNull(i, QStringLiteral("退出时间")) ? QStringLiteral("open") : QStringLiteral("ended"));
        return out;
    }

private slots:
    void init()
    {
        // The order matters: the clock is set back and fixed before the sales of today are posted
        // relative to it, and the store is filled before the service opens it. Merchants 3 and 7
        // are the only ones with a web password.
        m_skew = 0;
        m_store = std::make_unique<TestStore>();
        history(db());
        m_now = QDateTime::currentDateTime();
        sellToday(db(), m_now);
        QVERIFY(WebPassword::set(db(), 3, kPassword3));
        QVERIFY(WebPassword::set(db(), 7, kPassword7));
        startServer();
    }
    void cleanup()
    {
        // The server goes first, since its threads use the PortalStore, and that in turn opens
        // connections to the test store.
        m_server.reset();
        m_portalStore.reset();
        m_store.reset();
    }

    void passwordsAreStoredAsArgon2idHashesOnly()
    {
        const ResultSet r = db().query(QStringLiteral("SELECT hash FROM web_password WHERE client_id = 3"));
        // The stored text names its algorithm at the front. It must not hold the password itself,
        // and it must accept its own password and reject another.
        QVERIFY(r.displayText(0, 0).startsWith(QLatin1String("$argon2id$")));
        QVERIFY(!r.displayText(0, 0).contains(kPassword3));
        QVERIFY(WebPassword::verify(kPassword3, r.displayText(0, 0)));
        QVERIFY(!WebPassword::verify(kPassword7, r.displayText(0, 0)));
        QVERIFY(!WebPassword::set(db(), 99, kPassword3)); // no such merchant
        // A deleted merchant's number goes to the next one, without his login.
        db().exec(QStringLiteral("INSERT INTO client (id, \"name\") VALUES (12, '王五')"));
        QVERIFY(WebPassword::set(db(), 12, kPassword3));
        QCOMPARE(int(MerchantRules::deleteMerchant(db(), 12)), int(MerchantRules::Deletion::Deleted));
        // The password has to go with the merchant's row. If it stayed behind, whoever gets number
        // 12 next could be entered with the old owner's password.
        QVERIFY(!WebPassword::isSet(db(), 12));
    }

    void readersCannotWrite()
    {
        // The read comes first to show that the connection works, so the errors that follow are
        // about writing. The last count goes through the writable connection and finds both
        // passwords still there.
        auto reader = TestStore::openReadOnly(m_store->location());
        QCOMPARE(reader->query(QStringLiteral("SELECT count(*) FROM client")).scalar().toInt(), 2);
        QVERIFY_THROWS_EXCEPTION(DbError, reader->exec(QStringLiteral("UPDATE client SET \"name\" = 'x'")));
        QVERIFY_THROWS_EXCEPTION(DbError, reader->exec(QStringLiteral("DELETE FROM web_password")));
        QCOMPARE(db().query(QStringLiteral("SELECT count(*) FROM web_password")).scalar().toInt(), 2);
    }

    // The embedded store as the night leaves it: no terminal has it open.
    void aReaderOpensAStoreNobodyHasOpen()
    {
        if (TestStore::backend() != Engine::SqlCipher)
            QSKIP("the embedded engine's files");
        TestStore other;
        // Closing the last connection makes SQLite fold its write-ahead log into the main file and
        // remove it. The check below confirms that state, since a read-only connection that finds
        // no log is the case under test.
        other.current().reset();
        QVERIFY(!QFileInfo::exists(other.location() + QStringLiteral("-wal")));
        auto reader = TestStore::openReadOnly(other.location());
        QCOMPARE(reader->query(QStringLiteral("SELECT count(*) FROM users")).scalar().toInt(), 1);
        // A read transaction must work on such a connection too, not just single statements. This
        // store never had history() run on it, so it has no merchants.
        Transaction snapshot(*reader);
        QCOMPARE(reader->query(QStringLiteral("SELECT count(*) FROM client")).scalar().toInt(), 0);
        snapshot.commit();
    }

    void todayAndPeriodTotalsMatchTheStoredLines()
    {
        const std::string s = login(QStringLiteral("3"), kPassword3);
        QVERIFY(!s.empty());
        const QString today = body(get("/today", s));
        const qint64 todayCents = expectedCents(db(), 1001, 1002, m_now.date(), m_now.date());
        // Without this check, an empty day would make both sides "0.00" and the comparison would
        // prove nothing.
        QVERIFY(todayCents > 0);
        QVERIFY2(today.contains(QStringLiteral("<span id=\"total\">%1</span>").arg(centsText(todayCents))), qPrintable(today));
        // The unit price as stored: 3 x 3.335 x 0.9 gives the 9.00 beside it.
        QVERIFY2(today.contains(QStringLiteral("<td class=\"n\">3.335</td><td class=\"n\">0.9</td><td class=\"n\">9.00</td>")),
                 qPrintable(today));
        // The period crosses the end of a month and includes both its first and last day.
        const QString period = body(get("/sales?from=2026-01-30&to=2026-02-03", s));
        const qint64 cents = expectedCents(db(), 1001, 1002, kJan30, kFeb3);
        QVERIFY(period.contains(QStringLiteral("<span id=\"total\">%1</span>").arg(centsText(cents))));
        QVERIFY(period.contains(QStringLiteral("铺位 1001: <span class=\"grid-total\">%1</span>")
                                    .arg(centsText(expectedCents(db(), 1001, 1001, kJan30, kFeb3)))));
        for (const QString& page : {today, period})
            for (const QString& other : kOthers)
                QVERIFY2(!page.contains(other), qPrintable(other));
        // One grid of his alone.
        const QString one = body(get("/sales?from=2026-01-30&to=2026-02-03&grid=1002", s));
        QVERIFY(one.contains(QStringLiteral("<span id=\"total\">%1</span>").arg(centsText(expectedCents(db(), 1002, 1002, kJan30, kFeb3)))));
        // This goods belongs to grid 1001, so a page limited to grid 1002 must not list it, though
        // it is the same merchant's.
        QVERIFY(!one.contains(QStringLiteral("围巾")));
    }

    void goodsLeasesAndStatement()
    {
        // The number is accepted with leading zeros, the way the pages and the log print it.
        const std::string s = login(QStringLiteral("00003"), kPassword3);
        QVERIFY(!s.empty());
        const QString goods = body(get("/goods", s));
        QVERIFY(goods.contains(QStringLiteral("围巾")));
        QVERIFY(goods.contains(QStringLiteral("<span id=\"low\">1</span>"))); // 2 left, threshold 3
        const QString leases = body(get("/leases", s));
        QVERIFY(leases.contains(QStringLiteral("<th class=\"n\">起租日期</th>")));
        QVERIFY(leases.contains(QStringLiteral("<td class=\"n\">2026-01-01</td><td class=\"n\">2026-12-31</td>")));
        QVERIFY(leases.contains(QStringLiteral("已到期"))); // 1002 ended in June
        const auto pdf = get("/statement.pdf?from=2026-01-30&to=2026-02-03", s);
        QVERIFY(pdf);
        QCOMPARE(pdf->status, 200);
        QCOMPARE(pdf->get_header_value("Content-Type"), std::string("application/pdf"));
        const QString text = pdfText(pdf->body);
        QVERIFY2(text.contains(QStringLiteral("张三")), qPrintable(text));
        // The total in the PDF is checked against the same sum as the web page, so the two cannot
        // drift apart unnoticed.
        QVERIFY(text.contains(centsText(expectedCents(db(), 1001, 1002, kJan30, kFeb3))));
        for (const QString& page : {goods, leases, text})
            for (const QString& other : kOthers)
                QVERIFY2(!page.contains(other), qPrintable(other));
    }

    // Another merchant's number, grid, goods or ticket in every parameter
    // brings nothing of his.
    void anotherMerchantsRowsStayHidden_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        // Qt Test calls the data function before init(), when there is no store to ask for the
        // number. The row carries this placeholder, and the test function puts the real number in.
        const QString t = QStringLiteral("TICKET7"); // his last ticket's number
        // The rows tell three answers apart: 404 for a well-formed grid that is not his, 400 for
        // text that is no grid number, and 200 where the extra parameters must have no effect on
        // what is shown.
        QTest::newRow("sales of his grid") << QStringLiteral("/sales?from=2026-01-01&to=2026-02-28&grid=1003") << 404;
        QTest::newRow("goods of his grid") << QStringLiteral("/goods?grid=1003") << 404;
        QTest::newRow("merchant number") << QStringLiteral("/sales?from=2026-01-01&to=2026-02-28&merchant=7&client_id=7&id=7") << 200;
        QTest::newRow("goods number") << QStringLiteral("/goods?goods=1003001&id=1003001&merchandise_id=1003001") << 200;
        QTest::newRow("ticket") << QStringLiteral("/sales?ticket=%1&list_id=%1&from=2026-01-01&to=2026-12-31").arg(t) << 200;
        QTest::newRow("today for him") << QStringLiteral("/today?merchant=00007&grid=1003") << 200;
        QTest::newRow("leases") << QStringLiteral("/leases?client_id=7&grid=1003") << 200;
        QTest::newRow("grid in the number") << QStringLiteral("/sales?from=2026-01-01&to=2026-02-28&grid=1003001") << 404;
        QTest::newRow("injection") << QStringLiteral("/sales?from=2026-01-01&to=2026-02-28&grid=1001%20OR%20true") << 400;
        QTest::newRow("statement") << QStringLiteral("/statement.pdf?from=2026-01-01&to=2026-12-31&merchant=7&grid=1003") << 200;
    }
    void anotherMerchantsRowsStayHidden()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        const qint64 ticket7 = db().query(QStringLiteral("SELECT max(list_id) FROM list WHERE merchandise_id = 1003001")).scalar().toLongLong();
        path.replace(QStringLiteral("TICKET7"), QString::number(ticket7));
        const std::string s = login(QStringLiteral("3"), kPassword3);
        const auto r = get(path.toStdString(), s);
        QVERIFY(r);
        QVERIFY2(r->status == status, qPrintable(body(r)));
        const QString text = path.startsWith(QLatin1String("/statement.pdf")) ? pdfText(r->body) : body(r);
        for (const QString& other : kOthers)
            QVERIFY2(!text.contains(other), qPrintable(other));
        // The 200 and the absence of the other merchant's texts would also fit an unreadable PDF.
        // His own name shows that the statement was really read.
        if (path.startsWith(QLatin1String("/statement.pdf")))
            QVERIFY(text.contains(QStringLiteral("张三")));
    }

    void valuesAreEscapedAndHeadersStrict()
    {
        // A name that would turn the rest of its line around shows as written.
        db().exec(QStringLiteral("UPDATE client SET \"name\" = ? WHERE id = 3"),
                  {QStringLiteral("张三") + QChar(0x202E) + QStringLiteral("gnp.exe") + QChar(0x2066) + QChar(0x200F)});
        // The control character stands at the very front here, while the merchant's name has them
        // in the middle and at the end. Goods names and the page's heading both have to drop them.
        db().exec(QStringLiteral("UPDATE merchandise SET \"name\" = ? WHERE id = 1001003"), {QChar(0x202B) + QStringLiteral("围巾")});
        const std::string s = login(QStringLiteral("3"), kPassword3);
        for (const char* path : {"/today", "/goods", "/leases"}) {
            const QString page = body(get(path, s));
            QVERIFY2(page.contains(QStringLiteral("00003 张三gnp.exe")), path);
            // These are the left-to-right and right-to-left marks, embeddings, overrides and
            // isolates. They are looked for in the whole page, so one that gets through in any
            // cell fails the test.
            for (const char16_t control : {0x200E, 0x200F, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069})
                QVERIFY2(!page.contains(QChar(control)), path);
        }
        for (const char* path : {"/today", "/goods", "/sales"}) {
            const auto r = get(path, s);
            QVERIFY(r);
            QCOMPARE(r->status, 200);
            const QString page = body(r);
            QVERIFY2(!page.contains(QStringLiteral("<script")), path);
            // The other two pages must show the name in escaped form, which proves it was listed
            // and not just left out. /sales is asked for without dates here, so only the absence
            // of a script tag is required of it.
            if (QByteArray(path) != "/sales")
                QVERIFY2(page.contains(QStringLiteral("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;&amp;&#39;")), path);
            QCOMPARE(r->get_header_value("Content-Security-Policy"), std::string(PortalServer::contentSecurityPolicy()));
            // Comparing the header with the server's own constant would pass for any policy, so
            // the constant's content is checked as well.
            QVERIFY(QByteArray(PortalServer::contentSecurityPolicy()).contains("default-src 'none'"));
            QCOMPARE(r->get_header_value("X-Frame-Options"), std::string("DENY"));
            QCOMPARE(r->get_header_value("Cache-Control"), std::string("no-store"));
            QCOMPARE(r->get_header_value("X-Content-Type-Options"), std::string("nosniff"));
        }
        // The login's cookie: script cannot read it, other sites cannot send
        // it; over loopback HTTP it cannot be Secure.
        const auto form = served([&] { return client().Get("/login"); });
        QVERIFY(form);
        QCOMPARE(form->status, 200);
        const std::string cookie = form->get_header_value("Set-Cookie");
        QVERIFY(cookie.find("HttpOnly") != std::string::npos);
        QVERIFY(cookie.find("SameSite=Strict") != std::string::npos);
        QVERIFY(cookie.find("Secure") == std::string::npos);
        QVERIFY(body(form).contains(QStringLiteral("name=\"csrf\"")));
    }

    void badInputGetsAClearAnswer_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("cookie");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        // Stands for a valid login's cookie, which cannot exist yet while the rows are built. The
        // test function swaps it for a real one.
        const QString ok = QStringLiteral("session");
        QTest::newRow("impossible date") << QStringLiteral("/sales?from=2026-02-30&to=2026-03-01") << ok << 400 << QStringLiteral("日期无效");
        QTest::newRow("not a date") << QStringLiteral("/sales?from=2026-1-1&to=2026-01-31") << ok << 400 << QStringLiteral("日期无效");
        QTest::newRow("ten years") << QStringLiteral("/sales?from=2016-01-01&to=2026-01-01") << ok << 400 << QStringLiteral("最长一年");
        QTest::newRow("backwards") << QStringLiteral("/sales?from=2026-02-01&to=2026-01-01") << ok << 400 << QStringLiteral("不能晚于");
        QTest::newRow("one day missing") << QStringLiteral("/sales?from=2026-02-01") << ok << 400 << QStringLiteral("日期无效");
        QTest::newRow("last century") << QStringLiteral("/statement.pdf?from=1999-12-01&to=1999-12-31") << ok << 400 << QStringLiteral("日期无效");
        QTest::newRow("negative grid") << QStringLiteral("/goods?grid=-1001") << ok << 400 << QStringLiteral("铺位编号无效");
        // Far more digits than a 64-bit number holds. It must be refused as invalid and not wrap
        // around to some other grid.
        QTest::newRow("huge grid") << QStringLiteral("/goods?grid=99999999999999999999999") << ok << 400 << QStringLiteral("铺位编号无效");
        QTest::newRow("zero grid") << QStringLiteral("/goods?grid=0") << ok << 400 << QStringLiteral("铺位编号无效");
        // A cookie of the wrong shape gets 400, one of the right shape that names no login 401. A
        // header with no session cookie in it at all, two rows down, is sent on with 303, and
        // there only the status is checked.
        QTest::newRow("malformed cookie") << QStringLiteral("/today") << QStringLiteral("tessella=abc'\"<x>") << 400 << QStringLiteral("登录信息无效");
        QTest::newRow("unknown token") << QStringLiteral("/today") << (QStringLiteral("tessella=") + QString(64, QLatin1Char('a'))) << 401 << QStringLiteral("请重新登录");
        QTest::newRow("garbled cookie header") << QStringLiteral("/today") << QStringLiteral(";;=;%%%\x01") << 303 << QString();
        QTest::newRow("no such page") << QStringLiteral("/admin") << ok << 404 << QStringLiteral("没有这个页面");
    }
    void badInputGetsAClearAnswer()
    {
        QFETCH(QString, path);
        QFETCH(QString, cookie);
        QFETCH(int, status);
        QFETCH(QString, says);
        const std::string s = login(QStringLiteral("3"), kPassword3);
        const std::string c = cookie == QLatin1String("session") ? "tessella=" + s : cookie.toStdString();
        const auto r = served([&] { return client().Get(path.toStdString().c_str(), {{"Cookie", c}}); });
        QVERIFY(r);
        QCOMPARE(r->status, status);
        QVERIFY2(body(r).contains(says), qPrintable(body(r)));
    }

    void oversizedRequestsAreRefused()
    {
        const auto big = served([&] {
            return client().Post("/login", std::string(64 * 1024, 'a'), "application/x-www-form-urlencoded");
        });
        QVERIFY(big);
        QCOMPARE(big->status, 413);
        const auto longUri = served([&] { return client().Get(("/sales?from=" + std::string(20000, '1')).c_str()); });
        QVERIFY(longUri);
        // Either status is accepted: what matters is that the request is refused and the service
        // goes on.
        QVERIFY(longUri->status == 414 || longUri->status == 400);
        // The service still answers.
        QVERIFY(!login(QStringLiteral("3"), kPassword3).empty());
    }

    // Sixteen clients that send their heads a byte at a time hold no
    // worker: a login goes through at once, and they are cut off.
    void slowClientsDoNotStopLogins()
    {
        std::atomic<bool> stop{false};
        std::vector<std::unique_ptr<Trickler>> slow;
        // Sixteen connections against four worker threads: if each held a worker while its head
        // dribbled in, none would be left for the login below.
        for (int i = 0; i < 16; ++i)
            slow.push_back(std::make_unique<Trickler>(m_server->port(), stop));
        // Declared after `slow`, so it runs before the Tricklers are destroyed. Leaving early
        // through a failed check thus still sets `stop` first, and their joins can finish.
        const auto stopAll = qScopeGuard([&] { stop = true; });
        QTest::qWait(1000); // all of them connected and trickling
        // This client gives up after 10 seconds instead of the usual 30, so a login that has to
        // wait for the slow ones shows up as a failure.
        const bool in = served([&] {
            httplib::Client c("127.0.0.1", m_server->port());
            c.set_read_timeout(10);
            c.set_connection_timeout(10);
            const auto form = c.Get("/login");
            return form && form->status == 200;
        });
        QVERIFY(in);
        QVERIFY(!login(QStringLiteral("3"), kPassword3).empty());
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(slow.begin(), slow.end(), [](const auto& t) { return t->cutOff(); }), 30000);
    }

    void headsAreBoundedAndTheBacklogIsLong()
    {
        // Three headers of 6000 bytes make 18,000 in all, while no single line is longer than
        // about 6000. The bound therefore has to hold for the head as a whole.
        httplib::Headers big;
        for (const char* name : {"X-A", "X-B", "X-C"})
            big.emplace(name, std::string(6000, 'x'));
        const auto r = served([&] { return client().Get("/login", big); });
        QVERIFY(r);
        QCOMPARE(r->status, 431);
        QVERIFY(body(r).contains(QStringLiteral("请求过大")));
        QCOMPARE(served([&] { return client().Get("/login"); })->status, 200);
        // The listening socket's backlog, as the kernel reports it.
        QProcess ss;
        // The options ask for listening TCP sockets, numeric and without a heading. The columns
        // start with state, Recv-Q and Send-Q, and for a listening socket Send-Q is the backlog,
        // hence fields[2].
        ss.start(QStringLiteral("ss"), {QStringLiteral("-Hltn"), QStringLiteral("sport = :%1").arg(m_server->port())});
        QVERIFY(ss.waitForFinished(10000));
        const QStringList fields = QString::fromUtf8(ss.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
        QVERIFY2(fields.size() >= 3 && fields[2].toInt() >= 512, qPrintable(fields.join(QLatin1Char(' '))));
    }

    // Behind the proxy the address is the entry it added (the last of all
    // lines), counted as one address however it is written.
    void theProxysEntryIsTheAddress()
    {
        m_server.reset();
        startServer(true);
        int status = 0;
        // The line break makes two header lines. The last entry of the last line is 2001:DB8::1,
        // and the log must show that one, in lower case, and none of those before it.
        QVERIFY(login(QStringLiteral("3"), QStringLiteral("wrong"), &status, "198.51.100.7\n10.0.0.1, 2001:DB8::1").empty());
        QCOMPARE(status, 401);
        QVERIFY2(logNames().contains(QStringLiteral("网上查询 00003 失败|2001:db8::1|open")), qPrintable(logNames().join(QLatin1Char(','))));
        const char* forms[] = {"2001:DB8::1", "2001:db8:0:0::1", "2001:0db8::0001"};
        // Starts at 1 because the failure above already counts, so the address ends up with
        // exactly kAddressFreeTries. Each try uses another merchant's number, which keeps any one
        // number's own count at a single failure.
        for (int i = 1; i < LoginThrottle::kAddressFreeTries; ++i) {
            QVERIFY(login(QString::number(100 + i), QStringLiteral("wrong"), &status, forms[i % 3]).empty());
            QCOMPARE(status, 401);
        }
        // The password is right and the number new, so only the address can be the reason for 429.
        // Its spelling differs from those above, and the entry before it must not matter.
        QVERIFY(login(QStringLiteral("7"), kPassword7, &status, "::ffff:10.0.0.9, 2001:db8::0:1").empty());
        QCOMPARE(status, 429);
    }

    // Over TLS: only suites with forward secrecy and AEAD in TLS 1.2, and
    // connections that never send a hello do not delay a login.
    void tlsSuitesAndSilentConnections()
    {
        QTemporaryDir dir;
        const QString cert = dir.filePath(QStringLiteral("cert.pem")), key = dir.filePath(QStringLiteral("key.pem"));
        QProcess gen;
        // Makes a self-signed certificate and a key without a passphrase, since nobody is there to
        // type one when the server loads it.
        gen.start(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                                              QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                                              QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost")});
        QVERIFY(gen.waitForFinished(60000) && gen.exitCode() == 0);
        PortalServer::Options o;
        o.settings.host = QStringLiteral("127.0.0.1");
        o.settings.port = 0;
        o.settings.threads = 4;
        o.settings.cert = cert;
        o.settings.key = key;
        o.now = [this] { return m_now.addSecs(m_skew); };
        // A second server beside the plain one, sharing its PortalStore. No PDF function is set,
        // as only the login form is asked for here.
        PortalServer tls(*m_portalStore, o);
        QString error;
        QVERIFY2(tls.bind(&error), qPrintable(error));
        tls.start();

        std::vector<int> silent;
        // Declared after the server, so the sockets are closed before it shuts down, also when a
        // check fails halfway through opening them.
        const auto closeAll = qScopeGuard([&] {
            for (const int fd : silent)
                ::close(fd);
        });
        // Eight connections that never start the handshake, twice the number of workers. Each is
        // kept in `silent` so that it stays open during the request below.
        for (int i = 0; i < 8; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(quint16(tls.port()));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            QCOMPARE(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
            silent.push_back(fd);
        }
        const auto form = served([&] {
            httplib::SSLClient c("127.0.0.1", tls.port());
            // The certificate is self-signed, so verifying it would fail before the request was
            // sent.
            c.enable_server_certificate_verification(false);
            c.set_read_timeout(10);
            c.set_connection_timeout(10);
            return c.Get("/login");
        });
        QVERIFY(form);
        QCOMPARE(form->status, 200);

        // Offers exactly one TLS 1.2 suite and reports whether the server took it, judged by the
        // line "Cipher is ..." that s_client prints. Closing the write channel gives s_client an
        // end of input, so that it quits after the handshake.
        const auto handshake = [&](const QString& suite) {
            QProcess p;
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(QStringLiteral("openssl"), {QStringLiteral("s_client"), QStringLiteral("-connect"), QStringLiteral("127.0.0.1:%1").arg(tls.port()),
                                                QStringLiteral("-tls1_2"), QStringLiteral("-cipher"), suite});
            p.closeWriteChannel();
            p.waitForFinished(30000);
            return QString::fromUtf8(p.readAll()).contains(QStringLiteral("Cipher is ") + suite);
        };
        // A suite that must work comes first. handshake() also returns false when openssl cannot
        // run, and then the refusals below would mean nothing.
        QVERIFY(handshake(QStringLiteral("ECDHE-RSA-AES128-GCM-SHA256")));
        // The refused suites each lack something: AES128-GCM-SHA256 is AEAD but without forward
        // secrecy, the two ECDHE ones have forward secrecy but use CBC, and the first two have
        // neither.
        for (const QString& suite : {QStringLiteral("AES128-SHA"), QStringLiteral("AES256-SHA"), QStringLiteral("AES128-GCM-SHA256"),
                                     QStringLiteral("ECDHE-RSA-AES128-SHA"), QStringLiteral("ECDHE-RSA-AES256-SHA384")})
            QVERIFY2(!handshake(suite), qPrintable(suite));
    }

    void engineErrorsStayOffThePage()
    {
        // The login is made while the store is whole. The table then vanishes under the running
        // service, so the error arises in the page's own query.
        const std::string s = login(QStringLiteral("3"), kPassword3);
        db().exec(QStringLiteral("DROP TABLE merchandise"));
        for (const char* path : {"/goods", "/today"}) {
            const auto r = get(path, s);
            QVERIFY(r);
            QCOMPARE(r->status, 503);
            const QString page = body(r);
            QVERIFY(page.contains(QStringLiteral("暂时无法")));
            // The words cover the messages of both backends as well as the table's name, so the
            // same list serves whichever one the test runs on.
            for (const char* engine : {"merchandise", "SQL", "sqlite", "ERROR:", "relation", "no such"})
                QVERIFY2(!page.contains(QLatin1String(engine)), engine);
        }
    }

    void loginsAreCheckedAndLogged()
    {
        int status = 0;
        QVERIFY(login(QStringLiteral("3"), kPassword7, &status).empty());
        QCOMPARE(status, 401);
        QVERIFY(login(QStringLiteral("7"), kPassword3).empty());
        QVERIFY(login(QStringLiteral("99"), kPassword3).empty()); // no such merchant
        db().exec(QStringLiteral("INSERT INTO client (id, \"name\") VALUES (12, '王五')"));
        // A merchant without a web password must not get in with an empty one.
        QVERIFY(login(QStringLiteral("12"), QString()).empty()); // no web password
        QVERIFY(login(QStringLiteral("abc"), kPassword3).empty());
        const std::string s = login(QStringLiteral("3"), kPassword3);
        QVERIFY(!s.empty());
        QCOMPARE(get("/today", s)->status, 200);
        // 退出 needs the page's token, then ends the login on the server.
        const auto forged = served([&] { return client().Post("/logout", {{"Cookie", "tessella=" + s}}, httplib::Params{{"csrf", "x"}}); });
        // A post with the right session cookie but a wrong token is refused, and the next line
        // shows that it did not end the login.
        QCOMPARE(forged->status, 403);
        QCOMPARE(get("/today", s)->status, 200);
        const QString csrf = QRegularExpression(QStringLiteral("name=\"csrf\" value=\"([0-9a-f]+)\"")).match(body(get("/today", s))).captured(1);
        const auto out = served([&] {
            return client().Post("/logout", {{"Cookie", "tessella=" + s}}, httplib::Params{{"csrf", csrf.toStdString()}});
        });
        QCOMPARE(out->status, 303);
        // The old cookie is sent again after the logout. The 401 shows that the login is gone on
        // the server, not merely forgotten by the browser.
        QCOMPARE(get("/today", s)->status, 401);
        const QStringList log = logNames();
        // Numbers are logged with five digits, as 00099 even when there is no such merchant, while
        // "abc" is logged as typed. The successful login has its own row, which the logout marked
        // as ended.
        for (const QString& row : {QStringLiteral("网上查询 00003 失败|127.0.0.1|open"), QStringLiteral("网上查询 00007 失败|127.0.0.1|open"),
                                   QStringLiteral("网上查询 00099 失败|127.0.0.1|open"), QStringLiteral("网上查询 00012 失败|127.0.0.1|open"),
                                   QStringLiteral("网上查询 abc 失败|127.0.0.1|open"), QStringLiteral("网上查询 00003|127.0.0.1|ended")})
            QVERIFY2(log.contains(row), qPrintable(row + QStringLiteral(" in ") + log.join(QLatin1Char(','))));
    }

    void loginFormNeedsItsToken()
    {
        // The number and password are right, but no form was fetched, so there is no login cookie
        // and the token is made up. That alone must stop the login.
        const auto r = served([&] {
            return client().Post("/login", httplib::Params{{"number", "3"}, {"password", kPassword3.toStdString()}, {"csrf", "x"}});
        });
        QVERIFY(r);
        QCOMPARE(r->status, 403);
        QVERIFY(cookieValue(r, "tessella").empty());
    }

    void guessingIsSlowedThenLocked()
    {
        int status = 0;
        // All five tries happen at one instant of the service's clock and are still checked. The
        // next is refused even with the right password, which tells a guesser nothing about it.
        for (int i = 0; i < 5; ++i) {
            QVERIFY(login(QStringLiteral("3"), QStringLiteral("wrong%1").arg(i), &status).empty());
            QCOMPARE(status, 401);
        }
        // The sixth try comes too soon, whatever the password.
        QVERIFY(login(QStringLiteral("3"), kPassword3, &status).empty());
        QCOMPARE(status, 429);
        // Five more failures bring the count to ten, where the lock sets in. The refused try above
        // did not count as one of them.
        for (int i = 5; i < 10; ++i) {
            m_skew += 60; // past every wait (16 s at most here)
            QVERIFY(login(QStringLiteral("3"), QStringLiteral("wrong%1").arg(i), &status).empty());
            QCOMPARE(status, 401);
        }
        // The address waits too, for another merchant's number.
        QVERIFY(login(QStringLiteral("7"), kPassword7, &status).empty());
        QCOMPARE(status, 429);
        m_skew += 400;
        QVERIFY(login(QStringLiteral("3"), kPassword3, &status).empty());
        QCOMPARE(status, 429); // locked
        QVERIFY(logNames().contains(QStringLiteral("网上查询 00003 锁定|127.0.0.1|open")));
        // The lock has now had 400 + 900 = 1300 seconds to run out, and the right password works
        // again.
        m_skew += 15 * 60;
        QVERIFY(!login(QStringLiteral("3"), kPassword3).empty());
    }

    // Tries sent at once pass the check no more often than one by one.
    void triesAtOnceAreCountedOneByOne()
    {
        // All forty posts share this one form's cookie and token, so a token has to serve for more
        // than one try.
        const auto form = served([&] { return client().Get("/login"); });
        const httplib::Headers h{{"Cookie", "tessella-login=" + cookieValue(form, "tessella-login")}};
        const std::string csrf =
            QRegularExpression(QStringLiteral("name=\"csrf\" value=\"([0-9a-f]+)\"")).match(body(form)).captured(1).toStdString();
        std::vector<std::future<int>> tries;
        // The posts really overlap, so reading the count and raising it must be one step in the
        // service. If they were separate, several tries could all see a count still below the
        // limit.
        for (int i = 0; i < 40; ++i)
            tries.push_back(std::async(std::launch::async, [&, i] {
                const auto r = client().Post("/login", h,
                                             httplib::Params{{"csrf", csrf}, {"number", "3"}, {"password", "wrong" + std::to_string(i)}});
                return r ? r->status : -1;
            }));
        int checked = 0, refused = 0;
        for (std::future<int>& f : tries) {
            const int status = f.get();
            checked += status == 401;
            refused += status == 429;
        }
        // Both numbers are exact, so together they account for all forty replies; one lost
        // connection or other status would break the sums. The clock stands still, so no wait can
        // run out in between.
        QCOMPARE(checked, LoginThrottle::kFreeTries);
        QCOMPARE(refused, 40 - LoginThrottle::kFreeTries);
    }

    // An outsider's guesses lock the outsider; the merchant's own phone still
    // logs in, and a lock wears off instead of coming back at the next try.
    void anOutsiderLocksOnlyHimself()
    {
        m_server.reset();
        startServer(true);
        // Both addresses reach the service as forwarding entries from the same loopback client,
        // which is why this test needs the server in proxy mode.
        const std::string outsider = "203.0.113.66", phone = "198.51.100.3";
        int status = 0;
        for (int i = 0; i < LoginThrottle::kLockAfter; ++i) {
            QVERIFY(login(QStringLiteral("3"), QStringLiteral("wrong%1").arg(i), &status, outsider).empty());
            QCOMPARE(status, 401);
            // A minute between tries is longer than the waits that build up, so each guess is
            // really checked and counted towards the lock.
            m_skew += 60;
        }
        QVERIFY(login(QStringLiteral("3"), kPassword3, &status, outsider).empty());
        QCOMPARE(status, 429);
        QVERIFY(logNames().contains(QStringLiteral("网上查询 00003 锁定|203.0.113.66|open")));
        // The lock belongs to the number and the address together: the same merchant gets in from
        // his phone while the outsider is still locked out.
        QVERIFY(!login(QStringLiteral("3"), kPassword3, &status, phone).empty());
        m_skew += LoginThrottle::kLockSeconds;
        // One more wrong try once the lock is over is checked and answered 401. If the old count
        // were kept in full, it would lock at once again.
        QVERIFY(login(QStringLiteral("3"), QStringLiteral("wrong-again"), &status, outsider).empty());
        QCOMPARE(status, 401); // slowed, not locked again
        m_skew += 60;
        QVERIFY(!login(QStringLiteral("3"), kPassword3, &status, outsider).empty());
    }

    // A merchant logging in as himself between guesses at other numbers does
    // not wipe his address's count of them.
    void ownLoginsDoNotClearTheAddressCount()
    {
        m_server.reset();
        startServer(true);
        const std::string shared = "192.0.2.10";
        int checked = 0;
        for (int round = 0; round < 10; ++round) {
            for (int i = 0; i < 4; ++i) {
                int status = 0;
                // Numbers 100 to 139 are tried once each, for example 100 + 2 x 4 + 3 = 111, so no
                // single number builds up a count. Only the address's total can cause a refusal.
                login(QString::number(100 + round * 4 + i), kPassword3, &status, shared);
                checked += status == 401;
            }
            // The result is not looked at: once the address has used up its tries, this login is
            // refused as well.
            login(QStringLiteral("3"), kPassword3, nullptr, shared);
        }
        // Were the count wiped by each successful login, four guesses a round would never reach
        // the limit and all forty would be checked.
        QCOMPARE(checked, LoginThrottle::kAddressFreeTries);
    }

    // Every quiet 10 minutes forget one failure: a tenth wrong try an hour
    // after the ninth does not lock.
    void failuresAreForgottenWithTime()
    {
        int status = 0;
        for (int i = 0; i < LoginThrottle::kLockAfter - 1; ++i) {
            QVERIFY(login(QStringLiteral("3"), QStringLiteral("wrong%1").arg(i), &status).empty());
            QCOMPARE(status, 401);
            m_skew += 60;
        }
        // With the last step of the loop this makes 61 quiet minutes, so six of the nine failures
        // are forgotten. The try below brings the remaining three to four, which is few enough for
        // the right password to work straight after it.
        m_skew += 3600;
        QVERIFY(login(QStringLiteral("3"), QStringLiteral("wrong-again"), &status).empty());
        QCOMPARE(status, 401);
        QVERIFY(!login(QStringLiteral("3"), kPassword3, &status).empty());
    }

    // A login is worth what the store still says: a deleted merchant, or a
    // password cleared or set anew (even to the same text), ends it.
    void loginsEndWithTheirPassword()
    {
        db().exec(QStringLiteral("INSERT INTO client (id, \"name\") VALUES (12, '王五')"));
        QVERIFY(WebPassword::set(db(), 12, kPassword7));
        const std::string cleared = login(QStringLiteral("3"), kPassword3);
        const std::string replaced = login(QStringLiteral("7"), kPassword7);
        const std::string deleted = login(QStringLiteral("12"), kPassword7);
        for (const std::string& s : {cleared, replaced, deleted})
            QCOMPARE(get("/today", s)->status, 200);
        // The three ways a password ends: cleared, replaced by the same text, and deleted along
        // with its merchant.
        WebPassword::clear(db(), 3);
        QVERIFY(WebPassword::set(db(), 7, kPassword7));
        QCOMPARE(int(MerchantRules::deleteMerchant(db(), 12)), int(MerchantRules::Deletion::Deleted));
        // His number goes to a new merchant, with a password and a lease.
        db().exec(QStringLiteral("INSERT INTO client (id, \"name\") VALUES (12, '新商家')"));
        // Numbers 12 and 3 have passwords again, with the same text as before. A check that only
        // asked whether the number has a password, or compared the text, would let the old logins
        // live on.
        QVERIFY(WebPassword::set(db(), 12, kPassword7));
        QVERIFY(WebPassword::set(db(), 3, kPassword3)); // and 3's old text again
        for (const std::string& s : {cleared, replaced, deleted}) {
            // The statement is asked for as well as a page, since it is answered by a different
            // path and must check the login just the same.
            for (const char* path : {"/today", "/statement.pdf?from=2026-01-01&to=2026-01-31"}) {
                const auto r = get(path, s);
                QVERIFY(r);
                QCOMPARE(r->status, 401);
                QVERIFY2(!body(r).contains(QStringLiteral("新商家")), path);
            }
        }
        const QStringList log = logNames();
        // Nobody logged out here, yet each old login's row in the log must have received its
        // leaving time.
        for (const QString& who : {QStringLiteral("00003"), QStringLiteral("00007"), QStringLiteral("00012")})
            QVERIFY2(log.contains(QStringLiteral("网上查询 %1|127.0.0.1|ended").arg(who)), qPrintable(log.join(QLatin1Char(','))));
        // A fresh login with the new password works.
        QCOMPARE(get("/today", login(QStringLiteral("12"), kPassword7))->status, 200);
    }

    // Kept busy, a login still ends after a working day.
    void loginsEndAfterTwelveHours()
    {
        const std::string s = login(QStringLiteral("3"), kPassword3);
        // Steps of 29 minutes stay under the idle limit of 30. The loop makes 24 of them, the last
        // at 24 x 29 = 696 minutes, still inside the 720 of twelve hours.
        for (int minutes = 29; minutes <= 12 * 60; minutes += 29) {
            m_skew += 29 * 60;
            QCOMPARE(get("/goods", s)->status, 200);
        }
        // Now 725 minutes have passed since the login but only 29 since the last request, so the
        // twelve hours are the only possible reason for the 401. The text on the page confirms it.
        m_skew += 29 * 60;
        const auto r = get("/today", s);
        QCOMPARE(r->status, 401);
        QVERIFY(body(r).contains(QStringLiteral("12 小时")));
        QVERIFY(logNames().contains(QStringLiteral("网上查询 00003|127.0.0.1|ended")));
    }

    void idleLoginsEnd()
    {
        const std::string s = login(QStringLiteral("3"), kPassword3);
        m_skew += 29 * 60;
        QCOMPARE(get("/today", s)->status, 200); // still in use: the idle time starts again
        m_skew += 29 * 60;
        QCOMPARE(get("/goods", s)->status, 200);
        // After 29 + 29 = 58 minutes the login still worked, since each request restarted the idle
        // time. Now 31 minutes pass without one, and the page must name the 30-minute limit as the
        // reason.
        m_skew += 31 * 60;
        const auto r = get("/today", s);
        QCOMPARE(r->status, 401);
        QVERIFY(body(r).contains(QStringLiteral("30 分钟")));
        QVERIFY(logNames().contains(QStringLiteral("网上查询 00003|127.0.0.1|ended")));
    }
};

// The include that follows is needed because a class with Q_OBJECT is defined in this source file:
// its generated meta-object code has to be compiled here, after the class.
TESSELLA_TEST_MAIN(TestPortal)
#include "tst_portal.moc"
