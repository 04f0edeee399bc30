#include "cashier/tform_sale.h"
#include "cashier/moneybox.h"
#include "cashier/paymentpanel.h"
#include "cashier/salelookups.h"
#include "cashier/ticketgrid.h"
#include "data/tillsettings.h"
#include "data/identifiers.h"
#include "data/money.h"
#include "data/printersettings.h"
#include "data/session.h"
#include "data/tform_dm.h"
#include "data/writeonce.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include "ui/keyfilter.h"
#include <QApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

using SaleLookups::Goods;
using Col = TicketGrid::Column;

namespace {
const QString kNoSuchNumber = QStringLiteral("无此商品编号！");
const QString kAboveStock = QStringLiteral("销售数量不能大于库存量，请重新输入");
const QString kBadDiscount = QStringLiteral("你输入的折扣必须在0—1之间（例如0.9表示打九折）");
const QString kTooLittle = QStringLiteral("收款应该不少于应付货款！");
const QString kDayFull = QStringLiteral("今天的销售单编号已用完(9999张), 不能再开单!");
const QString kNoGuider = QStringLiteral("无导购员");

Db& db() { return TForm_DM::instance()->db(); }

void say(const QString& text) { Dialogs::get().info(text); }

// A cell's text read as a number; "-", "." and "1.2.3" are none.
std::optional<double> number(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

std::optional<Money> money(const QString& text)
{
    const auto n = number(text);
    return n ? Money::tryFromDouble(*n) : std::nullopt;
}

// 收款 is taken to the cent as typed: a third decimal is refused rather
// than rounded away on the receipt.
std::optional<Money> received(const QString& text)
{
    const QString t = text.trimmed();
    const int point = t.indexOf(u'.');
    if (point >= 0 && t.size() - point - 1 > 2)
        return std::nullopt;
    return money(t);
}

// 新单's key: the methods' keys start at F5; F1, F2 (the grid's) and F4 stay free.
constexpr Qt::Key kNewTicketKey = Qt::Key_F3;

QLineEdit* labelled(QHBoxLayout* row, QWidget* parent, const char* name, const QString& label)
{
    auto* l = new QLabel(label, parent);
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(label);
    l->setBuddy(box);
    row->addWidget(l);
    row->addWidget(box);
    return box;
}
} // namespace

TForm_sale::TForm_sale(QWidget* parent) : ShopWindow(parent)
{
    setObjectName(QStringLiteral("TForm_sale"));
    setWindowTitle(QStringLiteral("商品销售界面"));
    buildControls();
}

void TForm_sale::buildControls()
{
    auto* head = new QHBoxLayout;
    Edit1 = labelled(head, this, "Edit1", QStringLiteral("销售单编号"));
    Edit1->setEnabled(false);
    Edit3 = labelled(head, this, "Edit3", QStringLiteral("导购员编号"));
    Edit3->setMaxLength(9);
    Label5 = new QLabel(this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setMinimumWidth(120);
    head->addWidget(Label5);
    head->addStretch();

    auto* gridLabel = new QLabel(QStringLiteral("商 品 清 单："), this);
    StringGrid1 = new TicketGrid(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setAccessibleName(gridLabel->text());
    StringGrid1->setMinimumSize(560, 260);
    gridLabel->setBuddy(StringGrid1);

    auto* due = new QHBoxLayout;
    BitBtn4 = Form::button(this, "BitBtn4", QStringLiteral("删除当前选中的记录"));
    // Clicked, it leaves the focus (and so the line shown selected) in the grid.
    BitBtn4->setFocusPolicy(Qt::TabFocus);
    due->addWidget(BitBtn4);
    due->addStretch();
    Edit7 = labelled(due, this, "Edit7", QStringLiteral("应收"));
    Edit7->setReadOnly(true);

    auto* pay = new QHBoxLayout;
    Edit2 = labelled(pay, this, "Edit2", QStringLiteral("收款"));
    Edit5 = labelled(pay, this, "Edit5", QStringLiteral("找零"));
    Edit5->setReadOnly(true);
    pay->addStretch();
    BitBtn5 = Form::button(this, "BitBtn5", QStringLiteral("确定付款"));
    pay->addWidget(BitBtn5);

    RadioGroup1 = new QGroupBox(QStringLiteral("小票打印方式"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setAccessibleName(RadioGroup1->title());
    auto* modes = new QHBoxLayout(RadioGroup1);
    m_automatic = new QRadioButton(QStringLiteral("自动打印"), RadioGroup1);
    m_manual = new QRadioButton(QStringLiteral("手动打印"), RadioGroup1);
    for (QRadioButton* r : {m_automatic, m_manual}) {
        r->setAccessibleName(r->text());
        modes->addWidget(r);
    }
    m_automatic->setChecked(true);

    m_payment = new PaymentPanel(this);
    m_payment->setAfterAmounts(BitBtn5);
    m_payment->setScanTaker([this](QLineEdit* box) { return takeScan(box); });
    connect(m_payment, &PaymentPanel::methodPicked, this, &TForm_sale::methodPicked);
    connect(m_payment, &PaymentPanel::changed, this, &TForm_sale::methodChanged);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(RadioGroup1);
    buttons->addStretch();
    BitBtn3 = Form::button(this, "BitBtn3", QStringLiteral("打印清单"));
    buttons->addWidget(BitBtn3);
    BitBtn1 = Form::button(this, "BitBtn1", QStringLiteral("新   单(F3)"));
    BitBtn2 = Form::button(this, "BitBtn2", QStringLiteral("退   出"));
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(gridLabel);
    layout->addWidget(StringGrid1);
    layout->addLayout(due);
    layout->addWidget(m_payment);
    layout->addLayout(pay);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    KeyFilter::enterOnly(Edit3)->onEnter([this] { guiderEntered(); });
    KeyFilter* receivedKeys = new KeyFilter(Edit2, QStringLiteral("-.0123456789"), QStringLiteral("只能输入数字!"));
    receivedKeys->onEnter([this] { receivedEntered(); });
    MoneyBox::keepToCents(Edit2, QStringLiteral("收款"));
    Edit2->installEventFilter(this);
    Edit3->installEventFilter(this);
    connect(Edit2, &QLineEdit::textChanged, this, &TForm_sale::updateChange);
    connect(StringGrid1, &TicketGrid::cellEdited, this, [this](int line, int column) {
        Dialogs::guarded([&] {
            editRules(line, column);
        });
    });
    connect(StringGrid1, &TicketGrid::enterPressed, this, &TForm_sale::enterPressed);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm_sale::deleteClick);
    connect(BitBtn5, &QPushButton::clicked, this, &TForm_sale::payClick);
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        if (mayDropTicket())
            reset(false);
    });
    connect(BitBtn2, &QPushButton::clicked, this, &TForm_sale::reject);
    connect(m_automatic, &QRadioButton::clicked, this, &TForm_sale::receiptModeClicked);
    connect(m_manual, &QRadioButton::clicked, this, &TForm_sale::receiptModeClicked);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm_sale::printReceipt);
    connect(this, &TForm_sale::ticketPosted, this, [this] {
        if (m_automatic->isChecked())
            printReceipt();
    });
}

// ---------------------------------------------------------------- a new ticket

void TForm_sale::formShow()
{
    m_payment->offerSettings();
    reset(false);
    showReceiptMode();
}

void TForm_sale::reject()
{
    if (!mayDropTicket())
        return;
    reset(true);
    ShopWindow::reject();
}

// Lines entered and not paid are only thrown away when the cashier says so.
bool TForm_sale::mayDropTicket()
{
    // The pay button is disabled once the ticket is stored.
    const bool unpaid = BitBtn5->isEnabled() && !StringGrid1->isBlank();
    return !unpaid
        || Dialogs::get().question(QStringLiteral("系统提示"), QStringLiteral("当前销售单还没有付款,确定要放弃吗?"));
}

void TForm_sale::reset(bool closing)
{
    // The money boxes first: an emptied 收款 is not checked as the focus leaves it.
    Edit2->clear();
    Edit7->clear();
    Edit5->clear();
    Label5->clear();
    Edit3->clear();
    m_inDoubt.reset();
    lockPayment(false);
    BitBtn5->setEnabled(true);
    m_payment->restart();
    // The focus first: the grid shows its cell selected only when it has it.
    if (closing)
        StringGrid1->setFocus();
    else
        Edit3->setFocus();
    showTicketNumber(closing);
    StringGrid1->clearLines();
    StringGrid1->setCurrentCell(0, Col::Id);
}

// The number shown is a proposal: posting takes the next free one. A day
// whose numbers are all used says so as the ticket starts, not once it is
// entered and paid.
void TForm_sale::showTicketNumber(bool closing)
{
    Edit1->clear();
    try {
        if (const auto n = SaleRules::nextTicketNumber(db(), now().date()))
            Edit1->setText(Ids::ticketText(*n));
        else if (!closing)
            say(kDayFull);
    } catch (const DbError&) {
        say(QStringLiteral("数据库连接失败!"));
    }
}

// ---------------------------------------------------------------- ticket entry

void TForm_sale::enterPressed(int line, int column)
{
    try {
        switch (column) {
        case Col::Id: numberLookup(line); break;
        case Col::Name: nameLookup(line); break;
        case Col::Amount: amountAction(line); break;
        case Col::Discount: discountAction(line); break;
        default: break;
        }
    } catch (const DbError& e) {
        Dialogs::get().engineError(e.text());
    }
    // The cursor stays in a cell open for typing, ready for the next key or scan.
    if (!StringGrid1->editor())
        StringGrid1->placeCursor(StringGrid1->currentRow(), StringGrid1->currentColumn());
}

std::optional<Goods> TForm_sale::goodsOf(int line)
{
    bool ok = false;
    const qint64 id = StringGrid1->text(line, Col::Id).trimmed().toLongLong(&ok);
    return ok ? SaleLookups::goodsById(db(), id) : std::nullopt;
}

void TForm_sale::fillLine(int line, const Goods& goods, bool keepDiscount)
{
    StringGrid1->setText(line, Col::Name, goods.name);
    StringGrid1->setText(line, Col::Unit, goods.unit);
    StringGrid1->setText(line, Col::Price, Money::fromDouble(goods.price).text());
    if (!keepDiscount)
        StringGrid1->setText(line, Col::Discount, QString::number(goods.discount, 'f', 2));
}

// A line whose amount is no number ("-", ".") has no subtotal yet.
void TForm_sale::computeSubtotal(int line)
{
    const auto price = number(StringGrid1->text(line, Col::Price));
    const auto amount = number(StringGrid1->text(line, Col::Amount));
    const auto discount = number(StringGrid1->text(line, Col::Discount));
    StringGrid1->setText(line, Col::Subtotal,
                         price && amount && discount ? lineSubtotal(*price, *amount, *discount).shortestText()
                                                     : QString());
    recomputeTotal();
}

void TForm_sale::recomputeTotal()
{
    Money total;
    for (int line = 0; line < StringGrid1->rowCount(); ++line) {
        if (const auto m = money(StringGrid1->text(line, Col::Subtotal)))
            total = total + *m;
    }
    Edit7->setText(total.shortestText());
    methodFollowsDue(total);
    updateChange();
}

void TForm_sale::appendAndMoveOn(int line)
{
    if (line != StringGrid1->lastLine())
        return;
    StringGrid1->appendLine();
    StringGrid1->placeCursor(StringGrid1->lastLine(), Col::Id);
}

void TForm_sale::numberLookup(int line)
{
    TicketGrid* g = StringGrid1;
    if (g->text(line, Col::Id).trimmed().isEmpty())
        return g->placeCursor(line, Col::Id);
    const auto goods = goodsOf(line);
    if (!goods) {
        say(kNoSuchNumber);
        g->setText(line, Col::Id, QString());
        return g->placeCursor(line, Col::Id);
    }
    fillLine(line, *goods);
    // Not one whole unit in stock: the cashier types the amount.
    if (goods->storage < 0.999) {
        g->setText(line, Col::Amount, QString());
        computeSubtotal(line);
        return g->placeCursor(line, Col::Amount);
    }
    g->setText(line, Col::Amount, QStringLiteral("1"));
    computeSubtotal(line);
    appendAndMoveOn(line);
}

void TForm_sale::nameLookup(int line)
{
    TicketGrid* g = StringGrid1;
    const QString name = g->text(line, Col::Name);
    if (name.isEmpty())
        return g->placeCursor(line, Col::Name);
    const auto goods = SaleLookups::goodsByName(db(), name);
    if (!goods) {
        say(QStringLiteral("无此商品！"));
        g->placeCursor(line, Col::Name);
        g->setText(line, Col::Name, QString());
        return;
    }
    g->setText(line, Col::Id, QString::number(goods->id));
    fillLine(line, *goods);
    if (g->text(line, Col::Amount).isEmpty())
        return g->placeCursor(line, Col::Amount);
    computeSubtotal(line);
    g->appendLine();
    g->placeCursor(line, Col::Amount);
}

void TForm_sale::amountAction(int line)
{
    TicketGrid* g = StringGrid1;
    if (g->text(line, Col::Amount).isEmpty())
        return g->placeCursor(line, Col::Amount);
    // With goods entered below, Enter moves on to the empty last line.
    if (g->text(g->lastLine(), Col::Id).isEmpty())
        return g->placeCursor(g->lastLine(), Col::Id);
    const auto goods = goodsOf(line);
    if (!goods) {
        say(kNoSuchNumber);
        g->setText(line, Col::Id, QString());
        return g->placeCursor(line, Col::Id);
    }
    fillLine(line, *goods);
    computeSubtotal(line);
    appendAndMoveOn(line);
}

void TForm_sale::discountAction(int line)
{
    TicketGrid* g = StringGrid1;
    if (g->text(line, Col::Discount).trimmed().isEmpty())
        g->setText(line, Col::Discount, QStringLiteral("1"));
    const auto discount = number(g->text(line, Col::Discount));
    if (!discount || *discount > 1 || *discount < 0) {
        say(kBadDiscount);
        g->setText(line, Col::Discount, QString());
        return g->placeCursor(line, Col::Discount);
    }
    if (g->text(line, Col::Id).isEmpty())
        return g->placeCursor(line, Col::Id);
    if (g->text(line, Col::Amount).isEmpty())
        return g->placeCursor(line, Col::Amount);
    const auto goods = goodsOf(line);
    if (!goods) {
        say(kNoSuchNumber);
        g->setText(line, Col::Id, QString());
        return g->placeCursor(line, Col::Id);
    }
    fillLine(line, *goods, true);
    computeSubtotal(line);
    appendAndMoveOn(line);
}

// Runs on every change the user makes to a cell. A line that cannot be
// priced (an amount still being typed, "-") loses its subtotal, so the
// total due never counts a stale one.
void TForm_sale::editRules(int line, int column)
{
    TicketGrid* g = StringGrid1;
    const QString amount = g->text(line, Col::Amount).trimmed();
    if (column == Col::Amount && (amount.isEmpty() || amount == QLatin1String("-"))) {
        g->setText(line, Col::Subtotal, QString());
        return recomputeTotal();
    }
    const bool complete = !g->text(line, Col::Amount).isEmpty() && !g->text(line, Col::Price).isEmpty()
        && !g->text(line, Col::Discount).isEmpty() && !g->text(line, Col::Id).isEmpty();
    if (!complete)
        return recomputeTotal();
    const auto goods = goodsOf(line);
    const auto sold = number(amount);
    if (goods && sold && *sold > goods->storage) {
        say(kAboveStock);
        g->setText(line, Col::Amount, QString());
        return computeSubtotal(line);
    }
    const auto discount = number(g->text(line, Col::Discount));
    if (discount && (*discount > 1 || *discount < 0)) {
        say(kBadDiscount);
        g->setText(line, Col::Discount, QString());
        g->placeCursor(line, Col::Discount);
        return computeSubtotal(line);
    }
    computeSubtotal(line);
}

// The ticket opens with the cursor here, so a scanner's first read lands
// here too: a goods number that is no assistant's starts the ticket's lines.
void TForm_sale::guiderEntered()
{
    const QString id = Edit3->text().trimmed();
    if (id.isEmpty()) {
        Label5->setText(kNoGuider);
        return cursorToGrid(StringGrid1->lastLine(), Col::Id);
    }
    try {
        if (const auto name = SaleLookups::guiderName(db(), id)) {
            Label5->setText(*name);
            return cursorToGrid(StringGrid1->lastLine(), Col::Id);
        }
        bool isNumber = false;
        const qint64 goods = id.toLongLong(&isNumber);
        if (isNumber && SaleLookups::goodsById(db(), goods))
            return takeAsGoods(id);
    } catch (const DbError& e) {
        return Dialogs::get().engineError(e.text());
    }
    Edit3->clear();
    Edit3->setFocus();
    say(QStringLiteral("该导购员不存在！"));
}

// The number goes to the empty last line (on a new ticket the first) as if
// typed there and entered; the ticket has no assistant.
void TForm_sale::takeAsGoods(const QString& number)
{
    Edit3->clear();
    Label5->setText(kNoGuider);
    addScanned(number);
}

// A scanned number read elsewhere than in the grid: on the ticket's empty
// last line, looked up as Enter there looks it up.
void TForm_sale::addScanned(const QString& number)
{
    TicketGrid* g = StringGrid1;
    if (!g->text(g->lastLine(), Col::Id).trimmed().isEmpty())
        g->appendLine();
    const int line = g->lastLine();
    g->setText(line, Col::Id, number);
    g->setFocus();
    g->setCurrentCell(line, Col::Id);
    enterPressed(line, Col::Id);
}

void TForm_sale::deleteClick()
{
    if (!Dialogs::get().question(QStringLiteral("系统提示"), QStringLiteral("确定要删除该条记录?")))
        return;
    StringGrid1->deleteLine(qMax(0, StringGrid1->currentRow()));
    recomputeTotal();
}

void TForm_sale::cursorToGrid(int line, int column)
{
    StringGrid1->setFocus();
    StringGrid1->placeCursor(line, column);
}

// ---------------------------------------------------------------- payment methods

void TForm_sale::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == kNewTicketKey && event->modifiers() == Qt::NoModifier)
        return BitBtn1->click();
    if (const int index = m_payment->methodOfKey(event); index >= 0) {
        if (!m_payment->locked())
            m_payment->pick(index);
        return;
    }
    ShopWindow::keyPressEvent(event);
}

