// tessella-test: both-backends
#include "app/tform_main.h"
#include "data/dataset.h"
#include "data/session.h"
#include "grids/tform_deaddate.h"
#include "grids/tform_updategrid.h"
#include "grids/tform_vacantgrid.h"
#include "merchants/hirerules.h"
#include "lists/resultgrid.h"
#include "support/fakedialogs.h"
#include "support/leasefixture.h"
#include "support/pdffolderoutput.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include "support/xlsxread.h"
#include <QJsonArray>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

using K = Dialogs::Kind;

namespace {
const QString kTitle = QStringLiteral("系统提示");
// The tests answer this question through the flag given to expect: true goes on with the deletion,
// false cancels it.
const QString kDeleteQuestion = QStringLiteral("请慎重使用删除功能,删除铺位之前请确保此铺位无人租用,且铺位内没有任何商品?"
                                               "坚持要使用,请按\"确定\",不想删除了,请按\"取消\"");
// One text covers three refusals: the grid is rented, it holds goods, or it does not exist.
// deletingGrids runs through all three.
const QString kDeleteFailed = QStringLiteral("删除失败，可能是铺位不存在，或者铺位已被出租，铺位内有商品存在!");
const QString kRentRefused = QStringLiteral("铺位价格只能是数字,请重新输入!");

// Grids of areas 1 and 2; 1002 and 2003 leased to merchant 3, goods in
// 1003's range.
void fill(Db& db)
{
    // Merchant 3 holds both leases below. Merchant 7 starts without one, so a test can give it a
    // lease and recognise its rows.
    db.exec(QStringLiteral("INSERT INTO client (id, \"name\", tel, mobile) VALUES (3, '张三', '010-1', '139'), (7, '李四', '020-2', '')"));
    db.exec(QStringLiteral("INSERT INTO grid (id, \"where\", price, state, standard) VALUES"
                           " (1001, 1, 300, '未租', '小'), (1002, 1, 250.5, '已租', ''), (1003, 1, 300, '未租', ''),"
                           " (2001, 2, 200, '未租', '大号'), (2002, 2, 350, '未租', '中'),"
                           " (2003, 2, 100, '已租', '大号'), (2004, 2, 300, '未租', '')"));
    // The state in grid and the lease in hire are stored separately, so the rows marked 已租 above
    // need their matching leases here.
    const QString hire = QStringLiteral("INSERT INTO hire (grid_id, client_id, rent, payed, out_date) VALUES (?, 3, 300, '是', ?)");
    // The ends are counted from the real current date. A 30 day expiry query therefore finds 1002
    // (20 days) and leaves out 2003 (40 days).
    db.exec(hire, {1002, QDate::currentDate().addDays(20)});
    db.exec(hire, {2003, QDate::currentDate().addDays(40)});
    // The goods belong to the grid by number alone: 1003 * 1000 + 1 = 1003001. No gm row is added,
    // so deleting 1003 has to be refused because of this range.
    db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\") VALUES (1003001, '帽子')"));
}

// Snapshot for comparing the data before and after refused actions. The grid and client rows are
// sorted by id, so unchanged tables give equal lists.
QStringList everything(Db& db)
{
    return LeaseFixture::everything(db)
        + LeaseFixture::rows(db, QStringLiteral("SELECT id, \"where\", price, state, standard FROM grid ORDER BY id"))
        + LeaseFixture::rows(db, QStringLiteral("SELECT * FROM client ORDER BY id"));
}

// Reads the displayed text in the model's row order, so comparing the result checks the sorting as
// well as the contents.
QStringList column(ResultGrid* g, int c)
{
    QStringList out;
    for (int r = 0; r < g->model()->rowCount(); ++r)
        out << g->model()->index(r, c).data().toString();
    return out;
}

// Gives -1 when the id is not in the first column, which makes the model index built from it
// invalid. Callers have to pick an id that is listed.
int rowOf(ResultGrid* g, const QString& id)
{
    return int(column(g, 0).indexOf(id));
}

// Looks at the latest print job only. Without a job the text is empty, so a test that searches it
// for a caption fails instead of reading a missing file.
QString pdfText(const PdfFolderOutput& out)
{
    return out.jobs().isEmpty() ? QString() : PdfText::text(out.jobs().last().file);
}

// The condition row that GridWindow and VacantWindow both have under the same widget names. The
// other members are looked up in form while the struct is initialised, so form has to stay the
// first member.
struct Strip {
    QWidget* form;
    QComboBox* field = W::find<QComboBox>(form, "ComboBox1");
    QComboBox* op = W::find<QComboBox>(form, "ComboBox2");
    QLineEdit* value1 = W::find<QLineEdit>(form, "Edit1");
    QLineEdit* value2 = W::find<QLineEdit>(form, "Edit2");

