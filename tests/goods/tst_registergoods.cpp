// tessella-test: both-backends
#include "data/identifiers.h"
#include "goods/goodsrules.h"
#include "goods/tform_registergoods.h"
#include "support/fakedialogs.h"
#include "support/tablecount.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

using K = Dialogs::Kind;

namespace {
const QString kStored = QStringLiteral("商品入店登记成功，你可以继续进行登记！！");
const QString kNotLeased = QStringLiteral("铺位不存在或者未出租！");
const QString kNoLease = QStringLiteral("该商家还没有租用任何铺位，请先租铺，然后办理商品入店登记！");
const QString kFull = QStringLiteral("该铺位的998个商品编号已经全部使用,不能再登记新的商品!");
const QString kDiscount = QStringLiteral("折扣只能为0到1之间的数值(0.8表示八折)!");
const QString kCard3 = QStringLiteral("110101199001011234");

// Merchant 3 leases grids 1001, 1003 and 12001, merchant 12 grid 1002,
// merchant 7 nothing. Grid 1003 holds goods 1 2 and 4: number 3 is free.
void fill(Db& db)
{
    db.exec(QStringLiteral("INSERT INTO client (id, \"name\", idcard) VALUES (3, '张三', ?), (7, '李四', ''), (12, '王五', '')"), {kCard3});
    db.exec(QStringLiteral("INSERT INTO hire (grid_id, client_id, rent, payed) VALUES"
                           " (1001, 3, 1, '是'), (1003, 3, 1, '是'), (12001, 3, 1, '否'), (1002, 12, 1, '是')"));
    // These goods get no gm or ss rows, so in the tests below anything found in those two tables
    // was put there by a registration.
    db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\") VALUES (1003001, 'a'), (1003002, 'b'), (1003004, 'c')"));
}

// Fills the rest of grid 1001's block, `free` left out.
void crowd(Db& db, int free)
{
    Transaction t(db);
    // The block of grid 1001 runs from 1001001 to 1001998. With `free` 998 only the last number
    // stays open; with 0 nothing is skipped, as 1001000 lies outside the block.
    const Ids::GoodsRange block = Ids::goodsOfGrid(1001);
    for (qint64 n = block.first; n <= block.last; ++n)
        if (n != 1001000 + free)
            db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\") VALUES (?, 'x')"), {n});
    t.commit();
}

// Gives the texts in list order, so a comparison covers the order of the grids as well.
QStringList items(QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// Bundles the form with shortcuts to its widgets. The pointers belong to the form and are valid as
// long as this object lives.
struct Window {
    // Must stay the first member: members are initialized in the order they are declared, and the
    // ones below search this form for their widgets.
    TForm_registergoods form;
    QLineEdit* e(const char* name) { return W::find<QLineEdit>(&form, name); }
    QComboBox* grids = W::find<QComboBox>(&form, "ComboBox1");
    QPlainTextEdit* memo = W::find<QPlainTextEdit>(&form, "Memo1");
    QPushButton* ok = W::find<QPushButton>(&form, "BitBtn1");
    QPushButton* refill = W::find<QPushButton>(&form, "BitBtn2");
    QPushButton* quit = W::find<QPushButton>(&form, "BitBtn3");

    // Asks the form, not the application, so the answer holds even when the window is not the
    // active one.
    QWidget* focus() { return form.focusWidget(); }
    void chooseGrid(const QString& id) { W::type(grids->lineEdit(), id); }
    // Goods of merchant 3 in grid 1001, ready for the button.
    void prepare()
    {
        // The merchant comes first, because finding one fills the list of grids. Both are typed so
        // that the lookups run as they do for a user.
        W::type(e("Edit1"), QStringLiteral("00003"));
        chooseGrid(QStringLiteral("1001"));
        // From here on the texts are set directly, without key handling. The blanks around the
        // name let registers() check that it is stored trimmed. The discount box is left alone, so
        // a test that needs a certain discount has to set it.
        e("Edit5")->setText(QStringLiteral(" 围巾 "));
        e("Edit6")->setText(QStringLiteral("服饰"));
        e("Edit7")->setText(QStringLiteral("条"));
        e("Edit8")->setText(QStringLiteral("19.9"));
        e("Edit9")->setText(QStringLiteral("12"));
        e("Edit10")->setText(QStringLiteral("2"));
    }
};
}

