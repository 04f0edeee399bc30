/*
 * Shows the goods that arrived in the last few days and prints that list. Showing the window loads
 * seven days at once; the query button loads the number typed, and both paths go through load,
 * which has StockRules build the statement and loadGrid run it for the grid. The grid and done
 * name the same dataset of the shared data module, so closing the window must also close the
 * dataset there.
 */
#include "goods/tform_newcome.h"
#include "data/dataset.h"
#include "data/tform_dm.h"
#include "goods/stockrules.h"
#include "lists/gridload.h"
#include "lists/report.h"
#include "lists/resultgrid.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kDataset = QStringLiteral("ADOQuery_newcome");
const QString kDefaultDays = QStringLiteral("7");
const QString kOpenFailed = QStringLiteral("打开数据表失败！");
}

TForm_newcome::TForm_newcome(QWidget* parent) : ShopWindow(parent)
{
    setObjectName(QStringLiteral("TForm_newcome"));
    setWindowTitle(QStringLiteral("新到商品查询"));
    auto* label = new QLabel(QStringLiteral("默认的查找结果是7日新到的商品信息，也可根据需定制天数："), this);
    label->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(kDefaultDays, this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setAccessibleName(label->text());
    DBGrid1 = new ResultGrid(this, "DBGrid1", *TForm_DM::instance(), kDataset);
    DBGrid1->setColumns({{"id", "商品编号"}, {"name", "商品名称"}, {"price", "单价", true}, {"storage", "库存量"},
                         {"indate", "到货日期"}});
    DBGrid1->setExportSubject(QStringLiteral("新到商品"));
    BitBtn1 = Form::button(this, "BitBtn1", QStringLiteral("查 询 新 到 商 品"));
    BitBtn2 = Form::button(this, "BitBtn2", QStringLiteral("打 印 新 到 商 品"));
    BitBtn3 = Form::button(this, "BitBtn3", QStringLiteral("退       出"));
    auto* days = new QHBoxLayout;
    days->addWidget(label);
    days->addWidget(Edit1);
    auto* buttons = Form::buttonRow({BitBtn1, BitBtn2, BitBtn3});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(days);
    layout->addWidget(DBGrid1);
    layout->addLayout(buttons);
    resize(720, 460);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm_newcome::query);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm_newcome::print);
    connect(DBGrid1, &ResultGrid::printRequested, this, &TForm_newcome::print);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

// The current date is taken anew at each call, so a window left open past midnight counts back
// from the new day.
bool TForm_newcome::load(qint64 days)
{
    TForm_DM& dm = *TForm_DM::instance();
    const BoundSql s = StockRules::newArrivals(days, QDate::currentDate());
    return loadGrid(DBGrid1, dm.db(), s.sql, s.params, kOpenFailed);
}

// The 7 repeats kDefaultDays, which fills the box, and the label's wording. Change all three
// together, or the box shows another count than the rows loaded.
void TForm_newcome::formShow() { load(7); }

void TForm_newcome::query()
{
    if (Edit1->text().trimmed().isEmpty()) {
        Dialogs::get().info(QStringLiteral("请输入您要设置天数"));
        Edit1->setFocus();
        return;
    }
    // The day count is bound as a number; any other text is refused here.
    const std::optional<qint64> days = StockRules::readDays(Edit1->text());
    if (!days) {
        Dialogs::get().info(kOpenFailed);
        return;
    }
    // Success is announced for a typed query but not by formShow, which loads unasked. For a
    // failure, loadGrid has been given the message text.
    if (load(*days))
        Dialogs::get().info(QStringLiteral("查询成功!"));
}

void TForm_newcome::print()
{
    ReportOptions options;
    options.values[ReportSlot::Days] = Edit1->text();
    Reports::preview(QStringLiteral("Tnewcomerep"), *TForm_DM::instance(), options, this);
}

void TForm_newcome::done(int result)
{
    // Puts the box back to the count that formShow loads, so both agree at the next showing.
    Edit1->setText(kDefaultDays);
    TForm_DM::instance()->dataset(kDataset).close();
    ShopWindow::done(result);
}
