#include "app/tform_main.h"
#include "assistants/tform_guidermark.h"
#include "assistants/tform_updateguider.h"
#include "queries/tform_barcode.h"
#include "queries/tform_clientinfo.h"
#include "queries/tform_saleinfo.h"
#include "queries/tform_overview.h"
#include "ui/dialogs.h"
#include "data/inifile.h"
#include "data/session.h"
#include "app/tform_about.h"
#include "app/tform_adduser.h"
#include "app/tform_backup.h"
#include "app/tform_deluser.h"
#include "app/tform_log.h"
#include "app/tform_password.h"
#include "app/tform_update.h"
#include "app/users.h"
#include "cashier/tform_printersetting.h"
#include "cashier/tform_sale.h"
#include "cashier/tform_shift.h"
#include "cashier/tform_shiftlist.h"
#include "data/programfolder.h"
#include "data/sqlcipherdb.h"
#include "data/storeconfig.h"
#include "data/tform_dm.h"
#include "goods/tform_alarm.h"
#include "goods/tform_newcome.h"
#include "goods/tform_buhuo.h"
#include "goods/tform_registergoods.h"
#include "goods/tform_updategoods.h"
#include "goods/tform_storage.h"
#include "grids/tform_deaddate.h"
#include "grids/tform_initgrid.h"
#include "grids/tform_updategrid.h"
#include "grids/tform_vacantgrid.h"
#include "mail/dailymailrun.h"
#include "mail/tform_mailsetting.h"
#include "merchants/tform_balance.h"
#include "merchants/tform_statement.h"
#include "merchants/tform_hire.h"
#include "merchants/tform_registerclient.h"
#include "merchants/tform_updateclient.h"
#include "merchants/tform_updatehire.h"
#include <QApplication>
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

// What an operator may not use (everything else stays enabled for him).
const char* const restrictedMenuItems[] = {
    "系统日志", "商家注册", "商家信息维护", "办理租铺业务", "商品入店登记", "结帐/退租业务",
    "创建用户", "删除用户", "商品信息维护", "空铺查询", "补货提示", "到期提示", "铺位初始化",
    "铺位信息维护", "商家铺位维护", "备份数据", "恢复数据", "刷新数据", "补货", "新品查询",
    "邮箱设置", "当日销售邮件", "经营概况", "商家对账单", "交班记录",
};
const char* const restrictedToolButtons[] = {"发邮件", "设邮箱", "日志", "概况"};
const char* const restrictedNavItems[] = {"经营概况"};
const char* const restrictedNavGroups[] = {"铺位管理", "商家管理", "商品管理"};

QString u(const char* s) { return QString::fromUtf8(s); }

QString skinIni() { return ProgramFolder::file(QStringLiteral("skin.ini")); }

// Navigation groups: each item does what the menu item in the second place does.
struct NavItem {
    const char* caption;
    const char* menuItem;
};
struct NavGroup {
    const char* caption;
    std::vector<NavItem> items;
};
const std::vector<NavGroup>& navGroups()
{
    static const std::vector<NavGroup> groups = {
        {"铺位管理", {{"到期提示", "到期提示"}, {"空铺查询", "空铺查询"}, {"铺位信息维护", "铺位信息维护"},
                      {"铺位初始化", "铺位初始化"}}},
        {"商家管理", {{"新到商家注册", "商家注册"}, {"商家信息维护", "商家信息维护"},
                      {"办理租铺业务", "办理租铺业务"}, {"商家铺位维护", "商家铺位维护"},
                      {"结帐/退租业务", "结帐/退租业务"}, {"商家对账单", "商家对账单"}}},
        {"商品管理", {{"商品入店登记", "商品入店登记"}, {"商品信息维护", "商品信息维护"},
                      {"补货提示", "补货提示"}, {"补货", "补货"}, {"新品查询", "新品查询"},
                      {"库存盘点", "库存盘点"}}},
        {"导购员管理", {{"导购员信息维护", "信息维护"}, {"导购员业绩统计", "业绩统计"}}},
        {"信息查询", {{"销售信息查询", "销售信息查询"}, {"经营概况", "经营概况"}, {"综合信息查询", "数据库信息综合查询"}}},
    };
    return groups;
}

// The upgrade window is made at the first login or showing and kept for the
// run: its timer repeats the daily check. An installed upgrade ends the
// program as an exit does, without the question.
TForm_update* upgradeWindow(QWidget* main, const std::function<void()>& endWithoutQuestion)
{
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
    m_splitter->setSizes({162, 862});
    setCentralWidget(m_splitter);

    createStatusBar();
    loadStartPicture();
    showBackground();
}

