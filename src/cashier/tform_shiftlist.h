#pragma once
#include "ui/shopwindow.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QWidget;
class ResultGrid;

// "交班记录": the stored closings of the days chosen, of one terminal and
// one operator or of all, with each closing's difference; printed and
// exported as every list is. A manager may correct the float of the closing
// chosen (recorded with who and when); nothing else is changed here.
class TForm_shiftlist : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_shiftlist(QWidget* parent = nullptr);

protected:
    void formShow() override;

private:
    void query();
    void print();
    void correctFloat();
    QString conditionLine() const;

    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QComboBox* ComboBox1; // terminal
    QComboBox* ComboBox2; // operator
    QPushButton* BitBtnQuery;
    ResultGrid* DBGrid1;
    QPushButton* BitBtnPrint;
    QPushButton* BitBtnExport;
    QPushButton* BitBtnExit;
    QWidget* PanelCorrect; // shown to managers only
    QLineEdit* EditFloat;
    QPushButton* BitBtnFloat;
};
