#pragma once
#include <QDialog>

class QPushButton;
class QTableView;
class ResultModel;

// "删除用户": the accounts in a grid; the selected one can be deleted, except
// the account of the current login.
class TForm_deluser : public QDialog {
    Q_OBJECT
public:
    explicit TForm_deluser(QWidget* parent = nullptr);

public slots:
    void BitBtn1Click();
    void refresh();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QTableView* DBGrid1;
    ResultModel* m_model;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
};
