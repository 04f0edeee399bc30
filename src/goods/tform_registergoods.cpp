/*
 * Takes goods into a leased grid and keeps merchant, grid and goods number in step while the boxes
 * are filled. A merchant found fills the grid list; a complete grid number goes the other way,
 * through gridChanged and lookUpGrid, to the lease holder and the number offered in Edit4.
 * Registration checks for empty boxes, reads them all in readInputs, and only then calls the
 * store, which decides the final number. After a success the same grid is looked up again, ready
 * for the next goods. m_attempt carries a registration of unknown outcome over to the next press
 * of the button.
 */
#include "goods/tform_registergoods.h"
#include "ui/dialogs.h"
#include "ui/formcontrols.h"
#include "ui/keyfilter.h"
#include "data/tform_dm.h"
#include "goods/goodsrules.h"
#include "merchants/merchantboxes.h"
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
const QString kNotLeased = QStringLiteral("铺位不存在或者未出租！");
const QString kDiscountRange = QStringLiteral("折扣只能为0到1之间的数值(0.8表示八折)!");
const QString kGridFull = QStringLiteral("该铺位的998个商品编号已经全部使用,不能再登记新的商品!");

// The connection is opened again before the window works with the store.
Db* openStore(const QString& failure)
{
    // Opening the store can throw. The failure is reported here, so a caller that gets null just
    // returns and shows no second message.
    try {
        return &TForm_DM::instance()->db();
    } catch (const DbError&) {
        Dialogs::get().info(failure);
        return nullptr;
    }
}

// A box's label without its colon and blanks: "计量单位:" -> "计量单位".
QString fieldName(const QWidget* box)
{
    // The labels of this window end in an ASCII or a full-width colon, so both are cut. readInputs
    // puts the remaining name into its message about text that is too long.
    QString name = box->accessibleName();
    while (name.endsWith(u':') || name.endsWith(u'：'))
        name.chop(1);
    return name;
}
}

TForm_registergoods::TForm_registergoods(QWidget* parent) : ShopWindow(parent)
{
    setObjectName(QStringLiteral("TForm_registergoods"));
    setWindowTitle(QStringLiteral("商品入店登记"));
    buildControls();
}

