#include "app/commandline.h"
#include "app/backupcommand.h"
#include "app/commandoptions.h"
#include "app/shopfolder.h"
#include "app/startup.h"
#include "data/console.h"
#include "data/passwordhash.h"
#include "data/programfolder.h"
#include "data/session.h"
#include "data/schema.h"
#include "data/storeconfig.h"
#include "data/storepassphrase.h"
#include "data/timezone.h"
#include "mail/mailcommand.h"
#include "ui/dialogs.h"
#include "merchants/statementcommand.h"
#include "portal/portalcommand.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

QString generatedPassword()
{
    static const char alphabet[] = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString p;
    for (int i = 0; i < 12; ++i)
        p += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    return p;
}

// The embedded store file that --init-db is making, removed again with the
// files the engine keeps beside it unless the making is done: a half-made
// store has no administrator, and the next --init-db would refuse to replace
// it. Armed only once this run has made the file (the engine refuses to make
// one that exists), so a file that was there before is never touched. The
// server store needs none of this: it is made in one transaction.
class StoreInTheMaking {
public:
    void arm(const StoreConfig& c)
    {
        if (c.engine == Engine::SqlCipher)
            m_file = c.file;
    }
    ~StoreInTheMaking()
    {
        if (m_file.isEmpty())
            return;
        for (const char* companion : {"", "-wal", "-shm", "-journal"})
            QFile::remove(m_file + QLatin1String(companion));
    }
    void done() { m_file.clear(); }

private:
    QString m_file;
};

// Where --init-db and the first start from the desktop tell what they did:
// the terminal, or a message over the login window.
using Say = std::function<void(bool error, const QString& text)>;

void printLine(bool error, const QString& text) { Console::line(error ? stderr : stdout, text); }

int initStore(const Say& say = printLine)
{
    try {
        StoreConfig config = StoreConfig::load();
        const QString passphrase = StorePassphrase::forNewStore(config);
        // Declared before the store so that the store is closed first.
        StoreInTheMaking making;
        auto db = createStoreFile(config);
        making.arm(config);
        QString password = qEnvironmentVariable("TESSELLA_ADMIN_PASSWORD");
        const bool generated = password.isEmpty();
        if (generated)
            password = generatedPassword();
        Schema::createStore(*db, password);
        // Only a store that is made gets its passphrase written down; one
        // that cannot be written down is not kept, since nothing would open it.
        if (!passphrase.isEmpty() && !StorePassphrase::keep(StoreConfig::load(), passphrase))
            throw DbError(QStringLiteral("无法把数据库密码写入 %1, 没有创建数据库").arg(StoreConfig::iniFile()));
        making.done();
        say(false, QStringLiteral("已创建数据库: %1")
                       .arg(config.engine == Engine::SqlCipher ? config.file : config.pg.database));
        if (generated)
            say(false, QStringLiteral("管理员 admin 的初始密码 (只显示这一次): %1").arg(password));
        if (!passphrase.isEmpty())
            say(false, QStringLiteral("数据库密码 (只显示这一次, 已保存在 %1): %2\n"
                                      "请把它抄下来妥善保管: 数据文件和备份只能用它打开, tessella.ini 丢失时就要用到它。")
                           .arg(QDir::toNativeSeparators(StoreConfig::iniFile()), passphrase));
        return 0;
    } catch (const DbError& e) {
        say(true, e.text());
        return 1;
    }
}

// For start scripts: makes the store as --init-db does when there is none,
// and otherwise leaves it alone without a word (but for the warning of a
// store still on the built-in passphrase).
int ensureStore()
{
    try {
        if (storeExists(StoreConfig::load()))
            return 0;
    } catch (const DbError& e) {
        Console::line(stderr, e.text());
        return 1;
    }
    return initStore();
}

int upgradeStore()
{
    try {
        auto db = openStore(StoreConfig::load());
        const QStringList done = Schema::upgrade(*db);
        if (done.isEmpty())
            Console::line(stdout, QStringLiteral("数据库已是最新结构, 未作改动"));
        for (const QString& line : done)
            Console::line(stdout, line);
        return 0;
    } catch (const DbError& e) {
        Console::line(stderr, e.text());
        return 1;
    }
}

// Started from the desktop's menu: in the user's shop folder, made from the
// installed defaults and given a store on the first start. The store's
// message (the administrator's initial password) is shown over the login.
int startFromDesktop(QApplication& app, const QString& folder)
{
    const QString why = ShopFolder::prepare(folder, ShopFolder::installedDefaults());
    if (!why.isEmpty()) {
        applyShopLook(app);
        Dialogs::get().failure(QStringLiteral("系统提示"), why);
        return 1;
    }
    ProgramFolder::set(folder);
    bool exists = true;
    try {
        exists = storeExists(StoreConfig::load());
    } catch (const DbError&) {
        // A server that does not answer: the windows report it as at every start.
    }
    QString note;
    if (!exists)
        initStore([&note](bool, const QString& text) { note += text + QLatin1Char('\n'); });
    return startWindows(app, note.trimmed());
}

} // namespace

