/*
 * Turns the argument list into a set of options, a refusal text, the kind of run the chosen mode
 * needs, and the Chinese help. The option objects serve as keys: the constructor builds them and
 * registers them with the parser, and isSet() and value() look results up by the same objects.
 * parse() drops the windows' own options first and has to run before needs() or positional(),
 * which read the parser's result. It neither prints nor exits; acting on the returned text is left
 * to the caller.
 */
#include "app/commandoptions.h"
#include <QRegularExpression>

namespace {
QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// Qt's options for the windows' application, and whether each takes a value.
struct WindowOption {
    const char* name;
    bool value;
};
const WindowOption kWindowOptions[] = {
    {"platform", true},  {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"style", true},     {"stylesheet", true},         {"session", true},       {"display", true},
    {"geometry", true},  {"qwindowgeometry", true},    {"qwindowtitle", true},  {"qwindowicon", true},
    {"reverse", false},  {"widgetcount", false},       {"nograb", false},       {"dograb", false},
};

// Matches with one or two leading dashes, so -platform and --platform find the same row. Null when
// the argument has no dash or names no row.
const WindowOption* windowOption(const QString& argument)
{
    if (!argument.startsWith(QLatin1Char('-')))
        return nullptr;
    const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    for (const WindowOption& o : kWindowOptions)
        if (name == QLatin1String(o.name))
            return &o;
    return nullptr;
}

// The option as it was typed: "--bakup", or "-x" for a short one.
QString asTyped(const QString& name) { return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name; }
} // namespace

QStringList withoutWindowOptions(const QStringList& arguments)
{
    QStringList out;
    for (int i = 0; i < arguments.size(); ++i) {
        // Index 0 is the program's name and stays whatever it looks like. An option with a value
        // takes the next argument along: tessella -platform offscreen --backup becomes tessella
        // --backup. If that value is missing at the end, ++i only ends the loop.
        const WindowOption* o = i > 0 ? windowOption(arguments[i]) : nullptr;
        if (!o)
            out << arguments[i];
        else if (o->value)
            ++i;
    }
    return out;
}

// mail is the mode --send-daily-mail (or --send-mail), while the switch --mail is mailStatement.
// backup takes no value, so its FILE arrives as a positional argument.
CommandOptions::CommandOptions()
    : help({QStringLiteral("h"), QStringLiteral("help")}, text("显示这些说明 (无窗口)"))
    , home(QStringLiteral("home"), text("程序文件夹"), QStringLiteral("DIR"))
    , desktop(QStringLiteral("desktop"), text("从桌面菜单启动: 在 ~/Tessella (或 --home 的文件夹) 中工作, "
                                              "第一次启动时由默认文件建立它和数据库"))
    , init(QStringLiteral("init-db"), text("创建新数据库 (无窗口)"))
    , ensure(QStringLiteral("ensure-db"), text("没有数据库时创建新数据库 (无窗口)"))
    , upgrade(QStringLiteral("upgrade-db"), text("升级数据库结构 (无窗口)"))
    , mail(QStringList{QStringLiteral("send-daily-mail"), QStringLiteral("send-mail")}, text("发送当日销售邮件 (无窗口)"))
    , date(QStringLiteral("date"), text("邮件的日期"), QStringLiteral("YYYY-MM-DD"))
    , backup(QStringLiteral("backup"), text("备份数据 (可给出目标文件 FILE) (无窗口)"))
    , restore(QStringLiteral("restore"), text("从备份文件恢复数据 (无窗口)"), QStringLiteral("FILE"))
    , rekey(QStringLiteral("rekey"), text("更换本店数据库文件的密码 (新密码取自 TESSELLA_NEW_DB_PASSWORD, 或生成一个) (无窗口)"))
    , version(QStringLiteral("version"), text("显示程序版本 (无窗口)"))
    , statement(QStringLiteral("statement"), text("商家对账单 (无窗口)"), QStringLiteral("MERCHANT"))
    , from(QStringLiteral("from"), text("对账单的开始日期"), QStringLiteral("YYYY-MM-DD"))
    , to(QStringLiteral("to"), text("对账单的结束日期"), QStringLiteral("YYYY-MM-DD"))
    , pdf(QStringLiteral("pdf"), text("对账单保存为 PDF 文件"), QStringLiteral("FILE"))
    , mailStatement(QStringLiteral("mail"), text("把对账单发送给商家"))
    , serve(QStringLiteral("serve-merchants"), text("运行商家网上查询服务 (无窗口)"))
{
    m_parser.addOptions({help, home, desktop, init, ensure, upgrade, mail, date, backup, restore, rekey, statement, from,
                         to, pdf, mailStatement, serve, version});
    m_parser.addPositionalArgument(QStringLiteral("FILE"), text("--backup 的目标文件"), QStringLiteral("[FILE]"));
}

QString CommandOptions::parse(const QStringList& arguments)
{
    // The parser's parse() reports a bad line by returning false, where process() would print and
    // end the program.
    if (!m_parser.parse(withoutWindowOptions(arguments))) {
        // Unknown names come without their dashes, hence asTyped(). Other errors, such as --home
        // without its DIR, leave this list empty and show Qt's own text.
        const QStringList unknown = m_parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return text("未知的选项: %1").arg(asTyped(unknown.first()));
        return text("命令行有误: %1").arg(m_parser.errorText());
    }
    // Only --backup has a use for a loose word: tessella --backup a.mdb passes, tessella a.mdb is
    // refused.
    if (!positional().isEmpty() && !isSet(backup))
        return text("多余的参数: %1").arg(positional().first());
    return {};
}

CommandOptions::Needs CommandOptions::needs() const
{
    // Store tools are tested first, so --version together with --statement needs nothing. --home
    // or --desktop alone falls through to Desktop.
    for (const QCommandLineOption* o : {&help, &version, &init, &ensure, &upgrade, &mail, &backup, &restore, &rekey})
        if (isSet(*o))
            return Needs::Nothing;
    if (isSet(statement) || isSet(serve))
        return Needs::Painting;
    return Needs::Desktop;
}

QStringList CommandOptions::modesWithoutDisplay()
{
    // Spelled by hand: a mode that needs() does not send to Desktop belongs in this list too.
    return {QStringLiteral("--init-db"),   QStringLiteral("--ensure-db"),       QStringLiteral("--upgrade-db"),
            QStringLiteral("--backup"),    QStringLiteral("--restore"),         QStringLiteral("--rekey"),
            QStringLiteral("--send-daily-mail"),
            QStringLiteral("--statement"), QStringLiteral("--serve-merchants"), QStringLiteral("--version"),
            QStringLiteral("--help")};
}

QString CommandOptions::helpText() const
{
    // Qt writes the headings in English; the program speaks Chinese.
    QString t = m_parser.helpText();
    // \S+ stands for the program's path as it was started; text after [options], such as [FILE],
    // stays.
    static const QRegularExpression usage(QStringLiteral("^Usage: \\S+ \\[options\\]"));
    t.replace(usage, text("用法: tessella [选项]"));
    t.replace(QStringLiteral("\nOptions:\n"), text("\n选项:\n"));
    t.replace(QStringLiteral("\nArguments:\n"), text("\n参数:\n"));
    return t + text("\n不带模式时打开程序窗口 (需要图形桌面)。\n");
}
