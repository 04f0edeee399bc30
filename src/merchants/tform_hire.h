#pragma once
#include "ui/shopwindow.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class MerchantBoxes;

// Rents vacant grids to a registered merchant, found by number or by name.
// After each lease the merchant stays filled in, so several grids can be
// rented to one merchant in a row.
class TForm_hire : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_hire(QWidget* parent = nullptr);

protected:
    void formShow() override;

private:
    void buildControls();
    bool loadVacantGrids();
    void gridChosen(const QString& text);
    void bitBtn1Click();
    void bitBtn2Click();
    void bitBtn3Click();
    void setToday();
    void clearMerchant();

    QGroupBox* GroupBox1;
    QGroupBox* GroupBox2;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QComboBox* ComboBox1;
    QLineEdit* Edit5;
    QLineEdit* Edit4;
    QCheckBox* CheckBox1;
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    MerchantBoxes* m_merchant;
};
