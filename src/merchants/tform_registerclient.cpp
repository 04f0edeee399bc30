#include "merchants/tform_registerclient.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include "ui/keyfilter.h"
#include "data/emailcheck.h"
#include "data/identifiers.h"
#include "data/tform_dm.h"
#include "merchants/merchantrules.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {
const QString kOpenFailed = QStringLiteral("打开数据表失败，请与管理员联系！");

// A box's label without its colon: "商家姓名:" -> "商家姓名".
QString fieldName(const QLineEdit* box)
{
    QString name = box->accessibleName();
    while (name.endsWith(u':') || name.endsWith(u'：'))
        name.chop(1);
    return name;
}
}

TForm_registerclient::TForm_registerclient(QWidget* parent) : ShopWindow(parent)
{
    setObjectName(QStringLiteral("TForm_registerclient"));
    setWindowTitle(QStringLiteral("商家注册"));
    buildControls();
}

void TForm_registerclient::buildControls()
{
    GroupBox1 = new QGroupBox(QStringLiteral("注册信息"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(GroupBox1);
    Edit1 = Form::field<QLineEdit>(grid, "Edit1", QStringLiteral("商家编号:"));
    Edit1->setEnabled(false);
    // The widths are those of the client table's columns.
    Edit2 = columnBox(grid, "Edit2", QStringLiteral("商家姓名:"), 20);
    Edit3 = columnBox(grid, "Edit3", QStringLiteral("身份证号:"), 18);
    Edit4 = columnBox(grid, "Edit4", QStringLiteral("电话号码:"), 30);
    Edit5 = columnBox(grid, "Edit5", QStringLiteral("手机号码:"), 20);
    Edit6 = columnBox(grid, "Edit6", QStringLiteral("邮政编码:"), 10);
    Edit7 = columnBox(grid, "Edit7", QStringLiteral("商家地址："), 100);
    Edit8 = columnBox(grid, "Edit8", QStringLiteral("电子邮箱："), 50);
    Memo1 = Form::field<QPlainTextEdit>(grid, "Memo1", QStringLiteral("备          注："));
    Memo1->setTabChangesFocus(true);
    Memo1->setFixedHeight(80);

    KeyFilter::enterOnly(Edit2)->enterMovesTo(Edit3);
    KeyFilter::enterOnly(Edit3)->enterMovesTo(Edit4);
    (new KeyFilter(Edit4, QStringLiteral("0123456789-"), QStringLiteral("只能为数字,或者小横线!")))->enterMovesTo(Edit5);
    KeyFilter::digits(Edit5, QStringLiteral("只能为数字!"))->enterMovesTo(Edit6);
    KeyFilter::digits(Edit6, QStringLiteral("只能为数字!"))->enterMovesTo(Edit7);
    // Enter in the last boxes does nothing rather than register by accident.
    KeyFilter::enterOnly(Edit7);
    KeyFilter::enterOnly(Edit8);

    BitBtn1 = Form::button(this, "BitBtn1", QStringLiteral("确   定"));
    BitBtn2 = Form::button(this, "BitBtn2", QStringLiteral("重   填"));
    BitBtn3 = Form::button(this, "BitBtn3", QStringLiteral("退   出"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3})
        buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);
    resize(420, sizeHint().height());

    connect(BitBtn1, &QPushButton::clicked, this, &TForm_registerclient::bitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm_registerclient::bitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

// A box for a text column of `width` characters. The box itself takes more,
// so that neither a long paste nor blanks around the text are cut off unseen:
// the trimmed text is held to the width when the merchant is registered.
QLineEdit* TForm_registerclient::columnBox(QGridLayout* grid, const char* name, const QString& label, int width)
{
    auto* box = Form::field<QLineEdit>(grid, name, label, std::max(40, 2 * width));
    m_columns.append({box, width});
    return box;
}

// The key rules and the box caps only help while typing; text from an
// assistive tool passes both. So the trimmed text of every box is checked
// here against its key rule and its column's width.
bool TForm_registerclient::boxesFitTheirColumns()
{
    for (const Column& c : std::as_const(m_columns)) {
        const QString text = c.box->text().trimmed();
        const auto* keys = c.box->findChild<KeyFilter*>(QString(), Qt::FindDirectChildrenOnly);
        QString refusal;
        if (keys && !keys->admitsAll(text))
            refusal = keys->message();
        else if (text.size() > c.width)
            refusal = QStringLiteral("%1不能超过%2个字！").arg(fieldName(c.box)).arg(c.width);
        if (!refusal.isEmpty()) {
            Dialogs::get().warning(refusal);
            c.box->setFocus();
            return false;
        }
    }
    return true;
}

void TForm_registerclient::formShow()
{
    if (!assignNumber()) {
        Dialogs::get().info(kOpenFailed);
        // Closing from inside the show would leave the dialog half opened.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    Edit2->setFocus();
}

// Offers the smallest free number; when all are in use the box keeps its text.
bool TForm_registerclient::assignNumber()
{
    try {
        if (const auto number = MerchantRules::smallestFreeNumber(TForm_DM::instance()->db()))
            Edit1->setText(Ids::merchantText(*number));
        return true;
    } catch (const DbError&) {
        return false;
    }
}

void TForm_registerclient::numberTaken()
{
    Dialogs::get().warning(QStringLiteral("商家编号已经存在,请与软件开发商联系！"));
    if (!assignNumber()) {
        Dialogs::get().info(kOpenFailed);
        reject();
    }
}

void TForm_registerclient::bitBtn1Click()
{
    Dialogs& dialogs = Dialogs::get();
    bool numberOk = false;
    const qint64 number = Edit1->text().trimmed().toLongLong(&numberOk);
    if (!numberOk) {
        dialogs.warning(QStringLiteral("商家编号不能为空,请与开发商联系！"));
        return;
    }
    MerchantRules::Merchant m;
    m.id = number;
    m.name = Edit2->text().trimmed();
    m.idCard = Edit3->text().trimmed();
    m.tel = Edit4->text().trimmed();
    m.mobile = Edit5->text().trimmed();
    m.postalCode = Edit6->text().trimmed();
    m.address = Edit7->text().trimmed();
    m.email = Edit8->text().trimmed();
    m.memo = Memo1->toPlainText().trimmed();
    if (m.name.isEmpty()) {
        dialogs.warning(QStringLiteral("姓名不能为空！"));
        Edit2->setFocus();
        return;
    }
    if (!m.email.isEmpty() && !isValidEmail(m.email)) {
        dialogs.warning(QStringLiteral("非法的电子邮箱！"));
        Edit8->setFocus();
        return;
    }
    if (!MerchantRules::validIdCard(m.idCard)) {
        dialogs.warning(QStringLiteral("身份证号码有误！"));
        Edit3->setFocus();
        return;
    }
    if (!boxesFitTheirColumns())
        return;

    try {
        Db& db = TForm_DM::instance()->db();
        if (MerchantRules::numberInUse(db, number))
            return numberTaken();
        if (!dialogs.warningQuestion(QStringLiteral(" 确定要增加该商家？")))
            return;
        // Checked once more inside the insert: another terminal may have taken
        // the number while the question was open.
        if (MerchantRules::registerMerchant(db, m) == MerchantRules::Registration::NumberTaken)
            return numberTaken();
    } catch (const DbError&) {
        dialogs.info(QStringLiteral("商家信息注册失败"));
        return;
    }
    dialogs.info(QStringLiteral("商家信息注册成功"));
    if (!assignNumber()) {
        dialogs.info(kOpenFailed);
        reject();
        return;
    }
    clearInputs();
}

void TForm_registerclient::clearInputs()
{
    for (QLineEdit* e : {Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8})
        e->clear();
    Memo1->clear();
}

void TForm_registerclient::bitBtn2Click()
{
    clearInputs();
    Edit2->setFocus();
}
