/*
 * Builds the shop's desktop from the table mainFunctions(): each function gets a menu action, and
 * its tool button and navigation item, if it has them, trigger that action by its caption.
 * startSession() shows the window after a login and sets what the user may open. logout() writes
 * the log row and goes back to the login window, while closing asks, makes the exit copy, writes
 * the log row and then emits endProgram(). The window is only hidden at a logout, so it serves one
 * session after another.
 */
#include "app/tform_main.h"
#include "app/mainfunctions.h"
#include "app/tform_about.h"
#include "app/tform_backup.h"
#include "app/tform_log.h"
#include "app/tform_update.h"
#include "app/users.h"
#include "cashier/tform_printersetting.h"
#include "cashier/tform_sale.h"
#include "data/inifile.h"
#include "data/programfolder.h"
#include "data/session.h"
#include "data/sqlcipherdb.h"
#include "data/storeconfig.h"
#include "data/tform_dm.h"
#include "mail/dailymailrun.h"
#include "mail/tform_mailsetting.h"
#include "queries/tform_overview.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include <QApplication>
#include <algorithm>
#include <QCloseEvent>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A null pointer gives an empty string, so optional texts of the function table can be passed
// without a test.
QString u(const char* s) { return QString::fromUtf8(s); }

QString skinIni() { return ProgramFolder::file(QStringLiteral("skin.ini")); }

// The upgrade window is made at the first login or showing and kept for the
// run: its timer repeats the daily check. An installed upgrade ends the
// program as an exit does, without the question.
TForm_update* upgradeWindow(QWidget* main, const std::function<void()>& endWithoutQuestion)
{
    // The window is a child of main, and that is how a later call finds it. The signal is
    // connected only when the window is made, so the endWithoutQuestion of later calls is not
    // used; callers must pass the same action.
    auto* w = main->findChild<TForm_update*>();
    if (!w) {
        w = new TForm_update(main);
        QObject::connect(w, &TForm_update::installed, main, endWithoutQuestion);
    }
    return w;
}

} // namespace

void BackgroundView::setPicture(const QPixmap& p)
{
    m_picture = p;
    update();
}

void BackgroundView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The fill shows where there is no picture and through transparent parts of one. The picture
    // is stretched to the whole area without keeping its proportions.
    p.fillRect(rect(), palette().color(QPalette::Window));
    if (!m_picture.isNull())
        p.drawPixmap(rect(), m_picture);
}

TForm_main::TForm_main(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TForm_main"));
    setWindowTitle(QStringLiteral("Tessella "));
    resize(1024, 720);

    createMenus();
    createToolBar();

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    m_splitter->addWidget(createNavigation());
    m_stack = new QStackedWidget(m_splitter);
    m_stack->addWidget(createDesktop());
    m_stack->addWidget(createWebPanel());
    m_splitter->addWidget(m_stack);
    m_splitter->setCollapsible(0, true);
    m_splitter->setCollapsible(1, false);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setHandleWidth(6);
    // 162 + 862 is the 1024 of the resize above; the splitter scales both to the width it really
    // has. Later growth goes to the right part, which alone has a stretch factor.
    m_splitter->setSizes({162, 862});
    setCentralWidget(m_splitter);

    createStatusBar();
    // Needs m_background, which createDesktop() has set by now.
    loadStartPicture();
    showBackground();
}

// ---------------------------------------------------------------- building

// The menu of a path such as "系统管理/用户管理", made at its first use, so
// menus and submenus stand in the order their first item comes in.
QMenu* TForm_main::menuAt(const QString& path)
{
    if (QMenu* m = m_menus.value(path))
        return m;
    // For "系统管理/用户管理" the slash is at 4: the title is "用户管理", and the call for "系统管理" finds or
    // makes the menu above it. Without a slash the index is -1, so mid(0) takes the whole path as
    // the title and the menu goes on the menu bar.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString title = path.mid(slash + 1);
    QMenu* m = slash < 0 ? menuBar()->addMenu(title) : menuAt(path.left(slash))->addMenu(title);
    m_menus.insert(path, m);
    return m;
}

void TForm_main::createMenus()
{
    for (const MainFunction& f : mainFunctions()) {
        QMenu* menu = menuAt(u(f.menu));
        if (f.lineBefore)
            menu->addSeparator();
        QAction* a = menu->addAction(u(f.caption));
        a->setObjectName(a->text());
        connect(a, &QAction::triggered, this, f.open);
        // Captions must be unique in the table: open(), applyAccess() and sendDailyMail() find the
        // action by its text, and a second function with the same caption would take the place of
        // the first.
        m_menuActions.insert(a->text(), a);
    }
}

