#pragma once
#include "ui/shopwindow.h"

class ConditionStrip;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QVBoxLayout;
class ResultGrid;

// Single grids looked up, changed, added and deleted. Only the rent and the
// size description (规格) change here; number and area are fixed once a grid exists.
class TForm_updategrid : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_updategrid(QWidget* parent = nullptr);

protected:
    void formShow() override;
    void done(int result) override;

private:
    void buildStrip();
    void buildDetails(QVBoxLayout* top);
    void browse();
    bool reload();
    void clearBoxes();
    void rowClicked(int viewRow);
    void change();
    void startAdding();
    void confirmAdding();
    void remove();
    void print();

    ConditionStrip* m_strip = nullptr;
    QTextEdit* RichEdit1;
    ResultGrid* DBGrid1;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QLineEdit* Edit5;
    QLineEdit* Edit6;
    QLineEdit* Edit7;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QPushButton* BitBtn5;
    QPushButton* BitBtn6;
};