// 组合 has gone to its first amount; any other method goes to 收款, where
// Enter pays: cash once the money is typed, the others at once (they take
// the due).
void TForm_sale::methodPicked(const QString& method)
{
    if (method != TillSettings::Split)
        Edit2->setFocus(Qt::ShortcutFocusReason);
}

void TForm_sale::methodChanged(bool changed)
{
    Edit2->setReadOnly(m_payment->locked() || m_payment->method() != TillSettings::Cash);
    if (changed) {
        // What was typed for another way of paying does not carry over.
        Edit2->clear();
        Edit5->clear();
    }
    showMethodFields();
}

// Until the cashier picks a method, a sale is paid in cash and a refund goes
// back the way the returned goods were paid.
void TForm_sale::methodFollowsDue(Money due)
{
    if (m_payment->picked() || m_payment->locked())
        return;
    if (due >= Money())
        return m_payment->select(TillSettings::Cash);
    qint64 goods = 0;
    for (const SaleRules::LineText& l : StringGrid1->lines()) {
        if (l.amount.trimmed().startsWith(u'-')) {
            goods = l.merchandiseId.trimmed().toLongLong();
            break;
        }
    }
    if (m_refundDefault.first != goods) {
        QString way = TillSettings::Cash;
        try {
            way = Payment::refundMethod(db(), goods);
        } catch (const DbError&) {
            // A refund in cash is never wrong; the cashier may pick another.
        }
        m_refundDefault = {goods, m_payment->methods().contains(way) ? way : TillSettings::Cash};
    }
    m_payment->select(m_refundDefault.second);
}

