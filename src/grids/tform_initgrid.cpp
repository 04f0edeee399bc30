/*
 * Walks the operator through laying out a shop in two steps on one window. formShow puts it at
 * step 1, where bitBtn1Click takes the number of areas, empties the business tables and opens step
 * 2. There bitBtn2Click writes one area at a time, then asks about the next or enables the button
 * that closes the window. m_currentArea holds the place in this sequence. The wipe comes before
 * the first area is asked about, so leaving early means a shop without its full set of grids.
 */
#include "grids/tform_initgrid.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include "ui/keyfilter.h"
#include "data/money.h"
#include "data/tform_dm.h"
#include "grids/gridrules.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
const QString kTitle = QStringLiteral("系统提示");

// Each entry is one line of RichEdit1, so a sentence may run over two entries, as the first does.
// The bytes are read with fromUtf8, so the literals must stay UTF-8.
const char* const kInstructions[] = {
    "   为了便于管理，请结合贵店的格局，将整个店铺划分成区，对各个区的每个铺位",
    "进行编号。建议：",
    "    1、分区不宜太多，2-8个为佳；",
    "    2、分区以1、2、3、4、5、6.....命名为佳；",
    "    3、各个分区的铺位编号以分区开头后接三位数字，例如：1001、2999；",
    "    4、初始化时，所有铺位默认为空，即没有出租。",
    "    5、初始化完成后，请按照实际情况在\"铺位信息维护\"中把实际数据填充进去.",
    "    6、此次初始化是批量操作，今后可以在铺位信息维护中\"增加铺位\",和\"删除铺",
    "位\"中逐个增减.",
};

void setShown(std::initializer_list<QWidget*> widgets, bool shown)
{
    for (QWidget* w : widgets)
        w->setVisible(shown);
}

QLabel* label(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The label must exist before its box, because the buddy link is made here. Its text may still be
// empty: Label2 and Label3 get theirs in askAboutArea.
QLineEdit* edit(QWidget* parent, const char* name, QLabel* label)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    label->setBuddy(e);
    KeyFilter::digits(e, QStringLiteral("只能输入数字!"));
    return e;
}
}

TForm_initgrid::TForm_initgrid(QWidget* parent) : ShopWindow(parent)
{
    setObjectName(QStringLiteral("TForm_initgrid"));
    setWindowTitle(QStringLiteral("初始化店铺格局"));
    buildControls();
    // Sized before the first showing: the showing steps may open a message
    // box while the window is still being shown.
    resize(sizeHint());
}

