/*
 * Two windows copy the store to a file and bring it back; the first can also give the store file a
 * new passphrase. A backup runs over the open connection, but a restore and a passphrase change
 * need the store closed, so both keep one order: open, read the configuration with storeInUse(),
 * close, do the work, open again. TForm_recover reopens in done(), TForm_backup at the end of
 * BitBtn2Click(). The work runs in the windows' own thread under a wait cursor, and a DbError from
 * it is shown as a message.
 */
#include "app/tform_backup.h"
#include "data/filemodes.h"
#include "data/sqlcipherdb.h"
#include "data/storebackup.h"
#include "data/storepassphrase.h"
#include "data/tform_dm.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* note(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    return l;
}

QLineEdit* pathBox(QWidget* parent, const QString& label)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QStringLiteral("Edit1"));
    e->setAccessibleName(label);
    return e;
}

// The configured store, with the file of the connection actually open.
StoreConfig storeInUse(Db& db)
{
    // For a connection that is not a SqlCipherDb the cast gives null, and the configured file
    // stays.
    StoreConfig config = StoreConfig::load();
    if (auto* file = dynamic_cast<SqlCipherDb*>(&db))
        config.file = file->path();
    return config;
}

// A red line at the top of the window while the server role is a superuser.
QLabel* roleNote(QWidget* parent)
{
    // An empty text hides the line; it also stays empty without a data module or when the store
    // does not open.
    QString warning;
    try {
        if (TForm_DM* dm = TForm_DM::instance())
            warning = StoreBackup::superuserWarning(dm->open());
    } catch (const DbError&) {
        // the window's own work reports a store that does not open
    }
    QLabel* l = note(parent, "Label3", warning);
    l->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    l->setVisible(!warning.isEmpty());
    return l;
}

// Only the store file has a passphrase of its own.
bool onStoreFile()
{
    // The open connection is asked first, as in storeInUse(); the configured engine decides only
    // when there is none.
    try {
        if (TForm_DM* dm = TForm_DM::instance())
            return dm->open().engine() == Engine::SqlCipher;
    } catch (const DbError&) {
        // a store that does not open: as configured
    }
    return StoreConfig::load().engine == Engine::SqlCipher;
}

} // namespace

TForm_backup::TForm_backup(QWidget* parent) : ShopWindow(parent)
{
    setObjectName(QStringLiteral("TForm_backup"));
    setWindowTitle(QStringLiteral("备份数据"));
    Label2 = note(this, "Label2",
                  QStringLiteral("       数据库操作过程中难免有时出现磁盘失效，数据的误删除，或者突然断电，或者因为合法用户的误操作导致数据的无效。"
                                 "我们需要对数据库定期的进行备份，建议每天都要有一个备份，至少保持一个星期。并且备份数据要用专门的移动设备进行保存。"));
    Label2->setStyleSheet(QStringLiteral("color: red"));
    Label1 = note(this, "Label1", QString());
    SpeedButton1 = Form::button(this, "SpeedButton1", QStringLiteral("选择路径"));
    Edit1 = pathBox(this, QStringLiteral("备份路径"));
    BitBtn1 = Form::button(this, "BitBtn1", QStringLiteral("备份数据"));
    BitBtn2 = Form::button(this, "BitBtn2", QStringLiteral("更换数据库密码"));
    // Hidden on a server, where there is no store file to encrypt anew.
    BitBtn2->setVisible(onStoreFile());

    auto* path = new QHBoxLayout;
    path->addWidget(Edit1);
    path->addWidget(SpeedButton1);
    QLabel* role = roleNote(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(role);
    layout->addWidget(Label2);
    layout->addLayout(path);
    layout->addWidget(Label1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn2);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons);
    // isVisibleTo() answers as if the window were shown. isVisible() would be false with or
    // without a warning, since the window is not on the screen yet. A visible warning gets 70
    // pixels more: 300 instead of 230.
    setFixedSize(460, role->isVisibleTo(this) ? 300 : 230);

    connect(SpeedButton1, &QPushButton::clicked, this, &TForm_backup::SpeedButton1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm_backup::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm_backup::BitBtn2Click);
}

void TForm_backup::BitBtn2Click()
{
    if (!Dialogs::get().warningQuestion(QStringLiteral(
            "更换数据库密码: 程序生成一个新的数据库密码并用它重新加密数据库, 原数据库 (仍用原来的密码) 保存在备份文件夹中, "
            "以前的备份仍可恢复。\n请先关闭其他电脑和其他窗口中使用这个数据库的程序。确定要更换吗?")))
        return;
    TForm_DM* dm = TForm_DM::instance();
    // Made outside the try block because the notice further down has to show it to the user.
    const QString passphrase = StorePassphrase::generate();
    // Stays empty unless change() returns a path, so it tells below whether there is a new
    // passphrase to show.
    QString aside;
    try {
        // Has to come before close(): the file's path is taken from the open connection.
        const StoreConfig config = storeInUse(dm->open());
        dm->close(); // the change takes the store for itself
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        aside = StorePassphrase::change(config, passphrase);
        QGuiApplication::restoreOverrideCursor();
    } catch (const DbError& e) {
        // If open() was what failed, no cursor has been set yet; Qt then ignores this call.
        QGuiApplication::restoreOverrideCursor();
        Dialogs::get().info(QStringLiteral("没有更换数据库密码!"));
        Dialogs::get().warning(e.text());
    }
    if (!aside.isEmpty())
        Dialogs::get().notice(QStringLiteral("系统提示"),
                              QStringLiteral("数据库密码已更换, 新密码已保存在 %1。\n新的数据库密码 (只显示这一次, 请抄下来妥善保管): %2\n"
                                             "原数据库 (仍用原来的密码加密) 保存在 %3。")
                                  .arg(QDir::toNativeSeparators(StoreConfig::iniFile()), passphrase,
                                       QDir::toNativeSeparators(aside)));
    // Runs after success and failure alike, since close() may have left the program without a
    // connection.
    try {
        dm->open(); // with the passphrase now written down
    } catch (const DbError& e) {
        Dialogs::get().engineError(e.text());
    }
}

