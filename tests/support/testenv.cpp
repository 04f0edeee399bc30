#include "testenv.h"
#include "app/startup.h"
#include <QDir>

void TestEnv::setup(QApplication& app)
{
    applyShopLook(app);
}

QString TestEnv::screenshotDir()
{
    const QString dir = QDir::currentPath() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir;
}
