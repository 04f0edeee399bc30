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
#include <type_traits>
#include <vector>

// What the benchmarks share: timing that keeps the fastest run (so neither
// side of a comparison has the colder cache), timing in turns with the
// median ratio, the lines that print a measurement against its target, and
// running on both engines.

inline const QString kBenchKey = QStringLiteral("bench"); // the embedded store's key

// The engine the benchmark measures now, named in its result lines: set by
// benchBothEngines; "any" where the measured work does not touch a store.
inline QByteArray& benchEngine()
{
    static QByteArray engine;
    return engine;
}

// The verdict on one target, printed as a line of its own that bench/run.sh
// gathers into its table: "TARGET", the engine, what, the figure, the target
// and "ok" or "MISSED", separated by tabs. Returns ok.
inline bool verdict(const QByteArray& what, const QByteArray& figure, const QByteArray& target, bool ok)
{
    std::printf("TARGET\t%s\t%s\t%s\t%s\t%s\n", benchEngine().constData(), what.constData(), figure.constData(),
                target.constData(), ok ? "ok" : "MISSED");
    std::fflush(stdout); // kept even when the benchmark then dies
    return ok;
}

inline QByteArray ratioText(double ratio) { return QByteArray::number(ratio, 'f', 2) + 'x'; }
inline QByteArray atMostText(double target, const char* unit = "x")
{
    return "<= " + QByteArray::number(target, 'f', 1) + unit;
}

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
inline bool check(const QByteArray& what, double value, double base, double target, const char* unit = "ms")
{
    const double ratio = base > 0 ? value / base : 0;
    const bool ok = ratio <= target || value < 20; // a few milliseconds are noise
    std::printf("  %-34s %10.1f %s vs %10.1f %s = %.2fx (target <= %.1fx) %s\n", what.constData(), value, unit, base,
                unit, ratio, target, ok ? "ok" : "MISSED");
    return verdict(what, ratioText(ratio), atMostText(target), ok);
}

// A program and its bare reference timed in pairs, the two taking turns at
// going first, so that a change of the machine's load between runs lands on
// both sides alike. The figure is the median of the pairs' ratios.
class TakingTurns
{
public:
    // Times program() and bare() once each.
    template <class Program, class Bare>
    void pair(Program program, Bare bare)
    {
        QElapsedTimer t;
        qint64 programNs = 0, bareNs = 0;
        for (int turn = 0; turn < 2; ++turn) {
            t.start();
            if ((turn + int(m_ratios.size())) % 2 == 0) {
                program();
                programNs = t.nsecsElapsed();
            } else {
                bare();
                bareNs = t.nsecsElapsed();
            }
        }
        m_programMs.push_back(double(programNs) / 1e6);
        m_bareMs.push_back(double(bareNs) / 1e6);
        m_ratios.push_back(double(programNs) / double(std::max<qint64>(1, bareNs)));
    }
    int pairs() const { return int(m_ratios.size()); }
    double medianRatio() const { return median(m_ratios); }
    double medianProgramMs() const { return median(m_programMs); }
    double medianBareMs() const { return median(m_bareMs); }
    double lowestRatio() const { return m_ratios.empty() ? 0 : *std::min_element(m_ratios.begin(), m_ratios.end()); }
    double highestRatio() const { return m_ratios.empty() ? 0 : *std::max_element(m_ratios.begin(), m_ratios.end()); }

    // Prints the medians against the target and gives the verdict. Below
    // floorMs of the program's median the ratio counts as met (noise).
    bool check(const char* what, double target, double floorMs = 0) const
    {
        const bool ok = medianRatio() <= target || medianProgramMs() < floorMs;
        std::printf("  %-34s %10.2f ms vs %10.2f ms, median of %d pairs = %.2fx (%.2fx..%.2fx; target <= %.1fx) %s\n",
                    what, medianProgramMs(), medianBareMs(), pairs(), medianRatio(), lowestRatio(), highestRatio(),
                    target, ok ? "ok" : "MISSED");
        return verdict(what, ratioText(medianRatio()), atMostText(target), ok);
    }

private:
    static double median(std::vector<double> v)
    {
        if (v.empty())
            return 0;
        std::sort(v.begin(), v.end());
        const size_t mid = v.size() / 2;
        return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
    }
    std::vector<double> m_ratios, m_programMs, m_bareMs;
};

// A benchmark's main: run(store, engine, rows) on the embedded engine, then on
// the server when TESSELLA_BENCH_PG_HOST/_PORT name one (`script` starts one).
// rows is the first argument, a million by default. Exits 1 when a run missed.
// App is QApplication for a benchmark that shows windows (offscreen unless
// QT_QPA_PLATFORM says otherwise).
template <class App = QCoreApplication, class Run>
int benchBothEngines(int& argc, char** argv, const char* name, const char* script, Run run)
{
    pinLocalTimeZone();
    // TESSELLA_DB_CACHE_MB measures another page cache than the default.
    if (const int mib = qEnvironmentVariableIntValue("TESSELLA_DB_CACHE_MB"); mib > 0)
        SqlCipherDb::setCacheMiB(mib);
    if (!std::is_same_v<App, QCoreApplication> && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    benchEngine() = "SQLCipher";
    bool ok = run(std::make_unique<SqlCipherDb>(dir.filePath(QStringLiteral("bench.mdb")), kBenchKey, true),
                  "embedded engine (SQLCipher)", rows);
    if (auto server = freshBenchServerStore(QString::fromLatin1(name), script)) {
        benchEngine() = "PostgreSQL";
        ok &= run(std::move(server), "server (PostgreSQL)", rows);
    }
    return ok ? 0 : 1;
}
