#pragma once
#include <httplib.h>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;

// cpp-httplib's server with the limits it lacks in front of it. The library
// gives each connection a worker for its whole life and times out each read
// alone, so a client sending a header byte now and then holds a worker for
// ever, and it sums no header size. Here each connection has a thread of its
// own, cheap while it waits, which reads a whole request (TLS handshake and
// head within a few seconds, the head at most 16 KB, the body within its
// own deadline) before the request takes one of the few handler slots; the
// answer is written after the slot is given back. One address holds at most
// its share of the connections; beyond all of them, new ones wait in the
// listen backlog.
class GuardedServer : public httplib::Server {
public:
    struct Limits {
        int handlers = 8;              // requests handled at once
        int connections = 512;         // connections open at once
        int perAddress = 64;           // of them from one address (0: no limit)
        int headMillis = 5000;         // handshake and head of a new connection; a later head after its first byte
        int bodyMillis = 10000;        // a body after its head
        int idleMillis = 5000;         // between requests on one connection
        int writeMillis = 10000;       // an answer
        size_t maxHead = 16 * 1024;
        size_t maxBody = 4096;
        int keepAliveRequests = 200;
        int backlog = 1024;
    };
    // `tls` (taken over, freed here) makes the connections TLS; null for plain
    // HTTP. `refusal` gives the HTML body of an answer the front gives itself
    // (408 too slow, 411 no length, 414 and 431 too large).
    GuardedServer(Limits limits, SSL_CTX* tls, std::function<std::string(int status)> refusal);
    ~GuardedServer() override;

    // Sent with the answers the front gives itself.
    httplib::Headers refusalHeaders;

    // After bind_to_port(): the backlog the library sets too short.
    bool widenBacklog();
    // Ends the connections' waits at once, then the server.
    void halt();

    // A peer's address as text, IPv4 clients of an IPv6 socket as IPv4.
    static std::string addressText(const struct sockaddr_storage& peer);

private:
    bool process_and_close_socket(socket_t sock) override;

    struct Shared;
    std::shared_ptr<Shared> d;
};