// ---------------------------------------------------------------- building

QAction* TForm_main::addItem(QMenu* menu, const QString& caption, void (TForm_main::*slot)())
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(caption);
    connect(a, &QAction::triggered, this, slot);
    m_menuActions.insert(caption, a);
    return a;
}

void TForm_main::createMenus()
{
    QMenuBar* bar = menuBar();

    QMenu* system = bar->addMenu(QStringLiteral("系统管理"));
    QMenu* users = system->addMenu(QStringLiteral("用户管理"));
    addItem(users, QStringLiteral("修改密码"), &TForm_main::changePasswordClick);
    users->addSeparator();
    addItem(users, QStringLiteral("创建用户"), &TForm_main::addUserClick);
    addItem(users, QStringLiteral("删除用户"), &TForm_main::deleteUserClick);
    system->addSeparator();
    addItem(system, QStringLiteral("系统日志"), &TForm_main::loginLogClick);
    system->addSeparator();
    addItem(system, QStringLiteral("背景图片"), &TForm_main::backgroundClick);
    QMenu* printing = system->addMenu(QStringLiteral("打印相关"));
    addItem(printing, QStringLiteral("打印机设置"), &TForm_main::printerSettingClick);
    addItem(printing, QStringLiteral("条形码打印"), &TForm_main::barcodeClick);
    system->addSeparator();
    addItem(system, QStringLiteral("注销"), &TForm_main::logoutClick);
    QAction* exit = system->addAction(QStringLiteral("退出"));
    exit->setObjectName(QStringLiteral("退出"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    m_menuActions.insert(exit->text(), exit);

    QMenu* grids = bar->addMenu(QStringLiteral("铺位管理"));
    addItem(grids, QStringLiteral("到期提示"), &TForm_main::expiryAlertClick);
    addItem(grids, QStringLiteral("空铺查询"), &TForm_main::vacantGridClick);
    addItem(grids, QStringLiteral("铺位初始化"), &TForm_main::initGridClick);
    addItem(grids, QStringLiteral("铺位信息维护"), &TForm_main::updateGridClick);

    QMenu* clients = bar->addMenu(QStringLiteral("商家管理"));
    addItem(clients, QStringLiteral("商家注册"), &TForm_main::registerClientClick);
    addItem(clients, QStringLiteral("商家信息维护"), &TForm_main::updateClientClick);
    addItem(clients, QStringLiteral("办理租铺业务"), &TForm_main::hireClick);
    addItem(clients, QStringLiteral("商家铺位维护"), &TForm_main::updateHireClick);
    addItem(clients, QStringLiteral("结帐/退租业务"), &TForm_main::balanceClick);
    addItem(clients, QStringLiteral("商家对账单"), &TForm_main::statementClick);

    QMenu* goods = bar->addMenu(QStringLiteral("商品管理"));
    addItem(goods, QStringLiteral("商品入店登记"), &TForm_main::registerGoodsClick);
    addItem(goods, QStringLiteral("商品信息维护"), &TForm_main::updateGoodsClick);
    addItem(goods, QStringLiteral("补货提示"), &TForm_main::restockAlertClick);
    addItem(goods, QStringLiteral("补货"), &TForm_main::restockClick);
    addItem(goods, QStringLiteral("新品查询"), &TForm_main::newArrivalsClick);
    addItem(goods, QStringLiteral("库存盘点"), &TForm_main::storageClick);

    QMenu* guiders = bar->addMenu(QStringLiteral("导购员管理"));
    addItem(guiders, QStringLiteral("信息维护"), &TForm_main::guiderClick);
    addItem(guiders, QStringLiteral("业绩统计"), &TForm_main::guiderMarkClick);

    QMenu* cashier = bar->addMenu(QStringLiteral("前台收银"));
    addItem(cashier, QStringLiteral("收银"), &TForm_main::saleClick);
    addItem(cashier, QStringLiteral("交班"), &TForm_main::shiftClick);
    addItem(cashier, QStringLiteral("交班记录"), &TForm_main::shiftListClick);

    QMenu* queries = bar->addMenu(QStringLiteral("信息查询"));
    addItem(queries, QStringLiteral("销售信息查询"), &TForm_main::saleQueryClick);
    addItem(queries, QStringLiteral("经营概况"), &TForm_main::overviewClick);
    addItem(queries, QStringLiteral("数据库信息综合查询"), &TForm_main::comprehensiveQueryClick);

    QMenu* mail = bar->addMenu(QStringLiteral("邮件服务"));
    addItem(mail, QStringLiteral("邮箱设置"), &TForm_main::mailSettingClick);
    addItem(mail, QStringLiteral("当日销售邮件"), &TForm_main::dailyMailClick);

    QMenu* data = bar->addMenu(QStringLiteral("数据管理"));
    addItem(data, QStringLiteral("刷新数据"), &TForm_main::refreshDataClick);
    addItem(data, QStringLiteral("备份数据"), &TForm_main::backupClick);
    addItem(data, QStringLiteral("恢复数据"), &TForm_main::restoreClick);

    QMenu* help = bar->addMenu(QStringLiteral("帮助"));
    addItem(help, QStringLiteral("帮助文件"), &TForm_main::helpClick);
    help->addSeparator();
    addItem(help, QStringLiteral("自动升级"), &TForm_main::upgradeClick);
    help->addSeparator();
    addItem(help, QStringLiteral("关于软件"), &TForm_main::aboutClick);
}

void TForm_main::createToolBar()
{
    QToolBar* tb = addToolBar(QStringLiteral("工具栏"));
    tb->setObjectName(QStringLiteral("ToolBar1"));
    tb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tb->setMovable(false);
    tb->setIconSize(QSize(24, 24));

    struct Button {
        const char* caption;
        const char* hint;
        QStyle::StandardPixmap icon;
        const char* menuItem; // nullptr: its own action
    };
    const Button buttons[] = {
        {"导航", "显示/隐藏导航栏", QStyle::SP_FileDialogListView, nullptr},
        {nullptr, nullptr, {}, nullptr},
        {"注销", "注销当前用户", QStyle::SP_DialogResetButton, "注销"},
        {"密码", "修改用户密码", QStyle::SP_DialogApplyButton, "修改密码"},
        {nullptr, nullptr, {}, nullptr},
        {"日志", "维护系统日志", QStyle::SP_FileDialogDetailedView, "系统日志"},
        {nullptr, nullptr, {}, nullptr},
        {"设邮箱", "", QStyle::SP_DirHomeIcon, "邮箱设置"},
        {"发邮件", "", QStyle::SP_ArrowForward, "当日销售邮件"},
        {nullptr, nullptr, {}, nullptr},
        {"打印机", "", QStyle::SP_ComputerIcon, "打印机设置"},
        {"打条码", "", QStyle::SP_FileDialogContentsView, "条形码打印"},
        {nullptr, nullptr, {}, nullptr},
        {"收银", "更新全部数据", QStyle::SP_DialogSaveButton, "收银"},
        {"交班", "交班: 清点现金, 打印交班单", QStyle::SP_DialogYesButton, "交班"},
        {"概况", "经营概况", QStyle::SP_FileDialogInfoView, "经营概况"},
        {nullptr, nullptr, {}, nullptr},
        {"退出", "", QStyle::SP_DialogCloseButton, "退出"},
    };
    for (const Button& b : buttons) {
        if (!b.caption) {
            tb->addSeparator();
            continue;
        }
        QAction* a = tb->addAction(style()->standardIcon(b.icon), u(b.caption));
        a->setObjectName(QStringLiteral("tool_") + u(b.caption));
        a->setToolTip(u(b.hint).isEmpty() ? u(b.caption) : u(b.hint));
        a->setStatusTip(u(b.hint));
        m_toolActions.insert(u(b.caption), a);
        if (b.menuItem) {
            const QString item = u(b.menuItem);
            connect(a, &QAction::triggered, this, [this, item] { m_menuActions.value(item)->trigger(); });
        }
    }
    connect(m_toolActions.value(QStringLiteral("导航")), &QAction::triggered, this,
            [this] { m_nav->setVisible(!m_nav->isVisible()); });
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
    for (const NavGroup& g : navGroups()) {
        auto* group = new QGroupBox(u(g.caption), content);
        group->setObjectName(QStringLiteral("nav_") + u(g.caption));
        auto* items = new QVBoxLayout(group);
        items->setSpacing(1);
        items->setContentsMargins(6, 4, 4, 4);
        for (const NavItem& item : g.items) {
            auto* b = new QToolButton(group);
            b->setText(u(item.caption));
            b->setObjectName(QStringLiteral("navitem_") + u(item.caption));
            b->setAutoRaise(true);
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            b->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            const QString menuItem = u(item.menuItem);
            connect(b, &QToolButton::clicked, this, [this, menuItem] { m_menuActions.value(menuItem)->trigger(); });
            items->addWidget(b);
            m_navItems.insert(b->text(), b);
        }
        box->addWidget(group);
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
    connect(m_homeButton, &QPushButton::clicked, this, &TForm_main::homePageClick);
    auto* box = new QVBoxLayout(m_background);
    box->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_homeButton);
    box->addLayout(row);
    return m_background;
}

QWidget* TForm_main::createWebPanel()
{
    m_webPanel = new QWidget;
    m_webPanel->setObjectName(QStringLiteral("Panel_web"));
    m_browser = new QTextBrowser(m_webPanel);
    m_browser->setObjectName(QStringLiteral("WebBrowser1"));
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(false);
    auto* back = new QPushButton(QStringLiteral("返回用户桌面"), m_webPanel);
    back->setObjectName(QStringLiteral("BitBtn_back"));
    connect(back, &QPushButton::clicked, this, &TForm_main::backToDesktopClick);
    auto* box = new QVBoxLayout(m_webPanel);
    box->addWidget(m_browser, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(back);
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

void TForm_main::backgroundClick()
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

void TForm_main::homePageClick() { showHomePage(); }

void TForm_main::backToDesktopClick() { showBackground(); }

void TForm_main::aboutClick()
{
    showHomePage();
    if (m_about) {
        m_about->exec();
    } else {
        TForm_about about(this);
        about.exec();
    }
    m_homeButton->setText(QStringLiteral("返回用户桌面"));
}

void TForm_main::helpClick()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(ProgramFolder::file(QStringLiteral("help/使用帮助.html"))));
}

// ---------------------------------------------------------------- login, logout, exit

void TForm_main::startSession()
{
    showMaximized();
    setEnabled(true);
    applyAccess(hasFullRights(Session::current().userType));
    setUserPanel();
    upgradeWindow(this, [this] { m_exitConfirmed = true; close(); })->startAutomaticChecks();
}

void TForm_main::applyAccess(bool fullRights)
{
    for (const char* c : restrictedMenuItems)
        m_menuActions.value(u(c))->setEnabled(fullRights);
    for (const char* c : restrictedToolButtons)
        m_toolActions.value(u(c))->setEnabled(fullRights);
    for (const char* c : restrictedNavGroups)
        m_navGroups.value(u(c))->setEnabled(fullRights);
    for (const char* c : restrictedNavItems)
        m_navItems.value(u(c))->setEnabled(fullRights);
}

void TForm_main::setUserPanel()
{
    const Session& s = Session::current();
    m_panels[1]->setText(s.userType + QStringLiteral(": ") + s.userName);
}

void TForm_main::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && isVisible())
        setUserPanel();
}

