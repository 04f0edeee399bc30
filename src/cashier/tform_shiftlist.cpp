/*
 * Lists stored shift closings by date, terminal and operator, and lets a user with full rights
 * correct the float of one. formShow fills the two choice boxes and runs the first query; the
 * query button runs it again with the conditions then in the boxes. A correction is read,
 * confirmed and handed to ShiftRules::correctFloat together with the float the list showed. Unless
 * the database reports an error, the list is then queried again, whether the correction was made
 * or not.
 */
#include "cashier/tform_shiftlist.h"
#include "cashier/payment.h"
#include "cashier/shiftrules.h"
#include "data/dataset.h"
#include "data/session.h"
#include "data/tform_dm.h"
#include "lists/gridload.h"
#include "lists/report.h"
#include "lists/resultgrid.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include "ui/keyfilter.h"
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
const QString kDataset = QStringLiteral("ADOQuery_shift");
const QString kAll = QStringLiteral("全部");

// Both boxes start at today, so the first query covers today's closings. The date is set only
// here: formShow resets the terminal and operator but leaves the dates as they are.
QDateEdit* dateBox(QGridLayout* grid, const char* name, const QString& label)
{
    auto* d = Form::field<QDateEdit>(grid, name, label);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setDate(QDate::currentDate());
    return d;
}

// The choice of a box: empty for 全部.
QString chosen(const QComboBox* box) { return box->currentIndex() <= 0 ? QString() : box->currentText(); }
} // namespace

TForm_shiftlist::TForm_shiftlist(QWidget* parent) : ShopWindow(parent)
{
    setObjectName(QStringLiteral("TForm_shiftlist"));
    setWindowTitle(QStringLiteral("交班记录"));
    TForm_DM& dm = *TForm_DM::instance();

    auto* box = new QGroupBox(QStringLiteral("查询条件"), this);
    box->setObjectName(QStringLiteral("GroupBox1"));
    auto* conditions = new QGridLayout(box);
    DateTimePicker1 = dateBox(conditions, "DateTimePicker1", QStringLiteral("交班日期从"));
    DateTimePicker2 = dateBox(conditions, "DateTimePicker2", QStringLiteral("到"));
    ComboBox1 = Form::field<QComboBox>(conditions, "ComboBox1", QStringLiteral("收银台"));
    ComboBox2 = Form::field<QComboBox>(conditions, "ComboBox2", QStringLiteral("收银员"));
    BitBtnQuery = Form::button(box, "BitBtnQuery", QStringLiteral("查    询"));
    // rowCount() - 1 is the last row the grid has at this point, so the button must be added after
    // the fields to stand level with the last of them.
    conditions->addWidget(BitBtnQuery, conditions->rowCount() - 1, 2);

    DBGrid1 = new ResultGrid(this, "DBGrid1", dm, kDataset);
    // The statement must also return an id column, though none is listed here: correctFloat reads
    // it to know which closing to change.
    DBGrid1->setColumns({{"terminal", "收银台"}, {"operator", "收银员"}, {"opened", "开班时间"}, {"closed", "交班时间"},
                         {"tickets", "单数"}, {"net", "净额", true}, {"float_money", "备用金", true},
                         {"expected", "应有现金", true},
                         {"counted", "实点现金", true}, {"difference", "差额", true}});
    DBGrid1->setExportSubject(QStringLiteral("交班记录"));

    BitBtnPrint = Form::button(this, "BitBtnPrint", QStringLiteral("打    印"));
    BitBtnExport = Form::button(this, "BitBtnExport", QStringLiteral("导出到excel"));
    BitBtnExit = Form::button(this, "BitBtnExit", QStringLiteral("退    出"));
    // Label, field and button share one parent, so formShow can show or hide the whole correction
    // with a single call.
    PanelCorrect = new QWidget(this);
    PanelCorrect->setObjectName(QStringLiteral("PanelCorrect"));
    auto* correct = new QHBoxLayout(PanelCorrect);
    correct->setContentsMargins(0, 0, 0, 0);
    auto* floatLabel = new QLabel(QStringLiteral("选中记录的备用金更正为"), PanelCorrect);
    EditFloat = new QLineEdit(PanelCorrect);
    EditFloat->setObjectName(QStringLiteral("EditFloat"));
    EditFloat->setAccessibleName(floatLabel->text());
    EditFloat->setMaxLength(20);
    floatLabel->setBuddy(EditFloat);
    BitBtnFloat = Form::button(PanelCorrect, "BitBtnFloat", QStringLiteral("更正备用金"));
    correct->addWidget(floatLabel);
    correct->addWidget(EditFloat);
    correct->addWidget(BitBtnFloat);
    // The filter only limits the characters: a text such as 1.2.3 is made of permitted ones, so
    // correctFloat still has the amount checked by readAmount.
    new KeyFilter(EditFloat, QStringLiteral(".0123456789"), QStringLiteral("只能输入数字!"));
    // Enter leads to the button instead of correcting at once.
    KeyFilter::enterOnly(EditFloat)->enterMovesTo(BitBtnFloat);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(PanelCorrect);
    buttons->addStretch();
    buttons->addWidget(BitBtnPrint);
    buttons->addWidget(BitBtnExport);
    buttons->addWidget(BitBtnExit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    // The stretch of 1 gives the grid the height gained when the window is enlarged.
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);
    resize(900, 560);

    connect(BitBtnQuery, &QPushButton::clicked, this, &TForm_shiftlist::query);
    connect(BitBtnPrint, &QPushButton::clicked, this, &TForm_shiftlist::print);
    // A print request from the grid itself takes the same path as the button, so both carry the
    // same subtitle.
    connect(DBGrid1, &ResultGrid::printRequested, this, &TForm_shiftlist::print);
    connect(BitBtnExport, &QPushButton::clicked, DBGrid1, &ResultGrid::exportRows);
    connect(BitBtnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtnFloat, &QPushButton::clicked, this, &TForm_shiftlist::correctFloat);
}

