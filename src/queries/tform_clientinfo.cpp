/*
 * Runs the combined query window over merchants, leases and goods, with one grid and one shared
 * dataset for each. Choosing a table replaces the condition strip by one made for it, and a search
 * refreshes the grid bound to the same dataset. A click in one grid runs a related query that
 * refills one or both of the others. Full loads go through load(), which refreshes the three grids
 * together and keeps a repeated failure from raising endless messages; showing, activating and
 * hiding the window all lead there.
 */
#include "queries/tform_clientinfo.h"
#include "data/identifiers.h"
#include "data/tform_dm.h"
#include "lists/conditionstrip.h"
#include "queries/goodsfields.h"
#include "lists/report.h"
#include "lists/resultgrid.h"
#include "ui/dialogs.h"
#include "ui/enterkey.h"
#include "ui/formcontrols.h"
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QHideEvent>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
using Cond::Kind;
const QString kClient = QStringLiteral("ADOQuery_client");
const QString kHire = QStringLiteral("ADOQuery_hire");
const QString kGoods = QStringLiteral("ADOQuery_merchandise");
const QString kLoadFailed = QStringLiteral("数据表打开失败，请与管理员联系！");

// The labels hold Chinese text and are read as UTF-8; the column names are plain ASCII.
Cond::Field f(const char* label, const char* column, Kind kind)
{
    return {QString::fromUtf8(label), QString::fromLatin1(column), kind};
}

// The three tables' field lists, datasets, statements and messages.
struct Table {
    // order is kept apart from base because a condition has to come between them; a value for it
    // begins with a space so that it can be appended.
    QString name, dataset, base, order, noResult;
    QList<Cond::Field> fields;
};

const QList<Table>& tables()
{
    // Made on first use, so goodsFields() is not called while the program's static objects are
    // still being set up. The position in this list is also the index in ComboBox5 and the
    // argument of makeStrip(), so a new table belongs in one place only.
    static const QList<Table> t = {
        {QStringLiteral("商家信息表"), kClient, QStringLiteral("SELECT * FROM client"), {}, QStringLiteral("没有满足条件的商家！"),
         {f("商家编号", "id", Kind::Number), f("商家姓名", "name", Kind::Text), f("身份证号", "IDcard", Kind::Text),
          f("电话", "tel", Kind::Text), f("手机", "mobile", Kind::Text), f("地址", "address", Kind::Text),
          f("邮政编码", "postalcode", Kind::Text)}},
        {QStringLiteral("商家铺位表"), kHire, QStringLiteral("SELECT * FROM hire"), {}, QStringLiteral("没有满足条件的租铺信息！"),
         {f("铺位编号", "grid_id", Kind::Number), f("商家编号", "client_id", Kind::Number), f("租金", "rent", Kind::Number),
          f("租金已付", "payed", Kind::Text), f("开始日期", "in_date", Kind::Date), f("办理日期", "do_date", Kind::Date),
          f("到期日期", "out_date", Kind::Date)}},
        {QStringLiteral("商品信息表"), kGoods, QStringLiteral("SELECT * FROM merchandise"), QStringLiteral(" ORDER BY id"),
         QStringLiteral("没有满足条件的商品信息！"),
         Cond::goodsFields()},
    };
    return t;
}

const QString kAllClients = QStringLiteral("SELECT * FROM client");
const QString kAllLeases = QStringLiteral("SELECT * FROM hire");
const QString kAllGoods = QStringLiteral("SELECT * FROM merchandise ORDER BY id");
} // namespace

TForm_clientinfo::TForm_clientinfo(QWidget* parent) : ShopWindow(parent), m_dm(*TForm_DM::instance())
{
    setObjectName(QStringLiteral("TForm_clientinfo"));
    setWindowTitle(QStringLiteral("综合信息查询"));
    buildControls();
}

// ft is a flat list of pairs, column name and then caption. The captions also decide the
// formatting, so renaming one here can change how its values are shown.
ResultGrid* TForm_clientinfo::makeGrid(const char* name, const QString& dataset, const QStringList& ft,
                                       const QString& subject)
{
    auto* g = new ResultGrid(this, name, m_dm, dataset);
    QList<DatasetModel::Column> columns;
    // Merchant numbers with their five digits, amounts with two decimals.
    const QStringList money = {QStringLiteral("租金"), QStringLiteral("单价"), QStringLiteral("本期销售额"),
                               QStringLiteral("总销售额")};
    // Each step takes one pair: with "id", "商家编号" the column is id, the money flag is false and
    // the merchant-number flag is true. The bound i + 1 keeps an unpaired last entry from being
    // read past the end.
    for (int i = 0; i + 1 < ft.size(); i += 2)
        columns.append({ft[i], ft[i + 1], money.contains(ft[i + 1]), ft[i + 1] == QStringLiteral("商家编号")});
    g->setColumns(columns);
    g->setExportSubject(subject);
    QFont bold = g->horizontalHeader()->font();
    bold.setBold(true);
    g->horizontalHeader()->setFont(bold);
    return g;
}

