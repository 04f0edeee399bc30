/*
 * Lets the user look up, change, add, delete and print sales assistants in one window. The
 * condition strip or reload fills the shared dataset, the grid shows it, and clicking a row copies
 * it into the boxes, from which changeClick and deleteClick take the number. Adding takes two
 * clicks: addClick opens and empties the boxes, confirmAddClick stores them. The number box is
 * locked except while adding or while a number is typed for deletion, because the number
 * identifies the row to change.
 */
#include "assistants/tform_updateguider.h"
#include "assistants/guiderrules.h"
#include "data/emailcheck.h"
#include "data/tform_dm.h"
#include "lists/conditionstrip.h"
#include "lists/report.h"
#include "lists/resultgrid.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
const QString kAll = QStringLiteral("SELECT * FROM guider");
const QString kDataset = QStringLiteral("ADOQuery_guider");

ConditionStrip::Setup stripSetup()
{
    using Cond::Kind;
    // The field keys name columns of table guider, the one kAll reads, so base and fields have to
    // change together.
    ConditionStrip::Setup s;
    s.dataset = kDataset;
    s.fields = {{QStringLiteral("导购员编号"), QStringLiteral("id"), Kind::Text},
                {QStringLiteral("导购员姓名"), QStringLiteral("name"), Kind::Text},
                {QStringLiteral("电话"), QStringLiteral("tel"), Kind::Text},
                {QStringLiteral("手机"), QStringLiteral("mobile"), Kind::Text},
                {QStringLiteral("Email"), QStringLiteral("email"), Kind::Text}};
    s.operators = {QStringLiteral("="), QStringLiteral(">="), QStringLiteral("<="), QStringLiteral(">"),
                   QStringLiteral("<"), QStringLiteral("<>"), QStringLiteral("between"), QString()};
    s.hideValue2 = false; // disabled unless "between"
    s.base = kAll;
    s.noResult = QStringLiteral("没有满足条件的导购员！");
    s.failure = QStringLiteral("查找失败!");
    s.after = ConditionStrip::After::Clear;
    s.names[0] = {"ComboBox1", "ComboBox2", "Edit1", "Edit2", "DateTimePicker1", "DateTimePicker2"};
    return s;
}
} // namespace

TForm_updateguider::TForm_updateguider(QWidget* parent) : ShopWindow(parent), m_dm(*TForm_DM::instance())
{
    setObjectName(QStringLiteral("TForm_updateguider"));
    setWindowTitle(QStringLiteral("导购员信息"));
    buildControls();
}

QLineEdit* TForm_updateguider::addBox(QGridLayout* grid, const char* name, const QString& label)
{
    return Form::field<QLineEdit>(grid, name, label);
}

void TForm_updateguider::buildControls()
{
    auto* top = new QVBoxLayout(this);
    auto* query = new QGroupBox(QStringLiteral("查询条件"), this);
    query->setObjectName(QStringLiteral("GroupBox1"));
    query->setStyleSheet(QStringLiteral("QGroupBox { color: navy; font-weight: bold; }"));
    auto* q = new QVBoxLayout(query);
    m_strip = new ConditionStrip(query, m_dm, stripSetup());
    q->addWidget(m_strip);
    q->addWidget(new QLabel(QStringLiteral("1、\"<>\"表示\"不等于\",\"between\"表示\"在两者之间\"\n2、不能修改导购员的编号"), query));
    top->addWidget(query);

    auto* detail = new QGridLayout;
    Edit3 = addBox(detail, "Edit3", QStringLiteral("编   号:"));
    Edit4 = addBox(detail, "Edit4", QStringLiteral("姓 名:"));
    Edit5 = addBox(detail, "Edit5", QStringLiteral("电   话:"));
    Edit6 = addBox(detail, "Edit6", QStringLiteral("手  机:"));
    Edit7 = addBox(detail, "Edit7", QStringLiteral("Email:"));
    Memo1 = Form::field<QPlainTextEdit>(detail, "Memo1", QStringLiteral("备  注:"));
    // The number starts locked: editing it would aim a change at another assistant. addClick and a
    // deleteClick without a number open it.
    Edit3->setEnabled(false);
    Edit3->setReadOnly(true);
    top->addLayout(detail);

    auto* buttons = new QHBoxLayout;
    BitBtn2 = Form::button(this, "BitBtn2", QStringLiteral("修  改"));
    BitBtn3 = Form::button(this, "BitBtn3", QStringLiteral("增  加"));
    BitBtn4 = Form::button(this, "BitBtn4", QStringLiteral("删  除"));
    BitBtn5 = Form::button(this, "BitBtn5", QStringLiteral("打    印"));
    BitBtn6 = Form::button(this, "BitBtn6", QStringLiteral("确定增加"));
    // Appears with addClick and disappears once an assistant is stored, so a refused number can be
    // corrected and confirmed again.
    BitBtn6->hide();
    for (QPushButton* b : {BitBtn2, BitBtn3, BitBtn4, BitBtn5, BitBtn6})
        buttons->addWidget(b);
    top->addLayout(buttons);

    DBGrid1 = new ResultGrid(this, "DBGrid1", m_dm, kDataset);
    DBGrid1->setColumns({{QStringLiteral("id"), QStringLiteral("编号")},
                         {QStringLiteral("name"), QStringLiteral("姓名")},
                         {QStringLiteral("tel"), QStringLiteral("电话")},
                         {QStringLiteral("mobile"), QStringLiteral("手机")},
                         {QStringLiteral("email"), QStringLiteral("电子邮箱")}});
    DBGrid1->setSortable(false);
    DBGrid1->setExportSubject(QStringLiteral("导购员业绩统计信息"));
    top->addWidget(DBGrid1, 1);

    // The query button makes the number box read-only before the strip runs.
    connect(m_strip->queryButton(), &QPushButton::pressed, this, [this] { Edit3->setReadOnly(true); });
    connect(m_strip, &ConditionStrip::ran, this, &TForm_updateguider::queryClick);
    connect(DBGrid1, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) { rowClicked(i.row()); });
    connect(DBGrid1, &ResultGrid::printRequested, this, &TForm_updateguider::print);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm_updateguider::changeClick);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm_updateguider::addClick);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm_updateguider::deleteClick);
    connect(BitBtn5, &QPushButton::clicked, this, &TForm_updateguider::print);
    connect(BitBtn6, &QPushButton::clicked, this, &TForm_updateguider::confirmAddClick);
}