void TForm_shiftlist::formShow()
{
    // Decided at each showing, not in the constructor, so it follows the user type of the current
    // session.
    PanelCorrect->setVisible(hasFullRights(Session::current().userType));
    EditFloat->clear();
    try {
        Db& db = TForm_DM::instance()->db();
        // 全部 must stay the first item: chosen() treats index 0 as no restriction, and a terminal
        // put there could not be queried by itself.
        Form::replaceItems(ComboBox1, QStringList{kAll} + ShiftRules::closedTerminals(db));
        Form::replaceItems(ComboBox2, QStringList{kAll} + ShiftRules::closedOperators(db));
    } catch (const DbError& e) {
        // Without the choices no query is run; the error is the only message.
        return Dialogs::get().engineError(e.text());
    }
    // Set before query(), which reads both boxes, so the first list covers all terminals and
    // operators.
    ComboBox1->setCurrentIndex(0);
    ComboBox2->setCurrentIndex(0);
    query();
}

void TForm_shiftlist::query()
{
    // Equal dates pass and ask for a single day; only a start after the end, such as the 5th to
    // the 4th, is refused, and the list then stays as it was.
    if (DateTimePicker1->date() > DateTimePicker2->date())
        return Dialogs::get().info(QStringLiteral("开始日期不能晚于结束日期!"));
    const ShiftRules::Statement s =
        ShiftRules::closings(DateTimePicker1->date(), DateTimePicker2->date(), chosen(ComboBox1), chosen(ComboBox2));
    loadGrid(DBGrid1, TForm_DM::instance()->db(), s.sql, s.params);
}

