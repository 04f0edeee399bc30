#pragma once
#include <QString>

// How the connection to the mail server is protected. There is no plain
// mode: every run logs in, and the password must never cross the wire in clear.
enum class MailSecurity { SslTls, StartTls };

// Section "email" of skin.ini in the program's folder: the shop's mailbox.
//   id       the mailbox address, as typed
//   smtp     the mail server; blank means "smtp." + the address's domain
//   security "SSL/TLS" (default) or "STARTTLS"
//   port     blank means 465 for SSL/TLS, 587 for STARTTLS
//   cafile   one more certificate to trust (a shop's own server)
//   pw       the clear password of older installations, read only to move it
struct MailSettings {
    QString id;
    QString smtp;
    MailSecurity security = MailSecurity::SslTls;
    QString port;
    QString cafile;
    QString legacyPassword;

    static QString file();
    static MailSettings read();

    // The server to connect to: the trimmed setting, else "smtp." + domain.
    QString server() const;
    int portNumber() const; // the setting when it is a port, else the default
    // The part of the address before its first "@": the server login.
    QString login() const;

    static QString securityText(MailSecurity s);
    static int defaultPort(MailSecurity s);
};

// "smtp." followed by the part of `address` after its first "@", trailing
// blanks removed.
QString defaultServerFor(const QString& address);

// A host name or address the server setting may hold: letters, digits, "-"
// and "." only. It goes into a URL, so nothing else may pass.
bool isHostName(const QString& host);