void TForm_clientinfo::buildControls()
{
    auto* top = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("查询条件"), this);
    box->setObjectName(QStringLiteral("GroupBox1"));
    auto* b = new QHBoxLayout(box);
    ComboBox5 = new QComboBox(box);
    ComboBox5->setObjectName(QStringLiteral("ComboBox5"));
    ComboBox5->setAccessibleName(QStringLiteral("数据表"));
    for (const Table& t : tables())
        ComboBox5->addItem(t.name);
    // The first item added becomes current by itself; this undoes it. The signal is not connected
    // yet, so the first strip is made by the explicit makeStrip(-1) below.
    ComboBox5->setCurrentIndex(-1);
    b->addWidget(ComboBox5);
    m_stripHolder = new QVBoxLayout;
    b->addLayout(m_stripHolder, 1);
    top->addWidget(box);
    // Runs before the grids exist. That works because makeStrip() touches them only inside the
    // handler of a finished search.
    makeStrip(-1);

    auto* buttons = new QHBoxLayout;
    BitBtn2 = Form::button(this, "BitBtn2", QStringLiteral("显示所有"));
    BitBtn3 = Form::button(this, "BitBtn3", QStringLiteral("重   填"));
    BitBtn4 = Form::button(this, "BitBtn4", QStringLiteral("退   出"));
    buttons->addStretch(1);
    for (QPushButton* p : {BitBtn2, BitBtn3, BitBtn4})
        buttons->addWidget(p);
    top->addLayout(buttons);

    DBGrid1 = makeGrid("DBGrid1", kClient,
                       {"id", "商家编号", "name", "姓名", "IDcard", "身份证号", "tel", "电话号码", "mobile", "手机号码",
                        "address", "地址", "postalcode", "邮政编码"},
                       QStringLiteral("商家信息"));
    DBGrid2 = makeGrid("DBGrid2", kHire,
                       {"grid_id", "铺位编号", "client_id", "商家编号", "rent", "租金", "payed", "租金已付", "do_date",
                        "办理日期", "in_date", "开始日期", "out_date", "到期日期"},
                       QStringLiteral("租铺信息"));
    DBGrid3 = makeGrid("DBGrid3", kGoods,
                       {"id", "商品编号", "name", "名称", "type", "类型", "unit", "单位", "price", "单价", "storage",
                        "库存量", "sale", "本期销量", "sum", "本期销售额", "allsale", "总销售量", "allsum", "总销售额",
                        "alarm", "补货警告"},
                       QStringLiteral("商品信息"));
    for (ResultGrid* g : {DBGrid1, DBGrid2, DBGrid3})
        top->addWidget(g, 1);

    connect(ComboBox5, &QComboBox::currentIndexChanged, this, [this](int i) { makeStrip(i); });
    // m_strip is read when Enter is pressed, not when this is connected, so the focus goes to the
    // strip in place at that moment.
    onEnter(ComboBox5, [this] { m_strip->fieldBox(0)->setFocus(); });
    connect(BitBtn2, &QPushButton::clicked, this, &TForm_clientinfo::loadAll);
    // Clears the conditions first and then brings back all rows, including those narrowed by
    // clicks in the grids.
    connect(BitBtn3, &QPushButton::clicked, this, [this] {
        refill();
        loadAll();
    });
    connect(BitBtn4, &QPushButton::clicked, this, [this] {
        refill();
        close();
    });
    connect(DBGrid1, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) { merchantClicked(i.row()); });
    connect(DBGrid2, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) { leaseClicked(i.row()); });
    connect(DBGrid3, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) { goodsClicked(i.row()); });
    // The three handlers below hold copies of this local lambda, so they stay valid after
    // buildControls() returns.
    const auto printer = [this](const QString& layout) { Reports::preview(layout, m_dm, {}, this); };
    connect(DBGrid1, &ResultGrid::printRequested, this, [printer] { printer(QStringLiteral("TForm_clientupdaterep")); });
    connect(DBGrid2, &ResultGrid::printRequested, this, [printer] { printer(QStringLiteral("TForm_updategoodsrep1")); });
    connect(DBGrid3, &ResultGrid::printRequested, this, [printer] { printer(QStringLiteral("TForm_updategoodsrep2")); });
    resize(1000, 700);
}

