/*
 * Lets the user edit the printer settings: the boxes are filled from the stored settings when the
 * window shows, and again on request. Edits live only in the boxes until the save button collects
 * them into a PrinterSettings and writes it. Clearing and leaving touch the boxes alone, so the
 * stored settings survive both.
 */
#include "cashier/tform_printersetting.h"
#include "data/printersettings.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPrinterInfo>
#include <QScreen>
#include <QVBoxLayout>

namespace {
const QString kNoPrinter = QStringLiteral("您的电脑还没有安装任何打印机，请您安装打印机后再进行设置！");

// Adds the text below the rows already there, across both columns. The grid must already belong to
// a widget, since the label takes its parent from it.
QLabel* note(QGridLayout* grid, const QString& text)
{
    auto* l = new QLabel(text, grid->parentWidget());
    grid->addWidget(l, grid->rowCount(), 0, 1, 2);
    return l;
}
} // namespace

TForm_printersetting::TForm_printersetting(QWidget* parent) : ShopWindow(parent)
{
    setObjectName(QStringLiteral("TForm_printersetting"));
    setWindowTitle(QStringLiteral("打印设置"));
    buildControls();
}

void TForm_printersetting::buildControls()
{
    auto* top = new QGridLayout;
    auto* Label1 = new QLabel(QStringLiteral("选择打印机:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setAccessibleName(Label1->text());
    // Editable, so that a saved name missing from the installed printers can still be shown and
    // kept. NoInsert stops Enter from adding typed text to the list.
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setMinimumWidth(220);
    // lineEdit() is null until the box is editable, so this has to come after setEditable().
    ComboBox1->lineEdit()->setPlaceholderText(QStringLiteral("(系统默认打印机)"));
    Label1->setBuddy(ComboBox1);
    top->addWidget(Label1, 0, 0);
    top->addWidget(ComboBox1, 0, 1);

    auto* GroupBox2 = new QGroupBox(QStringLiteral("小票设置"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* paper = new QGridLayout(GroupBox2);
    // The numbers do not follow the screen order: Edit7 is the width, Edit1 to Edit4 are top,
    // bottom, left and right. load() and Button1Click() must keep the same pairing, or a value
    // returns in another box.
    Edit7 = Form::field<QLineEdit>(paper, "Edit7", QStringLiteral("纸张宽度:"));
    Edit1 = Form::field<QLineEdit>(paper, "Edit1", QStringLiteral("顶部空白:"));
    Edit2 = Form::field<QLineEdit>(paper, "Edit2", QStringLiteral("底部空白:"));
    Edit3 = Form::field<QLineEdit>(paper, "Edit3", QStringLiteral("左边空白:"));
    Edit4 = Form::field<QLineEdit>(paper, "Edit4", QStringLiteral("右边空白:"));
    note(paper, QStringLiteral("(所有度量单位均为毫米mm)"));
    note(paper, QStringLiteral("(如果不确定空白，请全部填入0)"));
    note(paper, QStringLiteral("(所有空白需要根据打印机和纸张进行调试确定)"));

    auto* GroupBox1 = new QGroupBox(QStringLiteral("其他设置"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* shop = new QGridLayout(GroupBox1);
    Edit5 = Form::field<QLineEdit>(shop, "Edit5", QStringLiteral("店铺名称:"));
    Edit6 = Form::field<QLineEdit>(shop, "Edit6", QStringLiteral("联系电话:"));

    auto* buttons = new QVBoxLayout;
    Button1 = Form::button(this, "Button1", QStringLiteral("保存当前设置     "));
    Button2 = Form::button(this, "Button2", QStringLiteral("导入上次设置    "));
    Button3 = Form::button(this, "Button3", QStringLiteral("清空当前设置    "));
    Button4 = Form::button(this, "Button4", QStringLiteral("退    出"));
    for (QPushButton* b : {Button1, Button2, Button3, Button4})
        buttons->addWidget(b);
    buttons->addStretch();

    auto* left = new QVBoxLayout;
    left->addLayout(top);
    left->addWidget(GroupBox2);
    left->addWidget(GroupBox1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(buttons);
    // The window takes the size its contents ask for and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Button1, &QPushButton::clicked, this, &TForm_printersetting::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm_printersetting::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm_printersetting::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm_printersetting::Button4Click);
}

void TForm_printersetting::formShow()
{
    // The boxes are filled even when no printer is found, so the paper and shop values can still
    // be edited after the message.
    if (!load())
        Dialogs::get().info(kNoPrinter);
}

// The result is ignored: reloading replaces unsaved edits but does not repeat the message about
// missing printers.
void TForm_printersetting::Button2Click() { load(); }

bool TForm_printersetting::load()
{
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    ComboBox1->clear();
    ComboBox1->addItems(printers);
    // Without a default printer in the list indexOf() gives -1, which selects nothing.
    ComboBox1->setCurrentIndex(int(printers.indexOf(QPrinterInfo::defaultPrinterName())));

    const PrinterSettings s = PrinterSettings::read();
    // Replaces the text the selection has just put there, even with an empty one. With no name
    // saved the placeholder shows, and saving again stores an empty name, not the default
    // printer's.
    ComboBox1->setEditText(s.printer);
    Edit7->setText(s.width);
    Edit1->setText(s.top);
    Edit2->setText(s.bottom);
    Edit3->setText(s.left);
    Edit4->setText(s.right);
    Edit5->setText(s.corp);
    Edit6->setText(s.tel);
    // Tells only whether printers are installed, not whether settings were found.
    return !printers.isEmpty();
}

// Values are stored as typed; the receipt checks the paper values when it
// prints. A printer name that is not installed is kept but pointed out, since
// receipts would not print.
void TForm_printersetting::Button1Click()
{
    PrinterSettings s;
    s.printer = ComboBox1->currentText();
    s.width = Edit7->text();
    s.top = Edit1->text();
    s.bottom = Edit2->text();
    s.left = Edit3->text();
    s.right = Edit4->text();
    s.corp = Edit5->text();
    s.tel = Edit6->text();
    // Returning here keeps the later message, which says the settings were saved, from following a
    // failed write. The boxes keep their text for another try.
    if (!s.write()) {
        Dialogs::get().info(QStringLiteral("打印设置没有保存：无法写入文件 %1").arg(PrinterSettings::file()));
        return;
    }
    // The installed printers are asked for afresh, so one added since the window was filled
    // counts. An empty name stands for the system's default and passes without a message. The
    // match is exact, including upper and lower case.
    if (!s.printer.isEmpty() && !QPrinterInfo::availablePrinterNames().contains(s.printer))
        Dialogs::get().info(QStringLiteral("设置已保存。但本机没有名为“%1”的打印机，小票将无法打印，请从列表中选择打印机。")
                                .arg(s.printer));
}

// The list of printers stays; only the text in the boxes goes. Saving afterwards would store the
// empty values, while Button2Click() brings the stored ones back.
void TForm_printersetting::Button3Click()
{
    ComboBox1->setEditText(QString());
    for (QLineEdit* e : {Edit7, Edit1, Edit2, Edit3, Edit4, Edit5, Edit6})
        e->clear();
}

// Unsaved edits are dropped without a question.
void TForm_printersetting::Button4Click()
{
    Button3Click();
    close();
}
