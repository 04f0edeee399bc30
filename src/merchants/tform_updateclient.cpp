/*
 * Lists the registered merchants by condition and lets the user change or delete one, or open the
 * window for his web password. The condition strip and reload both run their statements on the
 * dataset "ADOQuery_client", which the grid shows. Clicking a row copies it into the detail boxes,
 * and the actions then work on the number in Edit3. m_lastSql and m_lastParams hold the list
 * statement that last ran, so that a change can be followed by the same list.
 */
#include "merchants/tform_updateclient.h"
#include "data/identifiers.h"
#include "data/session.h"
#include "data/tform_dm.h"
#include "merchants/merchantboxes.h"
#include "merchants/merchantrules.h"
#include "merchants/tform_webpassword.h"
#include "lists/conditionstrip.h"
#include "lists/report.h"
#include "lists/resultgrid.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include "ui/keyfilter.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
// The strip, the grid, reload and the printing all meet in this dataset, so they have to use the
// same name.
const QString kDataset = QStringLiteral("ADOQuery_client");
const QString kSystem = QStringLiteral("系统提示");
const QString kNotFound = QStringLiteral("没有找到要修改的记录!");
const QString kDeleteFailed = QStringLiteral("删除商家失败，可能是此商家不存在，或者商家租用了某些铺位!");

// The statement and order are the ones formShow joins for the full list, so a query gives the grid
// the same columns as the opening does.
ConditionStrip::Setup stripSetup()
{
    ConditionStrip::Setup s;
    s.dataset = kDataset;
    s.fields = MerchantRules::listFields();
    s.operators = MerchantRules::listOperators();
    s.hideValue2 = false; // disabled unless "between"
    s.keyboardFlow = true;
    s.operatorFocusesValue1 = true;
    s.base = MerchantRules::listStatement();
    s.order = MerchantRules::listOrder();
    s.noResult = QStringLiteral("没有满足条件的商家！");
    s.failure = QStringLiteral("查找失败!");
    s.after = ConditionStrip::After::Clear;
    // This window creates no BitBtn4 of its own; the name is handed to the strip.
    s.queryName = "BitBtn4";
    return s;
}
} // namespace

// m_dm is a reference taken once, so the data module has to exist before this window and outlive
// it.
TForm_updateclient::TForm_updateclient(QWidget* parent) : ShopWindow(parent), m_dm(*TForm_DM::instance())
{
    setObjectName(QStringLiteral("TForm_updateclient"));
    setWindowTitle(QStringLiteral("商家信息维护"));
    buildControls();
}