// 收款 and 找零 for a method other than cash: the due and no change; for
// 组合, the amounts' sum and what cash gives back beyond the due.
void TForm_sale::showMethodFields()
{
    const QString method = m_payment->method();
    if (method == TillSettings::Cash)
        return;
    const QString dueText = Edit7->text().trimmed();
    if (method != TillSettings::Split) {
        Edit2->setText(dueText);
        Edit5->setText(dueText.isEmpty() ? QString() : QStringLiteral("0"));
        return;
    }
    const auto typed = m_payment->typed();
    const auto due = money(dueText);
    Edit2->setText(typed ? typed->sum.shortestText() : QString());
    Edit5->setText(typed && due && typed->sum >= *due && typed->others <= *due ? (typed->sum - *due).shortestText()
                                                                             : QString());
    m_payment->showStillDue(due);
}

// The payments of a ticket of `due` as the window holds them; nullopt after
// the message when 组合's amounts are no payment of it.
std::optional<Payment::Parts> TForm_sale::paymentsFor(Money due)
{
    const QString method = m_payment->method();
    if (method == TillSettings::Split)
        return m_payment->splitPayments(due);
    return Payment::single(method, due, method == TillSettings::Cash ? received(Edit2->text()).value_or(due) : due);
}

// ---------------------------------------------------------------- payment

