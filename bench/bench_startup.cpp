// The program's start, on both engines: from starting the process to the
// login window shown, measured from outside (the clock is read before the
// process is started and again by the process when the window is shown),
// five starts a run, each printed. Target 0.2 s at the fastest start, on a
// quiet machine; a miss fails the run.
//
//   bench_startup   the embedded engine, and the server when
//                   TESSELLA_BENCH_PG_HOST/_PORT name one
//                   (bench/run.sh startup starts one)
#include "app/commandline.h"
#include "benchmeasure.h"
#include "data/postgresdb.h"
#include "data/programfolder.h"
#include "data/schema.h"
#include "data/storeconfig.h"
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

const char* const kName = "bench_startup";
bool g_child = false;

qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// In the started process: tells the moment the login window is first
// painted (shown to the user), then ends.
struct LoginShown : QObject {
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && o->objectName() == QLatin1String("TForm_login")) {
            std::printf("%lld\n", static_cast<long long>(monotonicNs()));
            std::fflush(stdout);
            _exit(0);
        }
        return false;
    }
};

void watchForLogin()
{
    if (g_child)
        QCoreApplication::instance()->installEventFilter(new LoginShown);
}
Q_COREAPP_STARTUP_FUNCTION(watchForLogin)

// Starts this program as the shop's program in home and returns the
// milliseconds until its login window was shown (-1 when it was not).
double oneStart(const QString& self, const QString& home, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    const qint64 before = monotonicNs();
    p.start(self, {QStringLiteral("--child"), QStringLiteral("--home"), home});
    if (!p.waitForFinished(30000))
        p.kill();
    const qint64 shown = p.readAllStandardOutput().trimmed().split('\n').last().toLongLong();
    return shown > 0 ? double(shown - before) / 1e6 : -1;
}

bool measure(const char* engine, const char* shortName, const QString& self, const QString& home,
             const QProcessEnvironment& env)
{
    benchEngine() = shortName;
    std::printf("%s\n", engine);
    double fastest = -1;
    for (int i = 0; i < 5; ++i) {
        const double ms = oneStart(self, home, env);
        std::printf("  start %d: login window shown after %.1f ms\n", i + 1, ms);
        if (ms >= 0 && (fastest < 0 || ms < fastest))
            fastest = ms;
    }
    const bool ok = fastest >= 0 && fastest <= 200;
    std::printf("  %-34s %10.1f ms (target <= 200 ms) %s\n", "start to login window", fastest, ok ? "ok" : "MISSED");
    return verdict("start to login window, fastest", QByteArray::number(fastest, 'f', 1) + " ms", "<= 200 ms", ok);
}

QProcessEnvironment childEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const char* v : {"TESSELLA_DB_BACKEND", "TESSELLA_DB_PASSWORD", "TESSELLA_PG_HOST", "TESSELLA_PG_PORT",
                          "TESSELLA_PG_DATABASE", "TESSELLA_PG_USER", "TESSELLA_PG_PASSWORD"})
        env.remove(QString::fromLatin1(v));
    return env;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0) {
        g_child = true;
        argv[1] = argv[0];
        return runTessella(argc - 1, argv + 1);
    }
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir fileHome;
    bool ok = true;
    try {
        ProgramFolder::set(fileHome.path());
        StoreConfig config = StoreConfig::load();
        Schema::createStore(*createStoreFile(config), QStringLiteral("admin"));
        ok &= measure("embedded engine (SQLCipher)", "SQLCipher", self, fileHome.path(), childEnvironment());

        if (auto server = freshBenchServerStore(QString::fromLatin1(kName), "bench/run.sh startup")) {
            Schema::createStore(*server, QStringLiteral("admin"));
            server.reset();
            const PgSettings pg = benchServerSettings(QString::fromLatin1(kName));
            QTemporaryDir serverHome;
            QProcessEnvironment env = childEnvironment();
            env.insert(QStringLiteral("TESSELLA_DB_BACKEND"), QStringLiteral("postgres"));
            env.insert(QStringLiteral("TESSELLA_PG_HOST"), pg.host);
            env.insert(QStringLiteral("TESSELLA_PG_PORT"), QString::number(pg.port));
            env.insert(QStringLiteral("TESSELLA_PG_DATABASE"), pg.database);
            env.insert(QStringLiteral("TESSELLA_PG_USER"), pg.user);
            ok &= measure("server (PostgreSQL)", "PostgreSQL", self, serverHome.path(), env);
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s: %s\n", kName, qPrintable(e.text()));
        return 1;
    }
    return ok ? 0 : 1;
}