// The caption must be spelt as in mainFunctions(); an unknown one is not caught here.
void TForm_main::open(const char* caption) { m_menuActions.value(u(caption))->trigger(); }

void TForm_main::createToolBar()
{
    QToolBar* tb = addToolBar(QStringLiteral("工具栏"));
    tb->setObjectName(QStringLiteral("ToolBar1"));
    tb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tb->setMovable(false);
    tb->setIconSize(QSize(24, 24));

    const auto add = [this, tb](const char* caption, const char* hint, QStyle::StandardPixmap icon) {
        QAction* a = tb->addAction(style()->standardIcon(icon), u(caption));
        a->setObjectName(QStringLiteral("tool_") + u(caption));
        // Without a hint the caption serves as the tool tip, while the status tip stays empty.
        a->setToolTip(u(hint).isEmpty() ? u(caption) : u(hint));
        a->setStatusTip(u(hint));
        m_toolActions.insert(u(caption), a);
        return a;
    };
    // m_nav is made after the tool bar, so the lambda reads it at the click and not here.
    connect(add("导航", "显示/隐藏导航栏", QStyle::SP_FileDialogListView), &QAction::triggered, this,
            [this] { m_nav->setVisible(!m_nav->isVisible()); });

    std::vector<const MainFunction*> buttons;
    for (const MainFunction& f : mainFunctions())
        if (f.toolCaption)
            buttons.push_back(&f);
    std::sort(buttons.begin(), buttons.end(), [](auto a, auto b) { return a->toolOrder < b->toolOrder; });
    // The tens of toolOrder form the groups. Orders 11, 12 and 21 give groups 1, 1 and 2, so
    // separators come before 11 and 21. Starting from -1 puts a separator before the first button
    // too, which parts it from "导航".
    int group = -1;
    for (const MainFunction* f : buttons) {
        if (f->toolOrder / 10 != group)
            tb->addSeparator();
        group = f->toolOrder / 10;
        // Only the pointer is captured, so the table's texts must last as long as the window.
        const char* caption = f->caption;
        connect(add(f->toolCaption, f->toolHint, f->toolIcon), &QAction::triggered, this, [this, caption] { open(caption); });
    }
}

QWidget* TForm_main::createNavigation()
{
    m_nav = new QScrollArea;
    m_nav->setObjectName(QStringLiteral("Panel_nav"));
    m_nav->setWidgetResizable(true);
    m_nav->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_nav->setMinimumWidth(60);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("GroupBar1"));
    auto* box = new QVBoxLayout(content);
    box->setContentsMargins(4, 4, 4, 4);
    const QIcon arrow = style()->standardIcon(QStyle::SP_ArrowRight);
    for (const NavigationGroup& g : navigationGroups()) {
        auto* group = new QGroupBox(u(g.caption), content);
        group->setObjectName(QStringLiteral("nav_") + u(g.caption));
        auto* items = new QVBoxLayout(group);
        items->setSpacing(1);
        items->setContentsMargins(6, 4, 4, 4);
        std::vector<const MainFunction*> inGroup;
        // A function belongs to the group whose caption is the first part of its menu path:
        // "系统管理/用户管理" goes under "系统管理". If no group has that caption, the function gets no
        // navigation item.
        for (const MainFunction& f : mainFunctions())
            if (f.navCaption && u(f.menu).section(QLatin1Char('/'), 0, 0) == u(g.caption))
                inGroup.push_back(&f);
        std::sort(inGroup.begin(), inGroup.end(), [](auto a, auto b) { return a->navOrder < b->navOrder; });
        for (const MainFunction* f : inGroup) {
            auto* b = new QToolButton(group);
            b->setText(u(f->navCaption));
            b->setObjectName(QStringLiteral("navitem_") + b->text());
            b->setAutoRaise(true);
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            b->setIcon(arrow);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            const char* caption = f->caption;
            connect(b, &QToolButton::clicked, this, [this, caption] { open(caption); });
            items->addWidget(b);
            m_navItems.insert(b->text(), b);
        }
        box->addWidget(group);
        // Kept under the caption, like the items above, so that applyAccess() can switch the whole
        // group.
        m_navGroups.insert(group->title(), group);
    }
    box->addStretch(1);
    m_nav->setWidget(content);
    return m_nav;
}

