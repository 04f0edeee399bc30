/*
 * Builds the payment choice of a ticket and the amount boxes for splitting it, and reports changes
 * through signals. A click goes to pick, which marks the choice as the cashier's and hands over to
 * select; select sets the buttons, boxes and visibility, then emits changed. Buttons, boxes and
 * method names share one index, with 组合 as an extra last button. Typed text is read afresh from
 * the boxes each time, leniently for the running sum and strictly for the final payment.
 */
#include "cashier/paymentpanel.h"
#include "cashier/moneybox.h"
#include "data/tillsettings.h"
#include "ui/dialogs.h"
#include "ui/keyfilter.h"
#include <algorithm>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// F5 is the first method (cash), the next ones follow, 组合 last.
constexpr int kFirstMethodKey = Qt::Key_F5, kLastMethodKey = Qt::Key_F12;

QGroupBox* group(QWidget* parent, const char* name, const QString& title)
{
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setAccessibleName(title);
    // The layout attaches itself to the group; build relies on its being a QHBoxLayout.
    new QHBoxLayout(g);
    return g;
}
} // namespace

PaymentPanel::PaymentPanel(QWidget* parent) : QWidget(parent)
{
    m_choice = group(this, "RadioGroup2", QStringLiteral("支付方式"));
    m_split = group(this, "GroupBoxSplit", QStringLiteral("组合支付"));
    m_split->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_choice);
    layout->addWidget(m_split);
    build();
}

void PaymentPanel::offerSettings()
{
    // An unchanged list must not rebuild, since that would drop the choice and the amounts typed.
    if (TillSettings::methods() != m_methods)
        build();
}

bool PaymentPanel::isSplit() const { return m_method == TillSettings::Split; }

// A button per method, then 组合, each with its function key; 组合 has an
// amount box per method and "还需".
void PaymentPanel::build()
{
    m_methods = TillSettings::methods();
    qDeleteAll(m_buttons);
    qDeleteAll(m_amounts);
    m_buttons.clear();
    m_amounts.clear();
    // This also deletes the old m_stillDue, which is a child of the group and is made again below.
    for (QLabel* l : m_split->findChildren<QLabel*>())
        delete l;
    const QStringList choices = m_methods + QStringList{TillSettings::Split};
    for (int i = 0; i < choices.size(); ++i) {
        // The first button gets F5 and the eighth F12; later ones show no key and are chosen by a
        // click.
        const int key = kFirstMethodKey + i;
        auto* b = new QRadioButton(m_choice);
        b->setObjectName(QStringLiteral("RadioMethod%1").arg(i + 1));
        b->setText(key <= kLastMethodKey ? QStringLiteral("%1 (F%2)").arg(choices[i]).arg(key - Qt::Key_F1 + 1)
                                         : choices[i]);
        b->setAccessibleName(choices[i]);
        b->setFocusPolicy(Qt::NoFocus); // the keys choose; the focus stays where the typing goes on
        m_choice->layout()->addWidget(b);
        connect(b, &QRadioButton::clicked, this, [this, i] { pick(i); });
        m_buttons << b;
    }
    auto* row = static_cast<QHBoxLayout*>(m_split->layout());
    for (int i = 0; i < m_methods.size(); ++i) {
        auto* label = new QLabel(m_methods[i], m_split);
        auto* box = new QLineEdit(m_split);
        box->setObjectName(QStringLiteral("EditPay%1").arg(i + 1));
        box->setAccessibleName(m_methods[i]);
        box->setMaximumWidth(90);
        label->setBuddy(box);
        row->addWidget(label);
        row->addWidget(box);
        KeyFilter* keys = new KeyFilter(box, QStringLiteral(".0123456789"), QStringLiteral("只能输入数字!"));
        keys->onEnter([this, i] { amountEntered(i); });
        MoneyBox::keepToCents(box, m_methods[i]);
        connect(box, &QLineEdit::textChanged, this, [this] { emit changed(false); });
        m_amounts << box;
    }
    m_stillDue = new QLabel(m_split);
    m_stillDue->setObjectName(QStringLiteral("LabelStillDue"));
    m_stillDue->setMinimumWidth(110);
    row->addWidget(m_stillDue);
    // Emptied so that select sees a change even when cash was chosen before, and emits
    // changed(true) for the new boxes.
    m_method.clear();
    select(TillSettings::Cash);
}

