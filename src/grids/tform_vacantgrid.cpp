/*
 * Shows the vacant grids, lets the operator narrow them and prints the result. The constructor
 * describes the query to the condition strip: fields, operators, base statement, vacancy filter
 * and order. Showing the window loads the vacant list without further conditions; from then on the
 * strip runs the queries and signals ran, on which the grid refreshes. Strip and grid are given
 * the same dataset name, and that dataset is what joins them.
 */
#include "grids/tform_vacantgrid.h"
#include "data/dataset.h"
#include "data/tform_dm.h"
#include "grids/gridlists.h"
#include "lists/conditionstrip.h"
#include "lists/gridload.h"
#include "lists/report.h"
#include "lists/resultgrid.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
const QString kDataset = QStringLiteral("ADOQuery_grid");
const QString kOrder = QStringLiteral(" ORDER BY id");
} // namespace

TForm_vacantgrid::TForm_vacantgrid(QWidget* parent) : ShopWindow(parent)
{
    setObjectName(QStringLiteral("TForm_vacantgrid"));
    setWindowTitle(QStringLiteral("空铺查询"));
    TForm_DM& dm = *TForm_DM::instance();

    ConditionStrip::Setup s;
    s.dataset = kDataset;
    s.fields = GridRules::vacantFields();
    s.operators = {QStringLiteral("="), QStringLiteral(">="), QStringLiteral("<="), QStringLiteral(">"),
                   QStringLiteral("<"), QStringLiteral("<>"), QStringLiteral("between"), QStringLiteral("like")};
    s.hideValue2 = false;
    s.operatorClearsValue2 = true;
    // Agrees with the help text further down, which keeps "like" for the size description.
    s.likeOnlyField = QStringLiteral("铺位规格");
    s.base = GridRules::gridBase();
    // The SQL and its values are handed over separately but belong together: params hold what
    // fills any "?" in sql, so both have to be passed on.
    const Cond::Clause vacant = GridRules::vacantOnly();
    s.filter = vacant.sql;
    s.filterParams = vacant.params;
    s.order = kOrder;
    s.noResult = QStringLiteral("没有满足条件的空铺位！");
    s.after = ConditionStrip::After::KeepDisableValue2;

    auto* top = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("查询条件"), this);
    box->setObjectName(QStringLiteral("GroupBox1"));
    auto* boxLayout = new QVBoxLayout(box);
    m_strip = new ConditionStrip(box, dm, s);
    boxLayout->addWidget(m_strip);
    BitBtn2 = Form::button(box, "BitBtn2", QStringLiteral("结果中查询"));
    BitBtn3 = Form::button(box, "BitBtn3", QStringLiteral("清空查询条件"));
    auto* stripButtons = Form::buttonRow({BitBtn2, BitBtn3});
    boxLayout->addLayout(stripButtons);
    top->addWidget(box);

    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setPlainText(QStringLiteral("1、下面表格线上的是满足某些查询条件的空铺.(只显示空铺数据)\n"
                                           "2、\"<>\"表示\"不等于\",\"between\"表示\"在两者之间\"，like用于对格子规格的查询"));
    RichEdit1->setMaximumHeight(60);
    top->addWidget(RichEdit1);

    // Takes the same kDataset as the strip's setup. Under another name the grid would not show
    // what the strip queries.
    DBGrid1 = new ResultGrid(this, "DBGrid1", dm, kDataset);
    DBGrid1->setColumns({{"id", "铺位编号"}, {"where", "所在区域"}, {"price", "铺位价格"}, {"state", "铺位状态"},
                         {"standard", "铺位规格"}});
    DBGrid1->setExportSubject(QStringLiteral("空格子"));
    top->addWidget(DBGrid1, 1);

    BitBtn5 = Form::button(this, "BitBtn5", QStringLiteral("打    印"));
    BitBtn4 = Form::button(this, "BitBtn4", QStringLiteral("退    出"));
    auto* buttons = Form::buttonRow({BitBtn5, BitBtn4});
    top->addLayout(buttons);
    resize(760, 560);

    // The strip is not given the grid, so without this connection a query would run and the old
    // rows would stay on the screen.
    connect(m_strip, &ConditionStrip::ran, DBGrid1, &ResultGrid::refresh);
    connect(BitBtn2, &QPushButton::clicked, m_strip, &ConditionStrip::refine);
    connect(BitBtn3, &QPushButton::clicked, m_strip, &ConditionStrip::clear);
    connect(BitBtn5, &QPushButton::clicked, this, &TForm_vacantgrid::print);
    connect(DBGrid1, &ResultGrid::printRequested, this, &TForm_vacantgrid::print);
    connect(BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_vacantgrid::formShow()
{
    TForm_DM& dm = *TForm_DM::instance();
    // Starts the narrowing afresh, because the list loaded below carries no conditions and steps
    // kept from an earlier showing would not match it.
    m_strip->resetChain();
    const BoundSql s = *GridRules::vacantList(dm.db(), {});
    // vacantList's statement comes without an order, so kOrder is appended; the strip's setup has
    // the same one, which keeps both lists sorted alike.
    if (!loadGrid(DBGrid1, dm.db(), s.sql + kOrder, s.params, QStringLiteral("打开数据表失败！")))
        return;
    if (DBGrid1->dataset().rows().isEmpty())
        Dialogs::get().info(QStringLiteral("对不起,没有空铺位了!"));
}

void TForm_vacantgrid::print()
{
    ReportOptions options;
    options.values[ReportSlot::Subtitle] = m_strip->conditionLine();
    Reports::preview(QStringLiteral("TForm_vacantrep"), *TForm_DM::instance(), options, this);
}
