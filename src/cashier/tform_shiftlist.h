#pragma once
#include "ui/shopwindow.h"

class QComboBox;
class QDateEdit;
class QPushButton;
class ResultGrid;

// "交班记录": the stored closings of the days chosen, of one terminal and
// one operator or of all, with each closing's difference; printed and
// exported as every list is. Changes no data.
class TForm_shiftlist : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_shiftlist(QWidget* parent = nullptr);

protected:
    void formShow() override;

private:
    void query();
    void print();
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
};
