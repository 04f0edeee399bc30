/*
 * Restocks goods already registered: the user finds them by merchant, grid or list row, types an
 * amount, and StockRules::restock stores it. The two lists show shared datasets of TForm_DM, one
 * for leases and one for goods, which the handlers reopen with narrower statements. A merchant
 * fills the grid box, a four-digit grid number brings up its holder and goods, and a click on a
 * goods row fills the boxes whose number the restock uses. m_attempt carries the identity of a
 * restock whose reply was lost over to the next try.
 */
#include "goods/tform_buhuo.h"
#include "data/dataset.h"
#include "data/identifiers.h"
#include "data/session.h"
#include "data/tform_dm.h"
#include "data/writeonce.h"
#include "goods/goodsrules.h"
#include "goods/stockrules.h"
#include "merchants/merchantboxes.h"
#include "lists/gridload.h"
#include "lists/report.h"
#include "lists/resultgrid.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include "ui/keyfilter.h"
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
const QString kHire = QStringLiteral("ADOQuery_hire");
const QString kGoods = QStringLiteral("ADOQuery_merchandise");
const QString kGridGoods = QStringLiteral("SELECT merchandise.* FROM merchandise, gm WHERE merchandise.id = gm.merchandise_id "
                                          "AND gm.grid_id = ? ORDER BY merchandise.id");

TForm_DM& dm() { return *TForm_DM::instance(); }

// Opens a shared dataset with a statement; false after the message.
bool openDataset(const QString& name, const QString& sql, const QVariantList& params = {})
{
    return openWithMessage(dm().dataset(name), dm().db(), sql, params);
}
} // namespace

TForm_buhuo::TForm_buhuo(QWidget* parent) : ShopWindow(parent)
{
    setObjectName(QStringLiteral("TForm_buhuo"));
    setWindowTitle(QStringLiteral("补货"));
    buildControls();
}

