// tessella-test: both-backends
#include "app/tform_main.h"
#include "goods/tform_updategoods.h"
#include "lists/resultgrid.h"
#include "support/fakedialogs.h"
#include "support/pdffolderoutput.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include "support/xlsxread.h"
#include <QJsonArray>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

using K = Dialogs::Kind;

namespace {
// The change tests hand this text to FakeDialogs as the question expected when BitBtn1 is clicked,
// whether the change is then stored, refused for a bad value or finds no goods.
const QString kAskChange = QStringLiteral("确定要修改该商家信息吗?");
const QString kAskDelete =
    QStringLiteral("此删除操作只适用于误添加的商品,如果商品已有交易记录,则删除操作可能出错,确定要继续删除操作?");
// Expected in two places: when BitBtn1 is clicked with a bad discount, and when the focus leaves
// Edit3 while it holds one such as 1.5.
const QString kDiscountRange = QStringLiteral("折扣只能为0到1之间的数值(0.8表示八折)!");
// Expected for a grid number without a lease, such as 9999, and for an empty grid box, both on
// Enter and on leaving the box.
const QString kNotLeased = QStringLiteral("铺位不存在或者未出租！");

// Merchant 3 leases grid 1001 with goods 1001001 (sold once) and 1001002
// (never sold); merchant 7 leases grid 2001 with goods 2001001.
void fill(Db& db)
{
    // The tests meet these ids padded to five digits: client 3 is typed as 00003 and client 7 is
    // shown as 00007.
    db.exec(QStringLiteral("INSERT INTO client (id, \"name\") VALUES (3, '张三'), (7, '李四')"));
    db.exec(QStringLiteral("INSERT INTO hire (grid_id, client_id, rent) VALUES (1001, 3, 300), (2001, 7, 200)"));
    // A goods number is its grid number followed by three digits, so 1001001 belongs to grid 1001.
    // The values of 1001001 are what the change test expects to find in the boxes: alarm 2,
    // discount 1, memo 羊毛.
    db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", \"type\", \"unit\", price, storage, sale, \"sum\", alarm, "
                           "indate, allsum, allsale, discount, memotxt) VALUES "
                           "(1001001, '围巾', '服饰', '条', 20, 10, 4, 80, 2, '2026-01-05', 300, 15, 1, '羊毛'), "
                           "(1001002, '手套', '服饰', '双', 5, 1, 0, 0, 1, '2026-03-01', 0, 0, 0.9, NULL), "
                           "(2001001, '帽子', '服饰', '顶', 8, 5, 0, 0, 1, '2026-03-01', 0, 0, 1, NULL)"));
    // Two goods for grid 1001 and one for 2001 are what the row counts of the goods grid rest on:
    // 2 after choosing 1001, 1 after choosing 2001.
    db.exec(QStringLiteral("INSERT INTO gm (grid_id, merchandise_id) VALUES (1001, 1001001), (1001, 1001002), "
                           "(2001, 2001001)"));
    db.exec(QStringLiteral("INSERT INTO ss (client_id, merchandise_id) VALUES (3, 1001001), (3, 1001002), (7, 2001001)"));
    // This one row makes 1001001 count as sold, so its deletion is refused; 1001002 has no such
    // row and can be deleted.
    db.exec(QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id, amount) VALUES (1, 1, 1001001, 1)"));
}

// Expects a statement with one placeholder, which takes `id`, and a count in the first column of
// its result.
int count(Db& db, const QString& sql, qint64 id)
{
    return int(db.query(sql, {id}).scalar().toLongLong());
}

