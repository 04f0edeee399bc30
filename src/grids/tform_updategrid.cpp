/*
 * Lists the grids and lets the operator change, add or delete them one at a time. formShow and the
 * condition strip fill the list, and a click on a row copies it into the edit boxes, from which
 * the change, add and delete handlers take their input. GridRules does the writing; after a
 * success, reload runs the current statement again so that the list shows what is stored. Edit3,
 * the number, has two modes: read-only while browsing, and open for typing when a number is
 * entered to add or delete. browse restores the first.
 */
#include "grids/tform_updategrid.h"
#include "data/gridstate.h"
#include "data/dataset.h"
#include "data/tform_dm.h"
#include "grids/gridedit.h"
#include "grids/gridlists.h"
#include "lists/conditionstrip.h"
#include "lists/gridload.h"
#include "lists/report.h"
#include "lists/resultgrid.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include "ui/keyfilter.h"
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
const QString kDataset = QStringLiteral("ADOQuery_grid");
const QString kTitle = QStringLiteral("系统提示");
const QString kDigitsOnly = QStringLiteral("编号只能为数字!");
const QString kOrder = QStringLiteral(" ORDER BY id");

const char* const kHelp[] = {
    "1、\"<>\"表示\"不等于\",\"between\"表示\"在两者之间\"",
    "2、查询\"格子状态\"时,可以用\"false\"和\"true\",也可以用\"0\"和\"1\"",
    "3、只能修改格子的价格和规格。如果要修改编号和区域，请删除格",
    "子，然后添加。",
    "4、不能单独修改格子的状态，状态在格子出租时自动修改。",
};

QString helpText()
{
    QStringList lines;
    for (const char* line : kHelp)
        lines << QString::fromUtf8(line);
    return lines.join(QLatin1Char('\n'));
}
} // namespace

TForm_updategrid::TForm_updategrid(QWidget* parent) : ShopWindow(parent)
{
    setObjectName(QStringLiteral("TForm_updategrid"));
    setWindowTitle(QStringLiteral("铺位信息修改、添加、删除"));
    auto* top = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("查询条件"), this);
    box->setObjectName(QStringLiteral("GroupBox1"));
    auto* boxLayout = new QVBoxLayout(box);
    buildStrip();
    boxLayout->addWidget(m_strip);
    RichEdit1 = new QTextEdit(box);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setPlainText(helpText());
    RichEdit1->setMaximumHeight(100);
    boxLayout->addWidget(RichEdit1);
    top->addWidget(box);

    DBGrid1 = new ResultGrid(this, "DBGrid1", *TForm_DM::instance(), kDataset);
    DBGrid1->setColumns({{"id", "铺位编号"}, {"where", "所在区域"}, {"price", "铺位价格"}, {"state", "铺位状态"},
                         {"standard", "铺位规格"}});
    DBGrid1->setExportSubject(QStringLiteral("格子"));
    DBGrid1->setMenuCaptions(QStringLiteral("打印此表"), QStringLiteral(" 导出到excel"));
    top->addWidget(DBGrid1, 1);
    // Makes the boxes and buttons that are connected below; until then those pointers have no
    // value.
    buildDetails(top);
    resize(820, 640);

    connect(DBGrid1, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) { rowClicked(i.row()); });
    connect(DBGrid1, &ResultGrid::printRequested, this, &TForm_updategrid::print);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm_updategrid::change);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm_updategrid::remove);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm_updategrid::startAdding);
    connect(BitBtn5, &QPushButton::clicked, this, &TForm_updategrid::confirmAdding);
    connect(BitBtn6, &QPushButton::clicked, this, &TForm_updategrid::print);
}

