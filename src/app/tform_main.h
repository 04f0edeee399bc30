#pragma once
#include <QHash>
#include <QMainWindow>
#include <QPixmap>
#include <vector>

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
struct MainFunction;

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

public:
    // How the functions' windows are made and shown: the rows of
    // mainFunctions() name these; everything else opens a function through
    // its menu item.
    template <class W> void showModal()
    {
        W w(this);
        w.exec();
    }
    template <class W> void showKept()
    {
        auto* w = findChild<W*>();
        if (!w)
            w = new W(this);
        w->exec();
    }
    void openLoginLog();
    void chooseBackground();
    void openPrinterSetting();
    void logout();
    void exitProgram();
    void openSale();
    void openOverview();
    void sendDailyMail();
    void refreshData();
    void openRestore();
    void openHelp();
    void openUpgrade();
    void openAbout();

private:
    // Opens the function whose menu item has this caption.
    void open(const char* caption);

private:
    void createMenus();
    void createToolBar();
    QWidget* createNavigation();
    QWidget* createDesktop();
    QWidget* createWebPanel();
    void createStatusBar();
    QMenu* menuAt(const QString& path);
    void loadStartPicture();
    void showBackground();
    void showHomePage();
    void setUserPanel();
    void writeLogRow();
    void makeExitCopy();

    QHash<QString, QMenu*> m_menus; // by path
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