void TForm_registergoods::buildControls()
{
    GroupBox1 = new QGroupBox(QStringLiteral("商家及铺位信息确认"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* merchant = new QGridLayout(GroupBox1);
    Edit1 = Form::field<QLineEdit>(merchant, "Edit1", QStringLiteral("商家编号:"));
    Edit2 = Form::field<QLineEdit>(merchant, "Edit2", QStringLiteral("商家姓名:"));
    Edit3 = Form::field<QLineEdit>(merchant, "Edit3", QStringLiteral("身份证号:"));
    ComboBox1 = Form::gridBox(merchant, "ComboBox1", QStringLiteral("铺位编号:"));

    GroupBox2 = new QGroupBox(QStringLiteral("商品信息(红色为必填)"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* goods = new QGridLayout(GroupBox2);
    Edit4 = Form::field<QLineEdit>(goods, "Edit4", QStringLiteral("商品编号:"));
    // The number is filled in by assignNumber and cannot be typed. It is an offer: registration
    // does not read it as input but compares it afterwards with the number really given.
    Edit4->setEnabled(false);
    // Text boxes take more than their columns hold, so nothing is cut off
    // unseen; the trimmed text is held to the column at registration.
    Edit5 = Form::field<QLineEdit>(goods, "Edit5", QStringLiteral("商品名称:"), 60);
    Edit6 = Form::field<QLineEdit>(goods, "Edit6", QStringLiteral("商品类型："), 40);
    Edit7 = Form::field<QLineEdit>(goods, "Edit7", QStringLiteral("计量单位:"), 40);
    // Number boxes have no cap: a cut number would be another number.
    Edit8 = Form::field<QLineEdit>(goods, "Edit8", QStringLiteral("单   价:"));
    Edit9 = Form::field<QLineEdit>(goods, "Edit9", QStringLiteral("数    量:"));
    Edit10 = Form::field<QLineEdit>(goods, "Edit10", QStringLiteral("补货提醒:"));
    Edit11 = Form::field<QLineEdit>(goods, "Edit11", QStringLiteral("折    扣:"));
    Memo1 = Form::field<QPlainTextEdit>(goods, "Memo1", QStringLiteral("备       注："));
    Memo1->setTabChangesFocus(true);
    Memo1->setFixedHeight(60);
    // The discount is not marked as required, because an empty discount box is turned into 1 when
    // registering.
    for (QWidget* box : std::initializer_list<QWidget*>{Edit1, ComboBox1, Edit5, Edit8, Edit9, Edit10})
        Form::markRequired(box);

    BitBtn1 = Form::button(this, "BitBtn1", QStringLiteral("确   定"));
    BitBtn2 = Form::button(this, "BitBtn2", QStringLiteral("重   填"));
    BitBtn3 = Form::button(this, "BitBtn3", QStringLiteral("退   出"));
    auto* buttons = Form::buttonRow({BitBtn1, BitBtn2, BitBtn3});

    KeyFilter::digits(Edit1, QStringLiteral("编号只能为数字!"))->enterMovesTo(ComboBox1);
    KeyFilter::enterOnly(Edit2)->enterMovesTo(ComboBox1);
    KeyFilter::enterOnly(Edit3)->enterMovesTo(ComboBox1);
    KeyFilter::enterOnly(Edit5)->enterMovesTo(Edit6);
    KeyFilter::enterOnly(Edit6)->enterMovesTo(Edit7);
    KeyFilter::enterOnly(Edit7)->enterMovesTo(Edit8);
    // The filter judges characters, not the whole text: "1.2.3" consists of allowed keys. Whether
    // a text is a number is decided in readInputs. The dot is allowed in all four boxes because
    // quantity, threshold and discount are read as decimals too.
    const QString digits = QStringLiteral("0123456789.");
    const QString numbersOnly = QStringLiteral("只能为数字!");
    (new KeyFilter(Edit8, digits, numbersOnly))->enterMovesTo(Edit9);
    (new KeyFilter(Edit9, digits, numbersOnly))->enterMovesTo(Edit10);
    (new KeyFilter(Edit10, digits, numbersOnly))->enterMovesTo(Edit11);
    (new KeyFilter(Edit11, digits, numbersOnly))->enterMovesTo(BitBtn1);
    // Lets eventFilter see the discount box lose the focus.
    Edit11->installEventFilter(this);

    m_merchant = new MerchantBoxes(Edit1, Edit2, Edit3, ComboBox1);
    connect(m_merchant, &MerchantBoxes::found, this, &TForm_registergoods::merchantFound);
    // This signal also comes when code changes the text, not just on typing. Code that must not
    // start a lookup goes through setGridText.
    connect(ComboBox1, &QComboBox::currentTextChanged, this, &TForm_registergoods::gridChanged);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(BitBtn1, &QPushButton::clicked, this, &TForm_registergoods::bitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm_registergoods::bitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

// Empties threshold and discount as well, which clearGoods leaves alone. m_attempt is not touched,
// so a registration in doubt is still remembered after the window was closed and shown again.
void TForm_registergoods::formShow()
{
    m_merchant->clear();
    Form::replaceItems(ComboBox1, {});
    setGridText(QString());
    for (QLineEdit* e : {Edit4, Edit10, Edit11})
        e->clear();
    clearGoods();
    Edit1->setFocus();
}

void TForm_registergoods::setGridText(const QString& text)
{
    // With the signals blocked gridChanged does not run, so it cannot clear the goods number
    // either. Each caller therefore clears Edit4 itself.
    const QSignalBlocker quiet(ComboBox1);
    ComboBox1->setEditText(text);
}

// The goods' own fields; merchant, grid, threshold and discount stay.
void TForm_registergoods::clearGoods()
{
    for (QLineEdit* e : {Edit5, Edit6, Edit7, Edit8, Edit9})
        e->clear();
    Memo1->clear();
}

// A merchant chosen by number or name: the grid list offers the merchant's
// leased grids.
void TForm_registergoods::merchantFound(qint64 merchant)
{
    Db* db = openStore(QStringLiteral("打开数据表失败！"));
    if (!db)
        return;
    QList<qint64> grids;
    try {
        // The list is read in full before the combo box is touched, so a failed read leaves the
        // old items in place.
        grids = GoodsRules::leasedGrids(*db, merchant);
    } catch (const DbError&) {
        return MerchantBoxes::lookupFailed();
    }
    QStringList items;
    for (qint64 g : std::as_const(grids))
        items << QString::number(g);
    Form::replaceItems(ComboBox1, items);
    // A grid of the merchant chosen before is no grid of this one.
    if (!items.contains(ComboBox1->currentText().trimmed())) {
        setGridText(QString());
        Edit4->clear();
    }
    // An empty list contains no grid text, so the grid box and the goods number have already been
    // cleared at this point. Clearing the merchant makes the user start with another one.
    if (grids.isEmpty()) {
        Dialogs::get().info(QStringLiteral("该商家还没有租用任何铺位，请先租铺，然后办理商品入店登记！"));
        m_merchant->clear();
    }
}

void TForm_registergoods::gridChanged(const QString& text)
{
    // A number is shown only for the grid in the box.
    Edit4->clear();
    // While "1005" is typed, "1", "10" and "100" return below without a message, and the fourth
    // digit starts the lookup. "10050" is looked up only if the list offers it.
    const QString t = text.trimmed();
    // Four characters make a grid of areas 1 to 9. A longer number is only
    // taken once complete: as an item of the list.
    if (t.size() != 4 && ComboBox1->findText(t) < 0)
        return;
    bool ok = false;
    const qint64 grid = t.toLongLong(&ok);
    // Four characters need not be a grid number: "12a4" does not convert, and "0000" gives 0. Both
    // are treated like a grid that nobody rents.
    if (!ok || grid <= 0)
        return gridNotLeased();
    lookUpGrid(grid);
}

void TForm_registergoods::gridNotLeased()
{
    Dialogs::get().info(kNotLeased);
    m_merchant->clear();
    ComboBox1->setFocus();
}

// The grid's lease holder becomes the merchant, and the grid's next free
// number is offered.
void TForm_registergoods::lookUpGrid(qint64 grid)
{
    Db* db = openStore(QStringLiteral("打开数据表失败！"));
    if (!db)
        return;
    std::optional<HireRules::MerchantInfo> merchant;
    QStringList items;
    try {
        const std::optional<qint64> holder = GoodsRules::leaseHolder(*db, grid);
        if (!holder)
            return gridNotLeased();
        merchant = HireRules::merchantByNumber(*db, *holder);
        // A lease can name a holder for whom no merchant record is found. The number alone is then
        // filled in with the other details empty, so the lease holder is still known.
        if (!merchant)
            merchant = HireRules::MerchantInfo{*holder, {}, {}};
        // The list is replaced by all grids of the holder, so it fits the merchant now shown even
        // if another merchant was chosen before.
        for (qint64 g : GoodsRules::leasedGrids(*db, *holder))
            items << QString::number(g);
    } catch (const DbError& e) {
        Dialogs::get().engineError(e.text());
        return;
    }
    // The boxes are written only after every read above has succeeded. An error on the way leaves
    // merchant and grid list as they were.
    m_merchant->fill(*merchant);
    Form::replaceItems(ComboBox1, items);
    assignNumber(*db, grid);
}

// Finds the number to show but reserves nothing. Another terminal can take it before this
// registration is stored, which is why bitBtn1Click compares the numbers at the end.
void TForm_registergoods::assignNumber(Db& db, qint64 grid)
{
    std::optional<qint64> id;
    try {
        id = GoodsRules::firstFreeNumber(db, grid);
    } catch (const DbError&) {
        Dialogs::get().info(QStringLiteral("自动生成商品编号错误！"));
        return;
    }
    if (!id) {
        Dialogs::get().info(kGridFull);
        return;
    }
    Edit4->setText(QString::number(*id));
    // Merchant and grid are settled once a number is offered, so typing goes on at the goods'
    // name.
    Edit5->setFocus();
}

bool TForm_registergoods::discountAcceptable() const
{
    const QString t = Edit11->text().trimmed();
    if (t.isEmpty())
        return true; // stored as 1
    // Text that is no number and a number outside the range count alike as unacceptable.
    const std::optional<double> d = GoodsRules::readNumber(t);
    return d && GoodsRules::validDiscount(*d);
}

// The discount box cannot be left while it holds no discount.
bool TForm_registergoods::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit11 && event->type() == QEvent::FocusOut) {
        // Another window coming to the front (a message box) is not leaving the box.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A popup, such as the box's own context menu, borrows the focus for a moment and is let
        // through like another window. Without these exceptions the range message would appear
        // while the user is still working in the box.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !discountAcceptable()) {
            Dialogs::get().info(kDiscountRange);
            Edit11->setFocus();
        }
    }
    return ShopWindow::eventFilter(watched, event);
}

// The result is false in every case, so readInputs can report, set the focus and fail in one
// statement. Without a focus widget only the message is shown.
bool TForm_registergoods::refuse(const QString& message, QWidget* focus)
{
    Dialogs::get().info(message);
    if (focus)
        focus->setFocus();
    return false;
}

// Key rules and box caps only help while typing; text from an assistive
// tool passes both. So every box's final text is read here, and a text that
// is no number stops the registration before anything is stored.
bool TForm_registergoods::readInputs(GoodsRules::Merchandise& m)
{
    const std::optional<qint64> merchant = m_merchant->number();
    if (!merchant)
        return refuse(QStringLiteral("商家信息有误!"), Edit1);
    bool ok = false;
    // m is written to before all checks are done, so its content counts only when true is
    // returned. bitBtn1Click drops it otherwise.
    m.grid = ComboBox1->currentText().trimmed().toLongLong(&ok);
    if (!ok || m.grid <= 0)
        return refuse(kNotLeased, ComboBox1);
    m.merchant = *merchant;

    // The widths of the merchandise table's text columns.
    const std::pair<QLineEdit*, int> columns[] = {{Edit5, 30}, {Edit6, 20}, {Edit7, 10}};
    // The length is taken after trimming, as the text is stored. A name of 30 characters passes
    // and one of 31 is refused, although its box accepts 60. The first box that is too long gets
    // the message and the focus.
    for (const auto& [box, width] : columns)
        if (box->text().trimmed().size() > width)
            return refuse(QStringLiteral("%1不能超过%2个字！").arg(fieldName(box)).arg(width), box);

    // The price has a reader of its own and is kept as Money, while the other numbers are doubles.
    // Its message also covers too many decimals.
    const std::optional<Money> price = GoodsRules::readPrice(Edit8->text());
    if (!price)
        return refuse(QStringLiteral("商品单价必须是数字,且最多两位小数!"), Edit8);
    const std::optional<double> storage = GoodsRules::readNumber(Edit9->text());
    if (!storage)
        return refuse(QStringLiteral("商品数量必须是数字!"), Edit9);
    const std::optional<double> alarm = GoodsRules::readNumber(Edit10->text());
    if (!alarm)
        return refuse(QStringLiteral("补货提醒值必须是数字!"), Edit10);
    // The box may have been filled without being left.
    const std::optional<double> discount = GoodsRules::readNumber(Edit11->text());
    // No empty case is needed here, unlike in discountAcceptable, because bitBtn1Click has already
    // written 1 into an empty box.
    if (!discount || !GoodsRules::validDiscount(*discount))
        return refuse(kDiscountRange, Edit11);

    m.name = Edit5->text().trimmed();
    m.type = Edit6->text().trimmed();
    m.unit = Edit7->text().trimmed();
    m.price = *price;
    m.storage = *storage;
    m.alarm = *alarm;
    m.discount = *discount;
    m.memo = Memo1->toPlainText().trimmed();
    // The date is not part of the text that bitBtn1Click compares for repeats, so the same goods
    // entered again after midnight still count as the same attempt.
    m.inDate = QDate::currentDate();
    return true;
}

// First come the checks for empty boxes, from the top of the window down, each with its own
// message; then the boxes are read, the goods are stored, and the window is made ready for the
// next goods.
void TForm_registergoods::bitBtn1Click()
{
    Dialogs& dialogs = Dialogs::get();
    if (Edit1->text().trimmed().isEmpty())
        return dialogs.info(QStringLiteral("商家信息有误!"));
    if (ComboBox1->currentText().trimmed().isEmpty())
        return dialogs.info(QStringLiteral("铺位号不能为空!"));
    if (Edit5->text().trimmed().isEmpty())
        return dialogs.info(QStringLiteral("商品名称不能为空!"));
    if (Edit8->text().trimmed().isEmpty())
        return dialogs.info(QStringLiteral("商品单价不能为空!"));
    if (Edit9->text().trimmed().isEmpty())
        return dialogs.info(QStringLiteral("商品数量不能为空!"));
    if (Edit10->text().trimmed().isEmpty()) {
        refuse(QStringLiteral("请输入补货提醒值!"), Edit10);
        return;
    }
    // The 1 goes into the box itself, so readInputs reads it like typed text, and it stays there
    // for the next goods.
    if (Edit11->text().trimmed().isEmpty())
        Edit11->setText(QStringLiteral("1"));
    GoodsRules::Merchandise m;
    if (!readInputs(m))
        return;
    Db* db = openStore(QStringLiteral("打开数据表失败"));
    if (!db)
        return;

    // The same goods entered again after a lost reply are registered once.
    const QString what = QStringList{QString::number(m.grid), QString::number(m.merchant), m.name, m.type, m.unit,
                                     m.price.shortestText(), QString::number(m.storage), QString::number(m.alarm),
                                     QString::number(m.discount), m.memo}
                             .join(QChar(0x1f));
    // The fields are joined with a control character that is not normally typed, so a name "ab"
    // with type "c" gives another text than "a" with "bc". A field added to the goods belongs in
    // this text too, or two different entries would look like one.
    m.identity = m_attempt.identityFor(what);
    GoodsRules::Registration r;
    try {
        r = GoodsRules::registerMerchandise(*db, m);
    } catch (const DbError& e) {
        // Here the goods may or may not have been stored. Identity and text are remembered, so
        // pressing the button again with unchanged boxes can be recognised as the same
        // registration. Any other error is shown and leaves m_attempt as it was.
        if (WriteOnce::outcomeUnknown(e)) {
            m_attempt.inDoubt(m.identity, what);
            return dialogs.engineError(e.text() + WriteOnce::inDoubtNote());
        }
        return dialogs.engineError(e.text());
    }
    // Any outcome returned, even a refusal, is a clear answer from the store, so no doubt remains.
    // This must come before the switch, whose refusals return early.
    m_attempt.settled();
    switch (r.outcome) {
    case GoodsRules::Outcome::GridFull:
        Edit4->clear();
        return dialogs.info(kGridFull);
    // The lease is judged again when storing, since it can have changed after the lookup that
    // filled the boxes. The entries stay for correction.
    case GoodsRules::Outcome::NotLeased:
        return dialogs.info(QStringLiteral("该商家没有租用此铺位,请重新确认商家及铺位信息!"));
    case GoodsRules::Outcome::Stored:
        break;
    }
    // Another terminal may have taken the number shown meanwhile.
    if (Edit4->text() != QString::number(r.id))
        dialogs.info(QStringLiteral("该商品登记的商品编号为%1,请注意核对!").arg(r.id));
    dialogs.info(QStringLiteral("商品入店登记成功，你可以继续进行登记！！"));
    clearGoods();
    // The grid text is unchanged and sends no signal, so the next free number has to be asked for
    // directly. The grid comes from m, which clearGoods does not affect.
    lookUpGrid(m.grid);
}

void TForm_registergoods::bitBtn2Click()
{
    m_merchant->clear();
    Form::replaceItems(ComboBox1, {});
    setGridText(QString());
    Edit4->clear();
    clearGoods();
    // The threshold starts at 0 here, while formShow leaves it empty. The discount keeps its
    // value.
    Edit10->setText(QStringLiteral("0"));
    Edit1->setFocus();
}
