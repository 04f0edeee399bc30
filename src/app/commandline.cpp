#include "app/commandline.h"
#include "app/backupcommand.h"
#include "app/shopfolder.h"
#include "app/startup.h"
#include "data/console.h"
#include "data/passwordhash.h"
#include "data/programfolder.h"
#include "data/session.h"
#include "data/schema.h"
#include "data/storeconfig.h"
#include "data/timezone.h"
#include "mail/mailcommand.h"
#include "ui/dialogs.h"
#include "merchants/statementcommand.h"
#include "portal/portalcommand.h"
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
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
        const StoreConfig config = StoreConfig::load();
        // Declared before the store so that the store is closed first.
        StoreInTheMaking making;
        auto db = createStoreFile(config);
        making.arm(config);
        QString password = qEnvironmentVariable("TESSELLA_ADMIN_PASSWORD");
        const bool generated = password.isEmpty();
        if (generated)
            password = generatedPassword();
        Schema::createStore(*db, password);
        making.done();
        say(false, QStringLiteral("已创建数据库: %1")
                       .arg(config.engine == Engine::SqlCipher ? config.file : config.pg.database));
        if (generated)
            say(false, QStringLiteral("管理员 admin 的初始密码 (只显示这一次): %1").arg(password));
        return 0;
    } catch (const DbError& e) {
        say(true, e.text());
        return 1;
    }
}

// For start scripts: makes the store as --init-db does when there is none,
// and otherwise leaves it alone without a word.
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

// The store tools run without windows, so they work on a machine without a display.
bool wantsStoreTool(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--init-db" || a == "--ensure-db" || a == "--upgrade-db" || a == "--send-daily-mail"
            || a == "--send-mail" || a == "--backup" || a == "--restore"
            || a == "--version")
            return true;
    }
    return false;
}

// The statement paints a PDF: a GUI application on the offscreen platform,
// so it too runs without a display; so does the merchants' web service,
// which hands out statements.
bool wantsStatement(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--statement" || QByteArray(argv[i]) == "--serve-merchants")
            return true;
    return false;
}
}

int runTessella(int argc, char** argv)
{
    pinLocalTimeZone();
    std::unique_ptr<QCoreApplication> app;
    if (wantsStatement(argc, argv))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (wantsStoreTool(argc, argv) || wantsStatement(argc, argv))
        qtDefaultHandler = qInstallMessageHandler(quietCommandLineHandler);
    if (wantsStoreTool(argc, argv))
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tessella"));
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption home(QStringLiteral("home"), QStringLiteral("程序文件夹"), QStringLiteral("DIR"));
    const QCommandLineOption desktop(QStringLiteral("desktop"),
                                     QStringLiteral("从桌面菜单启动: 在 ~/Tessella (或 --home 的文件夹) 中工作, "
                                                    "第一次启动时由默认文件建立它和数据库"));
    const QCommandLineOption init(QStringLiteral("init-db"), QStringLiteral("创建新数据库"));
    const QCommandLineOption ensure(QStringLiteral("ensure-db"), QStringLiteral("没有数据库时创建新数据库"));
    const QCommandLineOption upgrade(QStringLiteral("upgrade-db"), QStringLiteral("升级数据库结构"));
    const QCommandLineOption mail(QStringList{QStringLiteral("send-daily-mail"), QStringLiteral("send-mail")},
                                  QStringLiteral("发送当日销售邮件 (无窗口)"));
    const QCommandLineOption date(QStringLiteral("date"), QStringLiteral("邮件的日期"), QStringLiteral("YYYY-MM-DD"));
    const QCommandLineOption backup(QStringLiteral("backup"), QStringLiteral("备份数据 (可给出目标文件 FILE)"));
    const QCommandLineOption restore(QStringLiteral("restore"), QStringLiteral("从备份文件恢复数据"), QStringLiteral("FILE"));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("显示程序版本 (无窗口)"));
    const QCommandLineOption statement(QStringLiteral("statement"), QStringLiteral("商家对账单 (无窗口)"), QStringLiteral("MERCHANT"));
    const QCommandLineOption from(QStringLiteral("from"), QStringLiteral("对账单的开始日期"), QStringLiteral("YYYY-MM-DD"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("对账单的结束日期"), QStringLiteral("YYYY-MM-DD"));
    const QCommandLineOption pdf(QStringLiteral("pdf"), QStringLiteral("对账单保存为 PDF 文件"), QStringLiteral("FILE"));
    const QCommandLineOption mailStatement(QStringLiteral("mail"), QStringLiteral("把对账单发送给商家"));
    const QCommandLineOption serve(QStringLiteral("serve-merchants"), QStringLiteral("运行商家网上查询服务 (无窗口)"));
    parser.addOptions({home, desktop, init, ensure, upgrade, mail, date, backup, restore, statement, from, to, pdf, mailStatement, serve, version});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("--backup 的目标文件"), QStringLiteral("[FILE]"));
    parser.process(*app);
    if (parser.isSet(version)) {
        Console::line(stdout, QString::fromLatin1(TessellaVersion));
        return 0;
    }
    if (parser.isSet(home))
        ProgramFolder::set(parser.value(home));
    if (parser.isSet(init))
        return initStore();
    if (parser.isSet(ensure))
        return ensureStore();
    if (parser.isSet(upgrade))
        return upgradeStore();
    if (parser.isSet(mail))
        return runDailyMailCommand(parser.value(date));
    if (parser.isSet(statement))
        return runStatementCommand({parser.value(statement), parser.value(from), parser.value(to), parser.value(pdf),
                                    parser.isSet(mailStatement)});
    if (parser.isSet(serve))
        return runPortalCommand();
    if (parser.isSet(backup))
        return runBackupCommand(parser.positionalArguments().value(0));
    if (parser.isSet(restore))
        return runRestoreCommand(parser.value(restore));
    auto& windows = *static_cast<QApplication*>(app.get());
    if (parser.isSet(desktop))
        return startFromDesktop(windows, parser.isSet(home) ? parser.value(home) : ShopFolder::userDefault());
    return startWindows(windows);
}