// The strip of the chosen table (none: the query button does nothing). The
// mode and the boxes' names carry over, so the window reads as one strip.
void TForm_clientinfo::makeStrip(int table)
{
    // Read before the old strip is deleted below, and given to the new one after it is built.
    const bool two = m_strip && m_strip->twoConditions();
    ConditionStrip::Setup s;
    if (table >= 0 && table < tables().size()) {
        const Table& t = tables()[table];
        s.dataset = t.dataset;
        s.fields = t.fields;
        s.base = t.base;
        s.order = t.order;
        s.noResult = t.noResult;
    } else {
        // A strip needs some dataset even when no table is chosen. Its own check answers false for
        // both rows, so no statement is run on the merchants.
        s.dataset = kClient;
        s.checks = ConditionStrip::Checks::Own;
        s.ownCheck = [](int) { return false; };
    }
    s.operators = {QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<"), QStringLiteral("<="),
                   QStringLiteral(">="), QStringLiteral("<>"), QStringLiteral("between"), QString()};
    s.twoConditions = true;
    s.keyboardFlow = true;
    s.operatorFocusesValue1 = true;
    s.failure = QStringLiteral("查找失败!");
    // Deleted at once, which also takes it out of the layout and drops its connections. For that
    // reason makeStrip() must not be called from a signal of the strip itself.
    delete m_strip;
    m_strip = new ConditionStrip(this, m_dm, s);
    for (QRadioButton* r : m_strip->findChildren<QRadioButton*>())
        r->setStyleSheet(QStringLiteral("color: purple;"));
    m_strip->setTwoConditions(two);
    m_stripHolder->addWidget(m_strip);
    // The handler outlives the local setup, so it captures a copy of the name.
    const QString dataset = s.dataset;
    // Grids are matched by the address of their dataset, so a search on leases refreshes DBGrid2
    // and leaves the other two alone.
    connect(m_strip, &ConditionStrip::ran, this, [this, dataset] {
        for (ResultGrid* g : {DBGrid1, DBGrid2, DBGrid3})
            if (&g->dataset() == &m_dm.dataset(dataset))
                g->refresh();
    });
}

void TForm_clientinfo::refill()
{
    ComboBox5->setCurrentIndex(-1); // a new, empty strip
    // A new strip takes over the mode of the one before it, so two-condition mode has to be
    // switched off separately.
    m_strip->setTwoConditions(false);
}

// Opens the statements in order. A failure on activation is reported only
// when the last load worked: closing the message activates the window again,
// which must not bring the message back for ever.
bool TForm_clientinfo::load(const QList<QPair<QString, QString>>& statements, bool always)
{
    try {
        Db& db = m_dm.db();
        // The first statement that throws ends the loop: later ones are not opened and the grids
        // are not refreshed.
        for (const auto& [dataset, sql] : statements) {
            Dataset& d = m_dm.dataset(dataset);
            d.setSql(sql);
            d.open(db);
        }
    } catch (const DbError&) {
        // With always false, the first failure finds m_loadFailed false and is reported; the
        // activation after the message finds it true and stays silent. With always true the
        // message comes each time.
        const bool report = always || !m_loadFailed;
        // Has to be set before the message is shown, because closing the message can re-enter
        // load() through event().
        m_loadFailed = true;
        if (report)
            Dialogs::get().info(kLoadFailed);
        return false;
    }
    // A load that works arms the message again for the next failure.
    m_loadFailed = false;
    for (ResultGrid* g : {DBGrid1, DBGrid2, DBGrid3})
        g->refresh();
    return true;
}

bool TForm_clientinfo::loadAll()
{
    return load({{kClient, kAllClients}, {kHire, kAllLeases}, {kGoods, kAllGoods}});
}

