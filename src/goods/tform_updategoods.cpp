/*
 * Runs the window in which a merchant, a leased grid and one of its goods are picked, and the
 * goods are then changed or deleted. Choices flow downward: a found merchant fills the grid list,
 * a grid entered or clicked loads its lease and goods, and a clicked goods row fills the edit
 * boxes. Both result grids show datasets shared through the data module, so a step first reopens a
 * dataset by name and then refreshes its grid. The goods number in the disabled box is the key for
 * both change and delete, whose writing is left to StockRules.
 */
#include "goods/tform_updategoods.h"
#include "data/dataset.h"
#include "data/identifiers.h"
#include "data/tform_dm.h"
#include "goods/goodsrules.h"
#include "goods/stockrules.h"
#include "merchants/merchantboxes.h"
#include "lists/gridload.h"
#include "lists/report.h"
#include "lists/resultgrid.h"
#include "ui/dialogs.h"
#include "ui/enterkey.h"
#include "ui/formcontrols.h"
#include "ui/keyfilter.h"
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
// The names under which the data module keeps the two datasets. The result grids are built on the
// same names that openDataset uses, so reopening one by name changes what its grid shows after a
// refresh.
const QString kHire = QStringLiteral("ADOQuery_hire");
const QString kGoods = QStringLiteral("ADOQuery_merchandise");
const QString kAllGoods = QStringLiteral("SELECT * FROM merchandise ORDER BY id");
// Goods are tied to a grid through the gm table, not by a column of their own, so goods without a
// gm row for the grid do not appear in its list. The one placeholder takes the grid number.
const QString kGridGoods = QStringLiteral("SELECT merchandise.* FROM merchandise, gm WHERE merchandise.id = gm.merchandise_id "
                                          "AND gm.grid_id = ? ORDER BY merchandise.id");
const QString kNotLeased = QStringLiteral("铺位不存在或者未出租！");
const QString kDiscountRange = QStringLiteral("折扣只能为0到1之间的数值(0.8表示八折)!");
const QString kNotFound = QStringLiteral("没有找到要修改的记录!");

TForm_DM& dm() { return *TForm_DM::instance(); }

// Opens a shared dataset; the engine's text (or `failure`) when it cannot.
bool openDataset(const QString& name, const QString& sql, const QVariantList& params = {},
                 const QString& failure = {})
{
    // The result tells callers whether to refresh: a grid is refreshed only after its dataset has
    // opened.
    return openWithMessage(dm().dataset(name), dm().db(), sql, params, failure);
}

// Shared by both print methods. The subject fills the layout's subject slot and may be empty.
void preview(const QString& layout, const ResultGrid* grid, const QString& subject, QWidget* parent)
{
    ReportOptions options;
    options.values[ReportSlot::Subject] = subject;
    // The report takes its row order from the grid's own dataset, so the layout does not decide
    // it.
    options.order = grid->dataset().orderedRows();
    Reports::preview(layout, dm(), options, parent);
}
} // namespace

TForm_updategoods::TForm_updategoods(QWidget* parent) : ShopWindow(parent)
{
    setObjectName(QStringLiteral("TForm_updategoods"));
    setWindowTitle(QStringLiteral("商品信息维护"));
    // The order matters: buildGrids lays out the boxes and buttons that buildControls creates, and
    // those pointers are not set before it has run.
    buildControls();
    buildGrids();
}

