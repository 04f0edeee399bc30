/*
 * Queries sale lines through a condition strip and lists them in a grid, with totals below. The
 * strip, the grid and the totals share one dataset of the data module, named by kDataset.
 * formShow() fixes the last ticket number, hands it to the strip and starts the first load; later
 * queries reach the grid through the strip's open callback. The grid reports its reading by
 * signals, which keep the totals blank until all rows are in. print() therefore finishes the
 * reading first, and hiding the window stops it.
 */
#include "queries/tform_saleinfo.h"
#include "data/tform_dm.h"
#include "lists/conditionstrip.h"
#include "lists/report.h"
#include "lists/resultgrid.h"
#include "queries/salequery.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
const QString kDataset = QStringLiteral("ADOQuery_saleinfo");

ConditionStrip::Setup stripSetup()
{
    using Cond::Kind;
    ConditionStrip::Setup s;
    s.dataset = kDataset;
    // The column defaults to the label. Only the sale date differs: it is shown as 销售日期 but
    // queried as 日期.
    const auto f = [](const char* label, Kind kind, const char* column = nullptr) {
        return Cond::Field{QString::fromUtf8(label), QString::fromUtf8(column ? column : label), kind};
    };
    s.fields = {f("销售单编号", Kind::Number), f("商品编号", Kind::Number),   f("商品名称", Kind::Text),
                f("销售日期", Kind::DateNumber, "日期"), f("单价", Kind::Number), f("数量", Kind::Number),
                f("折扣", Kind::Number),     f("商家编号", Kind::Number),   f("商家姓名", Kind::Text),
                f("铺位编号", Kind::Number), f("操作员", Kind::Text)};
    s.fieldsEndEmpty = true;
    s.operators = {QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<"), QStringLiteral(">="),
                   QStringLiteral("<="), QStringLiteral("between")};
    s.twoConditions = true;
    s.checks = ConditionStrip::Checks::Numbered;
    s.filter = SaleQuery::upToTicket(); // its value and the base when the window opens
    s.order = QStringLiteral(" ORDER BY \"销售单编号\" ASC");
    return s;
}
} // namespace

// The result of instance() is dereferenced into a reference member, so it must not be null. The
// control pointers are unset until buildControls() has run.
TForm_saleinfo::TForm_saleinfo(QWidget* parent) : ShopWindow(parent), m_dm(*TForm_DM::instance())
{
    setObjectName(QStringLiteral("TForm_saleinfo"));
    setWindowTitle(QStringLiteral("销售信息综合查询"));
    buildControls();
}

void TForm_saleinfo::buildControls()
{
    auto* top = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("  查询条件"), this);
    box->setObjectName(QStringLiteral("GroupBox1"));
    auto* b = new QHBoxLayout(box);
    auto* labels = new QVBoxLayout;
    labels->addWidget(new QLabel(QStringLiteral("条件1："), box));
    labels->addWidget(new QLabel(QStringLiteral("条件2："), box));
    b->addLayout(labels);
    ConditionStrip::Setup setup = stripSetup();
    // Set before the strip is constructed from this setup. DBGrid1 does not exist yet at this
    // point; the lambda reads the member when it is called, so the strip must not open a query
    // before the grid is created below.
    setup.open = [this](const QString& sql, const QVariantList& params) { DBGrid1->load(m_dm.db(), sql, params); };
    m_strip = new ConditionStrip(box, m_dm, setup);
    b->addWidget(m_strip, 1);
    // Date numbers yymmdd keep their order only within one century.
    for (QDateTimeEdit* p : m_strip->findChildren<QDateTimeEdit*>())
        p->setDateRange(QDate(2000, 1, 1), QDate(2099, 12, 31));
    for (QRadioButton* r : m_strip->findChildren<QRadioButton*>())
        r->setStyleSheet(QStringLiteral("color: purple;"));
    top->addWidget(box);

    BitBtn2 = Form::button(this, "BitBtn2", QStringLiteral("打  印"));
    BitBtn3 = Form::button(this, "BitBtn3", QStringLiteral("退出"));
    auto* buttons = Form::buttonRow({BitBtn2, BitBtn3});
    top->addLayout(buttons);

    DBGrid1 = new ResultGrid(this, "DBGrid1", m_dm, kDataset);
    QList<DatasetModel::Column> columns;
    for (const char* c : {"销售单编号", "商品编号", "商品名称", "单价", "数量", "折扣", "商家编号", "商家姓名", "铺位编号",
                          "销售日期", "操作员"})
        columns.append({QString::fromUtf8(c), QString::fromUtf8(c)});
    // The index counts from 0 in the list above; a column inserted ahead of 商家编号 means changing
    // this number.
    columns[6].merchant = true; // 商家编号
    DBGrid1->setColumns(columns);
    DBGrid1->setExportSubject(QStringLiteral("销售信息"));
    QFont bold = DBGrid1->horizontalHeader()->font();
    bold.setBold(true);
    DBGrid1->horizontalHeader()->setFont(bold);
    top->addWidget(DBGrid1, 1);

    auto* totals = new QHBoxLayout;
    auto* sum = new QLabel(QStringLiteral("总    计"), this);
    sum->setStyleSheet(QStringLiteral("color: purple;"));
    totals->addWidget(sum);
    // Adds a label and a read-only box to the totals row and returns the box for the caller to
    // keep.
    const auto total = [&](const char* name, const QString& label) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setAccessibleName(label);
        e->setReadOnly(true);
        totals->addWidget(new QLabel(label, this));
        totals->addWidget(e);
        return e;
    };
    Edit5 = total("Edit5", QStringLiteral("销售总量:"));
    Edit6 = total("Edit6", QStringLiteral("总销售额:"));
    totals->addStretch(1);
    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("LabelProgress"));
    totals->addWidget(m_progress);
    top->addLayout(totals);

    // Connected before formShow() starts the first load, so the progress and the end of that load
    // are reported too.
    connect(DBGrid1, &ResultGrid::loadProgress, this, &TForm_saleinfo::showProgress);
    connect(DBGrid1, &ResultGrid::loadFinished, this, &TForm_saleinfo::loadFinished);
    // A value typed for another field would only be refused by the query.
    connect(m_strip, &ConditionStrip::fieldChosen, this, [this](int row) { m_strip->value1(row)->clear(); });
    connect(BitBtn2, &QPushButton::clicked, this, &TForm_saleinfo::print);
    connect(DBGrid1, &ResultGrid::printRequested, this, &TForm_saleinfo::print);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::close);
    resize(1000, 600);
}

