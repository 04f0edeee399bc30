// tessella-test: both-backends
#include "app/tform_main.h"
#include "data/tform_dm.h"
#include "queries/labels.h"
#include "lists/resultgrid.h"
#include "queries/tform_barcode.h"
#include "support/barcodescan.h"
#include "support/fakedialogs.h"
#include "support/pdffolderoutput.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

using K = Dialogs::Kind;
using namespace Labels;

namespace {
// Five goods of a four-digit grid and four of a five-digit one; the warning
// value numbers them 1 to 9.
void fill(Db& db)
{
    // The tests below depend on these values: 3.456 must be printed as 3.46, 30 as 30.00, and the
    // price queries count on which goods cost 30 or more.
    db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", price, alarm) VALUES "
                           "(1001001, '茶杯', 15, 1), (1001002, '书签', 3.456, 2), (1001003, '围巾', 20, 3), "
                           "(1001004, '手套', 8.5, 4), (1001005, '雨伞', 30, 5), (10001001, '帽子', 12, 6), "
                           "(10001002, '钥匙扣', 2, 7), (10001003, '相框', 45.8, 8), (10001998, '台灯', 99, 9)"));
}

// The form is declared first because the two pointers after it are looked up among its children
// while the members are initialised. A TestStore has to exist before a Window is made, and the
// tests declare it first for that reason.
struct Window {
    TForm_barcode form;
    ResultGrid* grid = W::find<ResultGrid>(&form, "DBGrid1");
    QLineEdit* copies = W::find<QLineEdit>(&form, "Edit5");

    Window() { form.show(); }
    // Runs a query the way a user does, through the strip's controls and its button. The second
    // value is written even when it is not given, so nothing is left over from an earlier
    // "between".
    void ask(const QString& field, const QString& op, const QString& v1, const QString& v2 = {})
    {
        W::find<QComboBox>(&form, "ComboBox1")->setCurrentText(field);
        W::find<QComboBox>(&form, "ComboBox2")->setCurrentText(op);
        W::find<QLineEdit>(&form, "Edit1")->setText(v1);
        W::find<QLineEdit>(&form, "Edit2")->setText(v2);
        W::find<QPushButton>(&form, "BitBtn1")->click();
    }
    // The buttons are found by the numeric value of Size, so renumbering that enum without
    // renaming the buttons breaks the lookup. Clicking, and not setting a variable, lets the form
    // react as it does for a user.
    void size(Size s) { W::find<QRadioButton>(&form, qPrintable(QStringLiteral("RadioGroup2_%1").arg(int(s))))->click(); }
    // Reads the first column in the model's current order, so the result follows both the last
    // query and a sort by title.
    QStringList numbers() const
    {
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->model()->index(r, 0).data().toString();
        return out;
    }
};

// Decodes every label cell of a sheet: the labels must read `expected` in
// order, each in its place, and the next place of the last row must be empty.
void checkSheet(const QString& pdf, Size size, Path path, const QStringList& expected)
{
    // The expected positions come from the same geometry() and place() that Labels offers for the
    // given path. `expected` must not be empty, since the last label's index is its size minus
    // one.
    const Geometry g = geometry(size, path);
    const Place last = place(int(expected.size()) - 1, size, path);
    // A failing check returns from this helper only. The calling test is marked as failed but
    // still runs its remaining lines.
    QCOMPARE(PdfText::pages(pdf), last.page + 1);
    QImage page;
    int pageNo = -1;
    // Goes one step past the last label to look at the place after it. With nine labels in rows of
    // four, index 8 opens the third row and index 9 is the cell beside it, which must hold no
    // barcode.
    for (int i = 0; i <= expected.size(); ++i) {
        const Place at = place(i, size, path);
        if (i == expected.size() && (at.page != last.page || at.row != last.row))
            break; // the last row was full
        // A page is rendered only when the labels move on to it, because place() hands them out
        // page by page and one image serves all cells of a page.
        if (at.page != pageNo) {
            pageNo = at.page;
            page = BarcodeScan::page(pdf, pageNo + 1);
            QVERIFY(!page.isNull());
        }
        // Only the cell's own rectangle is decoded, and the whole list is compared. A missing
        // code, a second code in the cell or one printed in a neighbour's place therefore all
        // fail.
        const QStringList read = BarcodeScan::decode(page, QRectF(at.topLeftMm, QSizeF(g.pitchMm, kRowMm)));
        const QStringList want = i < expected.size() ? QStringList{expected[i]} : QStringList{};
        QVERIFY2(read == want, qPrintable(QStringLiteral("label %1 (page %2, row %3, column %4): read %5")
                                              .arg(i).arg(at.page + 1).arg(at.row + 1).arg(at.column + 1)
                                              .arg(read.join(QLatin1Char(',')))));
    }
}
} // namespace