void TForm_buhuo::buildControls()
{
    GroupBox1 = new QGroupBox(QStringLiteral("商家及铺位信息确认"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* merchant = new QGridLayout(GroupBox1);
    Edit1 = Form::field<QLineEdit>(merchant, "Edit1", QStringLiteral("商家编号:"));
    Edit2 = Form::field<QLineEdit>(merchant, "Edit2", QStringLiteral("商家姓名:"), 20);
    ComboBox1 = Form::gridBox(merchant, "ComboBox1", QStringLiteral("铺位编号:"));

    GroupBox2 = new QGroupBox(QStringLiteral("商品信息"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    // The boxes in this group only show the clicked goods: disabling the group keeps them from
    // being typed in, so the number in Edit4 comes from a list row. Edit12 is laid out elsewhere
    // and stays open to input.
    GroupBox2->setEnabled(false);
    // The goods boxes in three columns, so the goods list below keeps the
    // room for its rows on a small screen.
    auto* goods = new QHBoxLayout(GroupBox2);
    QGridLayout* columns[3];
    for (QGridLayout*& c : columns) {
        c = new QGridLayout;
        goods->addLayout(c);
    }
    Edit4 = Form::field<QLineEdit>(columns[0], "Edit4", QStringLiteral("商品编号:"));
    Edit5 = Form::field<QLineEdit>(columns[0], "Edit5", QStringLiteral("商品名称:"));
    Edit6 = Form::field<QLineEdit>(columns[0], "Edit6", QStringLiteral("商品类型："));
    Edit7 = Form::field<QLineEdit>(columns[1], "Edit7", QStringLiteral("计量单位:"));
    Edit8 = Form::field<QLineEdit>(columns[1], "Edit8", QStringLiteral("单   价:"));
    Edit9 = Form::field<QLineEdit>(columns[1], "Edit9", QStringLiteral("库   存:"));
    Edit10 = Form::field<QLineEdit>(columns[2], "Edit10", QStringLiteral("销 售 量:"));
    Edit3 = Form::field<QLineEdit>(columns[2], "Edit3", QStringLiteral("销售金额:"));
    Edit11 = Form::field<QLineEdit>(columns[2], "Edit11", QStringLiteral("补货提醒:"));
    auto* amount = new QGridLayout;
    Edit12 = Form::field<QLineEdit>(amount, "Edit12", QStringLiteral("在此填入补货数量："));

    BitBtn1 = Form::button(this, "BitBtn1", QStringLiteral("确认补货"));
    BitBtn2 = Form::button(this, "BitBtn2", QStringLiteral("打印补货单"));
    BitBtn2->setToolTip(QStringLiteral("在某个商家完成其所有的补货操作后，点击打印确认补货单。"));
    BitBtn3 = Form::button(this, "BitBtn3", QStringLiteral("退   出"));
    auto* buttons = new QHBoxLayout;
    buttons->addLayout(amount);
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3})
        buttons->addWidget(b);

    DBGrid1 = new ResultGrid(this, "DBGrid1", dm(), kHire);
    DBGrid1->setColumns({{"grid_id", "铺位编号"}, DatasetModel::Column::merchantNumber("client_id", "商家编号"), {"rent", "租金", true}, {"payed", "租金已付"},
                         {"do_date", "办理日期"}, {"in_date", "开始日期"}, {"out_date", "到期日期"}});
    DBGrid1->setExportSubject(QStringLiteral("租铺信息"));
    DBGrid2 = new ResultGrid(this, "DBGrid2", dm(), kGoods);
    DBGrid2->setColumns({{"id", "商品编号"}, {"name", "名称"}, {"type", "类型"}, {"unit", "计量单位"}, {"price", "单价", true},
                         {"storage", "库存量"}, {"sale", "销售量"}, {"sum", "销售金额", true}, {"alarm", "补货提醒"}});
    DBGrid2->setExportSubject(QStringLiteral("商家"));

    KeyFilter::digits(Edit1, QStringLiteral("编号只能为数字!"))->enterMovesTo(ComboBox1);
    // The merchant boxes of this window have no ID card; a hidden box stands in.
    auto* idCard = new QLineEdit(this);
    idCard->hide();
    m_merchant = new MerchantBoxes(Edit1, Edit2, idCard, ComboBox1);
    connect(m_merchant, &MerchantBoxes::found, this, &TForm_buhuo::merchantFound);
    // Fires for typing, for picking an item and for text set by code, unless the signals are
    // blocked.
    connect(ComboBox1, &QComboBox::currentTextChanged, this, &TForm_buhuo::gridChanged);
    connect(DBGrid1, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) { leaseClicked(i.row()); });
    connect(DBGrid2, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) { goodsClicked(i.row()); });
    connect(DBGrid1, &ResultGrid::printRequested, this, [this] {
        Reports::preview(QStringLiteral("TForm_updategoodsrep1"), dm(), {}, this);
    });
    connect(DBGrid2, &ResultGrid::printRequested, this, &TForm_buhuo::printGoods);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm_buhuo::restockClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm_buhuo::printClick);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(GroupBox1);
    top->addWidget(DBGrid1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(GroupBox2);
    layout->addLayout(buttons);
    layout->addWidget(DBGrid2, 1);
    // Labels are found through the window, so only once every box is in it.
    for (QWidget* box : std::initializer_list<QWidget*>{Edit1, ComboBox1, Edit12})
        Form::markRequired(box);
}

void TForm_buhuo::formShow()
{
    // Both lists start unfiltered. Each is refreshed only if its dataset opened; otherwise
    // openDataset has already shown the message.
    if (openDataset(kHire, QStringLiteral("SELECT * FROM hire ORDER BY grid_id")))
        DBGrid1->refresh();
    if (openDataset(kGoods, QStringLiteral("SELECT * FROM merchandise ORDER BY id")))
        DBGrid2->refresh();
    Edit1->setFocus();
}

void TForm_buhuo::setGridText(const QString& text)
{
    // Without the blocker the new text could run gridChanged, which looks up the lease and reloads
    // the goods list. The signals return when quiet goes out of scope.
    const QSignalBlocker quiet(ComboBox1);
    ComboBox1->setEditText(text);
}

void TForm_buhuo::merchantFound(qint64 merchant)
{
    // The grids of the previous merchant go first, so a failed query below does not leave them
    // offered for this one.
    Form::replaceItems(ComboBox1, {});
    setGridText(QString());
    if (!openDataset(kHire, QStringLiteral("SELECT * FROM hire WHERE client_id = ? ORDER BY grid_id"), {merchant}))
        return MerchantBoxes::lookupFailed();
    DBGrid1->refresh();
    const Dataset& leases = DBGrid1->dataset();
    // A merchant without a lease has no grid to restock: the name is cleared and the grid box
    // stays empty.
    if (leases.rowCount() == 0) {
        Edit2->clear();
        return;
    }
    QStringList items;
    for (int r = 0; r < leases.rowCount(); ++r)
        items << leases.rows().displayText(r, leases.rows().columnIndex(QStringLiteral("grid_id")));
    Form::replaceItems(ComboBox1, items);
}

