#pragma once
#include "ui/shopwindow.h"

class ConditionStrip;
class QGroupBox;
class QPushButton;
class ResultGrid;

// "系统日志": the login log under one condition; deletes, prints, exports.
// Shown without blocking the main window; the condition outlives it.
class TForm_log : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_log(QWidget* parent = nullptr);

public slots:
    void BitBtn1Click(); // 查 询
    void BitBtn4Click(); // 删除选中
    void BitBtn5Click(); // 删除全部
    void BitBtn3Click(); // 打 印

protected:
    void formShow() override;
    bool event(QEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void fieldChanged();
    void relist();

    QGroupBox* GroupBox1;
    ConditionStrip* strip;
    ResultGrid* DBGrid1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn4;
    QPushButton* BitBtn5;
    QPushButton* BitBtn3;
};
