/*
 * Serves the merchants' pages over HTTP or HTTPS. bind() builds the server, registers the routes,
 * takes the port and starts the sweeping thread; start() then answers requests on another thread,
 * and stop() ends both. A private page first passes loggedIn(), then checks what the request asks
 * for, reads the store and hands the result to Pages. Helpers that return nothing or false have
 * already written the answer, so the caller just returns. Sessions and the login throttle are
 * shared by the handlers, and the sweeping thread ends idle sessions.
 */
#include "portal/portalserver.h"
#include "data/dberror.h"
#include "data/identifiers.h"
#include "data/loginrecord.h"
#include "data/webpassword.h"
#include "portal/guardedserver.h"
#include "portal/html.h"
#include "portal/merchantgoods.h"
#include "portal/pages.h"
#include "portal/portalstore.h"
#include "portal/requestcheck.h"
#include "portal/sessions.h"
#include "portal/throttle.h"
#include <QHostAddress>
#include <condition_variable>
#include <cstdio>
#include <httplib.h>
#include <openssl/ssl.h>
#include <semaphore>
#include <sodium.h>
#include <chrono>
#include <thread>

namespace {

using httplib::Request;
using httplib::Response;

// Scripts are not allowed at all, and styles come only from this server's own address, so a page
// must use the linked style sheet and no inline style or script. Forms may be sent only to this
// server.
constexpr const char* kCsp = "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; "
                             "frame-ancestors 'none'; base-uri 'none'";
// TLS 1.2 suites with forward secrecy and authenticated encryption only, as
// current server guides have them (TLS 1.3's own suites all are).
constexpr const char* kTls12Suites = "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                                     "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                                     "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";
// Login forms and query strings are small; anything larger is refused unread.
constexpr size_t kMaxBody = 4096;

// The whole line goes out in one call, so that messages from several threads do not mix within a
// line.
void say(const QString& text)
{
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stderr);
}

void html(Response& res, int status, const QByteArray& body)
{
    res.status = status;
    res.set_content(body.constData(), size_t(body.size()), "text/html; charset=utf-8");
}

// A missing parameter and an empty one look the same to the callers.
std::string param(const Request& req, const char* name)
{
    return req.has_param(name) ? req.get_param_value(name) : std::string();
}

