#pragma once
#include "cashier/payment.h"
#include <QWidget>
#include <functional>
#include <optional>

class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QRadioButton;

// 支付方式 and 组合支付 of the sale window: a button per method the till
// settings offer, then 组合, each on a function key from F5; for 组合 an
// amount per method and what the amounts leave to pay ("还需"). It holds the
// choice and the amounts; the window keeps 收款 and 找零.
class PaymentPanel : public QWidget {
    Q_OBJECT
public:
    explicit PaymentPanel(QWidget* parent = nullptr);

    // The methods of the till settings, the panel rebuilt when they changed.
    void offerSettings();
    const QStringList& methods() const { return m_methods; }

    // The choice: a method or 组合.
    const QString& method() const { return m_method; }
    bool isSplit() const;
    // Picked by the cashier for this ticket (not by the window's default).
    bool picked() const { return m_picked; }

    // The method a function key picks; -1 for any other key.
    int methodOfKey(const QKeyEvent* key) const;
    // The cashier's choice, by a button or its key: holds for the ticket.
    void pick(int index);
    // The window's choice (a new ticket, a refund's method). Amounts typed
    // for another way of paying do not carry over.
    void select(const QString& method);
    // A new ticket: cash, not picked.
    void restart();
    // Nothing can be chosen or typed (a paid ticket, a payment in doubt).
    void setLocked(bool locked);
    bool locked() const;

    // 组合's amounts that read as money: their sum and the part not in
    // cash; nullopt while none does.
    struct Typed {
        Money sum, others;
    };
    std::optional<Typed> typed() const;
    // "还需": `due` less the amounts typed, none below nothing.
    void showStillDue(std::optional<Money> due);
    // The payment of a ticket of `due` by 组合; nullopt after the message
    // when the amounts are no payment of it (the focus on the amount at fault).
    std::optional<Payment::Parts> splitPayments(Money due);

    // Where Enter in the last amount goes on to.
    void setAfterAmounts(QWidget* next) { m_afterAmounts = next; }
    // Given an amount box at Enter: true when it held a scan, taken elsewhere.
    void setScanTaker(std::function<bool(QLineEdit*)> take) { m_takeScan = std::move(take); }

signals:
    // The cashier picked a method: the window puts the cursor where the
    // paying goes on.
    void methodPicked(const QString& method);
    // The method (`methodChanged`) or an amount changed: 收款 and 找零 follow.
    void changed(bool methodChanged);

private:
    void build();
    void amountEntered(int index);

    QGroupBox* m_choice;  // 支付方式
    QGroupBox* m_split;   // 组合支付
    QList<QRadioButton*> m_buttons;
    QList<QLineEdit*> m_amounts;
    QLabel* m_stillDue = nullptr;
    QStringList m_methods; // as offered, cash first
    QString m_method;      // chosen: a method or 组合
    bool m_picked = false;
    QWidget* m_afterAmounts = nullptr;
    std::function<bool(QLineEdit*)> m_takeScan;
};
