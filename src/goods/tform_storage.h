#pragma once
#include "goods/stockrules.h"
#include "ui/shopwindow.h"

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;
class ResultGrid;

// Stocktaking: the stock of all goods, of one merchant's, one grid's or one
// merchandise, printed on the receipt printer as a narrow list or on an
// ordinary printer as an A4 report. The main window keeps one instance for
// the run; its showing steps run at every showing.
class TForm_storage : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_storage(QWidget* parent = nullptr);

protected:
    void formShow() override;
    void done(int result) override;

private:
    void buildControls();
    StockRules::StockMode mode() const;
    bool load(StockRules::StockMode mode, qint64 value);
    void query();
    void printNarrow();
    void printA4();
    // The printed title: the mode and Edit1 as they are when printing.
    QString title() const;

    QGroupBox* RadioGroup1;
    QButtonGroup* m_modes;
    QLineEdit* Edit1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn4;
    QPushButton* BitBtn3;
    ResultGrid* DBGrid1;
};