void TForm_main::writeLogRow()
{
    Session& s = Session::current();
    s.logoutTime = nowToSecond();
    m_panels[1]->setText(QStringLiteral("暂无用户登录"));
    try {
        Users::appendLoginLog(TForm_DM::instance()->db(), s.userName, s.loginTime, s.logoutTime);
    } catch (const DbError& e) {
        Dialogs::get().engineError(e.text());
    }
}

void TForm_main::logoutClick()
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
    const QString partial = target + QStringLiteral(".part");
    try {
        auto* store = dynamic_cast<SqlCipherDb*>(&dm->open());
        if (!store)
            return;
        QFile::remove(partial);
        store->backupTo(partial, StoreConfig::load().password);
        QFile::remove(target);
        QFile::rename(partial, target);
    } catch (const DbError&) {
        QFile::remove(partial);
    }
}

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

void TForm_main::changePasswordClick()
{
    TForm_password w(this);
    w.exec();
}

void TForm_main::addUserClick()
{
    TForm_adduser w(this);
    w.exec();
}

void TForm_main::deleteUserClick()
{
    TForm_deluser w(this);
    w.exec();
}

void TForm_main::refreshDataClick()
{
    try {
        TForm_DM::instance()->open();
    } catch (const DbError& e) {
        Dialogs::get().engineError(e.text());
    }
}