void TForm_updateguider::formShow()
{
    reload(kAll);
}

// The grid's dataset on a statement of this window; an engine error is shown.
void TForm_updateguider::reload(const QString& sql, const QVariantList& params)
{
    Dataset& d = m_dm.dataset(kDataset);
    // The refresh stands outside the guarded call, so the grid is brought in line with the dataset
    // even after a failed open.
    Dialogs::guarded([&] {
        d.setSql(sql, params);
        d.open(m_dm.db());
    });
    DBGrid1->refresh();
}

// The strip ran a query: it is the statement a change reloads.
void TForm_updateguider::queryClick()
{
    Edit3->setReadOnly(true);
    const Dataset& d = m_dm.dataset(kDataset);
    // Kept apart from the dataset, because reload gives that other statements later, for example
    // the sorted list after an addition.
    m_lastSql = d.sql();
    m_lastParams = d.params();
    DBGrid1->refresh();
}

void TForm_updateguider::rowClicked(int viewRow)
{
    const Dataset& d = m_dm.dataset(kDataset);
    // Stops before rowAt when the view row lies outside the dataset, for example -1 for an invalid
    // index.
    if (viewRow < 0 || viewRow >= d.rowCount())
        return;
    const int row = d.rowAt(viewRow);
    const ResultSet& r = d.rows();
    Edit3->setText(r.text(row, QStringLiteral("id")));
    Edit4->setText(r.text(row, QStringLiteral("name")));
    Edit5->setText(r.text(row, QStringLiteral("tel")));
    Edit6->setText(r.text(row, QStringLiteral("mobile")));
    Edit7->setText(r.text(row, QStringLiteral("email")));
    Dialogs::guarded([&] {
        // The remarks are read afresh by number, not from the grid's rows; if the assistant has
        // been deleted meanwhile, the box is emptied.
        const auto g = GuiderRules::find(m_dm.db(), Edit3->text());
        Memo1->setPlainText(g ? g->memo : QString());
    });
}

void TForm_updateguider::changeClick()
{
    Edit3->setReadOnly(true);
    // An empty address is allowed; a non-empty one has to pass the check.
    if (!Edit7->text().isEmpty() && !isValidEmail(Edit7->text())) {
        Dialogs::get().warning(QStringLiteral("非法的电子邮箱！"));
        Edit7->setFocus();
        return;
    }
    if (!Dialogs::get().question(QStringLiteral("系统提示"), QStringLiteral("确定要修改该导购员的信息吗?")))
        return;
    // The number picks the row and is not itself changed. The rule trims the other fields, so they
    // go in as typed.
    const GuiderRules::Guider g{Edit3->text().trimmed(), Edit4->text(), Edit5->text(),
                                Edit6->text(), Edit7->text(), Memo1->toPlainText()};
    try {
        // False means no row has this number, for instance because another terminal deleted it;
        // the grid is then left as it was.
        if (!GuiderRules::change(m_dm.db(), g)) {
            Dialogs::get().info(QStringLiteral("没有找到要修改的记录!"));
            return;
        }
    } catch (const DbError& e) {
        Dialogs::get().engineError(e.text());
        return;
    }
    // Repeats the user's last query so the grid keeps its selection. Before the first query there
    // is none, and the full list is shown.
    if (m_lastSql.isEmpty())
        reload(kAll);
    else
        reload(m_lastSql, m_lastParams);
    Dialogs::get().info(QStringLiteral("修改成功!"));
}

