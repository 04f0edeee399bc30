#include "app/backupcommand.h"
#include "data/filemodes.h"
#include "data/storebackup.h"
#include <cstdio>

namespace {
void line(FILE* f, const QString& s)
{
    std::fputs(s.toUtf8().constData(), f);
    std::fputc('\n', f);
}
}

int runBackupCommand(const QString& target)
{
    try {
        const StoreConfig config = StoreConfig::load();
        const QString file = StoreBackup::resolve(target.isEmpty() ? StoreBackup::defaultName() : target);
        if (target.isEmpty() && !FileModes::privateFolder(StoreBackup::folder()))
            throw DbError(QStringLiteral("无法创建备份文件夹 %1").arg(StoreBackup::folder()));
        auto db = openStore(config);
        StoreBackup::backup(*db, config, file);
        line(stdout, QStringLiteral("备份成功: %1").arg(file));
        return 0;
    } catch (const DbError& e) {
        line(stderr, QStringLiteral("备份失败: %1").arg(e.text()));
        return 1;
    }
}

int runRestoreCommand(const QString& source)
{
    try {
        const QString aside = StoreBackup::restore(StoreConfig::load(), StoreBackup::resolve(source));
        line(stdout, QStringLiteral("数据恢复成功, 原数据库保存在 %1").arg(aside));
        return 0;
    } catch (const DbError& e) {
        line(stderr, QStringLiteral("数据恢复失败: %1").arg(e.text()));
        return 1;
    }
}