void TForm_updategoods::buildControls()
{
    GroupBox1 = new QGroupBox(QStringLiteral("商家及铺位信息确认"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* merchant = new QGridLayout(GroupBox1);
    Edit1 = Form::field<QLineEdit>(merchant, "Edit1", QStringLiteral("商家编号:"));
    Edit2 = Form::field<QLineEdit>(merchant, "Edit2", QStringLiteral("商家姓名:"), 20);
    ComboBox1 = Form::gridBox(merchant, "ComboBox1", QStringLiteral("铺位编号:"));

    GroupBox2 = new QGroupBox(QStringLiteral("商品信息"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* goods = new QGridLayout(GroupBox2);
    Edit4 = Form::field<QLineEdit>(goods, "Edit4", QStringLiteral("商品编号:"));
    // Disabled because the number is a key, not an input. Only a click on a goods row writes it,
    // so change and delete act on goods that were picked from the list.
    Edit4->setEnabled(false);
    // Capped at the widths of their columns, so both engines store the same.
    Edit5 = Form::field<QLineEdit>(goods, "Edit5", QStringLiteral("商品名称:"), 30);
    Edit6 = Form::field<QLineEdit>(goods, "Edit6", QStringLiteral("商品类型："), 20);
    Edit7 = Form::field<QLineEdit>(goods, "Edit7", QStringLiteral("单位:"), 10);
    Edit8 = Form::field<QLineEdit>(goods, "Edit8", QStringLiteral("单   价:"));
    Edit9 = Form::field<QLineEdit>(goods, "Edit9", QStringLiteral("补货警告:"));
    Edit3 = Form::field<QLineEdit>(goods, "Edit3", QStringLiteral("折   扣:"));
    Memo1 = Form::field<QPlainTextEdit>(goods, "Memo1", QStringLiteral("商 品备 注:"));
    // Tab would otherwise be typed into the memo as a character, and the keyboard could not move
    // on from it.
    Memo1->setTabChangesFocus(true);
    Memo1->setFixedHeight(60);

    BitBtn1 = Form::button(this, "BitBtn1", QStringLiteral("修     改"));
    BitBtn2 = Form::button(this, "BitBtn2", QStringLiteral("重   填"));
    BitBtn4 = Form::button(this, "BitBtn4", QStringLiteral("删   除"));
    BitBtn3 = Form::button(this, "BitBtn3", QStringLiteral("退   出"));

    KeyFilter::digits(Edit1, QStringLiteral("编号只能为数字!"))->enterMovesTo(ComboBox1);
    // The set names the allowed characters but not their order, so a text such as 1.2.3 is made of
    // allowed keys only. The real parsing is left to readInputs.
    const QString digits = QStringLiteral("0123456789.");
    (new KeyFilter(Edit8, digits, QStringLiteral("价格只能为数字!")))->enterMovesTo(Edit9);
    new KeyFilter(Edit9, digits, QStringLiteral("库存只能为数字!"));
    new KeyFilter(Edit3, digits, QStringLiteral("只能为数字!"));
    // Sends the events of these two boxes through eventFilter below, which checks the discount and
    // looks up the grid when the focus leaves them.
    Edit3->installEventFilter(this);
    ComboBox1->installEventFilter(this);
    // Enter asks for the grid directly, without the comparison with m_chosenGrid made on leaving
    // the box, so pressing it again reloads an unchanged grid.
    onEnter(ComboBox1, [this] { gridChosen(); });

    // The merchant boxes of this window have no ID card; a hidden box stands in.
    auto* idCard = new QLineEdit(this);
    idCard->hide();
    // Ties the boxes together for the merchant lookup. Its found signal brings the merchant's
    // number to merchantFound, which then loads the leases.
    m_merchant = new MerchantBoxes(Edit1, Edit2, idCard, ComboBox1);
    connect(m_merchant, &MerchantBoxes::found, this, &TForm_updategoods::merchantFound);

    connect(BitBtn1, &QPushButton::clicked, this, &TForm_updategoods::bitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm_updategoods::bitBtn2Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm_updategoods::bitBtn4Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_updategoods::buildGrids()
{
    DBGrid1 = new ResultGrid(this, "DBGrid1", dm(), kHire);
    DBGrid1->setColumns({{"grid_id", "铺位编号"}, DatasetModel::Column::merchantNumber("client_id", "商家编号"), {"rent", "租金", true},
                         {"payed", "租金已付"}, {"in_date", "开始日期"}, {"out_date", "到期日期"}});
    DBGrid1->setExportSubject(QStringLiteral("租铺信息"));
    DBGrid2 = new ResultGrid(this, "DBGrid2", dm(), kGoods);
    DBGrid2->setColumns({{"id", "商品编号"}, {"name", "名称"}, {"type", "类型"}, {"unit", "单位"},
                         {"price", "单价", true}, {"discount", "折扣"}, {"storage", "库存量"}, {"sale", "本期销量"},
                         {"sum", "本期销售额", true}, {"allsale", "总销量"}, {"allsum", "总销售额", true},
                         {"alarm", "警告"}});
    DBGrid2->setExportSubject(QStringLiteral("商家"));
    // Only the row of the clicked cell is passed on, so a click in any column picks the whole
    // lease or goods.
    connect(DBGrid1, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) { leaseClicked(i.row()); });
    connect(DBGrid2, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) { goodsClicked(i.row()); });
    connect(DBGrid1, &ResultGrid::printRequested, this, &TForm_updategoods::printLeases);
    connect(DBGrid2, &ResultGrid::printRequested, this, &TForm_updategoods::printGoods);

    auto* buttons = Form::buttonRow({BitBtn1, BitBtn2, BitBtn4, BitBtn3});
    auto* boxes = new QVBoxLayout;
    boxes->addWidget(GroupBox1);
    boxes->addWidget(GroupBox2);
    boxes->addLayout(buttons);
    auto* top = new QHBoxLayout;
    top->addLayout(boxes);
    top->addWidget(DBGrid1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGrid2, 1);
    resize(960, 720);
    // Labels are found through the window, so only once every box is in it.
    for (QWidget* box : std::initializer_list<QWidget*>{Edit1, ComboBox1, Edit5, Edit6, Edit7, Edit8, Edit9, Edit3})
        Form::markRequired(box);
}

// Starts from all leases and all goods, since no merchant or grid is chosen yet. The two opens are
// independent: if one fails with its message, the other grid is still filled.
void TForm_updategoods::formShow()
{
    if (openDataset(kHire, QStringLiteral("SELECT * FROM hire ORDER BY grid_id"), {}, QStringLiteral("连接数据库失败！")))
        DBGrid1->refresh();
    if (openDataset(kGoods, kAllGoods, {}, QStringLiteral("连接数据库失败！")))
        DBGrid2->refresh();
    Edit1->setFocus();
}

// Sets the grid box from code with its signals blocked, so that slots connected to the box do not
// take the new text for a user's choice. Callers that want the grid loaded call gridChosen
// themselves, as leaseClicked does.
void TForm_updategoods::setGridText(const QString& text)
{
    const QSignalBlocker quiet(ComboBox1);
    ComboBox1->setEditText(text);
}

// A merchant chosen by number or name: the lease grid and the grid list show
// the merchant's leases.
void TForm_updategoods::merchantFound(qint64 merchant)
{
    // Emptied before the query, so that a failed open does not leave the former merchant's grids
    // on offer.
    Form::replaceItems(ComboBox1, {});
    Dataset& leases = dm().dataset(kHire);
    leases.setSql(QStringLiteral("SELECT * FROM hire WHERE client_id = ? ORDER BY grid_id"), {merchant});
    try {
        leases.open(dm().db());
    } catch (const DbError&) {
        return MerchantBoxes::lookupFailed();
    }
    DBGrid1->refresh();
    // A merchant without leases has no grid to choose. The grid text and m_chosenGrid are cleared
    // together, because a remembered grid would make eventFilter skip the lookup if the same
    // number were typed again.
    if (leases.rowCount() == 0) {
        Edit2->clear();
        setGridText(QString());
        m_chosenGrid.clear();
        return;
    }
    QStringList items;
    // The column is looked up once by name, and its index then serves for each row.
    const int column = leases.rows().columnIndex(QStringLiteral("grid_id"));
    for (int r = 0; r < leases.rowCount(); ++r)
        items << leases.rows().displayText(leases.rowAt(r), column);
    Form::replaceItems(ComboBox1, items);
    // A grid of the merchant chosen before is no grid of this one.
    if (!items.contains(ComboBox1->currentText().trimmed())) {
        setGridText(QString());
        m_chosenGrid.clear();
    }
}

// Enter in the grid box, or the box left: the grid's lease and goods.
void TForm_updategoods::gridChosen()
{
    const QString text = ComboBox1->currentText().trimmed();
    bool ok = false;
    const qint64 grid = text.toLongLong(&ok);
    // Stays empty both when the text is not a number, in which case no query is made, and when the
    // lookup finds no lease. Both cases end in the same message below.
    std::optional<qint64> holder;
    if (!Dialogs::guarded([&] {
        if (ok)
            holder = GoodsRules::leaseHolder(dm().db(), grid);
    }))
        return;
    if (!holder) {
        // Forgotten before the message appears, so no grid counts as shown while the boxes are
        // being cleared and the focus goes back to the grid box.
        m_chosenGrid.clear();
        Dialogs::get().info(kNotLeased);
        m_merchant->clear();
        for (QLineEdit* e : {Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9})
            e->clear();
        ComboBox1->setFocus();
        return;
    }
    // Remembered only once a lease holder is known. From here on, leaving the box with this text
    // does not load the grid again.
    m_chosenGrid = text;
    std::optional<HireRules::MerchantInfo> m;
    try {
        m = HireRules::merchantByNumber(dm().db(), *holder);
    } catch (const DbError&) {
    }
    // If the merchant's record is missing or cannot be read, the number from the lease is still
    // shown, with the other details blank. The grid's lease and goods are loaded either way.
    m_merchant->fill(m.value_or(HireRules::MerchantInfo{*holder, {}, {}}));
    if (openDataset(kHire, QStringLiteral("SELECT * FROM hire WHERE grid_id = ?"), {grid}))
        DBGrid1->refresh();
    showGoods();
}

// The goods of the grid in the box, or all goods when it holds none.
void TForm_updategoods::showGoods()
{
    bool ok = false;
    // The number in the box decides the scope: 1001 lists the goods linked to grid 1001, while an
    // empty or non-numeric text lists all goods. A refresh after a change therefore keeps the
    // scope the user was looking at.
    const qint64 grid = ComboBox1->currentText().trimmed().toLongLong(&ok);
    if (ok ? openDataset(kGoods, kGridGoods, {grid}) : openDataset(kGoods, kAllGoods))
        DBGrid2->refresh();
}

void TForm_updategoods::leaseClicked(int row)
{
    // Both cells are read before anything else happens, because gridChosen reopens the lease
    // dataset with a single grid's lease and the clicked row number no longer fits afterwards.
    const QString grid = cellText(DBGrid1, row, QStringLiteral("grid_id"));
    const QString merchant = cellText(DBGrid1, row, QStringLiteral("client_id"));
    if (!grid.isEmpty()) {
        setGridText(grid);
        gridChosen();
    }
    // Done after gridChosen, so the merchant of the clicked lease is the last one written to the
    // boxes.
    if (!merchant.isEmpty())
        m_merchant->show(dm().db(), merchant.toLongLong());
}

void TForm_updategoods::goodsClicked(int row)
{
    // Pairs each box with the dataset column that fills it. A new editable column needs an entry
    // here and a matching line in readInputs.
    const std::pair<QLineEdit*, const char*> boxes[] = {{Edit4, "id"},    {Edit5, "name"},  {Edit6, "type"},
                                                        {Edit7, "unit"},  {Edit8, "price"}, {Edit9, "alarm"},
                                                        {Edit3, "discount"}};
    const qint64 id = cellText(DBGrid2, row, QStringLiteral("id")).toLongLong();
    // An empty cell converts to 0, so a click that yields no goods number returns here and leaves
    // the boxes as they were.
    if (id <= 0)
        return;
    for (const auto& [box, column] : boxes)
        box->setText(cellText(DBGrid2, row, QString::fromLatin1(column)));
    // The row is only a view: the memo and the merchant come from the store.
    try {
        Db& db = dm().db();
        const ResultSet memo = db.query(QStringLiteral("SELECT memotxt FROM merchandise WHERE id = ?"), {id});
        Memo1->setPlainText(memo.isEmpty() ? QString() : memo.displayText(0, 0));
        const ResultSet owner = db.query(QStringLiteral("SELECT client_id FROM ss WHERE merchandise_id = ?"), {id});
        // Goods without a row in ss have no owner to show, and the merchant boxes then keep their
        // content.
        if (!owner.isEmpty())
            m_merchant->show(db, owner.integer(0, 0));
    } catch (const DbError&) {
    }
}

// Checks the discount while the user is still filling in the form. An empty box passes, so it can
// be left and filled later; 0.8 is within the range and 1.5 is not.
bool TForm_updategoods::discountAcceptable() const
{
    const QString t = Edit3->text().trimmed();
    if (t.isEmpty())
        return true;
    const std::optional<double> d = GoodsRules::readNumber(t);
    return d && GoodsRules::validDiscount(*d);
}

// Acts only on the loss of focus by the discount box and the grid box, and hands each event on to
// the base class afterwards, so the boxes still handle it themselves.
bool TForm_updategoods::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        // Another window coming to the front (a message box) is not leaving the box.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Without this test the message shown below would itself take the focus from the box and
        // set off the same check again. Opening a popup, such as the grid box's own list, is left
        // out in the same way.
        const bool left = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        if (left && watched == Edit3 && !discountAcceptable()) {
            Dialogs::get().info(kDiscountRange);
            Edit3->setFocus();
        }
        // Going to 重填 or 退出 needs no grid; an unchanged grid is shown already.
        QWidget* next = QApplication::focusWidget();
        // Qt has already recorded the new focus widget when FocusOut arrives, so the button being
        // moved to can be recognised here. With no grid remembered, even an empty box is looked up
        // and ends in the not-leased message.
        if (left && watched == ComboBox1 && next != BitBtn2 && next != BitBtn3
            && (m_chosenGrid.isEmpty() || ComboBox1->currentText().trimmed() != m_chosenGrid))
            gridChosen();
    }
    return ShopWindow::eventFilter(watched, event);
}

// Every number is read here, whatever the key rules let through; a text
// that is no number stops the change before anything is written.
std::optional<StockRules::Description> TForm_updategoods::readInputs()
{
    // Shows the message and puts the cursor into the box at fault. Checks run one after another,
    // so the user sees one message at a time.
    const auto refuse = [](const QString& message, QWidget* focus) {
        Dialogs::get().info(message);
        focus->setFocus();
        return std::nullopt;
    };
    bool ok = false;
    const qint64 id = Edit4->text().trimmed().toLongLong(&ok);
    // An empty number box means that no goods row was clicked. The box is disabled, so there is no
    // point in moving the focus to it.
    if (!ok || id <= 0) {
        Dialogs::get().info(kNotFound);
        return std::nullopt;
    }
    // Read as Money and not as a double, so the price keeps its exact decimal value; the message
    // names the limit of two decimals.
    const std::optional<Money> price = GoodsRules::readPrice(Edit8->text());
    if (!price)
        return refuse(QStringLiteral("商品单价必须是数字,且最多两位小数!"), Edit8);
    const std::optional<double> alarm = GoodsRules::readNumber(Edit9->text());
    if (!alarm)
        return refuse(QStringLiteral("补货警告值必须是数字!"), Edit9);
    // A discount filled by a row click was never checked on leaving the box.
    const std::optional<double> discount = GoodsRules::readNumber(Edit3->text());
    if (!discount || !GoodsRules::validDiscount(*discount))
        return refuse(kDiscountRange, Edit3);
    StockRules::Description d;
    d.id = id;
    d.name = Edit5->text();
    d.type = Edit6->text();
    d.unit = Edit7->text();
    d.price = *price;
    d.alarm = *alarm;
    d.discount = *discount;
    d.memo = Memo1->toPlainText();
    return d;
}

void TForm_updategoods::bitBtn1Click()
{
    Dialogs& dialogs = Dialogs::get();
    // The question comes before the inputs are read, so a refused input shows its own message
    // after the user has agreed. Nothing is written until readInputs has returned a full
    // description.
    if (!dialogs.question(QStringLiteral("系统提示"), QStringLiteral("确定要修改该商家信息吗?")))
        return;
    const std::optional<StockRules::Description> d = readInputs();
    if (!d)
        return;
    StockRules::Changed changed;
    try {
        changed = StockRules::describe(dm().db(), *d);
    } catch (const DbError& e) {
        return dialogs.engineError(e.text());
    }
    // The store has the last word: the goods may not be found, or the discount may be refused,
    // even after readInputs has accepted the text. Both outcomes leave before the success message.
    if (changed == StockRules::Changed::NotFound)
        return dialogs.info(kNotFound);
    if (changed == StockRules::Changed::BadDiscount)
        return dialogs.info(kDiscountRange);
    // Reloaded before the message, so the list already shows the new values when success is
    // reported.
    showGoods();
    dialogs.info(QStringLiteral("修改成功!"));
}

void TForm_updategoods::bitBtn4Click()
{
    Dialogs& dialogs = Dialogs::get();
    if (!dialogs.question(QStringLiteral("系统提示"),
                          QStringLiteral("此删除操作只适用于误添加的商品,如果商品已有交易记录,则删除操作可能出错,"
                                         "确定要继续删除操作?")))
        return;
    // An empty or non-positive number skips the deletion, and only the two grids are reloaded.
    bool ok = false;
    const qint64 id = Edit4->text().trimmed().toLongLong(&ok);
    if (ok && id > 0) {
        StockRules::Deleted deleted;
        try {
            deleted = StockRules::deleteMerchandise(dm().db(), id);
        } catch (const DbError& e) {
            return dialogs.engineError(e.text());
        }
        // Goods with sales are refused before any box is cleared, so their description stays on
        // screen.
        if (deleted == StockRules::Deleted::HasSales)
            return dialogs.info(QStringLiteral("该商品已经有交易记录,不能删除!"));
        // The goods are gone: their description no longer describes anything.
        for (QLineEdit* e : {Edit4, Edit5, Edit6, Edit7, Edit8, Edit9})
            e->clear();
    }
    const Dataset& leases = dm().dataset(kHire);
    // The statement and its parameters are copied because openDataset sets them on this same
    // dataset. Reopening repeats the current lease query, whether it was for all leases, a
    // merchant or one grid.
    const QString sql = leases.sql();
    const QVariantList params = leases.params();
    if (openDataset(kHire, sql, params))
        DBGrid1->refresh();
    if (openDataset(kGoods, kAllGoods))
        DBGrid2->refresh();
}

// Starts a new choice: the remembered grid is dropped with the text, so the next grid entered is
// looked up even if it has the same number.
void TForm_updategoods::bitBtn2Click()
{
    m_merchant->clear();
    setGridText(QString());
    m_chosenGrid.clear();
    for (QLineEdit* e : {Edit4, Edit5, Edit6, Edit7, Edit8, Edit9})
        e->clear();
    Edit1->setFocus();
}

void TForm_updategoods::printLeases()
{
    const std::optional<qint64> merchant = m_merchant->number();
    // Both values go in through one arg call, so a name that itself contains %2 is not replaced a
    // second time. Name A and number 12 give the subject A(12)的.
    const QString subject = merchant ? QStringLiteral("%1(%2)的").arg(Edit2->text(), Edit1->text().trimmed()) : QString();
    preview(QStringLiteral("TForm_updategoodsrep1"), DBGrid1, subject, this);
}

void TForm_updategoods::printGoods()
{
    bool ok = false;
    const QString grid = ComboBox1->currentText().trimmed();
    // The converted value is not needed, only whether the text is a number: 1001 gives 1001铺位的,
    // while other text leaves the subject empty, in line with showGoods listing all goods.
    grid.toLongLong(&ok);
    preview(QStringLiteral("TForm_updategoodsrep2"), DBGrid2, ok ? grid + QStringLiteral("铺位的") : QString(), this);
}

// Reached through QDialog when the window closes, by reject as well. The input is cleared because
// the window object can be shown again.
void TForm_updategoods::done(int result)
{
    m_merchant->clear();
    setGridText(QString());
    for (QLineEdit* e : {Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9})
        e->clear();
    Memo1->clear();
    // The datasets belong to the data module and outlive the window, so they are closed here;
    // formShow opens them again.
    for (const QString& name : {kGoods, kHire})
        dm().dataset(name).close();
    ShopWindow::done(result);
}
