/*
 * Runs backup, restore and passphrase change from the command line, turning a DbError from the
 * store work into a line on stderr and exit status 1. Results go to stdout, so stderr carries just
 * failures and the superuser warning. Backup opens the store first and warns before copying;
 * restore gets only the configuration and opens the store afterwards, for the warning alone.
 */
#include "app/backupcommand.h"
#include "data/console.h"
#include "data/storebackup.h"
#include "data/storepassphrase.h"
#include <QDir>

namespace {
// Said on every run until the role is put right: cron mails it to the owner.
void warnSuperuser(Db& db)
{
    const QString warning = StoreBackup::superuserWarning(db);
    if (!warning.isEmpty())
        Console::line(stderr, warning);
}
}

int runBackupCommand(const QString& target)
{
    try {
        const StoreConfig config = StoreConfig::load();
        const QString file = StoreBackup::resolve(target.isEmpty() ? StoreBackup::defaultName() : target);
        auto db = openStore(config);
        warnSuperuser(*db);
        StoreBackup::backup(*db, config, file);
        Console::line(stdout, QStringLiteral("备份成功: %1").arg(file));
        return 0;
    } catch (const DbError& e) {
        Console::line(stderr, QStringLiteral("备份失败: %1").arg(e.text()));
        return 1;
    }
}

int runRestoreCommand(const QString& source)
{
    const StoreConfig config = StoreConfig::load();
    // Kept in a variable because the superuser check below still runs after a failed restore and
    // must not change the result.
    int status = 0;
    try {
        const QString aside = StoreBackup::restore(config, StoreBackup::resolve(source));
        Console::line(stdout, aside.isEmpty() ? QStringLiteral("数据恢复成功")
                                              : QStringLiteral("数据恢复成功, 原数据库保存在 %1").arg(aside));
    } catch (const DbError& e) {
        Console::line(stderr, QStringLiteral("数据恢复失败: %1").arg(e.text()));
        status = 1;
    }
    // Asked after the restore, which wants the database to itself.
    if (config.engine == Engine::Postgres) {
        try {
            // The opened store is a temporary that lives until the end of this statement, so it
            // outlasts the check and is released right after.
            warnSuperuser(*openStore(config));
        } catch (const DbError&) {
            // the restore's own message says what is wrong with the server
        }
    }
    return status;
}

int runRekeyCommand()
{
    try {
        const StoreConfig config = StoreConfig::load();
        QString passphrase = qEnvironmentVariable("TESSELLA_NEW_DB_PASSWORD");
        // A variable that is set but empty counts as absent, so a passphrase is generated then
        // too.
        const bool generated = passphrase.isEmpty();
        if (generated)
            passphrase = StorePassphrase::generate();
        const QString aside = StorePassphrase::change(config, passphrase);
        Console::line(stdout, QStringLiteral("数据库密码已更换, 新密码已保存在 %1。\n原数据库 (仍用原来的密码加密) 保存在 %2。")
                                  .arg(QDir::toNativeSeparators(StoreConfig::iniFile()), aside));
        // Reached only once the change has succeeded; a passphrase taken from the environment is
        // not echoed.
        if (generated)
            Console::line(stdout, QStringLiteral("新的数据库密码 (只显示这一次, 请抄下来妥善保管): %1").arg(passphrase));
        return 0;
    } catch (const DbError& e) {
        Console::line(stderr, QStringLiteral("没有更换数据库密码: %1").arg(e.text()));
        return 1;
    }
}
