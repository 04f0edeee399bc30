/*
 * Creates folders and files, or resets their modes, so that only the owning account has access.
 */
#include "data/filemodes.h"
#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool FileModes::privateFolder(const QString& dir)
{
    if (!QDir().mkpath(dir))
        return false;
    return ::chmod(QFile::encodeName(dir).constData(), 0700) == 0;
}

bool FileModes::newPrivateFile(const QString& file)
{
    // O_EXCL makes the test for an existing file and its creation one step, so an existing file is
    // never opened or changed here.
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::fchmod(fd, 0600) == 0; // whatever the umask
    ::close(fd);
    return ok;
}

bool FileModes::privateFile(const QString& file)
{
    if (QFile::exists(file))
        return ::chmod(QFile::encodeName(file).constData(), 0600) == 0;
    return newPrivateFile(file);
}

void FileModes::tightenStoreFiles(const QString& file)
{
    // The empty suffix stands for the store file itself; results are ignored throughout.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const QByteArray name = QFile::encodeName(file + QLatin1String(suffix));
        ::chmod(name.constData(), 0600); // a missing companion is fine
    }
}