// 找零 follows 收款 as it is typed; while 收款 is no amount yet ("-", "20.")
// or there is nothing due, it is empty rather than left from before.
void TForm_sale::updateChange()
{
    if (m_payment->method() != TillSettings::Cash)
        return showMethodFields();
    const QString text = Edit2->text().trimmed();
    const auto paid = received(text), due = money(Edit7->text());
    const bool amount = !text.isEmpty() && text != QLatin1String("-");
    Edit5->setText(amount && paid && due ? SaleRules::change(*paid, *due).shortestText() : QString());
}

bool TForm_sale::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && keyInto(watched, static_cast<QKeyEvent*>(event)))
        return true;
    if (watched == Edit2 && event->type() == QEvent::FocusOut) {
        // A message box or a menu in front is not leaving the box.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            receivedLeft();
    }
    return ShopWindow::eventFilter(watched, event);
}

// Keys the boxes pass on elsewhere; true when the key was taken.
bool TForm_sale::keyInto(QObject* watched, QKeyEvent* key)
{
    const bool printable = !key->text().isEmpty() && key->text().at(0).isPrint()
        && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!printable)
        return false;
    const bool paid = !BitBtn5->isEnabled();
    // After a paid ticket the cursor waits in 导购员编号: what is typed or
    // scanned there starts the next ticket.
    if (watched == Edit3 && paid) {
        reset(false);
        return false;
    }
    // 收款 fixed by the method (the due, or 组合's sum): a digit is a scan
    // beginning, and it goes on in the ticket's empty line.
    const QChar c = key->text().at(0);
    if (watched == Edit2 && Edit2->isReadOnly() && !paid && StringGrid1->isEnabled() && c >= u'0' && c <= u'9') {
        cursorToGrid(StringGrid1->lastLine(), Col::Id);
        if (QLineEdit* cell = StringGrid1->editor()) {
            cell->setFocus();
            QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
            QApplication::sendEvent(cell, &again);
        }
        return true;
    }
    return false;
}

