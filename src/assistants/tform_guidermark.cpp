/*
 * Shows each assistant's total in a grid, for a range of days or for all sales. compute is the one
 * way figures get in: it asks GuiderRules::performance for rows, puts them into the dataset and
 * refreshes the grid. Printing works from that dataset, so it follows the last computation and not
 * the dates now in the pickers.
 */
#include "assistants/tform_guidermark.h"
#include "assistants/guiderrules.h"
#include "data/tform_dm.h"
#include "lists/report.h"
#include "lists/resultgrid.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// The assistant editing window uses the dataset of the same name, so each of the two fills it anew
// when shown.
const QString kDataset = QStringLiteral("ADOQuery_guider");

// Date numbers yymmdd keep their order only within one century.
QDateEdit* picker(QWidget* parent, const char* name, const QString& label)
{
    auto* p = new QDateEdit(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setAccessibleName(label);
    p->setCalendarPopup(true);
    p->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    p->setDateRange(QDate(2000, 1, 1), QDate(2099, 12, 31));
    return p;
}
} // namespace

TForm_guidermark::TForm_guidermark(QWidget* parent) : ShopWindow(parent), m_dm(*TForm_DM::instance())
{
    setObjectName(QStringLiteral("TForm_guidermark"));
    setWindowTitle(QStringLiteral("业务员业绩统计"));
    buildControls();
}

void TForm_guidermark::buildControls()
{
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    DateTimePicker1 = picker(this, "DateTimePicker1", QStringLiteral("起始时间"));
    DateTimePicker2 = picker(this, "DateTimePicker2", QStringLiteral("结束时间 "));
    row->addWidget(new QLabel(QStringLiteral("起始时间"), this));
    row->addWidget(DateTimePicker1);
    row->addWidget(new QLabel(QStringLiteral("结束时间 "), this));
    row->addWidget(DateTimePicker2);
    BitBtn1 = Form::button(this, "BitBtn1", QStringLiteral("查   询"));
    BitBtn2 = Form::button(this, "BitBtn2", QStringLiteral("打  印"));
    BitBtn3 = Form::button(this, "BitBtn3", QStringLiteral("退出"));
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3})
        row->addWidget(b);
    row->addStretch(1);
    top->addLayout(row);

    DBGrid1 = new ResultGrid(this, "DBGrid1", m_dm, kDataset);
    QList<DatasetModel::Column> columns;
    // Each text is both the column's key and its caption, so it must match a heading of the result
    // set built in compute.
    for (const char* c : {"编号", "姓名", "电话", "手机", "email", "总业绩"})
        columns.append({QString::fromUtf8(c), QString::fromUtf8(c)});
    DBGrid1->setColumns(columns);
    DBGrid1->setSortable(false);
    QFont bold = DBGrid1->horizontalHeader()->font();
    bold.setBold(true);
    DBGrid1->horizontalHeader()->setFont(bold);
    top->addWidget(DBGrid1, 1);

    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        compute(GuiderRules::Period{DateTimePicker1->date(), DateTimePicker2->date()});
    });
    // The button and the grid's own print request end in the same preview.
    connect(BitBtn2, &QPushButton::clicked, this, &TForm_guidermark::print);
    connect(DBGrid1, &ResultGrid::printRequested, this, &TForm_guidermark::print);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::close);
}

void TForm_guidermark::formShow()
{
    // Both pickers start at today, yet the first listing covers all sales; the dates take effect
    // when the query button is clicked.
    DateTimePicker1->setDate(QDate::currentDate());
    DateTimePicker2->setDate(QDate::currentDate());
    compute(std::nullopt);
}

// The figures are summed in code (cents, halves to even), so the dataset
// holds the computed rows; grid, print and export all show them.
void TForm_guidermark::compute(const std::optional<GuiderRules::Period>& period)
{
    std::vector<GuiderRules::Performance> rows;
    try {
        rows = GuiderRules::performance(m_dm.db(), period);
    } catch (const DbError& e) {
        Dialogs::get().engineError(e.text()); // the grid keeps its figures
        return;
    }
    // The headings fix the order of the values appended below. A missing total is stored as null,
    // which keeps it apart from a total of 0 yuan.
    ResultSet result(QStringList{QStringLiteral("编号"), QStringLiteral("姓名"), QStringLiteral("电话"),
                                 QStringLiteral("手机"), QStringLiteral("email"), QStringLiteral("总业绩")});
    for (const GuiderRules::Performance& p : rows)
        result.appendRow({p.id, p.name, p.tel, p.mobile, p.email, p.total ? QVariant(*p.total) : QVariant()});
    // Replaces the dataset's rows without running a statement; the grid has to be told, hence the
    // refresh.
    m_dm.dataset(kDataset).setResult(std::move(result));
    DBGrid1->refresh();
    // The export names the period it holds, so two periods never propose one file.
    const QString subject = QStringLiteral("导购员业绩统计信息");
    const auto day = [](const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); };
    // Without a period the name ends in (全部), so a full listing is not mistaken for a range.
    DBGrid1->setExportName(period ? subject + QStringLiteral("(%1--%2)").arg(day(period->from), day(period->to))
                                  : subject + QStringLiteral("(全部)"));
}

void TForm_guidermark::print()
{
    Reports::preview(QStringLiteral("TForm_guidermarkrep"), m_dm, {}, this);
}
