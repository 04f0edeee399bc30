/*
 * Lets the user edit the shop's mailbox and saves it in two places, the password in the keyring
 * and the rest in the settings file. formShow fills the boxes and remembers the stored address and
 * password. On confirmation refused checks the input, typedPassword picks the password, and the
 * keyring is written before writeSettings touches the file. The remembered pair serves three ends:
 * keeping an untouched password, dropping the entry of a replaced address, and restoring the
 * keyring when the file fails.
 */
#include "mail/tform_mailsetting.h"
#include "data/emailcheck.h"
#include "data/inifile.h"
#include "mail/mailpassword.h"
#include "mail/mailsettings.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// What the password boxes show for a stored password: never the password itself.
const QString kStandIn = QStringLiteral("********");

QLabel* label(QWidget* parent, const char* name, const QString& caption)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

template <class T>
T* row(QWidget* window, QGridLayout* grid, const char* labelName, const char* name, const QString& caption)
{
    QLabel* l = label(window, labelName, caption);
    auto* box = new T(window);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(caption);
    l->setBuddy(box);
    // Taken once, before anything is added: adding the label can raise the row count, and the box
    // must land beside it.
    const int r = grid->rowCount();
    grid->addWidget(l, r, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(box, r, 1);
    return box;
}

// Accepts the same range as MailSettings::portNumber, so a bad port is reported here instead of
// silently becoming the default there.
bool isPort(const QString& text)
{
    bool ok = false;
    const int p = text.trimmed().toInt(&ok);
    return ok && p > 0 && p < 65536;
}
} // namespace

TForm_mailsetting::TForm_mailsetting(QWidget* parent) : ShopWindow(parent)
{
    setObjectName(QStringLiteral("TForm_mailsetting"));
    setWindowTitle(QStringLiteral("说明:邮箱设置"));
    buildControls();
}

void TForm_mailsetting::buildControls()
{
    auto* grid = new QGridLayout;
    Edit1 = row<QLineEdit>(this, grid, "Label1", "Edit1", QStringLiteral("邮    箱"));
    Edit4 = row<QLineEdit>(this, grid, "Label4", "Edit4", QStringLiteral("邮箱服务器"));
    ComboBox1 = row<QComboBox>(this, grid, "Label8", "ComboBox1", QStringLiteral("加密方式"));
    // The order must follow the MailSecurity enum, SslTls at 0 and StartTls at 1: the index is
    // cast to the enum and back in this class.
    ComboBox1->addItems({MailSettings::securityText(MailSecurity::SslTls),
                         MailSettings::securityText(MailSecurity::StartTls)});
    Edit5 = row<QLineEdit>(this, grid, "Label9", "Edit5", QStringLiteral("端口"));
    Edit2 = row<QLineEdit>(this, grid, "Label2", "Edit2", QStringLiteral("密    码"));
    Edit3 = row<QLineEdit>(this, grid, "Label3", "Edit3", QStringLiteral("确认密码"));
    Form::hideTyping(Edit2);
    Form::hideTyping(Edit3);
    // A blank port box means the protection's usual port, shown as a hint.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int i) {
        Edit5->setPlaceholderText(QString::number(MailSettings::defaultPort(MailSecurity(i))));
    });

    auto* notes = new QVBoxLayout;
    notes->addWidget(label(this, "Label7", QStringLiteral("说明:")));
    notes->addWidget(label(this, "Label5", QStringLiteral(" 1. 强烈建议您使用 163, 126, souhu, sina发送邮件")));
    notes->addWidget(label(this, "Label6", QStringLiteral("2. 邮箱服务器通常保持为空即可.")));

    Button1 = Form::button(this, "Button1", QStringLiteral("确  定"));
    Button2 = Form::button(this, "Button2", QStringLiteral("退  出"));
    auto* buttons = Form::buttonRow({Button1, Button2});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(notes);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Sized now, before the first showing: that showing waits on the keyring,
    // and on X11 a window mapped during the wait kept a bare widget's 100x30.
    layout->activate();

    connect(Button1, &QPushButton::clicked, this, &TForm_mailsetting::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm_mailsetting::Button2Click);
}