void TForm_updategrid::buildStrip()
{
    ConditionStrip::Setup s;
    s.dataset = kDataset;
    s.fields = GridRules::gridFields();
    s.operators = {QStringLiteral("="), QStringLiteral(">="), QStringLiteral("<="), QStringLiteral(">"),
                   QStringLiteral("<"), QStringLiteral("<>"), QStringLiteral("between")};
    // The second value box stays visible. formShow disables it, because Cond::build uses a second
    // value only for "between".
    s.hideValue2 = false;
    s.keyboardFlow = true;
    s.operatorFocusesValue1 = true;
    s.base = GridRules::gridBase();
    s.order = kOrder;
    s.noResult = QStringLiteral("没有满足条件的铺位！");
    s.after = ConditionStrip::After::Clear;
    s.queryName = "BitBtn4";
    m_strip = new ConditionStrip(this, *TForm_DM::instance(), s);
    // Any query, or choosing an operator, leaves the adding mode.
    connect(m_strip->queryButton(), &QPushButton::clicked, this, &TForm_updategrid::browse, Qt::DirectConnection);
    // Refreshes the list as well: the query changes what the dataset holds, and DBGrid1 has to
    // show the new rows.
    connect(m_strip, &ConditionStrip::ran, this, [this] {
        browse();
        DBGrid1->refresh();
    });
    connect(m_strip->fieldBox(0), &QComboBox::activated, this, [this] { m_strip->operatorBox(0)->setFocus(); });
    connect(m_strip->operatorBox(0), &QComboBox::activated, this, [this] { BitBtn5->hide(); });
}

void TForm_updategrid::buildDetails(QVBoxLayout* top)
{
    auto* row = new QHBoxLayout;
    auto* boxes = new QGridLayout;
    Edit3 = Form::field<QLineEdit>(boxes, "Edit3", QStringLiteral("格子编号:"), 9);
    Edit4 = Form::field<QLineEdit>(boxes, "Edit4", QStringLiteral("所在区域:"));
    Edit5 = Form::field<QLineEdit>(boxes, "Edit5", QStringLiteral("格子价格:"), 20);
    Edit6 = Form::field<QLineEdit>(boxes, "Edit6", QStringLiteral("格子状态:"), 10);
    Edit7 = Form::field<QLineEdit>(boxes, "Edit7", QStringLiteral("格子规格:"), 50);
    // Edit3 starts disabled and read-only. startAdding and remove lift both; browse sets only
    // read-only again, so from then on the box is enabled but cannot be typed in.
    Edit3->setEnabled(false);
    Edit3->setReadOnly(true);
    Edit4->setEnabled(false);
    Edit6->setEnabled(false);
    (new KeyFilter(Edit3, QStringLiteral("0123456789"), kDigitsOnly))->enterMovesTo(Edit5);
    (new KeyFilter(Edit5, QStringLiteral("0123456789."), kDigitsOnly))->enterMovesTo(Edit7);
    KeyFilter::enterOnly(Edit7)->onEnter([this] { confirmAdding(); });
    // The area is the first character of the number: 2999 gives area 2, and an empty number
    // empties the area. This runs on setText and clear too, not only on typing.
    connect(Edit3, &QLineEdit::textChanged, this, [this](const QString& t) { Edit4->setText(t.left(1)); });
    row->addLayout(boxes, 1);

    auto* buttons = new QGridLayout;
    BitBtn1 = Form::button(this, "BitBtn1", QStringLiteral("修  改"));
    BitBtn2 = Form::button(this, "BitBtn2", QStringLiteral("删  除"));
    BitBtn3 = Form::button(this, "BitBtn3", QStringLiteral("增  加"));
    BitBtn5 = Form::button(this, "BitBtn5", QStringLiteral("确定增加"));
    BitBtn6 = Form::button(this, "BitBtn6", QStringLiteral("打    印"));
    buttons->addWidget(BitBtn1, 0, 0);
    buttons->addWidget(BitBtn2, 0, 1);
    buttons->addWidget(BitBtn3, 1, 0);
    buttons->addWidget(BitBtn5, 1, 1);
    buttons->addWidget(BitBtn6, 2, 0, 1, 2);
    BitBtn5->hide();
    row->addLayout(buttons);
    top->addLayout(row);
}

// Back to browsing: the number is shown, not typed.
void TForm_updategrid::browse()
{
    BitBtn5->hide();
    Edit3->setReadOnly(true);
}

