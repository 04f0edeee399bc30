#pragma once
#include "ui/shopwindow.h"
#include <QVariantList>

class ConditionStrip;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ResultGrid;
class TForm_DM;

// Lists the sales assistants, finds them by one condition, and adds,
// changes and deletes them. Made once and reused: its boxes and the last
// query survive closing.
class TForm_updateguider : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_updateguider(QWidget* parent = nullptr);

protected:
    void formShow() override;

private:
    void buildControls();
    void reload(const QString& sql, const QVariantList& params = {});
    void rowClicked(int row);
    void queryClick();
    void changeClick();
    void deleteClick();
    void addClick();
    void confirmAddClick();
    void print();
    void clearDetails();
    QLineEdit* addBox(class QGridLayout* grid, const char* name, const QString& label);

    TForm_DM& m_dm;
    ConditionStrip* m_strip;
    QLineEdit* Edit3; // 编号
    QLineEdit* Edit4; // 姓名
    QLineEdit* Edit5; // 电话
    QLineEdit* Edit6; // 手机
    QLineEdit* Edit7; // Email
    QPlainTextEdit* Memo1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QPushButton* BitBtn4;
    QPushButton* BitBtn5;
    QPushButton* BitBtn6;
    ResultGrid* DBGrid1;
    QString m_lastSql; // the last query; empty until the first
    QVariantList m_lastParams;
};
