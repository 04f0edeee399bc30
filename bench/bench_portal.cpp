// The merchants' web pages over a million sale lines of two years and 1,000
// merchants (two grids each), on both engines:
//  - every merchant's month of lines rendered as the 销售查询 page, against
//    the engine's own time for the bare statements that produce its figures
//    (merchant, leases, per grid the sale lines and the counters). Target 1.5x;
//    a miss fails the run.
//  - a bounded load test over HTTPS on loopback: 50 merchants log in and make
//    200 requests each (month page, goods, leases, today), all of which must
//    answer 200; latency percentiles are printed.
//  - through all of it 16 slow clients are held open from another address
//    (8 over TLS sending a header byte every 3 s, 8 TCP ones that never send
//    a TLS hello; each comes back when cut off): a merchant's login (form and
//    password) alone beside them must take under 1 s every time.
//
//   bench_portal [rows]   bench/run.sh portal builds the benchmark and
//                         starts a PostgreSQL server for the second run
#include "barestepping.h"
#include "benchmeasure.h"
#include "data/identifiers.h"
#include "data/schema.h"
#include "data/webpassword.h"
#include "merchants/statement.h"
#include "portal/pages.h"
#include "portal/portalserver.h"
#include "portal/portalstore.h"
#include "storegen.h"
#include <QProcess>
#include <QTcpServer>
#include <algorithm>
#include <atomic>
#include <arpa/inet.h>
#include <csignal>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <semaphore>
#include <sys/socket.h>
#include <unistd.h>
#include <thread>

