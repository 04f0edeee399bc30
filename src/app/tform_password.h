#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// "修改密码": the logged-in user changes his own password.
class TForm_password : public QDialog {
    Q_OBJECT
public:
    explicit TForm_password(QWidget* parent = nullptr);

public slots:
    void BitBtn_OKClick();
    void BitBtn_cancleClick();

private:
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QPushButton* BitBtn_OK;
    QPushButton* BitBtn_cancle;
};
