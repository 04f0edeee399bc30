#include "data/storebackup.h"
#include "data/filemodes.h"
#include "data/programfolder.h"
#include "data/schema.h"
#include "data/sqlcipherdb.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

const char* const kCompanions[] = {"-wal", "-shm", "-journal"};

void removeWithCompanions(const QString& file)
{
    QFile::remove(file);
    for (const char* c : kCompanions)
        QFile::remove(file + QLatin1String(c));
}

// rename(2): replaces an existing target in one step.
bool replaceFile(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

QString absolute(const QString& path)
{
    const QFileInfo fi(path);
    return fi.exists() ? fi.canonicalFilePath() : fi.absoluteFilePath();
}

// A file name in the folder of `beside`, unused, for work that is renamed later.
QString partFile(const QString& beside)
{
    const QFileInfo fi(beside);
    return fi.absolutePath() + QStringLiteral("/.%1.part-%2").arg(fi.fileName()).arg(QCoreApplication::applicationPid());
}

void refuseStoreFiles(const QString& store, const QString& target)
{
    const QString t = absolute(target);
    const QString s = absolute(store);
    if (t == s)
        throw DbError(QStringLiteral("不能备份到数据库文件本身: %1").arg(target));
    for (const char* c : kCompanions)
        if (t == absolute(s + QLatin1String(c)) || t == s + QLatin1String(c))
            throw DbError(QStringLiteral("不能备份到数据库的日志文件: %1").arg(target));
}

QString asideName(const QString& backupFolder)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString name = backupFolder + QStringLiteral("/恢复前-%1.mdb").arg(stamp);
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = backupFolder + QStringLiteral("/恢复前-%1-%2.mdb").arg(stamp).arg(n);
    return name;
}

// Takes the store exclusively on a fresh connection, which fails while any
// other program has it open, and moves everything of the WAL into the file.
// Returns false when the store cannot be opened at all.
bool quiesce(const QString& store, const QString& password)
{
    std::unique_ptr<SqlCipherDb> db;
    try {
        db = std::make_unique<SqlCipherDb>(store, password);
    } catch (const DbError&) {
        return false;
    }
    try {
        db->query(QStringLiteral("PRAGMA busy_timeout=0"));
        db->query(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
        db->exec(QStringLiteral("BEGIN EXCLUSIVE"));
        db->exec(QStringLiteral("COMMIT"));
        db->query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("另一个程序正在使用数据库, 请先关闭它再恢复 (%1)").arg(e.text()));
    }
    return true;
}

// The store and its companions moved to `to` (and back with the same call).
bool moveStoreFiles(const QString& from, const QString& to)
{
    if (QFileInfo::exists(from) && !replaceFile(from, to))
        return false;
    for (const char* c : kCompanions) {
        const QString f = from + QLatin1String(c);
        if (QFileInfo::exists(f) && !replaceFile(f, to + QLatin1String(c)))
            return false;
    }
    return true;
}

} // namespace

QString StoreBackup::folder() { return ProgramFolder::file(QStringLiteral("data/backup")); }

QString StoreBackup::defaultName(const QDateTime& at)
{
    return at.toString(QStringLiteral("yyyy-MM-dd-HHmmss")) + QStringLiteral(".mdb");
}

QString StoreBackup::resolve(const QString& typed)
{
    if (typed.isEmpty() || QDir::isAbsolutePath(typed))
        return typed;
    return QDir(folder()).filePath(typed);
}

