// tessella-test: both-backends
#include "app/tform_main.h"
#include "data/printersettings.h"
#include "goods/tform_storage.h"
#include "lists/resultgrid.h"
#include "support/fakedialogs.h"
#include "support/pdffolderoutput.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include "support/xlsxread.h"
#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

using K = Dialogs::Kind;

namespace {
// The captions of the four radio buttons. Window::mode() finds a button by them, so they must
// match the form exactly.
const QString kAll = QStringLiteral("全部商品");
const QString kMerchant = QStringLiteral("按商家号");
const QString kGrid = QStringLiteral("按格子号");
const QString kGoods = QStringLiteral("按商品号");

// Merchant 3 has goods 1001001 and 1001002 in grid 1001, merchant 4 goods
// 1002001 in grid 1002; merchant 5 and grid 1003 have none.
void fill(Db& db)
{
    db.exec(QStringLiteral("INSERT INTO client (id, \"name\") VALUES (3, '张三'), (4, '李四'), (5, '王五')"));
    db.exec(QStringLiteral("INSERT INTO grid (id, price) VALUES (1001, 50), (1002, 50), (1003, 50)"));
    // No two goods share all figures, and the 12.5 of the first row is what queryModes() expects
    // to see shown as 12.50.
    db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", price, storage, sale, allsale) VALUES "
                           "(1001001, '围巾', 12.5, 3, 1, 4), (1001002, '手套', 8, 5, 0, 2), (1002001, '帽子', 20, 1, 2, 2)"));
    db.exec(QStringLiteral("INSERT INTO gm (grid_id, merchandise_id) VALUES (1001, 1001001), (1001, 1001002), (1002, 1002001)"));
    db.exec(QStringLiteral("INSERT INTO ss (client_id, merchandise_id) VALUES (3, 1001001), (3, 1001002), (4, 1002001)"));
}

// Ten goods without merchant or grid.
void fillTen(Db& db)
{
    // Ids run from 2001001 to 2001010 and names from 商品1 to 商品10, so finding 商品10 in a printout
    // shows that the last row was printed.
    for (int i = 1; i <= 10; ++i)
        db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", price, storage) VALUES (?, ?, 1, ?)"),
                {2001000 + i, QStringLiteral("商品%1").arg(i), i});
}

void writeSettings(const QByteArray& prn)
{
    // Opening with WriteOnly empties the file, so each call leaves only the given keys and nothing
    // of an earlier setting.
    QFile f(PrinterSettings::file());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Prn]\n" + prn);
}

// The form with the controls the tests use, found by object name. Members are initialised in the
// order declared, so form has to stay first: the finders below search inside it. The tests create
// their TestStore before a Window.
struct Window {
    TForm_storage form;
    QLineEdit* value = W::find<QLineEdit>(&form, "Edit1");
    QPushButton* query = W::find<QPushButton>(&form, "BitBtn1");
    QPushButton* narrow = W::find<QPushButton>(&form, "BitBtn2");
    QPushButton* a4 = W::find<QPushButton>(&form, "BitBtn4");
    QPushButton* quit = W::find<QPushButton>(&form, "BitBtn3");
    ResultGrid* grid = W::find<ResultGrid>(&form, "DBGrid1");

    // Returns null for an unknown caption. controls() checks all four, and the other tests use the
    // result without checking.
    QRadioButton* mode(const QString& caption) const
    {
        for (QRadioButton* r : W::find<QGroupBox>(const_cast<TForm_storage*>(&form), "RadioGroup1")->findChildren<QRadioButton*>())
            if (r->text() == caption)
                return r;
        return nullptr;
    }
    // Does what a user does: choose the mode, type the value, press the query button. To change a
    // mode or value without querying, the tests set the control directly.
    void ask(const QString& caption, const QString& text)
    {
        mode(caption)->setChecked(true);
        value->setText(text);
        query->click();
    }
    // Column 0 holds the goods number. Rows come in the order shown, so this also reveals sorting.
    QStringList ids() const
    {
        QStringList ids;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            ids << grid->model()->index(r, 0).data().toString();
        return ids;
    }
};