void TForm_initgrid::buildControls()
{
    GroupBox2 = new QGroupBox(QStringLiteral("使用前请阅读"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setStyleSheet(QStringLiteral("QGroupBox { color: red; font-weight: bold; }"));
    RichEdit1 = new QTextEdit(GroupBox2);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    QStringList lines;
    for (const char* line : kInstructions)
        lines << QString::fromUtf8(line);
    RichEdit1->setPlainText(lines.join(QLatin1Char('\n')));
    RichEdit1->setMinimumSize(560, 190);
    (new QVBoxLayout(GroupBox2))->addWidget(RichEdit1);

    GroupBox1 = new QGroupBox(QStringLiteral("请慎重回答下面问题"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setStyleSheet(QStringLiteral("QGroupBox { color: red; }"));
    Label1 = label(GroupBox1, "Label1");
    Label1->setText(QStringLiteral("您的店铺将分成几个区?"));
    Label2 = label(GroupBox1, "Label2");
    Label3 = label(GroupBox1, "Label3");
    Edit1 = edit(GroupBox1, "Edit1", Label1);
    // Edit1's question stays the same, so its accessible name is set once; Edit2 and Edit3 get
    // theirs anew with each area's question.
    Edit1->setAccessibleName(Label1->text());
    Edit2 = edit(GroupBox1, "Edit2", Label2);
    Edit3 = edit(GroupBox1, "Edit3", Label3);
    BitBtn1 = Form::button(GroupBox1, "BitBtn1", QStringLiteral("确   定"));
    BitBtn2 = Form::button(GroupBox1, "BitBtn2", QStringLiteral("确   定"));
    BitBtn3 = Form::button(this, "BitBtn3", QStringLiteral("   完   成"));

    auto* questions = new QGridLayout(GroupBox1);
    questions->addWidget(Label1, 0, 0);
    questions->addWidget(Edit1, 0, 1);
    questions->addWidget(BitBtn1, 0, 2);
    questions->addWidget(Label2, 1, 0);
    questions->addWidget(Edit2, 1, 1);
    questions->addWidget(Label3, 2, 0);
    questions->addWidget(Edit3, 2, 1);
    questions->addWidget(BitBtn2, 2, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox2);
    layout->addWidget(GroupBox1);
    layout->addWidget(BitBtn3, 0, Qt::AlignRight);

    connect(BitBtn1, &QPushButton::clicked, this, &TForm_initgrid::bitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm_initgrid::bitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm_initgrid::bitBtn3Click);
}

// Sets up step 1 before the message opens, since the message box can appear while the window is
// still being shown. Focus is given after the message.
void TForm_initgrid::formShow()
{
    BitBtn3->setEnabled(false);
    setShown({Label1, Edit1, BitBtn1}, true);
    setShown({BitBtn2, Label2, Edit2, Label3, Edit3}, false);
    Dialogs::get().titled(kTitle, QStringLiteral("请认真阅读说明,然后进行操作."));
    Edit1->setFocus();
    m_currentArea = 0;
}

void TForm_initgrid::refuse(const QString& text, QWidget* focus)
{
    Dialogs::get().titled(kTitle, text);
    focus->setFocus();
}

// Step 1: the number of areas. Confirming it empties the business tables.
void TForm_initgrid::bitBtn1Click()
{
    const QString areasText = Edit1->text().trimmed();
    if (areasText.isEmpty())
        return refuse(QStringLiteral("请输入分区数目!"), Edit1);
    bool ok = false;
    // toInt also fails on a number too large for an int, for example 99999999999, so ok has to be
    // tested even though the box takes digits.
    const int areas = areasText.toInt(&ok);
    if (!ok)
        return refuse(QStringLiteral("请输入合适的数据!"), Edit1);
    if (!GridRules::validAreaCount(areas))
        return refuse(QStringLiteral("数据太大或者太小!"), Edit1);
    if (!Dialogs::get().question(kTitle, QStringLiteral("执行操作之前,系统会将数据库中的所有数据清空,是否要继续？")))
        return;
    // A wipe that fails leaves step 1 on the screen with m_areas and m_currentArea unchanged, so
    // the same button can be pressed again.
    if (!Dialogs::guarded([&] {
        GridRules::wipeBusinessTables(TForm_DM::instance()->db());
    }))
        return;
    m_areas = areas;
    setShown({BitBtn2, Label2, Label3, Edit2, Edit3}, true);
    setShown({BitBtn1, Label1, Edit1}, false);
    m_currentArea = 1;
    askAboutArea();
}

// Expects m_currentArea to be set to the area to ask about already. The same two boxes serve every
// area, so only the questions change.
void TForm_initgrid::askAboutArea()
{
    const QString area = QString::number(m_currentArea);
    Label2->setText(QStringLiteral("请问你的第 ") + area + QStringLiteral(" 个区中有多少个铺位？"));
    Label3->setText(QStringLiteral("请问你的第 ") + area + QStringLiteral(" 的初始月租是多少？"));
    Edit2->setAccessibleName(Label2->text());
    Edit3->setAccessibleName(Label3->text());
    Edit2->setFocus();
}

// Step 2: one area's grids, written in one go.
void TForm_initgrid::bitBtn2Click()
{
    if (Edit2->text().trimmed().isEmpty())
        return refuse(QStringLiteral("请输入分区数目!"), Edit2);
    if (Edit3->text().trimmed().isEmpty())
        return refuse(QStringLiteral("请输入分区的默认月租!"), Edit3);
    // The key rule keeps typing to digits, but text from an assistive tool
    // passes it: negative counts, exponents and "nan" are refused here.
    bool ok = false;
    const int grids = Edit2->text().trimmed().toInt(&ok);
    if (!ok || grids < 0)
        return refuse(QStringLiteral("请输入合适的数据!"), Edit2);
    // Grid numbers leave room for 999 grids an area; more would take the next area's numbers.
    if (!GridRules::validGridCount(grids))
        return refuse(QStringLiteral("每个分区最多只能有999个铺位,请重新输入!"), Edit2);
    const Money price = Money::parse(Edit3->text(), &ok);
    if (!ok || price < Money())
        return refuse(QStringLiteral("请输入合适的数据!"), Edit3);
    if (!Dialogs::get().question(kTitle, QStringLiteral("如果铺位数目较多,可能需要的时间比较长,请耐心等待!(请按yes开始操作)")))
        return;
    if (m_currentArea > m_areas)
        return;

    // Both ways out of the write, the catch and the normal path, have to undo these two lines, or
    // the button would stay disabled and the cursor forbidding.
    BitBtn2->setEnabled(false);
    setCursor(Qt::ForbiddenCursor);
    try {
        GridRules::writeArea(TForm_DM::instance()->db(), m_currentArea, grids, price.toDouble());
    } catch (const DbError&) {
        // Nothing of this area was stored, so the operator may simply try again.
        BitBtn2->setEnabled(true);
        unsetCursor();
        Dialogs::get().titled(kTitle, QStringLiteral("打开数据表失败,请与管理员联系!"));
        return;
    }
    BitBtn2->setEnabled(true);
    unsetCursor();
    // Counts up only after the area is stored, so a failed write leaves the same area pending.
    // With m_areas at 2, the first success gives 2 and area 2 is asked about; the second gives 3,
    // which is past m_areas, and the finish below runs.
    ++m_currentArea;
    Edit2->clear();
    Edit3->clear();

    if (m_currentArea > m_areas) {
        Dialogs::get().titled(kTitle, QStringLiteral("恭喜你,初始化操作完成,稍后请使用修改功能填充数据!"));
        BitBtn3->setEnabled(true);
        Label2->setText(QStringLiteral("初始化操作完成!"));
        // Label2 is left out of this list because it now carries the closing text.
        setShown({Edit2, Edit3, Label3, BitBtn2}, false);
        // Works only because BitBtn3 was enabled above: a disabled widget does not take the focus.
        BitBtn3->setFocus();
        return;
    }
    askAboutArea();
}

void TForm_initgrid::bitBtn3Click()
{
    Dialogs::get().titled(QStringLiteral("温馨提示"),
                          QStringLiteral("革命尚未成功,现在的铺位都是未出租状态,请自行按实际出租情况修改铺位!!!"));
    accept();
}