void TForm_backup::SpeedButton1Click()
{
    FileModes::privateFolder(StoreBackup::folder());
    // The short date would put "/" into the name: the ISO form has none.
    const QString suggested = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString chosen = Dialogs::get().saveFileName(QStringLiteral("备份数据"),
                                                       QDir(StoreBackup::folder()).filePath(suggested),
                                                       QStringLiteral("Access Database (*.mdb)"));
    // A cancelled dialog puts the bare suggested name in the box, replacing what stood there;
    // BitBtn1Click() hands it to StoreBackup::resolve() to get the target.
    Edit1->setText(chosen.isEmpty() ? suggested : chosen);
}

void TForm_backup::BitBtn1Click()
{
    if (Edit1->text().isEmpty()) {
        Dialogs::get().info(QStringLiteral("请选择备份路径!"));
        return;
    }
    if (!Dialogs::get().warningQuestion(QStringLiteral("确定要备份数据？")))
        return;
    Label1->setText(QStringLiteral("正在初始化，请稍等..."));
    // The backup holds up the event loop, so a changed label would not be drawn until it ends;
    // repaint() draws it at once.
    Label1->repaint();
    try {
        Db& db = TForm_DM::instance()->open();
        const QString target = StoreBackup::resolve(Edit1->text());
        Label1->setText(QStringLiteral("正在备份数据，请稍等..."));
        Label1->repaint();
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // The connection stays open and is passed along, unlike for a restore. storeInUse()
        // supplies the configuration that goes with this very connection.
        StoreBackup::backup(db, storeInUse(db), target);
        QGuiApplication::restoreOverrideCursor();
    } catch (const DbError& e) {
        QGuiApplication::restoreOverrideCursor();
        Label1->clear();
        Dialogs::get().info(QStringLiteral("备份失败!"));
        Dialogs::get().warning(e.text());
        return;
    }
    Label1->clear();
    Dialogs::get().info(QStringLiteral("备份成功!"));
}

TForm_recover::TForm_recover(QWidget* parent) : ShopWindow(parent)
{
    setObjectName(QStringLiteral("TForm_recover"));
    setWindowTitle(QStringLiteral("数据恢复"));
    Label2 = note(this, "Label2",
                  QStringLiteral("       数据库在遭到破坏之后，为保证数据的正确性，只有依据之前的备份文件，把数据库恢复到一个最近的正确状态。"
                                 "恢复过程有可能擦除部分正确数据。"));
    BitBtn2 = Form::button(this, "BitBtn2", QStringLiteral("选择备份文件"));
    Edit1 = pathBox(this, QStringLiteral("备份文件"));
    BitBtn1 = Form::button(this, "BitBtn1", QStringLiteral("恢复数据"));

    auto* path = new QHBoxLayout;
    path->addWidget(Edit1);
    path->addWidget(BitBtn2);
    QLabel* role = roleNote(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(role);
    layout->addWidget(Label2);
    layout->addLayout(path);
    layout->addWidget(BitBtn1, 0, Qt::AlignRight);
    setFixedSize(460, role->isVisibleTo(this) ? 270 : 200);

    connect(BitBtn2, &QPushButton::clicked, this, &TForm_recover::BitBtn2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm_recover::BitBtn1Click);
}

void TForm_recover::BitBtn2Click()
{
    const QString chosen = Dialogs::get().openFileName(QStringLiteral("选择备份文件"), StoreBackup::folder(),
                                                       QStringLiteral("*.mdb (*.mdb)"));
    // A cancelled choice keeps the path already in the box, unlike in TForm_backup.
    if (!chosen.isEmpty())
        Edit1->setText(chosen);
}

void TForm_recover::BitBtn1Click()
{
    // An empty path closes the window too, but without endProgram(), so the program goes on.
    if (Edit1->text().isEmpty()) {
        Dialogs::get().info(QStringLiteral("请选择备份文件路径!"));
        accept();
        return;
    }
    TForm_DM* dm = TForm_DM::instance();
    try {
        // Same order as for the passphrase change: read the path from the connection, then close
        // it. Edit1 is read while the window is still open, because done() clears it.
        const StoreConfig config = storeInUse(dm->open());
        dm->close(); // the restore takes the store for itself
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        StoreBackup::restore(config, StoreBackup::resolve(Edit1->text()));
        QGuiApplication::restoreOverrideCursor();
    } catch (const DbError& e) {
        QGuiApplication::restoreOverrideCursor();
        Dialogs::get().info(QStringLiteral("数据恢复失败！"));
        Dialogs::get().warning(e.text());
        accept();
        return;
    }
    Dialogs::get().info(QStringLiteral("数据恢复成功！"));
    // accept() comes first: through done() it empties the box and reopens the store, and only then
    // is endProgram() emitted.
    accept();
    emit endProgram();
}

// The common end of accept() and reject(), so a connection closed for a restore is opened again
// whatever its outcome. A store that does not open must not keep the window from closing, so the
// error is dropped and the base class still runs.
void TForm_recover::done(int r)
{
    Edit1->clear();
    try {
        TForm_DM::instance()->open();
    } catch (const DbError&) {
        // the next window that works reports it
    }
    ShopWindow::done(r);
}
