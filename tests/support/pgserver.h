#pragma once
#include "data/postgresdb.h"
#include <QTemporaryDir>

// A PostgreSQL server of one test's own, in a temporary folder, for what the
// shared test server must not suffer (a restart). Started by the constructor;
// stopped by the destructor. As root, the server runs as user postgres.
class PgServer {
public:
    PgServer();
    ~PgServer();
    bool isRunning() const { return m_running; }
    // How the server stops before it starts again: "fast" ends each session
    // with a message, "immediate" drops them without one.
    enum class Stop { Fast, Immediate };
    // Where a client reaches it: the socket folder, or TCP on 127.0.0.1.
    enum class Address { SocketFolder, Tcp };
    void restart(Stop how = Stop::Fast); // connections drop; the server starts again
    PgSettings settings(const QString& database = QStringLiteral("postgres"), Address at = Address::SocketFolder) const;

private:
    bool control(const QStringList& args);
    QTemporaryDir m_dir;
    int m_port = 0;
    bool m_running = false;
};
