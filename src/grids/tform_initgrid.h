#pragma once
#include "ui/shopwindow.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

// Creates the shop's grid layout in one batch: the number of areas first
// (which empties the business tables), then each area's grid count and
// default monthly rent, area by area.
class TForm_initgrid : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_initgrid(QWidget* parent = nullptr);

protected:
    void formShow() override;

private:
    void buildControls();
    void bitBtn1Click();
    void bitBtn2Click();
    void bitBtn3Click();
    void askAboutArea();
    void refuse(const QString& text, QWidget* focus);

    QGroupBox* GroupBox1;
    QGroupBox* GroupBox2;
    QTextEdit* RichEdit1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;

    int m_areas = 0;
    int m_currentArea = 0; // 0 before the number of areas is confirmed
};
