/*
 * Runs each accepted connection on its own thread, reads requests whole under deadlines, and only
 * then lets the HTTP library parse and answer them. process_and_close_socket drives this: it
 * counts the address, does the handshake, loops over readRequest, takes a handler slot and gives
 * process_request a RequestStream that works in memory. Channel does the waiting on the socket and
 * watches the stopping flag. Slots and address counts live in Shared, each under its own mutex,
 * and are given back by destructors, so early returns keep the counts right.
 */
#include "portal/guardedserver.h"
#include <arpa/inet.h>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

// Steady time, so setting the system clock neither shortens nor lengthens a deadline.
Deadline after(int millis) { return Clock::now() + std::chrono::milliseconds(millis); }

// The cheap threads connections wait on; at the limit the accepting loop
// waits too, and new connections stay in the kernel's backlog.
class ConnectionThreads : public httplib::TaskQueue {
public:
    // Must be at least 1, or enqueue would wait for ever.
    explicit ConnectionThreads(int most) : m_most(most) {}
    void enqueue(std::function<void()> fn) override
    {
        std::unique_lock lock(m_mutex);
        // Blocks the caller, which is the accepting loop, until a running connection ends. The
        // count goes up before the thread starts, so shutdown cannot see zero while a connection
        // is about to begin.
        m_changed.wait(lock, [&] { return m_running < m_most; });
        ++m_running;
        // Nobody joins the thread; m_running is the only record that it still uses this object.
        std::thread([this, fn = std::move(fn)] {
            fn();
            const std::lock_guard done(m_mutex);
            --m_running;
            // Notified with the lock still held: shutdown cannot return, and the queue cannot be
            // deleted, before this call is through.
            m_changed.notify_all();
        }).detach();
    }
    void shutdown() override
    {
        // Returns once the last connection has ended, which is soon only if the stopping flag
        // breaks off their waits.
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_running == 0; });
    }

private:
    const int m_most;
    int m_running = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

} // namespace

// What the connection threads have in common. The stopping flag is atomic because Channel reads it
// without a lock.
struct GuardedServer::Shared {
    Limits limits;
    SSL_CTX* tls = nullptr;
    std::function<std::string(int)> refusal;
    std::atomic<bool> stopping{false};

    std::mutex slotMutex;
    std::condition_variable slotFreed;
    int freeSlots = 0;

    std::mutex shareMutex;
    // Holds only addresses with open connections; an entry is erased when its count returns to
    // zero, so the map does not grow with every client ever seen.
    std::unordered_map<std::string, int> perAddress;
};

namespace {

// One connection's socket, plain or TLS, read and written without blocking
// and never past a deadline.
class Channel {
public:
    // TimedOut also stands for a wait broken off by a stopping service or a failed poll; Ended is
    // a closed connection or a read error.
    enum class Got { Bytes, TimedOut, Ended };

    // Takes over the socket, which the destructor closes; the flag is kept by reference and must
    // outlive the channel.
    Channel(int fd, const std::atomic<bool>& stopping) : m_fd(fd), m_stopping(stopping) {}
    ~Channel()
    {
        if (m_ssl) {
            // OpenSSL allows a shutdown only after a finished handshake. SSL_free does not close a
            // socket given by SSL_set_fd, so that is done separately afterwards.
            if (m_secured)
                SSL_shutdown(m_ssl); // a close_notify if it fits; never waits
            SSL_free(m_ssl);
        }
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
    }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    bool handshake(SSL_CTX* ctx, Deadline until)
    {
        // Once m_ssl is set, reads and writes go through TLS, so after a failed handshake the
        // channel is only good for destroying.
        m_ssl = SSL_new(ctx);
        if (!m_ssl || SSL_set_fd(m_ssl, m_fd) != 1)
            return false;
        for (;;) {
            // SSL_get_error also looks at the thread's error queue; an old entry left there would
            // make a harmless want-read look like a failure. The same holds before each read and
            // write.
            ERR_clear_error();
            const int r = SSL_accept(m_ssl);
            if (r == 1)
                return m_secured = true;
            if (!waitFor(SSL_get_error(m_ssl, r), until))
                return false;
        }
    }

