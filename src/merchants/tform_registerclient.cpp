/*
 * Takes down a new merchant's details and stores them under a number the program picks. The number
 * goes into the disabled box Edit1 on opening and after each registration; bitBtn1Click reads it
 * back, checks the details, asks for confirmation and inserts. The other boxes are checked, read
 * and cleared together through m_details. If the number turns out to be in use, before the
 * question or during the insert, numberTaken offers another one.
 */
#include "merchants/tform_registerclient.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include "ui/keyfilter.h"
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

namespace {
const QString kOpenFailed = QStringLiteral("打开数据表失败，请与管理员联系！");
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
    // The user cannot type here, as the number comes from assignNumber alone; code can still read
    // and set the text.
    Edit1->setEnabled(false);
    Edit2 = Form::field<QLineEdit>(grid, "Edit2", QStringLiteral("商家姓名:"));
    Edit3 = Form::field<QLineEdit>(grid, "Edit3", QStringLiteral("身份证号:"));
    Edit4 = Form::field<QLineEdit>(grid, "Edit4", QStringLiteral("电话号码:"));
    Edit5 = Form::field<QLineEdit>(grid, "Edit5", QStringLiteral("手机号码:"));
    Edit6 = Form::field<QLineEdit>(grid, "Edit6", QStringLiteral("邮政编码:"));
    Edit7 = Form::field<QLineEdit>(grid, "Edit7", QStringLiteral("商家地址："));
    Edit8 = Form::field<QLineEdit>(grid, "Edit8", QStringLiteral("电子邮箱："));
    Memo1 = Form::field<QPlainTextEdit>(grid, "Memo1", QStringLiteral("备          注："));
    Memo1->setTabChangesFocus(true);
    Memo1->setFixedHeight(80);
    // The boxes are matched by position: name, identity card, phone, mobile, postal code, address,
    // e-mail, remarks. TForm_updateclient lists its boxes in the same order; swapping two here
    // would mix up the stored fields.
    m_details = {Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Memo1};
    // Works on the boxes just assigned, so it has to come after them.
    m_details.capToColumns();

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
    auto* buttons = Form::buttonRow({BitBtn1, BitBtn2, BitBtn3});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);
    resize(420, sizeHint().height());

    connect(BitBtn1, &QPushButton::clicked, this, &TForm_registerclient::bitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm_registerclient::bitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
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
        // True says only that the store could be read, even if no number was free; false makes the
        // callers close the window.
        if (const auto number = MerchantRules::smallestFreeNumber(TForm_DM::instance()->db()))
            Edit1->setText(Ids::merchantText(*number));
        return true;
    } catch (const DbError&) {
        return false;
    }
}

// Leaves the typed details alone, so after the new number is shown the user only has to confirm
// again.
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
    // Fails on an empty box, which is how it stays when no free number could be offered.
    const qint64 number = Edit1->text().trimmed().toLongLong(&numberOk);
    if (!numberOk) {
        dialogs.warning(QStringLiteral("商家编号不能为空,请与开发商联系！"));
        return;
    }
    if (!m_details.check())
        return;
    // Read before the question is asked, so what gets stored is exactly what passed the check.
    const MerchantRules::Merchant m = m_details.read(number);

    try {
        Db& db = TForm_DM::instance()->db();
        // Asked first so that nobody confirms a merchant whose number is already gone.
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
    // The merchant is already stored at this point; a failure here only means there is no next
    // number to offer, so the window closes.
    if (!assignNumber()) {
        dialogs.info(kOpenFailed);
        reject();
        return;
    }
    clearInputs();
}

// Edit1 is not part of m_details, so the number assigned last survives the clearing.
void TForm_registerclient::clearInputs()
{
    m_details.clear();
}

void TForm_registerclient::bitBtn2Click()
{
    clearInputs();
    Edit2->setFocus();
}
