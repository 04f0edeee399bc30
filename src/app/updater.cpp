/*
 * Fetches a signed release description from a web address or a folder, decides whether it
 * announces a newer version, and puts that release in the place of the program file. check and
 * install both take their files through fetch, which picks the web or the folder way and keeps the
 * byte limit. check verifies the signature over the raw bytes before parsing them; install judges
 * the download by the manifest's size, checksum and version. Failures travel as text for the user,
 * with an empty string for success.
 */
#include "app/updater.h"
#include "data/programfolder.h"
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QUrl>

namespace Update {

namespace {

const qint64 ManifestLimit = 64 * 1024;
const qint64 SignatureLimit = 4096;
const int TransferTimeoutMs = 30000;
const int VersionRunTimeoutMs = 20000;

bool isWebAddress(const QString& source)
{
    return source.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || source.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString tooBig(const QString& name, qint64 limit)
{
    return QStringLiteral("文件 %1 超过了允许的大小 (%2 字节)").arg(name).arg(limit);
}

// Percent of the limit, which for a release is its announced size: 512 of 2048 bytes report 25. A
// zero limit is passed over to avoid dividing by it.
void report(const Progress& progress, qint64 done, qint64 limit)
{
    if (progress && limit > 0)
        progress(int(qMin<qint64>(100, done * 100 / limit)));
}

QString fetchFromWeb(const QString& source, const QString& name, qint64 limit, QIODevice& out,
                     const Progress& progress)
{
    // resolved() replaces whatever follows the last slash, so without the added one a source
    // ending in /rel would lose that folder: update.inf would be sought at /update.inf instead of
    // /rel/update.inf.
    QUrl url(source.endsWith(QLatin1Char('/')) ? source : source + QLatin1Char('/'));
    url = url.resolved(QUrl(QString::fromLatin1(QUrl::toPercentEncoding(name))));
    QNetworkAccessManager net;
    QNetworkRequest request(url);
    request.setTransferTimeout(TransferTimeoutMs);
    QNetworkReply* reply = net.get(request);
    qint64 got = 0;
    QString failure;
    // Taken chunk by chunk, so a server that sends more than announced is cut off at the limit.
    auto take = [&] {
        // An error page is not the file: its body is never taken.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
            reply->abort();
            return;
        }
        const QByteArray chunk = reply->readAll();
        got += chunk.size();
        if (got > limit)
            failure = tooBig(name, limit);
        else if (out.write(chunk) != chunk.size())
            failure = QStringLiteral("无法写入下载的文件 %1").arg(name);
        if (!failure.isEmpty())
            reply->abort();
        else
            report(progress, got, limit);
    };
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished will not emit finished again, and the loop would then wait
    // without end.
    if (!reply->isFinished())
        loop.exec();
    if (failure.isEmpty() && reply->bytesAvailable() > 0)
        take();
    // The most telling reason wins: a limit or write failure from take, then the HTTP status, then
    // the network error. Aborting sets an error of its own, so testing error() earlier would hide
    // a 404 behind a cancelled transfer. Status 0 means no HTTP answer arrived, which leaves the
    // explanation to error().
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (failure.isEmpty() && status == 404)
        failure = QStringLiteral("升级服务器上没有文件 %1").arg(name);
    else if (failure.isEmpty() && status != 0 && status != 200)
        failure = QStringLiteral("升级服务器拒绝提供 %1 (HTTP %2)").arg(name).arg(status);
    else if (failure.isEmpty() && reply->error() != QNetworkReply::NoError)
        failure = QStringLiteral("无法从升级服务器取得 %1: %2").arg(name, reply->errorString());
    delete reply;
    return failure;
}

QString fetchFromFolder(const QString& source, const QString& name, qint64 limit, QIODevice& out,
                        const Progress& progress)
{
    const QString folder = source.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)
                               ? QUrl(source).toLocalFile()
                               : QDir(ProgramFolder::path()).absoluteFilePath(source);
    QFile in(QDir(folder).filePath(name));
    if (!in.exists())
        return QStringLiteral("升级源中没有文件 %1").arg(name);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取升级源中的文件 %1: %2").arg(name, in.errorString());
    qint64 got = 0;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(64 * 1024);
        if (chunk.isEmpty() && in.error() != QFile::NoError)
            return QStringLiteral("无法读取升级源中的文件 %1: %2").arg(name, in.errorString());
        got += chunk.size();
        if (got > limit)
            return tooBig(name, limit);
        if (out.write(chunk) != chunk.size())
            return QStringLiteral("无法写入下载的文件 %1").arg(name);
        report(progress, got, limit);
    }
    return {};
}