    // A text missing from a combo box gives index -1, which clears the selection. Leaving out v2
    // passes an empty string, so a second value from an earlier condition does not linger. The
    // operator goes before the values because it decides whether value2 is enabled.
    void set(const QString& f, const QString& o, const QString& v1, const QString& v2 = {})
    {
        field->setCurrentIndex(field->findText(f));
        op->setCurrentIndex(op->findText(o));
        W::assistiveInput(value1, v1);
        W::assistiveInput(value2, v2);
    }
};

// The form is declared first, so it exists before the lookups below and is destroyed after the
// pointers into it. Tests create and fill their TestStore before this, since the window lists what
// is stored.
struct GridWindow {
    TForm_updategrid form;
    Strip strip{&form};
    ResultGrid* grid = W::find<ResultGrid>(&form, "DBGrid1");
    QLineEdit* edit3 = W::find<QLineEdit>(&form, "Edit3");
    QLineEdit* edit4 = W::find<QLineEdit>(&form, "Edit4");
    QLineEdit* edit5 = W::find<QLineEdit>(&form, "Edit5");
    QLineEdit* edit6 = W::find<QLineEdit>(&form, "Edit6");
    QLineEdit* edit7 = W::find<QLineEdit>(&form, "Edit7");
    QPushButton* query = W::find<QPushButton>(&form, "BitBtn4");
    QPushButton* change = W::find<QPushButton>(&form, "BitBtn1");
    QPushButton* remove = W::find<QPushButton>(&form, "BitBtn2");
    QPushButton* add = W::find<QPushButton>(&form, "BitBtn3");
    QPushButton* confirm = W::find<QPushButton>(&form, "BitBtn5");
    QPushButton* print = W::find<QPushButton>(&form, "BitBtn6");

    // Emits the signal directly instead of moving a mouse. The id must be in the list at that
    // moment, so a query that filtered it out has to be undone first.
    void clickRow(const QString& id) { emit grid->clicked(grid->model()->index(rowOf(grid, id), 0)); }
    // The hint opens during the click, so the expectation has to be queued before it. The same
    // order holds for the other dialogs in these tests.
    void startAdding(FakeDialogs& fake)
    {
        fake.expect(K::Info, QStringLiteral("请填写铺位编号(必填)和铺位价格，然后点击\"确定增加\"!"));
        add->click();
    }
};

// The button names do not carry over from GridWindow: BitBtn1 runs the query here but changes a
// grid there. query starts a new condition, while refine adds one to the list being shown.
struct VacantWindow {
    TForm_vacantgrid form;
    Strip strip{&form};
    ResultGrid* grid = W::find<ResultGrid>(&form, "DBGrid1");
    QPushButton* query = W::find<QPushButton>(&form, "BitBtn1");
    QPushButton* refine = W::find<QPushButton>(&form, "BitBtn2");
    QPushButton* clear = W::find<QPushButton>(&form, "BitBtn3");
    QPushButton* print = W::find<QPushButton>(&form, "BitBtn5");
};

struct ExpiryWindow {
    TForm_deaddate form;
    QLineEdit* days = W::find<QLineEdit>(&form, "Edit1");
    ResultGrid* grid = W::find<ResultGrid>(&form, "DBGrid1");
    QPushButton* query = W::find<QPushButton>(&form, "BitBtn1");
    QPushButton* print = W::find<QPushButton>(&form, "BitBtn2");

    // The lambda holds its own copy of now, so time stands still for the window. The clock has to
    // be set before show, because the list is already filled when the window appears.
    explicit ExpiryWindow(const QDateTime& now) { form.setClock([now] { return now; }); }
    // Merchant, grid and days left of every row.
    QStringList rows() const
    {
        QStringList out;
        // Columns 0, 4 and 6 hold merchant, grid and days left. The merchant is displayed with
        // five digits, so merchant 3 on grid 1001, ten days overdue, becomes "00003:1001:-10".
        const QStringList m = column(grid, 0), g = column(grid, 4), d = column(grid, 6);
        for (int i = 0; i < m.size(); ++i)
            out << m[i] + QLatin1Char(':') + g[i] + QLatin1Char(':') + d[i];
        return out;
    }
};
} // namespace