void TForm_updateguider::deleteClick()
{
    const QString id = Edit3->text().trimmed();
    // Without a number the first click opens the number box, and a second click then deletes the
    // assistant whose number was typed there.
    if (id.isEmpty()) {
        Dialogs::get().info(QStringLiteral("请选择你要删除的导购员，或直接输入导购员编号!"));
        Edit3->setEnabled(true);
        Edit3->setReadOnly(false);
        Edit3->setFocus();
        return;
    }
    if (!Dialogs::get().question(QStringLiteral("系统提示"), QStringLiteral("确定要删除导购员请按\"确定\",否则按\"取消\"")))
        return;
    // Stays false when no row had the number and also when the engine reports an error, so both
    // end in the same message.
    bool removed = false;
    try {
        removed = GuiderRules::remove(m_dm.db(), id);
    } catch (const DbError&) {
    }
    if (!removed) {
        Dialogs::get().info(QStringLiteral("删除导购员失败，可能是此商家不存在!"));
        return;
    }
    for (QLineEdit* e : {Edit3, Edit4, Edit5, Edit6, Edit7})
        e->clear();
    const Dataset& d = m_dm.dataset(kDataset);
    // Runs the statement the dataset now holds, which after an addition is the sorted list and not
    // m_lastSql.
    reload(d.sql(), d.params());
    Dialogs::get().info(QStringLiteral("删除操作成功!"));
    Edit3->setEnabled(false);
}

void TForm_updateguider::clearDetails()
{
    for (QLineEdit* e : {Edit3, Edit4, Edit5, Edit6, Edit7})
        e->clear();
    Memo1->clear();
}

void TForm_updateguider::addClick()
{
    BitBtn6->show();
    Dialogs::get().info(QStringLiteral("请填写导购员信息，然后点击\"确定增加\"!"));
    Edit3->setEnabled(true);
    Edit3->setReadOnly(false);
    // Empties the boxes so that a row picked earlier does not become the draft of the new
    // assistant.
    clearDetails();
    Edit3->setFocus();
}

void TForm_updateguider::confirmAddClick()
{
    // The rule trims number, name, mobile and e-mail; telephone and remarks are kept as typed.
    const GuiderRules::Guider g{Edit3->text(), Edit4->text(), Edit5->text(), Edit6->text(), Edit7->text(),
                                Memo1->toPlainText()};
    GuiderRules::AddResult result;
    // result gets its value inside the guarded call; leaving when that call fails keeps the switch
    // from reading it unset.
    if (!Dialogs::guarded([&] {
        result = GuiderRules::add(m_dm.db(), g);
    }))
        return;
    // The refusals return with the other boxes still filled and the confirm button visible, so the
    // user corrects the number and confirms again. Stored leaves the switch for the steps after
    // it.
    switch (result) {
    case GuiderRules::AddResult::EmptyNumber:
        Dialogs::get().info(QStringLiteral("铺位编号不能为空!"));
        Edit3->setFocus();
        return;
    case GuiderRules::AddResult::NumberTaken:
        Dialogs::get().info(QStringLiteral("编号为") + Edit3->text() + QStringLiteral("的导购员已经存在,请选用其他的铺位编号!"));
        Edit3->clear();
        Edit3->setFocus();
        return;
    case GuiderRules::AddResult::NumberOnSales:
        Dialogs::get().info(QStringLiteral("编号为") + Edit3->text()
                            + QStringLiteral("的销售记录仍记在以前的导购员名下,请选用其他的编号!"));
        Edit3->clear();
        Edit3->setFocus();
        return;
    case GuiderRules::AddResult::Stored:
        break;
    }
    // The whole list rather than the last query, whose condition might leave out the new
    // assistant. m_lastSql stays as it was, so a later change returns to that query.
    reload(QStringLiteral("SELECT * FROM guider ORDER BY ")
           + m_dm.db().codePointOrder(QStringLiteral("id")));
    Dialogs::get().info(QStringLiteral("增加导购员成功,请查看"));
    clearDetails();
    BitBtn6->hide();
    Edit3->setReadOnly(true);
    Edit3->setEnabled(false); // idle again: rows are picked from the grid
}

void TForm_updateguider::print()
{
    // The report works from the shared data module, so the last query or reload decides what it
    // lists.
    Reports::preview(QStringLiteral("TForm_updateguiderrep"), m_dm, {}, this);
}