QByteArray sha256Of(QFile& f)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Writing left the position at the end, and addData reads from the current position, so
    // without the seek the hash would cover nothing.
    f.seek(0);
    hash.addData(&f);
    return hash.result();
}

// What the downloaded program answers to --version: it must start on this machine.
QString versionOf(const QString& program)
{
    QProcess p;
    p.start(program, {QStringLiteral("--version")});
    // False for a program that cannot start as well as for one that runs too long. Both give an
    // empty answer, which downloadAndCheck compares with the announced version.
    if (!p.waitForFinished(VersionRunTimeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Download, size, checksum and a trial run; empty when the file at `target` is the release.
QString downloadAndCheck(const QString& source, const Manifest& release, const QString& target,
                         QFile::Permissions permissions, const Progress& progress)
{
    QFile out(target);
    if (!out.open(QIODevice::ReadWrite | QIODevice::Truncate))
        return QStringLiteral("无法创建下载文件 %1: %2").arg(target, out.errorString());
    // The announced size is the limit, so a longer file stops inside fetch and a shorter one is
    // caught by the size test below.
    const QString failure = fetch(source, release.file, release.size, out, progress);
    if (!failure.isEmpty())
        return failure;
    if (!out.flush() || out.size() != release.size)
        return QStringLiteral("下载的文件大小 (%1 字节) 与升级信息 (%2 字节) 不符").arg(out.size()).arg(release.size);
    if (sha256Of(out) != release.sha256)
        return QStringLiteral("下载的文件校验值与升级信息不符");
    // Must come before the trial run: Linux refuses to execute a file that is still open for
    // writing.
    out.close();
    out.setPermissions(permissions | QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString answered = versionOf(target);
    if (answered != release.version)
        return QStringLiteral("下载的程序报告的版本 (%1) 与升级信息 (%2) 不符").arg(answered, release.version);
    return {};
}

bool inSystemFolder(const QString& path)
{
    // /usr/bin/tessella matches, /usr/local/bin/tessella does not. The closing slashes keep a
    // folder such as /usrdata from matching.
    for (const char* folder : {"/usr/", "/bin/", "/sbin/"})
        if (path.startsWith(QLatin1String(folder)) && !path.startsWith(QLatin1String("/usr/local/")))
            return true;
    return false;
}

// The packages dpkg's database names as owners of `path`, or empty.
QString dpkgOwner(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("dpkg-query"), {QStringLiteral("--search"), QStringLiteral("--"), path});
    if (!p.waitForFinished(VersionRunTimeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    // A path without an owner gives a non-zero exit code, and a system without dpkg-query has
    // already left above, so both count as having no owner.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    // "tessella: /usr/bin/tessella"; lines about diversions name no owner.
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // Colon plus blank, not the colon alone, since a package may be listed with its
        // architecture: "libc6:amd64: /path" splits after amd64.
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        if (colon > 0 && line.mid(colon + 2).trimmed() == path && !line.left(colon).contains(QLatin1String("diversion")))
            return line.left(colon);
    }
    return {};
}

} // namespace

QString packagedProgramRefusal(const QString& programFile)
{
    const QFileInfo info(programFile);
    // The path as given and, behind a symbolic link, the file it leads to: the package may own
    // either.
    QStringList paths{info.absoluteFilePath()};
    if (info.exists() && info.canonicalFilePath() != paths.first())
        paths << info.canonicalFilePath();
    const QString advice = QStringLiteral("请安装新版本的软件包来升级 (apt install ./tessella_<版本>_amd64.deb)。");
    // The database is asked first, because its answer names the package; the folder test catches
    // system files it does not list.
    for (const QString& path : paths) {
        const QString owner = dpkgOwner(path);
        if (!owner.isEmpty())
            return QStringLiteral("程序文件 %1 属于软件包 %2, 自动升级不会替换软件包的文件。").arg(path, owner) + advice;
    }
    for (const QString& path : paths)
        if (inSystemFolder(path))
            return QStringLiteral("程序文件 %1 在系统的程序文件夹中, 由软件包管理, 自动升级不会替换它。").arg(path)
                   + advice;
    return {};
}

QString fetch(const QString& source, const QString& name, qint64 limit, QIODevice& out, const Progress& progress)
{
    if (!isBareFileName(name))
        return QStringLiteral("文件名无效: %1").arg(name);
    return isWebAddress(source) ? fetchFromWeb(source, name, limit, out, progress)
                                : fetchFromFolder(source, name, limit, out, progress);
}

Offer check(const QString& source, const QString& currentVersion, const QByteArray& publicKeyPem)
{
    Offer offer;
    QBuffer info, signature;
    info.open(QIODevice::WriteOnly);
    signature.open(QIODevice::WriteOnly);
    offer.why = fetch(source, QStringLiteral("update.inf"), ManifestLimit, info);
    if (offer.why.isEmpty())
        offer.why = fetch(source, QStringLiteral("update.inf.sig"), SignatureLimit, signature);
    if (!offer.why.isEmpty())
        return offer;
    if (!signatureValid(info.data(), signature.data(), publicKeyPem)) {
        offer.why = QStringLiteral("升级信息的签名无效, 不能确认它来自软件的发布者");
        return offer;
    }
    const std::optional<Manifest> release = parseManifest(info.data(), &offer.why);
    if (!release)
        return offer;
    // The parser was handed why for its error text; an accepted manifest must not leave anything
    // in it.
    offer.why.clear();
    offer.manifest = *release;
    // An equal or older release gives NoUpdate, so a valid signature alone does not make a
    // downgrade an offer.
    offer.outcome = compareVersions(release->version, currentVersion) > 0 ? Offer::Available : Offer::NoUpdate;
    return offer;
}

QString install(const QString& source, const Manifest& release, const QString& programFile, const Progress& progress)
{
    const QString packaged = packagedProgramRefusal(programFile);
    if (!packaged.isEmpty())
        return packaged;
    // Beside the program file, so the renames below stay within one folder and need no copying.
    const QString fresh = programFile + QStringLiteral(".new");
    const QString old = programFile + QStringLiteral(".old");
    QFile::remove(fresh);
    const QString failure = downloadAndCheck(source, release, fresh, QFile::permissions(programFile), progress);
    if (!failure.isEmpty()) {
        QFile::remove(fresh);
        return failure;
    }
    // Renames only: at every moment either the old or the new program carries the name.
    QFile::remove(old);
    // QFile::rename does not overwrite, which is why an earlier .old file is removed first. After
    // a successful install the previous program stays under this name until the next one.
    if (!QFile::rename(programFile, old)) {
        QFile::remove(fresh);
        return QStringLiteral("无法把程序文件改名为 %1").arg(old);
    }
    if (!QFile::rename(fresh, programFile)) {
        // Undoes the first rename before the failure is reported.
        QFile::rename(old, programFile);
        QFile::remove(fresh);
        return QStringLiteral("无法把新程序改名为 %1").arg(programFile);
    }
    return {};
}

} // namespace Update
