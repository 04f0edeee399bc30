/*
 * Asks for a user name and password, and on a match fills Session, hides itself and starts the
 * session in the main window. The dialog is kept for the whole run and shown again after a logout,
 * so each showing reads the user names anew and makes the splash due again. Cancel, Esc, the close
 * box and a store that fails to open lead to endProgram(); m_ending keeps closeEvent() from
 * sending it once more.
 */
#include "app/tform_login.h"
#include "ui/formcontrols.h"
#include "ui/dialogs.h"
#include "ui/enterkey.h"
#include "data/session.h"
#include "app/tform_main.h"
#include "app/users.h"
#include "data/storepassphrase.h"
#include "data/tform_dm.h"
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TForm_login::TForm_login(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TForm_login"));
    setWindowTitle(QStringLiteral("系统登陆"));

    auto* label1 = new QLabel(QStringLiteral("用户名"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setAccessibleName(label1->text());
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setEditText(QStringLiteral("请选择用户名"));
    ComboBox1->setMinimumWidth(180);

    auto* label2 = new QLabel(QStringLiteral("密  码"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setAccessibleName(label2->text());
    Form::hideTyping(Edit1);

    BitBtn_OK = Form::button(this, "BitBtn_OK", QStringLiteral("确定"));
    BitBtn_cancle = Form::button(this, "BitBtn_cancle", QStringLiteral("取消"));

    auto* grid = new QGridLayout;
    grid->addWidget(label1, 0, 0);
    grid->addWidget(ComboBox1, 0, 1);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(Edit1, 1, 1);
    auto* buttons = Form::buttonRow({BitBtn_OK, BitBtn_cancle});
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(30, 24, 30, 18);
    box->setSpacing(16);
    // Shown at every start while the store is keyed with the built-in passphrase.
    const QString keyWarning = StorePassphrase::defaultWarning(StoreConfig::load());
    if (!keyWarning.isEmpty()) {
        auto* warning = new QLabel(keyWarning, this);
        warning->setObjectName(QStringLiteral("Label_key"));
        warning->setWordWrap(true);
        warning->setMaximumWidth(340);
        warning->setStyleSheet(QStringLiteral("color: red"));
        box->addWidget(warning);
    }
    box->addLayout(grid);
    box->addLayout(buttons);
    // Must follow the filling of the layouts, since the hint counts the warning label too. The
    // size is at least 340 by 170: a hint of 300 by 220 gives 340 by 220.
    setFixedSize(sizeHint().expandedTo(QSize(340, 170)));

    // activated comes only from a choice by the user, so refilling the list does not move the
    // focus.
    connect(ComboBox1, qOverload<int>(&QComboBox::activated), this, [this] { Edit1->setFocus(); });
    onEnter(Edit1, [this] { BitBtn_OKClick(); });
    connect(BitBtn_OK, &QPushButton::clicked, this, &TForm_login::BitBtn_OKClick);
    connect(BitBtn_cancle, &QPushButton::clicked, this, &TForm_login::BitBtn_cancleClick);
}

void TForm_login::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    m_splashDue = true;
    fillUserList();
}

void TForm_login::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    // The splash comes once per showing, when the window first becomes active.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && m_splashDue) {
        m_splashDue = false;
        // Modal without a nested event loop: the splash blocks the other
        // windows until its timer hides it, and nothing waits on it.
        if (m_splash) {
            m_splash->setWindowModality(Qt::ApplicationModal);
            m_splash->show();
        }
    }
}

// The text in the box is saved first and put back last, because clear() empties it and addItems()
// on an empty box selects the first name. The names are read before clear(), so a failed query
// leaves the old list standing.
void TForm_login::fillUserList()
{
    const QString text = ComboBox1->currentText();
    try {
        Db& db = TForm_DM::instance()->open();
        TForm_DM::instance()->dataset(QStringLiteral("ADOTable_users")).open(db);
        const QStringList names = Users::names(db);
        ComboBox1->clear();
        ComboBox1->addItems(names);
        ComboBox1->setEditText(text);
    } catch (const DbError&) {
        Dialogs::get().titled(QStringLiteral("数据库连接错误"), QStringLiteral("请与管理员联系。"));
        m_ending = true;
        emit endProgram();
    }
}

void TForm_login::BitBtn_OKClick()
{
    std::optional<Users::Account> account;
    // Two failures are kept apart: false means the check could not be carried out, an empty
    // account that name and password do not match.
    if (!Dialogs::guarded([&] {
        account = Users::checkLogin(TForm_DM::instance()->db(), ComboBox1->currentText(), Edit1->text());
    }))
        return;
    if (!account) {
        Dialogs::get().titled(QStringLiteral("密码不匹配"), QStringLiteral("请确认密码！"));
        Edit1->clear();
        return;
    }
    // Session must be complete before startSession(), which reads the type for the rights and the
    // name for the status bar. The name is kept as typed, so its letters may differ in case from
    // the stored one.
    Session& s = Session::current();
    s.userType = account->type;
    s.userName = ComboBox1->currentText();
    s.loginTime = nowToSecond();

    hide();
    // The maker's window is kept in m_main, so later logins use the same one.
    if (!m_main && m_makeMain)
        m_main = m_makeMain();
    if (m_main)
        m_main->startSession();
    ComboBox1->setEditText(QStringLiteral("  请选择用户名"));
    Edit1->clear();
}

void TForm_login::BitBtn_cancleClick()
{
    if (TForm_DM* dm = TForm_DM::instance())
        dm->dataset(QStringLiteral("ADOTable_users")).close();
    // Set before the signal, so that a close during its handling does not send it again.
    m_ending = true;
    emit endProgram();
    hide();
}

// QDialog's own reject() would only hide the dialog and leave the program running without a
// window.
void TForm_login::reject() { BitBtn_cancleClick(); }

// The base version is not called: it goes through reject(), which would emit endProgram() a second
// time.
void TForm_login::closeEvent(QCloseEvent* e)
{
    if (!m_ending) {
        m_ending = true;
        emit endProgram();
    }
    e->accept();
}