    // Appends what arrives (some bytes) to `buffer`.
    Got readInto(std::string& buffer, Deadline until)
    {
        char chunk[4096];
        // Tries to read first and polls only when nothing is there: OpenSSL may already hold
        // decrypted bytes that poll on the socket would not report.
        for (;;) {
            ssize_t n;
            if (m_ssl) {
                ERR_clear_error();
                const int r = SSL_read(m_ssl, chunk, int(sizeof chunk));
                if (r > 0) {
                    buffer.append(chunk, size_t(r));
                    return Got::Bytes;
                }
                const int e = SSL_get_error(m_ssl, r);
                if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE)
                    return Got::Ended;
                // Waits for what OpenSSL asked for, since a TLS read may need the socket to be
                // writable first.
                if (!waitFor(e, until))
                    return Got::TimedOut;
                continue;
            }
            n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                buffer.append(chunk, size_t(n));
                return Got::Bytes;
            }
            // Zero is the peer's orderly close. An interrupted call is no error; it goes through
            // wait and is tried again.
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                return Got::Ended;
            if (!wait(POLLIN, until))
                return Got::TimedOut;
        }
    }

    // True means that the socket has taken all the bytes, not that the client has received them;
    // empty data succeeds at once.
    bool writeAll(const std::string& data, Deadline until)
    {
        size_t done = 0;
        while (done < data.size()) {
            const size_t left = data.size() - done;
            if (m_ssl) {
                ERR_clear_error();
                // The cap of 1048576 bytes keeps the length within int. After a want-read or
                // want-write, done is unchanged, so the next call repeats the same pointer and
                // length, as OpenSSL requires of a retry.
                const int r = SSL_write(m_ssl, data.data() + done, int(std::min<size_t>(left, 1 << 20)));
                if (r > 0) {
                    done += size_t(r);
                    continue;
                }
                if (!waitFor(SSL_get_error(m_ssl, r), until))
                    return false;
                continue;
            }
            // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of
            // SIGPIPE.
            const ssize_t n = ::send(m_fd, data.data() + done, left, MSG_NOSIGNAL);
            if (n > 0) {
                done += size_t(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return false;
            if (!wait(POLLOUT, until))
                return false;
        }
        return true;
    }

private:
    // What an SSL call wants before it can go on.
    bool waitFor(int sslError, Deadline until)
    {
        if (sslError == SSL_ERROR_WANT_READ)
            return wait(POLLIN, until);
        if (sslError == SSL_ERROR_WANT_WRITE)
            return wait(POLLOUT, until);
        // Any other code means that the TLS connection cannot go on, so callers give up.
        return false;
    }

    // In short steps, so a stopping service does not wait for a deadline.
    bool wait(short events, Deadline until)
    {
        for (;;) {
            if (m_stopping)
                return false;
            // Computed anew each round, so interrupted polls do not push the deadline back. Less
            // than a whole millisecond counts as over.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd p{m_fd, events, 0};
            // With 5000 ms left it polls for 200 ms at a time, so a stop is noticed after about
            // 200 ms at most.
            const int r = ::poll(&p, 1, int(std::min<long long>(left, 200)));
            // Also true when poll reports only an error or hang-up; the read or write that follows
            // then finds out which.
            if (r > 0)
                return true;
            if (r < 0 && errno != EINTR)
                return false;
        }
    }

    const int m_fd;
    const std::atomic<bool>& m_stopping;
    SSL* m_ssl = nullptr;
    bool m_secured = false;
};

// One request already read whole, handed to the library as its stream; the
// answer is kept to be written once the handler slot is free again.
class RequestStream : public httplib::Stream {
public:
    // Keeps references to the request and the answer, so both must outlive the stream. The socket
    // is used only to look up the local address.
    RequestStream(const std::string& request, std::string& answer, int fd, const std::string& address, int port)
        : m_request(request), m_answer(answer), m_fd(fd), m_address(address), m_port(port)
    {
    }
    bool is_readable() const override { return m_pos < m_request.size(); }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override
    {
        // Gives 0 once the request is used up, which the library sees as the end of the stream, so
        // a handler never waits for the network.
        const size_t n = std::min(size, m_request.size() - m_pos);
        std::copy_n(m_request.data() + m_pos, n, ptr);
        m_pos += n;
        return ssize_t(n);
    }
    ssize_t write(const char* ptr, size_t size) override
    {
        // Always takes everything, so a slow client cannot hold up a handler.
        m_answer.append(ptr, size);
        return ssize_t(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        ip = m_address;
        port = m_port;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        // If the lookup fails, ip and port stay as the caller passed them.
        sockaddr_storage local{};
        socklen_t len = sizeof local;
        if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &len) == 0) {
            ip = GuardedServer::addressText(local);
            port = ntohs(local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(local).sin6_port
                                                     : reinterpret_cast<sockaddr_in&>(local).sin_port);
        }
    }
    socket_t socket() const override { return m_fd; }

private:
    const std::string& m_request;
    std::string& m_answer;
    size_t m_pos = 0;
    const int m_fd;
    const std::string m_address;
    const int m_port;
};