// The list again with the statement it last ran.
bool TForm_updategrid::reload()
{
    TForm_DM& dm = *TForm_DM::instance();
    try {
        dm.dataset(kDataset).open(dm.db());
    } catch (const DbError& e) {
        // The grid is refreshed on failure too, so that it does not go on showing rows the dataset
        // may no longer hold.
        DBGrid1->refresh();
        Dialogs::get().engineError(e.text());
        return false;
    }
    DBGrid1->refresh();
    return true;
}

void TForm_updategrid::clearBoxes()
{
    for (QLineEdit* e : {Edit3, Edit4, Edit5, Edit6, Edit7})
        e->clear();
}

void TForm_updategrid::formShow()
{
    TForm_DM& dm = *TForm_DM::instance();
    // A showing starts from the whole list, without conditions. kOrder is appended by hand here,
    // while the strip gets it through its setup.
    if (!loadGrid(DBGrid1, dm.db(), GridRules::gridBase() + kOrder, {}, QStringLiteral("打开数据表失败！")))
        return;
    if (DBGrid1->dataset().rows().isEmpty())
        Dialogs::get().info(QStringLiteral("一个铺位都没有?强烈建议初始化铺位!"));
    m_strip->value2(0)->setEnabled(false);
}

// The boxes take the stored values: the rent in its shortest exact form, so
// changing only the size description stores the same rent again.
void TForm_updategrid::rowClicked(int viewRow)
{
    const Dataset& d = TForm_DM::instance()->dataset(kDataset);
    if (viewRow < 0 || viewRow >= d.rowCount())
        return;
    const ResultSet& r = d.rows();
    // The view's row number and the row in the result set can differ, so the reads below all use
    // row.
    const int row = d.rowAt(viewRow);
    Edit3->setText(r.displayText(row, r.columnIndex(QStringLiteral("id"))));
    // Must follow Edit3: setting the number has just written its first digit here through
    // textChanged, and the stored area has to replace it.
    Edit4->setText(r.displayText(row, r.columnIndex(QStringLiteral("where"))));
    const QVariant price = r.value(row, QStringLiteral("price"));
    Edit5->setText(price.isNull() ? QString() : GridRules::rentText(price.toDouble()));
    Edit6->setText(r.text(row, QStringLiteral("state")));
    Edit7->setText(r.text(row, QStringLiteral("standard")));
}

void TForm_updategrid::change()
{
    browse();
    if (!Dialogs::get().question(kTitle, QStringLiteral("确定要修改该铺位信息吗?")))
        return;
    bool ok = false;
    // browse has locked the number but not cleared it, so it can still be read. An empty one, as
    // when no row was chosen, fails to convert and is reported like a grid that does not exist.
    const qint64 id = Edit3->text().trimmed().toLongLong(&ok);
    if (!ok)
        return Dialogs::get().info(QStringLiteral("没有找到要修改的记录!"));
    // The key filter on Edit5 is given characters, not a number format: "1.2.3" is made of allowed
    // ones, so the whole text still has to be read and tested here.
    const std::optional<double> rent = GridRules::readRent(Edit5->text());
    if (!rent) {
        Dialogs::get().info(QStringLiteral("铺位价格只能是数字,请重新输入!"));
        Edit5->setFocus();
        return;
    }
    try {
        if (GridRules::changeGrid(TForm_DM::instance()->db(), id, *rent, Edit7->text())
            == GridRules::Changed::NotFound)
            return Dialogs::get().info(QStringLiteral("没有找到要修改的记录!"));
    } catch (const DbError& e) {
        return Dialogs::get().engineError(e.text());
    }
    // The change is stored by now. If reload fails it shows its own message, and the success text
    // is left out.
    if (reload())
        Dialogs::get().info(QStringLiteral("修改成功!"));
}

void TForm_updategrid::startAdding()
{
    BitBtn5->show();
    Dialogs::get().info(QStringLiteral("请填写铺位编号(必填)和铺位价格，然后点击\"确定增加\"!"));
    Edit3->setEnabled(true);
    Edit3->setReadOnly(false);
    // Has to come before the vacant state is filled in below, or it would wipe Edit6 again.
    clearBoxes();
    Edit3->setFocus();
    Edit6->setText(GridState::vacant());
}

