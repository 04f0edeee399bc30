/*
 * Closes a till's shift: it shows the shift's sales and cash figures, takes the counted cash, and
 * stores the closing or gives it up. Showing the window starts a fresh state and loads the shift.
 * Loading fetches the figures and passes them to one refresh method, which also decides what may
 * be typed or clicked. The held shift, its closed flag and the figures last read are shared by all
 * the handlers. Confirming sends back the figures on screen, so the store can tell whether they
 * still hold. Leaving an unclosed shift cancels the closing that the first load began.
 */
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

// A list of figures that shows every row at once: as tall as its rows, never
// scrolled, never focused (the count takes the keys).
QTableWidget* figureList(QWidget* parent, const char* name, const QString& title)
{
    auto* t = new QTableWidget(0, 2, parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setAccessibleName(title);
    t->setHorizontalHeaderLabels({title, QStringLiteral("金额")});
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setFocusPolicy(Qt::NoFocus);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    // With the scroll bars off, rows beyond the widget's height could not be reached, so this
    // relies on fillList fixing the height to fit.
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setMinimumWidth(300);
    return t;
}

// Replaces the list's content with the first two columns of the rows, name and amount, then fixes
// the height. It must run again whenever the rows change, or the old height would cut off or pad
// the list.
void fillList(QTableWidget* t, const ResultSet& rows)
{
    t->setRowCount(rows.rowCount());
    for (int r = 0; r < rows.rowCount(); ++r) {
        for (int c = 0; c < 2; ++c) {
            auto* item = new QTableWidgetItem(rows.value(r, c).toString());
            if (c == 1)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            t->setItem(r, c, item);
        }
    }
    t->resizeColumnToContents(0);
    // Both frame edges, the header and each row add up: a frame of 1, a header of 24 and three
    // rows of 30 give 2 + 24 + 90 = 116.
    int height = 2 * t->frameWidth() + t->horizontalHeader()->sizeHint().height();
    for (int r = 0; r < t->rowCount(); ++r)
        height += t->rowHeight(r);
    t->setFixedHeight(height);
}
} // namespace

// Builds and wires the controls only. The shift is read in formShow, so every showing starts from
// the store's current state.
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

    StringGridFigures = figureList(this, "StringGridFigures", QStringLiteral("销售"));
    StringGridCash = figureList(this, "StringGridCash", QStringLiteral("钱箱"));

    auto* countBox = new QWidget(this);
    auto* count = new QGridLayout(countBox);
    count->setContentsMargins(0, 0, 0, 0);
    EditExpected = Form::field<QLineEdit>(count, "EditExpected", QStringLiteral("应有现金"));
    EditExpected->setReadOnly(true);
    EditCounted = Form::field<QLineEdit>(count, "EditCounted", kCounted, 20);
    EditDifference = Form::field<QLineEdit>(count, "EditDifference", QStringLiteral("差额"));
    EditDifference->setReadOnly(true);

    auto* drawer = new QVBoxLayout;
    drawer->addWidget(StringGridCash);
    drawer->addWidget(countBox);
    drawer->addStretch();
    auto* figures = new QHBoxLayout;
    auto* sales = new QVBoxLayout;
    sales->addWidget(StringGridFigures);
    sales->addStretch();
    figures->addLayout(sales, 1);
    figures->addLayout(drawer, 1);

    // Read only when printing and not reset by formShow, so the choice stays from one showing to
    // the next.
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
    layout->addLayout(figures, 1);
    layout->addLayout(buttons);

    // The permitted keys contain no minus sign. The text can still be no amount, such as two dots,
    // so it goes through Payment::readAmount before use.
    new KeyFilter(EditFloat, QStringLiteral(".0123456789"), QStringLiteral("只能输入数字!"));
    new KeyFilter(EditCounted, QStringLiteral(".0123456789"), QStringLiteral("只能输入数字!"));
    KeyFilter::enterOnly(EditFloat)->onEnter([this] { floatClick(); });
    // Enter in the count only moves to the confirm button; closing takes a further, deliberate
    // press.
    KeyFilter::enterOnly(EditCounted)->enterMovesTo(BitBtnConfirm);
    // Also fires when the code clears or sets the count, not just on typing.
    connect(EditCounted, &QLineEdit::textChanged, this, &TForm_shift::showDifference);
    connect(BitBtnFloat, &QPushButton::clicked, this, &TForm_shift::floatClick);
    connect(BitBtnPrint, &QPushButton::clicked, this, &TForm_shift::printClick);
    connect(BitBtnConfirm, &QPushButton::clicked, this, &TForm_shift::confirmClick);
    // Goes through reject() so that leaving by the button also asks about a typed count and
    // cancels the closing.
    connect(BitBtnExit, &QPushButton::clicked, this, &TForm_shift::reject);
}