void TForm_buhuo::gridChanged(const QString& text)
{
    const QString t = text.trimmed();
    // Runs at every change of the text, so only four characters are looked up: 123 asks nothing,
    // 1234 does.
    if (t.size() != 4)
        return;
    bool ok = false;
    const qint64 grid = t.toLongLong(&ok);
    std::optional<qint64> holder;
    // Four characters that are no number skip the query and leave holder empty, so they get the
    // same message as a grid without a lease. A failed query returns before that message.
    if (!Dialogs::guarded([&] {
        if (ok)
            holder = GoodsRules::leaseHolder(dm().db(), grid);
    }))
        return;
    if (!holder) {
        Dialogs::get().info(QStringLiteral("铺位不存在或者未出租！"));
        for (QLineEdit* e : {Edit1, Edit2, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9})
            e->clear();
        ComboBox1->setFocus();
        return;
    }
    m_merchant->show(dm().db(), *holder);
    showGoods();
}

// The goods of the grid in the box, or all goods when it is empty.
void TForm_buhuo::showGoods()
{
    // Whether the text parses picks the statement, so a text that is no number lists all goods
    // just as an empty one does.
    bool ok = false;
    const qint64 grid = ComboBox1->currentText().trimmed().toLongLong(&ok);
    const bool opened = ok ? openDataset(kGoods, kGridGoods, {grid})
                           : openDataset(kGoods, QStringLiteral("SELECT * FROM merchandise ORDER BY id"));
    if (opened)
        DBGrid2->refresh();
}

void TForm_buhuo::leaseClicked(int row)
{
    const QString grid = cellText(DBGrid1, row, QStringLiteral("grid_id"));
    const QString merchant = cellText(DBGrid1, row, QStringLiteral("client_id"));
    if (!grid.isEmpty())
        ComboBox1->setEditText(grid);
    // A text equal to the one already in the box fires no signal, so gridChanged may not run; the
    // merchant is therefore shown from the row as well.
    if (!merchant.isEmpty())
        m_merchant->show(dm().db(), merchant.toLongLong());
}

void TForm_buhuo::goodsClicked(int row)
{
    const std::pair<QLineEdit*, const char*> boxes[] = {{Edit4, "id"},      {Edit5, "name"},    {Edit6, "type"},
                                                        {Edit7, "unit"},    {Edit8, "price"},   {Edit9, "storage"},
                                                        {Edit10, "sale"},   {Edit3, "sum"},     {Edit11, "alarm"}};
    for (const auto& [box, column] : boxes)
        box->setText(cellText(DBGrid2, row, QString::fromLatin1(column)));
    // An empty or unreadable number converts to 0, which ends here before the owner and grid are
    // queried.
    const qint64 id = Edit4->text().toLongLong();
    if (id <= 0)
        return;
    try {
        Db& db = dm().db();
        const ResultSet owner = db.query(QStringLiteral("SELECT client_id FROM ss WHERE merchandise_id = ?"), {id});
        const ResultSet place = db.query(QStringLiteral("SELECT grid_id FROM gm WHERE merchandise_id = ?"), {id});
        if (!owner.isEmpty())
            m_merchant->show(db, owner.integer(0, 0));
        // Set quietly, since gridChanged would reload the list the user has just clicked in.
        if (!place.isEmpty())
            setGridText(QString::number(place.integer(0, 0)));
    } catch (const DbError&) {
    }
}

