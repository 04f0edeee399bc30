/*
 * Lists the leases that end within a number of days and previews them as a report. Showing the
 * window loads the list with a preset count, and the query button loads it again with the typed
 * one. Both go through load, which takes its statement from GridRules::expiryList.
 */
#include "grids/tform_deaddate.h"
#include "data/dataset.h"
#include "data/tform_dm.h"
#include "grids/gridlists.h"
#include "lists/gridload.h"
#include "lists/report.h"
#include "lists/resultgrid.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include "ui/keyfilter.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kDataset = QStringLiteral("ADOQuery_deaddate");
const QString kOpenFailed = QStringLiteral("打开数据表失败！");
constexpr qint64 kOpeningDays = 3;
} // namespace

TForm_deaddate::TForm_deaddate(QWidget* parent) : ShopWindow(parent)
{
    setObjectName(QStringLiteral("TForm_deaddate"));
    setWindowTitle(QStringLiteral("铺位到期提示"));
    Label1 = new QLabel(QStringLiteral("默认的查找结果是7日内要到期的铺位，也可根据需要定您置合适的到期天数："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color: red;"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setAccessibleName(Label1->text());
    // The same constant bounds the pattern in readDays, so the box does not accept more digits
    // than can be read.
    Edit1->setMaxLength(GridRules::kDayDigits);
    Label1->setBuddy(Edit1);
    DBGrid1 = new ResultGrid(this, "DBGrid1", *TForm_DM::instance(), kDataset);
    DBGrid1->setColumns({DatasetModel::Column::merchantNumber("id", "商家编号"), {"name", "商家姓名"}, {"tel", "电话号码"}, {"mobile", "手机号码"},
                         {"grid_id", "铺位编号"}, {"out_date", "到期日期"}, {"days", "剩余天数"}});
    DBGrid1->setExportSubject(QStringLiteral("到期提示"));
    BitBtn1 = Form::button(this, "BitBtn1", QStringLiteral("查 询 到 期 铺 位"));
    BitBtn2 = Form::button(this, "BitBtn2", QStringLiteral("打 印 到 期 铺 位"));
    BitBtn3 = Form::button(this, "BitBtn3", QStringLiteral("退       出"));
    // Enter moves on to the query button, so a count can be typed and run from the keyboard.
    KeyFilter::digits(Edit1, QStringLiteral("编号只能为数字!"))->enterMovesTo(BitBtn1);

    auto* days = new QHBoxLayout;
    days->addWidget(Label1);
    days->addWidget(Edit1);
    auto* buttons = Form::buttonRow({BitBtn1, BitBtn2, BitBtn3});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(days);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);
    resize(820, 480);

    connect(BitBtn1, &QPushButton::clicked, this, &TForm_deaddate::query);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm_deaddate::print);
    // The grid's own print request and the print button lead to the same preview.
    connect(DBGrid1, &ResultGrid::printRequested, this, &TForm_deaddate::print);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

// Opens the list for the given count and returns whether that worked; the failure text is handed
// to loadGrid, so callers need no message of their own for it.
bool TForm_deaddate::load(qint64 days)
{
    TForm_DM& dm = *TForm_DM::instance();
    const BoundSql s = GridRules::expiryList(dm.db(), days, today());
    return loadGrid(DBGrid1, dm.db(), s.sql, s.params, kOpenFailed);
}

void TForm_deaddate::formShow() { load(kOpeningDays); }

void TForm_deaddate::query()
{
    // An empty box gets its own message, since readDays would refuse it just like a text that is
    // not a number.
    if (Edit1->text().trimmed().isEmpty())
        return Dialogs::get().info(QStringLiteral("请输入到期天数"));
    // The count is bound as a whole number; other text never reaches the store.
    const std::optional<qint64> days = GridRules::readDays(Edit1->text());
    if (!days) {
        Dialogs::get().info(QStringLiteral("到期天数只能是不超过%1位的数字!").arg(GridRules::kDayDigits));
        // The focus returns to the box for another try, and the list shown so far stays, because
        // load has not run.
        Edit1->setFocus();
        return;
    }
    // Success is reported only after the list has really been loaded.
    if (load(*days))
        Dialogs::get().info(QStringLiteral("查询成功!"));
}

void TForm_deaddate::print()
{
    ReportOptions options;
    options.values[ReportSlot::Days] = Edit1->text();
    Reports::preview(QStringLiteral("TForm_deaddaterep"), *TForm_DM::instance(), options, this);
}

void TForm_deaddate::done(int result)
{
    // The typed count is dropped on closing, so that it does not stand beside the preset list when
    // the window is shown again.
    Edit1->clear();
    ShopWindow::done(result);
}