QWidget* TForm_main::createDesktop()
{
    m_background = new BackgroundView;
    m_background->setObjectName(QStringLiteral("Image1"));
    m_homeButton = new QPushButton(QStringLiteral("访问软件主页"), m_background);
    m_homeButton->setObjectName(QStringLiteral("BitBtn_home"));
    m_homeButton->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
    connect(m_homeButton, &QPushButton::clicked, this, [this] { showHomePage(); });
    auto* box = new QVBoxLayout(m_background);
    box->addStretch(1);
    auto* row = Form::buttonRow({m_homeButton});
    box->addLayout(row);
    return m_background;
}

QWidget* TForm_main::createWebPanel()
{
    m_webPanel = new QWidget;
    m_webPanel->setObjectName(QStringLiteral("Panel_web"));
    m_browser = new QTextBrowser(m_webPanel);
    m_browser->setObjectName(QStringLiteral("WebBrowser1"));
    // Links are followed inside this browser and external ones are not handed to the system.
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(false);
    auto* back = new QPushButton(QStringLiteral("返回用户桌面"), m_webPanel);
    back->setObjectName(QStringLiteral("BitBtn_back"));
    connect(back, &QPushButton::clicked, this, [this] { showBackground(); });
    auto* box = new QVBoxLayout(m_webPanel);
    box->addWidget(m_browser, 1);
    auto* row = Form::buttonRow({back});
    box->addLayout(row);
    return m_webPanel;
}

void TForm_main::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    const int widths[3] = {500, 300, 50};
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(bar);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_panels[i]->setMinimumWidth(widths[i]);
        if (i < 2)
            m_panels[i]->setFixedWidth(widths[i]);
        // The last panel takes the rest of the bar, as a status bar's last panel does.
        bar->addWidget(m_panels[i], i == 2 ? 1 : 0);
    }
    // The first tick comes after one second, so the panel is empty until then.
    auto* clock = new QTimer(this);
    clock->setObjectName(QStringLiteral("Timer1"));
    connect(clock, &QTimer::timeout, this, [this] {
        // The shop's Chinese date form, whatever the system locale is.
        const QLocale locale(QLocale::Chinese, QLocale::China);
        m_panels[2]->setText(locale.toString(QDate::currentDate(), QLocale::ShortFormat) + QStringLiteral("     ")
                             + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    });
    clock->start(1000);
}

// ---------------------------------------------------------------- background

void TForm_main::loadStartPicture()
{
    // An empty entry means the picture default.jpg of the program folder, and no message comes if
    // that fails to load. A chosen file that no longer loads is reported; the picture is then null
    // and the desktop shows the plain window colour. The entry in skin.ini stays as it is.
    const QString path = IniFile::read(skinIni(), QStringLiteral("interface"), QStringLiteral("skin"));
    QPixmap picture;
    if (path.isEmpty()) {
        picture.load(ProgramFolder::file(QStringLiteral("default.jpg")));
    } else if (!picture.load(path)) {
        Dialogs::get().info(path + QStringLiteral(" 不存在,请更换背景!"));
    }
    m_background->setPicture(picture);
}

const QPixmap& TForm_main::background() const { return m_background->picture(); }

void TForm_main::showBackground() { m_stack->setCurrentWidget(m_background); }

bool TForm_main::showingHomePage() const { return m_stack->currentWidget() == m_webPanel; }

QWidget* TForm_main::navigationPanel() const { return m_nav; }

// The choice is saved only after the picture has loaded, so a file that cannot be read leaves both
// the desktop and skin.ini unchanged. What is saved is the path and not the picture: if the file
// is moved, the next start reports it.
void TForm_main::chooseBackground()
{
    const QString file = Dialogs::get().openFileName(
        QStringLiteral("背景图片"), ProgramFolder::path(),
        QStringLiteral("All Image File(*.jpg *.jpeg *.bmp *.ico);;Bitmaps(*.bmp);;"
                       "Jpeg Image File(*.jpeg *.jpg);;Icons(*.ico)"));
    if (file.isEmpty())
        return;
    QPixmap picture;
    if (!picture.load(file)) {
        Dialogs::get().titled(QStringLiteral("系统提示!"), QStringLiteral("装载图片失败!"));
        return;
    }
    m_background->setPicture(picture);
    showBackground();
    IniFile::write(skinIni(), QStringLiteral("interface"), QStringLiteral("skin"), file);
}

// ---------------------------------------------------------------- home page

