#pragma once
#include "ui/shopwindow.h"

class QLabel;
class QLineEdit;
class QPushButton;
class Db;

// 网上查询密码: a manager sets, replaces or removes the password a merchant
// logs in with on the web pages of his own sales. Only its hash is stored;
// the window never shows a stored password.
class TForm_webpassword : public ShopWindow {
    Q_OBJECT
public:
    TForm_webpassword(Db& db, qint64 merchant, const QString& name, QWidget* parent = nullptr);

private:
    void showState();
    void setClick();
    void clearClick();

    Db& m_db;
    qint64 m_merchant;
    QLabel* Label1;    // whose password, and whether he has one
    QLineEdit* Edit1;  // 新密码
    QLineEdit* Edit2;  // 确认密码
    QPushButton* BitBtn1; // 设置密码
    QPushButton* BitBtn2; // 清除密码
    QPushButton* BitBtn3; // 关闭
};
