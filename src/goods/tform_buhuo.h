#pragma once
#include "data/writeonce.h"
#include "ui/shopwindow.h"

class MerchantBoxes;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class ResultGrid;

// Restocking registered goods: the merchant, one of the merchant's grids and
// one of its goods are chosen, the amount brought is added to the stored
// stock and recorded; at the end the merchant signs the day's restock list.
class TForm_buhuo : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_buhuo(QWidget* parent = nullptr);

protected:
    void formShow() override;
    void done(int result) override;

private:
    void buildControls();
    void merchantFound(qint64 merchant);
    void gridChanged(const QString& text);
    void leaseClicked(int row);
    void goodsClicked(int row);
    void showGoods();
    void restockClick();
    void printClick();
    void printGoods();
    void setGridText(const QString& text);

    QGroupBox* GroupBox1;
    QGroupBox* GroupBox2;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QComboBox* ComboBox1;
    QLineEdit *Edit4, *Edit5, *Edit6, *Edit7, *Edit8, *Edit9, *Edit10, *Edit3, *Edit11, *Edit12;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    ResultGrid* DBGrid1;
    ResultGrid* DBGrid2;
    MerchantBoxes* m_merchant;
    WriteOnce::Attempt m_attempt; // a restock whose outcome is in doubt
};
