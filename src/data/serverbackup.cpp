// The server store's backup and restore through PostgreSQL's own tools.
#include "data/schema.h"
#include "data/storebackup.h"
#include "data/filemodes.h"
#include "data/postgresdb.h"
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
        throw DbError(QStringLiteral("%1失败。\n详细信息: %2").arg(what, r.error));
}

bool among(const QStringList& names, const QString& name)
{
    return std::any_of(names.begin(), names.end(), [&](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
}

// The program's tables, schema_version included.
QStringList ownTables()
{
    return Schema::tableNames() + QStringList{QStringLiteral("schema_version")};
}

// The archive is read to its end (a listing alone passes a truncated one)
// and holds the table of users. For a restore it must hold nothing but the
// program's own tables, their keys and indexes: returns the listing's lines
// of the tables' data.
QStringList checkArchive(const QString& archive, const PgSettings& pg, bool restoring)
{
    if (!QFileInfo(archive).isFile())
        throw DbError(QStringLiteral("备份文件不存在: %1").arg(archive));
    const auto read = [&](const QStringList& args) {
        const Run r = runTool(QStringLiteral("pg_restore"), pg, args + QStringList{archive});
        if (r.code != 0)
            throw DbError(QStringLiteral("无法读取备份文件 %1: 文件不完整, 或者不是本程序的服务器备份。\n详细信息: %2")
                              .arg(archive, r.error));
        return r;
    };
    read({QStringLiteral("--file=/dev/null")});
    const Run list = read({QStringLiteral("--list")});
    // "<id>; <catalog> <oid> <kind> <schema> <name...> <owner>"
    static const QRegularExpression object(QStringLiteral("^\\d+; \\d+ \\d+ (TABLE DATA|TABLE|INDEX) \\S+ (\\S+) \\S+$"));
    static const QRegularExpression key(QStringLiteral("^\\d+; \\d+ \\d+ CONSTRAINT \\S+ (\\S+) \\S+ \\S+$"));
    static const QRegularExpression note(QStringLiteral("^\\d+; \\d+ \\d+ (ACL|COMMENT) "));
    const QStringList indexes = Schema::indexNames();
    QStringList data, foreign;
    bool users = false;
    for (const QString& line : QString::fromUtf8(list.out).split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (const auto m = object.match(line); m.hasMatch()) {
            const QString kind = m.captured(1), name = m.captured(2);
            users |= kind == QLatin1String("TABLE") && name.compare(QLatin1String("users"), Qt::CaseInsensitive) == 0;
            if (kind == QLatin1String("INDEX") ? among(indexes, name) : among(ownTables(), name)) {
                if (kind == QLatin1String("TABLE DATA"))
                    data << line;
                continue;
            }
        } else if (const auto k = key.match(line); k.hasMatch() && among(ownTables(), k.captured(1))) {
            continue; // a key of a table of the program's: its own definition is used
        } else if (note.match(line).hasMatch()) {
            continue; // rights and comments: never restored
        }
        foreign << line.section(QLatin1Char(' '), 3);
    }
    if (!users)
        throw DbError(QStringLiteral("备份文件中没有数据表 users, 不是本程序的数据库"));
    if (restoring && !foreign.isEmpty())
        throw DbError(QStringLiteral("备份文件中有本程序不会建立的内容, 可能被人改动过, 不能恢复:\n%1")
                          .arg(foreign.join(QLatin1Char('\n'))));
    return data;
}

// The names in `text` separated by `separator`, quoted ones unquoted; empty
// for anything else.
QStringList namesIn(const QString& text, QChar separator)
{
    QStringList out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    for (;;) {
        while (i < n && text[i] == QLatin1Char(' '))
            ++i;
        QString name;
        if (i < n && text[i] == QLatin1Char('"')) {
            for (++i;; ++i) {
                if (i >= n)
                    return {};
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        name += text[++i];
                        continue;
                    }
                    ++i;
                    break;
                }
                name += text[i];
            }
        } else {
            while (i < n && text[i] != separator && text[i] != QLatin1Char(' ') && text[i] != QLatin1Char('"'))
                name += text[i++];
        }
        while (i < n && text[i] == QLatin1Char(' '))
            ++i;
        if (name.isEmpty())
            return {};
        out << name;
        if (i == n)
            return out;
        if (text[i++] != separator)
            return {};
    }
}

// The columns of a table the program made, as quoted names, in the order
// the archive holds them: exactly the program's own for the archive's
// release (a column a later release added may be missing).
QStringList heldColumns(PostgresDb& db, const QString& table, const QStringList& held)
{
    const QStringList columns = db.columns(table);
    QStringList quoted, unknown, missing;
    for (const QString& c : held) {
        const qsizetype i = std::find_if(columns.begin(), columns.end(),
                                         [&](const QString& x) { return x.compare(c, Qt::CaseInsensitive) == 0; })
            - columns.begin();
        if (i == columns.size())
            unknown << c;
        else
            quoted << Db::quoted(columns[i]);
    }
    for (const QString& c : columns)
        if (!among(held, c))
            missing << c;
    QStringList why;
    if (!unknown.isEmpty())
        why << QStringLiteral("数据表 %1 有本程序没有的列 %2").arg(table, unknown.join(QStringLiteral(", ")));
    if (!missing.isEmpty())
        why << QStringLiteral("数据表 %1 缺少列 %2").arg(table, missing.join(QStringLiteral(", ")));
    if (!why.isEmpty())
        throw DbError(QStringLiteral("备份文件中的数据不是本程序写的, 不能恢复:\n%1").arg(why.join(QLatin1Char('\n'))));
    return quoted;
}

