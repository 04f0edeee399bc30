/*
 * Reads the till's name and payment methods from tessella.ini, asking IniFile on each call and
 * keeping no copy here.
 */
#include "data/tillsettings.h"
#include "data/inifile.h"
#include "data/programfolder.h"
#include <QRegularExpression>
#include <QSysInfo>

namespace TillSettings {

namespace {
QString settingsFile() { return ProgramFolder::file(QStringLiteral("tessella.ini")); }
const QString kDefaultMethods = QStringLiteral("现金,微信,支付宝,银行卡");
} // namespace

QString terminalName()
{
    const QString set = IniFile::read(settingsFile(), QStringLiteral("till"), QStringLiteral("terminal")).trimmed();
    // The cut to 40 characters applies to the host name as well.
    return (set.isEmpty() ? QSysInfo::machineHostName() : set).left(40);
}

QStringList methodsOf(const QString& setting)
{
    // Starting with cash keeps it first and lets the duplicate check drop it later: "微信,现金,微信"
    // gives 现金, 微信.
    QStringList out{Cash};
    // Both the ASCII and the Chinese comma part the names.
    for (QString name : setting.split(QRegularExpression(QStringLiteral("[,，]")))) {
        name = name.trimmed();
        if (!name.isEmpty() && name != Split && name.size() <= kMethodLength && !out.contains(name))
            out << name;
    }
    return out;
}

QStringList methods()
{
    const QString set = IniFile::read(settingsFile(), QStringLiteral("payment"), QStringLiteral("methods"));
    // Only a blank setting gets the defaults; "," alone yields just cash.
    return methodsOf(set.trimmed().isEmpty() ? kDefaultMethods : set);
}

} // namespace TillSettings