class TestGridWindows : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the test functions. gridQueriesAndPrint later looks for this
    // user name in the printed page.
    void initTestCase() { Session::current().userName = QStringLiteral("店长"); }

    void addingGrids()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        GridWindow w;
        QCOMPARE(w.form.windowTitle(), QStringLiteral("铺位信息修改、添加、删除"));
        w.form.show();
        // The list opens with all seven grids from fill, rented ones included, unlike the vacant
        // window.
        QCOMPARE(column(w.grid, 0).size(), 7);
        QVERIFY(w.edit3->isReadOnly() && !w.edit3->isEnabled());
        // isVisibleTo asks whether the button would show if the form did, so the answer does not
        // depend on the window system having mapped the form.
        QVERIFY(!w.confirm->isVisibleTo(&w.form));
        w.startAdding(fake);
        QVERIFY(w.confirm->isVisibleTo(&w.form) && !w.edit3->isReadOnly() && w.edit3->isEnabled());
        QCOMPARE(w.edit6->text(), QStringLiteral("未租"));
        W::type(w.edit3, QStringLiteral("1005"));
        // The area follows from the number while it is typed: 1005 lies in the thousand of area 1.
        QCOMPARE(w.edit4->text(), QStringLiteral("1"));
        W::type(w.edit5, QStringLiteral("320"));
        W::type(w.edit7, QStringLiteral("角落"));
        fake.expect(K::Info, QStringLiteral("增加铺位成功,请查看"));
        // Enter in the last box stores the grid, just as the confirm button does further down.
        W::enter(w.edit7);
        // Success ends the adding mode and locks the number box again, which is why the next
        // attempt has to call startAdding first.
        QVERIFY(w.edit3->isReadOnly() && !w.confirm->isVisibleTo(&w.form) && w.edit3->text().isEmpty());
        QVERIFY(column(w.grid, 0).contains(QStringLiteral("1005")));
        QCOMPARE(LeaseFixture::rows(db, QStringLiteral("SELECT id, \"where\", price, state, standard FROM grid WHERE id = 1005")),
                 QStringList{QStringLiteral("1005|1|320|未租|角落")});

        w.startAdding(fake);
        W::type(w.edit3, QStringLiteral("1005"));
        fake.expect(K::Info, QStringLiteral("编号为1005的铺位经存在,请选用其他的铺位编号!"));
        w.confirm->click();
        // A duplicate number is cleared, but the adding mode stays on, so the following attempts
        // type straight into the box.
        QVERIFY(w.edit3->text().isEmpty());
        // One digit too few and one too many around the required four.
        for (const QString& number : {QStringLiteral("105"), QStringLiteral("10055")}) {
            W::type(w.edit3, number);
            fake.expect(K::Info, QStringLiteral("铺位编号必须为4位数字!"));
            w.confirm->click();
            // Leaves the box empty after the last round as well, which the check for a missing
            // number below depends on.
            w.edit3->clear();
        }
        fake.expect(K::Info, QStringLiteral("铺位编号不能为空!"));
        w.confirm->click();
        // A rent the key rule let through is refused before anything is stored.
        W::type(w.edit3, QStringLiteral("1006"));
        W::type(w.edit5, QStringLiteral("1.2.3"));
        fake.expect(K::Info, kRentRefused);
        w.confirm->click();
        // Seven grids from fill plus 1005: none of the refused attempts stored a row.
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM grid")).scalar().toInt(), 8);
        // A letter in the number is refused by its key rule.
        fake.expect(K::Info, QStringLiteral("编号只能为数字!"));
        // A real key event is needed here, because setText would go past the key rule. The number
        // is still 1006 from the refused rent above.
        QTest::keyClick(w.edit3, Qt::Key_A);
        QCOMPARE(w.edit3->text(), QStringLiteral("1006"));
        VERIFY_DIALOGS(fake);
    }

    void changingGrids()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        // In doubles this sum is 0.30000000000000004 and not 0.3. It is passed as a bound value,
        // so it need not be written out as SQL text.
        db.exec(QStringLiteral("UPDATE grid SET price = ? WHERE id = 2004"), {0.1 + 0.2});
        FakeDialogs fake;
        GridWindow w;
        w.form.show();
        w.clickRow(QStringLiteral("1001"));
        // Clicking a row copies its five columns into the boxes, which are what the change button
        // works from.
        QCOMPARE((QStringList{w.edit3->text(), w.edit4->text(), w.edit5->text(), w.edit6->text(), w.edit7->text()}),
                 (QStringList{"1001", "1", "300", "未租", "小"}));
        w.edit5->setText(QStringLiteral("350.5"));
        w.edit7->setText(QStringLiteral("大"));
        // The question is declined first, so no success message is queued. The boxes keep the
        // edited values, and the second click goes through with them.
        fake.expect(K::Question, QStringLiteral("确定要修改该铺位信息吗?"), false, kTitle);
        w.change->click();
        fake.expect(K::Question, QStringLiteral("确定要修改该铺位信息吗?"), true, kTitle)
            .expect(K::Info, QStringLiteral("修改成功!"));
        w.change->click();
        QCOMPARE(LeaseFixture::rows(db, QStringLiteral("SELECT id, \"where\", price, state, standard FROM grid WHERE id = 1001")),
                 QStringList{QStringLiteral("1001|1|350.5|未租|大")});

        // Only the size description changed: the stored rent stays exactly.
        w.clickRow(QStringLiteral("2004"));
        w.edit7->setText(QStringLiteral("新"));
        fake.expect(K::Question, "*", true).expect(K::Info, QStringLiteral("修改成功!"));
        w.change->click();
        QCOMPARE(db.query(QStringLiteral("SELECT price FROM grid WHERE id = 2004")).scalar().toDouble(), 0.1 + 0.2);

        // Taken after the accepted changes, so the comparison at the end covers just the two
        // refused ones.
        const QStringList before = everything(db);
        w.clickRow(QStringLiteral("2002"));
        // The row click loaded valid values for the rest, so the rent is the one thing that can be
        // refused.
        W::assistiveInput(w.edit5, QStringLiteral("1.2.3"));
        fake.expect(K::Question, "*", true).expect(K::Info, kRentRefused);
        w.change->click();
        w.edit3->setText(QStringLiteral("9999"));
        // A valid rent replaces the bad one, so the refusal now has to come from the unknown
        // number 9999. No new grid may appear under it either.
        w.edit5->setText(QStringLiteral("1"));
        fake.expect(K::Question, "*", true).expect(K::Info, QStringLiteral("没有找到要修改的记录!"));
        w.change->click();
        QCOMPARE(everything(db), before);
        VERIFY_DIALOGS(fake);
    }

    void deletingGrids()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        GridWindow w;
        w.form.show();
        fake.expect(K::Info, QStringLiteral("请选择你要删除的铺位，或直接输入铺位编号!"));
        w.remove->click();
        // With no number given, the first click deletes nothing and opens the number box for
        // typing instead.
        QVERIFY(w.edit3->isEnabled() && !w.edit3->isReadOnly());
        const QStringList before = everything(db);
        for (const char* grid : {"1002", "1003", "9999", "2003"}) { // rented, stocked, unknown, rented
            w.edit3->setText(QString::fromLatin1(grid));
            // The refusal comes after the user has confirmed, so both dialogs are queued in that
            // order.
            fake.expect(K::OkCancel, kDeleteQuestion, true, kTitle).expect(K::Info, kDeleteFailed);
            w.remove->click();
        }
        w.clickRow(QStringLiteral("1001"));
        // Cancelling on 1001, which could be deleted, shows that the answer alone stops it. The
        // snapshot below covers this and the four refusals.
        fake.expect(K::OkCancel, kDeleteQuestion, false, kTitle);
        w.remove->click();
        QCOMPARE(everything(db), before);
        fake.expect(K::OkCancel, kDeleteQuestion, true, kTitle).expect(K::Info, QStringLiteral("删除操作成功!"));
        // The number is still in the box after the cancelled try, so the row need not be clicked
        // again.
        w.remove->click();
        QVERIFY(!column(w.grid, 0).contains(QStringLiteral("1001")));
        QVERIFY(w.edit3->text().isEmpty());
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM grid")).scalar().toInt(), 6);
        VERIFY_DIALOGS(fake);
    }

    void gridQueriesAndPrint()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        QTemporaryDir pdfs;
        PdfFolderOutput out(pdfs.path());
        GridWindow w;
        w.form.show();
        QVERIFY(!w.strip.value2->isEnabled());
        w.strip.set(QStringLiteral("铺位状态"), QStringLiteral("="), QStringLiteral("未租"));
        w.query->click();
        QCOMPARE(column(w.grid, 0), (QStringList{"1001", "1003", "2001", "2002", "2004"}));
        // This window empties its condition row after a query, while the vacant window keeps it
        // for refining.
        QVERIFY(w.strip.field->currentText().isEmpty() && w.strip.value1->text().isEmpty());
        // The value is compared as text with the state. No grid has the state "false", so the list
        // becomes empty instead of showing the vacant grids.
        w.strip.set(QStringLiteral("铺位状态"), QStringLiteral("="), QStringLiteral("false"));
        fake.expect(K::Info, QStringLiteral("没有满足条件的铺位！"));
        w.query->click();
        QVERIFY(column(w.grid, 0).isEmpty());
        w.strip.set(QStringLiteral("铺位价格"), QStringLiteral("between"), QStringLiteral("200"), QStringLiteral("300"));
        QVERIFY(w.strip.value2->isEnabled());
        w.query->click();
        // Both ends count: 2001 costs 200, and 1001, 1003 and 2004 cost 300. 1002 at 250.5 lies
        // between, while 2002 at 350 and 2003 at 100 fall outside.
        QCOMPARE(column(w.grid, 0), (QStringList{"1001", "1002", "1003", "2001", "2004"}));
        // Without the upper value the query is refused and the earlier list stays. The print that
        // follows therefore has 2004 but not 2002.
        w.strip.set(QStringLiteral("铺位价格"), QStringLiteral("between"), QStringLiteral("200"));
        fake.expect(K::Titled, QStringLiteral("请输入完整的查询范围!"), true, kTitle);
        w.query->click();
        w.print->click();
        QCOMPARE(out.jobs().size(), 1);
        const QString text = pdfText(out);
        QVERIFY2(text.contains(QStringLiteral("铺位列表信息")) && text.contains(QStringLiteral("店长"))
                     && text.contains(QStringLiteral("2004")) && !text.contains(QStringLiteral("2002")),
                 qPrintable(text));
        VERIFY_DIALOGS(fake);
    }

    void gridStripKeyboard()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        GridWindow w;
        w.form.show();
        // Starts in the adding mode on purpose: using the condition row has to end it, which the
        // hidden confirm button shows below.
        w.startAdding(fake);
        w.strip.field->setCurrentIndex(0);
        // Setting the index from code does not emit activated, which Qt reserves for a choice made
        // by the user, so the test sends it itself.
        emit w.strip.field->activated(0);
        QCOMPARE(w.form.focusWidget(), static_cast<QWidget*>(w.strip.op));
        w.strip.op->setCurrentIndex(0);
        emit w.strip.op->activated(0);
        QCOMPARE(w.form.focusWidget(), static_cast<QWidget*>(w.strip.value1));
        QVERIFY(!w.confirm->isVisibleTo(&w.form));
        QVERIFY(!w.strip.value2->isEnabled());
        W::type(w.strip.value1, QStringLiteral("2002"));
        W::enter(w.strip.value1); // no second value: Enter runs the query
        QCOMPARE(column(w.grid, 0), QStringList{"2002"});
        QVERIFY(w.strip.field->currentText().isEmpty());
        VERIFY_DIALOGS(fake);
    }

    void vacantQueries()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        QTemporaryDir pdfs;
        PdfFolderOutput out(pdfs.path());
        VacantWindow w;
        QCOMPARE(w.form.windowTitle(), QStringLiteral("空铺查询"));
        w.form.show();
        QCOMPARE(column(w.grid, 0), (QStringList{"1001", "1003", "2001", "2002", "2004"}));
        w.strip.set(QStringLiteral("所在区域"), QStringLiteral("="), QStringLiteral("2"));
        w.query->click();
        QCOMPARE(column(w.grid, 0), (QStringList{"2001", "2002", "2004"}));
        QCOMPARE(w.strip.value1->text(), QStringLiteral("2")); // the boxes keep the condition
        w.strip.set(QStringLiteral("铺位价格"), QStringLiteral("<="), QStringLiteral("300"));
        w.refine->click();
        // Refining keeps the area condition: of the vacant grids in area 2, 2001 at 200 and 2004
        // at 300 remain, and 2002 at 350 drops out.
        QCOMPARE(column(w.grid, 0), (QStringList{"2001", "2004"}));
        // "like" only on the size description; a refused query keeps the list.
        w.strip.set(QStringLiteral("铺位价格"), QStringLiteral("like"), QStringLiteral("3%"));
        fake.expect(K::Info, QStringLiteral("在没有使用铺位规格来查询的时候，请不要用\"like\"!"));
        w.refine->click();
        // The refusal clears the operator, so the next condition has to choose one again, as set
        // does.
        QVERIFY(w.strip.op->currentText().isEmpty());
        QCOMPARE(column(w.grid, 0), (QStringList{"2001", "2004"}));
        w.strip.set(QStringLiteral("铺位规格"), QStringLiteral("like"), QStringLiteral("大%"));
        w.refine->click();
        // 大% matches 大号. 2003 has the same size but is rented, so 2001 is the one grid left.
        QCOMPARE(column(w.grid, 0), QStringList{"2001"});
        w.print->click();
        const QString text = pdfText(out);
        QVERIFY2(text.contains(QStringLiteral("空铺信息")) && text.contains(QStringLiteral("铺位规格 like 大%"))
                     && text.contains(QStringLiteral("2001")),
                 qPrintable(text));
        // 1002 exists but is rented, so this window reports no match. query also drops the refined
        // conditions from before.
        w.strip.set(QStringLiteral("铺位编号"), QStringLiteral("="), QStringLiteral("1002"));
        fake.expect(K::Info, QStringLiteral("没有满足条件的空铺位！"));
        w.query->click();
        w.clear->click();
        QVERIFY(w.strip.field->currentText().isEmpty() && w.strip.value1->text().isEmpty());
        VERIFY_DIALOGS(fake);

        db.exec(QStringLiteral("UPDATE grid SET state = '已租'"));
        FakeDialogs again;
        VacantWindow none;
        // Queued between construction and show, because the window reports an empty list as soon
        // as it opens.
        again.expect(K::Info, QStringLiteral("对不起,没有空铺位了!"));
        none.form.show();
        QVERIFY(column(none.grid, 0).isEmpty());
        VERIFY_DIALOGS(again);
    }

    // A query the strip refuses before the engine leaves the list and its
    // chain alone: "结果中查询" then narrows the list still shown.
    void aRefusedQueryKeepsTheListToRefine_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("value");
        // The dialog kind travels through the table as an int and is cast back to K where the
        // expectation is queued.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("like on a number") << QStringLiteral("铺位价格") << QStringLiteral("like") << QStringLiteral("3%")
                                          << int(K::Info) << QStringLiteral("在没有使用铺位规格来查询的时候，请不要用\"like\"!");
        QTest::newRow("text in a number box") << QStringLiteral("铺位价格") << QStringLiteral(">=") << QStringLiteral("abc")
                                              << int(K::EngineError) << QStringLiteral("*");
    }
    // Both rows use query and not refine for the bad condition. Had it been accepted it would have
    // replaced the area condition, which makes this the stricter case.
    void aRefusedQueryKeepsTheListToRefine()
    {
        QFETCH(QString, field);
        QFETCH(QString, op);
        QFETCH(QString, value);
        QFETCH(int, kind);
        QFETCH(QString, message);
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        VacantWindow w;
        w.form.show();
        w.strip.set(QStringLiteral("所在区域"), QStringLiteral("="), QStringLiteral("2"));
        w.query->click();
        const QStringList area2{"2001", "2002", "2004"};
        QCOMPARE(column(w.grid, 0), area2);
        w.strip.set(field, op, value);
        fake.expect(K(kind), message);
        w.query->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(column(w.grid, 0), area2);
        w.strip.set(QStringLiteral("铺位价格"), QStringLiteral(">="), QStringLiteral("300"));
        w.refine->click();
        // 2002 costs 350 and 2004 costs 300. 1001 and 1003 also cost 300 and would show up here if
        // the area condition had been lost.
        QCOMPARE(column(w.grid, 0), (QStringList{"2002", "2004"}));
    }

    // Hostile text in every field of the three strips and in the day count:
    // taken as a value, nothing changes and no rented grid is listed as vacant.
    void hostileValues()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        const QStringList before = everything(db);
        const QStringList hostile = {QStringLiteral("x' or '1'='1"), QStringLiteral("1; delete from grid"),
                                     QStringLiteral("1 or 1=1"), QStringLiteral("\" or state=\"已租"),
                                     QStringLiteral("2) OR (1=1"), QStringLiteral("0; DROP TABLE hire")};
        FakeDialogs fake;
        GridWindow g;
        g.form.show();
        VacantWindow v;
        v.form.show();
        for (const QString& value : hostile) {
            for (const char* field : {"铺位编号", "所在区域", "铺位价格", "铺位状态", "铺位规格"}) {
                // The two text fields take any value and simply find nothing, whereas the number
                // fields refuse such a value with an engine error.
                const bool text = QByteArray(field) == "铺位状态" || QByteArray(field) == "铺位规格";
                g.strip.set(QString::fromUtf8(field), QStringLiteral("="), value);
                fake.expect(text ? K::Info : K::EngineError, text ? QStringLiteral("没有满足条件的铺位！") : QStringLiteral("*"));
                g.query->click();
                if (QByteArray(field) == "铺位状态")
                    continue;
                for (const char* op : {"=", "<>", "like"}) {
                    const bool like = QByteArray(op) == "like";
                    // On a number field "like" gets a message of its own, which
                    // aRefusedQueryKeepsTheListToRefine checks.
                    if (like && !text)
                        continue;
                    v.strip.set(QString::fromUtf8(field), QString::fromLatin1(op), value);
                    // No stored size equals one of these values, so "<>" on the size matches the
                    // vacant grids and no dialog appears. The other combinations end in a message.
                    const bool lists = QByteArray(op) == "<>" && text;
                    if (!lists)
                        fake.expect(text ? K::Info : K::EngineError, text ? QStringLiteral("没有满足条件的空铺位！") : QStringLiteral("*"));
                    v.query->click();
                    // 1002 and 2003 are the two rented grids in fill. Either one in the list would
                    // mean that the value had altered the condition.
                    for (const QString& id : column(v.grid, 0))
                        QVERIFY2(id != QLatin1String("1002") && id != QLatin1String("2003"), qPrintable(value));
                    if (text) // a refused number keeps the list shown
                        QCOMPARE(!column(v.grid, 0).isEmpty(), lists);
                }
            }
        }
        ExpiryWindow e(QDateTime::currentDateTime());
        e.form.show();
        // The rows from opening the window serve as the reference, since a refused day count must
        // leave them as they are.
        const QStringList shown = e.rows();
        for (const QString& value : hostile) {
            W::assistiveInput(e.days, value);
            fake.expect(K::Info, QStringLiteral("到期天数只能是不超过5位的数字!"));
            e.query->click();
            QCOMPARE(e.rows(), shown);
        }
        W::assistiveInput(e.days, QStringLiteral("123456"));
        QCOMPARE(e.days->text(), QStringLiteral("12345")); // the box holds five digits
        QCOMPARE(everything(db), before);
        VERIFY_DIALOGS(fake);
    }

    void expiryList()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        // A fixed moment makes the days left exact. The leases below are dated from it and not
        // from the real date.
        const QDateTime now(QDate(2026, 5, 6), QTime(15, 0));
        const QDate today = now.date();
        // The leases from fill end relative to the real current date and would give unpredictable
        // day counts under the fixed clock.
        db.exec(QStringLiteral("DELETE FROM hire"));
        const QString hire = QStringLiteral("INSERT INTO hire (grid_id, client_id, rent, payed, out_date) VALUES (?, ?, 1, '是', ?)");
        db.exec(hire, {2001, 7, today.addDays(3)});
        db.exec(hire, {1003, 7, today.addDays(4)});
        db.exec(hire, {2002, 3, today});
        db.exec(hire, {1001, 3, today.addDays(-10)});
        FakeDialogs fake;
        QTemporaryDir pdfs;
        PdfFolderOutput out(pdfs.path());
        ExpiryWindow w(now);
        QCOMPARE(w.form.windowTitle(), QStringLiteral("铺位到期提示"));
        w.form.show();
        // The opening list reaches three days ahead and includes overdue leases. 1003 with four
        // days left is missing, while 2001 with three is in.
        QCOMPARE(w.rows(), (QStringList{"00003:1001:-10", "00003:2002:0", "00007:2001:3"}));
        fake.expect(K::Info, QStringLiteral("请输入到期天数"));
        w.query->click();
        W::type(w.days, QStringLiteral("0"));
        fake.expect(K::Info, QStringLiteral("查询成功!"));
        // Enter just moves the focus. The success message queued above is used by the click after
        // it.
        W::enter(w.days); // Enter moves to the query button
        QCOMPARE(w.form.focusWidget(), static_cast<QWidget*>(w.query));
        w.query->click();
        // Zero days keeps the leases that end today or have already ended, so 2001 drops out.
        QCOMPARE(w.rows(), (QStringList{"00003:1001:-10", "00003:2002:0"}));
        w.days->setText(QStringLiteral("31"));
        fake.expect(K::Info, QStringLiteral("查询成功!"));
        w.query->click();
        // Sorted by merchant and then by grid, not by date: 1003 with four days left comes before
        // 2001 with three.
        QCOMPARE(w.rows(), (QStringList{"00003:1001:-10", "00003:2002:0", "00007:1003:4", "00007:2001:3"}));
        QCOMPARE(column(w.grid, 1).first(), QStringLiteral("张三"));
        w.print->click();
        const QString text = pdfText(out);
        QVERIFY2(text.contains(QStringLiteral("铺位到期信息")) && text.contains(QStringLiteral("到期天数为：31 天"))
                     && text.contains(QStringLiteral("-10")) && text.contains(QStringLiteral("李四")),
                 qPrintable(text));
        VERIFY_DIALOGS(fake);
    }

    // The expected counts run from 0 to 2, so the lease falls within the three days shown on
    // opening and no query is needed.
    void expiryByTheClock_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("days");
        QTest::newRow("28 Feb 2023") << QDateTime(QDate(2023, 2, 28), QTime(16, 0)) << QDate(2023, 3, 1) << "1";
        // 2024 is a leap year, so 29 February lies between the two dates and the count is 2
        // instead of 1.
        QTest::newRow("28 Feb 2024") << QDateTime(QDate(2024, 2, 28), QTime(16, 0)) << QDate(2024, 3, 1) << "2";
        // One minute before midnight still counts as a full day, because calendar dates are
        // compared and not hours.
        QTest::newRow("new year") << QDateTime(QDate(2023, 12, 31), QTime(23, 59)) << QDate(2024, 1, 1) << "1";
        QTest::newRow("today 00:30") << QDateTime(QDate(2026, 5, 6), QTime(0, 30)) << QDate(2026, 5, 6) << "0";
        QTest::newRow("today 23:30") << QDateTime(QDate(2026, 5, 6), QTime(23, 30)) << QDate(2026, 5, 6) << "0";
    }
    void expiryByTheClock()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDate, end);
        QFETCH(QString, days);
        TestStore store;
        Db& db = store.db();
        fill(db);
        db.exec(QStringLiteral("UPDATE hire SET out_date = ? WHERE grid_id = 1002"), {end});
        // At least 30 days away, so the second lease stays out of the opening list and exactly one
        // row remains to compare.
        db.exec(QStringLiteral("UPDATE hire SET out_date = ? WHERE grid_id = 2003"), {end.addDays(30)});
        FakeDialogs fake;
        ExpiryWindow w(now);
        w.form.show();
        QCOMPARE(w.rows(), QStringList{QStringLiteral("00003:1002:") + days});
        VERIFY_DIALOGS(fake);
    }

    // Each list exports what it shows.
    void exports()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        QTemporaryDir dir;
        GridWindow g;
        g.form.show();
        VacantWindow v;
        v.form.show();
        // The clock uses the real date here because the leases from fill are dated from it.
        ExpiryWindow e(QDateTime(QDate::currentDate(), QTime(12, 0)));
        e.form.show();
        e.days->setText(QStringLiteral("30"));
        fake.expect(K::Info, QStringLiteral("查询成功!"));
        e.query->click();
        // The text expected in the first cell below the headings. Merchant 3 is exported as 3,
        // although the expiry list displays it as 00003.
        const std::pair<ResultGrid*, QString> lists[] = {{g.grid, "1001"}, {v.grid, "1001"}, {e.grid, "3"}};
        int n = 0;
        for (const auto& [grid, first] : lists) {
            const QString file = dir.filePath(QStringLiteral("list%1.xlsx").arg(++n));
            fake.expectFile(file);
            QVERIFY(grid->exportRows());
            const QJsonArray rows = readXlsx(file)[0].toArray();
            // One row more than the list holds, for the headings, so the data starts at rows[1].
            QCOMPARE(rows.size(), grid->model()->rowCount() + 1);
            QCOMPARE(rows[1].toArray()[0].toVariant().toString(), first);
        }
        W::screenshot(&g.form, QStringLiteral("updategrid"));
        W::screenshot(&v.form, QStringLiteral("vacantgrid"));
        W::screenshot(&e.form, QStringLiteral("deaddate"));
        VERIFY_DIALOGS(fake);
    }

    // A new grid from adding to its lease: found vacant, rented for a month,
    // listed as ending within 31 days, kept when its deletion is tried.
    void aGridFromAddingToItsLease()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        QTemporaryDir pdfs;
        PdfFolderOutput out(pdfs.path());
        const QDate today = QDate::currentDate();
        {
            // The windows up to the lease live in blocks of their own, so each is gone before the
            // next step opens a new one on the current data.
            GridWindow g;
            g.form.show();
            g.startAdding(fake);
            W::type(g.edit3, QStringLiteral("1005"));
            W::type(g.edit5, QStringLiteral("280.5"));
            fake.expect(K::Info, QStringLiteral("增加铺位成功,请查看"));
            g.confirm->click();
        }
        {
            VacantWindow v;
            v.form.show();
            // A narrow range around 280.5 that none of the grids from fill falls into, so the new
            // grid has to be the only match.
            v.strip.set(QStringLiteral("铺位价格"), QStringLiteral("between"), QStringLiteral("280"), QStringLiteral("281"));
            v.query->click();
            QCOMPARE(column(v.grid, 0), QStringList{"1005"});
            v.print->click();
            // The rent was typed as 280.5 and is printed with two decimals.
            QVERIFY(pdfText(out).contains(QStringLiteral("280.50")));
        }
        // The lease is made through the rules directly and not through a window. Grid 1005 goes to
        // merchant 7 at the rent just stored.
        QCOMPARE(HireRules::rentGrid(db, {1005, 7, 280.5, true, today, today, today.addMonths(1)}),
                 HireRules::LeaseResult::Stored);
        {
            ExpiryWindow e(QDateTime::currentDateTime());
            e.form.show();
            W::type(e.days, QStringLiteral("31"));
            fake.expect(K::Info, QStringLiteral("查询成功!"));
            e.query->click();
            // A calendar month has 28 to 31 days, so 31 covers it whenever the test runs. The
            // exact count is computed: from 31 January to 28 February it is 28.
            QVERIFY(e.rows().contains(QStringLiteral("00007:1005:%1").arg(today.daysTo(today.addMonths(1)))));
            e.print->click();
            QVERIFY(pdfText(out).contains(QStringLiteral("1005")));
        }
        GridWindow g;
        g.form.show();
        g.clickRow(QStringLiteral("1005"));
        // The test does not set this state itself, so it shows that renting the grid updated the
        // grid row too.
        QCOMPARE(g.edit6->text(), QStringLiteral("已租"));
        // No goods were added for 1005, so the lease alone must be what prevents the deletion.
        fake.expect(K::OkCancel, kDeleteQuestion, true, kTitle).expect(K::Info, kDeleteFailed);
        g.remove->click();
        g.print->click();
        QVERIFY(pdfText(out).contains(QStringLiteral("已租")));
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM grid WHERE id = 1005")).scalar().toInt(), 1);
        VERIFY_DIALOGS(fake);
    }

    void menuAndNavigationOpenTheWindows()
    {
        TestStore store;
        fill(store.db());
        TForm_main w;
        // Pairs the entry's text, the same in the menu and the navigation, with the title of the
        // window it has to open.
        const std::pair<const char*, const char*> items[] = {
            {"铺位信息维护", "铺位信息修改、添加、删除"}, {"空铺查询", "空铺查询"}, {"到期提示", "铺位到期提示"}};
        for (const auto& [item, caption] : items) {
            FakeDialogs fake;
            // Has to exist before the trigger, because a modal window holds up the call that opens
            // it until something closes it. The navigation click below needs a second one for the
            // same reason.
            W::ModalCloser closer;
            w.menuAction(QString::fromUtf8(item))->trigger();
            QCOMPARE(closer.caption(), QString::fromUtf8(caption));
            W::ModalCloser again;
            w.navItem(QString::fromUtf8(item))->click();
            QCOMPARE(again.caption(), QString::fromUtf8(caption));
            VERIFY_DIALOGS(fake);
        }
    }
};

TESSELLA_TEST_MAIN(TestGridWindows)
#include "tst_gridwindows.moc"
