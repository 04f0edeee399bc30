/*
 * Relays bytes between a terminal and a PostgreSQL server on this machine, all from one background
 * thread that polls the listener and both sockets of each connection. Blocks from the terminal are
 * passed on first and then searched for COMMIT, so an armed drop takes effect once the message has
 * gone to the server. The tests steer the thread through atomic flags, and the destructor stops it
 * before closing the listener.
 */
#include "commitdropproxy.h"
#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// The simple-protocol message libpq sends for COMMIT: 'Q', length 11, text.
const char kCommit[] = "Q\0\0\0\x0b" "COMMIT";
// The length 11 counts four length bytes, six letters and the closing zero but not the Q, so the
// whole message is 12 bytes. The literal is split because the C would otherwise be read as part of
// the hex escape.
constexpr size_t kCommitSize = sizeof kCommit; // with the text's closing zero

bool holdsCommit(const char* data, size_t size)
{
    return size >= kCommitSize
        && std::search(data, data + size, kCommit, kCommit + kCommitSize) != data + size;
}

int connectTo(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// send may take just part of the data, so it is repeated for the rest. MSG_NOSIGNAL turns a closed
// peer into an error; without it SIGPIPE would end the test program.
bool sendAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

struct Pair {
    int client, server;
};

} // namespace

CommitDropProxy::CommitDropProxy(int serverPort) : m_serverPort(serverPort)
{
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Port 0 lets the system pick a free port, and getsockname reads it back for settings(). On
    // failure m_listener returns to -1, so isListening() is false and no thread starts.
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(m_listener, 16) != 0
        || getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(m_listener);
        m_listener = -1;
        return;
    }
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { serve(); });
}

CommitDropProxy::~CommitDropProxy()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        close(m_listener);
}

PgSettings CommitDropProxy::settings(PgSettings direct) const
{
    direct.host = QStringLiteral("127.0.0.1");
    direct.port = m_port;
    return direct;
}

void CommitDropProxy::serve()
{
    std::vector<Pair> pairs;
    char buffer[65536];
    while (!m_stop) {
        std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
        for (const Pair& p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
        }
        // The 50 ms limit lets an idle thread notice m_stop.
        if (poll(fds.data(), fds.size(), 50) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            const int client = accept(m_listener, nullptr, nullptr);
            // While refusing, a new connection is still accepted but closed at once.
            const int server = client >= 0 && !m_refusing ? connectTo(m_serverPort) : -1;
            if (server >= 0)
                pairs.push_back({client, server});
            else if (client >= 0)
                close(client);
        }
        std::vector<Pair> kept;
        for (size_t i = 0; i < pairs.size(); ++i) {
            const Pair p = pairs[i];
            bool open = true;
            if (fds[1 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = recv(p.client, buffer, sizeof buffer, 0);
                open = n > 0 && sendAll(p.server, buffer, n);
                if (open && m_armed && holdsCommit(buffer, size_t(n))) {
                    // The server commits and answers; the answer goes nowhere.
                    pollfd answer{p.server, POLLIN, 0};
                    if (poll(&answer, 1, 5000) > 0)
                        (void)recv(p.server, buffer, sizeof buffer, 0);
                    m_armed = false;
                    m_refusing = m_refuseAfterDrop.load();
                    // Counted last, so a test that sees dropped() rise finds the refusal already
                    // in force.
                    ++m_dropped;
                    open = false;
                }
            }
            if (open && (fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = recv(p.server, buffer, sizeof buffer, 0);
                open = n > 0 && sendAll(p.client, buffer, n);
            }
            if (open) {
                kept.push_back(p);
            } else {
                close(p.client);
                close(p.server);
            }
        }
        pairs.swap(kept);
    }
    for (const Pair& p : pairs) {
        close(p.client);
        close(p.server);
    }
}