// The longest request line the library takes.
constexpr size_t kMaxRequestLine = 8192;

// Starts as Ended, so a return before anything else is set closes the connection without an
// answer.
struct Incoming {
    enum Outcome { Whole, Ended, TooSlow, TooLarge, UriTooLong, NoLength } outcome = Ended;
    std::string request;
    bool closeAfter = false; // the rest of the connection is not read
};

// The name must be given in lower case, since only the line's letters are folded. The size test
// comes first so that the index of the colon lies inside the line.
bool sameName(std::string_view line, std::string_view name)
{
    if (line.size() <= name.size() || line[name.size()] != ':')
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != name[i])
            return false;
    return true;
}

// Expects a line that sameName has matched, so a colon is there. Lines are cut at the newline and
// still end in a carriage return, which is trimmed too: a value of " 42\r" gives "42".
std::string_view valueOf(std::string_view line)
{
    line.remove_prefix(line.find(':') + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

// The few facts of a head that decide how many bytes belong to the request; length counts only
// while lengthBad is false.
struct Framing {
    size_t length = 0;
    bool lengthBad = false;
    bool chunked = false;
    bool expectsContinue = false;
};

Framing framingOf(std::string_view head)
{
    Framing f;
    // Skips the request line, which is not a header.
    size_t pos = head.find('\n') + 1;
    while (pos < head.size()) {
        size_t end = head.find('\n', pos);
        if (end == std::string_view::npos)
            end = head.size();
        const std::string_view line = head.substr(pos, end - pos);
        if (sameName(line, "transfer-encoding")) {
            f.chunked = true;
        } else if (sameName(line, "content-length")) {
            const std::string_view v = valueOf(line);
            size_t n = 0;
            // At most 12 digits, so the value stays below 10^12 and cannot overflow a 64-bit
            // size_t.
            bool digits = !v.empty() && v.size() <= 12;
            for (const char c : v)
                digits = digits && c >= '0' && c <= '9';
            // For "42", n goes 0, 4, 42; for a value with anything but digits it ends at 0.
            for (const char c : v)
                n = digits ? n * 10 + size_t(c - '0') : 0;
            // Once bad, it stays bad. A length of 5 followed by one of 7 is bad, as it would leave
            // the end of the body open to two readings; 5 given twice is accepted.
            f.lengthBad = f.lengthBad || !digits || (f.length != 0 && f.length != n);
            f.length = n;
        } else if (sameName(line, "expect")) {
            f.expectsContinue = true;
        }
        pos = end + 1;
    }
    return f;
}

// Reads one whole request into in.request, keeping what follows in
// `pending`: its first byte by `firstByte`, its head by `headBy` (or within
// the head time of its first byte when headBy is not set), its body within
// the body time after the head.
Incoming readRequest(Channel& ch, std::string& pending, Deadline firstByte, std::optional<Deadline> headBy,
                     const GuardedServer::Limits& limits)
{
    Incoming in;
    // Bytes left from the previous read may already begin the next request; then there is no wait
    // for a first byte.
    if (pending.empty()) {
        const Channel::Got got = ch.readInto(pending, firstByte);
        if (got != Channel::Got::Bytes)
            return in; // an idle or silent connection just ends
    }
    const Deadline headDeadline = headBy ? *headBy : after(limits.headMillis);
    size_t headEnd = std::string::npos, scanned = 0;
    // Too large a head, told apart by its request line as the library would.
    const auto tooLarge = [&] {
        const size_t lineEnd = pending.find("\r\n");
        // No line end at all, or one beyond 8192 bytes, leads to 414; a shorter request line with
        // too many headers after it leads to 431.
        in.outcome = lineEnd == std::string::npos || lineEnd > kMaxRequestLine ? Incoming::UriTooLong : Incoming::TooLarge;
        return in;
    };
    while ((headEnd = pending.find("\r\n\r\n", scanned)) == std::string::npos) {
        // Tested before each read, so a head without an end makes the buffer grow past maxHead by
        // one chunk of 4096 bytes at most.
        if (pending.size() > limits.maxHead)
            return tooLarge();
        // Goes back three bytes because the blank line may be split between two reads: with 4096
        // bytes searched, the next search starts at 4093.
        scanned = pending.size() < 3 ? 0 : pending.size() - 3;
        const Channel::Got got = ch.readInto(pending, headDeadline);
        if (got == Channel::Got::TimedOut)
            in.outcome = Incoming::TooSlow;
        if (got != Channel::Got::Bytes)
            return in;
    }
    headEnd += 4;
    // The last read may have brought the end of a head that is already over the limit, which the
    // test in the loop does not see.
    if (headEnd > limits.maxHead)
        return tooLarge();
    const Framing f = framingOf(std::string_view(pending.data(), headEnd));
    // A chunked body does not tell its size beforehand, so it is refused instead of being read
    // whole.
    if (f.chunked) {
        in.outcome = Incoming::NoLength;
        return in;
    }
    const Deadline bodyDeadline = after(limits.bodyMillis);
    if (f.lengthBad || f.length > limits.maxBody) {
        // The library answers it (400, 413) from the head alone; what was
        // sent along is read and dropped first, up to a point, so that the
        // client is not cut off before it reads the answer.
        const size_t drain = headEnd + std::min<size_t>(f.length, 256 * 1024);
        while (pending.size() < drain && ch.readInto(pending, bodyDeadline) == Channel::Got::Bytes) {
        }
        in.request = pending.substr(0, headEnd);
        in.closeAfter = true;
        // Where the next request would begin is not known here, so the rest is dropped and
        // closeAfter ends the connection.
        pending.clear();
        in.outcome = Incoming::Whole;
        return in;
    }
    const size_t whole = headEnd + f.length;
    // The client may hold its body back until it gets this line; it is left out when the body has
    // already arrived.
    if (f.expectsContinue && pending.size() < whole && !ch.writeAll("HTTP/1.1 100 Continue\r\n\r\n", bodyDeadline))
        return in;
    while (pending.size() < whole) {
        const Channel::Got got = ch.readInto(pending, bodyDeadline);
        if (got == Channel::Got::TimedOut)
            in.outcome = Incoming::TooSlow;
        if (got != Channel::Got::Bytes)
            return in;
    }
    in.request = pending.substr(0, whole);
    // Only this request is removed: with 420 bytes pending and 300 taken, the other 120 begin the
    // next one.
    pending.erase(0, whole);
    in.outcome = Incoming::Whole;
    return in;
}

const char* reason(int status)
{
    switch (status) {
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    default: return "Service Unavailable";
    }
}

} // namespace

GuardedServer::GuardedServer(Limits limits, SSL_CTX* tls, std::function<std::string(int)> refusal)
    : d(std::make_shared<Shared>())
{
    d->limits = limits;
    d->tls = tls;
    d->refusal = std::move(refusal);
    // At least one slot, or each request would wait for ever in Slot.
    d->freeSlots = std::max(1, limits.handlers);
    // OpenSSL writes to its socket without MSG_NOSIGNAL: a client gone in
    // the middle of an answer must not end the service.
    std::signal(SIGPIPE, SIG_IGN);
    set_payload_max_length(limits.maxBody);
    set_keep_alive_max_count(size_t(limits.keepAliveRequests));
    // The library counts in whole seconds: 5000 ms becomes 5, and 999 ms, which would give 0,
    // becomes 1.
    set_keep_alive_timeout(std::max(1, limits.idleMillis / 1000));
    set_tcp_nodelay(true);
    // Never fewer threads than handler slots, or some slots could not be used; the defaults give
    // 512.
    const int most = std::max(limits.connections, limits.handlers);
    // The library owns and deletes the queue; the limit is captured by value, so the lambda does
    // not depend on this object.
    new_task_queue = [most] { return new ConnectionThreads(most); };
}

GuardedServer::~GuardedServer()
{
    if (d->tls)
        SSL_CTX_free(d->tls);
}

bool GuardedServer::widenBacklog()
{
    // Calling listen again on a listening socket just changes its backlog; false if there is no
    // socket yet or the call fails.
    const socket_t sock = svr_sock_;
    return sock != INVALID_SOCKET && ::listen(sock, d->limits.backlog) == 0;
}

void GuardedServer::halt()
{
    // Set before stop, so that connection threads leave their waits while the accepting loop, in
    // shutting the queue down, waits for them.
    d->stopping = true;
    stop();
}

std::string GuardedServer::addressText(const sockaddr_storage& peer)
{
    // Zeroed, so an unknown address family gives an empty text.
    char text[INET6_ADDRSTRLEN] = {};
    if (peer.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(peer);
        // A mapped address has its four IPv4 bytes at offset 12 of 16. Written as IPv4, a client
        // has the same key in perAddress whichever kind of socket took it.
        if (IN6_IS_ADDR_V4MAPPED(&a.sin6_addr))
            inet_ntop(AF_INET, a.sin6_addr.s6_addr + 12, text, sizeof text);
        else
            inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
    } else if (peer.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(peer).sin_addr, text, sizeof text);
    }
    return text;
}

