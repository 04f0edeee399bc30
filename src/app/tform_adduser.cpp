/*
 * Checks the fields of a new account and writes it to the store. Enter walks from the name through
 * both passwords to the type and submits there, the same as the OK button. A failed check goes
 * through refuse(), which shows the message and then moves the focus, leaving what was typed.
 * After a success the boxes are emptied and the window stays open for another account.
 */
#include "app/tform_adduser.h"
#include "ui/dialogs.h"
#include "ui/enterkey.h"
#include "data/session.h"
#include "app/userdialog.h"
#include "app/users.h"
#include "data/tform_dm.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

TForm_adduser::TForm_adduser(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm_adduser"));
    setWindowTitle(QStringLiteral("增加用户"));
    UserDialogForm form(this);
    Edit1 = form.edit("Label1", QStringLiteral("新用户名"), "Edit1", false);
    Edit2 = form.edit("Label2", QStringLiteral("密    码"), "Edit2", true);
    Edit3 = form.edit("Label3", QStringLiteral("确认密码"), "Edit3", true);
    // Pick-only: a type typed by hand would be neither administrator nor operator.
    ComboBox1 = new QComboBox(this);
    ComboBox1->addItems({QString::fromUtf8(AdminType), QString::fromUtf8(OperatorType)});
    // Adding items to an empty box selects the first one; -1 takes that back, so the type has to
    // be chosen and BitBtn_OKClick() can notice a missing choice.
    ComboBox1->setCurrentIndex(-1);
    form.add("Label4", QStringLiteral("用户类型"), "ComboBox1", ComboBox1);
    BitBtn_OK = form.button("BitBtn_OK", QStringLiteral("确定"));
    BitBtn_cancle = form.button("BitBtn_cancle", QStringLiteral("取消"));
    form.finish();

    onEnter(Edit1, [this] { Edit2->setFocus(); });
    onEnter(Edit2, [this] { Edit3->setFocus(); });
    onEnter(Edit3, [this] { ComboBox1->setFocus(); });
    onEnter(ComboBox1, [this] { BitBtn_OKClick(); });
    connect(BitBtn_OK, &QPushButton::clicked, this, &TForm_adduser::BitBtn_OKClick);
    connect(BitBtn_cancle, &QPushButton::clicked, this, &TForm_adduser::BitBtn_cancleClick);
}

void TForm_adduser::refuse(const QString& text, QWidget* focus)
{
    Dialogs::get().titled(QStringLiteral("系统提示"), text);
    focus->setFocus();
}

void TForm_adduser::BitBtn_OKClick()
{
    // Trimming serves the test only: a name of blanks is refused, but a name with blanks around it
    // is looked up and passed on as typed.
    if (Edit1->text().trimmed().isEmpty())
        return refuse(QStringLiteral("请输入要创建的用户名"), Edit1);
    if (ComboBox1->currentText().trimmed().isEmpty())
        return refuse(QStringLiteral("请选择用户类型"), ComboBox1);
    if (Edit2->text().trimmed().isEmpty() || Edit3->text().trimmed().isEmpty())
        return refuse(QStringLiteral("密码不能为空"), Edit2);
    if (Edit2->text() != Edit3->text())
        return refuse(QStringLiteral("两次密码不同,请确认!"), Edit2);
    try {
        Db& db = TForm_DM::instance()->open();
        // Looked up before adding, so a taken name gets its own message and nothing is written.
        if (Users::find(db, Edit1->text()))
            return refuse(QStringLiteral("此用户已经存在"), Edit1);
        Users::add(db, Edit1->text(), Edit2->text(), ComboBox1->currentText());
    } catch (const DbError& e) {
        // Returns before clearBoxes(), so the user can try again without typing everything anew.
        Dialogs::get().engineError(e.text());
        return;
    }
    Dialogs::get().titled(QStringLiteral("系统提示"), QStringLiteral("添加用户成功！"));
    clearBoxes();
}

void TForm_adduser::clearBoxes()
{
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
    ComboBox1->setCurrentIndex(-1);
}

void TForm_adduser::BitBtn_cancleClick()
{
    clearBoxes();
    close();
}
