/*
 * Runs the label printing window on the goods dataset, which the condition strip, the grid and
 * both print buttons share. A search puts its rows into that dataset and the strip's ran signal
 * refreshes the grid; printing then reads the dataset directly and not the grid's cells.
 * formShow() resets the inputs and loads the goods in full, and hiding the window reloads them, so
 * a search does not outlast the window's visit.
 */
#include "queries/tform_barcode.h"
#include "data/tform_dm.h"
#include "lists/conditionstrip.h"
#include "queries/goodsfields.h"
#include "lists/gridload.h"
#include "queries/labelsheet.h"
#include "lists/reportoutput.h"
#include "lists/resultgrid.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include "ui/keyfilter.h"
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
const QString kGoods = QStringLiteral("ADOQuery_merchandise");
const QString kLoadFailed = QStringLiteral("数据表打开失败，请与管理员联系！");
const QString kBadCopies = QStringLiteral("非法的打印份数!");
const QString kNothingFound = QStringLiteral("没有可打印的商品，请先查询出要打印条码的商品！");
const QString kNothingSelected = QStringLiteral("没有选中的商品，请先查询并选中要打印条码的商品！");
const QString kPurple = QStringLiteral("color: purple;");
} // namespace

// The data module is dereferenced at once, so it must exist before this window is made.
TForm_barcode::TForm_barcode(QWidget* parent) : ShopWindow(parent), m_dm(*TForm_DM::instance())
{
    setObjectName(QStringLiteral("TForm_barcode"));
    setWindowTitle(QStringLiteral("商品条形码打印"));
    buildControls();
}

QWidget* TForm_barcode::makeSizeBox()
{
    auto* box = new QGroupBox(QStringLiteral("条码大小"), this);
    box->setObjectName(QStringLiteral("RadioGroup2"));
    box->setStyleSheet(kPurple);
    auto* h = new QHBoxLayout(box);
    const QString captions[] = {QStringLiteral("标准规格"), QStringLiteral("小规格"), QStringLiteral("大规格")};
    // The index is the meaning of a button: labelSize() takes 1 as small, 2 as large and the rest
    // as standard, so the captions must keep this order.
    for (int i = 0; i < 3; ++i) {
        m_sizes[i] = new QRadioButton(captions[i], box);
        m_sizes[i]->setObjectName(QStringLiteral("RadioGroup2_%1").arg(i));
        m_sizes[i]->setAccessibleName(captions[i]);
        h->addWidget(m_sizes[i]);
    }
    // The one place that sets a size in code. Neither formShow() nor hideEvent() touches it, which
    // is why the user's choice is still there at the next opening.
    m_sizes[0]->setChecked(true);
    return box;
}

void TForm_barcode::buildControls()
{
    auto* top = new QVBoxLayout(this);
    auto* conditions = new QGroupBox(QStringLiteral("查询条件"), this);
    conditions->setObjectName(QStringLiteral("GroupBox1"));
    auto* c = new QVBoxLayout(conditions);
    ConditionStrip::Setup s;
    s.dataset = kGoods;
    s.fields = Cond::goodsFields();
    s.operators = {QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<"), QStringLiteral("<="),
                   QStringLiteral(">="), QStringLiteral("<>"), QStringLiteral("between"), QString()};
    s.twoConditions = true;
    s.keyboardFlow = true;
    s.operatorFocusesValue1 = true;
    s.base = QStringLiteral("SELECT * FROM merchandise");
    s.noResult = QStringLiteral("没有满足条件的商品信息！");
    s.failure = QStringLiteral("查找失败!");
    m_strip = new ConditionStrip(conditions, m_dm, s);
    // The strip makes its radio buttons itself, so they can be found and coloured only after it
    // has been constructed.
    for (QRadioButton* r : m_strip->findChildren<QRadioButton*>())
        r->setStyleSheet(kPurple);
    c->addWidget(m_strip);
    top->addWidget(conditions);

    auto* actions = new QHBoxLayout;
    actions->addWidget(makeSizeBox());
    BitBtn2 = Form::button(this, "BitBtn2", QStringLiteral("打印查询结果"));
    BitBtn3 = Form::button(this, "BitBtn3", QStringLiteral("打印选中纪录"));
    BitBtn4 = Form::button(this, "BitBtn4", QStringLiteral("退   出"));
    for (QPushButton* b : {BitBtn2, BitBtn3, BitBtn4})
        actions->addWidget(b);
    actions->addStretch(1);
    top->addLayout(actions);

    auto* copies = new QHBoxLayout;
    const QString note = QStringLiteral("若打印查询结果,此处为空. 若打印某条记录,请填入打印份数：");
    auto* label = new QLabel(note, this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setStyleSheet(QStringLiteral("color: fuchsia;"));
    Edit5 = new QLineEdit(this);
    Edit5->setObjectName(QStringLiteral("Edit5"));
    Edit5->setAccessibleName(note);
    label->setBuddy(Edit5);
    // The filter works on single characters and lets a decimal point through; whether the whole
    // text is a usable number of copies is decided by parseCopies() in printSelected().
    new KeyFilter(Edit5, QStringLiteral("0123456789."), QStringLiteral("只能为数字!"));
    copies->addWidget(label);
    copies->addWidget(Edit5);
    copies->addStretch(1);
    top->addLayout(copies);

    DBGrid1 = new ResultGrid(this, "DBGrid1", m_dm, kGoods);
    DBGrid1->setColumns({{"id", QStringLiteral("商品编号")}, {"name", QStringLiteral("名称")},
                         {"type", QStringLiteral("类型")}, {"unit", QStringLiteral("单位")},
                         {"price", QStringLiteral("单价"), true}, {"storage", QStringLiteral("库存量")},
                         {"sale", QStringLiteral("本期销量")}, {"sum", QStringLiteral("本期销售额"), true},
                         {"allsale", QStringLiteral("总销售量")}, {"allsum", QStringLiteral("总销售额"), true},
                         {"alarm", QStringLiteral("补货警告")}});
    DBGrid1->setExportSubject(QStringLiteral("商品信息"));
    // Starts from the header's own font so that family and size stay and just the weight changes.
    QFont bold = DBGrid1->horizontalHeader()->font();
    bold.setBold(true);
    DBGrid1->horizontalHeader()->setFont(bold);
    top->addWidget(DBGrid1, 1);

    // The strip and the grid do not know each other; this connection is what brings a search
    // result into view.
    connect(m_strip, &ConditionStrip::ran, DBGrid1, &ResultGrid::refresh);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm_barcode::printQueryResult);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm_barcode::printSelected);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm_barcode::quit);
    resize(1000, 650);
}