// Everything of a merchandise row, as text, to compare before and after.
QStringList row(Db& db, qint64 id)
{
    // The column order matters to the callers. Positions 0 to 6 are what the window may change, 7
    // to 11 are stock and counters, and 12 is indate; changeWritesOnlyTheDescription splits the
    // list at 7 and reads position 12.
    const ResultSet r = db.query(QStringLiteral("SELECT \"name\", \"type\", \"unit\", price, alarm, discount, memotxt, "
                                                "storage, sale, \"sum\", allsale, allsum, indate FROM merchandise "
                                                "WHERE id = ?"),
                                 {id});
    QStringList out;
    // 13 is the number of columns selected above; a column added there has to be counted here too.
    for (int c = 0; c < 13; ++c)
        out << r.displayText(0, c);
    return out;
}

QString pdfText(const PdfFolderOutput& out, int job)
{
    // Jobs are numbered from 0 in printing order. simplified() turns each run of whitespace into
    // one space, so line breaks in the extracted text do not get in the way of the searches.
    return PdfText::text(out.jobs().at(job).file).simplified();
}

// The window with merchant 3's grid 1001 chosen.
struct Window {
    // Held by value, so the form lives as long as the Window. The tests declare the Window after
    // their TestStore, which means the form is destroyed while the store still exists.
    TForm_updategoods form;
    QLineEdit* edit(const char* name) { return W::find<QLineEdit>(&form, name); }
    QComboBox* grids() { return W::find<QComboBox>(&form, "ComboBox1"); }
    ResultGrid* goods() { return W::find<ResultGrid>(&form, "DBGrid2"); }
    QPushButton* button(const char* name) { return W::find<QPushButton>(&form, name); }

    // Needs the rows of fill(). Typing the merchant number has to bring up the name and the
    // merchant's grids before the grid is entered, and both are checked on the way.
    void chooseGrid1001()
    {
        form.show();
        W::type(edit("Edit1"), QStringLiteral("00003"));
        QCOMPARE(edit("Edit2")->text(), QStringLiteral("张三"));
        // Merchant 3 has one lease in fill(), so the box offers one grid.
        QCOMPARE(grids()->count(), 1);
        // Setting the text alone stands for typing; the Enter that follows makes the window look
        // the grid up and list its goods.
        grids()->setEditText(QStringLiteral("1001"));
        W::enter(grids());
    }
    // Clicks the goods row showing `id`.
    void clickGoods(const QString& id)
    {
        // Looks the number up in column 0, so callers need not know the order of the rows. The
        // signal is emitted directly, without a mouse event, so the row does not have to be
        // scrolled into view.
        for (int r = 0; r < goods()->model()->rowCount(); ++r)
            if (goods()->model()->index(r, 0).data().toString() == id)
                return emit goods()->clicked(goods()->model()->index(r, 0));
        // Marks the test as failed when no row matches; the return it causes leaves this helper,
        // not the test that called it.
        QFAIL(qPrintable(QStringLiteral("no goods row ") + id));
    }
};
} // namespace

// Drives the goods window through its boxes, buttons and grids and then reads the tables back.
// Each test has a TestStore of its own, so rows changed by one are not seen by another. Dialogs
// are scripted on FakeDialogs before the action that raises them, and VERIFY_DIALOGS compares the
// script with what happened.
class TestUpdateGoods : public QObject {
    Q_OBJECT
private slots:
    void opensFromTheMenuAndTheNavigation()
    {
        TestStore store;
        store.dataModule();
        TForm_main main;
        FakeDialogs fake;
        // The first pass opens the window from the menu, the second from the navigation; both have
        // to lead to the same caption.
        for (int i = 0; i < 2; ++i) {
            // Has to exist before the window is opened, since a modal window holds up the call
            // that opens it until it is closed.
            W::ModalCloser closer;
            if (i == 0)
                main.menuAction(QStringLiteral("商品信息维护"))->trigger();
            else
                main.navItem(QStringLiteral("商品信息维护"))->click();
            QCOMPARE(closer.caption(), QStringLiteral("商品信息维护"));
        }
        VERIFY_DIALOGS(fake);
        QVERIFY(main.findChildren<TForm_updategoods*>().isEmpty()); // a new window each time, gone when closed
    }

