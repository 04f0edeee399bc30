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

QString asideName(const QString& backupFolder, const QString& prefix = QStringLiteral("恢复前"))
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString name = backupFolder + QStringLiteral("/%1-%2.mdb").arg(prefix, stamp);
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = backupFolder + QStringLiteral("/%1-%2-%3.mdb").arg(prefix, stamp).arg(n);
    return name;
}

// Takes the store exclusively on a fresh connection, which fails while any
// other program has it open, and moves everything of the WAL into the file;
// `alone` runs before the connection closes, while nobody else can write.
// Returns false when the store cannot be opened at all.
bool quiesce(const QString& store, const QString& password, const QString& task = QStringLiteral("恢复"),
             const std::function<void(SqlCipherDb&)>& alone = {})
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
        throw DbError(QStringLiteral("另一个程序正在使用数据库, 请先关闭它再%1 (%2)").arg(task, e.text()));
    }
    if (alone)
        alone(*db);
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

// The last connection closed folds its WAL into the file: nothing is left beside it.
void closedClean(const QString& file)
{
    if (QFileInfo(file + QStringLiteral("-wal")).size() > 0)
        throw DbError(QStringLiteral("无法完成检查: %1-wal 未能合并").arg(file));
    QFile::remove(file + QStringLiteral("-wal"));
    QFile::remove(file + QStringLiteral("-shm"));
}

// A file the engine cannot read, told in the shop's words; the engine's own
// text stays as a detail.
DbError unreadable(const DbError& e)
{
    QString why;
    switch (e.code().toInt() & 0xff) {
    case 26: // SQLITE_NOTADB
        why = QStringLiteral("它不是数据库文件, 或者不是用本店的数据库密码加密的");
        break;
    case 11: // SQLITE_CORRUPT
        why = QStringLiteral("文件已损坏或不完整");
        break;
    default:
        why = QStringLiteral("读取文件时出错");
    }
    return DbError(QStringLiteral("无法使用这个文件: %1。\n详细信息: %2").arg(why, e.text()));
}

// True when `key` opens the file; a file that is damaged is refused.
bool opensWith(const QString& file, const QString& key)
{
    try {
        SqlCipherDb db(file, key);
        return true;
    } catch (const DbError& e) {
        if ((e.code().toInt() & 0xff) == 26) // SQLITE_NOTADB: another key, or no database
            return false;
        throw unreadable(e);
    }
}