// On activation the merchants and goods come back in full; the shared grid
// and sale-line datasets get their full statements, the sale lines unread.
bool TForm_clientinfo::loadActive()
{
    // The leases are left out, so those found by a click on a merchant or on goods stay in their
    // grid when the window is activated again.
    if (!load({{kClient, kAllClients}, {kGoods, kAllGoods}, {QStringLiteral("ADOQuery_grid"), QStringLiteral("SELECT * FROM grid")}},
              false))
        return false;
    Dataset& lines = m_dm.dataset(QStringLiteral("ADOQuery_list"));
    // Closed with the new statement set but not run; whoever needs the sale lines next must open
    // the dataset and then gets all of them.
    lines.close();
    lines.setSql(QStringLiteral("SELECT * FROM list"));
    return true;
}

void TForm_clientinfo::formShow()
{
    // The strip is emptied before loading, so the full lists never stand beside an old condition.
    refill();
    loadAll();
}

bool TForm_clientinfo::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        loadActive();
    return ShopWindow::event(e);
}

void TForm_clientinfo::hideEvent(QHideEvent* event)
{
    ShopWindow::hideEvent(event);
    // Minimising hides the window spontaneously and must not discard the user's conditions.
    if (event->spontaneous())
        return;
    // These boxes are cleared by hand because setting ComboBox5 to -1 makes a new strip only if a
    // table was chosen; with the index already at -1 no change is signalled and the present strip
    // stays.
    m_strip->fieldBox(0)->setCurrentIndex(-1);
    m_strip->operatorBox(0)->setCurrentIndex(-1);
    m_strip->value1(0)->clear();
    ComboBox5->setCurrentIndex(-1);
    // Returns the shared datasets to their full rows, so that a search or a click made here does
    // not narrow them for another window.
    loadAll();
}

// Gives one dataset a new statement and refreshes just the grids bound to it, which is how the
// grid that was clicked keeps its rows. The values in params are bound to the question marks in
// order.
void TForm_clientinfo::openRelated(const QString& dataset, const QString& sql, const QVariantList& params)
{
    Dataset& d = m_dm.dataset(dataset);
    Dialogs::guarded([&] {
        d.setSql(sql, params);
        d.open(m_dm.db());
    });
    for (ResultGrid* g : {DBGrid1, DBGrid2, DBGrid3})
        if (&g->dataset() == &d)
            g->refresh();
}

void TForm_clientinfo::merchantClicked(int viewRow)
{
    const Dataset& d = m_dm.dataset(kClient);
    // A row outside the dataset, such as -1 from an invalid index, is ignored.
    if (viewRow < 0 || viewRow >= d.rowCount())
        return;
    // rowAt() turns the row on screen into the row of the result, so the right merchant is found
    // under a different display order as well.
    const QVariant id = d.rows().value(d.rowAt(viewRow), QStringLiteral("id"));
    if (!id.isNull())
        openRelated(kHire, QStringLiteral("SELECT * FROM hire WHERE client_id = ?"), {id});
}

void TForm_clientinfo::leaseClicked(int viewRow)
{
    const Dataset& d = m_dm.dataset(kHire);
    if (viewRow < 0 || viewRow >= d.rowCount())
        return;
    const int row = d.rowAt(viewRow);
    const QVariant merchant = d.rows().value(row, QStringLiteral("client_id"));
    // Checked before either query, so a lease without a merchant leaves both other grids as they
    // are.
    if (merchant.isNull())
        return;
    // Goods carry no grid column in this query; the grid is part of their number, so its goods
    // form one range of numbers. Both ends belong to it, as BETWEEN includes its limits.
    const auto [first, last] = Ids::goodsOfGrid(d.rows().integer(row, QStringLiteral("grid_id")));
    openRelated(kGoods, QStringLiteral("SELECT * FROM merchandise WHERE id BETWEEN ? AND ? ORDER BY id"), {first, last});
    // The leases are not reopened by either call, so the clicked row stays and further leases can
    // be clicked one after another.
    openRelated(kClient, QStringLiteral("SELECT * FROM client WHERE id = ?"), {merchant});
}

// A piece of goods lies in grid number / 1000, five-digit grids included.
void TForm_clientinfo::goodsClicked(int viewRow)
{
    const Dataset& d = m_dm.dataset(kGoods);
    if (viewRow < 0 || viewRow >= d.rowCount())
        return;
    const QVariant id = d.rows().value(d.rowAt(viewRow), QStringLiteral("id"));
    // Goods 12034 lead to grid 12 (12034 / 1000) and so to the leases of that grid. The merchants'
    // grid is not changed; a click on the lease found goes on to the merchant.
    if (!id.isNull())
        openRelated(kHire, QStringLiteral("SELECT * FROM hire WHERE grid_id = ?"), {Ids::gridOfMerchandise(id.toLongLong())});
}
