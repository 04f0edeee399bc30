#pragma once
#include "ui/shopwindow.h"
#include <QDateTime>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class ResultGrid;

// The leases ending within a number of days, overdue ones included, with the
// merchants' telephones. Changes no data.
class TForm_deaddate : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_deaddate(QWidget* parent = nullptr);

    // The clock today is read from (tests set another day and hour).
    using Clock = std::function<QDateTime()>;
    void setClock(Clock clock) { m_clock = std::move(clock); }

protected:
    void formShow() override;
    void done(int result) override;

private:
    bool load(qint64 days);
    void query();
    void print();
    QDate today() const { return (m_clock ? m_clock() : QDateTime::currentDateTime()).date(); }

    QLabel* Label1;
    QLineEdit* Edit1;
    ResultGrid* DBGrid1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    Clock m_clock;
};
