/*
 * Lets the logged-in user replace his password. The constructor builds the fields and buttons
 * through UserDialogForm; the confirm handler then checks the old password, compares the two new
 * entries and stores the new one, stopping at the first failure. Cancel empties the fields and
 * closes.
 */
#include "app/tform_password.h"
#include "ui/dialogs.h"
#include "ui/enterkey.h"
#include "data/session.h"
#include "app/userdialog.h"
#include "app/users.h"
#include "data/tform_dm.h"
#include <QLineEdit>
#include <QPushButton>

TForm_password::TForm_password(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm_password"));
    setWindowTitle(QStringLiteral("修改密码"));
    UserDialogForm form(this);
    Edit1 = form.edit("Label1", QStringLiteral("旧 密 码"), "Edit1", true);
    Edit2 = form.edit("Label2", QStringLiteral("新 密 码"), "Edit2", true);
    Edit3 = form.edit("Label3", QStringLiteral("再次输入"), "Edit3", true);
    BitBtn_OK = form.button("BitBtn_OK", QStringLiteral("确定"));
    BitBtn_cancle = form.button("BitBtn_cancle", QStringLiteral("取消"));
    form.finish();

    // Enter moves down the fields and, in the last one, runs the same handler as the confirm
    // button.
    onEnter(Edit1, [this] { Edit2->setFocus(); });
    onEnter(Edit2, [this] { Edit3->setFocus(); });
    onEnter(Edit3, [this] { BitBtn_OKClick(); });
    connect(BitBtn_OK, &QPushButton::clicked, this, &TForm_password::BitBtn_OKClick);
    connect(BitBtn_cancle, &QPushButton::clicked, this, &TForm_password::BitBtn_cancleClick);
}

void TForm_password::BitBtn_OKClick()
{
    const QString title = QStringLiteral("系统提示");
    try {
        Db& db = TForm_DM::instance()->open();
        const QString user = Session::current().userName;
        // The name comes from the session, not from the form, so the dialog has no way to pick
        // another user.
        const auto account = Users::checkLogin(db, user, Edit1->text());
        if (!account) {
            Dialogs::get().titled(title, QStringLiteral("旧密码不正确！"));
            Edit1->clear();
            Edit2->clear();
            Edit3->clear();
            return;
        }
        // The old password has passed by now, so a mismatch empties just the new entries and Edit1
        // keeps its text.
        if (Edit2->text() != Edit3->text()) {
            Dialogs::get().titled(title, QStringLiteral("两次输入的新密码不一致！"));
            Edit2->clear();
            Edit3->clear();
            return;
        }
        Users::setPassword(db, account->name, Edit2->text());
    } catch (const DbError& e) {
        // A DbError from opening, checking or storing lands here and returns before the success
        // message.
        Dialogs::get().engineError(e.text());
        return;
    }
    Dialogs::get().titled(title, QStringLiteral("密码修改成功！"));
}

void TForm_password::BitBtn_cancleClick()
{
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
    close();
}
