#pragma once
#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class TForm_main;

// "系统登陆": the program's first window. Closing it ends the program; a
// successful login hides it and shows the main window.
class TForm_login : public QDialog {
    Q_OBJECT
public:
    explicit TForm_login(QWidget* parent = nullptr);

    void setMainWindow(TForm_main* main) { m_main = main; }
    // Makes the main window when a login comes before it was set (the
    // start-up builds it while the user types).
    void setMainWindowMaker(std::function<TForm_main*()> make) { m_makeMain = std::move(make); }
    // The splash shown when the window is activated after start or a logout;
    // without one (tests) nothing is shown.
    void setSplash(QDialog* splash) { m_splash = splash; }

public slots:
    void BitBtn_OKClick();
    void BitBtn_cancleClick();
    void reject() override; // Esc: the same as "取消"

signals:
    // The user ended the program here ("取消", the close box, or no database).
    void endProgram();

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void fillUserList();

    QComboBox* ComboBox1;
    QLineEdit* Edit1;
    QPushButton* BitBtn_OK;
    QPushButton* BitBtn_cancle;
    TForm_main* m_main = nullptr;
    std::function<TForm_main*()> m_makeMain;
    QDialog* m_splash = nullptr;
    bool m_splashDue = true;
    bool m_ending = false;
};