void StoreBackup::checkCopy(const QString& file, const QString& password, bool needsAdmin)
{
    if (!QFileInfo(file).isFile())
        throw DbError(QStringLiteral("文件不存在: %1").arg(file));
    {
        SqlCipherDb db(file, password);
        const ResultSet rs = db.query(QStringLiteral("PRAGMA integrity_check"));
        if (rs.rowCount() == 0 || rs.displayText(0, 0) != QLatin1String("ok"))
            throw DbError(QStringLiteral("数据库文件已损坏: %1").arg(rs.rowCount() ? rs.displayText(0, 0) : QString()));
        for (const QString& table : Schema::tableNames())
            if (!db.hasTable(table))
                throw DbError(QStringLiteral("文件中缺少数据表 %1, 不是本程序的数据库").arg(table));
        if (needsAdmin
            && db.query(QStringLiteral("SELECT count(*) FROM users WHERE \"用户类型\" = ?"),
                        {QStringLiteral("系统管理员")})
                       .scalar()
                       .toLongLong()
                   == 0)
            throw DbError(QStringLiteral("文件中没有系统管理员用户, 恢复后将无法登录"));
    }
    // The last connection closed folds its WAL into the file.
    if (QFileInfo(file + QStringLiteral("-wal")).size() > 0)
        throw DbError(QStringLiteral("无法完成检查: %1-wal 未能合并").arg(file));
    QFile::remove(file + QStringLiteral("-wal"));
    QFile::remove(file + QStringLiteral("-shm"));
}

void StoreBackup::backupFile(SqlCipherDb& live, const QString& target, const QString& password)
{
    refuseStoreFiles(live.path(), target);
    const QString part = partFile(target);
    removeWithCompanions(part);
    try {
        live.backupTo(part, password);
        checkCopy(part, password, false);
    } catch (const DbError&) {
        removeWithCompanions(part);
        throw;
    }
    if (!replaceFile(part, target)) {
        removeWithCompanions(part);
        throw DbError(QStringLiteral("无法写入 %1").arg(target));
    }
}

QString StoreBackup::restoreFile(const QString& store, const QString& password, const QString& source,
                                 const QString& backupFolder, const std::function<void()>& beforeFinalRename)
{
    if (!QFileInfo(source).isFile())
        throw DbError(QStringLiteral("备份文件不存在: %1").arg(source));
    if (absolute(source) == absolute(store))
        throw DbError(QStringLiteral("备份文件就是当前的数据库文件"));
    // The copy is checked, not the chosen file: it stays as it was.
    const QString copy = partFile(store);
    removeWithCompanions(copy);
    if (!QFile::copy(source, copy)) {
        removeWithCompanions(copy);
        throw DbError(QStringLiteral("无法复制备份文件 %1").arg(source));
    }
    FileModes::tightenStoreFiles(copy);
    try {
        checkCopy(copy, password, true);
        if (!FileModes::privateFolder(backupFolder))
            throw DbError(QStringLiteral("无法创建备份文件夹 %1").arg(backupFolder));
        quiesce(store, password); // an unopenable store is moved aside as it is
    } catch (const DbError&) {
        removeWithCompanions(copy);
        throw;
    }
    const QString aside = asideName(backupFolder);
    try {
        if (!moveStoreFiles(store, aside))
            throw DbError(QStringLiteral("无法把原数据库移到 %1").arg(aside));
        if (beforeFinalRename)
            beforeFinalRename();
        if (!replaceFile(copy, store))
            throw DbError(QStringLiteral("无法把备份放到 %1").arg(store));
    } catch (const DbError&) {
        moveStoreFiles(aside, store);
        removeWithCompanions(copy);
        throw;
    }
    return aside;
}

void StoreBackup::backup(Db& live, const StoreConfig& config, const QString& target)
{
    if (config.engine == Engine::Postgres) {
        backupServer(config.pg, target);
        return;
    }
    auto* file = dynamic_cast<SqlCipherDb*>(&live);
    if (!file)
        throw DbError(QStringLiteral("连接与配置的数据库不符"));
    backupFile(*file, target, config.password);
}

QString StoreBackup::restore(const StoreConfig& config, const QString& source)
{
    if (config.engine == Engine::Postgres)
        return restoreServer(config.pg, source, folder());
    return restoreFile(config.file, config.password, source, folder());
}