void TForm_updateclient::buildControls()
{
    auto* top = new QVBoxLayout(this);
    auto* query = new QGroupBox(QStringLiteral("查询条件"), this);
    query->setObjectName(QStringLiteral("GroupBox1"));
    auto* q = new QVBoxLayout(query);
    m_strip = new ConditionStrip(query, m_dm, stripSetup());
    q->addWidget(m_strip);
    RichEdit1 = new QTextEdit(query);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setAccessibleName(QStringLiteral("帮助"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setPlainText(QStringLiteral("1、\"<>\"表示\"不等于\",\"between\"表示\"在两者之间\"，like用于模糊查询，不保证结果的准确性。\n"
                                           "2、不能修改商家的编号。\n"));
    // Room for four lines and a margin: with a line spacing of 16 pixels the height is 16 * 4 + 12
    // = 76.
    RichEdit1->setFixedHeight(RichEdit1->fontMetrics().lineSpacing() * 4 + 12);
    q->addWidget(RichEdit1);
    top->addWidget(query);

    DBGrid1 = new ResultGrid(this, "DBGrid1", m_dm, kDataset);
    DBGrid1->setColumns({DatasetModel::Column::merchantNumber(QStringLiteral("id"), QStringLiteral("编号")),
                         {QStringLiteral("name"), QStringLiteral("姓名")},
                         {QStringLiteral("IDcard"), QStringLiteral("身份证号")},
                         {QStringLiteral("tel"), QStringLiteral("电话")},
                         {QStringLiteral("mobile"), QStringLiteral("手机")},
                         {QStringLiteral("address"), QStringLiteral("地址")},
                         {QStringLiteral("postalcode"), QStringLiteral("邮政编码")},
                         {QStringLiteral("email"), QStringLiteral("电子邮箱")}});
    DBGrid1->setExportSubject(QStringLiteral("商家"));
    top->addWidget(DBGrid1, 1);

    // The boxes in two columns and the remarks under them, so the list keeps its room.
    auto* left = new QGridLayout;
    auto* right = new QGridLayout;
    auto* below = new QGridLayout;
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    top->addLayout(columns);
    top->addLayout(below);
    // Called before the buttons are made, as Qt's default tab order follows the order of creation.
    buildDetails(left, right, below);

    BitBtn1 = Form::button(this, "BitBtn1", QStringLiteral("修  改"));
    BitBtn2 = Form::button(this, "BitBtn2", QStringLiteral("删  除"));
    BitBtn3 = Form::button(this, "BitBtn3", QStringLiteral("打   印"));
    BitBtn5 = Form::button(this, "BitBtn5", QStringLiteral("退   出"));
    BitBtn6 = Form::button(this, "BitBtn6", QStringLiteral("网上查询密码"));
    auto* buttons = Form::buttonRow({BitBtn1, BitBtn2, BitBtn3, BitBtn5});
    buttons->insertWidget(0, BitBtn6);
    top->addLayout(buttons);
    resize(900, 680);

    connect(m_strip, &ConditionStrip::ran, this, &TForm_updateclient::queried);
    // The grid reports the row as displayed; rowClicked translates it into a row of the result.
    connect(DBGrid1, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) { rowClicked(i.row()); });
    connect(DBGrid1, &ResultGrid::printRequested, this, &TForm_updateclient::print);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm_updateclient::changeClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm_updateclient::deleteClick);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm_updateclient::print);
    connect(BitBtn5, &QPushButton::clicked, this, &TForm_updateclient::quitClick);
    connect(BitBtn6, &QPushButton::clicked, this, &TForm_updateclient::webPasswordClick);
}

void TForm_updateclient::buildDetails(QGridLayout* left, QGridLayout* right, QGridLayout* below)
{
    Edit3 = Form::field<QLineEdit>(left, "Edit3", QStringLiteral("编   号:"));
    // Locked twice, by being disabled and by being read-only. deleteClick lifts both when a number
    // is to be typed and sets both again after a deletion.
    Edit3->setEnabled(false);
    Edit3->setReadOnly(true);
    Edit4 = Form::field<QLineEdit>(left, "Edit4", QStringLiteral("姓 名:"));
    Edit5 = Form::field<QLineEdit>(left, "Edit5", QStringLiteral("身份证号:"));
    Edit6 = Form::field<QLineEdit>(left, "Edit6", QStringLiteral("电   话:"));
    Edit8 = Form::field<QLineEdit>(right, "Edit8", QStringLiteral("手  机:"));
    Edit9 = Form::field<QLineEdit>(right, "Edit9", QStringLiteral("邮政编码:"));
    Edit7 = Form::field<QLineEdit>(right, "Edit7", QStringLiteral("地  址:"));
    Edit10 = Form::field<QLineEdit>(right, "Edit10", QStringLiteral("电子邮箱:"));
    Memo1 = Form::field<QPlainTextEdit>(below, "Memo1", QStringLiteral("备  注:"));
    Memo1->setTabChangesFocus(true);
    Memo1->setFixedHeight(60);
    // The order follows the merchant's fields and not the box numbers: mobile (Edit8) and postal
    // code (Edit9) come before the address (Edit7). rowClicked builds its Merchant in the same
    // order.
    m_details = {Edit4, Edit5, Edit6, Edit8, Edit9, Edit7, Edit10, Memo1};
    m_details.capToColumns();

    // Enter does nothing in the boxes: it never changes a merchant by accident.
    new KeyFilter(Edit6, QStringLiteral("0123456789-"), QStringLiteral("只能为数字或者小横线!"));
    KeyFilter::digits(Edit8, QStringLiteral("只能为数字!"));
    KeyFilter::digits(Edit9, QStringLiteral("只能为数字!"));
    // Edit3 is included because deleteClick can open it for typing.
    for (QLineEdit* e : {Edit3, Edit4, Edit5, Edit7, Edit10})
        KeyFilter::enterOnly(e);
}

