/*
 * Locates the shop folder and the installed defaults, and fills the one from the other. prepare()
 * can run at each start: it makes what is missing and skips what exists, so a run that failed
 * halfway is carried on by the next.
 */
#include "app/shopfolder.h"
#include "data/filemodes.h"
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

QString ShopFolder::userDefault() { return QDir::homePath() + QStringLiteral("/Tessella"); }

QString ShopFolder::installedDefaults()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tessella"));
}

QString ShopFolder::prepare(const QString& dir, const QString& defaults)
{
    // The folder will hold tessella.ini with the store's password: the user's alone.
    if (!QFileInfo::exists(dir) && !FileModes::privateFolder(dir))
        return QStringLiteral("无法创建商店文件夹 %1").arg(dir);
    // data is made private first, so that mkpath() finds it there and adds only backup.
    if (!FileModes::privateFolder(dir + QStringLiteral("/data"))
        || !QDir().mkpath(dir + QStringLiteral("/data/backup")))
        return QStringLiteral("无法创建数据文件夹 %1/data").arg(dir);
    const QDir from(defaults);
    QDirIterator it(defaults, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // The path below defaults is kept: defaults/a/b.ini goes to dir/a/b.ini. mkpath() below
        // makes dir/a, which QFile::copy() would not.
        const QString target = QDir(dir).filePath(from.relativeFilePath(source));
        if (QFileInfo::exists(target))
            continue;
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(source, target))
            return QStringLiteral("无法把默认文件 %1 复制到 %2").arg(source, target);
        // Copies of read-only package files stay editable by the shop.
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
    }
    return {};
}
