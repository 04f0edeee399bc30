#pragma once
#include "ui/shopwindow.h"

class QLineEdit;
class QPushButton;
class ResultGrid;

// The goods that arrived within a chosen number of days, newest first.
class TForm_newcome : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_newcome(QWidget* parent = nullptr);

protected:
    void formShow() override;
    void done(int result) override;

private:
    bool load(qint64 days);
    void query();
    void print();

    QLineEdit* Edit1;
    ResultGrid* DBGrid1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
};