void TForm_main::showHomePage()
{
    // The page shipped in the program folder, else the copy built into the program.
    const QString local = ProgramFolder::file(QStringLiteral("help/homepage.html"));
    m_browser->setSource(QFile::exists(local) ? QUrl::fromLocalFile(local)
                                              : QUrl(QStringLiteral("qrc:/shop/help/homepage.html")));
    m_stack->setCurrentWidget(m_webPanel);
}

void TForm_main::openAbout()
{
    showHomePage();
    // A window that was set beforehand is used again; otherwise one is made that lives only for
    // this call.
    if (m_about) {
        m_about->exec();
    } else {
        TForm_about about(this);
        about.exec();
    }
    m_homeButton->setText(QStringLiteral("返回用户桌面"));
}

void TForm_main::openHelp()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(ProgramFolder::file(QStringLiteral("help/使用帮助.html"))));
}

// ---------------------------------------------------------------- login, logout, exit

void TForm_main::startSession()
{
    // Called by the login window once Session is filled. The same window serves one user after
    // another, so rights and user panel are set at every login.
    showMaximized();
    setEnabled(true);
    applyAccess(hasFullRights(Session::current().userType));
    setUserPanel();
    // m_exitConfirmed must be set before close(): closeEvent() then skips the question but still
    // makes the exit copy and writes the log row.
    upgradeWindow(this, [this] { m_exitConfirmed = true; close(); })->startAutomaticChecks();
}

// Touches only the functions and groups marked adminOnly, and sets them in both directions, so a
// full-rights login gets back what the login before it had lost. The tests for toolCaption and
// navCaption are those used while building; without them the lookup would yield a null button.
void TForm_main::applyAccess(bool fullRights)
{
    for (const MainFunction& f : mainFunctions()) {
        if (!f.adminOnly)
            continue;
        m_menuActions.value(u(f.caption))->setEnabled(fullRights);
        if (f.toolCaption)
            m_toolActions.value(u(f.toolCaption))->setEnabled(fullRights);
        if (f.navCaption)
            m_navItems.value(u(f.navCaption))->setEnabled(fullRights);
    }
    // Disabling a group box also disables the items in it, whether or not their own functions are
    // marked.
    for (const NavigationGroup& g : navigationGroups())
        if (g.adminOnly)
            m_navGroups.value(u(g.caption))->setEnabled(fullRights);
}

void TForm_main::setUserPanel()
{
    const Session& s = Session::current();
    m_panels[1]->setText(s.userType + QStringLiteral(": ") + s.userName);
}

// Rewrites the user panel from Session when the window becomes active, so a change made while
// another window was in front shows on return.
void TForm_main::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && isVisible())
        setUserPanel();
}

// A session gets its one log row here, at its end, with both times in it. Session must therefore
// still hold the user who is leaving. A store error does not keep the logout or exit from going
// on.
void TForm_main::writeLogRow()
{
    Session& s = Session::current();
    s.logoutTime = nowToSecond();
    m_panels[1]->setText(QStringLiteral("暂无用户登录"));
    Dialogs::guarded([&] {
        Users::appendLoginLog(TForm_DM::instance()->db(), s.userName, s.loginTime, s.logoutTime);
    });
}

void TForm_main::logout()
{
    writeLogRow();
    // The log viewer is the one function window that does not block the
    // desktop: left open, it would serve the logged-out terminal.
    for (TForm_log* log : findChildren<TForm_log*>())
        log->close();
    hide();
    if (m_login)
        m_login->show();
}

// The entry paths/exitcopy in tessella.ini names the target file; without it the copy goes to the
// home folder.
QString TForm_main::exitCopyPath()
{
    QSettings ini(ProgramFolder::file(QStringLiteral("tessella.ini")), QSettings::IniFormat);
    return ini.value(QStringLiteral("paths/exitcopy"), QDir::homePath() + QStringLiteral("/ledgora.mdb")).toString();
}

void TForm_main::makeExitCopy()
{
    // An online backup: a copy of the live file could miss committed pages.
    // A server store has no file to copy. Failures are not reported.
    TForm_DM* dm = TForm_DM::instance();
    if (!dm)
        return;
    const QString target = exitCopyPath();
    // The backup is written beside the target, "x.mdb.part" for "x.mdb", and takes its place only
    // when complete. If it fails, the partial file is removed and the copy of the last exit stays.
    const QString partial = target + QStringLiteral(".part");
    try {
        auto* store = dynamic_cast<SqlCipherDb*>(&dm->open());
        if (!store)
            return;
        // A partial file left by an interrupted exit must not get in the way of the new backup.
        QFile::remove(partial);
        store->backupTo(partial, StoreConfig::load().password);
        // QFile::rename() does not overwrite, so the old copy has to go first.
        QFile::remove(target);
        QFile::rename(partial, target);
    } catch (const DbError&) {
        QFile::remove(partial);
    }
}

