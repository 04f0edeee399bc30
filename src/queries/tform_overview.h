#pragma once
#include "queries/overview.h"
#include "ui/shopwindow.h"
#include <QImage>

class QChartView;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;

// The shop at a glance for one day: the day's figures, the net sales of the
// 30 days up to it, the month's top ten merchants and the counts that need
// attention. Each count opens its window through a signal the caller
// connects. It changes no data.
class TForm_overview : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_overview(QWidget* parent = nullptr);

    // Both charts, one above the other, as they are shown.
    QImage chartsImage();

signals:
    void expiryAlertRequested();
    void restockAlertRequested();
    void vacantGridRequested();

protected:
    void formShow() override;

private:
    void refresh();
    void showPage();
    void print();
    void saveImage();

    QDateEdit* DateTimePicker1;
    QLineEdit *Edit_tickets, *Edit_lines, *Edit_sold, *Edit_returned, *Edit_net;
    QGroupBox* GroupBox_methods; // the day's net by payment method, a box each
    void showMethods();
    QChartView *Chart_days, *Chart_merchants;
    QPushButton *Button_expiry, *Button_restock, *Button_vacant;
    QPushButton *BitBtn_print, *BitBtn_save, *BitBtn_close;
    Overview::Page m_page;
};
