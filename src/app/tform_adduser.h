#pragma once
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// "增加用户": creates a login account.
class TForm_adduser : public QDialog {
    Q_OBJECT
public:
    explicit TForm_adduser(QWidget* parent = nullptr);

public slots:
    void BitBtn_OKClick();
    void BitBtn_cancleClick();

private:
    void clearBoxes();
    // Shows a failed check's message and puts the focus where it belongs.
    void refuse(const QString& text, QWidget* focus);

    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QComboBox* ComboBox1;
    QPushButton* BitBtn_OK;
    QPushButton* BitBtn_cancle;
};
