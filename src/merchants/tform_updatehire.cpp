/*
 * Runs the lease window: three tabs change, renew or move a lease, above a list of leases from the
 * shared dataset. Text arriving in a grid box, typed or set by code, looks up that grid's lease
 * and fills its tab; the merchant number filled in then runs lookUpMerchant, which copies it to
 * the other tabs and narrows the list. Clicking a row starts the same chain from the list. The
 * three action buttons check the boxes, ask for confirmation, call LeaseRules and pass its result
 * to showResult. After a success the list is read again. Because the boxes trigger each other
 * through textChanged, the order of assignments and the signal blockers matter.
 */
#include "merchants/tform_updatehire.h"
#include "data/gridstate.h"
#include "data/writeonce.h"
#include "data/money.h"
#include "data/tform_dm.h"
#include "merchants/hirerules.h"
#include "merchants/merchantboxes.h"
#include "lists/report.h"
#include "lists/resultgrid.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// The list widget and the queries below use this same dataset name, so a statement opened on the
// dataset is what DBGrid1 shows after refresh().
const QString kLeases = QStringLiteral("ADOQuery_hire");
const QString kSystem = QStringLiteral("系统提示");
const QString kNoLease = QStringLiteral("铺位不存在或者未出租！");
const QString kNotFound = QStringLiteral("没有找到要修改的记录!");