// Falls back to the standard size when neither of the other two buttons is checked.
Labels::Size TForm_barcode::labelSize() const
{
    if (m_sizes[1]->isChecked())
        return Labels::Size::Small;
    return m_sizes[2]->isChecked() ? Labels::Size::Large : Labels::Size::Standard;
}

bool TForm_barcode::load(const QString& sql)
{
    return loadGrid(DBGrid1, m_dm.db(), sql, {}, kLoadFailed);
}

void TForm_barcode::formShow()
{
    // The inputs are emptied before the load, so the full list, sorted by number, appears with no
    // leftover condition or number of copies beside it.
    m_strip->clear();
    m_strip->setTwoConditions(false);
    m_strip->resetChain();
    Edit5->clear();
    load(QStringLiteral("SELECT * FROM merchandise ORDER BY id"));
}

// Every activation (a preview closed, a message answered) empties the
// field choice of both rows.
bool TForm_barcode::event(QEvent* e)
{
    // The choice is cleared before the base class handles the event, and the event is still passed
    // on, since the window needs its normal activation too.
    if (e->type() == QEvent::WindowActivate)
        for (int row = 0; row < 2; ++row)
            m_strip->fieldBox(row)->setCurrentIndex(-1);
    return ShopWindow::event(e);
}

void TForm_barcode::quit()
{
    // The strip is reset while the window is still open; close() then hides it, and hideEvent()
    // reloads the goods.
    m_strip->clear();
    m_strip->setTwoConditions(false);
    close();
}

void TForm_barcode::hideEvent(QHideEvent* event)
{
    ShopWindow::hideEvent(event);
    // A spontaneous hide comes from the window system, for example when the window is minimised.
    // The search and its rows are kept then; only a hide made by the program goes on to reset
    // them.
    if (event->spontaneous())
        return;
    m_strip->fieldBox(0)->setCurrentIndex(-1);
    m_strip->operatorBox(0)->setCurrentIndex(-1);
    m_strip->value1(0)->clear();
    m_strip->value2(0)->clear();
    // Replaces a search result in the shared dataset with all goods, so that other users of the
    // dataset do not find it narrowed.
    load(QStringLiteral("SELECT * FROM merchandise"));
}

void TForm_barcode::printQueryResult()
{
    const Dataset& d = m_dm.dataset(kGoods);
    // Tests the dataset the sheet is built from, so an empty search result ends with a message
    // before a print dialog opens.
    if (d.rowCount() == 0) {
        Dialogs::get().info(kNothingFound);
        return;
    }
    // Takes the whole dataset, whatever row is selected in the grid, and ignores the copies field.
    const Report sheet = Labels::queryResultSheet(d, labelSize());
    QString error;
    if (!ReportOutput::get().printWithDialog(sheet, this, &error))
        Dialogs::get().warning(error);
}

void TForm_barcode::printSelected()
{
    // The number of copies is checked before the goods, so with both missing the user hears about
    // the copies first. An unusable entry is emptied and focused for retyping.
    const std::optional<int> copies = Labels::parseCopies(Edit5->text());
    if (!copies) {
        Dialogs::get().info(kBadCopies);
        Edit5->clear();
        Edit5->setFocus();
        return;
    }
    const Dataset& d = m_dm.dataset(kGoods);
    if (d.rowCount() == 0) {
        Dialogs::get().info(kNothingSelected);
        return;
    }
    // The grid's current row, the first when none was chosen.
    const int viewRow = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : 0;
    // The row number is held within the present rows: view row 9 with 4 rows left becomes 3.
    // rowAt() then turns the position on screen into the index in the result, which can differ
    // when the view has its own order.
    const int row = d.rowAt(qBound(0, viewRow, d.rowCount() - 1));
    const ResultSet& rows = d.rows();
    const Labels::Label label{rows.text(row, QStringLiteral("name")),
                              Labels::priceText(rows.number(row, QStringLiteral("price"))),
                              rows.text(row, QStringLiteral("id"))};
    // The label holds its texts already formatted, and the sheet repeats it for the chosen copies.
    // This path opens the preview, while the query result goes to the print dialog.
    ReportOutput::get().preview(Labels::copiesSheet(label, *copies, labelSize()), this);
}
