#pragma once
#include "benchserver.h"
#include "data/sqlcipherdb.h"
#include "data/timezone.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

// What the benchmarks share: timing that keeps the fastest run (so neither
// side of a comparison has the colder cache), the line that prints a
// measurement against its target, and running on both engines.

inline const QString kBenchKey = QStringLiteral("bench"); // the embedded store's key

// Another connection to the store a benchmark runs on (a second terminal):
// the same file, or the same database of the server.
inline std::unique_ptr<Db> connectAgain(const Db& store, const char* name)
{
    if (const auto* file = dynamic_cast<const SqlCipherDb*>(&store))
        return std::make_unique<SqlCipherDb>(file->path(), kBenchKey);
    return connectBenchServer(QString::fromLatin1(name));
}

// Times f once; ms keeps the fastest so far (-1 before the first run).
template <class F>
void keepFastest(qint64& ms, F f)
{
    QElapsedTimer t;
    t.start();
    f();
    ms = ms < 0 ? t.elapsed() : std::min(ms, t.elapsed());
}

// The fastest of `runs` runs of f, in milliseconds.
template <class F>
qint64 fastestMs(int runs, F f)
{
    qint64 ms = -1;
    for (int i = 0; i < runs; ++i)
        keepFastest(ms, f);
    return ms;
}

// Prints value against base and whether their ratio is within target.
inline bool check(const char* what, double value, double base, double target, const char* unit = "ms")
{
    const double ratio = base > 0 ? value / base : 0;
    const bool ok = ratio <= target || value < 20; // a few milliseconds are noise
    std::printf("  %-34s %10.1f %s vs %10.1f %s = %.2fx (target <= %.1fx) %s\n", what, value, unit, base, unit, ratio,
                target, ok ? "ok" : "MISSED");
    return ok;
}

// A benchmark's main: run(store, engine, rows) on the embedded engine, then on
// the server when TESSELLA_BENCH_PG_HOST/_PORT name one (`script` starts one).
// rows is the first argument, a million by default. Exits 1 when a run missed.
template <class Run>
int benchBothEngines(int& argc, char** argv, const char* name, const char* script, Run run)
{
    pinLocalTimeZone();
    // TESSELLA_DB_CACHE_MB measures another page cache than the default.
    if (const int mib = qEnvironmentVariableIntValue("TESSELLA_DB_CACHE_MB"); mib > 0)
        SqlCipherDb::setCacheMiB(mib);
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    bool ok = run(std::make_unique<SqlCipherDb>(dir.filePath(QStringLiteral("bench.mdb")), kBenchKey, true),
                  "embedded engine (SQLCipher)", rows);
    if (auto server = freshBenchServerStore(QString::fromLatin1(name), script))
        ok &= run(std::move(server), "server (PostgreSQL)", rows);
    return ok ? 0 : 1;
}