namespace {

constexpr int kMerchants = 1000;
constexpr int kClients = 50;
constexpr int kRequests = 200;

struct Period {
    QDate from, to;
};

qint64 pages(Db& db, const Period& p)
{
    qint64 bytes = 0;
    const Pages::SalesAsked asked{p.from.toString(QStringLiteral("yyyy-MM-dd")), p.to.toString(QStringLiteral("yyyy-MM-dd")), {}};
    for (int m = 1; m <= kMerchants; ++m) {
        const std::optional<Statement::Sheet> s = Statement::load(db, m, p.from, p.to);
        const Html::Viewer v{Ids::merchantText(m) + QLatin1Char(' ') + s->name, QStringLiteral("0123456789abcdef")};
        bytes += Pages::sales(v, *s, asked).size();
    }
    return bytes;
}

qint64 bareStatements(Db& db, const Period& p)
{
    BareStepping s;
    const Ids::TicketRange tickets = Ids::ticketRange(p.from, p.to);
    for (int m = 1; m <= kMerchants; ++m) {
        db.forEachRow(QStringLiteral("SELECT \"name\", email FROM client WHERE id = ?"), {m}, s);
        const ResultSet hire = db.query(QStringLiteral("SELECT grid_id, in_date, out_date, rent, payed FROM hire"
                                                       " WHERE client_id = ? ORDER BY grid_id"),
                                        {m});
        db.forEachRow(Statement::keptGridsSql(), {m, tickets.first, tickets.last}, s);
        for (int i = 0; i < hire.rowCount(); ++i) {
            const Ids::GoodsRange range = Ids::goodsOfGrid(hire.integer(i, 0));
            db.forEachRow(Statement::linesSql(), Statement::linesParams(m, hire.integer(i, 0), true, tickets), s);
            db.forEachRow(Statement::countersSql(), {range.first, range.last}, s);
        }
    }
    return s.rows;
}

QString certificate(const QString& dir)
{
    QProcess p;
    p.start(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
             QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), dir + QStringLiteral("/key.pem"),
             QStringLiteral("-out"), dir + QStringLiteral("/cert.pem"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
             QStringLiteral("/CN=localhost"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    p.waitForFinished(60000);
    return dir + QStringLiteral("/cert.pem");
}

// Clients that hold connections and send next to nothing, from 127.0.0.9.
class SlowClients {
public:
    SlowClients(int port, int tls, int silent)
    {
        for (int i = 0; i < tls + silent; ++i)
            m_threads.emplace_back([this, port, useTls = i < tls] { hold(port, useTls); });
    }
    ~SlowClients()
    {
        m_stop = true;
        for (std::thread& t : m_threads)
            t.join();
    }
    int connections() const { return m_connections; }

private:
    int connect(int port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in from{}, to{};
        from.sin_family = to.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.9", &from.sin_addr);
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        to.sin_port = htons(quint16(port));
        if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0
            || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            ::close(fd);
            return -1;
        }
        ++m_connections;
        return fd;
    }
    // Waits `ms`; false when the service closed the connection or the run
    // ends. What the service sends meanwhile (a TLS session ticket, an
    // answer) stays unread: it must not shorten the wait.
    bool idle(int fd, int ms)
    {
        for (int waited = 0; waited < ms && !m_stop; waited += 100) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            char byte;
            const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                return false;
        }
        return !m_stop;
    }
    void hold(int port, bool tls)
    {
        SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
        const std::string head = "GET /login HTTP/1.1\r\nHost: localhost\r\nX-Slow: " + std::string(8000, 'a');
        while (!m_stop) {
            const int fd = connect(port);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            if (!tls) {
                while (idle(fd, 1000)) {
                }
            } else {
                SSL* ssl = SSL_new(ctx);
                SSL_set_fd(ssl, fd);
                if (SSL_connect(ssl) == 1)
                    for (size_t i = 0; SSL_write(ssl, head.data() + i % head.size(), 1) == 1 && idle(fd, 3000); ++i) {
                    }
                SSL_free(ssl);
            }
            ::close(fd);
        }
        SSL_CTX_free(ctx);
    }

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::vector<std::thread> m_threads;
};

// A merchant's login alone, form and password, in milliseconds; -1 when it
// fails.
qint64 loginMs(int port, const std::string& ca)
{
    QElapsedTimer t;
    t.start();
    httplib::SSLClient c("127.0.0.1", port);
    c.set_ca_cert_path(ca.c_str());
    c.enable_server_certificate_verification(true);
    c.set_read_timeout(30);
    c.set_connection_timeout(30);
    const auto form = c.Get("/login");
    if (!form || form->status != 200)
        return -1;
    const std::string setCookie = form->get_header_value("Set-Cookie");
    const std::string loginCookie = setCookie.substr(0, setCookie.find(';'));
    const std::string csrf = loginCookie.substr(loginCookie.find('=') + 1);
    const auto in = c.Post("/login", {{"Cookie", loginCookie}},
                           httplib::Params{{"csrf", csrf}, {"number", "1"}, {"password", "bench-password"}});
    return in && in->status == 303 ? t.elapsed() : -1;
}

// One merchant's session: log in, then the requests; latencies in microseconds.
struct ClientRun {
    std::vector<qint64> micros;
    int errors = 0;
    QString firstError;
};

// The service counts tries being checked against their address, and all
// clients here share one: a few log in at a time, as from one shop's network.
std::counting_semaphore<4> g_loggingIn{4};

void oneClient(int port, const std::string& ca, int merchant, const Period& month, ClientRun& out)
{
    httplib::SSLClient c("127.0.0.1", port);
    c.set_ca_cert_path(ca.c_str());
    c.enable_server_certificate_verification(true);
    c.set_read_timeout(120);
    c.set_connection_timeout(120);
    c.set_keep_alive(true);
    const auto fail = [&](const QString& why) {
        ++out.errors;
        if (out.firstError.isEmpty())
            out.firstError = why;
    };
    g_loggingIn.acquire();
    const auto form = c.Get("/login");
    if (!form || form->status != 200) {
        g_loggingIn.release();
        return fail(QStringLiteral("login form: %1").arg(form ? form->status : int(form.error())));
    }
    const std::string setCookie = form->get_header_value("Set-Cookie");
    const std::string loginCookie = setCookie.substr(0, setCookie.find(';'));
    const std::string csrf = loginCookie.substr(loginCookie.find('=') + 1);
    const auto in = c.Post("/login", {{"Cookie", loginCookie}},
                           httplib::Params{{"csrf", csrf}, {"number", std::to_string(merchant)}, {"password", "bench-password"}});
    g_loggingIn.release();
    if (!in || in->status != 303)
        return fail(QStringLiteral("login: %1").arg(in ? in->status : int(in.error())));
    std::string session;
    for (size_t i = 0; i < in->get_header_value_count("Set-Cookie"); ++i) {
        const std::string v = in->get_header_value("Set-Cookie", i);
        if (v.find("Max-Age=0") == std::string::npos)
            session = v.substr(0, v.find(';'));
    }
    const std::string monthQuery = "/sales?from=" + month.from.toString(QStringLiteral("yyyy-MM-dd")).toStdString()
        + "&to=" + month.to.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    const std::string paths[] = {monthQuery, "/goods", "/leases", "/today"};
    for (int i = 0; i < kRequests; ++i) {
        QElapsedTimer t;
        t.start();
        const auto r = c.Get(paths[i % 4].c_str(), {{"Cookie", session}});
        out.micros.push_back(t.nsecsElapsed() / 1000);
        if (!r || r->status != 200)
            fail(QStringLiteral("%1: %2").arg(QString::fromStdString(paths[i % 4])).arg(r ? r->status : int(r.error())));
    }
}

bool loadTest(const std::function<std::unique_ptr<Db>()>& reader, const std::function<std::unique_ptr<Db>()>& writer, const Period& month)
{
    QTemporaryDir dir;
    const QString ca = certificate(dir.path());
    PortalStore store(reader, writer);
    PortalServer::Options o;
    o.settings.host = QStringLiteral("127.0.0.1");
    o.settings.port = 0;
    o.settings.cert = ca;
    o.settings.key = dir.filePath(QStringLiteral("key.pem"));
    o.settings.threads = 16;
    PortalServer server(store, o);
    QString error;
    if (!server.bind(&error)) {
        std::printf("  load test: cannot start: %s\n", qPrintable(error));
        return false;
    }
    server.start();
    // Logins one at a time, first alone (what this machine's password
    // hashing costs now), then beside the slow clients.
    const auto logins = [&](const char* what, const SlowClients* slow) {
        std::vector<qint64> ms;
        for (int i = 0; i < 10; ++i) {
            ms.push_back(loginMs(server.port(), ca.toStdString()));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        std::sort(ms.begin(), ms.end());
        const bool ok = ms.front() >= 0 && ms.back() < 1000;
        std::printf("  %s: login ms min %lld  median %lld  max %lld%s", what, static_cast<long long>(ms.front()),
                    static_cast<long long>(ms[ms.size() / 2]), static_cast<long long>(ms.back()), ok ? "" : "  MISSED (under 1 s)");
        if (slow)
            std::printf(" (%d slow connections so far)", slow->connections());
        std::printf("\n");
        return ok;
    };
    logins("alone", nullptr);
    bool loginsOk = true;
    {
        SlowClients slow(server.port(), 8, 8);
        std::this_thread::sleep_for(std::chrono::seconds(4)); // all of them connected and holding on
        loginsOk = logins("beside 16 slow clients", &slow);
    }
    logins("alone again", nullptr);
    SlowClients slow(server.port(), 8, 8);
    std::vector<ClientRun> runs(kClients);
    std::vector<std::thread> clients;
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back(oneClient, server.port(), ca.toStdString(), i + 1, month, std::ref(runs[size_t(i)]));
    for (std::thread& t : clients)
        t.join();
    const qint64 ms = total.elapsed();
    server.stop();
    std::vector<qint64> all;
    int errors = 0;
    QString firstError;
    for (const ClientRun& r : runs) {
        all.insert(all.end(), r.micros.begin(), r.micros.end());
        errors += r.errors;
        if (firstError.isEmpty())
            firstError = r.firstError;
    }
    std::sort(all.begin(), all.end());
    const auto pct = [&](double p) { return all.empty() ? 0.0 : double(all[std::min(all.size() - 1, size_t(p * double(all.size())))]) / 1000.0; };
    std::printf("  load test: %d clients x %d requests over HTTPS: %zu answered in %lld ms (%.0f/s), %d errors%s%s\n", kClients,
                kRequests, all.size(), static_cast<long long>(ms), ms > 0 ? double(all.size()) * 1000.0 / double(ms) : 0.0, errors,
                firstError.isEmpty() ? "" : ", first: ", qPrintable(firstError));
    std::printf("  latency ms: p50 %.1f  p90 %.1f  p99 %.1f  max %.1f\n", pct(0.50), pct(0.90), pct(0.99), pct(1.0));
    return loginsOk && errors == 0 && all.size() == size_t(kClients) * kRequests;
}

bool run(std::unique_ptr<Db> store, const char* engine, int rows, const std::function<std::unique_ptr<Db>()>& reader,
         const std::function<std::unique_ptr<Db>()>& writer)
{
    StoreGen::Sizes s;
    s.days = 730;
    s.linesPerTicket = 2;
    s.ticketsPerDay = qBound(1, rows / (s.days * s.linesPerTicket), Ids::kMaxSerial);
    s.grids = 2 * kMerchants;
    s.goods = 20000;
    std::printf("%s, %lld sale lines over %d days, %d merchants\n", engine, static_cast<long long>(s.lines()), s.days, kMerchants);
    Schema::createStore(*store, QStringLiteral("x"));
    Db& db = *store;
    StoreGen::fill(db, s);
    for (int m = 1; m <= kClients; ++m)
        WebPassword::set(db, m, QStringLiteral("bench-password"));

    const QDate month = s.lastDay.addMonths(-1);
    const Period p{QDate(month.year(), month.month(), 1), QDate(month.year(), month.month(), month.daysInMonth())};
    auto r = reader();
    const qint64 shown = fastestMs(2, [&] { pages(*r, p); });
    const qint64 bare = fastestMs(2, [&] { bareStatements(*r, p); });
    bool ok = check("month pages (1,000 merchants)", double(shown), double(bare), 1.5);
    std::printf("  per page %.2f ms\n", double(shown) / kMerchants);
    ok &= loadTest(reader, writer, p);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    pinLocalTimeZone();
    std::signal(SIGPIPE, SIG_IGN); // the slow clients write to connections the service has cut
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.mdb"));
    bool ok = run(std::make_unique<SqlCipherDb>(file, kBenchKey, true), "embedded engine (SQLCipher)", rows,
                  [file] { return std::unique_ptr<Db>(SqlCipherDb::openReadOnly(file, kBenchKey)); },
                  [file] { return std::unique_ptr<Db>(std::make_unique<SqlCipherDb>(file, kBenchKey)); });
    if (auto server = freshBenchServerStore(QStringLiteral("bench_portal"), "bench/run.sh portal"))
        ok &= run(std::move(server), "server (PostgreSQL)", rows, [] { return readOnlyBenchServer(QStringLiteral("bench_portal")); },
                  [] { return connectBenchServer(QStringLiteral("bench_portal")); });
    return ok ? 0 : 1;
}