void TForm_main::initGridClick()
{
    TForm_initgrid w(this);
    w.exec();
}

void TForm_main::registerClientClick()
{
    TForm_registerclient w(this);
    w.exec();
}

void TForm_main::hireClick()
{
    TForm_hire w(this);
    w.exec();
}

// Every showing of the sale window starts a new ticket.
void TForm_main::saleClick()
{
    if (m_sale) {
        m_sale->exec();
    } else {
        TForm_sale sale(this);
        sale.exec();
    }
}

void TForm_main::shiftClick()
{
    TForm_shift w(this);
    w.exec();
}

void TForm_main::shiftListClick()
{
    TForm_shiftlist w(this);
    w.exec();
}

void TForm_main::printerSettingClick()
{
    if (m_printerSetting) {
        m_printerSetting->exec();
    } else {
        TForm_printersetting w(this);
        w.exec();
    }
}

void TForm_main::registerGoodsClick()
{
    TForm_registergoods w(this);
    w.exec();
}

// The functions below open windows that are added with their own subsystems.
// A new log window each time, beside the desktop.
void TForm_main::loginLogClick()
{
    auto* w = new TForm_log(this);
    w->show();
}
// Made on first use and kept for the run: the label size survives closing.
void TForm_main::barcodeClick()
{
    auto* w = findChild<TForm_barcode*>();
    if (!w)
        w = new TForm_barcode(this);
    w->exec();
}
void TForm_main::expiryAlertClick()
{
    TForm_deaddate w(this);
    w.exec();
}
void TForm_main::vacantGridClick()
{
    TForm_vacantgrid w(this);
    w.exec();
}
void TForm_main::updateGridClick()
{
    TForm_updategrid w(this);
    w.exec();
}
void TForm_main::updateClientClick()
{
    TForm_updateclient w(this);
    w.exec();
}
void TForm_main::updateHireClick()
{
    TForm_updatehire w(this);
    w.exec();
}
void TForm_main::balanceClick()
{
    TForm_balance w(this);
    w.exec();
}
void TForm_main::statementClick()
{
    TForm_statement w(this);
    w.exec();
}
void TForm_main::updateGoodsClick()
{
    TForm_updategoods w(this);
    w.exec();
}
void TForm_main::overviewClick()
{
    TForm_overview w(this);
    connect(&w, &TForm_overview::expiryAlertRequested, this, &TForm_main::expiryAlertClick);
    connect(&w, &TForm_overview::restockAlertRequested, this, &TForm_main::restockAlertClick);
    connect(&w, &TForm_overview::vacantGridRequested, this, &TForm_main::vacantGridClick);
    w.exec();
}