// Works the registration window from the lookups that fill it to the rows it stores. Typing a
// merchant or choosing a grid fills the related boxes and offers a goods number, but that number
// is only a proposal: the one stored is settled when the button is pressed. Dialogs have to be
// queued before the action that raises them, and VERIFY_DIALOGS then checks them against what was
// shown.
class TestRegisterGoods : public QObject {
    Q_OBJECT
private slots:
    void controls()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        QCOMPARE(w.form.windowTitle(), QStringLiteral("商品入店登记"));
        QCOMPARE(W::find<QGroupBox>(&w.form, "GroupBox2")->title(), QStringLiteral("商品信息(红色为必填)"));
        QCOMPARE(w.e("Edit8")->accessibleName(), QStringLiteral("单   价:"));
        QCOMPARE(w.grids->accessibleName(), QStringLiteral("铺位编号:"));
        QCOMPARE(w.memo->accessibleName(), QStringLiteral("备       注："));
        QCOMPARE(w.ok->text(), QStringLiteral("确   定"));
        // The goods number is worked out from the grid and is not for typing, so its box is
        // disabled.
        QVERIFY(!w.e("Edit4")->isEnabled());
        w.form.show();
        W::screenshot(&w.form, QStringLiteral("registergoods"));
        // Opening again empties every box.
        w.prepare();
        w.e("Edit11")->setText(QStringLiteral("0.9"));
        w.memo->setPlainText(QStringLiteral("x"));
        w.quit->click();
        QVERIFY(!w.form.isVisible());
        // Showing the form empties all these boxes, the threshold and discount among them. The
        // refill button differs: it puts 0 in the threshold box and leaves the discount as it is.
        w.form.show();
        for (const char* n : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit8", "Edit10", "Edit11"})
            QVERIFY2(w.e(n)->text().isEmpty(), n);
        QVERIFY(w.grids->currentText().isEmpty() && w.grids->count() == 0);
        QVERIFY(w.memo->toPlainText().isEmpty());
        QCOMPARE(w.focus(), w.e("Edit1"));
        VERIFY_DIALOGS(fake);
    }

    void merchantLookups()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        w.form.show();
        // "12" is not a five-digit number: nothing is looked up.
        W::type(w.e("Edit1"), QStringLiteral("12"));
        QVERIFY(w.e("Edit2")->text().isEmpty());
        w.e("Edit1")->clear();
        // The fifth digit completes the number and starts the lookup, which fills in the name,
        // lists the merchant's grids and moves on to the grid box.
        W::type(w.e("Edit1"), QStringLiteral("00012"));
        QCOMPARE(w.e("Edit2")->text(), QStringLiteral("王五"));
        QCOMPARE(items(w.grids), QStringList{QStringLiteral("1002")});
        QCOMPARE(w.focus(), static_cast<QWidget*>(w.grids));

        // Found by name: the number, the ID card and the merchant's grids.
        w.refill->click();
        W::type(w.e("Edit2"), QStringLiteral("张三"));
        // Client 3 is shown padded to five digits, the same form the number box expects when typed
        // into.
        QCOMPARE(w.e("Edit1")->text(), QStringLiteral("00003"));
        QCOMPARE(w.e("Edit3")->text(), kCard3);
        QCOMPARE(items(w.grids), (QStringList{QStringLiteral("1001"), QStringLiteral("1003"), QStringLiteral("12001")}));

        // Queued before typing, because the message appears while the last digit is being handled.
        fake.expect(K::Info, QStringLiteral("输入的编号不存在,请确认后再输入，或者选用其他的方式"));
        w.e("Edit1")->clear();
        W::type(w.e("Edit1"), QStringLiteral("00009"));
        // An unknown number leaves the focus where it can be corrected.
        QCOMPARE(w.focus(), w.e("Edit1"));
        VERIFY_DIALOGS(fake);

