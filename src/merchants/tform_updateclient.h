#pragma once
#include "merchants/merchantdetails.h"
#include "ui/shopwindow.h"
#include <QVariantList>
#include <optional>

class ConditionStrip;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class ResultGrid;
class TForm_DM;

// Lists the registered merchants, finds them by one condition, and changes
// or deletes the one in the boxes. His number never changes; a merchant
// with a lease or goods is not deleted. A fresh window at every opening.
class TForm_updateclient : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_updateclient(QWidget* parent = nullptr);

protected:
    void formShow() override;

private:
    void buildControls();
    void buildDetails(class QGridLayout* left, QGridLayout* right, QGridLayout* below);
    bool reload(const QString& sql, const QVariantList& params);
    void queried();
    void rowClicked(int viewRow);
    std::optional<qint64> typedNumber() const;
    void changeClick();
    void deleteClick();
    void webPasswordClick();
    void print();
    void quitClick();

    TForm_DM& m_dm;
    ConditionStrip* m_strip;
    QTextEdit* RichEdit1;
    ResultGrid* DBGrid1;
    QLineEdit* Edit3; // 编号
    QLineEdit* Edit4; // 姓名
    QLineEdit* Edit5; // 身份证号
    QLineEdit* Edit6; // 电话
    QLineEdit* Edit7; // 地址
    QLineEdit* Edit8; // 手机
    QLineEdit* Edit9; // 邮政编码
    QLineEdit* Edit10; // 电子邮箱
    QPlainTextEdit* Memo1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QPushButton* BitBtn5;
    QPushButton* BitBtn6; // 网上查询密码
    MerchantDetails m_details;
    // The list's last statement: a change shows the same list again.
    QString m_lastSql;
    QVariantList m_lastParams;
};
