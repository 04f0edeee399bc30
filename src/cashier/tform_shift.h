#pragma once
#include "cashier/shiftrules.h"
#include "ui/shopwindow.h"
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class ResultSet;

// "交班": the operator's open shift at this terminal, its figures from the
// stored payments and the cash the drawer should hold; the counted cash and
// its difference are stored with the closing. While the window is open the
// shift takes no more payments: they open the next one. Every figure shows
// at once, the sales on the left, the drawer and the count on the right.
class TForm_shift : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_shift(QWidget* parent = nullptr);

    using Clock = std::function<QDateTime()>;
    void setClock(Clock clock) { m_clock = std::move(clock); }

public slots:
    void reject() override; // "退    出", the close box and Escape

protected:
    void formShow() override;

private:
    ShiftRules::Till till() const;
    void load();
    void showFigures();
    void showDifference();
    void floatClick();
    void printClick();
    void confirmClick();
    std::optional<Money> counted(bool say);
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }

    QLabel* Label_till;
    QLineEdit* EditFloat;
    QPushButton* BitBtnFloat;
    QTableWidget* StringGridFigures; // tickets, amounts, each method
    QTableWidget* StringGridCash;    // the drawer: float, cash in and out
    QLineEdit* EditExpected;
    QLineEdit* EditCounted;
    QLineEdit* EditDifference;
    QCheckBox* CheckBoxA4;
    QPushButton* BitBtnPrint;
    QPushButton* BitBtnConfirm;
    QPushButton* BitBtnExit;
    Clock m_clock;
    std::optional<ShiftRules::Shift> m_shift; // the shift shown, cut while the window is open
    ShiftRules::Figures m_figures;            // as shown, and as the closing must store them
    bool m_closed = false;                    // the closing is stored
    QDateTime m_closedAt;
};
