/*
 * Settles the open sales of a leased grid, or ends its lease, once the rent is paid. A merchant
 * number, a merchant name or a grid number typed into its box, or a click in the grid list, looks
 * up the related data and fills the two lists, which are datasets held by TForm_DM. Setting a box
 * from code fires its signal too, so one lookup can start another. The two buttons check the
 * stored lease through readyGrid, ask the user, and leave the change to LeaseRules, which checks
 * again inside its transaction.
 */
#include "merchants/tform_balance.h"
#include "data/identifiers.h"
#include "data/tform_dm.h"
#include "merchants/hirerules.h"
#include "merchants/leaserules.h"
#include "merchants/merchantboxes.h"
#include "lists/report.h"
#include "lists/resultgrid.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
const QString kGrids = QStringLiteral("ADOQuery_balance");
const QString kGoods = QStringLiteral("ADOQuery_merchandise");
const QString kSystem = QStringLiteral("系统提示");

// The grid list: one row per leased grid with goods, for the merchant the
// condition names (one bound value), or for everyone.
QString gridListSql(const QString& condition)
{
    // client is joined so that the condition can name client.id or client."name". The condition
    // becomes part of the SQL text, so a value belongs in a bound parameter, not in it. The grid
    // number must stay the first column, because gridRowClicked reads it there.
    return QStringLiteral("SELECT hire.grid_id AS \"铺位编号\", sum(merchandise.sale) AS \"销售量\","
                          " sum(merchandise.\"sum\") AS \"销售额\", sum(merchandise.allsum) AS \"已结帐款\","
                          " sum(merchandise.storage) AS \"库存量\" FROM hire, merchandise, gm, client"
                          " WHERE hire.grid_id = gm.grid_id AND hire.client_id = client.id"
                          " AND gm.merchandise_id = merchandise.id AND %1 GROUP BY hire.grid_id ORDER BY hire.grid_id")
        .arg(condition);
}
// Used after a lease has ended, when no merchant is chosen any more.
const QString kEveryGrid = gridListSql(QStringLiteral("1 = 1"));

// Pads to at least five digits: 3 becomes "00003", the length at which lookUpNumber looks for the
// merchant. A longer number is not cut.
QString fiveDigits(qint64 n) { return QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')); }

Db& db() { return TForm_DM::instance()->db(); }
} // namespace

TForm_balance::TForm_balance(QWidget* parent) : ShopWindow(parent)
{
    setObjectName(QStringLiteral("TForm_balance"));
    setWindowTitle(QStringLiteral("结帐、退租"));
    buildControls();
    resize(QSize(760, 560));
}

