// The --backup of a store of a million sale lines, on both engines: the
// whole backup (copy, check of the copy, rename) against the bare copy the
// engine makes by itself (the keyed online copy of the file; pg_dump of the
// server database). Target 2.5x; a miss fails the run.
//
//   bench_backup [rows]   the embedded engine, and the server when
//                         TESSELLA_BENCH_PG_HOST/_PORT name one
//                         (bench/run.sh backup starts one)
#include "benchmeasure.h"
#include "data/postgresdb.h"
#include "data/schema.h"
#include "data/storebackup.h"
#include "storegen.h"
#include <QFile>
#include <QProcess>

namespace {

const char* const kName = "bench_backup";

// pg_dump as the backup runs it, with nothing after it.
void bareDump(const PgSettings& pg, const QString& target)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), pg.host);
    env.insert(QStringLiteral("PGPORT"), QString::number(pg.port));
    env.insert(QStringLiteral("PGUSER"), pg.user);
    env.insert(QStringLiteral("PGDATABASE"), pg.database);
    p.setProcessEnvironment(env);
    const QString pgDump = QStringLiteral("/usr/lib/postgresql/15/bin/pg_dump");
    p.start(QFile::exists(pgDump) ? pgDump : QStringLiteral("pg_dump"),
            {QStringLiteral("--format=custom"), QStringLiteral("--file=") + target});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        throw DbError(QStringLiteral("pg_dump: ") + QString::fromLocal8Bit(p.readAllStandardError()));
}

bool run(std::unique_ptr<Db> store, const char* engine, int rows)
{
    StoreGen::Sizes s;
    s.days = qMax(1, rows / (s.ticketsPerDay * s.linesPerTicket));
    std::printf("%s, %lld sale lines\n", engine, static_cast<long long>(s.lines()));
    Schema::createStore(*store, QStringLiteral("x"));
    StoreGen::fill(*store, s);
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.mdb")), backup = dir.filePath(QStringLiteral("backup.mdb"));
    qint64 bareMs = -1, backupMs = -1;
    // Turn about, three rounds, each keeping its fastest.
    for (int i = 0; i < 3; ++i) {
        QFile::remove(copy);
        if (auto* file = dynamic_cast<SqlCipherDb*>(store.get())) {
            keepFastest(bareMs, [&] { file->backupTo(copy, kBenchKey); });
            keepFastest(backupMs, [&] { StoreBackup::backupFile(*file, backup, kBenchKey); });
        } else {
            const PgSettings pg = benchServerSettings(QString::fromLatin1(kName));
            keepFastest(bareMs, [&] { bareDump(pg, copy); });
            keepFastest(backupMs, [&] { StoreBackup::backupServer(pg, backup); });
        }
    }
    std::printf("  (%.1f MiB written)\n", double(QFile(backup).size()) / 1048576.0);
    return check("whole backup", double(backupMs), double(bareMs), 2.5);
}

} // namespace

int main(int argc, char** argv)
{
    return benchBothEngines(argc, argv, kName, "bench/run.sh backup", run);
}
