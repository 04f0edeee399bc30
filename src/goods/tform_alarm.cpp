/*
 * Shows the goods that need restocking and prints them. The constructor only builds the grid and
 * buttons; the list is read when the window is shown, by opening one named dataset of the shared
 * TForm_DM with the statement of StockRules::alarmList. The grid is tied to that dataset by name,
 * and closing the window closes it again.
 */
#include "goods/tform_alarm.h"
#include "data/dataset.h"
#include "data/tform_dm.h"
#include "goods/stockrules.h"
#include "lists/report.h"
#include "lists/resultgrid.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kDataset = QStringLiteral("ADOQuery_alarm");
}

TForm_alarm::TForm_alarm(QWidget* parent) : ShopWindow(parent)
{
    setObjectName(QStringLiteral("TForm_alarm"));
    setWindowTitle(QStringLiteral("补货提醒"));
    DBGrid1 = new ResultGrid(this, "DBGrid1", *TForm_DM::instance(), kDataset);
    // The dotted names are the aliases alarmList gives its columns; both have to change together,
    // or the two name columns find no data.
    DBGrid1->setColumns({DatasetModel::Column::merchantNumber("client_id", "商家编号"), {"client.name", "姓名"}, {"tel", "电话"}, {"mobile", "手机"},
                         {"grid_id", "铺位编号"}, {"merchandise_id", "商品编号"}, {"merchandise.name", "商品名称"},
                         {"alarm", "警告值"}, {"storage", "库存量"}});
    DBGrid1->setExportSubject(QStringLiteral("补货提醒"));
    BitBtn1 = Form::button(this, "BitBtn1", QStringLiteral("       打印输出"));
    BitBtn2 = Form::button(this, "BitBtn2", QStringLiteral("退   出"));
    auto* buttons = Form::buttonRow({BitBtn1, BitBtn2});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1);
    layout->addLayout(buttons);
    resize(860, 480);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm_alarm::print);
    connect(DBGrid1, &ResultGrid::printRequested, this, &TForm_alarm::print);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_alarm::formShow()
{
    TForm_DM& dm = *TForm_DM::instance();
    const BoundSql s = StockRules::alarmList();
    Dataset& data = dm.dataset(kDataset);
    data.setSql(s.sql, s.params);
    Dialogs::guarded([&] {
        data.open(dm.db());
    });
    DBGrid1->refresh();
}

void TForm_alarm::print()
{
    ReportOptions options;
    Reports::preview(QStringLiteral("TForm_alarmrep"), *TForm_DM::instance(), options, this);
}

void TForm_alarm::done(int result)
{
    // Leaving through accept or reject passes here, so the dataset does not stay open after the
    // window.
    TForm_DM::instance()->dataset(kDataset).close();
    ShopWindow::done(result);
}