// Builds the subtitle of the printed list. With terminal 01 chosen and all operators it reads
// "2024-01-01 至 2024-01-31  收银台:01"; a box left at 全部 adds nothing.
QString TForm_shiftlist::conditionLine() const
{
    QString line = QStringLiteral("%1 至 %2").arg(DateTimePicker1->date().toString(QStringLiteral("yyyy-MM-dd")),
                                                DateTimePicker2->date().toString(QStringLiteral("yyyy-MM-dd")));
    if (!chosen(ComboBox1).isEmpty())
        line += QStringLiteral("  收银台:") + chosen(ComboBox1);
    if (!chosen(ComboBox2).isEmpty())
        line += QStringLiteral("  收银员:") + chosen(ComboBox2);
    return line;
}

void TForm_shiftlist::print()
{
    ReportOptions options;
    options.values[ReportSlot::Operator] = Session::current().userName;
    options.values[ReportSlot::Subtitle] = conditionLine();
    // This runs as a slot, and an exception must not escape into Qt's event loop, so a database
    // error ends here as a message.
    try {
        Reports::preview(QStringLiteral("TForm_shiftlistrep"), *TForm_DM::instance(), options, this);
    } catch (const DbError& e) {
        Dialogs::get().engineError(e.text());
    }
}

// The float of the chosen closing, as a manager corrects it: the closing's
// expected cash and difference follow, and the correction is recorded.
void TForm_shiftlist::correctFloat()
{
    // Hiding the panel only affects what is seen; the right is checked again at the moment of the
    // correction.
    if (!hasFullRights(Session::current().userType))
        return;
    const int row = DBGrid1->currentIndex().row();
    const QString id = cellText(DBGrid1, row, QStringLiteral("id"));
    // An empty id means there is no closing to correct, so this comes before the amount is looked
    // at.
    if (id.isEmpty())
        return Dialogs::get().info(QStringLiteral("请先在列表中选中要更正的交班记录。"));
    QString problem;
    // Without an amount, problem holds the text for the user and the cursor returns to the field,
    // whose content is kept.
    const auto after = Payment::readAmount(EditFloat->text(), QStringLiteral("备用金"), &problem);
    if (!after) {
        Dialogs::get().info(problem);
        EditFloat->setFocus();
        return;
    }
    // Taken from the list, not read anew: this is the float the user saw and confirms, and
    // correctFloat receives it beside the new one.
    const Money before = Money::parse(cellText(DBGrid1, row, QStringLiteral("float_money")));
    // The question names terminal, operator, closing time and both amounts, so a wrongly selected
    // row can be noticed. Answering no changes nothing and keeps the typed amount.
    if (!Dialogs::get().question(QStringLiteral("系统提示"),
                                 QStringLiteral("确认把 %1 %2 在 %3 交班的备用金从 %4 元更正为 %5 元? "
                                                "应有现金和差额随之更正, 更正会被记录。")
                                     .arg(cellText(DBGrid1, row, QStringLiteral("terminal")),
                                          cellText(DBGrid1, row, QStringLiteral("operator")),
                                          cellText(DBGrid1, row, QStringLiteral("closed")), before.text(), after->text())))
        return;
    using C = ShiftRules::FloatCorrection;
    // Declared outside the try block because it is needed after it; the catch returns, so it is
    // never read without a value.
    C outcome;
    try {
        outcome = ShiftRules::correctFloat(TForm_DM::instance()->db(), id.toLongLong(), before, *after,
                                           Session::current().userName, QDateTime::currentDateTime());
    } catch (const DbError& e) {
        return Dialogs::get().engineError(e.text());
    }
    // Comes before either message, so the list is queried anew by the time the user reads about
    // the outcome.
    query();
    // The field is emptied only after success. Otherwise the amount stays, ready for another
    // attempt once the reloaded row has been checked.
    if (outcome == C::Corrected) {
        EditFloat->clear();
        Dialogs::get().info(QStringLiteral("备用金已更正为 %1 元。").arg(after->text()));
    } else {
        Dialogs::get().info(QStringLiteral("没有更正: 这条交班记录已经被改动, 已重新查询, 请核对后再更正。"));
    }
}
