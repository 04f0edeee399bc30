#include "app/startup.h"
#include "app/tform_about.h"
#include "app/tform_login.h"
#include "app/tform_main.h"
#include "app/tform_splash.h"
#include "cashier/tform_printersetting.h"
#include "cashier/tform_sale.h"
#include "data/tform_dm.h"
#include "ui/dialogs.h"
#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>
#include <memory>

void applyShopLook(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("Tessella"));
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPointSize(10);
    QApplication::setFont(font);
    // Standard buttons of Qt's own dialogs in Chinese (确定, 取消, 是, 否).
    auto* qt = new QTranslator(&app);
    if (qt->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qt);
}

int startWindows(QApplication& app, const QString& note)
{
    applyShopLook(app);
    // The windows decide when the program ends, not the last closed window:
    // the login window is hidden while the main window is shown and back.
    app.setQuitOnLastWindowClosed(false);

    auto login = std::make_unique<TForm_login>();
    auto splash = std::make_unique<TForm_splash>();
    // The main window is made before the data module and does not touch the store.
    auto main = std::make_unique<TForm_main>();
    auto dm = std::make_unique<TForm_DM>();
    if (!dm->openError().isEmpty())
        Dialogs::get().engineError(dm->openError());
    auto printerSetting = std::make_unique<TForm_printersetting>();
    auto about = std::make_unique<TForm_about>();
    auto sale = std::make_unique<TForm_sale>();

    login->setMainWindow(main.get());
    login->setSplash(splash.get());
    main->setLoginWindow(login.get());
    main->setAboutWindow(about.get());
    main->setSaleWindow(sale.get());
    main->setPrinterSettingWindow(printerSetting.get());
    QObject::connect(login.get(), &TForm_login::endProgram, &app, &QApplication::quit, Qt::QueuedConnection);
    QObject::connect(main.get(), &TForm_main::endProgram, &app, &QApplication::quit, Qt::QueuedConnection);

    login->show();
    if (!note.isEmpty())
        QTimer::singleShot(0, login.get(), [note] { Dialogs::get().notice(QStringLiteral("系统提示"), note); });
    return app.exec();
}
