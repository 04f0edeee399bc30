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
    s.base = QStringLiteral("SELECT * FROM ") + SaleQuery::table();
    s.order = QStringLiteral(" ORDER BY \"销售单编号\" ASC");
    return s;
}
} // namespace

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
    m_strip = new ConditionStrip(box, m_dm, stripSetup());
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
    top->addLayout(totals);

    connect(m_strip, &ConditionStrip::ran, this, [this] {
        DBGrid1->refresh();
        showTotals();
    });
    // A value typed for another field would only be refused by the query.
    connect(m_strip, &ConditionStrip::fieldChosen, this, [this](int row) { m_strip->value1(row)->clear(); });
    connect(BitBtn2, &QPushButton::clicked, this, &TForm_saleinfo::print);
    connect(DBGrid1, &ResultGrid::printRequested, this, &TForm_saleinfo::print);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::close);
    resize(1000, 600);
}

void TForm_saleinfo::formShow()
{
    Dataset& d = m_dm.dataset(kDataset);
    Dialogs::guarded([&] {
        Db& db = m_dm.db();
        SaleQuery::rebuild(db);
        d.setSql(QStringLiteral("SELECT * FROM %1 ORDER BY \"销售单编号\"").arg(SaleQuery::table()));
        d.open(db);
    });
    DBGrid1->refresh();
    showTotals();
    resetStrip();
}

void TForm_saleinfo::resetStrip()
{
    m_strip->setTwoConditions(false);
    m_strip->clear();
    for (QDateTimeEdit* p : m_strip->findChildren<QDateTimeEdit*>())
        p->setDate(QDate::currentDate());
}

void TForm_saleinfo::showTotals()
{
    const Dataset& d = m_dm.dataset(kDataset);
    const SaleQuery::Totals t = SaleQuery::totals(d.rows());
    Edit5->setText(t.quantity.text());
    Edit6->setText(t.amount.text());
}

void TForm_saleinfo::print()
{
    ReportOptions o;
    o.values[ReportSlot::Subtitle] = m_strip->fieldBox(0)->currentText() + QStringLiteral("  ")
        + m_strip->operatorBox(0)->currentText() + QStringLiteral("  ") + m_strip->value1(0)->text();
    o.values[ReportSlot::TotalAmount] = Edit5->text();
    o.values[ReportSlot::TotalMoney] = Edit6->text();
    o.order = m_dm.dataset(kDataset).orderedRows();
    Reports::preview(QStringLiteral("TForm_saleinforep"), m_dm, o, this);
}

// Closing empties this terminal's snapshot; the dataset keeps its statement.
void TForm_saleinfo::hideEvent(QHideEvent* event)
{
    ShopWindow::hideEvent(event);
    if (event->spontaneous())
        return;
    m_strip->fieldBox(0)->setCurrentIndex(-1);
    m_strip->operatorBox(0)->setCurrentIndex(-1);
    Dialogs::guarded([&] {
        SaleQuery::clear(m_dm.db());
    });
}
