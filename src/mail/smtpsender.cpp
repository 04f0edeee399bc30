/*
 * Delivers finished messages through one libcurl handle that lives as long as the sender. The
 * constructor prepares libcurl, the handle and the certificate bundle; each send then sets all
 * options again, adds those of the single mail and runs the transfer. During that transfer libcurl
 * calls back into readMessage for the bytes to upload and into noteReply with the server's
 * answers, which send uses to explain a failure.
 */
#include "mail/smtpsender.h"
#include <QFile>
#include <curl/curl.h>
#include <cstring>
#include <mutex>

namespace {

struct Upload {
    const QByteArray* data;
    qsizetype pos = 0;
};

size_t readMessage(char* buffer, size_t size, size_t count, void* user)
{
    auto* u = static_cast<Upload*>(user);
    // Hands out at most what the buffer holds and moves on: 150000 bytes through a 65536-byte
    // buffer go as 65536, 65536 and 18928. The next call returns 0, which tells libcurl that the
    // message is complete.
    const size_t n = std::min(size * count, size_t(u->data->size() - u->pos));
    std::memcpy(buffer, u->data->constData() + u->pos, n);
    u->pos += qsizetype(n);
    return n;
}

// Keeps the server's last reply line, to report why it refused.
int noteReply(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    // Each reply overwrites the one before; outgoing data and libcurl's own remarks are passed
    // over. The data has no closing zero, hence the explicit size.
    if (type == CURLINFO_HEADER_IN)
        *static_cast<QByteArray*>(user) = QByteArray(data, qsizetype(size)).trimmed();
    return 0;
}

void initOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The system's certificates plus the shop's own: CURLOPT_CAINFO alone would
// replace the system's list.
QByteArray caBundle(const QString& extra)
{
    QByteArray bundle;
    QFile system(QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
    // A file that cannot be opened is left out; if neither opens, configure keeps libcurl's
    // default list. The added line break makes the shop's certificate start on a line of its own.
    if (system.open(QIODevice::ReadOnly))
        bundle = system.readAll() + "\n";
    QFile own(extra);
    if (own.open(QIODevice::ReadOnly))
        bundle += own.readAll();
    return bundle;
}

} // namespace

SmtpSender::SmtpSender(SmtpServer server) : m_server(std::move(server))
{
    initOnce();
    m_curl = curl_easy_init();
    if (!m_server.cafile.isEmpty())
        m_caBundle = caBundle(m_server.cafile);
}

SmtpSender::~SmtpSender()
{
    curl_easy_cleanup(static_cast<CURL*>(m_curl));
}

void SmtpSender::configure()
{
    CURL* c = static_cast<CURL*>(m_curl);
    // With smtps TLS starts at once; with smtp the connection begins in clear, and CURLUSESSL_ALL
    // makes it fail if the server will not upgrade.
    const QByteArray scheme = m_server.security == MailSecurity::SslTls ? "smtps://" : "smtp://";
    const QByteArray url = scheme + m_server.host.toLatin1() + ":" + QByteArray::number(m_server.port);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_caBundle.isEmpty()) {
        curl_blob blob{const_cast<char*>(m_caBundle.constData()), size_t(m_caBundle.size()), CURL_BLOB_COPY};
        curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
    }
    curl_easy_setopt(c, CURLOPT_USERNAME, m_server.user.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, m_server.password.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, TransferTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readMessage);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, noteReply);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &m_lastReply);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L); // feeds noteReply; nothing is printed
}

QString SmtpSender::send(const QString& from, const QString& to, const QByteArray& message)
{
    if (!m_curl)
        return QStringLiteral("无法初始化邮件发送");
    CURL* c = static_cast<CURL*>(m_curl);
    configure();
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    const QByteArray mailFrom = "<" + from.toLatin1() + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, mailFrom.constData());
    // A fresh recipient list for every mail: the handle is reused.
    const QByteArray rcpt = "<" + to.toLatin1() + ">";
    curl_slist* recipients = curl_slist_append(nullptr, rcpt.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients);
    Upload upload{&message};
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    // A reply left from the previous mail would otherwise be reported as the reason for this
    // failure.
    m_lastReply.clear();

    const CURLcode rc = curl_easy_perform(c);

    // libcurl keeps only pointers to the list and the error buffer, so both are detached before
    // they go away and the handle is used again.
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, nullptr);
    curl_slist_free_all(recipients);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    if (rc == CURLE_OK)
        return {};
    QString text = QString::fromUtf8(*error ? error : curl_easy_strerror(rc));
    // Replies starting with 2 or 3 mean the server agreed, so after a timeout "250 OK" would
    // mislead; a "550 ..." line is added.
    if (!m_lastReply.isEmpty() && !m_lastReply.startsWith("2") && !m_lastReply.startsWith("3"))
        text += QStringLiteral(" (") + QString::fromUtf8(m_lastReply) + QLatin1Char(')');
    return text;
}