// A "no" returns before anything is written. After a "yes" the flag stays set, so a further close
// does not ask again. The copy is made before the log row, so it does not contain the row of the
// session just ending.
void TForm_main::closeEvent(QCloseEvent* e)
{
    if (!m_exitConfirmed && !Dialogs::get().question(QStringLiteral("系统提示"), QStringLiteral("确定要退出系统?"))) {
        e->ignore();
        return;
    }
    m_exitConfirmed = true;
    makeExitCopy();
    writeLogRow();
    e->accept();
    emit endProgram();
}

// ---------------------------------------------------------------- functions
// The windows that are shown otherwise than modal and made anew; the others
// open as their row in mainFunctions() says.

void TForm_main::exitProgram() { close(); }

void TForm_main::refreshData()
{
    Dialogs::guarded([&] {
        TForm_DM::instance()->open();
    });
}

// Every showing of the sale window starts a new ticket.
void TForm_main::openSale()
{
    if (m_sale)
        m_sale->exec();
    else
        showModal<TForm_sale>();
}

void TForm_main::openPrinterSetting()
{
    if (m_printerSetting)
        m_printerSetting->exec();
    else
        showModal<TForm_printersetting>();
}

// A new log window each time, beside the desktop.
void TForm_main::openLoginLog()
{
    // No pointer is kept, since the window deletes itself on closing. As a child of this window it
    // is found by logout(), which closes any that are still open.
    auto* w = new TForm_log(this);
    w->show();
}

void TForm_main::openOverview()
{
    // The overview's alerts go through open(), so the windows they ask for come up while the
    // overview is still showing and the user returns to it afterwards.
    TForm_overview w(this);
    connect(&w, &TForm_overview::expiryAlertRequested, this, [this] { open("到期提示"); });
    connect(&w, &TForm_overview::restockAlertRequested, this, [this] { open("补货提示"); });
    connect(&w, &TForm_overview::vacantGridRequested, this, [this] { open("空铺查询"); });
    w.exec();
}

// Today's mail to every merchant with sales. Menu item and tool button are
// both off while a run goes, and a start that still gets through (the window
// keeps handling events during the run) is refused, so no merchant gets two.
void TForm_main::sendDailyMail()
{
    if (m_mailRunning)
        return;
    m_mailRunning = true;
    QAction* item = m_menuActions.value(QStringLiteral("当日销售邮件"));
    QAction* tool = m_toolActions.value(QStringLiteral("发邮件"));
    item->setEnabled(false);
    tool->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DailyMailHooks hooks;
    hooks.status = [this](const QString& s) { m_panels[0]->setText(s); };
    hooks.openSettings = [this] {
        // The wait cursor is taken off while the user works in the settings window. It must be set
        // again afterwards: override cursors form a stack, and the restore at the end of the run
        // takes exactly one off.
        QApplication::restoreOverrideCursor();
        showKept<TForm_mailsetting>();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    };
    Dialogs::guarded([&] {
        runDailyMail(TForm_DM::instance()->db(), QDate::currentDate(), hooks);
    });
    // Reached after a store error too, as guarded() has dealt with it by then; otherwise cursor
    // and buttons would stay as they are during a run.
    QApplication::restoreOverrideCursor();
    item->setEnabled(true);
    tool->setEnabled(true);
    m_mailRunning = false;
}

// A restore ends the program at once: no exit question, log row or exit copy.
void TForm_main::openRestore()
{
    TForm_recover w(this);
    // exit(0) also ends the event loop of w.exec() below. close() would not do here, because it
    // goes through closeEvent().
    connect(&w, &TForm_recover::endProgram, qApp, [] { QCoreApplication::exit(0); });
    w.exec();
}

void TForm_main::openUpgrade()
{
    // This is the window that also makes the automatic checks. It may be open already but covered,
    // so it is raised and activated as well as shown.
    TForm_update* w = upgradeWindow(this, [this] { m_exitConfirmed = true; close(); });
    w->show();
    w->raise();
    w->activateWindow();
}
