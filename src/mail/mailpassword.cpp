/*
 * Looks up, stores and deletes the mailbox password, blocking the caller until the keyring answers
 * or the timeout passes. A password file named by the environment wins outright in read; otherwise
 * the keyring entry is tried, then the clear password from the settings. That clear password goes
 * through store and is blanked in the settings file only after store reports success. All keyring
 * access runs through runJob, which turns an asynchronous job into a plain call.
 */
#include "mail/mailpassword.h"
#include "data/inifile.h"
#include "data/programfolder.h"
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <qt6keychain/keychain.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kService = QStringLiteral("Tessella mailbox");

// Runs a keychain job to its end; false (with `error`) when it failed or did not answer in time.
bool runJob(QKeychain::Job& job, QString* error)
{
    // The job lives on the caller's stack, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    // The loop is the context object: once it is gone, a late answer can no longer reach these
    // local variables.
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(MailPassword::KeyringTimeoutMs, &loop, &QEventLoop::quit);
    job.start();
    // A quit before exec is lost, so a job that already finished inside start would otherwise wait
    // out the full timeout.
    if (!finished)
        loop.exec();
    if (!finished || job.error() != QKeychain::NoError) {
        if (error)
            *error = finished ? job.errorString() : QStringLiteral("密钥环没有响应");
        return false;
    }
    return true;
}

QString keyringError(const QString& detail)
{
    return QStringLiteral("无法使用桌面密钥环 (%1)。请在桌面会话中运行, 或为无人值守的发送设置环境变量 %2 指向密码文件。")
        .arg(detail, QString::fromLatin1(MailPassword::FileVariable));
}

// The shop folder is what gets copied whole to another machine or handed
// over for support; a password file in it would go along.
bool insideShopFolder(const QString& path)
{
    const QString folder = QDir(ProgramFolder::path()).canonicalPath();
    const QString file = QFileInfo(path).canonicalFilePath(); // links followed
    if (folder.isEmpty() || file.isEmpty())
        return false;
    // The closing slash keeps siblings apart: folder /opt/shop does not match /opt/shop2/pw.
    return file.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

MailPassword::Found fromFile(const QString& path)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) != 0)
        return {{}, QStringLiteral("密码文件 %1 无法读取").arg(path)};
    if (insideShopFolder(path))
        return {{}, QStringLiteral("密码文件 %1 不能放在程序文件夹 %2 之内, 请把它移到程序文件夹以外")
                        .arg(path, QDir::toNativeSeparators(ProgramFolder::path()))};
    // Mode 0640 leaves a group bit set and is refused; 0600 passes.
    if (st.st_uid != ::getuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return {{}, QStringLiteral("密码文件 %1 必须属于当前用户, 且同组和其他用户不可读写 (chmod 600)").arg(path)};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("密码文件 %1 无法读取").arg(path)};
    // Trimming drops the newline an editor leaves at the end, and with it any blanks around the
    // password.
    return {QString::fromUtf8(f.readAll()).trimmed(), {}};
}

bool readKeyring(const QString& address, QString* password, QString* error)
{
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(address);
    if (runJob(job, error)) {
        *password = job.textData();
        return true;
    }
    return job.error() == QKeychain::EntryNotFound; // an empty entry is no failure
}
} // namespace

MailPassword::Found MailPassword::read(const MailSettings& settings)
{
    const QString file = qEnvironmentVariable(FileVariable);
    if (!file.isEmpty())
        return fromFile(file);
    const QString address = settings.id.trimmed();
    QString password, error;
    const bool keyringWorks = readKeyring(address, &password, &error);
    if (!password.isEmpty() || settings.legacyPassword.isEmpty())
        return {password, {}};
    // An older installation's clear password: used, and moved once a keyring takes it.
    if (keyringWorks && store(address, {}, settings.legacyPassword).isEmpty())
        IniFile::write(MailSettings::file(), QStringLiteral("email"), QStringLiteral("pw"), QString());
    return {settings.legacyPassword, {}};
}

QString MailPassword::store(const QString& address, const QString& replacedAddress, const QString& password)
{
    QKeychain::WritePasswordJob job(kService);
    job.setKey(address);
    job.setTextData(password);
    QString error;
    if (!runJob(job, &error))
        return keyringError(error);
    // The new entry is written first, so a failed write leaves the old one in place. Equal
    // addresses are skipped, or the entry just written would be deleted.
    if (!replacedAddress.isEmpty() && replacedAddress != address)
        remove(replacedAddress);
    return {};
}

void MailPassword::remove(const QString& address)
{
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(address);
    runJob(job, nullptr); // a missing entry is fine
}