void TForm_balance::buildControls()
{
    GroupBox5 = new QGroupBox(QStringLiteral(" 商家及铺位信息确认"), this);
    GroupBox5->setObjectName(QStringLiteral("GroupBox5"));
    auto* box = new QGridLayout(GroupBox5);
    Edit9 = Form::field<QLineEdit>(box, "Edit9", QStringLiteral("商家编号:"));
    Edit10 = Form::field<QLineEdit>(box, "Edit10", QStringLiteral("商家姓名:"));
    Edit12 = Form::field<QLineEdit>(box, "Edit12", QStringLiteral("铺位编号:"));
    CheckBox1 = new QCheckBox(QStringLiteral(" 租金是否已付"), GroupBox5);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setAccessibleName(CheckBox1->text());
    // Shows the stored state of the rent; the user cannot change it here.
    CheckBox1->setEnabled(false);
    box->addWidget(CheckBox1, box->rowCount(), 1);

    TForm_DM& dm = *TForm_DM::instance();
    DBGrid1 = new ResultGrid(this, "DBGrid1", dm, kGrids);
    DBGrid1->setAccessibleName(QStringLiteral("格子清单:"));
    // The first text of each pair must match a column alias in gridListSql.
    DBGrid1->setColumns({{QStringLiteral("铺位编号"), QStringLiteral("铺位编号")},
                         {QStringLiteral("销售量"), QStringLiteral("销售量")},
                         {QStringLiteral("销售额"), QStringLiteral("销售额"), true},
                         {QStringLiteral("库存量"), QStringLiteral("库存量")},
                         {QStringLiteral("已结帐款"), QStringLiteral("已结帐款"), true}});
    DBGrid2 = new ResultGrid(this, "DBGrid2", dm, kGoods);
    DBGrid2->setAccessibleName(QStringLiteral("商品清单:"));
    // These first texts are column names of merchandise, which loadGoods selects with *.
    DBGrid2->setColumns({{QStringLiteral("id"), QStringLiteral("商品编号")},
                         {QStringLiteral("name"), QStringLiteral("商品名称")},
                         {QStringLiteral("sale"), QStringLiteral("销售量")},
                         {QStringLiteral("sum"), QStringLiteral("销售金额"), true},
                         {QStringLiteral("storage"), QStringLiteral("库存量")}});

    BitBtn3 = Form::button(this, "BitBtn3", QStringLiteral("结帐"));
    BitBtn1 = Form::button(this, "BitBtn1", QStringLiteral("结帐并退租"));
    BitBtn2 = Form::button(this, "BitBtn2", QStringLiteral("退    出"));
    auto* buttons = Form::buttonRow({BitBtn3, BitBtn1, BitBtn2});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox5);
    layout->addWidget(new QLabel(QStringLiteral("格子清单:"), this));
    layout->addWidget(DBGrid1);
    layout->addWidget(new QLabel(QStringLiteral("商品清单:"), this));
    layout->addWidget(DBGrid2);
    layout->addLayout(buttons);

    // Number and grid boxes react to each change of text, typed or set from code, and wait for a
    // full length. A name has no fixed length, so it is looked up when its box loses the focus;
    // setting it from code starts nothing.
    connect(Edit9, &QLineEdit::textChanged, this, &TForm_balance::lookUpNumber);
    Edit10->installEventFilter(this);
    connect(Edit12, &QLineEdit::textChanged, this, &TForm_balance::lookUpGrid);
    connect(DBGrid1, &QAbstractItemView::clicked, this, &TForm_balance::gridRowClicked);
    connect(DBGrid1, &ResultGrid::printRequested, this, &TForm_balance::printGrids);
    connect(DBGrid2, &ResultGrid::printRequested, this, &TForm_balance::printGoods);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm_balance::bitBtn3Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm_balance::bitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::close);
}

bool TForm_balance::eventFilter(QObject* watched, QEvent* event)
{
    // The event is still passed on below, so the box gets its normal focus handling.
    if (watched == Edit10 && event->type() == QEvent::FocusOut)
        lookUpName();
    return ShopWindow::eventFilter(watched, event);
}

void TForm_balance::formShow()
{
    TForm_DM::instance()->dataset(kGrids).close();
    TForm_DM::instance()->dataset(kGoods).close();
    DBGrid1->refresh();
    DBGrid2->refresh();
    // Reset before the boxes are emptied. If it stayed set, a half-typed number such as "12" would
    // load the grids of merchant 12 at once.
    m_reload = false;
    Edit9->clear();
    Edit10->clear();
    Edit12->clear();
    CheckBox1->setChecked(false);
    Edit9->setFocus();
}

// Runs a grid list query and shows it. On failure m_reload keeps its value, so a pending reload is
// tried again at the next change of the merchant number.
bool TForm_balance::loadGrids(const QString& sql, const QVariantList& params)
{
    Dataset& grids = TForm_DM::instance()->dataset(kGrids);
    try {
        grids.setSql(sql, params);
        grids.open(db());
    } catch (const DbError&) {
        MerchantBoxes::lookupFailed();
        return false;
    }
    DBGrid1->refresh();
    m_reload = false;
    return true;
}

// Finds the goods by the grid's number range, not through gm as the grid list does. The same range
// is what settle and endLease work on.
void TForm_balance::loadGoods(qint64 grid)
{
    Dataset& goods = TForm_DM::instance()->dataset(kGoods);
    const auto [first, last] = Ids::goodsOfGrid(grid);
    Dialogs::guarded([&] {
        goods.setSql(QStringLiteral("SELECT * FROM merchandise WHERE id BETWEEN ? AND ? ORDER BY id"), {first, last});
        goods.open(db());
    });
    DBGrid2->refresh();
}

void TForm_balance::lookUpNumber()
{
    const QString text = Edit9->text();
    // Five characters are taken as a complete number. Other lengths go on only if m_reload was
    // already set, so typing the first four digits normally loads nothing.
    if (text.size() == 5) {
        const std::optional<HireRules::MerchantInfo> m = MerchantBoxes::typedMerchant(db(), Edit9);
        if (!m)
            return;
        Edit10->setText(m->name);
        m_reload = true;
    }
    if (!m_reload)
        return;
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    // Success clears m_reload, so the next keystroke does not query again.
    if (ok)
        loadGrids(gridListSql(QStringLiteral("client.id = ?")), {number});
}

