#include "testenv.h"
#include <QDir>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

void TestEnv::setup(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("Tessella"));
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPointSize(10);
    QApplication::setFont(f);
    auto* tr = new QTranslator(&app);
    if (tr->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(tr);
}

QString TestEnv::screenshotDir()
{
    const QString dir = QDir::currentPath() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir;
}
