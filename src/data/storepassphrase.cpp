/*
 * Makes, checks and replaces the embedded store's passphrase and keeps it in the ini file.
 * change() runs the refusals first, then hands the rekeying to StoreBackup with a callback that
 * calls keep(), so a passphrase that cannot be written down turns into a DbError inside the
 * rekeying. forNewStore() alters only the config in memory; writing that passphrase down takes a
 * separate keep().
 */
#include "data/storepassphrase.h"
#include "data/filemodes.h"
#include "data/inifile.h"
#include "data/storebackup.h"
#include <QFileInfo>
#include <QRandomGenerator>

namespace {
const QString kSection = QStringLiteral("database");
}

QString StorePassphrase::generate()
{
    static const char alphabet[] = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString p;
    for (int i = 0; i < 20; ++i) {
        if (i > 0 && i % 4 == 0)
            p += QLatin1Char('-');
        // sizeof counts the closing NUL, and bounded() excludes its upper limit: 55 characters
        // make sizeof 56, so the index runs from 0 to 54 and never picks the NUL.
        p += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    }
    return p;
}

QString StorePassphrase::problem(const QString& passphrase)
{
    if (passphrase.isEmpty())
        return QStringLiteral("数据库密码不能为空");
    if (passphrase.trimmed() != passphrase)
        return QStringLiteral("数据库密码的开头和结尾不能是空格");
    if (passphrase.contains(QLatin1Char('\n')) || passphrase.contains(QLatin1Char('\r')))
        return QStringLiteral("数据库密码不能包含换行");
    return {};
}

bool StorePassphrase::keep(const StoreConfig& config, const QString& passphrase)
{
    const QString ini = StoreConfig::iniFile();
    if (!FileModes::privateFile(ini))
        return false;
    // The outgoing passphrase is saved before "password" is overwritten, so a failed write here
    // leaves the current entry as it was. An unchanged, empty, built-in or already listed one
    // takes no new entry.
    if (config.password != passphrase && !config.password.isEmpty() && !config.keyedWithDefault()
        && !config.earlierPasswords.contains(config.password)) {
        // Takes the first number without a value: with _1 and _2 filled, the outgoing passphrase
        // goes to _3.
        int n = 1;
        while (!IniFile::read(ini, kSection, QStringLiteral("earlier_password_%1").arg(n)).isEmpty())
            ++n;
        if (!IniFile::write(ini, kSection, QStringLiteral("earlier_password_%1").arg(n), config.password))
            return false;
    }
    // Reading back through load() also catches a write that succeeded but does not take effect,
    // such as when the environment overrides the value.
    return IniFile::write(ini, kSection, QStringLiteral("password"), passphrase)
        && StoreConfig::load().password == passphrase;
}

QString StorePassphrase::forNewStore(StoreConfig& config)
{
    // keyedWithDefault() is false for the server store too, so this one test covers both it and a
    // passphrase already set.
    if (!config.keyedWithDefault() || config.passwordFromEnvironment)
        return {};
    config.password = generate();
    return config.password;
}

QString StorePassphrase::change(const StoreConfig& config, const QString& passphrase)
{
    if (config.engine == Engine::Postgres)
        throw DbError(QStringLiteral("数据库在 PostgreSQL 服务器上: 数据库密码只用于本机的加密数据文件, "
                                     "服务器上的数据由服务器的账户和密码保护"));
    if (config.passwordFromEnvironment)
        throw DbError(QStringLiteral("数据库密码由环境变量 TESSELLA_DB_PASSWORD 给出, 程序无法改写它: "
                                     "请去掉这个变量 (把密码写在 tessella.ini 的 [database] 节的 password 中) 再更换"));
    const QString why = problem(passphrase);
    if (!why.isEmpty())
        throw DbError(why);
    if (passphrase == config.password)
        throw DbError(QStringLiteral("新的数据库密码与当前的相同"));
    return StoreBackup::rekeyFile(config.file, config.password, passphrase, StoreBackup::folder(), [&] {
        if (keep(config, passphrase))
            return;
        // The old store goes back into place: its passphrase must be the one written down.
        IniFile::write(StoreConfig::iniFile(), kSection, QStringLiteral("password"), config.password);
        throw DbError(QStringLiteral("无法把新的数据库密码写入 %1").arg(StoreConfig::iniFile()));
    });
}

QString StorePassphrase::defaultWarning(const StoreConfig& config)
{
    if (!config.keyedWithDefault() || !QFileInfo::exists(config.file))
        return {};
    return QStringLiteral("警告: 数据库仍用程序内置的公开默认密码加密, 拿到数据文件或备份的人都能打开它。"
                          "请为本店更换数据库密码: 在\"备份数据\"窗口中点\"更换数据库密码\", 或运行 tessella --rekey。");
}
