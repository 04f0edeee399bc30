/*
 * Lists the login log in a grid under one condition, and deletes or prints from that listing. The
 * condition strip builds and runs the query on a dataset that TForm_DM holds under a fixed name,
 * and the grid shows that same dataset. After each run the condition is taken from the dataset
 * into LoginLog::current(), which relisting and "删除全部" then use. Since neither the dataset nor the
 * condition belongs to the form, a new window starts with the condition of the last one.
 */
#include "app/tform_log.h"
#include "app/loginlog.h"
#include "data/tform_dm.h"
#include "lists/conditionstrip.h"
#include "lists/report.h"
#include "lists/resultgrid.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
const QString kDataset = QStringLiteral("ADOQuery_log");
const QString kBase = QStringLiteral("SELECT * FROM log");
const QStringList kOperators = {"=", ">=", "<=", ">", "<", "<>"};

void connectionError() { Dialogs::get().titled(QStringLiteral("数据库连接错误"), QStringLiteral("请与管理员联系。")); }

// Takes the address of the form's pointer, because the setup is needed to construct the strip and
// so exists before it. The check reads the pointer only when it runs, by which time the
// constructor has assigned it; the pointer variable must therefore live as long as the strip.
ConditionStrip::Setup stripSetup(ConditionStrip** strip)
{
    ConditionStrip::Setup s;
    s.dataset = kDataset;
    s.fields = {{QStringLiteral("用户名"), QStringLiteral("用户名"), Cond::Kind::Text},
                {QStringLiteral("登录时间"), QStringLiteral("登录时间"), Cond::Kind::DateTime},
                {QStringLiteral("退出时间"), QStringLiteral("退出时间"), Cond::Kind::DateTime}};
    s.operators = kOperators;
    s.checks = ConditionStrip::Checks::Own;
    s.ownCheck = [strip](int row) {
        ConditionStrip* st = *strip;
        if (st->fieldBox(row)->currentText().isEmpty()) {
            Dialogs::get().info(QStringLiteral("请选择查询项!"));
            st->fieldBox(row)->setFocus();
            return false;
        }
        if (st->operatorBox(row)->currentText().isEmpty()) {
            Dialogs::get().info(QStringLiteral("请选择查询条件!"));
            st->operatorBox(row)->setFocus();
            return false;
        }
        // Index 0 is the user name, the one field whose value is checked here; an empty value of a
        // time field passes.
        if (st->fieldBox(row)->currentIndex() == 0 && st->value1(row)->text().isEmpty()) {
            Dialogs::get().info(QStringLiteral("请输入用户名!"));
            st->value1(row)->setFocus();
            return false;
        }
        return true;
    };
    s.base = kBase;
    s.noResult = QStringLiteral("没有找到满足条件的记录！");
    s.failure = QStringLiteral("数据表打开时发生错误！");
    s.queryCaption = QStringLiteral("查 询");
    return s;
}
} // namespace

