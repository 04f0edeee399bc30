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
#include <functional>
#include <memory>

void applyShopLook(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("Tessella"));
    // Wayland desktops match the windows to the menu entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tessella.Tessella"));
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPointSize(10);
    QApplication::setFont(font);
    // Standard buttons of Qt's own dialogs in Chinese (确定, 取消, 是, 否).
    auto* qt = new QTranslator(&app);
    if (qt->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qt);
}

namespace {

// Runs `then` once, just after `window` was first painted: work the user
// need not wait for to see the window.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* window, std::function<void()> then) : QObject(window), m_then(std::move(then))
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, parent(), m_then);
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

} // namespace

int startWindows(QApplication& app, const QString& note)
{
    applyShopLook(app);
    // The windows decide when the program ends, not the last closed window:
    // the login window is hidden while the main window is shown and back.
    app.setQuitOnLastWindowClosed(false);

    auto login = std::make_unique<TForm_login>();
    auto splash = std::make_unique<TForm_splash>();
    // The login window lists the users of the store.
    auto dm = std::make_unique<TForm_DM>();
    if (!dm->openError().isEmpty())
        Dialogs::get().engineError(dm->openError());

    // The main window and the windows it opens are built once the login
    // window is on the screen, while the user types (or at the login, if
    // that comes first).
    std::unique_ptr<TForm_main> main;
    std::unique_ptr<TForm_printersetting> printerSetting;
    std::unique_ptr<TForm_about> about;
    std::unique_ptr<TForm_sale> sale;
    const auto mainWindow = [&]() -> TForm_main* {
        if (main)
            return main.get();
        main = std::make_unique<TForm_main>();
        printerSetting = std::make_unique<TForm_printersetting>();
        about = std::make_unique<TForm_about>();
        sale = std::make_unique<TForm_sale>();
        main->setLoginWindow(login.get());
        main->setAboutWindow(about.get());
        main->setSaleWindow(sale.get());
        main->setPrinterSettingWindow(printerSetting.get());
        QObject::connect(main.get(), &TForm_main::endProgram, &app, &QApplication::quit, Qt::QueuedConnection);
        login->setMainWindow(main.get());
        return main.get();
    };
    login->setSplash(splash.get());
    login->setMainWindowMaker(mainWindow);
    QObject::connect(login.get(), &TForm_login::endProgram, &app, &QApplication::quit, Qt::QueuedConnection);

    login->show();
    new AfterFirstPaint(login.get(), [&mainWindow] { mainWindow(); });
    if (!note.isEmpty())
        QTimer::singleShot(0, login.get(), [note] { Dialogs::get().notice(QStringLiteral("系统提示"), note); });
    return app.exec();
}
