/*
 * Leases one vacant grid to a merchant. On opening, both dates are set to today and the grid list
 * is filled; choosing a grid looks up its rent, and the confirm button checks the entries, packs
 * them into a HireRules::Lease and lets HireRules::rentGrid decide. The list and the rent lookup
 * share the dataset "ADOQuery_grid" and run the same query on it anew. After a stored lease the
 * window passes through formShow again, ready for the next grid.
 */
#include "merchants/tform_hire.h"
#include "data/gridstate.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include "ui/keyfilter.h"
#include "data/money.h"
#include "data/tform_dm.h"
#include "merchants/hirerules.h"
#include "merchants/merchantboxes.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
const QString kOpenFailed = QStringLiteral("打开数据表失败！");
const QString kGridQuery = QStringLiteral("ADOQuery_grid");

QDateEdit* datePicker(QGridLayout* grid, const char* name, const QString& label)
{
    auto* d = Form::field<QDateEdit>(grid, name, label);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}
}

TForm_hire::TForm_hire(QWidget* parent) : ShopWindow(parent)
{
    setObjectName(QStringLiteral("TForm_hire"));
    setWindowTitle(QStringLiteral("办理租铺业务"));
    buildControls();
    // Sized before the first showing: the showing steps may open a message
    // box while the window is still being shown.
    resize(sizeHint());
}

