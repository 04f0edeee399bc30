#pragma once
#include "data/postgresdb.h"
#include <atomic>
#include <thread>

// A loopback proxy in front of a PostgreSQL server that can lose the reply
// to a COMMIT: once armed, the next COMMIT is forwarded, the server's answer
// is read and thrown away, and the terminal's connection is closed. The
// server has then stored the transaction while the terminal only sees its
// connection gone: the outcome of the COMMIT is unknown to it.
class CommitDropProxy {
public:
    explicit CommitDropProxy(int serverPort);
    ~CommitDropProxy();
    bool isListening() const { return m_listener >= 0; }
    // Settings that reach the server through the proxy.
    PgSettings settings(PgSettings direct) const;
    // After the drop, new connections are refused until acceptAgain() when
    // `thenRefuse`: the terminal cannot even look up what happened.
    void dropNextCommitReply(bool thenRefuse = false)
    {
        m_refuseAfterDrop = thenRefuse;
        m_armed = true;
    }
    void acceptAgain() { m_refusing = false; }
    int dropped() const { return m_dropped; }

private:
    void serve();
    int m_serverPort;
    int m_port = 0;
    int m_listener = -1;
    std::atomic<bool> m_armed{false}, m_stop{false}, m_refuseAfterDrop{false}, m_refusing{false};
    std::atomic<int> m_dropped{0};
    std::thread m_thread;
};
