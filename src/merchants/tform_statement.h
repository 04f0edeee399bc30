#pragma once
#include "merchants/statement.h"
#include "ui/shopwindow.h"
#include <optional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class ResultGrid;

// A merchant's statement for a period: his sale lines per grid with their
// totals, what is settled and open, and his leases; printed, exported or
// mailed to him as a PDF.
class TForm_statement : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_statement(QWidget* parent = nullptr);

    // The statement shown, when a merchant is chosen.
    const std::optional<Statement::Sheet>& sheet() const { return m_sheet; }

protected:
    void formShow() override;

private:
    void buildControls();
    void reload();
    void showSheet();
    void printClick();
    void exportClick();
    void mailClick();
    bool ready();

    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    ResultGrid* DBGrid1;
    QLabel* Label_totals;
    QLabel* Label_leases;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QPushButton* BitBtn4;
    qint64 m_merchant = 0;
    std::optional<Statement::Sheet> m_sheet;
};
