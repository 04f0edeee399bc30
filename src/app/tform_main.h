#pragma once
#include <QHash>
#include <QMainWindow>
#include <QPixmap>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTextBrowser;
class QToolButton;
class QScrollArea;
class TForm_about;
class TForm_printersetting;
class TForm_sale;

// The picture behind the desktop, stretched over the whole area.
class BackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit BackgroundView(QWidget* parent = nullptr) : QWidget(parent) {}
    void setPicture(const QPixmap& p);
    const QPixmap& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QPixmap m_picture;
};

// "Tessella ": the desktop after login. Every menu item, tool button and
// navigation item opens one function; the window itself keeps the status
// bar, the background picture, the home page, logout and exit.
class TForm_main : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm_main(QWidget* parent = nullptr);

    void setLoginWindow(QWidget* login) { m_login = login; }
    void setAboutWindow(TForm_about* about) { m_about = about; }
    // The sale window kept for the whole run (it keeps its state between showings).
    void setSaleWindow(TForm_sale* sale) { m_sale = sale; }
    // The printer settings window kept for the whole run.
    void setPrinterSettingWindow(TForm_printersetting* w) { m_printerSetting = w; }

    // Shows the window for the login just recorded and applies the access rule.
    void startSession();
    // Enables or disables the operator-restricted elements.
    void applyAccess(bool fullRights);

    // The elements by caption: menu items, tool buttons, navigation items and groups.
    QAction* menuAction(const QString& caption) const { return m_menuActions.value(caption); }
    QAction* toolAction(const QString& caption) const { return m_toolActions.value(caption); }
    QToolButton* navItem(const QString& caption) const { return m_navItems.value(caption); }
    QGroupBox* navGroup(const QString& caption) const { return m_navGroups.value(caption); }
    QLabel* statusPanel(int i) const { return m_panels[i]; }

    const QPixmap& background() const;
    bool showingHomePage() const;
    QWidget* navigationPanel() const;

    // The target of the copy made at exit ([paths] exitcopy of tessella.ini).
    static QString exitCopyPath();

signals:
    // Exit was confirmed; the program should end.
    void endProgram();

protected:
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private slots:
    // 系统管理
    void changePasswordClick();
    void addUserClick();
    void deleteUserClick();
    void loginLogClick();
    void backgroundClick();
    void printerSettingClick();
    void barcodeClick();
    void logoutClick();
    // 铺位管理
    void expiryAlertClick();
    void vacantGridClick();
    void initGridClick();
    void updateGridClick();
    // 商家管理
    void registerClientClick();
    void updateClientClick();
    void hireClick();
    void updateHireClick();
    void balanceClick();
    void statementClick();
    // 商品管理
    void registerGoodsClick();
    void updateGoodsClick();
    void restockAlertClick();
    void restockClick();
    void newArrivalsClick();
    void storageClick();
    // 导购员管理
    void guiderClick();
    void guiderMarkClick();
    // 前台收银
    void saleClick();
    void shiftClick();
    void shiftListClick();
    // 信息查询
    void saleQueryClick();
    void overviewClick();
    void comprehensiveQueryClick();
    // 邮件服务
    void mailSettingClick();
    void dailyMailClick();
    // 数据管理
    void refreshDataClick();
    void backupClick();
    void restoreClick();
    // 帮助
    void helpClick();
    void upgradeClick();
    void aboutClick();

    void homePageClick();
    void backToDesktopClick();

private:
    void createMenus();
    void createToolBar();
    QWidget* createNavigation();
    QWidget* createDesktop();
    QWidget* createWebPanel();
    void createStatusBar();
    QAction* addItem(QMenu* menu, const QString& caption, void (TForm_main::*slot)());
    void loadStartPicture();
    void showBackground();
    void showHomePage();
    void setUserPanel();
    void writeLogRow();
    void makeExitCopy();

    QHash<QString, QAction*> m_menuActions;
    QHash<QString, QAction*> m_toolActions;
    QHash<QString, QToolButton*> m_navItems;
    QHash<QString, QGroupBox*> m_navGroups;
    QLabel* m_panels[3] = {};
    QSplitter* m_splitter = nullptr;
    QScrollArea* m_nav = nullptr;
    QStackedWidget* m_stack = nullptr;
    BackgroundView* m_background = nullptr;
    QWidget* m_webPanel = nullptr;
    QTextBrowser* m_browser = nullptr;
    QPushButton* m_homeButton = nullptr;
    QWidget* m_login = nullptr;
    TForm_about* m_about = nullptr;
    TForm_sale* m_sale = nullptr;
    TForm_printersetting* m_printerSetting = nullptr;
    bool m_exitConfirmed = false;
    bool m_mailRunning = false; // the daily sales mail is going out
};