// Half a millimetre of play covers page sizes rounded to whole PDF points, as one point is about
// 0.35 mm.
bool near(double a, double b) { return qAbs(a - b) < 0.5; }
} // namespace

// Drives the stock window through its own controls: querying by mode, printing to the narrow and
// the ordinary printer, exporting, and being shown again. Each test builds its own store. Dialogs
// are answered by FakeDialogs and printouts land in a folder as PDF files, so a test can read back
// the text and page size of what was printed.
class TestStorage : public QObject {
    Q_OBJECT
private slots:
    void controls()
    {
        TestStore store;
        store.dataModule();
        Window w;
        QCOMPARE(w.form.windowTitle(), QStringLiteral("库存查询"));
        QCOMPARE(W::find<QGroupBox>(&w.form, "RadioGroup1")->title(), QStringLiteral("库存查询方式"));
        for (const QString& m : {kAll, kMerchant, kGrid, kGoods})
            QVERIFY2(w.mode(m), qPrintable(m));
        QVERIFY(w.mode(kAll)->isChecked());
        // The prompt is checked as the accessible name of Edit1, so the field has to be tied to
        // its text and not just stand beside it.
        QCOMPARE(w.value->accessibleName(), QStringLiteral("请输入相应的查询值："));
        QCOMPARE(W::find<QLabel>(&w.form, "Label2")->text(), QStringLiteral("(查询全部商品不输入)"));
        QCOMPARE(w.query->text(), QStringLiteral("查    询"));
        QCOMPARE(w.narrow->text(), QStringLiteral("小票机打印"));
        QCOMPARE(w.a4->text(), QStringLiteral("普通机打印"));
        QCOMPARE(w.quit->text(), QStringLiteral("退   出"));
        // The window has not been shown here, so the column titles must exist before the first
        // query.
        QStringList titles;
        for (int c = 0; c < w.grid->model()->columnCount(); ++c)
            titles << w.grid->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, QStringList({"商品编号", "名称", "价格", "库存量", "本期销量", "总销量"}));
    }

    // A row with a message is refused, and the list keeps the three goods loaded when the window
    // was shown; that is why those rows expect all ids. Empty ids without a message mean that the
    // query ran and found nothing.
    void queryModes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message"); // empty: the query runs
        QTest::addColumn<QStringList>("ids");
        const QStringList all{"1001001", "1001002", "1002001"};
        QTest::newRow("all goods, value ignored") << kAll << "abc" << "" << all;
        QTest::newRow("merchant") << kMerchant << " 3 " << "" << QStringList{"1001001", "1001002"};
        QTest::newRow("merchant without goods") << kMerchant << "5" << "" << QStringList{};
        QTest::newRow("unknown merchant")
            << kMerchant << "9" << "输入的商家编号不存在,请确认后再输入，或者选用其他的方式" << all;
        QTest::newRow("grid") << kGrid << "1002" << "" << QStringList{"1002001"};
        QTest::newRow("grid without goods") << kGrid << "1003" << "" << QStringList{};
        QTest::newRow("unknown grid") << kGrid << "1009" << "输入的格子编号不存在,请确认后再输入，或者选用其他的方式" << all;
        QTest::newRow("goods") << kGoods << "1001002" << "" << QStringList{"1001002"};
        // Unlike a merchant or grid number, an unknown goods number is not refused: the list is
        // just empty.
        QTest::newRow("goods nobody has") << kGoods << "999" << "" << QStringList{};
        QTest::newRow("empty value") << kGoods << "  " << "请输入查询值！" << all;
        // The whole value must be an integer. A number at the start does not make it pass, so the
        // rest can never reach the query as a condition.
        QTest::newRow("statement text") << kMerchant << "3 or 1=1" << "查询值只能为整数，请确认后再输入！" << all;
        QTest::newRow("decimal") << kGoods << "1001001.5" << "查询值只能为整数，请确认后再输入！" << all;
    }

    void queryModes()
    {
        QFETCH(QString, mode);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QFETCH(QStringList, ids);
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        w.form.show();
        // Showing the window already lists all goods, before the query button is pressed.
        QCOMPARE(w.ids(), QStringList({"1001001", "1001002", "1002001"}));
        QCOMPARE(w.grid->model()->index(0, 2).data().toString(), QStringLiteral("12.50"));
        // Focus is put on the button first, so finding it on Edit1 after a refusal proves that the
        // form moved it there.
        w.query->setFocus();
        // Registered before ask(), because the dialog comes up during the click.
        if (!message.isEmpty())
            fake.expect(K::Info, message);
        w.ask(mode, value);
        QCOMPARE(w.ids(), ids);
        if (!message.isEmpty())
            QCOMPARE(w.form.focusWidget(), w.value);
        VERIFY_DIALOGS(fake);
    }

    // Titles follow the mode and Edit1 when printing; rows are those queried.
    void printedTitles()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        QTemporaryDir pdfs;
        PdfFolderOutput out(pdfs.path());
        Window w;
        w.form.show();
        w.ask(kMerchant, QStringLiteral("3"));
        // Typed but not queried: the title must say 12 while the rows are still those of merchant
        // 3.
        w.value->setText(QStringLiteral("12"));
        w.a4->click();
        // Only the mode changes here. The second printout gets the title for all goods, again
        // without a new query.
        w.mode(kAll)->setChecked(true);
        w.a4->click();
        w.ask(kGrid, QStringLiteral("1002"));
        w.narrow->click();
        w.ask(kGoods, QStringLiteral("1001002"));
        w.a4->click();
        // Jobs are numbered in click order: merchant, all, grid, goods. The ordinary printer
        // button gives a preview, the narrow one prints straight away.
        QCOMPARE(out.jobs().size(), 4);
        QCOMPARE(out.jobs()[0].kind, QStringLiteral("preview"));
        const QString merchant = PdfText::text(out.jobs()[0].file);
        QVERIFY2(merchant.contains(QStringLiteral("12号商家的库存信息")), qPrintable(merchant));
        QVERIFY(merchant.contains(QStringLiteral("围巾")) && merchant.contains(QStringLiteral("手套")));
        QVERIFY(!merchant.contains(QStringLiteral("帽子")));
        const QString all = PdfText::text(out.jobs()[1].file);
        QVERIFY2(all.contains(QStringLiteral("商品库存信息")) && !all.contains(QStringLiteral("号商家")), qPrintable(all));
        QCOMPARE(out.jobs()[2].kind, QStringLiteral("print"));
        const QString grid = PdfText::text(out.jobs()[2].file);
        QVERIFY2(grid.contains(QStringLiteral("1002号格子的的库存信息")) && grid.contains(QStringLiteral("帽子")),
                 qPrintable(grid));
        QVERIFY(grid.contains(QStringLiteral("共 1条记录")));
        QVERIFY(PdfText::text(out.jobs()[3].file).contains(QStringLiteral("1001002号商品的库存信息")));

        // both lists print in the order a title click chose
        w.ask(kAll, QString());
        // Sorting by the same title again turns the order round. If the first call did not put the
        // highest number on top, the second one does, so the test does not depend on which
        // direction comes first.
        w.grid->sortByTitle(0);
        if (w.ids().first() != QStringLiteral("1002001"))
            w.grid->sortByTitle(0);
        QCOMPARE(w.ids(), QStringList({"1002001", "1001002", "1001001"}));
        w.narrow->click();
        w.a4->click();
        // Jobs 0 to 3 were checked above; these are the narrow and the ordinary printout of the
        // sorted list. 帽子 belongs to 1002001 and 围巾 to 1001001, so in descending order 帽子 must
        // come first in the text.
        for (int job : {4, 5}) {
            const QString text = PdfText::text(out.jobs()[job].file);
            QVERIFY2(text.indexOf(QStringLiteral("帽子")) < text.indexOf(QStringLiteral("围巾")), qPrintable(text));
        }
        VERIFY_DIALOGS(fake);
    }

    void narrowListPaper_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("length"); // at least
        QTest::addColumn<QString>("printer");
        QTest::newRow("no settings") << QByteArray() << 58.0 << 58.0 << "";
        // The paper settings count only as a full set: with bottom left empty the width of 80 is
        // ignored too, and the list gets 58 as if nothing were set.
        QTest::newRow("one setting empty") << QByteArray("width=80\nleft=2\nright=2\ntop=5\nbottom=\n") << 58.0 << 58.0
                                           << "";
        // The least length is 11 more than in the rows above, as much as the top margin of 5 and
        // the bottom margin of 6 together.
        QTest::newRow("all five") << QByteArray("printer=小票机\nwidth=80\nleft=2\nright=2\ntop=5\nbottom=6\n") << 80.0
                                  << 69.0 << "小票机";
    }

    void narrowListPaper()
    {
        QFETCH(QByteArray, settings);
        QFETCH(double, width);
        QFETCH(double, length);
        QFETCH(QString, printer);
        TestStore store;
        fillTen(store.db());
        // With no settings given the file is not written at all, so the first row covers a missing
        // file and not an empty one.
        if (!settings.isEmpty())
            writeSettings(settings);
        FakeDialogs fake;
        QTemporaryDir pdfs;
        PdfFolderOutput out(pdfs.path());
        Window w;
        w.form.show();
        w.narrow->click();
        QCOMPARE(out.jobs().size(), 1);
        QCOMPARE(out.jobs()[0].kind, QStringLiteral("print"));
        QCOMPARE(out.jobs()[0].printer, printer);
        const QSizeF mm = PdfText::pageSizeMm(out.jobs()[0].file);
        // The width must match, but the length is only a lower bound because it depends on the
        // rows printed.
        QVERIFY2(near(mm.width(), width) && mm.height() > length - 0.5,
                 qPrintable(QStringLiteral("%1 x %2").arg(mm.width()).arg(mm.height())));
        // Ten goods must fit on one page: the paper is made as long as the list needs instead of
        // breaking it.
        QCOMPARE(PdfText::pages(out.jobs()[0].file), 1);
        const QString text = PdfText::text(out.jobs()[0].file);
        QVERIFY2(text.contains(QStringLiteral("共 10条记录")) && text.contains(QStringLiteral("商品10")), qPrintable(text));
        VERIFY_DIALOGS(fake);
    }

    void narrowListRefusals()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        QTemporaryDir pdfs;
        PdfFolderOutput out(pdfs.path());
        Window w;
        w.form.show();
        // a merchant without goods prints a list of no rows
        w.ask(kMerchant, QStringLiteral("5"));
        // This is the one job of the test. The count is still 1 at the end, which shows that
        // neither of the two failing prints left a job behind.
        w.narrow->click();
        QCOMPARE(out.jobs().size(), 1);
        QVERIFY(PdfText::text(out.jobs()[0].file).contains(QStringLiteral("共 0条记录")));
        // a setting that is no number, and a failing printer, print nothing
        writeSettings("printer=坏的\nwidth=abc\nleft=0\nright=0\ntop=0\nbottom=0\n");
        // The wording is left open here and checked at the end, where the message must name the
        // paper width as the wrong setting.
        fake.expect(K::Info, QStringLiteral("*"));
        w.narrow->click();
        // Written while the window is open, so the settings have to be read at each print. The
        // printer name is used even though no paper size is given.
        writeSettings("printer=坏的\n");
        out.failingPrinter = QStringLiteral("坏的");
        fake.expect(K::Info, QStringLiteral("没有打印：打印机不可用"));
        w.narrow->click();
        QCOMPARE(out.jobs().size(), 1);
        QVERIFY(fake.shown()[0].text.contains(QStringLiteral("纸张宽度")));
        VERIFY_DIALOGS(fake);
    }

    void exportsTheRowsShown()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        w.form.show();
        w.ask(kMerchant, QStringLiteral("3"));
        const QString file = store.folder() + QStringLiteral("/库存.xlsx");
        // The file name has to be ready before exportRows() asks for it.
        fake.expectFile(file);
        QVERIFY(w.grid->exportRows());
        const QJsonArray rows = readXlsx(file)[0].toArray();
        // One header row and the two goods of merchant 3. 帽子 is in the store but not in the list
        // shown, so it must not be exported.
        QCOMPARE(rows.size(), 3);
        const QJsonArray header = rows[0].toArray();
        // The columns are looked up by their header, so the test does not depend on their order in
        // the sheet. -1 stands for not found.
        int id = -1, name = -1;
        for (int c = 0; c < header.size(); ++c) {
            if (header[c].toString() == QStringLiteral("商品编号"))
                id = c;
            if (header[c].toString() == QStringLiteral("名称"))
                name = c;
        }
        QVERIFY(id >= 0 && name >= 0);
        // toInteger() gives 0 for a text value, so this passes only if the goods number was
        // exported as a number.
        QCOMPARE(rows[1].toArray()[id].toInteger(), 1001001);
        QCOMPARE(rows[1].toArray()[name].toString(), QStringLiteral("围巾"));
        QCOMPARE(rows[2].toArray()[name].toString(), QStringLiteral("手套"));
        VERIFY_DIALOGS(fake);
    }

    // Closing returns to all goods and keeps the value; the next showing
    // reads the goods again.
    void showingStepsRunAtEveryShowing()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        w.form.show();
        w.ask(kMerchant, QStringLiteral("3"));
        QCOMPARE(w.ids().size(), 2);
        w.quit->click();
        QVERIFY(!w.form.isVisible());
        QVERIFY(w.mode(kAll)->isChecked());
        QCOMPARE(w.value->text(), QStringLiteral("3"));
        // Added while the window is hidden, so it can appear in the list only if the next showing
        // queries again.
        store.db().exec(QStringLiteral("INSERT INTO merchandise (id, \"name\") VALUES (1003001, '袜子')"));
        w.form.show();
        QCOMPARE(w.ids(), QStringList({"1001001", "1001002", "1002001", "1003001"}));
        VERIFY_DIALOGS(fake);
    }

    // The main window shows one kept instance, for every showing.
    void mainWindowKeepsOneInstance()
    {
        TestStore store;
        fill(store.db());
        TForm_main main;
        // The first round leaves 3 in Edit1 and the second must find it there. A window built anew
        // for each showing would come up without it.
        for (int i = 0; i < 2; ++i) {
            // Set up before trigger() and asked afterwards, so that it can report the caption of
            // the window the menu action opened.
            W::ModalCloser closer;
            main.menuAction(QStringLiteral("库存盘点"))->trigger();
            QCOMPARE(closer.caption(), QStringLiteral("库存查询"));
            // The window is found as a child of the main window and still exists after closing. A
            // second instance would raise the count to 2 in the second round.
            auto kept = main.findChildren<TForm_storage*>();
            QCOMPARE(kept.size(), 1);
            if (i == 0)
                W::find<QLineEdit>(kept[0], "Edit1")->setText(QStringLiteral("3"));
            else
                QCOMPARE(W::find<QLineEdit>(kept[0], "Edit1")->text(), QStringLiteral("3"));
        }
    }
};

TESSELLA_TEST_MAIN(TestStorage)
#include "tst_storage.moc"
