#include "cashier/tform_shift.h"
#include "cashier/payment.h"
#include "cashier/shiftslip.h"
#include "data/tillsettings.h"
#include "data/session.h"
#include "data/tform_dm.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include "ui/keyfilter.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
Db& db() { return TForm_DM::instance()->db(); }
void say(const QString& text) { Dialogs::get().info(text); }
const QString kCounted = QStringLiteral("实点现金");
const QString kFloat = QStringLiteral("备用金");
} // namespace

TForm_shift::TForm_shift(QWidget* parent) : ShopWindow(parent)
{
    setObjectName(QStringLiteral("TForm_shift"));
    setWindowTitle(QStringLiteral("交班"));

    Label_till = new QLabel(this);
    Label_till->setObjectName(QStringLiteral("Label_till"));

    auto* floatRow = new QHBoxLayout;
    auto* floatLabel = new QLabel(kFloat, this);
    EditFloat = new QLineEdit(this);
    EditFloat->setObjectName(QStringLiteral("EditFloat"));
    EditFloat->setAccessibleName(kFloat);
    floatLabel->setBuddy(EditFloat);
    BitBtnFloat = Form::button(this, "BitBtnFloat", QStringLiteral("登记备用金"));
    floatRow->addWidget(floatLabel);
    floatRow->addWidget(EditFloat);
    floatRow->addWidget(BitBtnFloat);
    floatRow->addStretch();

    StringGridFigures = new QTableWidget(0, 2, this);
    StringGridFigures->setObjectName(QStringLiteral("StringGridFigures"));
    StringGridFigures->setAccessibleName(QStringLiteral("交班数据"));
    StringGridFigures->setHorizontalHeaderLabels({QStringLiteral("项目"), QStringLiteral("金额")});
    StringGridFigures->verticalHeader()->hide();
    StringGridFigures->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGridFigures->setFocusPolicy(Qt::NoFocus);
    StringGridFigures->horizontalHeader()->setStretchLastSection(true);
    StringGridFigures->setMinimumSize(320, 340);

    auto* countBox = new QWidget(this);
    auto* count = new QGridLayout(countBox);
    count->setContentsMargins(0, 0, 0, 0);
    EditExpected = Form::field<QLineEdit>(count, "EditExpected", QStringLiteral("应有现金"));
    EditExpected->setReadOnly(true);
    EditCounted = Form::field<QLineEdit>(count, "EditCounted", kCounted, 20);
    EditDifference = Form::field<QLineEdit>(count, "EditDifference", QStringLiteral("差额"));
    EditDifference->setReadOnly(true);

    CheckBoxA4 = new QCheckBox(QStringLiteral("用A4纸打印"), this);
    CheckBoxA4->setObjectName(QStringLiteral("CheckBoxA4"));
    CheckBoxA4->setAccessibleName(CheckBoxA4->text());
    BitBtnPrint = Form::button(this, "BitBtnPrint", QStringLiteral("打印交班单"));
    BitBtnConfirm = Form::button(this, "BitBtnConfirm", QStringLiteral("确认交班"));
    BitBtnExit = Form::button(this, "BitBtnExit", QStringLiteral("退    出"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CheckBoxA4);
    buttons->addStretch();
    buttons->addWidget(BitBtnPrint);
    buttons->addWidget(BitBtnConfirm);
    buttons->addWidget(BitBtnExit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label_till);
    layout->addLayout(floatRow);
    layout->addWidget(StringGridFigures, 1);
    layout->addWidget(countBox);
    layout->addLayout(buttons);

    new KeyFilter(EditFloat, QStringLiteral(".0123456789"), QStringLiteral("只能输入数字!"));
    new KeyFilter(EditCounted, QStringLiteral(".0123456789"), QStringLiteral("只能输入数字!"));
    KeyFilter::enterOnly(EditFloat)->onEnter([this] { floatClick(); });
    KeyFilter::enterOnly(EditCounted)->enterMovesTo(BitBtnConfirm);
    connect(EditCounted, &QLineEdit::textChanged, this, &TForm_shift::showDifference);
    connect(BitBtnFloat, &QPushButton::clicked, this, &TForm_shift::floatClick);
    connect(BitBtnPrint, &QPushButton::clicked, this, &TForm_shift::printClick);
    connect(BitBtnConfirm, &QPushButton::clicked, this, &TForm_shift::confirmClick);
    connect(BitBtnExit, &QPushButton::clicked, this, &TForm_shift::reject);
}

ShiftRules::Till TForm_shift::till() const { return {TillSettings::terminalName(), Session::current().userName}; }

void TForm_shift::formShow()
{
    m_shift.reset();
    m_closed = false;
    EditFloat->clear();
    EditCounted->clear();
    load();
    EditCounted->setFocus();
}

// Cuts the shift: from here on the till's payments open the next one.
void TForm_shift::load()
{
    try {
        m_shift = ShiftRules::beginClosing(db(), till(), now());
        m_figures = m_shift ? ShiftRules::figures(db(), m_shift->id, TillSettings::methods()) : ShiftRules::Figures{};
    } catch (const DbError& e) {
        Dialogs::get().engineError(e.text());
    }
    showFigures();
}

void TForm_shift::showFigures()
{
    const ShiftRules::Till t = till();
    Label_till->setText(m_shift ? QStringLiteral("收银台: %1    收银员: %2    开班时间: %3")
                                      .arg(t.terminal, t.operatorName,
                                           m_shift->opened.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                : QStringLiteral("收银台: %1    收银员: %2    当前没有未交班的班次, 可以登记备用金开班。")
                                      .arg(t.terminal, t.operatorName));
    if (m_shift && EditFloat->text().isEmpty())
        EditFloat->setText(m_figures.openingFloat.text());
    const ResultSet rows = ShiftSlip::rows(m_figures);
    StringGridFigures->setRowCount(rows.rowCount());
    for (int r = 0; r < rows.rowCount(); ++r) {
        for (int c = 0; c < 2; ++c) {
            auto* item = new QTableWidgetItem(rows.value(r, c).toString());
            if (c == 1)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            StringGridFigures->setItem(r, c, item);
        }
    }
    StringGridFigures->resizeColumnToContents(0);
    EditExpected->setText(m_figures.cashExpected().text());
    const bool open = m_shift && !m_closed;
    BitBtnConfirm->setEnabled(open);
    BitBtnPrint->setEnabled(bool(m_shift));
    EditCounted->setReadOnly(!open);
    EditFloat->setReadOnly(m_closed);
    BitBtnFloat->setEnabled(!m_closed);
    showDifference();
}

std::optional<Money> TForm_shift::counted(bool tell)
{
    QString problem;
    const auto m = Payment::readAmount(EditCounted->text(), kCounted, &problem);
    if (!m && tell) {
        say(problem);
        EditCounted->setFocus();
        EditCounted->selectAll();
    }
    return m;
}

void TForm_shift::showDifference()
{
    const auto m = counted(false);
    EditDifference->setText(m ? (*m - m_figures.cashExpected()).text() : QString());
}

void TForm_shift::floatClick()
{
    QString problem;
    const auto amount = Payment::readAmount(EditFloat->text(), kFloat, &problem);
    if (!amount) {
        say(problem);
        EditFloat->setFocus();
        return;
    }
    try {
        ShiftRules::setFloat(db(), till(), *amount, now());
    } catch (const DbError& e) {
        return Dialogs::get().engineError(e.text());
    }
    EditFloat->clear();
    load();
    say(QStringLiteral("备用金已登记: %1元").arg(amount->text()));
    EditCounted->setFocus();
}

// Before the closing an interim report of the same figures; after it the slip.
void TForm_shift::printClick()
{
    if (!m_shift)
        return;
    ShiftSlip::Slip slip{*m_shift, m_figures, counted(false), {}, m_closed, m_closed ? m_closedAt : now()};
    if (slip.counted)
        slip.difference = *slip.counted - m_figures.cashExpected();
    const QString failure = ShiftSlip::print(slip, CheckBoxA4->isChecked());
    if (!failure.isEmpty())
        say(failure);
}

void TForm_shift::confirmClick()
{
    if (!m_shift || m_closed)
        return;
    const auto cash = counted(true);
    if (!cash)
        return;
    const Money difference = *cash - m_figures.cashExpected();
    if (!Dialogs::get().question(QStringLiteral("系统提示"),
                                 QStringLiteral("确认交班? 应有现金 %1 元, 实点现金 %2 元, 差额 %3 元。")
                                     .arg(m_figures.cashExpected().text(), cash->text(), difference.text())))
        return;
    const QDateTime at = now();
    ShiftRules::Closed closed;
    try {
        closed = ShiftRules::close(db(), m_shift->id, *cash, TillSettings::methods(), at);
    } catch (const DbError& e) {
        // Trying again finds the shift closed when the closing was stored after all.
        return Dialogs::get().engineError(e.text());
    }
    using O = ShiftRules::Closed::Outcome;
    if (closed.outcome == O::AlreadyClosed || closed.outcome == O::NoSuchShift) {
        m_closed = true;
        showFigures();
        return say(QStringLiteral("该班次已经交班。"));
    }
    m_closed = true;
    m_closedAt = at;
    m_figures = closed.figures;
    showFigures();
    say(QStringLiteral("交班成功！差额 %1 元。").arg(closed.difference.text()));
    BitBtnPrint->setFocus();
}

// Left without closing: the shift takes payments again.
void TForm_shift::reject()
{
    if (m_shift && !m_closed) {
        try {
            ShiftRules::cancelClosing(db(), m_shift->id);
        } catch (const DbError& e) {
            Dialogs::get().engineError(e.text());
        }
    }
    m_shift.reset();
    ShopWindow::reject();
}
