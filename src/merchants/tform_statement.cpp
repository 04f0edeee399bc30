/*
 * Shows a merchant's sales statement for a period and prints, exports or mails it. A change of
 * merchant or date leads to reload, which loads m_sheet, and then to showSheet, which passes the
 * sheet to the shared dataset, the grid and the labels. An empty m_sheet means there is nothing to
 * show. The three output actions first ask ready() and then use the sheet or the dataset filled
 * from it.
 */
#include "merchants/tform_statement.h"
#include "lists/xlsxexport.h"
#include "data/tform_dm.h"
#include "merchants/merchantboxes.h"
#include "mail/mailjob.h"
#include "merchants/statementmail.h"
#include "merchants/statementprint.h"
#include "lists/exportaction.h"
#include "lists/report.h"
#include "lists/resultgrid.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kSystem = QStringLiteral("系统提示");

// A function, because a reference at namespace scope would be bound before main runs, when the
// data module need not exist yet.
Dataset& rowsData() { return TForm_DM::instance()->dataset(Statement::kDataset); }

QDateEdit* datePicker(QGridLayout* grid, const char* name, const QString& label)
{
    QDateEdit* d = Form::field<QDateEdit>(grid, name, label);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}
} // namespace

TForm_statement::TForm_statement(QWidget* parent) : ShopWindow(parent)
{
    setObjectName(QStringLiteral("TForm_statement"));
    setWindowTitle(QStringLiteral("商家对账单"));
    buildControls();
    // Wide enough for the nine columns of the lines, within the screen.
    Form::resizeWithinScreen(this, QSize(1120, 660), parent);
}

void TForm_statement::buildControls()
{
    auto* group = new QGroupBox(QStringLiteral(" 商家及对账期间"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* box = new QGridLayout(group);
    Edit1 = Form::field<QLineEdit>(box, "Edit1", QStringLiteral("商家编号:"), 10);
    Edit2 = Form::field<QLineEdit>(box, "Edit2", QStringLiteral("商家姓名:"), 20);
    Edit3 = Form::field<QLineEdit>(box, "Edit3", QStringLiteral("身份证号:"));
    Edit3->setReadOnly(true);
    DateTimePicker1 = datePicker(box, "DateTimePicker1", QStringLiteral("开始日期:"));
    DateTimePicker2 = datePicker(box, "DateTimePicker2", QStringLiteral("结束日期:"));
    // Connected before the lookups: a changed box drops the merchant shown,
    // then a lookup that finds one shows his statement.
    for (QLineEdit* e : {Edit1, Edit2})
        connect(e, &QLineEdit::textChanged, this, [this] {
            // 0 stands for no merchant: reload loads only for a number above 0, so the old
            // statement disappears with the first changed character.
            m_merchant = 0;
            reload();
        });
    // Qt calls the slots of a signal in the order they were connected, which is why this object is
    // created after the loop above.
    auto* boxes = new MerchantBoxes(Edit1, Edit2, Edit3, DateTimePicker1);

    DBGrid1 = new ResultGrid(this, "DBGrid1", *TForm_DM::instance(), Statement::kDataset);
    DBGrid1->setAccessibleName(QStringLiteral("销售明细:"));
    DBGrid1->setSortable(false); // the subtotal rows belong under their grid's lines
    DBGrid1->setExportSubject(QStringLiteral("商家对账单"));
    QList<DatasetModel::Column> columns;
    // Each text is both field name and heading, so the result built by Statement::rows has to use
    // exactly these names.
    for (const char* c : {"铺位编号", "销售单编号", "销售日期", "商品编号", "商品名称", "数量", "单价", "折扣", "小计"})
        columns.append({QString::fromUtf8(c), QString::fromUtf8(c)});
    DBGrid1->setColumns(columns);
    Label_totals = new QLabel(this);
    Label_totals->setObjectName(QStringLiteral("Label_totals"));
    Label_leases = new QLabel(this);
    Label_leases->setObjectName(QStringLiteral("Label_leases"));

    BitBtn1 = Form::button(this, "BitBtn1", QStringLiteral("打  印"));
    BitBtn2 = Form::button(this, "BitBtn2", QStringLiteral("导出到excel"));
    BitBtn3 = Form::button(this, "BitBtn3", QStringLiteral("发送对账单"));
    BitBtn4 = Form::button(this, "BitBtn4", QStringLiteral("退    出"));
    auto* buttons = Form::buttonRow({BitBtn1, BitBtn2, BitBtn3, BitBtn4});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(Label_totals);
    layout->addWidget(Label_leases);
    layout->addLayout(buttons);

    connect(boxes, &MerchantBoxes::found, this, [this](qint64 m) {
        m_merchant = m;
        reload();
    });
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, &TForm_statement::reload);
    connect(DateTimePicker2, &QDateEdit::dateChanged, this, &TForm_statement::reload);
    connect(DBGrid1, &ResultGrid::printRequested, this, &TForm_statement::printClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm_statement::printClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm_statement::exportClick);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm_statement::mailClick);
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::close);
}

