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
    void restart(); // stops at once (connections drop) and starts again
    PgSettings settings(const QString& database = QStringLiteral("postgres")) const;

private:
    bool control(const QStringList& args);
    QTemporaryDir m_dir;
    int m_port = 0;
    bool m_running = false;
};
