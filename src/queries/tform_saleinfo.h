#pragma once
#include "ui/shopwindow.h"

class ConditionStrip;
class QLineEdit;
class QPushButton;
class ResultGrid;
class TForm_DM;

// Lists the sale lines of this terminal's snapshot with their goods, grid and
// merchant, narrowed by one or two conditions, with the total quantity and
// amount of what is listed. A fresh window at every opening.
class TForm_saleinfo : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_saleinfo(QWidget* parent = nullptr);

protected:
    void formShow() override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildControls();
    void showTotals();
    void print();
    void resetStrip();

    TForm_DM& m_dm;
    ConditionStrip* m_strip;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    ResultGrid* DBGrid1;
    QLineEdit* Edit5; // 销售总量
    QLineEdit* Edit6; // 总销售额
};