void TForm_main::restockAlertClick()
{
    TForm_alarm w(this);
    w.exec();
}

void TForm_main::restockClick()
{
    TForm_buhuo w(this);
    w.exec();
}

void TForm_main::newArrivalsClick()
{
    TForm_newcome w(this);
    w.exec();
}
// Stocktaking is made on first use and kept for the run: its value box keeps
// what was typed between showings.
void TForm_main::storageClick()
{
    auto* w = findChild<TForm_storage*>();
    if (!w)
        w = new TForm_storage(this);
    w->exec();
}
// The assistant windows are made on first use and kept for the run, so their
// boxes and last query survive closing.
void TForm_main::guiderClick()
{
    auto* w = findChild<TForm_updateguider*>();
    if (!w)
        w = new TForm_updateguider(this);
    w->exec();
}

void TForm_main::guiderMarkClick()
{
    auto* w = findChild<TForm_guidermark*>();
    if (!w)
        w = new TForm_guidermark(this);
    w->exec();
}
void TForm_main::saleQueryClick()
{
    TForm_saleinfo w(this);
    w.exec();
}
void TForm_main::comprehensiveQueryClick()
{
    TForm_clientinfo w(this);
    w.exec();
}
// Made on first use and kept for the run; every showing reloads the settings.
void TForm_main::mailSettingClick()
{
    auto* w = findChild<TForm_mailsetting*>();
    if (!w)
        w = new TForm_mailsetting(this);
    w->exec();
}
// Today's mail to every merchant with sales. Menu item and tool button are
// both off while a run goes, and a start that still gets through (the window
// keeps handling events during the run) is refused, so no merchant gets two.
void TForm_main::dailyMailClick()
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
        QApplication::restoreOverrideCursor();
        mailSettingClick();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    };
    try {
        runDailyMail(TForm_DM::instance()->db(), QDate::currentDate(), hooks);
    } catch (const DbError& e) {
        Dialogs::get().engineError(e.text());
    }
    QApplication::restoreOverrideCursor();
    item->setEnabled(true);
    tool->setEnabled(true);
    m_mailRunning = false;
}
void TForm_main::backupClick()
{
    TForm_backup w(this);
    w.exec();
}
// A restore ends the program at once: no exit question, log row or exit copy.
void TForm_main::restoreClick()
{
    TForm_recover w(this);
    connect(&w, &TForm_recover::endProgram, qApp, [] { QCoreApplication::exit(0); });
    w.exec();
}
void TForm_main::upgradeClick()
{
    TForm_update* w = upgradeWindow(this, [this] { m_exitConfirmed = true; close(); });
    w->show();
    w->raise();
    w->activateWindow();
}