// Put together anew on each call, so a changed terminal name or user is picked up without
// reopening the window.
ShiftRules::Till TForm_shift::till() const { return {TillSettings::terminalName(), Session::current().userName}; }

void TForm_shift::formShow()
{
    // Must be emptied before load(), which begins a closing only while no shift is held.
    m_shift.reset();
    m_closed = false;
    EditFloat->clear();
    EditCounted->clear();
    load();
    EditCounted->setFocus();
}

// The first load cuts the shift: from here on the till's payments open the
// next one. Later loads (after the float) read the same shift again.
void TForm_shift::load()
{
    try {
        // beginClosing may yield no shift. Each later load then asks again, for example after a
        // float was recorded while there was none.
        if (!m_shift) {
            m_shift = ShiftRules::beginClosing(db(), till(), now());
        } else if (const auto again = ShiftRules::shiftById(db(), m_shift->id)) {
            m_shift = again;
            // Picks up a closing stored from elsewhere, which then locks the count here.
            m_closed = again->closed.isValid();
        }
        m_figures = m_shift ? ShiftRules::figures(db(), m_shift->id, TillSettings::methods()) : ShiftRules::Figures{};
    } catch (const DbError& e) {
        Dialogs::get().engineError(e.text());
    }
    // Outside the try, so the fields and buttons are set to match the state after a database error
    // too.
    showFigures();
}