void TForm_statement::formShow()
{
    const QDate today = QDate::currentDate();
    m_merchant = 0;
    {
        // Blocked so that the two changes do not each start a reload, the first of them with a
        // half-set period. In a month of 30 days the boxes end up at the 1st and the 30th.
        const QSignalBlocker b1(DateTimePicker1), b2(DateTimePicker2);
        DateTimePicker1->setDate(QDate(today.year(), today.month(), 1));
        DateTimePicker2->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
    }
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
    // Needed although the boxes were just cleared: clear() signals a change only if there was
    // text, and the dates were set with their signals blocked.
    reload();
    Edit1->setFocus();
}

void TForm_statement::reload()
{
    // Dropped first, so that with no merchant, an invalid period or a load that did not finish the
    // window turns empty instead of showing figures for other choices.
    m_sheet.reset();
    if (m_merchant > 0 && Statement::validPeriod(DateTimePicker1->date(), DateTimePicker2->date())) {
        Dialogs::guarded([&] {
            m_sheet = Statement::load(TForm_DM::instance()->db(), m_merchant, DateTimePicker1->date(),
                                      DateTimePicker2->date());
        });
    }
    showSheet();
}

void TForm_statement::showSheet()
{
    if (!m_sheet) {
        // Closing the dataset as well as clearing the labels keeps lines of the previous merchant
        // from lingering in the grid.
        rowsData().close();
        DBGrid1->refresh();
        Label_totals->clear();
        Label_leases->clear();
        return;
    }
    const Statement::Sheet& s = *m_sheet;
    // The dataset gets a finished result here, not a statement to run; the grid is refreshed
    // afterwards to show it.
    rowsData().setResult(Statement::rows(s));
    DBGrid1->refresh();
    const ReportValues v = Statement::values(s);
    // One arg() call with all four values fills the places in a single pass, so a "%" inside a
    // value is not taken for a place.
    QString totals = QStringLiteral("销售总量 %1    销售总额 %2    已结帐款 %3    未结帐款 %4")
                         .arg(v.value(ReportSlot::TotalAmount), v.value(ReportSlot::TotalMoney),
                              v.value(ReportSlot::Settled), v.value(ReportSlot::Unsettled));
    // The notice goes in front of the totals and does not replace them.
    if (!s.hasSales())
        totals = Statement::noSalesText() + QStringLiteral("    ") + totals;
    Label_totals->setText(totals);
    Label_leases->setText(QStringLiteral("租约:\n") + Statement::leasesText(s));
}

// A statement is shown; else the user is told to choose a merchant and period.
bool TForm_statement::ready()
{
    if (m_sheet)
        return true;
    // The period is tested first because a wrong one prevents loading whatever merchant is chosen.
    if (!Statement::validPeriod(DateTimePicker1->date(), DateTimePicker2->date()))
        Dialogs::get().titled(kSystem, QStringLiteral("开始日期不能晚于结束日期！"));
    else
        Dialogs::get().titled(kSystem, QStringLiteral("请先输入商家编号或姓名！"));
    return false;
}

void TForm_statement::printClick()
{
    if (!ready())
        return;
    ReportOptions o;
    // The same Statement::values call feeds Label_totals, so the printed totals agree with those
    // on the window.
    o.values = Statement::values(*m_sheet);
    Reports::preview(Statement::kLayout, *TForm_DM::instance(), o, this);
}

void TForm_statement::exportClick()
{
    // Exports the dataset as showSheet filled it, subtotal rows included.
    if (ready())
        exportWithProgress(rowsData(), Xlsx::proposedName(QStringLiteral("商家对账单")), this);
}

// Goes through what can stop the mail before sending: first the address, then the mail settings,
// then the PDF. Each failure shows its own message and ends the method.
void TForm_statement::mailClick()
{
    if (!ready())
        return;
    const Statement::Sheet& s = *m_sheet;
    if (s.email.isEmpty()) {
        // Builds a MailOutcome by hand so that the missing address is worded by outcomeText, like
        // the result of a real sending.
        Dialogs::get().titled(kSystem, outcomeText({MailOutcome::NoAddress, s.merchant, s.name, {}}));
        return;
    }
    MailJob job;
    const QString problem = fillMailJob(job).problem;
    if (!problem.isEmpty()) {
        Dialogs::get().titled(kSystem, problem);
        return;
    }
    QString error;
    const QByteArray pdf = Statement::pdfData(s, &error);
    // Empty data is the sign of failure; the reason is then in error.
    if (pdf.isEmpty()) {
        Dialogs::get().warning(error);
        return;
    }
    // Override cursors are stacked, so each one set needs one restore. A return added between
    // these lines would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const MailOutcome o = Statement::mail(s, pdf, job);
    QApplication::restoreOverrideCursor();
    Dialogs::get().titled(kSystem, outcomeText(o));
}