void TForm_updategrid::confirmAdding()
{
    const auto refuse = [](const QString& text, QLineEdit* box) {
        Dialogs::get().info(text);
        box->setFocus();
    };
    switch (GridRules::checkNewNumber(Edit3->text())) {
    case GridRules::NumberCheck::Empty:
        return refuse(QStringLiteral("铺位编号不能为空!"), Edit3);
    case GridRules::NumberCheck::NotFourDigits:
        return refuse(QStringLiteral("铺位编号必须为4位数字!"), Edit3);
    case GridRules::NumberCheck::Ok:
        break;
    }
    // The area in Edit4 is not passed on; NewGrid gets the number, the price and the description.
    // The price stays nullopt when Edit5 is blank, which keeps "no price given" apart from a price
    // that cannot be read.
    GridRules::NewGrid grid{Edit3->text().trimmed(), std::nullopt, Edit7->text()};
    if (!Edit5->text().trimmed().isEmpty()) {
        grid.price = GridRules::readRent(Edit5->text());
        if (!grid.price)
            return refuse(QStringLiteral("铺位价格只能是数字,请重新输入!"), Edit5);
    }
    try {
        if (GridRules::addGrid(TForm_DM::instance()->db(), grid) == GridRules::Added::NumberTaken) {
            Dialogs::get().info(QStringLiteral("编号为") + QString::number(grid.number.toLongLong())
                                + QStringLiteral("的铺位经存在,请选用其他的铺位编号!"));
            // Only the number is given up, and with it the area that follows it. Price and
            // description stay, and adding goes on with BitBtn5 still shown.
            Edit3->clear();
            Edit3->setFocus();
            return;
        }
    } catch (const DbError& e) {
        return Dialogs::get().engineError(e.text());
    }
    if (reload())
        Dialogs::get().info(QStringLiteral("增加铺位成功,请查看"));
    // Runs even when reload has failed: the grid is already stored, and input left in the boxes
    // would invite adding it again.
    clearBoxes();
    browse();
}

void TForm_updategrid::remove()
{
    BitBtn5->hide();
    // Without a number the click only opens Edit3 for typing. The next click, with a number there,
    // goes on to the deletion.
    if (Edit3->text().trimmed().isEmpty()) {
        Dialogs::get().info(QStringLiteral("请选择你要删除的铺位，或直接输入铺位编号!"));
        Edit3->setEnabled(true);
        Edit3->setReadOnly(false);
        Edit3->setFocus();
        return;
    }
    if (!Dialogs::get().okCancel(kTitle, QStringLiteral("请慎重使用删除功能,删除铺位之前请确保此铺位无人租用,且铺位内没有任何商品?"
                                                        "坚持要使用,请按\"确定\",不想删除了,请按\"取消\"")))
        return;
    // One text for two cases: a number that cannot be read, and a deletion that GridRules refuses.
    const QString failed = QStringLiteral("删除失败，可能是铺位不存在，或者铺位已被出租，铺位内有商品存在!");
    bool ok = false;
    const qint64 id = Edit3->text().trimmed().toLongLong(&ok);
    if (!ok)
        return Dialogs::get().info(failed);
    try {
        if (GridRules::deleteGrid(TForm_DM::instance()->db(), id) == GridRules::Deleted::Refused)
            return Dialogs::get().info(failed);
    } catch (const DbError& e) {
        return Dialogs::get().engineError(e.text());
    }
    clearBoxes();
    DBGrid1->setEnabled(true);
    if (reload())
        Dialogs::get().info(QStringLiteral("删除操作成功!"));
}

void TForm_updategrid::print()
{
    ReportOptions options;
    options.values[ReportSlot::Subtitle] = m_strip->conditionLine();
    Reports::preview(QStringLiteral("TForm_gridupdaterep"), *TForm_DM::instance(), options, this);
}

// QDialog's accept and reject both go through done. The dataset is reached through TForm_DM and
// not owned by this window, so it has to be closed explicitly.
void TForm_updategrid::done(int result)
{
    browse();
    TForm_DM::instance()->dataset(kDataset).close();
    ShopWindow::done(result);
}
