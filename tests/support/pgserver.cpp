/*
 * Creates and runs a throwaway PostgreSQL cluster inside a temporary folder. The constructor runs
 * initdb and then tries to start the server; if any step fails, isRunning() stays false, so check
 * it before using settings(). Starting, restarting and stopping all pass through control(), which
 * gives pg_ctl the same folder and port each time, so settings taken earlier still fit after a
 * restart.
 */
#include "pgserver.h"
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <pwd.h>
#include <unistd.h>

namespace {

QString pgBin()
{
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Sorted as numbers, since as text 9 would come after 16. With no version folder the prefix is
    // empty and the programs are looked up on the PATH.
    std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    return versions.isEmpty() ? QString() : QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(versions.last());
}

bool runAsServerUser(const QString& program, const QStringList& args)
{
    QProcess p;
    // initdb and the server refuse to run as root, hence the switch to user postgres.
    if (geteuid() == 0)
        p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} + args);
    else
        p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

PgServer::PgServer()
{
    // The temporary folder belongs to root at this point; the postgres user must own it to create
    // the cluster there.
    if (geteuid() == 0)
        if (const passwd* pw = getpwnam("postgres"))
            if (chown(QFile::encodeName(m_dir.path()).constData(), pw->pw_uid, pw->pw_gid) != 0)
                return;
    const QString data = m_dir.filePath(QStringLiteral("data"));
    if (!runAsServerUser(pgBin() + QStringLiteral("initdb"),
                         {QStringLiteral("-N"), QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("postgres"),
                          QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                          QStringLiteral("--locale=C.UTF-8")}))
        return;
    // Ports are drawn from 40000 to 49999. One already in use makes the start fail, so another is
    // tried, up to ten times.
    for (int attempt = 0; attempt < 10 && !m_running; ++attempt) {
        m_port = 40000 + int(QRandomGenerator::global()->bounded(10000));
        m_running = control({QStringLiteral("start")});
    }
}

PgServer::~PgServer()
{
    // Immediate mode skips the orderly shutdown, as the data is thrown away. This runs before
    // m_dir is destroyed and its folder removed.
    if (m_running)
        control({QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop")});
}

bool PgServer::control(const QStringList& args)
{
    // -k puts the socket into the temporary folder, which settings() hands out as the host. -w
    // below makes pg_ctl wait until the start or stop is complete.
    const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(m_port).arg(m_dir.path());
    return runAsServerUser(pgBin() + QStringLiteral("pg_ctl"),
                           QStringList{QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-l"),
                                       m_dir.filePath(QStringLiteral("log")), QStringLiteral("-w"), QStringLiteral("-o"), options}
                               + args);
}

void PgServer::restart(Stop how)
{
    m_running = control({QStringLiteral("-m"), how == Stop::Immediate ? QStringLiteral("immediate") : QStringLiteral("fast"),
                         QStringLiteral("restart")});
}

PgSettings PgServer::settings(const QString& database, Address at) const
{
    PgSettings s;
    s.host = at == Address::Tcp ? QStringLiteral("127.0.0.1") : m_dir.path();
    s.port = m_port;
    s.user = QStringLiteral("postgres");
    s.database = database;
    return s;
}