void TForm_saleinfo::showProgress(int rows)
{
    QString text = QStringLiteral("正在读取… 已读取 %1 行").arg(rows);
    // A column index, or a negative number when no sort is waiting. A waiting sort is named by its
    // column title, so the user sees why the rows are not in that order yet.
    const int sort = DBGrid1->pendingSort();
    if (sort >= 0)
        text += QStringLiteral("，读完后按“%1”排序").arg(DBGrid1->model()->headerData(sort, Qt::Horizontal).toString());
    m_progress->setText(text);
    // Blanked so that totals of an earlier query do not stand beside rows that are still arriving.
    Edit5->clear();
    Edit6->clear();
}

// The totals are of every line listed: they appear once all are read.
void TForm_saleinfo::loadFinished(bool complete)
{
    if (complete) {
        m_progress->setText(QStringLiteral("共 %1 行").arg(m_dm.dataset(kDataset).rowCount()));
        showTotals();
    } else {
        // A stopped reading leaves its rows listed and counted, but the totals stay blank, since a
        // sum over part of the lines could pass for the full one.
        m_progress->setText(QStringLiteral("读取已停止, 只列出了 %1 行").arg(m_dm.dataset(kDataset).rowCount()));
        Edit5->clear();
        Edit6->clear();
    }
}

void TForm_saleinfo::formShow()
{
    resetStrip();
    try {
        Db& db = m_dm.db();
        // The lines of this opening: sales posted later wait for the next one.
        const qint64 last = SaleQuery::lastTicket(db);
        // The number is read once and given to both the strip and the first load. If last is 120,
        // ticket 121 posted meanwhile stays out of the first listing and of the strip's filter
        // alike.
        m_strip->setBase(SaleQuery::base(db));
        m_strip->setFilterParams({last});
        m_strip->resetChain();
        DBGrid1->load(db, SaleQuery::base(db) + QStringLiteral(" WHERE ") + SaleQuery::upToTicket()
                              + QStringLiteral(" ORDER BY \"销售单编号\""),
                      {last});
    } catch (const DbError& e) {
        // Nothing of an earlier opening is shown.
        m_dm.dataset(kDataset).close();
        // The grid is refreshed after its dataset was closed, and the totals are worked out again
        // from that dataset, so rows, sums and dataset agree.
        DBGrid1->refresh();
        showTotals();
        // The message comes last because a message box waits for an answer; the window behind it
        // is already up to date by then.
        Dialogs::get().engineError(e.text());
    }
}

void TForm_saleinfo::resetStrip()
{
    // Back to one empty condition. The dates are set after clear(), so today is what the date
    // boxes end up with.
    m_strip->setTwoConditions(false);
    m_strip->clear();
    for (QDateTimeEdit* p : m_strip->findChildren<QDateTimeEdit*>())
        p->setDate(QDate::currentDate());
}

void TForm_saleinfo::showTotals()
{
    const Dataset& d = m_dm.dataset(kDataset);
    // Adds up the rows the dataset holds at this moment. Call it only when the reading is complete
    // or the dataset is closed; in between it would give a partial sum.
    const SaleQuery::Totals t = SaleQuery::totals(d.rows());
    Edit5->setText(t.quantity.text());
    Edit6->setText(t.amount.text());
}

void TForm_saleinfo::print()
{
    // The report and its totals are of every line listed.
    DBGrid1->finishLoading();
    ReportOptions o;
    // Built from the first condition's boxes as they stand, for example "单价  >  100".
    o.values[ReportSlot::Subtitle] = m_strip->fieldBox(0)->currentText() + QStringLiteral("  ")
        + m_strip->operatorBox(0)->currentText() + QStringLiteral("  ") + m_strip->value1(0)->text();
    // TotalAmount takes the quantity and TotalMoney the sum of money. Both boxes are blank during
    // reading, so they must be read after finishLoading().
    o.values[ReportSlot::TotalAmount] = Edit5->text();
    o.values[ReportSlot::TotalMoney] = Edit6->text();
    o.order = m_dm.dataset(kDataset).orderedRows();
    Reports::preview(QStringLiteral("TForm_saleinforep"), m_dm, o, this);
}

// Closing stops the reading; the dataset keeps its statement and what it read.
void TForm_saleinfo::hideEvent(QHideEvent* event)
{
    ShopWindow::hideEvent(event);
    // A spontaneous hide comes from the window system, such as minimising. The window is not being
    // closed then, so the reading goes on and the conditions stay.
    if (event->spontaneous())
        return;
    DBGrid1->stopLoading();
    // Index -1 leaves the first condition with no field and no operator chosen.
    m_strip->fieldBox(0)->setCurrentIndex(-1);
    m_strip->operatorBox(0)->setCurrentIndex(-1);
}