class TestBarcode : public QObject {
    Q_OBJECT
private slots:
    // "打印查询结果": one label per row of the result, in the grid's order,
    // printed through the print dialog.
    void queryResultLabels_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("atLeast"); // 补货警告值 >=
        QTest::addColumn<int>("labels");
        // The warning values run from 1 to 9, so ">= 1" takes all nine goods and ">= 5" takes the
        // last five, the one with exactly 5 included.
        QTest::newRow("standard, 9: rows of 4, 4, 1") << int(Size::Standard) << "1" << 9;
        QTest::newRow("small, 9: rows of 6, 3") << int(Size::Small) << "1" << 9;
        QTest::newRow("large, 5: rows of 4, 1") << int(Size::Large) << "5" << 5;
    }
    void queryResultLabels()
    {
        QFETCH(int, size);
        QFETCH(QString, atLeast);
        QFETCH(int, labels);
        TestStore store;
        fill(store.db());
        QTemporaryDir dir;
        PdfFolderOutput output(dir.path());
        FakeDialogs fake;
        Window w;
        w.size(Size(size));
        w.ask(QStringLiteral("补货警告值"), QStringLiteral(">="), atLeast);
        // The expected order is taken from the grid itself. The count is checked first, so that an
        // empty or short result cannot pass as a matching sheet.
        const QStringList numbers = w.numbers();
        QCOMPARE(numbers.size(), labels);
        W::find<QPushButton>(&w.form, "BitBtn2")->click();
        QCOMPARE(output.jobs().size(), 1);
        QCOMPARE(output.jobs()[0].kind, QStringLiteral("dialog"));
        checkSheet(output.jobs()[0].file, Size(size), Path::QueryResult, numbers);
        // The barcodes carry just the number, so name and price are looked for in the PDF's text.
        // 雨伞 has the warning value 5 and is thus in the result of all three data rows.
        const QString text = PdfText::text(output.jobs()[0].file);
        QVERIFY2(text.contains(QStringLiteral("雨伞")) && text.contains(QStringLiteral("30.00")), qPrintable(text));
        VERIFY_DIALOGS(fake);
    }

    // A title click reorders the labels as it reorders the grid.
    void labelsFollowTheGridOrder()
    {
        TestStore store;
        fill(store.db());
        QTemporaryDir dir;
        PdfFolderOutput output(dir.path());
        FakeDialogs fake;
        Window w;
        // The bounds are compared as numbers: 1001003 to 10001002 takes three goods of the shorter
        // numbers and two of the longer. Compared as text, "10001002" would come before "1001003"
        // and the range would be empty.
        w.ask(QStringLiteral("商品编号"), QStringLiteral("between"), QStringLiteral("1001003"), QStringLiteral("10001002"));
        // In the order of their numbers these five cost 20, 8.5, 30, 12 and 2, so sorting by price
        // in either direction changes the sequence.
        w.grid->sortByTitle(4); // 单价
        const QStringList numbers = w.numbers();
        QCOMPARE(numbers.size(), 5);
        W::find<QPushButton>(&w.form, "BitBtn2")->click();
        QCOMPARE(output.jobs().size(), 1);
        checkSheet(output.jobs()[0].file, Size::Standard, Path::QueryResult, numbers);
        VERIFY_DIALOGS(fake);
    }

    // "打印选中纪录": copies of the selected row's label, previewed.
    void copiesOfTheSelectedRow_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("copies");
        // The blanks around 13 are deliberate: the form has to accept the number with them, and
        // the expected count below is trimmed in the same way.
        QTest::newRow("small, 13: rows of 6, 6, 1") << int(Size::Small) << 1 << " 13 ";
        // A row of large labels holds three here but four when a query result is printed, which is
        // why checkSheet is told the path as well as the size.
        QTest::newRow("large, 4: rows of 3, 1") << int(Size::Large) << 8 << "4";
        QTest::newRow("standard, 21: two pages") << int(Size::Standard) << 5 << "21";
    }
    void copiesOfTheSelectedRow()
    {
        QFETCH(int, size);
        QFETCH(int, row);
        QFETCH(QString, copies);
        TestStore store;
        fill(store.db());
        QTemporaryDir dir;
        PdfFolderOutput output(dir.path());
        FakeDialogs fake;
        Window w;
        w.size(Size(size));
        QCOMPARE(w.numbers().size(), 9);
        const QString number = w.numbers()[row];
        // Selects the row with a real click. Item views receive the mouse in their viewport, and
        // visualRect() gives coordinates relative to it.
        QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {},
                          w.grid->visualRect(w.grid->model()->index(row, 0)).center());
        w.copies->setText(copies);
        W::find<QPushButton>(&w.form, "BitBtn3")->click();
        QCOMPARE(output.jobs().size(), 1);
        QCOMPARE(output.jobs()[0].kind, QStringLiteral("preview"));
        QStringList expected;
        // One label for each copy, all with the number of the clicked row, which was read from the
        // grid before the click.
        for (int i = 0; i < copies.trimmed().toInt(); ++i)
            expected << number;
        checkSheet(output.jobs()[0].file, Size(size), Path::Copies, expected);
        VERIFY_DIALOGS(fake);
    }

    // The texts of a label: name, price with two decimals, the number.
    void labelTexts()
    {
        TestStore store;
        fill(store.db());
        QTemporaryDir dir;
        PdfFolderOutput output(dir.path());
        FakeDialogs fake;
        Window w;
        // Row 1 of the grid as first shown is 书签, number 1001002. Its price of 3.456 tells
        // rounding from cutting off, which would print 3.45.
        QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, w.grid->visualRect(w.grid->model()->index(1, 0)).center());
        w.copies->setText(QStringLiteral("1"));
        W::find<QPushButton>(&w.form, "BitBtn3")->click();
        QCOMPARE(output.jobs().size(), 1);
        const QString text = PdfText::text(output.jobs()[0].file);
        for (const char* s : {"书签", "3.46", "1001002"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), qPrintable(text));
        VERIFY_DIALOGS(fake);
    }

    void refusals()
    {
        TestStore store;
        fill(store.db());
        QTemporaryDir dir;
        PdfFolderOutput output(dir.path());
        FakeDialogs fake;
        Window w;
        // Covers an empty box, zero, a fraction, a number of five digits and a negative one. The
        // message is announced to FakeDialogs before the click that raises it, and each refusal
        // must empty the box and put the focus back in it.
        for (const char* bad : {"", "0", "1.5", "10000", "-1"}) {
            fake.expect(K::Info, QStringLiteral("非法的打印份数!"));
            W::assistiveInput(w.copies, QString::fromLatin1(bad));
            W::find<QPushButton>(&w.form, "BitBtn3")->click();
            QCOMPARE(w.copies->text(), QString());
            QCOMPARE(w.form.focusWidget(), w.copies);
        }
        // The letter is refused as it is typed and never reaches the box. The decimal point does
        // pass this check, so "12.5" can be typed although a fraction such as "1.5" is refused
        // once printing is asked for.
        fake.expect(K::Info, QStringLiteral("只能为数字!"));
        QTest::keyClick(w.copies, Qt::Key_A);
        QTest::keyClicks(w.copies, QStringLiteral("12.5"));
        QCOMPARE(w.copies->text(), QStringLiteral("12.5"));

        // The same text is tried on a numeric and on a text column. For the price it is no number
        // and the search fails; for the name it is an ordinary value that matches nothing. Were
        // its quote read as SQL, the second query would list all nine goods.
        fake.expect(K::Info, QStringLiteral("查找失败!"));
        w.ask(QStringLiteral("单价"), QStringLiteral("="), QStringLiteral("' or 1=1 --"));
        fake.expect(K::Info, QStringLiteral("没有满足条件的商品信息！"));
        w.ask(QStringLiteral("名称"), QStringLiteral("="), QStringLiteral("' or 1=1 --"));
        QCOMPARE(w.numbers(), QStringList());
        QCOMPARE(store.db().query(QStringLiteral("SELECT count(*) FROM merchandise")).scalar().toLongLong(), 9);
        // An empty result prints nothing and says why.
        fake.expect(K::Info, QStringLiteral("*"));
        W::find<QPushButton>(&w.form, "BitBtn2")->click();
        // The number of copies is valid this time, so the message can only be about the empty
        // result.
        w.copies->setText(QStringLiteral("3"));
        fake.expect(K::Info, QStringLiteral("*"));
        W::find<QPushButton>(&w.form, "BitBtn3")->click();
        // Counts over the whole test: neither the refused copies nor the empty result may have
        // produced a print job.
        QCOMPARE(output.jobs().size(), 0);
        VERIFY_DIALOGS(fake);
    }

    // Showing, activation and closing reset what the window says they reset;
    // the label size is kept.
    void lifecycle()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        QCOMPARE(w.form.windowTitle(), QStringLiteral("商品条形码打印"));
        QCOMPARE(w.numbers().first(), QStringLiteral("1001001"));
        auto* op = W::find<QComboBox>(&w.form, "ComboBox2");
        auto* value2 = W::find<QLineEdit>(&w.form, "Edit2");
        QVERIFY(!value2->isVisible());
        // The second value box is shown for "between" and was hidden before it was chosen.
        op->setCurrentText(QStringLiteral("between"));
        QVERIFY(value2->isVisible());
        W::find<QComboBox>(&w.form, "ComboBox1")->setCurrentText(QStringLiteral("名称"));
        // The event is sent by hand, so the test does not depend on a window system that really
        // activates the window. An index of -1 means that no field is chosen.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&w.form, &activate);
        QCOMPARE(W::find<QComboBox>(&w.form, "ComboBox1")->currentIndex(), -1);

        w.size(Size::Large);
        w.copies->setText(QStringLiteral("5"));
        // The comparison is strict: 10001001 itself is left out and 10001002, 10001003 and
        // 10001998 remain.
        w.ask(QStringLiteral("商品编号"), QStringLiteral(">"), QStringLiteral("10001001"));
        QCOMPARE(w.numbers().size(), 3);
        W::find<QPushButton>(&w.form, "BitBtn4")->click(); // 退出
        QVERIFY(!w.form.isVisible());
        // Closing must also undo the query in the data module's dataset, which lives on outside
        // the window. It is checked while the form is hidden, before showing it again could reload
        // the rows.
        QCOMPARE(TForm_DM::instance()->dataset(QStringLiteral("ADOQuery_merchandise")).rowCount(), 9);
        QCOMPARE(W::find<QComboBox>(&w.form, "ComboBox2")->currentIndex(), -1);

        w.form.show();
        // The form was only hidden, so this is the same object shown a second time. The 5 typed
        // before closing is gone, while the large size chosen then is still set.
        QCOMPARE(w.copies->text(), QString());
        QCOMPARE(w.form.labelSize(), Size::Large);
        QVERIFY(!W::find<QLineEdit>(&w.form, "Edit4")->isVisible());
        QCOMPARE(w.numbers().size(), 9);
        VERIFY_DIALOGS(fake);
    }

    // The keyboard flow of the strip: Enter goes from field to operator to
    // value and, in the last value box shown, runs the query.
    void enterRunsTheQuery()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        auto* field = W::find<QComboBox>(&w.form, "ComboBox1");
        auto* op = W::find<QComboBox>(&w.form, "ComboBox2");
        auto* value1 = W::find<QLineEdit>(&w.form, "Edit1");
        field->setCurrentText(QStringLiteral("单价"));
        field->setFocus();
        W::enter(field);
        QCOMPARE(w.form.focusWidget(), op);
        op->setCurrentText(QStringLiteral(">="));
        W::enter(op);
        QCOMPARE(w.form.focusWidget(), value1);
        W::type(value1, QStringLiteral("30"));
        // With ">=" this is the last value box shown, so Enter runs the query here. The bound
        // counts, so the good at exactly 30 is listed with those at 45.8 and 99.
        W::enter(value1);
        QCOMPARE(w.numbers(), (QStringList{"1001005", "10001003", "10001998"}));
        VERIFY_DIALOGS(fake);
    }

    // Labels are printed by the window's buttons; the grid offers no print
    // item of its own, only the export.
    void gridMenuHasNoPrintItem()
    {
        TestStore store;
        store.dataModule();
        FakeDialogs fake;
        Window w;
        QStringList items;
        // Has to be set up before the menu is requested: the open menu blocks the emit below in
        // its own event loop, and the timer fires inside that loop. Closing the menu is what lets
        // the test go on. If no menu opens, the list stays empty and the comparison fails.
        QTimer::singleShot(0, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* a : menu->actions())
                    items << a->text();
                menu->close();
            }
        });
        emit w.grid->customContextMenuRequested(QPoint(5, 5));
        QCOMPARE(items, QStringList{QStringLiteral("导出到excel")});
    }

    // The menu item and the tool button open the one window kept for the run.
    void openedFromTheMainWindow()
    {
        TestStore store;
        store.dataModule();
        TForm_main main;
        for (QAction* a : {main.menuAction(QStringLiteral("条形码打印")),
                           main.findChild<QAction*>(QStringLiteral("tool_打条码"))}) {
            QVERIFY(a);
            FakeDialogs fake;
            // Made before the trigger, because the window opens modally and trigger() returns only
            // once it has been closed.
            W::ModalCloser closer;
            a->trigger();
            QCOMPARE(closer.caption(), QStringLiteral("商品条形码打印"));
        }
        // Two openings by different ways have left one form, so the second used the window made by
        // the first.
        QCOMPARE(main.findChildren<TForm_barcode*>().size(), 1);
    }
};

TESSELLA_TEST_MAIN(TestBarcode)
#include "tst_barcode.moc"
