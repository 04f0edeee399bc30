/*
 * Reads the [portal] section of tessella.ini into a PortalSettings and judges whether the service
 * can start with it. load() refuses nothing itself: an unreadable port becomes 0, and problem()
 * turns that into a message for the user. So problem() has to be asked after load() and before the
 * settings are used.
 */
#include "portal/portalsettings.h"
#include "data/inifile.h"
#include "data/programfolder.h"
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>

namespace {
QString path(const QString& value)
{
    // An empty path stays empty because tls() takes any non-empty path as a wish for TLS.
    if (value.isEmpty() || QDir::isAbsolutePath(value))
        return value;
    return ProgramFolder::file(value);
}
} // namespace

bool PortalSettings::loopback() const
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // QHostAddress parses literal addresses and looks up no names, hence the separate test for
    // localhost above.
    const QHostAddress a(host);
    return !a.isNull() && a.isLoopback();
}

PortalSettings PortalSettings::load()
{
    const QString ini = ProgramFolder::file(QStringLiteral("tessella.ini"));
    const auto read = [&](const char* key) { return IniFile::read(ini, QStringLiteral("portal"), QString::fromLatin1(key)).trimmed(); };
    PortalSettings s;
    const QString listen = read("listen");
    if (!listen.isEmpty()) {
        // The last colon parts address and port, as IPv6 has colons of its own: "[::]:8443" gives
        // "::" and 8443. Without a colon the port becomes 0, which problem() refuses.
        const qsizetype colon = listen.lastIndexOf(QLatin1Char(':'));
        QString host = colon < 0 ? listen : listen.left(colon);
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
        s.host = host;
        s.port = colon < 0 ? 0 : listen.mid(colon + 1).toInt();
    }
    s.cert = path(read("cert"));
    s.key = path(read("key"));
    const QString proxy = read("proxy").toLower();
    s.proxy = proxy == QLatin1String("yes") || proxy == QLatin1String("true") || proxy == QLatin1String("1");
    s.pgUser = read("pg_user");
    s.pgPassword = read("pg_password");
    // Missing, non-numeric or negative values keep the default of 8; 1 is raised to 2 and 100 cut
    // to 64.
    const int threads = read("threads").toInt();
    if (threads > 0)
        s.threads = qBound(2, threads, 64);
    return s;
}

QString PortalSettings::problem() const
{
    if (port <= 0 || port > 65535)
        return QStringLiteral("[portal] listen 的端口无效 (应为 地址:端口, 例如 0.0.0.0:8443)");
    if (host.isEmpty() || (QHostAddress(host).isNull() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0))
        return QStringLiteral("[portal] listen 的地址无效: %1").arg(host);
    if (!tls() && !loopback())
        return QStringLiteral("未设置证书 ([portal] cert 和 key): 不加密的 HTTP 只能监听本机地址 (127.0.0.1 或 ::1), "
                              "供同一台机器上的反向代理使用");
    // tls() is true when either path is set, so a half-filled pair ends here and not as plain
    // HTTP.
    if (tls() && (cert.isEmpty() || key.isEmpty()))
        return QStringLiteral("[portal] cert 和 key 须同时设置");
    for (const QString& f : {cert, key})
        if (tls() && !QFileInfo(f).isReadable())
            return QStringLiteral("无法读取文件 %1").arg(f);
    if (proxy && !loopback())
        return QStringLiteral("[portal] proxy = yes 只用于监听本机地址、由本机反向代理转发的情形");
    return {};
}