// 收款 cannot be left holding less than the total due.
void TForm_sale::receivedLeft()
{
    if (Edit2->text().trimmed().isEmpty() || Edit7->text().trimmed().isEmpty())
        return;
    const auto paid = received(Edit2->text()), due = money(Edit7->text());
    if (!paid || !due || *paid < *due)
        refuseReceived();
}

// Enter in 收款 pays, unless it ends a scan that was typed into it.
void TForm_sale::receivedEntered()
{
    if (!Edit2->isReadOnly() && takeScan(Edit2))
        return;
    payClick();
}

// A goods number scanned into a money box goes to the ticket; the box is
// emptied, its amount now being for another total. True when `box` held a
// scan, known goods or not.
bool TForm_sale::takeScan(QLineEdit* box)
{
    const QList<qint64> numbers = MoneyBox::scannedNumbers(box->text());
    if (numbers.isEmpty())
        return false;
    box->clear();
    try {
        for (const qint64 n : numbers) {
            if (SaleLookups::goodsById(db(), n)) {
                addScanned(QString::number(n));
                return true;
            }
        }
    } catch (const DbError& e) {
        Dialogs::get().engineError(e.text());
        return true;
    }
    say(kNoSuchNumber);
    box->setFocus();
    return true;
}

// What is wrong with 收款: no amount to the cent, or too little.
void TForm_sale::refuseReceived()
{
    QString problem;
    const bool amount = Payment::readAmount(Edit2->text(), QStringLiteral("收款"), &problem, true).has_value();
    say(amount ? kTooLittle : problem);
    Edit2->clear();
    Edit5->clear();
    Edit2->setFocus();
}