// Sets every control from m_shift, m_closed and m_figures, so call it after changing any of them.
// Without a shift only the float can be entered. With an open one the count and both shift buttons
// work, and the float while it is still zero. Once closed, only printing is left.
void TForm_shift::showFigures()
{
    const ShiftRules::Till t = till();
    Label_till->setText(m_shift ? QStringLiteral("收银台: %1    收银员: %2    开班时间: %3")
                                      .arg(t.terminal, t.operatorName,
                                           m_shift->opened.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                : QStringLiteral("收银台: %1    收银员: %2    当前没有未交班的班次, 可以登记备用金开班。")
                                      .arg(t.terminal, t.operatorName));
    // A float once recorded is what the drawer held at the start: shown, not
    // for the cashier to change.
    const bool floatSet = m_shift && m_figures.openingFloat != Money();
    // The field is overwritten only when it is fixed; otherwise a float being typed survives the
    // refresh.
    if (floatSet || m_closed)
        EditFloat->setText(m_figures.openingFloat.text());
    EditFloat->setReadOnly(floatSet || m_closed);
    // Grey like a label when fixed, so nobody tries to type over it.
    EditFloat->setStyleSheet(EditFloat->isReadOnly() ? QStringLiteral("QLineEdit { background: palette(window); }")
                                                     : QString());
    BitBtnFloat->setEnabled(!floatSet && !m_closed);
    fillList(StringGridFigures, ShiftSlip::salesRows(m_figures));
    fillList(StringGridCash, ShiftSlip::cashRows(m_figures));
    EditExpected->setText(m_figures.cashExpected().text());
    const bool open = m_shift && !m_closed;
    BitBtnConfirm->setEnabled(open);
    BitBtnPrint->setEnabled(bool(m_shift));
    EditCounted->setReadOnly(!open);
    // The expected cash may have changed while the count's text did not, so no textChanged would
    // update the difference.
    showDifference();
}

// Returns nothing when the text is not a readable amount. With tell set it also explains why and
// selects the text for retyping; without it, it stays silent, as needed while the cashier is still
// typing.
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

// 短款 (short) in red: the drawer lacks money.
void TForm_shift::showDifference()
{
    const auto m = counted(false);
    // Counted minus expected: 480 counted against 500 expected gives -20, in red; 520 gives 20 in
    // the normal colour. An unreadable count leaves the field blank.
    const Money difference = m ? *m - m_figures.cashExpected() : Money();
    EditDifference->setText(m ? ShiftSlip::differenceText(difference) : QString());
    EditDifference->setStyleSheet(m && difference < Money() ? QStringLiteral("QLineEdit { color: red; }") : QString());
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
    ShiftRules::FloatOutcome outcome;
    try {
        outcome = ShiftRules::setFloat(db(), till(), *amount, now());
    } catch (const DbError& e) {
        return Dialogs::get().engineError(e.text());
    }
    // The typed text goes before the reload. A recorded float other than zero is then written back
    // by showFigures; a zero one leaves the field empty and open.
    if (outcome == ShiftRules::FloatOutcome::Recorded)
        EditFloat->clear();
    // Reloads before either message, so the window already shows the stored state behind it.
    load();
    if (outcome == ShiftRules::FloatOutcome::AlreadySet)
        return say(QStringLiteral("本班次的备用金已经登记, 不能再修改; 如登记有误, 交班后请系统管理员在“交班记录”中更正。"));
    say(QStringLiteral("备用金已登记: %1元").arg(amount->text()));
    EditCounted->setFocus();
}

// Before the closing an interim report of the same figures; after it the slip.
void TForm_shift::printClick()
{
    if (!m_shift)
        return;
    // An empty or unreadable count does not stop the printing; the slip then carries neither count
    // nor difference.
    ShiftSlip::Slip slip{*m_shift, m_figures, counted(false), {}, m_closed, m_closed ? m_closedAt : now()};
    if (slip.counted)
        slip.difference = *slip.counted - m_figures.cashExpected();
    const QString failure = ShiftSlip::print(slip, CheckBoxA4->isChecked());
    if (!failure.isEmpty())
        say(failure);
}

// Stores exactly the figures the question showed: when the store's differ by
// then (the same till paid or recorded a float in another program), nothing
// is stored and the new figures are shown for a new count.
void TForm_shift::confirmClick()
{
    if (!m_shift || m_closed)
        return;
    const auto cash = counted(true);
    if (!cash)
        return;
    // One copy serves both the question and close(), so what is compared with the store is exactly
    // what the cashier agreed to.
    const ShiftRules::Figures shown = m_figures;
    const Money difference = *cash - shown.cashExpected();
    if (!Dialogs::get().question(QStringLiteral("系统提示"),
                                 QStringLiteral("确认交班? 应有现金 %1 元, 实点现金 %2 元, 差额 %3 元。")
                                     .arg(shown.cashExpected().text(), cash->text(), ShiftSlip::differenceText(difference))))
        return;
    // Taken after the answer, so time spent on the question does not count. The same value is kept
    // for the slip.
    const QDateTime at = now();
    ShiftRules::Closed closed;
    try {
        closed = ShiftRules::close(db(), m_shift->id, *cash, TillSettings::methods(), at, shown);
    } catch (const DbError& e) {
        // Trying again finds the shift closed when the closing was stored after all.
        return Dialogs::get().engineError(e.text());
    }
    using O = ShiftRules::Closed::Outcome;
    // Nothing is left to close in either case. Setting m_closed locks the count and keeps reject()
    // from cancelling.
    if (closed.outcome == O::AlreadyClosed || closed.outcome == O::NoSuchShift) {
        m_closed = true;
        showFigures();
        return say(QStringLiteral("该班次已经交班。"));
    }
    if (closed.outcome == O::FiguresChanged) {
        // The shift stays open and the count stays typed. If a float of 30 raised the expected
        // cash from 500 to 530, a count of 500 now shows -30.
        m_figures = closed.figures;
        showFigures();
        say(QStringLiteral("没有交班: 本班次的数据刚刚有变化 (应有现金现在是 %1 元), 已重新显示, "
                           "请核对实点现金后再确认交班。")
                .arg(m_figures.cashExpected().text()));
        EditCounted->setFocus();
        EditCounted->selectAll();
        return;
    }
    // Set before showFigures, which reads the flag and the figures to lock the window.
    m_closed = true;
    m_closedAt = at;
    m_figures = closed.figures;
    showFigures();
    say(QStringLiteral("交班成功！差额 %1 元。").arg(ShiftSlip::differenceText(closed.difference)));
    BitBtnPrint->setFocus();
}

// Left without closing: this window no longer holds the shift (another
// window of the same till may). A typed count is not dropped unasked.
void TForm_shift::reject()
{
    if (m_shift && !m_closed && !EditCounted->text().trimmed().isEmpty()
        && !Dialogs::get().question(QStringLiteral("系统提示"),
                                    QStringLiteral("实点现金已经输入, 还没有确认交班, 确定要放弃吗?")))
        return;
    // Only an unclosed shift is cancelled. A failure is reported, but the window still closes.
    if (m_shift && !m_closed) {
        try {
            ShiftRules::cancelClosing(db(), m_shift->id);
        } catch (const DbError& e) {
            Dialogs::get().engineError(e.text());
        }
    }
    // With no shift held, a repeated reject() neither asks nor cancels again.
    m_shift.reset();
    ShopWindow::reject();
}
