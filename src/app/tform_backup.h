#pragma once
#include "ui/shopwindow.h"

class QLabel;
class QLineEdit;
class QPushButton;

// "备份数据": a checked copy of the store into a file the user chooses; the
// store file's passphrase is changed here too.
class TForm_backup : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_backup(QWidget* parent = nullptr);

public slots:
    void SpeedButton1Click();
    void BitBtn1Click();
    // "更换数据库密码": the store file keyed with a new, generated passphrase.
    void BitBtn2Click();

private:
    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* Edit1;
    QPushButton* SpeedButton1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
};

// "数据恢复": replaces the store by a checked backup; after a restore the
// program ends so that the next start works on the restored data.
class TForm_recover : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_recover(QWidget* parent = nullptr);

public slots:
    void BitBtn2Click();
    void BitBtn1Click();
    void done(int r) override;

signals:
    // The store was replaced: the program must end at once.
    void endProgram();

private:
    QLabel* Label2;
    QLineEdit* Edit1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn1;
};