void TForm_updateclient::formShow()
{
    const QString all = MerchantRules::listStatement() + MerchantRules::listOrder();
    // reload has already shown its message, so a failed read is not followed by the one about
    // having no merchants.
    if (!reload(all, {}))
        return;
    if (m_dm.dataset(kDataset).rowCount() == 0)
        Dialogs::get().info(QStringLiteral("目前为止还没有商家注册!"));
}

// Runs a list statement on the shared dataset; it becomes the list's last
// statement. "打开数据表失败！" when the store cannot be read.
bool TForm_updateclient::reload(const QString& sql, const QVariantList& params)
{
    Dataset& d = m_dm.dataset(kDataset);
    bool ok = true;
    try {
        d.setSql(sql, params);
        d.open(m_dm.db());
        // Reached only if open() did not throw, so a failed statement never replaces one that
        // worked. changeClick passes these very members in; assigning them to themselves does no
        // harm.
        m_lastSql = sql;
        m_lastParams = params;
    } catch (const DbError&) {
        ok = false;
    }
    // Refreshed after a failure too, and before the message, so the grid already matches the
    // dataset while the message is open.
    DBGrid1->refresh();
    if (!ok)
        Dialogs::get().info(QStringLiteral("打开数据表失败！"));
    return ok;
}

// The strip ran (or tried to): the number box is read-only again, and a
// statement that ran is the one a change shows again.
void TForm_updateclient::queried()
{
    Edit3->setReadOnly(true);
    const Dataset& d = m_dm.dataset(kDataset);
    // If the strip's query left the dataset closed, the remembered statement stays as it was, and
    // a later change shows that list again.
    if (d.isOpen()) {
        m_lastSql = d.sql();
        m_lastParams = d.params();
    }
    DBGrid1->refresh();
}

void TForm_updateclient::rowClicked(int viewRow)
{
    const Dataset& d = m_dm.dataset(kDataset);
    // An invalid index gives row -1, and the dataset may hold fewer rows than the click assumes;
    // both end here.
    if (viewRow < 0 || viewRow >= d.rowCount())
        return;
    // After a click on a column title the display order differs from the result: the first row
    // shown may be row 7 of the data. Using viewRow directly would load another merchant.
    const int row = d.rowAt(viewRow);
    const ResultSet& r = d.rows();
    const qint64 id = r.integer(row, QStringLiteral("id"));
    // Filled by position, with the remarks left empty at the end until the lookup below supplies
    // them.
    MerchantRules::Merchant m{id,
                              r.text(row, QStringLiteral("name")),
                              r.text(row, QStringLiteral("idcard")),
                              r.text(row, QStringLiteral("tel")),
                              r.text(row, QStringLiteral("mobile")),
                              r.text(row, QStringLiteral("postalcode")),
                              r.text(row, QStringLiteral("address")),
                              r.text(row, QStringLiteral("email")),
                              {}};
    // The remarks as stored now: the list may be older.
    Dialogs::guarded([&] {
        if (const auto stored = MerchantRules::findMerchant(m_dm.db(), id))
            m.memo = stored->memo;
    });
    Edit3->setText(Ids::merchantText(id));
    m_details.fill(m);
}

// Reads the box whether it is enabled or not. Text without a usable number gives no value, and
// each caller tests for that before using it.
std::optional<qint64> TForm_updateclient::typedNumber() const
{
    return MerchantBoxes::numberIn(Edit3->text());
}