void TForm_hire::buildControls()
{
    GroupBox1 = new QGroupBox(QStringLiteral("商家信息确认（任意选择以下三种方式之一）"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* merchant = new QGridLayout(GroupBox1);
    Edit1 = Form::field<QLineEdit>(merchant, "Edit1", QStringLiteral("商家编号:"));
    Edit2 = Form::field<QLineEdit>(merchant, "Edit2", QStringLiteral("商家姓名:"));
    Edit3 = Form::field<QLineEdit>(merchant, "Edit3", QStringLiteral("身份证号:"));

    GroupBox2 = new QGroupBox(QStringLiteral("租铺信息"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* lease = new QGridLayout(GroupBox2);
    ComboBox1 = Form::gridBox(lease, "ComboBox1", QStringLiteral("铺    号:"));
    Edit5 = Form::field<QLineEdit>(lease, "Edit5", QStringLiteral("租  金:"));
    Edit5->setReadOnly(true); // the grid's monthly rent, for reference
    Edit4 = Form::field<QLineEdit>(lease, "Edit4", QStringLiteral("应付租金："));
    CheckBox1 = new QCheckBox(QStringLiteral(" 租金是否已付"), GroupBox2);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setAccessibleName(CheckBox1->text());
    lease->addWidget(CheckBox1, lease->rowCount(), 1);
    DateTimePicker1 = datePicker(lease, "DateTimePicker1", QStringLiteral("起租日期:"));
    DateTimePicker2 = datePicker(lease, "DateTimePicker2", QStringLiteral("到租日期:"));

    const QString numbersOnly = QStringLiteral("编号只能为数字!");
    KeyFilter::digits(Edit1, numbersOnly)->enterMovesTo(ComboBox1);
    KeyFilter::enterOnly(Edit2)->enterMovesTo(ComboBox1);
    KeyFilter::enterOnly(Edit3)->enterMovesTo(ComboBox1);
    KeyFilter::digits(Edit4, numbersOnly)->enterMovesTo(DateTimePicker1);
    m_merchant = new MerchantBoxes(Edit1, Edit2, Edit3, ComboBox1);
    // The signal comes for typed text as well as for a picked entry, so the slot has to cope with
    // text that is no grid number.
    connect(ComboBox1, &QComboBox::currentTextChanged, this, &TForm_hire::gridChosen);

    BitBtn1 = Form::button(this, "BitBtn1", QStringLiteral("确   定"));
    BitBtn2 = Form::button(this, "BitBtn2", QStringLiteral("重   填"));
    BitBtn3 = Form::button(this, "BitBtn3", QStringLiteral("退   出"));
    auto* buttons = Form::buttonRow({BitBtn1, BitBtn2, BitBtn3});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, &TForm_hire::bitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm_hire::bitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm_hire::bitBtn3Click);
}

void TForm_hire::setToday()
{
    DateTimePicker1->setDate(QDate::currentDate());
    DateTimePicker2->setDate(QDate::currentDate());
}

// Runs on opening and again after each stored lease, so whatever is reset here is lost between two
// leases to the same merchant. The merchant boxes and Edit4 are left out for that reason.
void TForm_hire::formShow()
{
    setToday();
    if (!loadVacantGrids())
        Dialogs::get().info(kOpenFailed);
}

// Fills the grid list with the vacant grids; the typed text is left alone.
bool TForm_hire::loadVacantGrids()
{
    Dataset& grids = TForm_DM::instance()->dataset(kGridQuery);
    try {
        grids.setSql(HireRules::vacantGridsSql(), {GridState::vacant()});
        grids.open(TForm_DM::instance()->db());
    } catch (const DbError&) {
        // After a failed read the list is emptied, so grids from an older query are no longer on
        // offer. Telling the user is left to the caller: formShow shows a message, bitBtn1Click
        // ignores the result.
        Form::replaceItems(ComboBox1, {});
        return false;
    }
    const ResultSet& rows = grids.rows();
    QStringList ids;
    for (int i = 0; i < rows.rowCount(); ++i)
        ids << QString::number(rows.integer(i, QStringLiteral("id")));
    Form::replaceItems(ComboBox1, ids);
    return true;
}

// Asks the store again instead of relying on the rows behind the list, so the rent shown is the
// current one. The query comes before the text is parsed and therefore runs for empty text too;
// callers that blank the box block the signal to avoid that.
void TForm_hire::gridChosen(const QString& text)
{
    Dataset& grids = TForm_DM::instance()->dataset(kGridQuery);
    try {
        grids.setSql(HireRules::vacantGridsSql(), {GridState::vacant()});
        grids.open(TForm_DM::instance()->db());
    } catch (const DbError&) {
        Dialogs::get().info(kOpenFailed);
        return;
    }
    bool ok = false;
    // " 12 " gives 12, while "" or "A1" leaves ok false and ends the method before the rows are
    // searched.
    const qint64 id = text.trimmed().toLongLong(&ok);
    if (!ok)
        return;
    const ResultSet& rows = grids.rows();
    for (int i = 0; i < rows.rowCount(); ++i) {
        if (rows.integer(i, QStringLiteral("id")) == id) {
            Edit5->setText(shortestNumber(rows.number(i, QStringLiteral("price"))));
            Edit5->setFocus();
            return;
        }
    }
}

void TForm_hire::bitBtn1Click()
{
    // Dialogs::info returns nothing, so "return dialogs.info(...)" shows the message and leaves
    // this void method in one step.
    Dialogs& dialogs = Dialogs::get();
    // Only the number box counts: a name or an identity card number alone is not enough. Whether
    // the merchant exists is settled further down, by m_merchant and by rentGrid.
    if (Edit1->text().trimmed().isEmpty())
        return dialogs.info(QStringLiteral("商家信息有误!"));
    // The key rule keeps typed rents to digits, but text from an assistive
    // tool passes it: the final text is parsed here.
    const QString rentText = Edit4->text().trimmed();
    if (rentText.isEmpty())
        return dialogs.info(QStringLiteral("租金不能为空!"));
    bool rentOk = false;
    const Money rent = Money::parse(rentText, &rentOk);
    if (!rentOk)
        return dialogs.info(QStringLiteral("租金必须是数字!"));
    // The test is strict, so a rent equal to the default Money() is accepted.
    if (rent < Money())
        return dialogs.info(QStringLiteral("租金不能为负数!"));
    if (ComboBox1->currentText().trimmed().isEmpty())
        return dialogs.info(QStringLiteral("铺位号不能为空!"));
    if (!HireRules::validPeriod(DateTimePicker1->date(), DateTimePicker2->date()))
        return dialogs.info(QStringLiteral("租期有误!"));

    // Both texts serve twice, for input that yields no number here and for rentGrid not finding
    // the record, so the user reads the same message either way.
    const QString noGrid = QStringLiteral("铺位号不存在,请从列表中选择空闲的铺位!");
    const QString noMerchant = QStringLiteral("商家编号不存在,请重新确认商家信息!");
    HireRules::Lease lease;
    bool ok = false;
    lease.grid = ComboBox1->currentText().trimmed().toLongLong(&ok);
    if (!ok)
        return dialogs.info(noGrid);
    const std::optional<qint64> merchant = m_merchant->number();
    if (!merchant)
        return dialogs.info(noMerchant);
    lease.merchant = *merchant;
    lease.rent = rent.toDouble();
    lease.paid = CheckBox1->isChecked();
    // The day of entry is taken from the clock; start and end come from the pickers and may lie on
    // other days.
    lease.entered = QDate::currentDate();
    lease.start = DateTimePicker1->date();
    lease.end = DateTimePicker2->date();

    HireRules::LeaseResult result;
    // When the store fails, the method returns with the entries untouched, so the same lease can
    // be tried again.
    try {
        result = HireRules::rentGrid(TForm_DM::instance()->db(), lease);
    } catch (const DbError&) {
        return dialogs.info(QStringLiteral("输入的信息是正确的，但是数据库操作失败！"));
    }
    // The catch above returns, so result holds rentGrid's answer here. Each refusal returns with a
    // message; only Stored goes on to the reset below.
    switch (result) {
    case HireRules::LeaseResult::NoSuchGrid:
        return dialogs.info(noGrid);
    case HireRules::LeaseResult::GridRented:
        // Rented elsewhere since the list was filled: offer the list as it is now.
        loadVacantGrids();
        return dialogs.info(QStringLiteral("该铺位已经出租,请选择其他铺位!"));
    case HireRules::LeaseResult::NoSuchMerchant:
        return dialogs.info(noMerchant);
    case HireRules::LeaseResult::Stored:
        break;
    }
    dialogs.info(QStringLiteral("租铺成功,请及时办理商品入店登记!"));
    {
        // Without the blocker the emptied box would call gridChosen, with a query and perhaps an
        // error message for no grid at all. The braces end the blocking before formShow refills
        // the list.
        const QSignalBlocker quiet(ComboBox1);
        ComboBox1->setEditText(QString());
    }
    // Start over as on opening, the merchant and the rent kept.
    formShow();
}

// Empties the merchant boxes and the chosen grid together, but not the rent boxes: bitBtn3Click
// has to clear those itself.
void TForm_hire::clearMerchant()
{
    m_merchant->clear();
    // Blocked as in bitBtn1Click, so that gridChosen does not run for the empty text.
    const QSignalBlocker quiet(ComboBox1);
    ComboBox1->setEditText(QString());
}

void TForm_hire::bitBtn2Click()
{
    clearMerchant();
    setToday();
    Edit1->setFocus();
}

void TForm_hire::bitBtn3Click()
{
    // reject() hides the dialog without clearing it, so the boxes are emptied first; otherwise the
    // old entries would be there if the same window were shown again.
    clearMerchant();
    Edit4->clear();
    Edit5->clear();
    TForm_DM::instance()->dataset(QStringLiteral("ADOTable_grid")).close();
    TForm_DM::instance()->dataset(QStringLiteral("ADOTable_hire")).close();
    reject();
}
