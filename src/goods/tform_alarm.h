#pragma once
#include "ui/shopwindow.h"

class QPushButton;
class ResultGrid;

// The goods at or below their restock threshold, with the merchant to call
// and the grid where they lie; printed as a restock notice.
class TForm_alarm : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_alarm(QWidget* parent = nullptr);

protected:
    void formShow() override;
    void done(int result) override;

private:
    void print();

    ResultGrid* DBGrid1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
};