// Checks the name and fills in the number. Setting Edit9 runs lookUpNumber at once if the text
// changes, and that loads the grids by number; m_reload is therefore set again afterwards, and the
// list is loaded by name.
void TForm_balance::lookUpName()
{
    const QString name = Edit10->text();
    if (!name.isEmpty()) {
        std::optional<HireRules::MerchantInfo> m;
        try {
            m = HireRules::merchantByName(db(), name);
        } catch (const DbError&) {
            return Dialogs::get().info(QStringLiteral("打开数据表失败！"));
        }
        if (!m) {
            Dialogs::get().info(QStringLiteral("输入的商家不存在,请确认后再输入，或者选用其他的方式"));
            Edit10->setFocus();
            return;
        }
        Edit9->setText(fiveDigits(m->id));
        m_reload = true;
    }
    // Reached with an empty name too, which loads nothing unless a reload is still pending.
    if (!m_reload)
        return;
    if (!loadGrids(gridListSql(QStringLiteral("client.\"name\" = ?")), {name}))
        return;
    // The grid and goods shown before may belong to another merchant. Clearing Edit12 calls
    // lookUpGrid, which returns because of the length.
    Edit12->clear();
    CheckBox1->setChecked(false);
    TForm_DM::instance()->dataset(kGoods).close();
    DBGrid2->refresh();
}

void TForm_balance::lookUpGrid()
{
    const QString text = Edit12->text();
    // Grid numbers are looked up at exactly four characters, so shorter input gives no message
    // while the user is typing.
    if (text.size() != 4)
        return;
    bool ok = false;
    const qint64 grid = text.toLongLong(&ok);
    std::optional<LeaseRules::LeaseState> lease;
    try {
        // Four characters that are not a number leave the lease empty and get the same message as
        // a grid that is not leased.
        if (ok)
            lease = LeaseRules::leaseOf(db(), grid);
    } catch (const DbError&) {
        return Dialogs::get().info(QStringLiteral("打开数据表失败！"));
    }
    if (!lease) {
        Dialogs::get().info(QStringLiteral("输入的编号不存在,或者该铺位未出租"));
        Edit12->clear();
        Edit12->setFocus();
        return;
    }
    // Must come before setText, whose signal runs lookUpNumber immediately. A merchant number of
    // six digits skips the five-character lookup there and loads its grids only because of this
    // flag.
    m_reload = true;
    Edit9->setText(fiveDigits(lease->merchant));
    CheckBox1->setChecked(lease->paid);
    loadGoods(grid);
}

void TForm_balance::gridRowClicked(const QModelIndex& index)
{
    const Dataset& grids = DBGrid1->dataset();
    // The row in the view is translated by rowAt before it is used as an index into the stored
    // rows. The grid number is copied out here because setting Edit12 below can reload this list.
    const int row = grids.rowAt(index.row());
    const QString grid = grids.rows().displayText(row, 0);
    if (grid.isEmpty())
        return;
    // A new four-digit number runs lookUpGrid, which fills the merchant, the check box and the
    // goods. If the box already holds this number no signal comes, so the lease and the goods are
    // also read here.
    Edit12->setText(grid);
    if (const std::optional<LeaseRules::LeaseState> lease = LeaseRules::leaseOf(db(), grid.toLongLong()))
        CheckBox1->setChecked(lease->paid);
    loadGoods(grid.toLongLong());
}

// The window's checks shared by settling and ending, on the stored lease.
bool TForm_balance::readyGrid(qint64* grid)
{
    Dialogs& dialogs = Dialogs::get();
    bool ok = false;
    *grid = Edit12->text().trimmed().toLongLong(&ok);
    if (!ok) {
        dialogs.info(QStringLiteral("请选择你要退租的铺位，或者填写铺位编号！"));
        Edit12->setFocus();
        return false;
    }
    // A database error here is left to the button handlers, which call this inside their try
    // blocks.
    const std::optional<LeaseRules::LeaseState> lease = LeaseRules::leaseOf(db(), *grid);
    if (!lease) {
        dialogs.info(QStringLiteral("该商家还没有租铺！"));
        return false;
    }
    // Brings the box up to date in case the rent was paid, or the mark withdrawn, since the grid
    // was looked up.
    CheckBox1->setChecked(lease->paid);
    if (!lease->paid) {
        dialogs.info(QStringLiteral("请确认租金是否已经付清，租金付清后再退租！"));
        return false;
    }
    return true;
}

