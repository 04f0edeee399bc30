/*
 * Runs the merchants' web service as a command, from reading the settings to the stop message. The
 * settings, the store's structure, write access and the listening address are checked in that
 * order, and a failure in one of them prints its reason and returns 2. After that the server
 * answers on its own threads while this thread runs the event loop, which the PDF painting depends
 * on. A signal only sets a flag that a timer reads to end the loop.
 */
#include "portal/portalcommand.h"
#include "data/console.h"
#include "data/storeconfig.h"
#include "merchants/statementprint.h"
#include "portal/portalserver.h"
#include "portal/portalstore.h"
#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>

namespace {
// Set in the signal handler and read by the timer. The handler does nothing more, because little
// else may be done inside a signal handler.
std::atomic<bool> g_stop{false};
void stopSignal(int) { g_stop = true; }

// Flushes at once, so that a message written to a pipe or a log file shows up while the service
// keeps running.
void line(FILE* f, const QString& s)
{
    Console::line(f, s);
    std::fflush(f);
}

// The service reads tables an older store lacks: it never changes the
// store's structure itself.
QString missingStructure(const StoreConfig& config)
{
    auto db = openStore(config);
    if (!db->hasTable(QStringLiteral("web_password")) || !db->hasColumn(QStringLiteral("log"), QStringLiteral("地址")))
        return QStringLiteral("数据库结构较旧, 请先运行 tessella --upgrade-db (或启动一次程序) 再启动网上查询。");
    return {};
}
} // namespace

QByteArray statementPdfOnAppThread(const Statement::Sheet& s, QString* error)
{
    QByteArray pdf;
    const auto paint = [&] { pdf = Statement::pdfData(s, error); };
    // A blocking queued call to the own thread would wait for itself for ever, so on the
    // application's thread the painting is called directly. From another thread the caller waits
    // until the event loop has run it, which is why the lambda may refer to local variables.
    if (QThread::currentThread() == qApp->thread())
        paint();
    else
        QMetaObject::invokeMethod(qApp, paint, Qt::BlockingQueuedConnection);
    return pdf;
}

int runPortalCommand()
{
    const PortalSettings settings = PortalSettings::load();
    if (const QString problem = settings.problem(); !problem.isEmpty()) {
        line(stderr, problem);
        return 2;
    }
    const StoreConfig config = StoreConfig::load();
    try {
        if (const QString problem = missingStructure(config); !problem.isEmpty()) {
            line(stderr, problem);
            return 2;
        }
    } catch (const DbError& e) {
        line(stderr, e.text());
        return 2;
    }
    const std::unique_ptr<PortalStore> store = PortalStore::forShop(config, settings);
    try {
        // The login log's connection, open from the start: it tells a store
        // the service cannot write to before anyone logs in, and on the
        // embedded engine it keeps the shared files beside the store that
        // the read-only connections need.
        store->write([](Db&) {});
    } catch (const DbError& e) {
        line(stderr, e.text());
        return 2;
    }
    PortalServer::Options options;
    options.settings = settings;
    options.pdf = statementPdfOnAppThread;
    PortalServer server(*store, options);
    QString error;
    if (!server.bind(&error)) {
        line(stderr, error);
        return 2;
    }
    std::signal(SIGTERM, stopSignal);
    std::signal(SIGINT, stopSignal);
    QTimer watch;
    // Calling quit() from the timer keeps it out of the signal handler. The loop ends at most
    // about 200 ms after the signal.
    QObject::connect(&watch, &QTimer::timeout, qApp, [] {
        if (g_stop)
            QCoreApplication::quit();
    });
    watch.start(200);
    server.start();
    // An IPv6 host needs brackets before the port can follow: ::1 is printed as [::1].
    const QString host = settings.host.contains(QLatin1Char(':')) ? QLatin1Char('[') + settings.host + QLatin1Char(']') : settings.host;
    // The port comes from the server and not from the settings, since a setting of 0 lets the
    // system choose one.
    line(stdout, QStringLiteral("网上查询已启动: %1://%2:%3/").arg(settings.tls() ? QStringLiteral("https") : QStringLiteral("http"), host).arg(server.port()));
    const int rc = QCoreApplication::exec();
    server.stop();
    line(stdout, QStringLiteral("网上查询已停止"));
    return rc;
}
