/*
 * Starts the Python mail server as a child process and reads back what it recorded. The
 * constructor blocks until the server prints its READY line, from which the port and certificate
 * come; if that fails, the port stays 0 and ready() is false. The server writes one JSON object
 * per line to out.jsonl, and messages() and logins() pick their entries from it by key.
 */
#include "support/smtptestserver.h"
#include <QFile>
#include <QJsonDocument>

SmtpTestServer::SmtpTestServer(const QString& mode, const QStringList& reject, const QString& password,
                               const QString& user)
{
    QStringList args{qEnvironmentVariable("TESSELLA_SOURCE_DIR") + QStringLiteral("/tests/support/smtpserver.py"),
                     QStringLiteral("--mode"), mode, QStringLiteral("--user"), user, QStringLiteral("--password"), password,
                     QStringLiteral("--out"), m_dir.filePath(QStringLiteral("out.jsonl")),
                     QStringLiteral("--dir"), m_dir.path(), QStringLiteral("--lifetime"), QStringLiteral("300")};
    for (const QString& r : reject)
        args << QStringLiteral("--reject") << r;
    // Python's errors appear in the test's own output, which leaves standard output to the READY
    // line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-W"), QStringLiteral("ignore")} + args);
    if (!m_process.waitForStarted(5000))
        return;
    // Making the certificate takes a moment; the line says it listens.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(20000)) {
    }
    // A line "READY 2525 /tmp/x/cert.pem" gives port 2525 and that path; anything but three parts
    // leaves the object not ready.
    const QStringList ready = QString::fromUtf8(m_process.readLine()).trimmed().split(QLatin1Char(' '));
    if (ready.size() == 3 && ready[0] == QLatin1String("READY")) {
        m_port = ready[1].toInt();
        m_cert = ready[2];
    }
}

SmtpTestServer::~SmtpTestServer()
{
    // Closing its input lets the server end by itself; it is killed if it still runs after five
    // seconds.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

// Reads the file afresh on each call, so later calls include newer entries. A file not there yet
// gives an empty list.
QList<QJsonObject> SmtpTestServer::entries() const
{
    QList<QJsonObject> list;
    QFile f(m_dir.filePath(QStringLiteral("out.jsonl")));
    if (!f.open(QIODevice::ReadOnly))
        return list;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (!line.isEmpty())
            list.append(QJsonDocument::fromJson(line).object());
    }
    return list;
}

QList<QJsonObject> SmtpTestServer::messages() const
{
    QList<QJsonObject> list;
    for (const QJsonObject& e : entries())
        if (e.contains(QLatin1String("mail_from")))
            list.append(e);
    return list;
}

QStringList SmtpTestServer::logins() const
{
    QStringList list;
    for (const QJsonObject& e : entries())
        if (e.contains(QLatin1String("auth")))
            list.append(e.value(QLatin1String("auth")).toString());
    return list;
}
