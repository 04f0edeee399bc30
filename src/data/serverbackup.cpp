// The server store's backup and restore through PostgreSQL's own tools.
#include "data/schema.h"
#include "data/storebackup.h"
#include "data/filemodes.h"
#include <QCoreApplication>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cstdio>

namespace {

QString tool(const QString& name)
{
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty()) {
        // Debian keeps the tools of each server version in its own folder.
        QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
        for (const QString& v : versions) {
            const QString f = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(v, name);
            if (QFileInfo(f).isExecutable())
                return f;
        }
        throw DbError(QStringLiteral("找不到 PostgreSQL 的工具 %1, 请安装 postgresql-client").arg(name));
    }
    return found;
}

struct Run {
    int code = -1;
    QByteArray out;
    QString error;
};

// Runs a tool against the server; the connection, the password included,
// goes in the environment, never on the command line.
Run runTool(const QString& name, const PgSettings& pg, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), pg.host);
    env.insert(QStringLiteral("PGPORT"), QString::number(pg.port));
    env.insert(QStringLiteral("PGUSER"), pg.user);
    env.insert(QStringLiteral("PGDATABASE"), pg.database);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    env.remove(QStringLiteral("PGPASSWORD"));
    if (!pg.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), pg.password);
    p.setProcessEnvironment(env);
    p.start(tool(name), args);
    Run r;
    if (!p.waitForStarted() || !p.waitForFinished(-1)) {
        r.error = p.errorString();
        return r;
    }
    r.out = p.readAllStandardOutput();
    r.error = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

void mustSucceed(const Run& r, const QString& what)
{
    if (r.code != 0)
        throw DbError(QStringLiteral("%1失败: %2").arg(what, r.error));
}

// The archive is read to its end (a listing alone passes a truncated one)
// and names every table of the store.
void checkArchive(const QString& archive, const PgSettings& pg)
{
    if (!QFileInfo(archive).isFile())
        throw DbError(QStringLiteral("备份文件不存在: %1").arg(archive));
    mustSucceed(runTool(QStringLiteral("pg_restore"), pg, {QStringLiteral("--file=/dev/null"), archive}),
                QStringLiteral("读取备份文件"));
    const Run list = runTool(QStringLiteral("pg_restore"), pg, {QStringLiteral("--list"), archive});
    mustSucceed(list, QStringLiteral("读取备份文件"));
    QStringList tables;
    static const QRegularExpression entry(QStringLiteral(" TABLE \\S+ (\\S+) "));
    for (const QString& line : QString::fromUtf8(list.out).split(QLatin1Char('\n'))) {
        const auto m = entry.match(line);
        if (m.hasMatch())
            tables << m.captured(1).toLower();
    }
    for (const QString& t : Schema::tableNames())
        if (!tables.contains(t.toLower()))
            throw DbError(QStringLiteral("备份文件中缺少数据表 %1, 不是本程序的数据库").arg(t));
}

// pg_dump into a file beside target, checked, then renamed onto it.
void dumpTo(const PgSettings& pg, const QString& target)
{
    const QFileInfo fi(target);
    const QString part = fi.absolutePath() + QStringLiteral("/.%1.part-%2").arg(fi.fileName()).arg(QCoreApplication::applicationPid());
    QFile::remove(part);
    if (!FileModes::newPrivateFile(part))
        throw DbError(QStringLiteral("无法创建文件 %1").arg(part));
    try {
        mustSucceed(runTool(QStringLiteral("pg_dump"), pg, {QStringLiteral("--format=custom"), QStringLiteral("--file=") + part}),
                    QStringLiteral("备份"));
        checkArchive(part, pg);
    } catch (const DbError&) {
        QFile::remove(part);
        throw;
    }
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(part);
        throw DbError(QStringLiteral("无法写入 %1").arg(target));
    }
}

} // namespace

void StoreBackup::backupServer(const PgSettings& pg, const QString& target)
{
    dumpTo(pg, target);
}

QString StoreBackup::restoreServer(const PgSettings& pg, const QString& archive, const QString& backupFolder)
{
    checkArchive(archive, pg);
    {
        PostgresDb db(pg);
        const qint64 others = db.query(QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                                      "WHERE datname = current_database() AND pid <> pg_backend_pid()"))
                                  .scalar()
                                  .toLongLong();
        if (others > 0)
            throw DbError(QStringLiteral("还有%1个连接正在使用数据库, 请先关闭其他终端的程序再恢复").arg(others));
    }
    if (!FileModes::privateFolder(backupFolder))
        throw DbError(QStringLiteral("无法创建备份文件夹 %1").arg(backupFolder));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString aside = backupFolder + QStringLiteral("/恢复前-%1.mdb").arg(stamp);
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = backupFolder + QStringLiteral("/恢复前-%1-%2.mdb").arg(stamp).arg(n);
    dumpTo(pg, aside);
    // All or nothing: the first error undoes the whole restore.
    mustSucceed(runTool(QStringLiteral("pg_restore"), pg,
                        {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--no-owner"),
                         QStringLiteral("--single-transaction"), QStringLiteral("--exit-on-error"),
                         QStringLiteral("--dbname=") + pg.database, archive}),
                QStringLiteral("恢复"));
    return aside;
}
