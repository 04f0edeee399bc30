/*
 * Lets an operator set or remove one merchant's password for the web pages, with all storage work
 * done by WebPassword. The constructor builds the widgets, connects the buttons and ends in
 * showState, which reads the stored state and sets the label and BitBtn2 by it. Both click
 * handlers check or ask first, then write, then call showState again, so the window shows what the
 * database holds. A DbError is reported in a dialog and ends the handler before any message of
 * success.
 */
#include "merchants/tform_webpassword.h"
#include "data/identifiers.h"
#include "data/webpassword.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
const QString kSystem = QStringLiteral("系统提示");
}

TForm_webpassword::TForm_webpassword(Db& db, qint64 merchant, const QString& name, QWidget* parent)
    : ShopWindow(parent), m_db(db), m_merchant(merchant)
{
    setObjectName(QStringLiteral("TForm_webpassword"));
    setWindowTitle(QStringLiteral("网上查询密码"));
    auto* top = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Id and name are kept as a property because showState rewrites the whole label text and needs
    // this part again each time.
    Label1->setProperty("merchant", Ids::merchantText(merchant) + QLatin1Char(' ') + name);
    top->addWidget(Label1);
    auto* grid = new QGridLayout;
    Edit1 = Form::field<QLineEdit>(grid, "Edit1", QStringLiteral("新密码:"), WebPassword::kMaxLength);
    Edit2 = Form::field<QLineEdit>(grid, "Edit2", QStringLiteral("确认密码:"), WebPassword::kMaxLength);
    Form::hideTyping(Edit1);
    Form::hideTyping(Edit2);
    top->addLayout(grid);
    auto* note = new QLabel(QStringLiteral("密码至少 %1 个字符, 保存后不能再查看; 商家忘记时请重新设置。").arg(WebPassword::kMinLength), this);
    note->setWordWrap(true);
    top->addWidget(note);
    BitBtn1 = Form::button(this, "BitBtn1", QStringLiteral("设置密码"));
    BitBtn2 = Form::button(this, "BitBtn2", QStringLiteral("清除密码"));
    BitBtn3 = Form::button(this, "BitBtn3", QStringLiteral("关  闭"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3})
        buttons->addWidget(b);
    top->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm_webpassword::setClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm_webpassword::clearClick);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    showState();
}

void TForm_webpassword::showState()
{
    // Stays false when the query throws, so BitBtn2 is then disabled.
    bool set = false;
    try {
        set = WebPassword::isSet(m_db, m_merchant);
    } catch (const DbError& e) {
        Dialogs::get().engineError(e.text());
    }
    // The two-argument arg fills both places in one pass, so a percent sign in a merchant's name
    // is not taken for a placeholder.
    Label1->setText(QStringLiteral("商家 %1: %2").arg(Label1->property("merchant").toString(),
                                                     set ? QStringLiteral("已设置网上查询密码") : QStringLiteral("未设置网上查询密码, 不能网上登录")));
    BitBtn2->setEnabled(set);
}

void TForm_webpassword::setClick()
{
    const QString password = Edit1->text();
    if (password.size() < WebPassword::kMinLength) {
        Dialogs::get().info(QStringLiteral("密码至少要有 %1 个字符!").arg(WebPassword::kMinLength));
        Edit1->setFocus();
        return;
    }
    if (password != Edit2->text()) {
        Dialogs::get().info(QStringLiteral("两次输入的密码不一致!"));
        // Only the repetition is emptied; the first entry stays, so it need not be typed again.
        Edit2->clear();
        Edit2->setFocus();
        return;
    }
    if (!Dialogs::get().question(kSystem, QStringLiteral("确定要设置该商家的网上查询密码吗?")))
        return;
    try {
        // False means that no such merchant was found; nothing is cleared then.
        if (!WebPassword::set(m_db, m_merchant, password)) {
            Dialogs::get().info(QStringLiteral("没有找到这个商家!"));
            return;
        }
    } catch (const DbError& e) {
        Dialogs::get().engineError(e.text());
        return;
    }
    // Emptied only after a successful save, so a failed one can be tried again with the same
    // input.
    Edit1->clear();
    Edit2->clear();
    showState();
    Dialogs::get().info(QStringLiteral("网上查询密码已设置!"));
}

void TForm_webpassword::clearClick()
{
    if (!Dialogs::get().question(kSystem, QStringLiteral("清除后该商家不能再网上登录, 确定要清除吗?")))
        return;
    try {
        WebPassword::clear(m_db, m_merchant);
    } catch (const DbError& e) {
        Dialogs::get().engineError(e.text());
        return;
    }
    showState();
    Dialogs::get().info(QStringLiteral("网上查询密码已清除!"));
}
