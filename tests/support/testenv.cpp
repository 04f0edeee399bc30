/*
 * Prepares the surroundings of window tests: the program's look, a folder for screenshots under
 * the working directory, and a screen size for Qt's offscreen platform.
 */
#include "testenv.h"
#include "app/startup.h"
#include <QDir>
#include <QTemporaryFile>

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

// Call it before the QApplication is created, which reads the variable. A second call does
// nothing, as the value is then no longer plain "offscreen".
void TestEnv::useScreen(int width, int height)
{
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    // The offscreen platform reads its screens from a file named in its options.
    static QTemporaryFile config(QDir::tempPath() + QStringLiteral("/tessella-screen-XXXXXX.json"));
    if (!config.open())
        return;
    config.write(QStringLiteral(R"({"screens": [{"name": "till", "x": 0, "y": 0, "width": %1, "height": %2,
                                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                     .arg(width)
                     .arg(height)
                     .toUtf8());
    // The file stays open, so its content must reach the disk before Qt reads it by name.
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
}
