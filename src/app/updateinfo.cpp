/*
 * Reads, compares and verifies release information, and looks up where it comes from. The
 * functions keep no state between calls apart from constant patterns. parseManifest checks the
 * form of the text but not its signature, so a caller has to pass the same bytes to signatureValid
 * before relying on the result.
 */
#include "app/updateinfo.h"
#include "data/inifile.h"
#include "data/programfolder.h"
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace Update {

bool isVersion(const QString& v)
{
    // At most nine digits per part, so every part fits the toLongLong conversion in
    // compareVersions.
    static const QRegularExpression re(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9})*$"));
    return re.match(v).hasMatch();
}

int compareVersions(const QString& a, const QString& b)
{
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    // Runs to the longer list and counts a missing part as 0. "3.16" against "3.9" ties on 3, then
    // 16 > 9 gives 1; "3.16" against "3.16.0" compares 0 with 0 and gives 0.
    for (qsizetype i = 0; i < qMax(pa.size(), pb.size()); ++i) {
        const qint64 x = i < pa.size() ? pa[i].toLongLong() : 0;
        const qint64 y = i < pb.size() ? pb[i].toLongLong() : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool isBareFileName(const QString& name)
{
    // The ".." test refuses it anywhere, so "a..b" fails too.
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

namespace {

// key=value lines; sections, comments and blank lines are passed over.
QHash<QString, QString> iniKeys(const QByteArray& text)
{
    QHash<QString, QString> out;
    for (QString line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('[')) || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Splits at the first "=", so a value may contain more of them. A line without "=" or with
        // nothing before it is dropped; keys are lowercased, and a repeated key keeps its last
        // value.
        if (eq > 0)
            out.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
    }
    return out;
}

} // namespace

std::optional<Manifest> parseManifest(const QByteArray& text, QString* why)
{
    const QHash<QString, QString> keys = iniKeys(text);
    Manifest m;
    m.version = keys.value(QStringLiteral("version"));
    m.file = keys.value(QStringLiteral("file"));
    bool sizeOk = false;
    m.size = keys.value(QStringLiteral("size")).toLongLong(&sizeOk);
    const QString hash = keys.value(QStringLiteral("sha256"));
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    // A missing key reads as an empty string and fails its own test below. The first problem found
    // is the one reported.
    QString problem;
    if (!isVersion(m.version))
        problem = QStringLiteral("升级信息中的版本号无效: %1").arg(m.version);
    else if (!isBareFileName(m.file))
        problem = QStringLiteral("升级信息中的文件名无效: %1").arg(m.file);
    else if (!sizeOk || m.size <= 0)
        problem = QStringLiteral("升级信息中的文件大小无效");
    else if (!hex.match(hash).hasMatch())
        problem = QStringLiteral("升级信息中的校验值无效");
    if (!problem.isEmpty()) {
        if (why)
            *why = problem;
        return std::nullopt;
    }
    // fromHex skips characters that are not hex digits, so the pattern has to be tested first; 64
    // digits then give exactly 32 bytes.
    m.sha256 = QByteArray::fromHex(hash.toLatin1());
    return m;
}

bool signatureValid(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKeyPem)
{
    BIO* bio = BIO_new_mem_buf(publicKeyPem.constData(), int(publicKeyPem.size()));
    EVP_PKEY* key = bio ? PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    // Text that does not parse as a public key counts as an invalid signature.
    if (!key)
        return false;
    bool ok = false;
    // Ed25519 signs the message itself: no separate digest, hence the null type.
    if (EVP_PKEY_get_id(key) == EVP_PKEY_ED25519) {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // OpenSSL can return 0 or a negative value on failure, so only exactly 1 is accepted.
        ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) == 1
             && EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.constData()),
                                 size_t(signature.size()), reinterpret_cast<const unsigned char*>(data.constData()),
                                 size_t(data.size()))
                    == 1;
        EVP_MD_CTX_free(ctx);
    }
    EVP_PKEY_free(key);
    return ok;
}

QString configuredSource()
{
    // Read from the file on each call, with nothing cached here; a blank value comes back empty.
    return IniFile::read(ProgramFolder::file(QStringLiteral("tessella.ini")), QStringLiteral("update"),
                         QStringLiteral("source"))
        .trimmed();
}

} // namespace Update