void TForm_sale::payClick()
{
    if (!BitBtn5->isEnabled()) // paid already
        return;
    if (m_inDoubt) {
        const SaleRules::Ticket sent = *m_inDoubt; // posting settles (resets) the doubt
        post(sent);
        return;
    }
    StringGrid1->endEditing();
    TicketGrid* g = StringGrid1;
    const bool emptyLast = g->rowCount() > 1 && g->text(g->lastLine(), Col::Id).trimmed().isEmpty();
    if (payTicket())
        return;
    // Not paid: the ticket keeps its empty line for the next scan.
    if (emptyLast && g->isEnabled() && !g->text(g->lastLine(), Col::Id).trimmed().isEmpty())
        g->appendLine();
}

// The ticket as the window holds it, checked and posted; true once stored.
bool TForm_sale::payTicket()
{
    if (!ticketEntered() || !dropEmptyLines())
        return false;
    const auto lines = readLines();
    if (!lines || !receivedEnough(*lines))
        return false;
    const auto payments = paymentsFor(SaleRules::Ticket{*lines}.due());
    if (!payments || !returnsConfirmed(*lines))
        return false;
    return post({*lines, Edit3->text().trimmed(), Session::current().userName, WriteOnce::newIdentity(), *payments, {}});
}

bool TForm_sale::ticketEntered()
{
    TicketGrid* g = StringGrid1;
    if (g->rowCount() == 1 && g->text(0, Col::Id).trimmed().isEmpty()) {
        say(QStringLiteral("您还没有输入要购买的商品!"));
        cursorToGrid(g->lastLine(), Col::Id);
        return false;
    }
    if (g->rowCount() == 1 && g->text(0, Col::Amount).trimmed().isEmpty()) {
        say(QStringLiteral("您还没有输入商品数量!"));
        cursorToGrid(g->lastLine(), Col::Amount);
        return false;
    }
    if (Edit2->text().trimmed().isEmpty()) {
        say(QStringLiteral("还没有收款!"));
        Edit2->setFocus();
        return false;
    }
    return true;
}