    // Clicks the change button twice on the same edits, first answering No and then Yes, with a
    // sale written to the table between the two clicks.
    void changeWritesOnlyTheDescription()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        w.chooseGrid1001();
        QCOMPARE(w.goods()->model()->rowCount(), 2);
        // DBGrid1 lists the merchant's leases, one for merchant 3, beside the two goods of the
        // grid.
        QCOMPARE(W::find<ResultGrid>(&w.form, "DBGrid1")->model()->rowCount(), 1);
        w.clickGoods(QStringLiteral("1001001"));
        QCOMPARE(w.edit("Edit4")->text(), QStringLiteral("1001001"));
        QCOMPARE(w.edit("Edit5")->text(), QStringLiteral("围巾"));
        QCOMPARE(w.edit("Edit9")->text(), QStringLiteral("2"));
        QCOMPARE(w.edit("Edit3")->text(), QStringLiteral("1"));
        QCOMPARE(W::find<QPlainTextEdit>(&w.form, "Memo1")->toPlainText(), QStringLiteral("羊毛"));
        QCOMPARE(w.edit("Edit1")->text(), QStringLiteral("00003"));

        // Read before any box is edited; it serves the comparison after No and, at the end, the
        // one for indate.
        const QStringList before = row(store.db(), 1001001);
        // The spaces around the name and after the memo text are there to be trimmed: the row is
        // expected to hold 羊绒围巾 and 新款 without them.
        w.edit("Edit5")->setText(QStringLiteral("  羊绒围巾 "));
        w.edit("Edit8")->setText(QStringLiteral("25.5"));
        w.edit("Edit9")->setText(QStringLiteral("3"));
        w.edit("Edit3")->setText(QStringLiteral("0.8"));
        W::find<QPlainTextEdit>(&w.form, "Memo1")->setPlainText(QStringLiteral("新款 "));
        // No keeps the row as it was.
        fake.expect(K::Question, kAskChange, false, QStringLiteral("系统提示"));
        // The dialog comes up inside click(), so its answer had to be scripted beforehand.
        w.button("BitBtn1")->click();
        QCOMPARE(row(store.db(), 1001001), before);