namespace {
// Run from cron, every line on stderr is mailed to the shop: a command-line
// mode keeps stderr for its own messages. Qt's chatter about the session it
// runs in (no XDG_RUNTIME_DIR under cron) and its debug output are dropped;
// its real warnings and errors still pass.
QtMessageHandler qtDefaultHandler = nullptr;

void quietCommandLineHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg || message.startsWith(QLatin1String("QStandardPaths:")))
        return;
    qtDefaultHandler(type, context, message);
}

QStringList argumentsOf(int argc, char** argv)
{
    QStringList out;
    for (int i = 0; i < argc; ++i)
        out << QString::fromLocal8Bit(argv[i]);
    return out;
}

QString noDesktopText()
{
    return QStringLiteral("程序窗口需要图形桌面, 这里没有 (没有 DISPLAY 或 WAYLAND_DISPLAY, 例如经 SSH 登录或由定时器启动)。\n"
                          "没有桌面时可以使用这些命令行方式: %1\n"
                          "详见 tessella --help。")
        .arg(CommandOptions::modesWithoutDisplay().join(QStringLiteral(", ")));
}

// Whether the windows have somewhere to appear: a platform chosen by name
// (offscreen, vnc ...), or the display that the desktop's platform needs.
bool hasDesktop(const QStringList& arguments)
{
    QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < arguments.size(); ++i)
        if (arguments[i] == QLatin1String("-platform") || arguments[i] == QLatin1String("--platform"))
            platform = arguments[i + 1];
    const bool x = qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (platform.isEmpty())
        return x || wayland;
    if (platform.startsWith(QLatin1String("xcb")))
        return x;
    if (platform.startsWith(QLatin1String("wayland")))
        return wayland;
    return true;
}

// A display that is named but does not answer is found only by Qt, which
// then stops the program: while the windows' application is being made, its
// last word is replaced by the program's own, and the program ends without a
// core dump.
bool makingWindows = false;

void windowsStartHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg || !makingWindows) {
        qtDefaultHandler(type, context, message);
        return;
    }
    Console::line(stderr, noDesktopText());
    std::_Exit(1);
}

std::unique_ptr<QApplication> windowsApplication(int& argc, char** argv)
{
    qtDefaultHandler = qInstallMessageHandler(windowsStartHandler);
    makingWindows = true;
    auto app = std::make_unique<QApplication>(argc, argv);
    makingWindows = false;
    return app;
}

// Said on every run of a mode that works on the store, until its passphrase
// is changed: cron mails it to the shop.
void warnWhileDefaultKey()
{
    const QString warning = StorePassphrase::defaultWarning(StoreConfig::load());
    if (!warning.isEmpty())
        Console::line(stderr, warning);
}

// The modes that need neither the windows nor a painter.
int runStoreTool(const CommandOptions& o)
{
    if (o.isSet(o.init))
        return initStore();
    if (o.isSet(o.rekey))
        return runRekeyCommand();
    warnWhileDefaultKey();
    if (o.isSet(o.ensure))
        return ensureStore();
    if (o.isSet(o.upgrade))
        return upgradeStore();
    if (o.isSet(o.mail))
        return runDailyMailCommand(o.value(o.date));
    if (o.isSet(o.backup))
        return runBackupCommand(o.positional().value(0));
    return runRestoreCommand(o.value(o.restore));
}

int runPainting(const CommandOptions& o)
{
    warnWhileDefaultKey();
    if (o.isSet(o.statement))
        return runStatementCommand({o.value(o.statement), o.value(o.from), o.value(o.to), o.value(o.pdf),
                                    o.isSet(o.mailStatement)});
    return runPortalCommand();
}
} // namespace

int runTessella(int argc, char** argv)
{
    pinLocalTimeZone();
    const QStringList arguments = argumentsOf(argc, argv);
    CommandOptions options;
    const QString refused = options.parse(arguments);
    if (!refused.isEmpty()) {
        Console::line(stderr, refused + QLatin1Char('\n') + options.helpText());
        return 2;
    }
    if (options.isSet(options.help)) {
        Console::line(stdout, options.helpText());
        return 0;
    }
    if (options.isSet(options.version)) {
        Console::line(stdout, QString::fromLatin1(TessellaVersion));
        return 0;
    }
    if (options.isSet(options.home))
        ProgramFolder::set(options.value(options.home));
    const CommandOptions::Needs needs = options.needs();
    if (needs == CommandOptions::Needs::Desktop && !hasDesktop(arguments)) {
        Console::line(stderr, noDesktopText());
        return 1;
    }
    if (needs != CommandOptions::Needs::Desktop)
        qtDefaultHandler = qInstallMessageHandler(quietCommandLineHandler);
    if (needs == CommandOptions::Needs::Nothing) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Tessella"));
        return runStoreTool(options);
    }
    if (needs == CommandOptions::Needs::Painting) {
        // A statement paints a PDF and the web service hands them out: a
        // painter on the offscreen platform, which needs no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Tessella"));
        return runPainting(options);
    }
    std::unique_ptr<QApplication> app = windowsApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tessella"));
    if (options.isSet(options.desktop))
        return startFromDesktop(*app, options.isSet(options.home) ? options.value(options.home) : ShopFolder::userDefault());
    return startWindows(*app);
}
