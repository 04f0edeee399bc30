#pragma once
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// A real SMTP server on loopback for one test (smtpserver.py under Debian's
// python3). It requires the login `user` with `password` and TLS as `mode`
// says ("tls", "starttls", or "plain" for a server without TLS); recipients in
// `reject` get 550. Every message it accepts is read back with Python's email
// package: subject and sender decoded, envelope, header names, body text.
class SmtpTestServer {
public:
    explicit SmtpTestServer(const QString& mode, const QStringList& reject = {},
                            const QString& password = QStringLiteral("secret"),
                            const QString& user = QStringLiteral("shop"));
    ~SmtpTestServer();

    bool ready() const { return m_port > 0; }
    int port() const { return m_port; }
    QString certificate() const { return m_cert; }
    // Accepted messages, in order of arrival.
    QList<QJsonObject> messages() const;
    // Logins tried, accepted or not.
    QStringList logins() const;

private:
    QList<QJsonObject> entries() const;

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QString m_cert;
};