        // A sale posted meanwhile moves stock and counters; the change keeps them.
        store.db().exec(QStringLiteral("UPDATE merchandise SET storage = storage - 1, sale = sale + 1 WHERE id = 1001001"));
        // Read after the sale, so storage is 9 and sale is 5 here. The window loaded the goods
        // when they stood at 10 and 4; writing those back would show up in the comparison with
        // `after`.
        const QStringList counters = row(store.db(), 1001001).mid(7);
        fake.expect(K::Question, kAskChange).expect(K::Info, QStringLiteral("修改成功!"));
        w.button("BitBtn1")->click();
        VERIFY_DIALOGS(fake);
        const QStringList after = row(store.db(), 1001001);
        // Type and unit were not edited and keep the values loaded from the row; the other five
        // come from the boxes.
        QCOMPARE(after.mid(0, 7), (QStringList{"羊绒围巾", "服饰", "条", "25.5", "3", "0.8", "新款"}));
        QCOMPARE(after.mid(7), counters);
        QCOMPARE(after.at(12), before.at(12)); // indate
        QCOMPARE(w.goods()->model()->rowCount(), 2); // still the grid's goods
    }

    // Each row spoils one box and names the message expected for it. The other boxes keep the
    // valid values loaded from goods 1001001, so the message can only be due to that one box.
    void refusesWhatIsNoNumber_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString price = QStringLiteral("商品单价必须是数字,且最多两位小数!");
        QTest::newRow("price 1.2.3") << "Edit8" << "1.2.3" << price;
        QTest::newRow("price letters") << "Edit8" << "abc" << price;
        QTest::newRow("price empty") << "Edit8" << "" << price;
        QTest::newRow("alarm 1.2.3") << "Edit9" << "1.2.3" << QStringLiteral("补货警告值必须是数字!");
        QTest::newRow("discount above 1") << "Edit3" << "1.5" << kDiscountRange;
        // Zero is refused as well, so the lower end of the range is not part of it.
        QTest::newRow("discount 0") << "Edit3" << "0" << kDiscountRange;
        QTest::newRow("discount empty") << "Edit3" << "" << kDiscountRange;
    }

    // The question comes first and the values are checked after Yes, hence the order of the two
    // expected dialogs.
    void refusesWhatIsNoNumber()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, message);
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        w.chooseGrid1001();
        w.clickGoods(QStringLiteral("1001001"));
        const QStringList before = row(store.db(), 1001001);
        // A valid new name goes along with the bad value, so a change that wrote some columns
        // before refusing would differ from `before`.
        w.edit("Edit5")->setText(QStringLiteral("改名"));
        // The temporary byte array lives until the end of this statement, so the pointer stays
        // valid while edit() looks the box up.
        w.edit(box.toLatin1().constData())->setText(text);
        fake.expect(K::Question, kAskChange).expect(K::Info, message);
        w.button("BitBtn1")->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(row(store.db(), 1001001), before);
    }

    // Starts with no merchant, grid or goods chosen, so the boxes are empty and the change button
    // has no row to work on.
    void keyRulesAndNothingChosen()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        w.form.show();
        fake.expect(K::Info, QStringLiteral("编号只能为数字!"))
            .expect(K::Info, QStringLiteral("价格只能为数字!"))
            .expect(K::Info, QStringLiteral("库存只能为数字!"))
            .expect(K::Info, QStringLiteral("只能为数字!"));
        // One letter goes into each box, in the same order as the four messages scripted above.
        for (const char* name : {"Edit1", "Edit8", "Edit9", "Edit3"})
            W::type(w.edit(name), QStringLiteral("a"));
        // The refused key leaves no text behind.
        QVERIFY(w.edit("Edit8")->text().isEmpty());
        // Boxes hold no more than their columns.
        W::assistiveInput(w.edit("Edit7"), QStringLiteral("一二三四五六七八九十多"));
        // Eleven characters were sent, so the last one is cut off.
        QCOMPARE(w.edit("Edit7")->text().size(), 10);
        // The question is asked even with no goods chosen; the missing row is reported after Yes.
        fake.expect(K::Question, kAskChange).expect(K::Info, QStringLiteral("没有找到要修改的记录!"));
        w.button("BitBtn1")->click();
        // An unknown or empty grid empties the merchant and goods fields.
        fake.expect(K::Info, kNotLeased).expect(K::Info, kNotLeased);
        // The reverse of typing the number: a known merchant name fills in the number, which also
        // gives the boxes something to lose when 9999 is entered.
        w.edit("Edit2")->setText(QStringLiteral("李四"));
        QCOMPARE(w.edit("Edit1")->text(), QStringLiteral("00007"));
        w.grids()->setEditText(QStringLiteral("9999"));
        W::enter(w.grids());
        QVERIFY(w.edit("Edit1")->text().isEmpty());
        QVERIFY(w.edit("Edit2")->text().isEmpty());
        w.grids()->setEditText(QString());
        W::enter(w.grids());
        VERIFY_DIALOGS(fake);
    }

    void leavingBoxesAndClickingLeases()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        w.form.show();
        w.form.activateWindow();
        // Focus moves take effect only in the active window; without this wait focusWidget() could
        // not be relied on below.
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        // Leaving the grid box empty is refused; leaving a leased grid shows it.
        w.grids()->setFocus();
        fake.expect(K::Info, kNotLeased);
        // Moving the focus away stands for tabbing out of the grid box. The message is raised
        // during this call and the focus is put back, as the check of focusWidget() shows.
        w.edit("Edit5")->setFocus(Qt::TabFocusReason);
        VERIFY_DIALOGS(fake);
        // QCOMPARE wants both sides to have the same type, hence the cast to QWidget*.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.grids()));
        w.grids()->setEditText(QStringLiteral("2001"));
        w.edit("Edit5")->setFocus(Qt::TabFocusReason);
        QCOMPARE(w.edit("Edit2")->text(), QStringLiteral("李四"));
        QCOMPARE(w.goods()->model()->rowCount(), 1);

        // A discount that is no factor keeps the focus in its box.
        w.edit("Edit3")->setFocus();
        w.edit("Edit3")->setText(QStringLiteral("1.5"));
        fake.expect(K::Info, kDiscountRange);
        w.edit("Edit5")->setFocus(Qt::TabFocusReason);
        VERIFY_DIALOGS(fake);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.edit("Edit3")));
        // Emptied so that the focus can leave the box for Edit1 below without another message. An
        // empty discount is refused by the change button, but not on leaving the box.
        w.edit("Edit3")->clear();

        // A lease row chooses its grid and merchant.
        auto* leases = W::find<ResultGrid>(&w.form, "DBGrid1");
        // Clears the merchant boxes first, so what they show afterwards can only come from the
        // lease row. The lease grid keeps its rows, and its first one is clicked next.
        W::find<QPushButton>(&w.form, "BitBtn2")->click();
        QVERIFY(w.edit("Edit1")->text().isEmpty());
        w.edit("Edit1")->setFocus();
        emit leases->clicked(leases->model()->index(0, 0));
        QCOMPARE(w.grids()->currentText(), QStringLiteral("2001"));
        QCOMPARE(w.edit("Edit1")->text(), QStringLiteral("00007"));
        QCOMPARE(w.goods()->model()->rowCount(), 1);

        // The goods shown are exported with a header row and Chinese intact.
        const QString file = store.folder() + QStringLiteral("/goods.xlsx");
        fake.expectFile(file);
        // The file dialog is answered with the path scripted above, so the export runs without a
        // user.
        QVERIFY(w.goods()->exportRows());
        VERIFY_DIALOGS(fake);
        // Entry 0 is the first sheet. Two rows are expected in it: the headings and the one goods
        // of grid 2001.
        const QJsonArray rows = readXlsx(file)[0].toArray();
        QCOMPARE(rows.size(), 2);
        QVERIFY(rows[0].toArray().contains(QJsonValue(QStringLiteral("名称"))));
        QVERIFY(rows[1].toArray().contains(QJsonValue(QStringLiteral("帽子"))));
    }

    // A goods row fills the merchant boxes whole, name with number; amounts
    // never settled show as 0.00.
    void goodsRowFillsTheMerchantWhole()
    {
        TestStore store;
        fill(store.db());
        // Done before the window reads the goods, so the two amounts arrive as NULL and not as the
        // 0 that fill() wrote.
        store.db().exec(QStringLiteral("UPDATE merchandise SET \"sum\" = NULL, allsum = NULL WHERE id = 1001002"));
        FakeDialogs fake;
        Window w;
        w.chooseGrid1001();
        // Empties the merchant boxes while the goods stay listed, so the name and number checked
        // below have to come from the clicked row.
        w.button("BitBtn2")->click(); // 重填
        QVERIFY(w.edit("Edit2")->text().isEmpty());
        w.clickGoods(QStringLiteral("1001002"));
        QCOMPARE(w.edit("Edit1")->text(), QStringLiteral("00003"));
        QCOMPARE(w.edit("Edit2")->text(), QStringLiteral("张三"));
        // clickGoods has already found this number in column 0, so the loop does reach the two
        // comparisons.
        for (int r = 0; r < w.goods()->model()->rowCount(); ++r) {
            if (w.goods()->model()->index(r, 0).data().toString() != QLatin1String("1001002"))
                continue;
            QCOMPARE(w.goods()->model()->index(r, 8).data().toString(), QStringLiteral("0.00"));  // 本期销售额
            QCOMPARE(w.goods()->model()->index(r, 10).data().toString(), QStringLiteral("0.00")); // 总销售额
        }
        VERIFY_DIALOGS(fake);
    }

    // Three attempts: goods with a sale answered Yes, goods without one answered No, and the same
    // goods answered Yes. Only the last removes anything.
    void deletesOnlyGoodsNeverSold()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        w.chooseGrid1001();
        w.clickGoods(QStringLiteral("1001001"));
        fake.expect(K::Question, kAskDelete, true, QStringLiteral("系统提示"))
            .expect(K::Info, QStringLiteral("该商品已经有交易记录,不能删除!"));
        w.button("BitBtn4")->click();
        QCOMPARE(count(store.db(), QStringLiteral("SELECT count(*) FROM merchandise WHERE id = ?"), 1001001), 1);

        // Still selected for the second click after No, so the goods row is not clicked again.
        w.clickGoods(QStringLiteral("1001002"));
        fake.expect(K::Question, kAskDelete, false);
        w.button("BitBtn4")->click();
        QCOMPARE(count(store.db(), QStringLiteral("SELECT count(*) FROM merchandise WHERE id = ?"), 1001002), 1);
        fake.expect(K::Question, kAskDelete);
        w.button("BitBtn4")->click();
        VERIFY_DIALOGS(fake);
        // The links in gm and ss have to go together with the goods row, or they would point at
        // goods that no longer exist.
        for (const char* sql : {"SELECT count(*) FROM merchandise WHERE id = ?",
                                "SELECT count(*) FROM gm WHERE merchandise_id = ?",
                                "SELECT count(*) FROM ss WHERE merchandise_id = ?"})
            QCOMPARE(count(store.db(), QString::fromLatin1(sql), 1001002), 0);
        // The other goods of the same merchant keep their link, so the deletion went by goods and
        // not by merchant.
        QCOMPARE(count(store.db(), QStringLiteral("SELECT count(*) FROM ss WHERE merchandise_id = ?"), 1001001), 1);
        // The goods grid lists every merchandise left.
        QCOMPARE(w.goods()->model()->rowCount(), 2);
        // The number box is emptied too, so it no longer names the row that is gone.
        QVERIFY(w.edit("Edit4")->text().isEmpty());
    }

    void printsListsWithTheirSubjects()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        QTemporaryDir pdfs;
        // Collects the print jobs as PDF files in the temporary folder, where their text can be
        // read back.
        PdfFolderOutput out(pdfs.path());
        Window w;
        w.form.show();
        // Printed before a grid is chosen: job 0 lists the goods of both grids and its title names
        // no grid.
        emit w.goods()->printRequested();
        w.chooseGrid1001();
        emit w.goods()->printRequested();
        // The same list is printed twice because the title gets the grid number in front; a second
        // print must not put it there again.
        emit w.goods()->printRequested();
        emit W::find<ResultGrid>(&w.form, "DBGrid1")->printRequested();
        QCOMPARE(out.jobs().size(), 4);
        const QString all = pdfText(out, 0);
        QVERIFY2(all.contains(QStringLiteral("商品信息")) && !all.contains(QStringLiteral("铺位的")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("帽子")), qPrintable(all));
        for (int job : {1, 2}) {
            const QString grid = pdfText(out, job);
            QVERIFY2(grid.contains(QStringLiteral("1001铺位的商品信息")), qPrintable(grid));
            QVERIFY2(!grid.contains(QStringLiteral("1001铺位的1001铺位的")), qPrintable(grid));
            QVERIFY2(grid.contains(QStringLiteral("围巾")) && !grid.contains(QStringLiteral("帽子")), qPrintable(grid));
        }
        // The title of the lease list gives the merchant's name with the number padded to five
        // digits, so 3 becomes 00003.
        const QString leases = pdfText(out, 3);
        QVERIFY2(leases.contains(QStringLiteral("张三(00003)的铺位信息")), qPrintable(leases));
        VERIFY_DIALOGS(fake);
    }
};

TESSELLA_TEST_MAIN(TestUpdateGoods)
#include "tst_updategoods.moc"