// Bytes that are not valid UTF-8 become replacement characters and do not make the request fail.
QString qs(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Cuts the milliseconds off, so 10:15:30.874 becomes 10:15:30. The start of a login is cut before
// it is logged and kept in the session, so that the entry for its end is written with the same
// start.
QDateTime toSecond(const QDateTime& t)
{
    QDateTime s = t;
    s.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return s;
}

// Compares in a time that does not depend on where the texts differ; only their length can show.
// Empty texts are never equal, so a form without a token cannot match an empty value.
bool sameToken(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && !a.empty() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

// Holds all that the server's threads share. `stopping` is guarded by sweepMutex. Both threads
// must be joined before this is destroyed, because destroying a running std::thread ends the
// program.
struct PortalServer::Impl {
    PortalStore& store;
    Options opt;
    std::unique_ptr<GuardedServer> server;
    WebSessions sessions;
    LoginThrottle throttle;
    // Argon2id checks take 64 MiB and a tenth of a second each: two at a time.
    std::counting_semaphore<2> verifySlots{2};
    int port = 0;
    std::thread serving, sweeping;
    std::mutex sweepMutex;
    std::condition_variable sweepWake;
    bool stopping = false;

    Impl(PortalStore& s, Options o) : store(s), opt(std::move(o)) {}

    // Behind the proxy the browser's own connection is taken to be HTTPS, although this server
    // sees plain HTTP. On plain HTTP without a proxy the cookies go without Secure. The __Host-
    // names depend on this too: browsers accept that prefix only with Secure, Path=/ and no
    // Domain.
    bool secureCookies() const { return opt.settings.tls() || opt.settings.proxy; }
    std::string sessionCookie() const { return secureCookies() ? "__Host-tessella" : "tessella"; }
    std::string loginCookie() const { return secureCookies() ? "__Host-tessella-login" : "tessella-login"; }

    // Without Max-Age the cookie lasts until the browser drops it, while the real end of a login
    // is decided by the server. Removing a cookie needs the same name and path as setting it, so
    // both go through here.
    std::string cookieText(const std::string& name, const std::string& value, bool remove = false) const
    {
        std::string c = name + "=" + value + "; Path=/; HttpOnly; SameSite=Strict";
        if (secureCookies())
            c += "; Secure";
        if (remove)
            c += "; Max-Age=0";
        return c;
    }

    QDateTime now() const { return opt.now(); }

    // An address as one text for each address, whichever way it was written
    // (2001:DB8::1 and 2001:db8:0:0::1 alike; IPv4 as IPv4).
    static QString canonical(const QHostAddress& a)
    {
        // An IPv4 address mapped into IPv6 is turned back into plain IPv4, so a client counts as
        // the same one on either kind of socket.
        bool v4 = false;
        const quint32 ip4 = a.toIPv4Address(&v4);
        return v4 ? QHostAddress(ip4).toString() : a.toString();
    }

    // The client's address: the socket's, or behind the shop's own proxy the
    // entry it added, the last of all X-Forwarded-For lines (what comes
    // before is the client's own word).
    QString address(const Request& req) const
    {
        const size_t lines = req.get_header_value_count("X-Forwarded-For");
        if (opt.settings.proxy && lines > 0) {
            // The last header line is taken first and then the last entry in it: of the entries
            // "a, b" the result is b. An entry that is not an address is passed over, and the
            // socket's address is used.
            const QString list = qs(req.get_header_value("X-Forwarded-For", lines - 1));
            const QHostAddress last(list.section(QLatin1Char(','), -1).trimmed());
            if (!last.isNull())
                return canonical(last);
        }
        const QHostAddress socket(qs(req.remote_addr));
        return socket.isNull() ? qs(req.remote_addr) : canonical(socket);
    }

    // A DbError goes to stderr and stops here, so a log that cannot be written does not keep a
    // merchant from logging in or out.
    void writeLog(const std::function<void(Db&)>& f)
    {
        try {
            store.write(f);
        } catch (const DbError& e) {
            say(QStringLiteral("登录日志无法写入: %1").arg(e.text()));
        }
    }

    // The start time and the row number from the login tell the log which entry has ended. `at` is
    // the moment the login ended, which for an idle one is its last request and not the time it
    // was noticed.
    void ended(const WebSessions::Login& l, const QDateTime& at)
    {
        writeLog([&](Db& db) { LoginRecord::endWeb(db, l.merchantText, l.start, l.logRow, toSecond(at)); });
    }

    static Html::Viewer viewer(const WebSessions::Login& l)
    {
        return {l.merchantText + QLatin1Char(' ') + l.name, l.csrf};
    }

    // The login of a request to a private page; otherwise the answer is set
    // (to the login page, or why the cookie is no good) and nothing returned.
    std::optional<WebSessions::Login> loggedIn(const Request& req, Response& res)
    {
        // The checks go from cheap to costly: a missing cookie leads to the login page, a
        // malformed one gives 400, an unknown or ended session 401, and only then is the store
        // read to compare the password. The last three refusals with a bad session also remove the
        // cookie, so the browser does not send it again.
        const std::optional<std::string> token = RequestCheck::cookie(req.get_header_value("Cookie"), sessionCookie());
        if (!token) {
            res.set_redirect("/login", 303);
            return std::nullopt;
        }
        if (!WebSessions::wellFormed(*token)) {
            res.set_header("Set-Cookie", cookieText(sessionCookie(), "", true));
            html(res, 400, Html::message(QStringLiteral("登录信息无效"), QStringLiteral("登录信息无效, 请重新登录。"), nullptr));
            return std::nullopt;
        }
        std::optional<WebSessions::Login> idle;
        // touch() both looks the session up and marks it as used now. When the session has just
        // run out through idleness it is handed back in `idle`, so that its end can be logged.
        const std::optional<WebSessions::Login> l = sessions.touch(*token, now(), &idle);
        if (!l) {
            if (idle)
                ended(*idle, idle->lastSeen);
            res.set_header("Set-Cookie", cookieText(sessionCookie(), "", true));
            html(res, 401, Html::message(QStringLiteral("请重新登录"),
                                         QStringLiteral("登录已结束 (已退出, 超过 30 分钟没有操作, 或已登录 12 小时), 请重新登录。"),
                                         nullptr));
            return std::nullopt;
        }
        bool current = false;
        try {
            current = passwordUnchanged(*l);
        } catch (const DbError& e) {
            // When the store cannot be read the request gets 503, but the session and its cookie
            // stay, so the merchant can go on once the store answers again.
            unavailable(res, *l, e);
            return std::nullopt;
        }
        if (!current) {
            // close() tells whether this call ended the session. With two requests at the same
            // moment only the one that closed it writes the end to the log.
            if (sessions.close(*token))
                ended(*l, now());
            res.set_header("Set-Cookie", cookieText(sessionCookie(), "", true));
            html(res, 401, Html::message(QStringLiteral("请重新登录"),
                                         QStringLiteral("登录已结束 (网上查询密码已更改, 或商家资料已删除), 请重新登录。"), nullptr));
            return std::nullopt;
        }
        return l;
    }

    // True while the merchant's stored password is the one he logged in
    // with; a deleted merchant, or a password cleared or set anew, ends his
    // logins at their next request. Throws DbError.
    bool passwordUnchanged(const WebSessions::Login& l)
    {
        PortalStore::Reader db = store.reader();
        // The stamp is the stored hash as it was at login, so no password is needed for this
        // check. A merchant without a stored hash gives false.
        const std::optional<QString> hash = WebPassword::storedHash(*db, l.merchant);
        return hash && sameToken(hash->toStdString(), l.stamp.toStdString());
    }

    // The database's own message goes to stderr only; the page gives a general text. The viewer is
    // passed on, so the navigation stays and the merchant can try again from there.
    void unavailable(Response& res, const WebSessions::Login& l, const DbError& e)
    {
        say(QStringLiteral("网上查询无法读取数据库: %1").arg(e.text()));
        const Html::Viewer v = viewer(l);
        html(res, 503, Html::message(QStringLiteral("暂时无法查询"), QStringLiteral("暂时无法读取数据, 请稍后再试。"), &v));
    }

    void refuse(Response& res, int status, const WebSessions::Login& l, const QString& title, const QString& text)
    {
        const Html::Viewer v = viewer(l);
        html(res, status, Html::message(title, text, &v));
    }

    // The grid a request names: nothing asked, one of his, or an answer set.
    bool gridAsked(const Request& req, Response& res, const WebSessions::Login& l, const std::vector<qint64>& his,
                   std::optional<qint64>& grid)
    {
        // Returning true with `grid` still empty means all grids. Text that is not a usable number
        // gives 400, and a number outside `his` gives 404, so `his` must hold this merchant's own
        // grids.
        const std::string text = param(req, "grid");
        if (text.empty())
            return true;
        grid = RequestCheck::positive(text, 9);
        if (!grid) {
            refuse(res, 400, l, QStringLiteral("铺位编号无效"), QStringLiteral("铺位编号无效。"));
            return false;
        }
        if (std::find(his.begin(), his.end(), *grid) == his.end()) {
            refuse(res, 404, l, QStringLiteral("没有这个铺位"), QStringLiteral("您没有租用这个铺位。"));
            return false;
        }
        return true;
    }

    // The period a request names, or the month so far when it names none.
    std::optional<RequestCheck::Period> periodAsked(const Request& req, Response& res, const WebSessions::Login& l)
    {
        const std::string from = param(req, "from"), to = param(req, "to");
        // The default applies only when both dates are absent: on the 17th of a month it runs from
        // the 1st to the 17th. A single date goes on to RequestCheck::period() together with the
        // empty one.
        if (from.empty() && to.empty()) {
            const QDate today = now().date();
            return RequestCheck::Period{QDate(today.year(), today.month(), 1), today, {}};
        }
        const RequestCheck::Period p = RequestCheck::period(from, to);
        if (!p.error.isEmpty()) {
            refuse(res, 400, l, QStringLiteral("日期有误"), p.error);
            return std::nullopt;
        }
        return p;
    }

    // Gives the merchant's sheet, or nothing once a 404 or 503 has been written. The reader lives
    // only inside the try block, so it is given back before the caller builds a page or a PDF.
    std::optional<Statement::Sheet> sheet(Response& res, const WebSessions::Login& l, const QDate& from, const QDate& to)
    {
        try {
            PortalStore::Reader db = store.reader();
            std::optional<Statement::Sheet> s = Statement::load(*db, l.merchant, from, to);
            if (!s)
                refuse(res, 404, l, QStringLiteral("没有这个商家"), QStringLiteral("商家资料已不存在, 请与商场联系。"));
            return s;
        } catch (const DbError& e) {
            unavailable(res, l, e);
            return std::nullopt;
        }
    }

    // --- the pages -----------------------------------------------------------

    void loginForm(const Request& req, Response& res, const QString& number = {}, const QString& error = {}, int status = 200)
    {
        const std::optional<std::string> token = RequestCheck::cookie(req.get_header_value("Cookie"), sessionCookie());
        // Someone already logged in is sent straight to his sales. With an error to show, the form
        // must appear in any case, so the session is not looked at.
        if (error.isEmpty() && token && WebSessions::wellFormed(*token) && sessions.touch(*token, now())) {
            res.set_redirect("/today", 303);
            return;
        }
        // The same token goes into the login cookie and the hidden field, and login() accepts the
        // form only when both agree. Each new form replaces the cookie, so a login page left open
        // in another tab is answered with 403 and a new form.
        const std::string csrf = WebSessions::randomToken();
        res.set_header("Set-Cookie", cookieText(loginCookie(), csrf));
        html(res, status, Pages::login(qs(csrf), number, error));
    }

    void login(const Request& req, Response& res)
    {
        const std::optional<std::string> cookieToken = RequestCheck::cookie(req.get_header_value("Cookie"), loginCookie());
        // This comes before anything is counted or looked up, so a form posted from another site
        // does not use up tries for a merchant number.
        if (!cookieToken || !sameToken(*cookieToken, param(req, "csrf"))) {
            loginForm(req, res, {}, QStringLiteral("登录页已过期, 请重新输入。"), 403);
            return;
        }
        const QString typed = qs(param(req, "number")).trimmed();
        const QString password = qs(param(req, "password"));
        const std::optional<qint64> merchant = RequestCheck::positive(typed.toStdString(), 9);
        // The throttle and the log use the number in its standard form, so 7 and 00007 count as
        // one merchant. Text that is not a number is cut to nine characters, which bounds what
        // gets stored under it.
        const QString merchantText = merchant ? Ids::merchantText(*merchant) : typed.left(9);
        const QString from = address(req);
        const QDateTime at = toSecond(now());
        // The throttle is asked before the store is read and the password checked, so a locked
        // number or address costs neither. An allowed attempt must later be reported back with
        // failed(), succeeded() or notChecked().
        const LoginThrottle::Verdict v = throttle.attempt(merchantText, from, at);
        if (v.kind != LoginThrottle::Verdict::Allowed) {
            res.set_header("Retry-After", std::to_string(v.seconds));
            // Rounds up to whole minutes, so the wait shown is never too short: 60 seconds give 1
            // and 61 give 2.
            const qint64 minutes = (v.seconds + 59) / 60;
            const QString why = v.kind == LoginThrottle::Verdict::Locked
                ? QStringLiteral("密码错误次数过多, 该商家编号在此地址已被锁定, 请 %1 分钟后再试。").arg(minutes)
                : v.kind == LoginThrottle::Verdict::AddressLocked
                ? QStringLiteral("此地址登录失败次数过多, 已被锁定, 请 %1 分钟后再试。").arg(minutes)
                : QStringLiteral("尝试次数过多, 请 %1 秒后再试。").arg(v.seconds);
            loginForm(req, res, typed, why, 429);
            return;
        }
        // Stays empty when the text is no number, the merchant has no stored password or the
        // merchant is gone. These cases lead to the same answer as a wrong password.
        std::optional<QString> hash;
        QString name;
        try {
            PortalStore::Reader db = store.reader();
            if (merchant) {
                hash = WebPassword::storedHash(*db, *merchant);
                const ResultSet r = db->query(QStringLiteral("SELECT \"name\" FROM client WHERE id = ?"), {*merchant});
                // A hash whose merchant no longer exists in the client table must not let anyone
                // in.
                if (r.isEmpty())
                    hash.reset();
                else
                    name = r.displayText(0, 0);
            }
        } catch (const DbError& e) {
            say(QStringLiteral("网上查询无法读取数据库: %1").arg(e.text()));
            // No password was compared, so the throttle is told that the attempt it allowed ended
            // without a check.
            throttle.notChecked(merchantText, from);
            loginForm(req, res, typed, QStringLiteral("暂时无法登录, 请稍后再试。"), 503);
            return;
        }
        bool ok = false;
        {
            // At most two checks run at once, and further logins wait here. At 64 MiB each, the
            // checks then take about 128 MiB however many threads serve requests.
            verifySlots.acquire();
            // A password over the limit or a merchant without a hash still takes its turn in a
            // slot, but `ok` stays false. The text is cut first, so a long input does not add
            // work.
            if (password.size() > WebPassword::kMaxLength || !hash)
                WebPassword::verifyNothing(password.left(WebPassword::kMaxLength));
            else
                ok = WebPassword::verify(password, *hash);
            verifySlots.release();
        }
        if (!ok) {
            // failed() says whether this failure brought on a lock. The log then gets a second
            // entry with the same time, written in the same call as the first.
            const bool locked = throttle.failed(merchantText, from, at);
            writeLog([&](Db& db) {
                LoginRecord::appendWeb(db, merchantText, LoginRecord::WebEvent::Failed, at, from);
                if (locked)
                    LoginRecord::appendWeb(db, merchantText, LoginRecord::WebEvent::Locked, at, from);
            });
            // The text does not tell an unknown number from a wrong password.
            loginForm(req, res, typed, QStringLiteral("商家编号或密码错误。"), 401);
            return;
        }
        throttle.succeeded(merchantText, from);
        WebSessions::Login l;
        l.merchant = *merchant;
        l.merchantText = merchantText;
        l.name = name;
        l.start = at;
        l.lastSeen = at;
        // This token belongs to the session and guards the logout form. It is separate from the
        // one in the login cookie, which is removed below.
        l.csrf = qs(WebSessions::randomToken());
        // loggedIn() compares this with the stored hash at each request, so a changed password
        // ends the session.
        l.stamp = *hash;
        // Must run before open(), because the session has to carry the row number that ended()
        // needs later. If the log cannot be written, the login goes on without a row number from
        // the log.
        writeLog([&](Db& db) { l.logRow = LoginRecord::appendWeb(db, merchantText, LoginRecord::WebEvent::Login, at, from); });
        // The session token is given out only after the password was accepted, so no cookie value
        // from before the login carries over.
        const std::string token = sessions.open(l);
        res.set_header("Set-Cookie", cookieText(sessionCookie(), token));
        // set_header() adds a header and does not replace one of the same name, so both cookies
        // reach the browser.
        res.set_header("Set-Cookie", cookieText(loginCookie(), "", true));
        // A 303 makes the browser fetch the next page with GET, so reloading it does not send the
        // password again.
        res.set_redirect("/today", 303);
    }

    void logout(const Request& req, Response& res)
    {
        const std::optional<WebSessions::Login> l = loggedIn(req, res);
        if (!l)
            return;
        // Being logged in is not enough: the form must carry the session's token, so a link or
        // form on another site cannot log the merchant out.
        if (!sameToken(l->csrf.toStdString(), param(req, "csrf"))) {
            refuse(res, 403, *l, QStringLiteral("无法退出"), QStringLiteral("页面已过期, 请在本站页面上点 退出。"));
            return;
        }
        // loggedIn() returns the login but not its token, so the cookie is read again. As the end
        // is logged only if close() ended the session, two clicks do not log it twice.
        const std::optional<std::string> token = RequestCheck::cookie(req.get_header_value("Cookie"), sessionCookie());
        if (token && sessions.close(*token))
            ended(*l, now());
        res.set_header("Set-Cookie", cookieText(sessionCookie(), "", true));
        res.set_redirect("/login", 303);
    }

    void today(const Request& req, Response& res)
    {
        const auto l = loggedIn(req, res);
        if (!l)
            return;
        // The clock is read once, so both ends of the period are the same day even at midnight.
        const QDate day = now().date();
        if (const auto s = sheet(res, *l, day, day))
            html(res, 200, Pages::today(viewer(*l), *s));
    }

    void sales(const Request& req, Response& res)
    {
        const auto l = loggedIn(req, res);
        if (!l)
            return;
        const auto p = periodAsked(req, res, *l);
        if (!p)
            return;
        // The sheet is loaded for all grids, because it also supplies the list against which the
        // asked grid is checked. Pages::sales() then filters by grid.
        const auto s = sheet(res, *l, p->from, p->to);
        if (!s)
            return;
        std::vector<qint64> his;
        for (const Statement::GridPart& g : s->grids)
            his.push_back(g.grid);
        std::optional<qint64> grid;
        if (!gridAsked(req, res, *l, his, grid))
            return;
        // The dates go back into the form as they were understood, so the default period shows up
        // there as well.
        Pages::SalesAsked asked{p->from.toString(QStringLiteral("yyyy-MM-dd")), p->to.toString(QStringLiteral("yyyy-MM-dd")), grid};
        html(res, 200, Pages::sales(viewer(*l), *s, asked));
    }

    void goods(const Request& req, Response& res)
    {
        const auto l = loggedIn(req, res);
        if (!l)
            return;
        try {
            PortalStore::Reader db = store.reader();
            const std::vector<qint64> his = MerchantGoods::gridsOf(*db, l->merchant);
            std::optional<qint64> grid;
            if (!gridAsked(req, res, *l, his, grid))
                return;
            // The list is limited to the asked grid, but `his` is passed whole, so the choice
            // still offers the other grids.
            html(res, 200, Pages::goods(viewer(*l), MerchantGoods::of(*db, l->merchant, grid), his, grid));
        } catch (const DbError& e) {
            unavailable(res, *l, e);
        }
    }

    void leases(const Request& req, Response& res)
    {
        const auto l = loggedIn(req, res);
        if (!l)
            return;
        // Only the leases and settlement amounts of the sheet are shown, so a period of one day is
        // enough. The same day serves to count the days left.
        const QDate day = now().date();
        if (const auto s = sheet(res, *l, day, day))
            html(res, 200, Pages::leases(viewer(*l), *s, day));
    }

    void statementForm(const Request& req, Response& res)
    {
        const auto l = loggedIn(req, res);
        if (!l)
            return;
        const QDate day = now().date();
        // The form proposes the whole previous month. On 31 March, addMonths(-1) gives the last
        // day of February, of which only year and month are used, so `from` is 1 February; the day
        // before 1 March gives `to`.
        const QDate first = day.addMonths(-1);
        html(res, 200, Pages::statementForm(viewer(*l), QDate(first.year(), first.month(), 1).toString(QStringLiteral("yyyy-MM-dd")),
                                            QDate(day.year(), day.month(), 1).addDays(-1).toString(QStringLiteral("yyyy-MM-dd"))));
    }

    void statementPdf(const Request& req, Response& res)
    {
        const auto l = loggedIn(req, res);
        if (!l)
            return;
        // Unlike the sales page there is no default period here: missing dates go to the check as
        // empty text.
        const RequestCheck::Period p = RequestCheck::period(param(req, "from"), param(req, "to"));
        if (!p.error.isEmpty()) {
            refuse(res, 400, *l, QStringLiteral("日期有误"), p.error);
            return;
        }
        const auto s = sheet(res, *l, p.from, p.to);
        if (!s)
            return;
        QString error;
        // Runs on a request thread, so the function in `pdf` has to see to the right thread by
        // itself. Without such a function the result is empty and the request ends with 503.
        const QByteArray pdf = opt.pdf ? opt.pdf(*s, &error) : QByteArray();
        if (pdf.isEmpty()) {
            say(QStringLiteral("网上查询无法生成对账单: %1").arg(error));
            refuse(res, 503, *l, QStringLiteral("暂时无法生成对账单"), QStringLiteral("暂时无法生成对账单, 请稍后再试。"));
            return;
        }
        // The name consists of the merchant's number and digits for the dates, as in
        // statement-00007-yyyyMMdd-yyyyMMdd.pdf, so it can stand in the quoted header without
        // escaping.
        const std::string file = QStringLiteral("statement-%1-%2-%3.pdf")
                                     .arg(l->merchantText, p.from.toString(QStringLiteral("yyyyMMdd")),
                                          p.to.toString(QStringLiteral("yyyyMMdd")))
                                     .toStdString();
        res.set_header("Content-Disposition", "attachment; filename=\"" + file + "\"");
        res.set_content(pdf.constData(), size_t(pdf.size()), "application/pdf");
    }

    // --- wiring ----------------------------------------------------------------

    void routes()
    {
        httplib::Server& s = *server;
        using Page = void (Impl::*)(const Request&, Response&);
        // Registers a private page by its member function. loginForm() has further parameters and
        // so does not fit the Page type, which is why it gets its own lambdas below.
        const auto get = [&](const char* path, Page page) {
            s.Get(path, [this, page](const Request& req, Response& res) { (this->*page)(req, res); });
        };
        s.Get("/style.css", [](const Request&, Response& res) {
            res.set_content(Html::styleSheet().constData(), size_t(Html::styleSheet().size()), "text/css; charset=utf-8");
        });
        // The root shows the login form, which sends a merchant who is already logged in on to his
        // sales.
        s.Get("/", [this](const Request& req, Response& res) { loginForm(req, res); });
        s.Get("/login", [this](const Request& req, Response& res) { loginForm(req, res); });
        s.Post("/login", [this](const Request& req, Response& res) { login(req, res); });
        // Logging in and out change state, so they are accepted by POST only.
        s.Post("/logout", [this](const Request& req, Response& res) { logout(req, res); });
        get("/today", &Impl::today);
        get("/sales", &Impl::sales);
        get("/goods", &Impl::goods);
        get("/leases", &Impl::leases);
        get("/statement", &Impl::statementForm);
        get("/statement.pdf", &Impl::statementPdf);

        // These go with each answer. no-store keeps a merchant's figures out of the browser's
        // cache, where the next user of the device could find them.
        httplib::Headers headers{{"Content-Security-Policy", kCsp},
                                 {"X-Frame-Options", "DENY"},
                                 {"X-Content-Type-Options", "nosniff"},
                                 {"Referrer-Policy", "no-referrer"},
                                 {"Cache-Control", "no-store"}};
        // Sent only when this server does TLS itself. The age is 365 days of 86400 seconds.
        if (opt.settings.tls())
            headers.emplace("Strict-Transport-Security", "max-age=31536000");
        s.set_default_headers(headers);
        // httplib calls this for error statuses, including those the pages set themselves. An
        // answer that already has a body is left as it is; only bare errors, such as an unknown
        // path, get a page here.
        s.set_error_handler(httplib::Server::HandlerWithResponse([](const Request&, Response& res) {
            if (!res.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            const QString text = res.status == 404 ? QStringLiteral("没有这个页面。")
                : res.status == 413 || res.status == 414 ? QStringLiteral("请求过大。")
                : res.status == 405 ? QStringLiteral("不支持这种请求。")
                                    : QStringLiteral("请求无效。");
            html(res, res.status, Html::message(QStringLiteral("无法处理"), text, nullptr));
            return httplib::Server::HandlerResponse::Handled;
        }));
        // Catches what the handlers let through, which is anything other than the DbErrors they
        // deal with. A body already begun is dropped, and the page says nothing about the cause.
        s.set_exception_handler([](const Request&, Response& res, std::exception_ptr) {
            say(QStringLiteral("网上查询处理请求时出错"));
            res.body.clear();
            html(res, 500, Html::message(QStringLiteral("服务出错"), QStringLiteral("服务暂时出错, 请稍后再试。"), nullptr));
        });
        // The server's own refusals do not pass through the handlers above, so it gets a copy of
        // the headers for them.
        server->refusalHeaders = headers;
    }

    // The TLS settings of the service; null with *error when the
    // certificate and key cannot be used.
    SSL_CTX* tlsContext(QString* error) const
    {
        const std::string cert = opt.settings.cert.toStdString(), key = opt.settings.key.toStdString();
        // The calls below form one chain that stops at the first failure. Setting the options
        // returns a bit mask and not 1, hence the comma with true. The private key is checked
        // after the certificate because the check compares the two.
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        const bool ok = ctx && SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) == 1
            && (SSL_CTX_set_options(ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE), true)
            && SSL_CTX_set_cipher_list(ctx, kTls12Suites) == 1
            && SSL_CTX_use_certificate_chain_file(ctx, cert.c_str()) == 1
            && SSL_CTX_use_PrivateKey_file(ctx, key.c_str(), SSL_FILETYPE_PEM) == 1 && SSL_CTX_check_private_key(ctx) == 1;
        if (ok)
            return ctx;
        // Accepts null, so this also covers a context that could not be created.
        SSL_CTX_free(ctx);
        if (error)
            *error = QStringLiteral("无法使用证书 %1 和密钥 %2 (格式不对, 或两者不配套)").arg(opt.settings.cert, opt.settings.key);
        return nullptr;
    }

    bool makeServer(QString* error)
    {
        // A null context makes the server speak plain HTTP.
        SSL_CTX* tls = nullptr;
        if (opt.settings.tls() && !(tls = tlsContext(error)))
            return false;
        GuardedServer::Limits limits;
        limits.handlers = opt.settings.threads;
        limits.maxBody = kMaxBody;
        // Behind the shop's proxy every connection comes from the proxy.
        limits.perAddress = opt.settings.proxy ? 0 : limits.perAddress;
        // The function turns a refusal's status into a finished page. It captures nothing, as it
        // can be called for connections that never became a request.
        server = std::make_unique<GuardedServer>(limits, tls, [](int status) {
            const QString text = status == 408 ? QStringLiteral("请求发送过慢, 连接已关闭。")
                : status == 431 || status == 414 ? QStringLiteral("请求过大。")
                                               : QStringLiteral("不支持这种请求。");
            return Html::message(QStringLiteral("无法处理"), text, nullptr).toStdString();
        });
        return true;
    }

    // Wakes every 30 seconds to end idle sessions even if their cookies are never sent again. An
    // early wake-up only means an early sweep.
    void sweepLoop()
    {
        std::unique_lock lock(sweepMutex);
        while (!stopping) {
            sweepWake.wait_for(lock, std::chrono::seconds(30));
            if (stopping)
                break;
            // The lock is released while sessions are swept and logged, so stop() need not wait
            // for the database to set its flag. A notification sent during that time is missed,
            // but the loop checks `stopping` again under the lock before it waits.
            lock.unlock();
            // The time of the last request is logged as the end, not the time of the sweep, which
            // can be later.
            for (const WebSessions::Login& l : sessions.sweep(now()))
                ended(l, l.lastSeen);
            lock.lock();
        }
    }
};

// Only keeps the store and options; nothing listens until bind(). The store is held by reference
// and must outlive the server.
PortalServer::PortalServer(PortalStore& store, Options options) : d(std::make_unique<Impl>(store, std::move(options))) {}

// Both threads use the Impl, so they have to be joined before it goes.
PortalServer::~PortalServer() { stop(); }

const char* PortalServer::contentSecurityPolicy() { return kCsp; }

bool PortalServer::bind(QString* error)
{
    if (!d->makeServer(error))
        return false;
    // The routes need the server made just above, and they must be complete before it starts to
    // listen.
    d->routes();
    const std::string host = d->opt.settings.host.toStdString();
    // Port 0 asks the system for a free port, and the one it chose is kept for port(). If a fixed
    // port cannot be taken, `port` stays 0, which the check below reads as failure.
    if (d->opt.settings.port == 0) {
        d->port = d->server->bind_to_any_port(host);
    } else if (d->server->bind_to_port(host, d->opt.settings.port)) {
        d->port = d->opt.settings.port;
    }
    if (d->port > 0 && !d->server->widenBacklog())
        d->port = 0;
    if (d->port <= 0) {
        if (error)
            *error = QStringLiteral("无法监听 %1:%2 (地址不可用或端口已被占用)").arg(d->opt.settings.host).arg(d->opt.settings.port);
        return false;
    }
    // Started only after the port is secured, so a failed bind() leaves no thread behind.
    d->sweeping = std::thread([this] { d->sweepLoop(); });
    return true;
}

int PortalServer::port() const { return d->port; }

// Blocks until the server is halted. bind() must have succeeded before, since it creates the
// server.
void PortalServer::run() { d->server->listen_after_bind(); }

void PortalServer::start()
{
    // After this the caller waits in steps of a millisecond, for about five seconds at most, until
    // the loop reports that it runs.
    d->serving = std::thread([this] { run(); });
    // The server only hears a stop once its loop runs: a stop that came
    // first would leave the loop listening for ever, and stop() waiting.
    for (int i = 0; i < 5000 && !d->server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void PortalServer::stop()
{
    {
        // The flag is set under the mutex, so the sweeping thread cannot check it, find it false
        // and then miss the notification just before it starts to wait.
        const std::lock_guard lock(d->sweepMutex);
        d->stopping = true;
    }
    d->sweepWake.notify_all();
    // There is no server when bind() was never called. The joinable() checks below likewise pass
    // over threads that were never started or are already joined, as when the destructor calls
    // this after an explicit stop.
    if (d->server)
        d->server->halt();
    if (d->serving.joinable())
        d->serving.join();
    if (d->sweeping.joinable())
        d->sweeping.join();
}