// Loads the data pg_restore wrote as text into tables the program makes
// itself, then upgrades them as the start-up does; one transaction. Nothing
// of the archive but its rows reaches the server: its definitions and the
// statements it carries are never run.
void loadData(PostgresDb& db, const QString& script)
{
    QFile in(script);
    if (!in.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法读取 %1").arg(script));
    const QString broken = QStringLiteral("备份文件中的数据不是本程序写的, 不能恢复: %1");
    Transaction t(db);
    const QStringList own = ownTables();
    for (const QString& table : db.tables())
        if (among(own, table))
            db.exec(QStringLiteral("DROP TABLE %1 CASCADE").arg(Db::quoted(table)));
    static const QRegularExpression copy(QStringLiteral("^COPY (.+) \\((.*)\\) FROM stdin;$"));
    QStringList loaded;
    while (!in.atEnd()) {
        QString line = QString::fromUtf8(in.readLine());
        if (line.endsWith(QLatin1Char('\n')))
            line.chop(1);
        const auto m = copy.match(line);
        if (!m.hasMatch())
            continue; // settings and comments of the script, never run
        const QStringList qualified = namesIn(m.captured(1), QLatin1Char('.'));
        const QStringList held = namesIn(m.captured(2), QLatin1Char(','));
        const QString name = qualified.value(qualified.size() - 1);
        const qsizetype at = own.indexOf(name.toLower());
        if (qualified.size() != 2 || held.isEmpty() || at < 0 || among(loaded, name))
            throw DbError(broken.arg(line));
        const QString table = own[at];
        loaded << table;
        db.exec(Schema::olderCreateStatement(Engine::Postgres, table, held));
        const QStringList quoted = heldColumns(db, table, held);
        bool cut = false;
        try {
            db.copyIn(QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, quoted.join(QStringLiteral(", "))),
                      [&](QByteArray& row) {
                          if ((cut = in.atEnd()))
                              throw DbError(broken.arg(QStringLiteral("数据表 %1 的数据不完整").arg(table)));
                          row = in.readLine();
                          return row != "\\.\n";
                      });
        } catch (const DbError& e) {
            if (cut || e.kind() == DbError::Kind::ConnectionLost)
                throw;
            // A value the program's type for its column cannot take.
            throw DbError(QStringLiteral("备份文件中数据表 %1 的数据不是本程序写的, 不能恢复。\n详细信息: %2").arg(table, e.text()));
        }
    }
    if (!among(loaded, QStringLiteral("users")))
        throw DbError(QStringLiteral("备份文件中没有数据表 users, 不是本程序的数据库"));
    try {
        Schema::upgrade(db, Schema::DuplicateKeys::Refuse);
    } catch (const DbError& e) {
        if (e.kind() == DbError::Kind::ConnectionLost)
            throw;
        throw DbError(QStringLiteral("备份文件不能恢复: %1").arg(e.text()));
    }
    if (db.query(QStringLiteral("SELECT count(*) FROM users WHERE \"用户类型\" = ?"), {QStringLiteral("系统管理员")})
            .scalar()
            .toLongLong()
        == 0)
        throw DbError(QStringLiteral("备份文件中没有系统管理员用户, 恢复后将无法登录"));
    t.commit();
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
        checkArchive(part, pg, false);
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
    const QStringList data = checkArchive(archive, pg, true);
    PostgresDb db(pg);
    const qint64 others = db.query(QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                                  "WHERE datname = current_database() AND pid <> pg_backend_pid()"))
                              .scalar()
                              .toLongLong();
    if (others > 0)
        throw DbError(QStringLiteral("还有%1个连接正在使用数据库, 请先关闭其他终端的程序再恢复").arg(others));
    if (!FileModes::privateFolder(backupFolder))
        throw DbError(QStringLiteral("无法创建备份文件夹 %1").arg(backupFolder));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString aside = backupFolder + QStringLiteral("/恢复前-%1.mdb").arg(stamp);
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = backupFolder + QStringLiteral("/恢复前-%1-%2.mdb").arg(stamp).arg(n);
    dumpTo(pg, aside);
    // The rows of the archive as text, in the private backup folder: pg_restore
    // writes them to a file and connects to no server.
    const QString work = backupFolder + QStringLiteral("/.restore-%1").arg(QCoreApplication::applicationPid());
    const QString listFile = work + QStringLiteral(".list"), script = work + QStringLiteral(".sql");
    const auto cleanUp = [&] {
        QFile::remove(listFile);
        QFile::remove(script);
    };
    cleanUp();
    try {
        QFile list(listFile);
        if (!FileModes::newPrivateFile(listFile) || !FileModes::newPrivateFile(script) || !list.open(QIODevice::WriteOnly))
            throw DbError(QStringLiteral("无法在 %1 中写入临时文件").arg(backupFolder));
        list.write((data.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        list.close();
        mustSucceed(runTool(QStringLiteral("pg_restore"), pg,
                            {QStringLiteral("--data-only"), QStringLiteral("--use-list=") + listFile,
                             QStringLiteral("--file=") + script, archive}),
                    QStringLiteral("读取备份文件 %1 的数据").arg(archive));
        loadData(db, script);
    } catch (const DbError&) {
        cleanUp();
        throw;
    }
    cleanUp();
    return aside;
}