        // A merchant without a lease is refused and the boxes emptied.
        w.e("Edit1")->clear();
        // Merchant 7 exists but has no row in hire, so this is a different message from the one
        // for an unknown number.
        fake.expect(K::Info, kNoLease);
        W::type(w.e("Edit1"), QStringLiteral("00007"));
        VERIFY_DIALOGS(fake);
        QVERIFY(w.e("Edit1")->text().isEmpty() && w.e("Edit2")->text().isEmpty());
        QCOMPARE(w.grids->count(), 0);
    }

    void gridLookups()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Window w;
        w.form.show();
        // A leased grid brings its merchant and its first free number.
        w.chooseGrid(QStringLiteral("1003"));
        QCOMPARE(w.e("Edit1")->text(), QStringLiteral("00003"));
        QCOMPARE(w.e("Edit2")->text(), QStringLiteral("张三"));
        QCOMPARE(w.e("Edit3")->text(), kCard3);
        // Goods 1, 2 and 4 are there, so the gap is offered and not 1003005.
        QCOMPARE(w.e("Edit4")->text(), QStringLiteral("1003003"));
        QCOMPARE(w.focus(), w.e("Edit5"));
        // A five-digit grid, chosen from the list.
        w.grids->setCurrentIndex(w.grids->findText(QStringLiteral("12001")));
        // 12001 * 1000 + 1 = 12001001: a five-digit grid leads to an eight-digit goods number.
        QCOMPARE(w.e("Edit4")->text(), QStringLiteral("12001001"));

        // A grid nobody leases: the merchant goes, and so does the number.
        w.grids->setEditText(QString());
        fake.expect(K::Info, kNotLeased);
        w.chooseGrid(QStringLiteral("1004"));
        VERIFY_DIALOGS(fake);
        QVERIFY(w.e("Edit1")->text().isEmpty() && w.e("Edit2")->text().isEmpty() && w.e("Edit3")->text().isEmpty());
        // A number kept from the previous grid would invite storing goods in a grid that has no
        // lease.
        QVERIFY(w.e("Edit4")->text().isEmpty());
        QCOMPARE(w.focus(), static_cast<QWidget*>(w.grids));

        // All 998 numbers in use: none is offered.
        crowd(db, 0);
        w.grids->setEditText(QStringLiteral("1003"));
        // Getting a number for grid 1003 first matters for the check after it: the box is filled,
        // so finding it empty for the full grid shows that it was cleared.
        QCOMPARE(w.e("Edit4")->text(), QStringLiteral("1003003"));
        fake.expect(K::Info, kFull);
        w.grids->setEditText(QStringLiteral("1001"));
        VERIFY_DIALOGS(fake);
        QVERIFY(w.e("Edit4")->text().isEmpty());

        // The number cannot be worked out.
        db.exec(QStringLiteral("DROP TABLE merchandise"));
        // With the table gone the query itself fails. The window has to report that and go on
        // running without offering a number.
        fake.expect(K::Info, QStringLiteral("自动生成商品编号错误！"));
        w.grids->setEditText(QStringLiteral("1003"));
        VERIFY_DIALOGS(fake);
        QVERIFY(w.e("Edit4")->text().isEmpty());
    }

    // The three rows are stored; the next number follows at once, and the
    // threshold and the discount stay for the next goods.
    void registers()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Window w;
        w.form.show();
        // The form has to be shown before it is filled, since showing it empties the boxes.
        w.prepare();
        w.memo->setPlainText(QStringLiteral(" 羊毛 "));
        // The number is on offer as soon as the grid is chosen; nothing is stored yet.
        QCOMPARE(w.e("Edit4")->text(), QStringLiteral("1001001"));
        fake.expect(K::Info, kStored);
        w.ok->click();
        VERIFY_DIALOGS(fake);

        const ResultSet m = db.query(QStringLiteral("SELECT * FROM merchandise WHERE id = 1001001"));
        QCOMPARE(m.rowCount(), 1);
        QCOMPARE(m.text(0, QStringLiteral("name")), QStringLiteral("围巾"));
        QCOMPARE(m.text(0, QStringLiteral("type")), QStringLiteral("服饰"));
        QCOMPARE(m.text(0, QStringLiteral("unit")), QStringLiteral("条"));
        QCOMPARE(m.number(0, QStringLiteral("price")), 19.9);
        QCOMPARE(m.number(0, QStringLiteral("storage")), 12.0);
        QCOMPARE(m.number(0, QStringLiteral("alarm")), 2.0);
        QCOMPARE(m.number(0, QStringLiteral("discount")), 1.0); // left empty
        QCOMPARE(m.date(0, QStringLiteral("indate")), QDate::currentDate());
        QCOMPARE(m.text(0, QStringLiteral("memotxt")), QStringLiteral("羊毛"));
        QCOMPARE(db.query(QStringLiteral("SELECT grid_id FROM gm WHERE merchandise_id = 1001001")).scalar().toLongLong(), 1001);
        QCOMPARE(db.query(QStringLiteral("SELECT client_id FROM ss WHERE merchandise_id = 1001001")).scalar().toLongLong(), 3);

        // Numbers are taken in turn: 1001001 has just been stored, so 1001002 is offered for the
        // next goods.
        QCOMPARE(w.e("Edit4")->text(), QStringLiteral("1001002"));
        for (const char* n : {"Edit5", "Edit6", "Edit7", "Edit8", "Edit9"})
            QVERIFY2(w.e(n)->text().isEmpty(), n);
        QVERIFY(w.memo->toPlainText().isEmpty());
        // Merchant and grid stay as well, so several goods of one merchant can be entered one
        // after another.
        QCOMPARE(w.e("Edit1")->text(), QStringLiteral("00003"));
        QCOMPARE(w.grids->currentText(), QStringLiteral("1001"));
        QCOMPARE(w.e("Edit10")->text(), QStringLiteral("2"));
        // The discount box was empty when the button was pressed. It now shows the 1 that was
        // stored for it.
        QCOMPARE(w.e("Edit11")->text(), QStringLiteral("1"));
        QCOMPARE(w.focus(), w.e("Edit5"));

        // The gap of grid 1003 is filled next, with a discount given.
        w.grids->setEditText(QStringLiteral("1003"));
        W::type(w.e("Edit5"), QStringLiteral("帽子"));
        W::type(w.e("Edit8"), QStringLiteral("5"));
        W::type(w.e("Edit9"), QStringLiteral("1.5"));
        w.e("Edit11")->setText(QStringLiteral("0.8"));
        fake.expect(K::Info, kStored);
        w.ok->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(db.query(QStringLiteral("SELECT discount FROM merchandise WHERE id = 1003003")).scalar().toDouble(), 0.8);
        // 1003003 filled the gap and 1003004 was in use from the start, so the next free number is
        // 1003005.
        QCOMPARE(w.e("Edit4")->text(), QStringLiteral("1003005"));
    }

    void refusals_data()
    {
        // Each row changes one box of a form that prepare() has otherwise filled correctly, so the
        // expected message can only be due to that box.
        QTest::addColumn<QByteArray>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("no merchant") << QByteArray("Edit1") << QString() << QStringLiteral("商家信息有误!");
        QTest::newRow("no name") << QByteArray("Edit5") << QStringLiteral("  ") << QStringLiteral("商品名称不能为空!");
        QTest::newRow("no price") << QByteArray("Edit8") << QString() << QStringLiteral("商品单价不能为空!");
        QTest::newRow("no amount") << QByteArray("Edit9") << QStringLiteral(" ") << QStringLiteral("商品数量不能为空!");
        QTest::newRow("no threshold") << QByteArray("Edit10") << QStringLiteral(" ") << QStringLiteral("请输入补货提醒值!");
        // Text that gets past the key rules, as from an assistive tool.
        QTest::newRow("merchant six digits") << QByteArray("Edit1") << QStringLiteral("000033") << QStringLiteral("商家信息有误!");
        QTest::newRow("price two points") << QByteArray("Edit8") << QStringLiteral("1.2.3") << QStringLiteral("商品单价必须是数字,且最多两位小数!");
        // Three decimals are refused, not rounded, and the same message covers every malformed
        // price.
        QTest::newRow("price three decimals") << QByteArray("Edit8") << QStringLiteral("1.999") << QStringLiteral("商品单价必须是数字,且最多两位小数!");
        QTest::newRow("price letters") << QByteArray("Edit8") << QStringLiteral("12元") << QStringLiteral("商品单价必须是数字,且最多两位小数!");
        QTest::newRow("amount two points") << QByteArray("Edit9") << QStringLiteral("1.2.3") << QStringLiteral("商品数量必须是数字!");
        QTest::newRow("amount negative") << QByteArray("Edit9") << QStringLiteral("-5") << QStringLiteral("商品数量必须是数字!");
        QTest::newRow("threshold exponent") << QByteArray("Edit10") << QStringLiteral("1e2") << QStringLiteral("补货提醒值必须是数字!");
        QTest::newRow("discount above 1") << QByteArray("Edit11") << QStringLiteral("1.5") << kDiscount;
        QTest::newRow("discount zero") << QByteArray("Edit11") << QStringLiteral("0") << kDiscount;
        QTest::newRow("discount two points") << QByteArray("Edit11") << QStringLiteral("0.8.1") << kDiscount;
        // One character over the limit of 30; the next row does the same for the unit and its
        // limit of 10.
        QTest::newRow("name 31") << QByteArray("Edit5") << QString(31, u'名') << QStringLiteral("商品名称不能超过30个字！");
        QTest::newRow("unit 11") << QByteArray("Edit7") << QString(11, u'x') << QStringLiteral("计量单位不能超过10个字！");
    }
    // Every refusal comes before anything is stored.
    void refusals()
    {
        QFETCH(QByteArray, box);
        QFETCH(QString, text);
        QFETCH(QString, message);
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Window w;
        w.form.show();
        w.prepare();
        {
            // Without the blocker a change to the merchant box would start its lookup, which can
            // raise a dialog of its own or alter other boxes. It ends with this scope, before the
            // button is pressed.
            const QSignalBlocker noLookup(w.e(box.constData()));
            W::assistiveInput(w.e(box.constData()), text);
        }
        // Makes sure the text arrived unchanged. Had the box filtered it, the refusal would be
        // tested with some other text.
        QCOMPARE(w.e(box.constData())->text(), text);
        fake.expect(K::Info, message);
        w.ok->click();
        VERIFY_DIALOGS(fake);
        // The three goods are those from fill(); a refused form must add no fourth.
        QCOMPARE(count(db, QStringLiteral("merchandise")), 3);
        QCOMPARE(count(db, QStringLiteral("gm")) + count(db, QStringLiteral("ss")), 0);
    }

    void gridRefusals()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Window w;
        w.form.show();
        w.prepare();
        // Only the grid is emptied, with the merchant still filled in, so the message about the
        // grid is the one that appears.
        w.grids->setEditText(QString());
        fake.expect(K::Info, QStringLiteral("铺位号不能为空!"));
        w.ok->click();
        VERIFY_DIALOGS(fake);

        // The merchant changed behind the grid's back: merchant 12 leases 1002, not 1001.
        w.grids->setEditText(QStringLiteral("1001"));
        {
            // Keeps the lookup from replacing the grid list with merchant 12's, so that the two
            // boxes contradict each other. The lease then has to be checked again when the button
            // is pressed.
            const QSignalBlocker noLookup(w.e("Edit1"));
            w.e("Edit1")->setText(QStringLiteral("00012"));
        }
        fake.expect(K::Info, QStringLiteral("该商家没有租用此铺位,请重新确认商家及铺位信息!"));
        w.ok->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(count(db, QStringLiteral("ss")), 0);
    }

    // Another terminal registers in the grid after this window offered its
    // number: both goods are stored, under different numbers.
    void otherTerminalTookTheNumber()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        // A connection of its own plays the other terminal; the window goes on using the store's.
        auto other = store.connectAgain();
        FakeDialogs fake;
        Window w;
        w.form.show();
        w.prepare();
        // From here on the window shows a number that the other terminal is about to use up.
        QCOMPARE(w.e("Edit4")->text(), QStringLiteral("1001001"));
        GoodsRules::Merchandise m;
        m.grid = 1001;
        m.merchant = 3;
        m.name = QStringLiteral("甲");
        // The call returns with its rows stored, so by the time of the click the window's offer is
        // out of date.
        QCOMPARE(GoodsRules::registerMerchandise(*other, m).id, 1001001);

        // The clerk may already have written down the offered number, so the window first names
        // the one really used, 1001002, and then reports success.
        fake.expect(K::Info, QStringLiteral("该商品登记的商品编号为1001002,请注意核对!"));
        fake.expect(K::Info, kStored);
        w.ok->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(db.query(QStringLiteral("SELECT \"name\" FROM merchandise WHERE id = 1001001")).scalar().toString(), QStringLiteral("甲"));
        QCOMPARE(db.query(QStringLiteral("SELECT \"name\" FROM merchandise WHERE id = 1001002")).scalar().toString(), QStringLiteral("围巾"));
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM ss WHERE merchandise_id = 1001002")).scalar().toLongLong(), 1);
        // Worked out afresh from the table, so it skips the other terminal's goods as well as the
        // window's own.
        QCOMPARE(w.e("Edit4")->text(), QStringLiteral("1001003"));
    }

    // The last free number is taken by another terminal: this registration
    // is refused and no number stays on offer.
    void gridFilledMeanwhile()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        // Fills 997 of the 998 numbers and leaves only 1001998.
        crowd(db, 998);
        FakeDialogs fake;
        Window w;
        w.form.show();
        w.prepare();
        QCOMPARE(w.e("Edit4")->text(), QStringLiteral("1001998"));
        // Finished before the click, so the window still offers 1001998 although it is gone.
        store.connectAgain()->exec(QStringLiteral("INSERT INTO merchandise (id, \"name\") VALUES (1001998, 'x')"));
        fake.expect(K::Info, kFull);
        w.ok->click();
        VERIFY_DIALOGS(fake);
        QVERIFY(w.e("Edit4")->text().isEmpty());
        QCOMPARE(count(db, QStringLiteral("ss")), 0);
        // The 3 goods from fill() and a full block: 997 from crowd() and the one from the other
        // terminal. The refused goods are not among them.
        QCOMPARE(count(db, QStringLiteral("merchandise")), 3 + 998);
    }

    void keysAndDiscountBox()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Window w;
        w.form.show();
        w.form.activateWindow();
        // QApplication::focusWidget(), used further down, gives null while no window of the
        // program is active, so the test waits for that first.
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        fake.expect(K::Info, QStringLiteral("编号只能为数字!"));
        W::type(w.e("Edit1"), QStringLiteral("a"));
        fake.expect(K::Info, QStringLiteral("只能为数字!"));
        // Only the minus sign is refused, with a single message. The other keys are kept, which
        // leaves 12.5.
        W::type(w.e("Edit8"), QStringLiteral("1-2.5"));
        QCOMPARE(w.e("Edit8")->text(), QStringLiteral("12.5"));
        VERIFY_DIALOGS(fake);

        // Runs after the key checks and overwrites what they left in the price box.
        w.prepare();
        const char* order[] = {"Edit5", "Edit6", "Edit7", "Edit8", "Edit9", "Edit10", "Edit11"};
        // Seven boxes make six steps. Enter in the last one is tried separately below, because
        // there the discount is checked before the focus moves.
        for (int i = 0; i + 1 < 7; ++i) {
            w.e(order[i])->setFocus();
            W::enter(w.e(order[i]));
            QCOMPARE(w.focus(), w.e(order[i + 1]));
        }
        // A discount that is no factor keeps the focus in its box.
        W::type(w.e("Edit11"), QStringLiteral("1.5"));
        fake.expect(K::Info, kDiscount);
        W::enter(w.e("Edit11"));
        VERIFY_DIALOGS(fake);
        // Asks the application this time: the keyboard focus itself has to be back in the box once
        // the message is closed.
        QCOMPARE(QApplication::focusWidget(), w.e("Edit11"));
        // A valid factor lets Enter move on to the button.
        w.e("Edit11")->setText(QStringLiteral("0.5"));
        W::enter(w.e("Edit11"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.ok));
        QCOMPARE(count(db, QStringLiteral("ss")), 0); // moving there registers nothing
        // Enter on the button registers.
        fake.expect(K::Info, kStored);
        W::enter(w.ok);
        VERIFY_DIALOGS(fake);
        QCOMPARE(db.query(QStringLiteral("SELECT discount FROM merchandise WHERE id = 1001001")).scalar().toDouble(), 0.5);
    }

    void refill()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        w.form.show();
        w.prepare();
        // Neither this text nor the memo is what a new form would hold, so the checks below can
        // tell a box that was reset from one that was left alone.
        w.e("Edit11")->setText(QStringLiteral("0.9"));
        w.memo->setPlainText(QStringLiteral("x"));
        w.refill->click();
        for (const char* n : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8", "Edit9"})
            QVERIFY2(w.e(n)->text().isEmpty(), n);
        QVERIFY(w.grids->currentText().isEmpty() && w.memo->toPlainText().isEmpty());
        // The threshold goes from 2 to 0 instead of being emptied, so it does not run into the
        // refusal for a blank threshold.
        QCOMPARE(w.e("Edit10")->text(), QStringLiteral("0"));
        // The discount is kept, for entering further goods on the same terms.
        QCOMPARE(w.e("Edit11")->text(), QStringLiteral("0.9"));
        QCOMPARE(w.focus(), w.e("Edit1"));
        VERIFY_DIALOGS(fake);
    }
};

TESSELLA_TEST_MAIN(TestRegisterGoods)
#include "tst_registergoods.moc"