// Every showing reloads what is stored; an old clear password moves into the
// keyring on the way.
void TForm_mailsetting::formShow()
{
    const MailSettings s = MailSettings::read();
    Edit1->setText(s.id);
    Edit4->setText(s.smtp);
    ComboBox1->setCurrentIndex(int(s.security));
    // Set here as well, because the combo box signals only a change: if it already shows the
    // stored protection, the connected lambda does not run.
    Edit5->setPlaceholderText(QString::number(MailSettings::defaultPort(s.security)));
    Edit5->setText(s.port);
    // Trimmed like the address in MailPassword::read, so that it is the very key the keyring entry
    // has.
    m_storedAddress = s.id.trimmed();
    // This can block for up to MailPassword::KeyringTimeoutMs while the keyring is silent.
    m_storedPassword = MailPassword::read(s).password;
    const QString shown = m_storedPassword.isEmpty() ? QString() : kStandIn;
    Edit2->setText(shown);
    Edit3->setText(shown);
    Edit1->setFocus();
}

QString TForm_mailsetting::typedPassword() const
{
    // With "abc" stored and both boxes untouched the result is "abc". An edit in either box makes
    // Edit2 count as typed, so someone who really enters eight asterisks gets them as the
    // password.
    const bool untouched = !Edit2->isModified() && !Edit3->isModified() && Edit2->text() == kStandIn;
    return untouched && !m_storedPassword.isEmpty() ? m_storedPassword : Edit2->text();
}

// Checks address, passwords, server and port in that order and stops at the first problem, with
// the focus on the box to correct. Nothing has been stored at this point.
bool TForm_mailsetting::refused()
{
    Dialogs& d = Dialogs::get();
    if (!isValidEmail(Edit1->text())) {
        d.info(QStringLiteral("邮箱地址不合法!"));
        Edit1->setFocus();
        return true;
    }
    if (Edit3->text() != Edit2->text()) {
        d.info(QStringLiteral("两次密码不一致!"));
        Edit2->clear();
        Edit3->clear();
        Edit2->setFocus();
        return true;
    }
    // The server goes into the address libcurl connects to: a host name only.
    const QString server = Edit4->text().trimmed().isEmpty() ? defaultServerFor(Edit1->text()) : Edit4->text().trimmed();
    if (!isHostName(server)) {
        d.info(QStringLiteral("邮箱服务器只能由字母、数字、\"-\"和\".\"组成!"));
        Edit4->setFocus();
        return true;
    }
    // A blank port is allowed and stays blank in the file, so it keeps following the chosen
    // protection.
    if (!Edit5->text().trimmed().isEmpty() && !isPort(Edit5->text())) {
        d.info(QStringLiteral("端口必须是1到65535之间的数字!"));
        Edit5->setFocus();
        return true;
    }
    return false;
}

bool TForm_mailsetting::writeSettings(const QString& server)
{
    const QString file = MailSettings::file();
    const QString section = QStringLiteral("email");
    const auto put = [&](const char* key, const QString& value) {
        return IniFile::write(file, section, QString::fromLatin1(key), value);
    };
    // The clear password of older installations goes: the keyring holds it now.
    const bool hadClear = !IniFile::read(file, section, QStringLiteral("pw")).isEmpty();
    // The chain stops at the first write that fails, and the caller then restores the keyring.
    // "pw" comes last and is blanked only if it held something, so the clear password outlives a
    // failure of the other keys.
    return put("id", Edit1->text()) && put("smtp", server)
           && put("security", MailSettings::securityText(MailSecurity(ComboBox1->currentIndex())))
           && put("port", Edit5->text().trimmed()) && (!hadClear || put("pw", QString()));
}

// The keyring first, then the file; when the file cannot be written the
// keyring gets back what it held, so nothing is stored by halves.
void TForm_mailsetting::Button1Click()
{
    if (refused())
        return;
    Dialogs& d = Dialogs::get();
    const QString address = Edit1->text().trimmed();
    const QString password = typedPassword();
    // Passing the remembered address makes store remove its entry when the mailbox has changed;
    // for an unchanged address the entry is simply overwritten.
    const QString error = MailPassword::store(address, m_storedAddress, password);
    if (!error.isEmpty()) {
        d.info(QStringLiteral("邮箱设置没有保存: ") + error);
        return;
    }
    const QString server = Edit4->text().trimmed().isEmpty() ? defaultServerFor(Edit1->text()) : Edit4->text();
    if (!writeSettings(server)) {
        if (m_storedAddress.isEmpty())
            MailPassword::remove(address);
        else
            MailPassword::store(m_storedAddress, address, m_storedPassword);
        d.info(QStringLiteral("邮箱设置没有保存: 无法写入文件 %1").arg(MailSettings::file()));
        return;
    }
    // The window stays open, so a second click must compare with what has just been saved, not
    // with what was loaded.
    m_storedAddress = address;
    m_storedPassword = password;
    d.info(QStringLiteral("您的邮箱设置成功!"));
}

void TForm_mailsetting::Button2Click() { close(); }
