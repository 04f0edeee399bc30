#pragma once
#include "ui/shopwindow.h"

class QComboBox;
class QLineEdit;
class QPushButton;

// "说明:邮箱设置": the shop's mailbox for the daily sales mail. Address,
// server, protection and port go to section "email" of skin.ini; the
// password goes to the desktop keyring alone. The password boxes never hold
// the stored password: they show a stand-in, and a stand-in left untouched
// keeps what is stored.
class TForm_mailsetting : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_mailsetting(QWidget* parent = nullptr);

public slots:
    void Button1Click(); // 确  定
    void Button2Click(); // 退  出

protected:
    void formShow() override;

private:
    void buildControls();
    // The check of everything typed; the message shown, or false when it passes.
    bool refused();
    // The password to store: what was typed, or the stored one when the
    // boxes were left as shown.
    QString typedPassword() const;
    // Writes the keys of section "email"; false when the file cannot be written.
    bool writeSettings(const QString& server);

    QLineEdit* Edit1;
    QLineEdit* Edit4;
    QComboBox* ComboBox1;
    QLineEdit* Edit5;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QPushButton* Button1;
    QPushButton* Button2;

    QString m_storedAddress;  // the address the keyring entry is under
    QString m_storedPassword; // kept in memory only, for a replaced address
};
