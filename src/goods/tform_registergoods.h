#pragma once
#include "data/writeonce.h"
#include "ui/shopwindow.h"

class Db;
class MerchantBoxes;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace GoodsRules {
struct Merchandise;
}

// Registers goods that a merchant consigns into one of the grids the
// merchant rents, under the grid's next free merchandise number. Merchant,
// grid, restock threshold and discount stay filled in, so several goods can
// be registered one after the other.
class TForm_registergoods : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_registergoods(QWidget* parent = nullptr);

protected:
    void formShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void merchantFound(qint64 merchant);
    void gridChanged(const QString& text);
    void lookUpGrid(qint64 grid);
    void gridNotLeased();
    void assignNumber(Db& db, qint64 grid);
    void setGridText(const QString& text);
    bool discountAcceptable() const;
    bool readInputs(GoodsRules::Merchandise& m);
    bool refuse(const QString& message, QWidget* focus = nullptr);
    void bitBtn1Click();
    void bitBtn2Click();
    void clearGoods();

    QGroupBox* GroupBox1;
    QGroupBox* GroupBox2;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QComboBox* ComboBox1;
    QLineEdit* Edit4;
    QLineEdit* Edit5;
    QLineEdit* Edit6;
    QLineEdit* Edit7;
    QLineEdit* Edit8;
    QLineEdit* Edit9;
    QLineEdit* Edit10;
    QLineEdit* Edit11;
    QPlainTextEdit* Memo1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    MerchantBoxes* m_merchant;
    WriteOnce::Attempt m_attempt; // a registration whose outcome is in doubt
};