// Lines without goods or amount are not posted; the rest are renumbered.
bool TForm_sale::dropEmptyLines()
{
    const QList<SaleRules::LineText> kept = SaleRules::withoutEmptyLines(StringGrid1->lines());
    if (kept.size() != StringGrid1->rowCount())
        StringGrid1->setLines(kept);
    recomputeTotal();
    if (kept.isEmpty()) {
        cursorToGrid(0, Col::Id);
        return false;
    }
    return true;
}

std::optional<QList<SaleRules::Line>> TForm_sale::readLines()
{
    int bad = 0;
    auto lines = SaleRules::readLines(StringGrid1->lines(), &bad);
    if (!lines) {
        say(QStringLiteral("第%1行: 商品编号、数量或折扣不是有效的数字, 请改正后再付款!").arg(bad));
        cursorToGrid(bad - 1, Col::Amount);
    }
    return lines;
}

// The ticket may have changed since 收款 was typed: it is checked again
// against the total of the lines about to be posted.
bool TForm_sale::receivedEnough(const QList<SaleRules::Line>& lines)
{
    Money due;
    for (const SaleRules::Line& l : lines)
        due = due + l.subtotal;
    Edit7->setText(due.shortestText());
    // Other methods take the due exactly; 组合 checks its amounts itself.
    if (m_payment->method() != TillSettings::Cash)
        return true;
    const auto paid = received(Edit2->text());
    if (!paid || *paid < due) {
        refuseReceived();
        return false;
    }
    updateChange();
    return true;
}

bool TForm_sale::returnsConfirmed(const QList<SaleRules::Line>& lines)
{
    for (const SaleRules::Line& l : lines) {
        if (l.amount < 0 && !Dialogs::get().question(QStringLiteral("系统提示"), QStringLiteral("数量为负，确认要退货?")))
            return false;
    }
    return true;
}

