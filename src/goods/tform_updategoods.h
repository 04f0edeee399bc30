#pragma once
#include "ui/shopwindow.h"
#include <optional>

class MerchantBoxes;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ResultGrid;
namespace StockRules {
struct Description;
}

// Keeping registered goods: a merchant, one of the merchant's grids and one
// of its goods are chosen, then the goods' description is changed, or goods
// added by mistake (and never sold) are deleted. Stock and sales counters are
// not edited here.
class TForm_updategoods : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_updategoods(QWidget* parent = nullptr);

protected:
    void formShow() override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildGrids();
    void merchantFound(qint64 merchant);
    void gridChosen();
    void leaseClicked(int row);
    void goodsClicked(int row);
    void showGoods();
    void setGridText(const QString& text);
    bool discountAcceptable() const;
    std::optional<StockRules::Description> readInputs();
    void bitBtn1Click();
    void bitBtn2Click();
    void bitBtn4Click();
    void printLeases();
    void printGoods();

    QGroupBox* GroupBox1;
    QGroupBox* GroupBox2;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QComboBox* ComboBox1;
    QLineEdit *Edit4, *Edit5, *Edit6, *Edit7, *Edit8, *Edit9, *Edit3;
    QPlainTextEdit* Memo1;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn4, *BitBtn3;
    ResultGrid* DBGrid1;
    ResultGrid* DBGrid2;
    MerchantBoxes* m_merchant;
    // The grid whose lease and goods are shown: leaving the box unchanged
    // does not open them again under a click on the goods grid.
    QString m_chosenGrid;
};
