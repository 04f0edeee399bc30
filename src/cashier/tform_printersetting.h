#pragma once
#include "ui/shopwindow.h"

class QComboBox;
class QLineEdit;
class QPushButton;

// "打印设置": the receipt printer, the roll paper and the shop's name and
// telephone, kept in section "Prn" of printerset.ini. The printer chosen is
// the program's receipt printer only; the system's default stays as it is,
// so A4 reports and other programs keep printing where they did.
class TForm_printersetting : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_printersetting(QWidget* parent = nullptr);

public slots:
    void Button1Click(); // 保存当前设置
    void Button2Click(); // 导入上次设置
    void Button3Click(); // 清空当前设置
    void Button4Click(); // 退    出

protected:
    void formShow() override;

private:
    void buildControls();
    // Lists the installed printers and reads the saved settings; false when
    // no printer is installed.
    bool load();

    QComboBox* ComboBox1;
    QLineEdit* Edit7;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QLineEdit* Edit5;
    QLineEdit* Edit6;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
};