TForm_log::TForm_log(QWidget* parent) : ShopWindow(parent)
{
    setObjectName(QStringLiteral("TForm_log"));
    setWindowTitle(QStringLiteral("系统日志"));
    // The window deletes itself on closing, so whoever opens it must not keep a pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    TForm_DM& dm = *TForm_DM::instance();

    GroupBox1 = new QGroupBox(QStringLiteral("查询条件"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    strip = new ConditionStrip(GroupBox1, dm, stripSetup(&strip));
    auto* box = new QVBoxLayout(GroupBox1);
    box->addWidget(strip);
    BitBtn1 = strip->queryButton();

    DBGrid1 = new ResultGrid(this, "DBGrid1", dm, kDataset);
    DBGrid1->setColumns({{QStringLiteral("用户名"), QStringLiteral("用户名")},
                         {QStringLiteral("登录时间"), QStringLiteral("登录时间")},
                         {QStringLiteral("退出时间"), QStringLiteral("退出时间")}});
    DBGrid1->setExportSubject(QStringLiteral("登陆记录"));
    BitBtn4 = Form::button(this, "BitBtn4", QStringLiteral("删除选中"));
    BitBtn5 = Form::button(this, "BitBtn5", QStringLiteral("删除全部"));
    BitBtn3 = Form::button(this, "BitBtn3", QStringLiteral("打 印"));

    auto* buttons = Form::buttonRow({BitBtn4, BitBtn5, BitBtn3});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(DBGrid1);
    layout->addLayout(buttons);
    resize(560, 480);

    connect(strip, &ConditionStrip::fieldChosen, this, &TForm_log::fieldChanged);
    // After a failed query the dataset holds the last listing that opened:
    // its condition stays the current one.
    connect(strip, &ConditionStrip::ran, this, [this] {
        // The condition is cut out of the SQL text: "SELECT * FROM log WHERE x = ?" leaves "x =
        // ?", and a text without the prefix gives an empty condition. The prefix must match the
        // strip's base text exactly, so both come from kBase. The parameters are taken along, as
        // the condition is of no use without them.
        const Dataset& d = TForm_DM::instance()->dataset(kDataset);
        const QString prefix = kBase + QStringLiteral(" WHERE ");
        LoginLog::current() = {d.sql().startsWith(prefix) ? d.sql().mid(prefix.size()) : QString(), d.params()};
        DBGrid1->refresh();
    });
    // Cuts any connection from the button to the strip. BitBtn1Click opens the store first and
    // then calls run() itself; with a second connection one click would query twice.
    disconnect(BitBtn1, nullptr, strip, nullptr);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm_log::BitBtn1Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm_log::BitBtn4Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TForm_log::BitBtn5Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm_log::BitBtn3Click);
    connect(DBGrid1, &ResultGrid::printRequested, this, &TForm_log::BitBtn3Click);
    // With -1 both boxes start empty, so the strip's check asks for a field and an operator before
    // the first query.
    strip->fieldBox(0)->setCurrentIndex(-1);
    strip->operatorBox(0)->setCurrentIndex(-1);
}

// "between" belongs to the time fields alone, and only once.
void TForm_log::fieldChanged()
{
    // Index 0 is the user name and -1 no choice; 1 and 2 are the two times. Going from 登录时间 to
    // 退出时间 finds the entry already there and adds no second one.
    QComboBox* op = strip->operatorBox(0);
    const bool time = strip->fieldBox(0)->currentIndex() > 0;
    const bool has = op->findText(QStringLiteral("between")) >= 0;
    if (time && !has)
        op->addItem(QStringLiteral("between"));
    else if (!time && has)
        op->removeItem(op->findText(QStringLiteral("between")));
    if (time)
        op->setFocus();
}

// Lists again under the current condition. An error brings no message: this also runs at each
// activation of the window, and closing a message box would activate the window and start it anew.
void TForm_log::relist()
{
    TForm_DM& dm = *TForm_DM::instance();
    try {
        LoginLog::list(dm.db(), dm.dataset(kDataset), LoginLog::current());
    } catch (const DbError&) {
        // the grid shows what the dataset holds
    }
    DBGrid1->refresh();
}

// Unlike relist(), this tells the user when the store or the listing cannot be opened, and then
// leaves the grid as it is.
void TForm_log::formShow()
{
    try {
        TForm_DM& dm = *TForm_DM::instance();
        dm.dataset(QStringLiteral("ADOTable_log")).open(dm.db());
        LoginLog::list(dm.db(), dm.dataset(kDataset), LoginLog::current());
    } catch (const DbError&) {
        connectionError();
        return;
    }
    DBGrid1->refresh();
}

// Coming back to the window lists the log anew, so rows written or deleted meanwhile are taken
// into account. The event still goes on to the base class.
bool TForm_log::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && isVisible())
        relist();
    return ShopWindow::event(e);
}

// The dataset outlives the form, so it is closed here; the grid is refreshed after that, so that
// it follows the closed dataset.
void TForm_log::hideEvent(QHideEvent* e)
{
    TForm_DM::instance()->dataset(kDataset).close();
    DBGrid1->refresh();
    ShopWindow::hideEvent(e);
}

// A store that cannot be opened is reported here, before the strip checks the input and runs the
// query.
void TForm_log::BitBtn1Click()
{
    TForm_DM& dm = *TForm_DM::instance();
    try {
        dm.open();
    } catch (const DbError&) {
        connectionError();
        return;
    }
    strip->run();
}

void TForm_log::BitBtn4Click()
{
    // A dataset that is closed or has become shorter than the grid's current row ends the call
    // before rowAt() is asked.
    const QModelIndex at = DBGrid1->currentIndex();
    const Dataset& d = DBGrid1->dataset();
    if (!at.isValid() || !d.isOpen() || at.row() >= d.rowCount())
        return;
    const int row = d.rowAt(at.row());
    Dialogs::guarded([&] {
        // The record is named to the deletion by its user name and login time, read from the
        // result row that rowAt() gives for the grid row.
        LoginLog::deleteRow(TForm_DM::instance()->db(), d.rows().text(row, QStringLiteral("用户名")),
                            d.rows().dateTime(row, QStringLiteral("登录时间")));
    });
    relist();
}

// The deletion is given the condition, not the rows of the grid. That condition belongs to the
// last listing that opened, so input typed into the strip but not yet run has no effect on it.
void TForm_log::BitBtn5Click()
{
    if (!Dialogs::get().question(QStringLiteral("系统提示"), QStringLiteral("确定要删除所有显示的记录吗?")))
        return;
    Dialogs::guarded([&] {
        LoginLog::deleteListed(TForm_DM::instance()->db(), LoginLog::current());
    });
    relist();
}

void TForm_log::BitBtn3Click()
{
    ReportOptions options;
    Reports::preview(QStringLiteral("TForm_logrep"), *TForm_DM::instance(), options, this);
}
