#pragma once
#include "cashier/receipt.h"
#include "cashier/salerules.h"
#include "ui/shopwindow.h"
#include <QDateTime>
#include <functional>

class QGroupBox;
class QLabel;
class QRadioButton;
class QLineEdit;
class QPushButton;
class PaymentPanel;
class TicketGrid;
namespace SaleLookups {
struct Goods;
}

// "商品销售界面": the front desk. One ticket at a time is typed into the
// grid, paid and posted whole; every showing starts a new ticket.
class TForm_sale : public ShopWindow {
    Q_OBJECT
public:
    explicit TForm_sale(QWidget* parent = nullptr);

    // The clock the ticket is numbered and dated by (tests set another day).
    using Clock = std::function<QDateTime()>;
    void setClock(Clock clock) { m_clock = std::move(clock); }

signals:
    // A ticket was stored under this number; its lines are in tempsale. In
    // the automatic receipt mode the receipt is printed from here.
    void ticketPosted(qint64 number);

public slots:
    void reject() override; // "退   出", the close box and Escape

protected:
    void formShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    bool mayDropTicket();
    void reset(bool closing);
    void showTicketNumber(bool closing);

    // Ticket entry
    void enterPressed(int line, int column);
    void numberLookup(int line);
    void nameLookup(int line);
    void amountAction(int line);
    void discountAction(int line);
    void editRules(int line, int column);
    std::optional<SaleLookups::Goods> goodsOf(int line);
    void fillLine(int line, const SaleLookups::Goods& goods, bool keepDiscount = false);
    void computeSubtotal(int line);
    void appendAndMoveOn(int line);
    void recomputeTotal();
    void guiderEntered();
    void takeAsGoods(const QString& number);
    void addScanned(const QString& number);
    bool takeScan(QLineEdit* box);
    bool keyInto(QObject* watched, QKeyEvent* key);
    void deleteClick();

    // Payment methods (PaymentPanel)
    void methodPicked(const QString& method);
    void methodChanged(bool changed);
    void methodFollowsDue(Money due);
    void showMethodFields();
    std::optional<Payment::Parts> paymentsFor(Money due);

    // Payment
    void updateChange();
    void receivedLeft();
    void receivedEntered();
    void refuseReceived();
    void payClick();
    bool payTicket();
    bool ticketEntered();
    bool dropEmptyLines();
    std::optional<QList<SaleRules::Line>> readLines();
    bool receivedEnough(const QList<SaleRules::Line>& lines);
    bool returnsConfirmed(const QList<SaleRules::Line>& lines);
    bool post(const SaleRules::Ticket& ticket);
    void paymentInDoubt(const SaleRules::Ticket& ticket, const DbError& e);
    void lockPayment(bool locked);
    Payment::Parts storedPayments(const SaleRules::Ticket& ticket, const SaleRules::Posted& posted);
    void refused(const SaleRules::Posted& posted);
    void cursorToGrid(int line, int column);

    // Receipt
    void showReceiptMode();
    void receiptModeClicked();
    void printReceipt();

    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }

    QLineEdit* Edit1;
    QLineEdit* Edit3;
    QLabel* Label5;
    TicketGrid* StringGrid1;
    QPushButton* BitBtn4;
    QLineEdit* Edit7;
    QLineEdit* Edit2;
    QLineEdit* Edit5;
    QPushButton* BitBtn5;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QGroupBox* RadioGroup1;
    QRadioButton* m_automatic;
    QRadioButton* m_manual;
    QPushButton* BitBtn3;
    PaymentPanel* m_payment; // 支付方式 and 组合支付
    std::pair<qint64, QString> m_refundDefault{-1, {}}; // goods, the method its refund takes
    Clock m_clock;
    // The ticket this window paid last: the receipt prints it, whatever the
    // screen or the shared tempsale table holds since.
    std::optional<Receipt::Ticket> m_paid;
    // The ticket sent whose outcome is not known (the connection went during
    // its payment): paying again sends exactly it, identity and all, so it is
    // stored once. Everything it was made from stays locked meanwhile.
    std::optional<SaleRules::Ticket> m_inDoubt;
};