void TForm_buhuo::restockClick()
{
    if (Edit12->text().trimmed().isEmpty()) {
        Dialogs::get().info(QStringLiteral("请输入你的补货数量"));
        return Edit12->setFocus();
    }
    // A leading minus corrects a count downwards.
    QString text = Edit12->text().trimmed();
    // The sign is taken off because readNumber accepts none: -2.5 is read as 2.5 and negated
    // later, while --5 still leaves a sign and is refused.
    const bool negative = text.startsWith(u'-');
    const std::optional<double> amount = GoodsRules::readNumber(negative ? text.mid(1) : text);
    if (!amount) {
        Dialogs::get().info(QStringLiteral("补货数量只能为数字!"));
        return Edit12->setFocus();
    }
    bool ok = false;
    // Fails while Edit4 is empty, as it is until a goods row is clicked.
    const qint64 id = Edit4->text().trimmed().toLongLong(&ok);
    if (!ok)
        return Dialogs::get().info(QStringLiteral("没有找到要修改的记录!"));
    // Asked only about a restock that can be stored.
    if (!Dialogs::get().question(QStringLiteral("系统提示"), QStringLiteral("确定要进行补货，并确认您的补货数量无误"))) {
        Edit12->clear();
        return Edit12->setFocus();
    }
    using Outcome = StockRules::Restocked::Outcome;
    StockRules::Restocked done;
    // The same goods and amount tried again after a lost reply are one restock.
    const QString what = QStringLiteral("%1 %2").arg(id).arg(Edit12->text().trimmed());
    // Goods 1234005 with amount 10 give the key "1234005 10". It is built from the typed text, so
    // 10.0 gives a different key.
    const QString identity = m_attempt.identityFor(what);
    try {
        // The date is this terminal's; printClick asks for the current date too, so today's
        // restocks come up on the slip.
        done = StockRules::restock(dm().db(), {id, negative ? -*amount : *amount, QDate::currentDate(),
                                               Session::current().userName, identity});
    } catch (const DbError& e) {
        // Here the restock may or may not be stored. inDoubt keeps the identity with its key, and
        // the early return skips settled, so pressing the button again can be recognised as the
        // same attempt.
        if (WriteOnce::outcomeUnknown(e)) {
            m_attempt.inDoubt(identity, what);
            return Dialogs::get().engineError(e.text() + WriteOnce::inDoubtNote());
        }
        return Dialogs::get().engineError(e.text());
    }
    // The store has answered, stored or refused, so the attempt is closed: adding the same amount
    // to the same goods again is then a new restock.
    m_attempt.settled();
    switch (done.outcome) {
    case Outcome::Stored:
        break;
    case Outcome::BelowZero:
        return Dialogs::get().info(QStringLiteral("补货后的库存不能小于0!"));
    case Outcome::NotLinked:
        return Dialogs::get().info(QStringLiteral("该商品没有所属的商家或铺位,不能补货!"));
    case Outcome::NoSuchGoods:
        return Dialogs::get().info(QStringLiteral("没有找到要修改的记录!"));
    }
    // Shows the stock the store returned rather than a sum made here, so sales made meanwhile are
    // included. The list is then read again.
    Edit9->setText(ResultModel::displayText(done.storage));
    showGoods();
    Dialogs::get().info(QStringLiteral("修改成功!"));
}

void TForm_buhuo::printClick()
{
    const std::optional<qint64> merchant = m_merchant->number();
    if (Edit1->text().trimmed().isEmpty() || !merchant)
        return Dialogs::get().info(QStringLiteral("请输入商家编号!"));
    // The slip takes every restock of the merchant dated today, not only those made since the
    // window opened.
    const BoundSql s = StockRules::restocksOf(*merchant, QDate::currentDate());
    if (!openDataset(QStringLiteral("ADOQuery_buhuo"), s.sql, s.params))
        return;
    ReportOptions options;
    Reports::preview(QStringLiteral("TForm_buhuorep"), dm(), options, this);
}

void TForm_buhuo::printGoods()
{
    const QString grid = ComboBox1->currentText().trimmed();
    ReportOptions options;
    // With 1234 in the box the title starts with that number; an empty box, which lists all goods,
    // gets the general title.
    options.values[ReportSlot::Title] = grid.isEmpty() ? QStringLiteral("商品信息") : grid + QStringLiteral("铺位的商品信息");
    Reports::preview(QStringLiteral("TForm_updategoodsrep2"), dm(), options, this);
}

void TForm_buhuo::done(int result)
{
    // The datasets belong to the shared TForm_DM, not to this window, so the two its grids show
    // are closed before the base class finishes.
    for (const QString& name : {kGoods, kHire})
        dm().dataset(name).close();
    ShopWindow::done(result);
}