// A backup remembers nothing of the passphrase it was made with: the store's
// own is tried first, then `earlier`. A copy that opens with an earlier one
// is keyed again with the store's own, which is what the store opens with.
void keyLikeTheStore(const QString& copy, const QString& password, const QStringList& earlier)
{
    if (earlier.isEmpty() || opensWith(copy, password))
        return;
    for (const QString& key : earlier) {
        if (key == password || key.isEmpty() || !opensWith(copy, key))
            continue;
        const QString again = copy + QStringLiteral(".key");
        removeWithCompanions(again);
        try {
            {
                SqlCipherDb db(copy, key);
                db.backupTo(again, password);
            }
            removeWithCompanions(copy);
            if (!replaceFile(again, copy))
                throw DbError(QStringLiteral("无法写入 %1").arg(copy));
        } catch (const DbError&) {
            removeWithCompanions(again);
            throw;
        }
        return;
    }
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

void StoreBackup::checkCopy(const QString& file, const QString& password, bool restoring)
{
    if (!QFileInfo(file).isFile())
        throw DbError(QStringLiteral("文件不存在: %1").arg(file));
    {
        std::unique_ptr<SqlCipherDb> db;
        QStringList foreign;
        ResultSet integrity;
        try {
            db = std::make_unique<SqlCipherDb>(file, password);
            // Before the integrity check, which computes the indexes' expressions.
            if (restoring)
                foreign = Schema::foreignObjects(*db);
            // A backup is the engine's page-for-page copy of the live store:
            // reading back and authenticating every page and the structure
            // of every tree tells whether it was written whole. A file to
            // restore comes from anywhere: its indexes are checked against
            // its rows as well.
            if (foreign.isEmpty())
                integrity = db->query(restoring ? QStringLiteral("PRAGMA integrity_check")
                                                : QStringLiteral("PRAGMA quick_check"));
        } catch (const DbError& e) {
            throw unreadable(e);
        }
        if (!foreign.isEmpty())
            throw DbError(QStringLiteral("文件中有本程序不会建立的内容, 可能被人改动过, 不能恢复:\n%1")
                              .arg(foreign.join(QLatin1Char('\n'))));
        if (integrity.rowCount() == 0 || integrity.displayText(0, 0) != QLatin1String("ok"))
            throw DbError(QStringLiteral("数据库文件已损坏。\n详细信息: %1")
                              .arg(integrity.rowCount() ? integrity.displayText(0, 0) : QString()));
        // Any structure the start-up upgrade brings up to date will do; the
        // users are in every one.
        if (!db->hasTable(QStringLiteral("users")))
            throw DbError(QStringLiteral("文件中没有数据表 users, 不是本程序的数据库"));
        if (restoring
            && db->query(QStringLiteral("SELECT count(*) FROM users WHERE \"用户类型\" = ?"),
                         {QStringLiteral("系统管理员")})
                       .scalar()
                       .toLongLong()
                   == 0)
            throw DbError(QStringLiteral("文件中没有系统管理员用户, 恢复后将无法登录"));
    }
    closedClean(file);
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
                                 const QString& backupFolder, const std::function<void()>& beforeFinalRename,
                                 const QStringList& earlierPasswords)
{
    if (!QFileInfo(source).isFile())
        throw DbError(QStringLiteral("备份文件不存在: %1").arg(source));
    if (absolute(source) == absolute(store))
        throw DbError(QStringLiteral("备份文件就是当前的数据库文件"));
    // A shop whose store is lost may have lost its folder with it.
    if (!FileModes::privateFolder(QFileInfo(store).absolutePath()))
        throw DbError(QStringLiteral("无法创建数据文件夹 %1").arg(QFileInfo(store).absolutePath()));
    // The copy is checked, not the chosen file: it stays as it was.
    const QString copy = partFile(store);
    removeWithCompanions(copy);
    if (!QFile::copy(source, copy)) {
        removeWithCompanions(copy);
        throw DbError(QStringLiteral("无法复制备份文件 %1").arg(source));
    }
    FileModes::tightenStoreFiles(copy);
    try {
        keyLikeTheStore(copy, password, earlierPasswords);
        checkCopy(copy, password, true);
        // An older store is brought up to date here, as the next start would:
        // a store it cannot take, or one that cannot hold every key of the
        // program's, is refused before anything is replaced.
        {
            SqlCipherDb db(copy, password);
            try {
                Schema::upgrade(db, Schema::DuplicateKeys::Refuse);
            } catch (const DbError& e) {
                throw DbError(QStringLiteral("备份文件不能恢复: %1").arg(e.text()));
            }
        }
        closedClean(copy);
        if (!FileModes::privateFolder(backupFolder))
            throw DbError(QStringLiteral("无法创建备份文件夹 %1").arg(backupFolder));
        quiesce(store, password); // an unopenable store is moved aside as it is
    } catch (const DbError&) {
        removeWithCompanions(copy);
        throw;
    }
    const bool hadStore = QFileInfo::exists(store);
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
    return hadStore ? aside : QString();
}

void StoreBackup::backup(Db& live, const StoreConfig& config, const QString& target)
{
    // A new shop has no backup folder yet; a relative name means a file in it.
    if (!FileModes::privateFolder(folder()))
        throw DbError(QStringLiteral("无法创建备份文件夹 %1").arg(folder()));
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
    return restoreFile(config.file, config.password, source, folder(), {}, config.passwordsToTry());
}

QString StoreBackup::rekeyFile(const QString& store, const QString& oldKey, const QString& newKey,
                               const QString& backupFolder, const std::function<void()>& keep)
{
    if (newKey.isEmpty())
        throw DbError(SqlCipherDb::emptyKeyMessage());
    if (!QFileInfo(store).isFile())
        throw DbError(QStringLiteral("数据库文件不存在: %1").arg(store));
    if (!FileModes::privateFolder(backupFolder))
        throw DbError(QStringLiteral("无法创建备份文件夹 %1").arg(backupFolder));
    const QString copy = partFile(store);
    removeWithCompanions(copy);
    try {
        // Copied while no other program can write, so nothing is left behind in the old file.
        const bool opened = quiesce(store, oldKey, QStringLiteral("更换数据库密码"),
                                    [&](SqlCipherDb& db) { db.backupTo(copy, newKey); });
        if (!opened)
            throw DbError(QStringLiteral("当前的数据库密码打不开数据库 %1, 没有更换密码").arg(store));
        checkCopy(copy, newKey, false);
    } catch (const DbError&) {
        removeWithCompanions(copy);
        throw;
    }
    const QString aside = asideName(backupFolder, QStringLiteral("更换密码前"));
    try {
        if (!moveStoreFiles(store, aside))
            throw DbError(QStringLiteral("无法把原数据库移到 %1").arg(aside));
        if (!replaceFile(copy, store))
            throw DbError(QStringLiteral("无法把新加密的数据库放到 %1").arg(store));
        keep();
    } catch (const DbError&) {
        moveStoreFiles(aside, store);
        removeWithCompanions(copy);
        throw;
    }
    return aside;
}

QString StoreBackup::superuserWarning(Db& db)
{
    auto* server = dynamic_cast<PostgresDb*>(&db);
    if (!server || !server->superuser())
        return {};
    return QStringLiteral("警告: 本程序连接 PostgreSQL 所用的角色有超级用户权限。被人改动过的备份文件或一次误操作"
                          "可能借此读写服务器上的文件、运行服务器上的程序。请为本程序建立一个没有超级用户权限的角色。");
}