Db& db() { return TForm_DM::instance()->db(); }
// Pads with zeros to five characters: 42 becomes "00042", while a longer number keeps all its
// digits. The width matters because lookUpMerchant searches only when the text has exactly five
// characters.
QString fiveDigits(qint64 n) { return QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')); }

QDateEdit* datePicker(QGridLayout* grid, const char* name, const QString& label)
{
    auto* d = Form::field<QDateEdit>(grid, name, label);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

QCheckBox* paidBox(QGridLayout* grid, const char* name)
{
    // The grid must already be installed on a widget, since the box takes that widget as its
    // parent; group() sees to this.
    auto* c = new QCheckBox(QStringLiteral(" 租金是否已付"), grid->parentWidget());
    c->setObjectName(QString::fromLatin1(name));
    c->setAccessibleName(c->text());
    // rowCount() is one past the last row, so the box gets a row of its own below the fields added
    // so far. Call order therefore decides the layout.
    grid->addWidget(c, grid->rowCount(), 1);
    return c;
}

// Returns the box and hands its layout back through the grid argument. The layout belongs to the
// box, so callers use the pointer only to add fields.
QGroupBox* group(QWidget* parent, const char* name, const QString& caption, QGridLayout** grid)
{
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(QString::fromLatin1(name));
    *grid = new QGridLayout(g);
    return g;
}

// A tab page: two groups side by side and the tab's two buttons.
QWidget* page(QTabWidget* tabs, const char* name, const QString& caption, QGroupBox* a, QGroupBox* b,
              QPushButton* ok, QPushButton* quit)
{
    // Created without a parent; addTab() below makes the tab widget its owner.
    auto* p = new QWidget;
    p->setObjectName(QString::fromLatin1(name));
    auto* row = new QHBoxLayout;
    row->addWidget(a);
    row->addWidget(b);
    auto* buttons = Form::buttonRow({ok, quit});
    auto* v = new QVBoxLayout(p);
    v->addLayout(row);
    v->addLayout(buttons);
    tabs->addTab(p, caption);
    // The buttons were made on the form. As children of the page they show and hide with their
    // tab.
    ok->setParent(p);
    quit->setParent(p);
    return p;
}
} // namespace

TForm_updatehire::TForm_updatehire(QWidget* parent) : ShopWindow(parent)
{
    setObjectName(QStringLiteral("TForm_updatehire"));
    setWindowTitle(QStringLiteral("商家铺位维护"));
    // The tab widget has to exist before the three build calls, because page() adds to it. Their
    // order fixes the tab indexes, and formShow counts on the change tab being index 0.
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    buildChangeTab();
    buildRenewTab();
    buildMoveTab();

    DBGrid1 = new ResultGrid(this, "DBGrid1", *TForm_DM::instance(), kLeases);
    DBGrid1->setColumns({{QStringLiteral("grid_id"), QStringLiteral("铺位编号")},
                         DatasetModel::Column::merchantNumber(QStringLiteral("client_id"), QStringLiteral("商家编号")),
                         {QStringLiteral("rent"), QStringLiteral("租金"), true},
                         {QStringLiteral("payed"), QStringLiteral("租金已付")},
                         {QStringLiteral("in_date"), QStringLiteral("开始日期")},
                         {QStringLiteral("out_date"), QStringLiteral("到期日期")}});
    DBGrid1->setExportSubject(QStringLiteral("租铺信息"));
    connect(DBGrid1, &QAbstractItemView::clicked, this, &TForm_updatehire::rowClicked);
    // The report is given the row order of the list, so sorting there carries over to the print
    // preview.
    connect(DBGrid1, &ResultGrid::printRequested, this, [this] {
        ReportOptions options;
        options.order = DBGrid1->dataset().orderedRows();
        Reports::preview(QStringLiteral("TForm_updategoodsrep1"), *TForm_DM::instance(), options, this);
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addWidget(DBGrid1);
    resize(QSize(760, 600));
}

// Builds the tab whose boxes describe one stored lease. Edit3 names the grid, and lookUpChange
// fills the rest from it.
void TForm_updatehire::buildChangeTab()
{
    QGridLayout *a, *b;
    QGroupBox* g1 = group(this, "GroupBox1", QStringLiteral(" 商家及铺位信息确认"), &a);
    Edit1 = Form::field<QLineEdit>(a, "Edit1", QStringLiteral("商家编号:"));
    Edit2 = Form::field<QLineEdit>(a, "Edit2", QStringLiteral("商家姓名:"));
    Edit3 = Form::field<QLineEdit>(a, "Edit3", QStringLiteral("铺位编号:"));
    Form::markRequired(Edit3);
    QGroupBox* g2 = group(this, "GroupBox2", QStringLiteral("租铺信息"), &b);
    Edit4 = Form::field<QLineEdit>(b, "Edit4", QStringLiteral("应付租金："));
    CheckBox1 = paidBox(b, "CheckBox1");
    DateTimePicker1 = datePicker(b, "DateTimePicker1", QStringLiteral("起租日期:"));
    DateTimePicker2 = datePicker(b, "DateTimePicker2", QStringLiteral("到租日期:"));
    QPushButton* ok = Form::button(this, "BitBtn1", QStringLiteral("修    改"));
    QPushButton* quit = Form::button(this, "BitBtn2", QStringLiteral("退    出"));
    page(PageControl1, "TabSheet1", QStringLiteral("     修   改      "), g1, g2, ok, quit);
    // textChanged also fires when code sets the text, unlike textEdited. The lookups depend on
    // that: lookUpChange fills Edit1, and this connection then brings in the merchant's name and
    // leases.
    connect(Edit1, &QLineEdit::textChanged, this, [this] { lookUpMerchant(Edit1); });
    connect(Edit3, &QLineEdit::textChanged, this, &TForm_updatehire::lookUpChange);
    connect(ok, &QPushButton::clicked, this, &TForm_updatehire::changeClick);
    connect(quit, &QPushButton::clicked, this, &QDialog::close);
}

// This tab has one date, the new end. A renewal leaves out the start, so there is no picker for
// it.
void TForm_updatehire::buildRenewTab()
{
    QGridLayout *a, *b;
    QGroupBox* g3 = group(this, "GroupBox3", QStringLiteral(" 商家及铺位信息确认"), &a);
    Edit5 = Form::field<QLineEdit>(a, "Edit5", QStringLiteral("商家编号:"));
    Edit6 = Form::field<QLineEdit>(a, "Edit6", QStringLiteral("商家姓名:"));
    Edit8 = Form::field<QLineEdit>(a, "Edit8", QStringLiteral("铺位编号:"));
    Form::markRequired(Edit8);
    QGroupBox* g4 = group(this, "GroupBox4", QStringLiteral("租铺信息"), &b);
    Edit7 = Form::field<QLineEdit>(b, "Edit7", QStringLiteral("应付租金："));
    CheckBox2 = paidBox(b, "CheckBox2");
    DateTimePicker4 = datePicker(b, "DateTimePicker4", QStringLiteral("延 期 至:"));
    QPushButton* ok = Form::button(this, "BitBtn4", QStringLiteral("续   租"));
    QPushButton* quit = Form::button(this, "BitBtn3", QStringLiteral("退    出"));
    page(PageControl1, "TabSheet2", QStringLiteral("    续    租    "), g3, g4, ok, quit);
    connect(Edit5, &QLineEdit::textChanged, this, [this] { lookUpMerchant(Edit5); });
    connect(Edit8, &QLineEdit::textChanged, this, &TForm_updatehire::lookUpRenewal);
    connect(ok, &QPushButton::clicked, this, &TForm_updatehire::renewClick);
    connect(quit, &QPushButton::clicked, this, &QDialog::close);
}

// Here Edit15 takes the extra rent for the new grid, not the rent of the lease, so lookUpMove
// leaves it for the user to fill.
void TForm_updatehire::buildMoveTab()
{
    QGridLayout *a, *b;
    QGroupBox* g7 = group(this, "GroupBox7", QStringLiteral(" 商家及铺位信息确认"), &a);
    Edit13 = Form::field<QLineEdit>(a, "Edit13", QStringLiteral("商家编号:"));
    Edit14 = Form::field<QLineEdit>(a, "Edit14", QStringLiteral("商家姓名:"));
    Edit16 = Form::field<QLineEdit>(a, "Edit16", QStringLiteral("原铺位号:"));
    Form::markRequired(Edit16);
    ComboBox1 = Form::gridBox(a, "ComboBox1", QStringLiteral("新铺位号:"));
    QGroupBox* g8 = group(this, "GroupBox8", QStringLiteral("租铺信息"), &b);
    Edit15 = Form::field<QLineEdit>(b, "Edit15", QStringLiteral("应补租金："));
    CheckBox4 = paidBox(b, "CheckBox4");
    DateTimePicker7 = datePicker(b, "DateTimePicker7", QStringLiteral("起租日期:"));
    DateTimePicker8 = datePicker(b, "DateTimePicker8", QStringLiteral("到租日期:"));
    // Both dates are for display: moveClick does not pass them to moveLease.
    DateTimePicker7->setEnabled(false);
    DateTimePicker8->setEnabled(false);
    QPushButton* ok = Form::button(this, "BitBtn7", QStringLiteral("换   铺"));
    QPushButton* quit = Form::button(this, "BitBtn8", QStringLiteral("退    出"));
    page(PageControl1, "TabSheet3", QStringLiteral("    换    铺    "), g7, g8, ok, quit);
    connect(Edit13, &QLineEdit::textChanged, this, [this] { lookUpMerchant(Edit13); });
    connect(Edit16, &QLineEdit::textChanged, this, &TForm_updatehire::lookUpMove);
    connect(ok, &QPushButton::clicked, this, &TForm_updatehire::moveClick);
    connect(quit, &QPushButton::clicked, this, &QDialog::close);
}

// Brings the window back to its starting state, with the change tab in front, the text boxes empty
// and the leases of all merchants listed.
void TForm_updatehire::formShow()
{
    PageControl1->setCurrentIndex(0);
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit13, Edit14, Edit15, Edit16}) {
        // Emptying the boxes must not start the lookups tied to textChanged.
        const QSignalBlocker b(e);
        e->clear();
    }
    for (QDateEdit* d : {DateTimePicker1, DateTimePicker2, DateTimePicker4})
        d->setDate(QDate::currentDate());
    // Without a remembered lease changeClick refuses, so nothing can be changed until a grid has
    // been looked up or a row clicked.
    m_changeFrom.reset();
    Dataset& leases = TForm_DM::instance()->dataset(kLeases);
    try {
        leases.setSql(QStringLiteral("SELECT * FROM hire ORDER BY grid_id"));
        leases.open(db());
    } catch (const DbError&) {
        DBGrid1->refresh();
        return Dialogs::get().info(QStringLiteral("打开数据表出错！"));
    }
    DBGrid1->refresh();
    loadVacantGrids();
}

void TForm_updatehire::changeEvent(QEvent* event)
{
    // Activation also happens when the user returns from another window, where a grid may have
    // been leased or freed, so the vacant grids are read again each time.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        loadVacantGrids();
    ShopWindow::changeEvent(event);
}

void TForm_updatehire::closeEvent(QCloseEvent* event)
{
    // The next opening starts with the full list. Left true, the first digit typed in a merchant
    // box, say "1", would already narrow it to merchant 1.
    m_reload = false;
    ShopWindow::closeEvent(event);
}

// Refills the box of new grids. A failed query gives an empty list and no message; as this runs on
// every activation, closing a message box could activate the window and run the query again.
void TForm_updatehire::loadVacantGrids()
{
    QStringList ids;
    try {
        const ResultSet r = db().query(HireRules::vacantGridsSql(), {GridState::vacant()});
        for (int i = 0; i < r.rowCount(); ++i)
            ids << QString::number(r.integer(i, QStringLiteral("id")));
    } catch (const DbError&) {
    }
    Form::replaceItems(ComboBox1, ids);
}

// Gives an empty name when no merchant has this number.
QString TForm_updatehire::merchantName(qint64 id)
{
    const std::optional<HireRules::MerchantInfo> m = HireRules::merchantByNumber(db(), id);
    return m ? m->name : QString();
}

// Shared by the merchant boxes of all three tabs. A five-character number that is found goes to
// every tab; one that is not found leaves the names and the list as they were.
void TForm_updatehire::lookUpMerchant(QLineEdit* box)
{
    const QString text = box->text();
    if (text.size() == 5) {
        const std::optional<HireRules::MerchantInfo> m = MerchantBoxes::typedMerchant(db(), box);
        if (!m)
            return;
        for (QLineEdit* other : {Edit1, Edit5, Edit13}) {
            // Setting the text would otherwise call this method again for each box. The name boxes
            // below need no blocker, as nothing is connected to them.
            const QSignalBlocker b(other);
            other->setText(text);
        }
        for (QLineEdit* name : {Edit2, Edit6, Edit14})
            name->setText(m->name);
        m_reload = true;
    }
    // Once a merchant has been found, shorter texts filter too. After "00042" is found, deleting
    // the last digit leaves "0004", and the list turns to merchant 4.
    if (m_reload)
        reloadLeases(text);
}

// Lists one merchant's leases. Leading zeros do not matter, "00042" is bound as 42, and an empty
// or non-numeric text leaves the list unchanged.
void TForm_updatehire::reloadLeases(const QString& numberText)
{
    bool ok = false;
    const qint64 number = numberText.trimmed().toLongLong(&ok);
    if (!ok)
        return;
    Dataset& leases = TForm_DM::instance()->dataset(kLeases);
    try {
        leases.setSql(QStringLiteral("SELECT * FROM hire WHERE client_id = ? ORDER BY grid_id"), {number});
        leases.open(db());
    } catch (const DbError&) {
        return MerchantBoxes::lookupFailed();
    }
    DBGrid1->refresh();
}

// Text that is not a number skips the query and gets the same message as a grid without a lease. A
// database error returns early, so the user sees one message, not two. Callers can't tell these
// cases apart and needn't: the user has been told.
std::optional<LeaseRules::LeaseState> TForm_updatehire::leaseInBox(QLineEdit* box)
{
    bool ok = false;
    const qint64 grid = box->text().trimmed().toLongLong(&ok);
    std::optional<LeaseRules::LeaseState> lease;
    try {
        if (ok)
            lease = LeaseRules::leaseOf(db(), grid);
    } catch (const DbError& e) {
        Dialogs::get().engineError(e.text());
        return std::nullopt;
    }
    if (!lease)
        Dialogs::get().info(kNoLease);
    return lease;
}

// Runs at each edit of Edit3 but acts only on four characters, so a half-typed number raises no
// message. The lease read here is kept in m_changeFrom as the state the user starts from.
void TForm_updatehire::lookUpChange()
{
    if (Edit3->text().trimmed().size() != 4)
        return;
    m_changeFrom = leaseInBox(Edit3);
    if (!m_changeFrom) {
        Edit1->clear();
        Edit2->clear();
        Edit4->clear();
        CheckBox1->setChecked(false);
        DateTimePicker1->setDate(QDate::currentDate());
        DateTimePicker2->setDate(QDate::currentDate());
        Edit3->setFocus();
        return;
    }
    // If the number differs from the one shown, this runs lookUpMerchant at once, which reloads
    // the list.
    Edit1->setText(fiveDigits(m_changeFrom->merchant));
    // Set here as well, because an unchanged number in Edit1 emits no signal and then no lookup
    // supplies the name.
    Edit2->setText(merchantName(m_changeFrom->merchant));
    Edit4->setText(shortestNumber(m_changeFrom->rent));
    CheckBox1->setChecked(m_changeFrom->paid);
    DateTimePicker1->setDate(m_changeFrom->start);
    DateTimePicker2->setDate(m_changeFrom->end);
}

void TForm_updatehire::lookUpRenewal()
{
    if (Edit8->text().trimmed().size() != 4)
        return;
    const std::optional<LeaseRules::LeaseState> lease = leaseInBox(Edit8);
    if (!lease) {
        Edit5->clear();
        Edit6->clear();
        Edit7->clear();
        CheckBox2->setChecked(false);
        DateTimePicker4->setDate(QDate::currentDate());
        Edit8->setFocus();
        return;
    }
    Edit5->setText(fiveDigits(lease->merchant));
    Edit6->setText(merchantName(lease->merchant));
    Edit7->setText(shortestNumber(lease->rent));
    // The picker keeps its date, since the new end is the user's choice. rowClicked does set it to
    // the current end, which renewClick normally refuses until a later day is picked.
    CheckBox2->setChecked(lease->paid);
}

void TForm_updatehire::lookUpMove()
{
    if (Edit16->text().trimmed().size() != 4)
        return;
    const std::optional<LeaseRules::LeaseState> lease = leaseInBox(Edit16);
    if (!lease) {
        Edit13->clear();
        Edit14->clear();
        Edit15->clear();
        CheckBox4->setChecked(false);
        DateTimePicker7->setDate(QDate::currentDate());
        DateTimePicker8->setDate(QDate::currentDate());
        Edit16->setFocus();
        return;
    }
    Edit13->setText(fiveDigits(lease->merchant));
    Edit14->setText(merchantName(lease->merchant));
    CheckBox4->setChecked(lease->paid);
    DateTimePicker7->setDate(lease->start);
    DateTimePicker8->setDate(lease->end);
}

void TForm_updatehire::rowClicked(const QModelIndex& index)
{
    // The grid and merchant boxes set below run lookups that reload this
    // list with one merchant's leases, so the row gives its grid first and
    // the lease is read once, by that grid, before any box is set.
    const Dataset& leases = DBGrid1->dataset();
    if (index.row() < 0 || index.row() >= leases.rowCount())
        return;
    const ResultSet& r = leases.rows();
    // The clicked position is a row of the view; rowAt() turns it into the row of the result set,
    // which can differ once the list is sorted.
    const int row = leases.rowAt(index.row());
    const QString grid = r.displayText(row, r.columnIndex(QStringLiteral("grid_id")));
    std::optional<LeaseRules::LeaseState> lease;
    if (!Dialogs::guarded([&] {
        lease = LeaseRules::leaseOf(db(), grid.toLongLong());
    }))
        return;
    if (!lease) // ended elsewhere since the list was read
        return Dialogs::get().info(kNoLease);

    for (QCheckBox* c : {CheckBox1, CheckBox2, CheckBox4})
        c->setChecked(lease->paid);
    // A changed four-character number runs lookUpChange, lookUpRenewal and lookUpMove right here,
    // and they may replace the list's rows. From this point only the local copies, grid and lease,
    // are used.
    for (QLineEdit* e : {Edit3, Edit8, Edit16})
        e->setText(grid);
    // Clicking the same row again changes no grid text and so starts no lookup. Setting rent and
    // dates here still puts the stored values back over unsaved edits.
    Edit4->setText(shortestNumber(lease->rent));
    // An invalid date is skipped, so the pickers keep the date they show.
    if (lease->start.isValid()) {
        DateTimePicker1->setDate(lease->start);
        DateTimePicker7->setDate(lease->start);
    }
    if (lease->end.isValid()) {
        for (QDateEdit* d : {DateTimePicker2, DateTimePicker4, DateTimePicker8})
            d->setDate(lease->end);
    }
    if (lease->merchant > 0) { // merchant numbers start at 1
        Edit1->setText(fiveDigits(lease->merchant));
        // If Edit1's lookup found the merchant, Edit5 already holds this text and nothing more
        // happens.
        Edit5->setText(Edit1->text());
    }
    // Assigned last, because lookUpChange may have replaced it while the boxes were being filled.
    m_changeFrom = lease;
}

// The message of a refusal; true when the operation was done.
bool TForm_updatehire::showResult(LeaseRules::Result r)
{
    using R = LeaseRules::Result;
    Dialogs& d = Dialogs::get();
    // There is no default, so compilers that check enum switches can point out a new result
    // without a message. Such a value would return false silently.
    switch (r) {
    case R::Done:
        return true;
    case R::NoSuchLease:
        d.info(kNotFound);
        break;
    case R::BadRent:
        d.info(QStringLiteral("租金必须是数字!"));
        break;
    case R::BadPeriod:
        d.info(QStringLiteral("租期有误!"));
        break;
    case R::NotLater:
        d.info(QStringLiteral("请选择正确的续租时间!"));
        break;
    case R::ChangedMeanwhile:
        d.info(QStringLiteral("该铺位的租约刚在别处修改过,已重新读入,请确认后再修改!"));
        break;
    case R::SameGrid:
        d.info(QStringLiteral("请选择你的新铺位！"));
        break;
    case R::NoSuchGrid:
        d.info(QStringLiteral("新铺位不存在,请从列表中选择空闲的铺位!"));
        break;
    case R::GridRented:
        d.info(QStringLiteral("新铺位已经出租,请选择其他铺位!"));
        break;
    case R::RangeInUse:
        d.info(QStringLiteral("新铺位中还留有商品或销售记录,不能换入!"));
        break;
    case R::Unpaid:
        d.info(QStringLiteral("请确认租金是否已经付清！"));
        break;
    }
    return false;
}

void TForm_updatehire::changeClick()
{
    Dialogs& d = Dialogs::get();
    bool ok = false;
    const qint64 grid = Edit3->text().trimmed().toLongLong(&ok);
    // m_changeFrom is empty until a lookup or a row click has succeeded, and after a lookup that
    // failed.
    if (!ok || !m_changeFrom)
        return d.info(kNotFound);
    // The boxes are checked before the question, so only a change that can be stored is asked about.
    if (!LeaseRules::readRent(Edit4->text())) {
        showResult(LeaseRules::Result::BadRent);
        return;
    }
    if (!HireRules::validPeriod(DateTimePicker1->date(), DateTimePicker2->date())) {
        showResult(LeaseRules::Result::BadPeriod);
        return;
    }
    if (!d.question(kSystem, QStringLiteral("确定要修改该商家的铺位信息吗?")))
        return;
    // Carries the lease as it was read beside the new values, which lets a change made elsewhere
    // be reported as ChangedMeanwhile.
    const LeaseRules::Change c{grid, *m_changeFrom, Edit4->text(), CheckBox1->isChecked(), DateTimePicker1->date(),
                               DateTimePicker2->date()};
    try {
        const LeaseRules::Result r = LeaseRules::changeLease(db(), c);
        if (!showResult(r)) {
            // Reads the lease again into the boxes and m_changeFrom. This replaces what the user
            // typed, and the next attempt starts from the current state.
            if (r == LeaseRules::Result::ChangedMeanwhile)
                lookUpChange();
            return;
        }
        // A second change in the same window must start from the lease as now stored, not from the
        // state before this change.
        m_changeFrom = LeaseRules::leaseOf(db(), grid);
    } catch (const DbError& e) {
        return d.engineError(e.text());
    }
    reloadLeases(Edit1->text());
    d.info(QStringLiteral("修改成功!"));
}

void TForm_updatehire::renewClick()
{
    Dialogs& d = Dialogs::get();
    // Declared outside the try block because the catch needs them to record an attempt in doubt.
    QString identity, inDoubtWhat;
    bool ok = false;
    const qint64 grid = Edit8->text().trimmed().toLongLong(&ok);
    try {
        // The lease is read anew, so the end date is compared with the stored one and not with
        // what the tab showed.
        const std::optional<LeaseRules::LeaseState> lease = ok ? LeaseRules::leaseOf(db(), grid) : std::nullopt;
        if (!lease)
            return d.info(kNotFound);
        // A renewal in doubt may have moved the stored end already.
        const QString what = QStringLiteral("%1 %2 %3 %4")
                                 .arg(grid)
                                 .arg(Edit7->text().trimmed())
                                 .arg(CheckBox2->isChecked())
                                 .arg(DateTimePicker4->date().toString(Qt::ISODate));
        // The new end must be later than the stored one; the same day is refused. Suppose a
        // renewal to 2030-06-30 lost its answer after being stored: the end is already 2030-06-30,
        // and repeating it would fail this test. The same four values are therefore let through
        // while in doubt. A lease without a valid end skips the test too.
        if (!m_renewal.inDoubtFor(what) && lease->end.isValid() && !(DateTimePicker4->date() > lease->end))
            return d.info(QStringLiteral("请选择正确的续租时间!"));
        if (!LeaseRules::readRent(Edit7->text())) {
            showResult(LeaseRules::Result::BadRent);
            return;
        }
        if (!d.question(kSystem, QStringLiteral("确定要续租该铺位吗?")))
            return;
        // Taken only after the user agrees. An identity still empty in the catch means the failure
        // came before any write was tried.
        identity = m_renewal.identityFor(what);
        inDoubtWhat = what;
        const LeaseRules::Renewal r{grid, Edit7->text(), CheckBox2->isChecked(), DateTimePicker4->date(), identity};
        const LeaseRules::Result result = LeaseRules::renewLease(db(), r);
        // Any returned result, a refusal included, is a known outcome, so this comes before
        // showResult can end the method.
        m_renewal.settled();
        if (!showResult(result))
            return;
    } catch (const DbError& e) {
        // Keeps the identity with its four values, so that pressing the button again with nothing
        // altered is recognised as the same renewal.
        if (WriteOnce::outcomeUnknown(e) && !identity.isEmpty()) {
            m_renewal.inDoubt(identity, inDoubtWhat);
            return d.engineError(e.text() + WriteOnce::inDoubtNote());
        }
        return d.engineError(e.text());
    }
    // Edit1 serves here because lookUpMerchant copies a found number from Edit5 into it.
    reloadLeases(Edit1->text());
    d.info(QStringLiteral("续租成功!"));
}

void TForm_updatehire::moveClick()
{
    Dialogs& d = Dialogs::get();
    // Read once at the start. Closing a question below can reactivate the window and refill this
    // box, but the move goes on with the grid chosen here.
    const QString newGrid = ComboBox1->currentText().trimmed();
    if (newGrid.isEmpty()) {
        ComboBox1->setFocus();
        return d.info(QStringLiteral("请选择你的新铺位！"));
    }
    // lookUpMove fills this box from the old grid's lease and empties it when there is none, so an
    // empty box means no lease has been chosen.
    if (Edit13->text().trimmed().isEmpty()) {
        Edit13->setFocus();
        return d.info(QStringLiteral("请选择你的铺位！"));
    }
    if (newGrid == Edit16->text().trimmed())
        return d.info(QStringLiteral("请选择你的新铺位！"));
    bool okOld = false, okNew = false;
    const qint64 from = Edit16->text().trimmed().toLongLong(&okOld);
    const qint64 to = newGrid.toLongLong(&okNew);
    if (!okOld)
        return d.info(kNoLease);
    if (!okNew)
        return d.info(QStringLiteral("新铺位不存在,请从列表中选择空闲的铺位!"));
    // An empty amount is not silently taken as zero. The user confirms that there is no
    // difference, and "0" is then written so that readRent gets a number.
    if (Edit15->text().trimmed().isEmpty()) {
        if (!d.question(kSystem, QStringLiteral("两个铺位之间没有差价吗?"))) {
            Edit15->setFocus();
            return;
        }
        Edit15->setText(QStringLiteral("0"));
    }
    if (!LeaseRules::readRent(Edit15->text())) {
        Edit15->setFocus();
        showResult(LeaseRules::Result::BadRent);
        return;
    }
    if (!d.question(kSystem, QStringLiteral("确定要换铺位吗?")))
        return;
    try {
        const LeaseRules::Result r = LeaseRules::moveLease(db(), {from, to, Edit15->text(), CheckBox4->isChecked()});
        if (!showResult(r)) {
            // The offered list was out of date, so it is read again before the user picks another
            // grid.
            if (r == LeaseRules::Result::GridRented)
                loadVacantGrids();
            return;
        }
    } catch (const DbError& e) {
        return d.engineError(e.text());
    }
    // The old grid number no longer names this lease. Edit13 is kept, as the reload below needs
    // the merchant.
    for (QLineEdit* e : {Edit16, Edit15}) {
        const QSignalBlocker b(e);
        e->clear();
    }
    ComboBox1->setEditText(QString());
    CheckBox4->setChecked(false);
    d.info(QStringLiteral("换铺成功！"));
    reloadLeases(Edit13->text());
    // The move took one grid and freed another, so the list of vacant grids has to be read again.
    loadVacantGrids();
}