bool GuardedServer::process_and_close_socket(socket_t sock)
{
    Shared& s = *d;
    // Taken before the handshake and used for the first head as well: of 5000 ms, a handshake of
    // 2000 leaves 3000 for the head.
    const Deadline headBy = after(s.limits.headMillis);
    // Zeroed, so if the peer cannot be looked up, the address is empty and the port 0.
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    ::getpeername(sock, reinterpret_cast<sockaddr*>(&peer), &len);
    const std::string address = addressText(peer);
    const int port = ntohs(peer.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(peer).sin6_port
                                                      : reinterpret_cast<sockaddr_in&>(peer).sin_port);
    ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
    const int on = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Owns the socket from here on, so each return below closes it.
    Channel ch(sock, s.stopping);

    // One address's share of the connections.
    struct Share {
        Shared& s;
        const std::string& address;
        // Stays false when the limit is off or the connection is turned away, so the destructor
        // gives back only what was counted.
        bool taken = false;
        ~Share()
        {
            if (!taken)
                return;
            const std::lock_guard lock(s.shareMutex);
            if (--s.perAddress[address] == 0)
                s.perAddress.erase(address);
        }
    } share{s, address};
    if (s.limits.perAddress > 0) {
        const std::lock_guard lock(s.shareMutex);
        int& open = s.perAddress[address];
        // With a limit of 64, the 65th connection from an address is closed without an answer,
        // before a handshake is spent on it.
        if (open >= s.limits.perAddress) {
            if (open == 0)
                s.perAddress.erase(address);
            return true;
        }
        ++open;
        share.taken = true;
    }

    if (s.tls && !ch.handshake(s.tls, headBy))
        return true;
    // Answers without the library and without a handler slot. Only a second is given for writing,
    // and the loop ends after it, as the Connection header announces.
    const auto refuse = [&](int status) {
        const std::string body = s.refusal ? s.refusal(status) : std::string();
        std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
        for (const auto& [name, value] : refusalHeaders)
            out += name + ": " + value + "\r\n";
        out += "Content-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(body.size())
            + "\r\nConnection: close\r\n\r\n" + body;
        ch.writeAll(out, after(1000));
    };
    // Outlives the single request, so bytes read beyond its end serve the next round.
    std::string pending;
    for (int served = 0; served < s.limits.keepAliveRequests && !s.stopping; ++served) {
        // The first request must arrive whole to the end of its head by headBy; a later one has
        // idleMillis for its first byte and headMillis from then on.
        const Incoming got = served == 0 ? readRequest(ch, pending, headBy, headBy, s.limits)
                                         : readRequest(ch, pending, after(s.limits.idleMillis), std::nullopt, s.limits);
        if (got.outcome == Incoming::Ended)
            break;
        if (got.outcome != Incoming::Whole) {
            refuse(got.outcome == Incoming::TooSlow      ? 408
                   : got.outcome == Incoming::TooLarge   ? 431
                   : got.outcome == Incoming::UriTooLong ? 414
                                                         : 411);
            break;
        }
        std::string answer;
        // Known before the request is handled, so the library can announce the close in its
        // answer; with 200 requests allowed, that is the one with served at 199.
        bool closed = got.closeAfter || served + 1 == s.limits.keepAliveRequests || s.stopping;
        {
            // One of the few handler slots, only while the request is handled.
            struct Slot {
                Shared& s;
                explicit Slot(Shared& shared) : s(shared)
                {
                    std::unique_lock lock(s.slotMutex);
                    // Has no deadline of its own; it ends when a running handler gives its slot
                    // back.
                    s.slotFreed.wait(lock, [&] { return s.freeSlots > 0; });
                    --s.freeSlots;
                }
                // Runs also when handling throws, so a slot is not lost. The lock is released
                // before the notify, so the woken thread need not wait for it.
                ~Slot()
                {
                    {
                        const std::lock_guard lock(s.slotMutex);
                        ++s.freeSlots;
                    }
                    s.slotFreed.notify_one();
                }
            } slot(s);
            RequestStream stream(got.request, answer, sock, address, port);
            bool clientCloses = false;
            // Parses the request and runs its handler; the answer only gathers in memory and is
            // written after this block has freed the slot.
            process_request(stream, closed, clientCloses, nullptr);
            closed = closed || clientCloses;
        }
        if (!ch.writeAll(answer, after(s.limits.writeMillis)) || closed)
            break;
    }
    return true;
}
