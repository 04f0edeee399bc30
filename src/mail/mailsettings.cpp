/*
 * Reads the mailbox section of the settings file and turns its raw strings into usable values. The
 * struct keeps the text fields as typed; server, portNumber and login trim them and fill in
 * defaults at each call, so a blank server or port stays blank in the struct.
 */
#include "mail/mailsettings.h"
#include "data/inifile.h"
#include "data/programfolder.h"

namespace {
const QString kSection = QStringLiteral("email");

QString key(const char* name)
{
    return IniFile::read(MailSettings::file(), kSection, QString::fromLatin1(name));
}

QString trimmedRight(QString s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}
}

QString MailSettings::file()
{
    return ProgramFolder::file(QStringLiteral("skin.ini"));
}

MailSettings MailSettings::read()
{
    MailSettings s;
    s.id = key("id");
    s.smtp = key("smtp");
    // Anything but STARTTLS, a blank included, selects SSL/TLS; case and surrounding blanks do not
    // matter.
    s.security = key("security").trimmed().compare(QLatin1String("STARTTLS"), Qt::CaseInsensitive) == 0
                     ? MailSecurity::StartTls
                     : MailSecurity::SslTls;
    s.port = key("port");
    s.cafile = key("cafile");
    s.legacyPassword = key("pw");
    return s;
}

QString MailSettings::server() const
{
    const QString typed = smtp.trimmed();
    return typed.isEmpty() ? defaultServerFor(id.trimmed()) : typed;
}

int MailSettings::portNumber() const
{
    bool ok = false;
    const int p = port.trimmed().toInt(&ok);
    // "587 " gives 587, while "", "0", "70000" and "abc" fall back to the default port.
    return ok && p > 0 && p < 65536 ? p : defaultPort(security);
}

QString MailSettings::login() const
{
    const QString address = id.trimmed();
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    return at < 0 ? address : address.left(at);
}

QString MailSettings::securityText(MailSecurity s)
{
    return s == MailSecurity::StartTls ? QStringLiteral("STARTTLS") : QStringLiteral("SSL/TLS");
}

int MailSettings::defaultPort(MailSecurity s)
{
    return s == MailSecurity::StartTls ? 587 : 465;
}

QString defaultServerFor(const QString& address)
{
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    return QStringLiteral("smtp.") + trimmedRight(at < 0 ? QString() : address.mid(at + 1));
}

bool isHostName(const QString& host)
{
    if (host.isEmpty())
        return false;
    for (const QChar c : host) {
        const char16_t u = c.unicode();
        // Plain ASCII ranges, since QChar's own letter and digit tests would let other scripts
        // through. ":" and "/" fail as well, so the setting cannot bring a port or path into the
        // URL.
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-'
                        || u == '.';
        if (!ok)
            return false;
    }
    return true;
}
