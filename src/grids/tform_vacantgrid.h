#pragma once
#include "ui/shopwindow.h"

class ConditionStrip;
class QPushButton;
class QTextEdit;
class ResultGrid;

// The vacant grids, narrowed one condition at a time; "结果中查询" narrows
// the list shown again. Changes no data.
class TForm_vacantgrid : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_vacantgrid(QWidget* parent = nullptr);

protected:
    void formShow() override;

private:
    void print();

    ConditionStrip* m_strip = nullptr;
    QTextEdit* RichEdit1;
    ResultGrid* DBGrid1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QPushButton* BitBtn4;
    QPushButton* BitBtn5;
};