void TForm_balance::bitBtn3Click()
{
    Dialogs& dialogs = Dialogs::get();
    try {
        qint64 grid = 0;
        if (!readyGrid(&grid) || !dialogs.question(kSystem, QStringLiteral("确定要对该铺位进行结帐?")))
            return;
        // The lease can change while the question is open, so the result is checked again although
        // readyGrid has passed.
        const LeaseRules::Result r = LeaseRules::settle(db(), grid);
        if (r == LeaseRules::Result::Unpaid)
            return dialogs.info(QStringLiteral("请确认租金是否已经付清，租金付清后再退租！"));
        if (r == LeaseRules::Result::NoSuchLease)
            return dialogs.info(QStringLiteral("该商家还没有租铺！"));
        // Shows the goods with their sale and sum counters back at 0.
        loadGoods(grid);
        Dataset& grids = TForm_DM::instance()->dataset(kGrids);
        // Runs the list's present query again, so the chosen merchant stays; a list that was never
        // opened is left alone.
        if (grids.isOpen()) {
            grids.open(db());
            DBGrid1->refresh();
        }
        dialogs.info(QStringLiteral("结帐成功！"));
    } catch (const DbError& e) {
        dialogs.engineError(e.text());
    }
}

void TForm_balance::bitBtn1Click()
{
    Dialogs& dialogs = Dialogs::get();
    try {
        qint64 grid = 0;
        if (!readyGrid(&grid))
            return;
        // This amount is shown to the user and then handed to endLease, which compares it with the
        // stored sum under a row lock. If 120.00 was confirmed and a sale of 30.00 came in
        // meanwhile, endLease finds 150.00 and deletes nothing.
        const Money unsettled = LeaseRules::unsettledAmount(db(), grid);
        QString question = QStringLiteral("确定要退租，并且删除该铺位内的所有商品吗?");
        // A negative amount, from returns, brings the warning as well.
        if (unsettled != Money())
            question = QStringLiteral("该铺位的商品还有未结帐的销售额 %1 元，退租后将一并删除。").arg(unsettled.text()) + question;
        if (!dialogs.question(kSystem, question))
            return;
        switch (LeaseRules::endLease(db(), grid, unsettled)) {
        case LeaseRules::Result::Done:
            break;
        case LeaseRules::Result::ChangedMeanwhile:
            // Shows the new sale. The boxes keep their content, so another click reads the new
            // amount and asks again.
            loadGoods(grid);
            return dialogs.info(QStringLiteral("该铺位刚刚又有商品售出，未结帐的销售额已改变，请重新确认后再退租！"));
        case LeaseRules::Result::Unpaid:
            return dialogs.info(QStringLiteral("请确认租金是否已经付清，租金付清后再退租！"));
        // NoSuchLease, for example when another terminal ended the lease while the question was
        // open.
        default:
            return dialogs.info(QStringLiteral("该商家还没有租铺！"));
        }
        {
            // Keeps the emptied number boxes from starting lookups. Edit10 needs no blocker, as
            // its lookup waits for the loss of focus.
            const QSignalBlocker b9(Edit9), b12(Edit12);
            Edit9->clear();
            Edit10->clear();
            Edit12->clear();
        }
        CheckBox1->setChecked(false);
        // The goods listed here have just been deleted.
        TForm_DM::instance()->dataset(kGoods).close();
        DBGrid2->refresh();
        dialogs.info(QStringLiteral("操作成功！"));
        // The lease has already ended for good at this point; if this reload fails, the user gets
        // the lookup message and the old list stays.
        loadGrids(kEveryGrid, {});
    } catch (const DbError& e) {
        dialogs.engineError(e.text());
    }
}

void TForm_balance::printGrids()
{
    ReportOptions options;
    // Prints the rows in the order the list shows them.
    options.order = DBGrid1->dataset().orderedRows();
    Reports::preview(QStringLiteral("Tform_balancerep1"), *TForm_DM::instance(), options, this);
}

void TForm_balance::printGoods()
{
    ReportOptions options;
    // The goods rows are handed over without their grid, so the report gets its number from the
    // box.
    options.values.insert(ReportSlot::Subject, Edit12->text());
    options.order = DBGrid2->dataset().orderedRows();
    Reports::preview(QStringLiteral("Tform_balancerep2"), *TForm_DM::instance(), options, this);
}
