/*
 * Backs a dialog in which Edit1 shows an assigned number and the remaining boxes are filled in by
 * the user.
 */
#pragma once
#include "merchants/merchantdetails.h"
#include "ui/shopwindow.h"

class QGridLayout;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Registers new merchants, one after the other, under the smallest merchant
// number not yet in use.
class TForm_registerclient : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_registerclient(QWidget* parent = nullptr);

protected:
    void formShow() override;

private:
    void buildControls();
    // False when the store could not be read; finding no free number still counts as true.
    bool assignNumber();
    void bitBtn1Click();
    void bitBtn2Click();
    void clearInputs();
    void numberTaken();

    QGroupBox* GroupBox1;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QLineEdit* Edit5;
    QLineEdit* Edit6;
    QLineEdit* Edit7;
    QLineEdit* Edit8;
    QPlainTextEdit* Memo1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    // Assigned in buildControls once the boxes exist, and of no use before.
    MerchantDetails m_details;
};
