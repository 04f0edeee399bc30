#pragma once
#include "queries/labels.h"
#include "ui/shopwindow.h"

class ConditionStrip;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ResultGrid;
class TForm_DM;

// Goods labels: goods found with the condition strip get one label each, or
// the selected piece of goods any number of copies, in three label sizes.
// One window for the whole run: the label size survives closing.
class TForm_barcode : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_barcode(QWidget* parent = nullptr);

    Labels::Size labelSize() const;

protected:
    void formShow() override;
    bool event(QEvent* e) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildControls();
    QWidget* makeSizeBox();
    bool load(const QString& sql);
    void printQueryResult();
    void printSelected();
    void quit();

    TForm_DM& m_dm;
    ConditionStrip* m_strip;
    QRadioButton* m_sizes[3];
    QPushButton* BitBtn2; // 打印查询结果
    QPushButton* BitBtn3; // 打印选中纪录
    QPushButton* BitBtn4; // 退出
    QLineEdit* Edit5;     // copies
    ResultGrid* DBGrid1;
};