void TForm_updateclient::changeClick()
{
    // Closes the box to typing again, in case deleteClick had opened it.
    Edit3->setReadOnly(true);
    if (!m_details.check())
        return;
    if (!Dialogs::get().question(kSystem, QStringLiteral("确定要修改该商家信息吗?")))
        return;
    const std::optional<qint64> id = typedNumber();
    try {
        // The missing number is tested first, so *id is never read without a value. No number and
        // no such merchant lead to the same message.
        if (!id || !MerchantRules::changeMerchant(m_dm.db(), m_details.read(*id))) {
            Dialogs::get().info(kNotFound);
            return;
        }
    } catch (const DbError& e) {
        Dialogs::get().engineError(e.text());
        return;
    }
    // Runs the remembered list again to show the new values. A merchant who no longer meets the
    // condition drops out: in a list by name, for instance, after his name was changed.
    reload(m_lastSql, m_lastParams);
    Dialogs::get().info(QStringLiteral("修改成功!"));
}

// Works in two steps if no merchant is chosen: the first click opens Edit3 for typing and returns,
// the next one asks and deletes. With a number already in the box the first click asks at once.
void TForm_updateclient::deleteClick()
{
    if (Edit3->text().trimmed().isEmpty()) {
        Dialogs::get().info(QStringLiteral("请选择你要删除的商家，或直接输入商家编号!"));
        Edit3->setEnabled(true);
        Edit3->setReadOnly(false);
        Edit3->setFocus();
        return;
    }
    if (!Dialogs::get().okCancel(kSystem, QStringLiteral("请慎重使用删除功能,删除商家之前请确保此商家没有租用任何铺子！"
                                                         "坚持要使用,请按\"确定\",不想删除了,请按\"取消\"")))
        return;
    const std::optional<qint64> id = typedNumber();
    try {
        // Anything but Deleted counts as refused, and so does a text without a number;
        // kDeleteFailed names the possible reasons together.
        if (!id || MerchantRules::deleteMerchant(m_dm.db(), *id) != MerchantRules::Deletion::Deleted) {
            Dialogs::get().info(kDeleteFailed);
            return;
        }
    } catch (const DbError& e) {
        Dialogs::get().engineError(e.text());
        return;
    }
    // Cleared only now that the store has confirmed the deletion; a refused one keeps the entries
    // on view.
    Edit3->clear();
    m_details.clear();
    const Dataset& d = m_dm.dataset(kDataset);
    // Uses the statement the dataset holds, whereas changeClick uses the remembered one.
    reload(d.sql(), d.params());
    Dialogs::get().info(QStringLiteral("删除操作成功!"));
    // Reached only after a deletion. If the number was refused or the question cancelled, a box
    // opened for typing stays open, so the number can be corrected.
    Edit3->setReadOnly(true);
    Edit3->setEnabled(false);
}

// The merchant in the boxes gets, loses or changes his web password; a
// manager's task alone.
void TForm_updateclient::webPasswordClick()
{
    // Tested on each click, against the user type of the current session, before anything about
    // the merchant is looked at.
    if (!hasFullRights(Session::current().userType)) {
        Dialogs::get().info(QStringLiteral("只有系统管理员才能设置网上查询密码!"));
        return;
    }
    const std::optional<qint64> id = typedNumber();
    if (!id) {
        Dialogs::get().info(QStringLiteral("请先在列表中选择商家!"));
        return;
    }
    // The name is taken from the box, not from the store. exec() returns only when the password
    // window is closed, so a local object lives long enough.
    TForm_webpassword w(m_dm.db(), *id, Edit4->text().trimmed(), this);
    w.exec();
}

void TForm_updateclient::print()
{
    ReportOptions o;
    // Puts the strip's condition under the title, so the printout tells which merchants it lists.
    o.values[ReportSlot::Subtitle] = m_strip->conditionLine();
    o.order = m_dm.dataset(kDataset).orderedRows(); // a title click's order
    Reports::preview(QStringLiteral("TForm_clientupdaterep"), m_dm, o, this);
}

void TForm_updateclient::quitClick()
{
    // The dataset belongs to the shared data module and would stay open after the window is gone;
    // formShow opens it again on the next showing.
    m_dm.dataset(kDataset).close();
    reject();
}
