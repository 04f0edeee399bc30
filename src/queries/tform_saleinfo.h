#pragma once
#include "ui/shopwindow.h"

class ConditionStrip;
class QLabel;
class QLineEdit;
class QPushButton;
class ResultGrid;
class TForm_DM;

// Lists the sale lines stored when the window opened with their goods, grid
// and merchant, narrowed by one or two conditions, with the total quantity
// and amount of what is listed. The first rows show at once and the rest
// are read in the background; the totals appear when all are read. A fresh
// window at every opening.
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
    void showProgress(int rows);
    void loadFinished(bool complete);
    void print();
    void resetStrip();

    TForm_DM& m_dm;
    ConditionStrip* m_strip;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    ResultGrid* DBGrid1;
    QLineEdit* Edit5; // 销售总量
    QLineEdit* Edit6; // 总销售额
    QLabel* m_progress; // rows read so far, while they are read
};
