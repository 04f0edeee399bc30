#pragma once
#include "ui/shopwindow.h"
#include <optional>

class QDateEdit;
class QPushButton;
class ResultGrid;
class TForm_DM;
namespace GuiderRules { struct Period; }

// Each assistant's sales over all time or a range of days, printed or
// exported from the shared dataset ADOQuery_guider. Made once and reused.
class TForm_guidermark : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_guidermark(QWidget* parent = nullptr);

protected:
    void formShow() override;

private:
    void buildControls();
    void compute(const std::optional<GuiderRules::Period>& period);
    void print();

    TForm_DM& m_dm;
    QDateEdit* DateTimePicker1;
    QDateEdit* DateTimePicker2;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    ResultGrid* DBGrid1;
};