// Enter goes on to the next amount, after the last out of the panel.
void PaymentPanel::amountEntered(int index)
{
    // A scan that was taken ends the step here, leaving the focus to the taker.
    if (m_takeScan && m_takeScan(m_amounts[index]))
        return;
    QWidget* next = index + 1 < m_amounts.size() ? m_amounts[index + 1] : m_afterAmounts;
    if (next)
        next->setFocus();
}

int PaymentPanel::methodOfKey(const QKeyEvent* key) const
{
    const int index = key->key() - kFirstMethodKey;
    const bool method = key->modifiers() == Qt::NoModifier && key->key() <= kLastMethodKey && index >= 0
        && index < m_buttons.size();
    return method ? index : -1;
}

// 组合 goes to its first amount.
void PaymentPanel::pick(int index)
{
    // Set before select, because a listener to its changed signal may ask picked().
    m_picked = true;
    // The button's text may carry the key, as in (F5); the accessible name is the bare method.
    const QString chosen = m_buttons[index]->accessibleName();
    select(chosen);
    if (isSplit() && !m_amounts.isEmpty())
        m_amounts.first()->setFocus(Qt::ShortcutFocusReason);
    emit methodPicked(chosen);
}

void PaymentPanel::select(const QString& chosen)
{
    // Compared before m_method is overwritten. The signal goes out even when the choice stays the
    // same, then with false.
    const bool changed = chosen != m_method;
    m_method = chosen;
    for (QRadioButton* b : m_buttons)
        b->setChecked(b->accessibleName() == chosen);
    m_split->setVisible(isSplit());
    if (changed) {
        // Clearing a filled box emits changed(false) through textChanged, so listeners can be
        // called here, with m_method already new and later boxes not yet cleared.
        for (QLineEdit* box : m_amounts)
            box->clear();
    }
    emit this->changed(changed);
}

void PaymentPanel::restart()
{
    m_picked = false;
    select(TillSettings::Cash);
}

void PaymentPanel::setLocked(bool locked)
{
    m_choice->setEnabled(!locked);
    m_split->setEnabled(!locked);
}

bool PaymentPanel::locked() const { return !m_choice->isEnabled(); }

std::optional<PaymentPanel::Typed> PaymentPanel::typed() const
{
    std::optional<Typed> out;
    for (int i = 0; i < m_amounts.size(); ++i) {
        // Half-typed text such as a lone point is left out rather than reported; a typed 0 does
        // count as an amount.
        const auto m = Payment::readAmount(m_amounts[i]->text(), m_methods[i], nullptr);
        if (!m)
            continue;
        if (!out)
            out = Typed{};
        out->sum = out->sum + *m;
        if (m_methods[i] != TillSettings::Cash)
            out->others = out->others + *m;
    }
    return out;
}

void PaymentPanel::showStillDue(std::optional<Money> due)
{
    const Money sum = typed().value_or(Typed{}).sum;
    // With 25.35 due, 10.00 typed leaves 15.35 and 30.00 typed leaves zero. Without a due the
    // label is blank.
    m_stillDue->setText(due ? QStringLiteral("还需 %1元").arg(std::max(*due - sum, Money()).text()) : QString());
}

std::optional<Payment::Parts> PaymentPanel::splitPayments(Money due)
{
    QList<std::pair<QString, Money>> shares;
    for (int i = 0; i < m_amounts.size(); ++i) {
        // An empty box means the method is not used; readAmount would refuse it with a message.
        if (m_amounts[i]->text().trimmed().isEmpty())
            continue;
        QString problem;
        const auto amount = Payment::readAmount(m_amounts[i]->text(), m_methods[i], &problem);
        if (!amount) {
            Dialogs::get().info(problem);
            m_amounts[i]->setFocus();
            return std::nullopt;
        }
        shares.append({m_methods[i], *amount});
    }
    QString problem;
    // Faults found from here on belong to no single box, so the focus goes back to the first one.
    auto parts = Payment::split(shares, due, &problem);
    if (!parts) {
        Dialogs::get().info(problem);
        if (!m_amounts.isEmpty())
            m_amounts.first()->setFocus();
    }
    return parts;
}
