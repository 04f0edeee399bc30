#pragma once
#include "mail/mailsettings.h"
#include <QByteArray>
#include <QString>

// Where and how to deliver: the server, its protection and the login.
struct SmtpServer {
    QString host;
    int port = 465;
    MailSecurity security = MailSecurity::SslTls;
    QString cafile; // one more certificate to trust; empty: the system's alone
    QString user;
    QString password;
};

// Delivers mails over SMTP with libcurl, one handle for the whole run (its
// connection is reused between mails). TLS is required before the login,
// and the certificate and host name are always verified.
class SmtpSender {
public:
    explicit SmtpSender(SmtpServer server);
    ~SmtpSender();
    SmtpSender(const SmtpSender&) = delete;
    SmtpSender& operator=(const SmtpSender&) = delete;

    // Sends `message` from `from` to `to` alone. Empty on success, else the
    // error, with the server's last reply when there was one.
    QString send(const QString& from, const QString& to, const QByteArray& message);

    static constexpr long ConnectTimeoutSeconds = 20;
    static constexpr long TransferTimeoutSeconds = 120;

private:
    void configure();

    SmtpServer m_server;
    void* m_curl = nullptr;
    QByteArray m_caBundle;
    QByteArray m_lastReply;
};
