#pragma once
#include "ui/shopwindow.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class ResultGrid;

// Settles a leased grid with its merchant and ends leases. The grid list
// shows a merchant's grids with goods and their period sums, the goods list
// the goods of the grid in Edit12.
class TForm_balance : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_balance(QWidget* parent = nullptr);

protected:
    void formShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void lookUpNumber();
    void lookUpName();
    void lookUpGrid();
    void gridRowClicked(const QModelIndex& index);
    bool loadGrids(const QString& sql, const QVariantList& params);
    void loadGoods(qint64 grid);
    void bitBtn3Click();
    void bitBtn1Click();
    void printGrids();
    void printGoods();
    // The grid to settle or end, once the window's own checks pass.
    bool readyGrid(qint64* grid);

    QGroupBox* GroupBox5;
    QLineEdit* Edit9;
    QLineEdit* Edit10;
    QLineEdit* Edit12;
    QCheckBox* CheckBox1;
    ResultGrid* DBGrid1;
    ResultGrid* DBGrid2;
    QPushButton* BitBtn3;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    bool m_reload = false;
};