// The ticket is stored whole or not at all; after a refusal or an engine
// error it stays on screen as it was, and paying again posts it once.
bool TForm_sale::post(const SaleRules::Ticket& ticket)
{
    SaleRules::Posted posted;
    try {
        posted = SaleRules::post(db(), ticket, now());
    } catch (const DbError& e) {
        if (WriteOnce::outcomeUnknown(e))
            paymentInDoubt(ticket, e);
        else
            Dialogs::get().engineError(e.text());
        return false;
    }
    if (posted.outcome != SaleRules::Posted::Outcome::Stored) {
        m_inDoubt.reset();
        lockPayment(false);
        refused(posted);
        return false;
    }
    const Payment::Parts payments = storedPayments(ticket, posted);
    m_inDoubt.reset();
    // Another terminal may have taken the number shown meanwhile.
    Edit1->setText(Ids::ticketText(posted.number));
    lockPayment(true);
    Edit3->setReadOnly(false);
    BitBtn5->setEnabled(false);
    m_paid = Receipt::Ticket{posted.number, ticket.lines, Payment::handedOver(payments), ticket.operatorName, payments};
    // The next customer's first scan starts the next ticket there.
    Edit3->setFocus();
    say(QStringLiteral("销售成功！"));
    emit ticketPosted(posted.number);
    return true;
}

// The payments the receipt prints. Found stored by an earlier attempt, the
// ticket is printed with the payment rows the store holds, not with what the
// window shows now.
Payment::Parts TForm_sale::storedPayments(const SaleRules::Ticket& ticket, const SaleRules::Posted& posted)
{
    if (!posted.earlier)
        return ticket.payments;
    try {
        const Payment::Parts stored = Payment::stored(db(), posted.number);
        if (!stored.isEmpty())
            return stored;
    } catch (const DbError&) {
        // The identity found it: what was stored is what this window sent.
    }
    return ticket.payments;
}

// The ticket may be stored or not. Everything it was made from stays as it
// was sent, so that paying again either finds it stored or stores exactly
// this ticket once.
void TForm_sale::paymentInDoubt(const SaleRules::Ticket& ticket, const DbError& e)
{
    m_inDoubt = ticket;
    lockPayment(true);
    BitBtn5->setFocus();
    Dialogs::get().engineError(e.text() + WriteOnce::inDoubtNote());
}

// Locked: the lines, the assistant, the method, 组合's amounts and 收款
// cannot change; a paid ticket and one whose payment is in doubt.
void TForm_sale::lockPayment(bool locked)
{
    StringGrid1->setLocked(locked);
    Edit3->setReadOnly(locked);
    BitBtn4->setEnabled(!locked);
    m_payment->setLocked(locked);
    Edit2->setReadOnly(locked || m_payment->method() != TillSettings::Cash);
}

void TForm_sale::refused(const SaleRules::Posted& posted)
{
    using O = SaleRules::Posted::Outcome;
    switch (posted.outcome) {
    case O::OutOfStock:
    case O::NoSuchGoods: // gone since it was entered: no stock to sell from
        say(QStringLiteral("第%1行: %2").arg(posted.line).arg(kAboveStock));
        return cursorToGrid(posted.line - 1, Col::Amount);
    case O::NothingToReturn:
        say(QStringLiteral("没有销售记录,不能退货!"));
        return cursorToGrid(posted.line - 1, Col::Amount);
    case O::DayFull:
        return say(kDayFull);
    case O::BadPayment:
        return say(QStringLiteral("付款金额与应收不符, 销售单没有保存, 请重新收款!"));
    case O::Stored:
    case O::NoLines:
        return;
    }
}

// ---------------------------------------------------------------- receipt

// The mode is kept in the printer settings; another terminal's window or the
// file may have changed it since the last showing.
void TForm_sale::showReceiptMode()
{
    (PrinterSettings::printsAutomatically() ? m_automatic : m_manual)->setChecked(true);
}

void TForm_sale::receiptModeClicked()
{
    if (!PrinterSettings::setPrintsAutomatically(m_automatic->isChecked()))
        say(QStringLiteral("小票打印方式没有保存：无法写入文件 %1").arg(PrinterSettings::file()));
}

// A failed print leaves the ticket stored; it can be printed again later.
void TForm_sale::printReceipt()
{
    if (!m_paid)
        return say(QStringLiteral("还没有已付款的销售单，没有小票可以打印！"));
    const QString failure = Receipt::print(*m_paid, now());
    if (!failure.isEmpty())
        say(failure + QStringLiteral("\n销售单已保存，可在改正后按“打印清单”补打小票。"));
}
