// tessella-test: both-backends
#include "assistants/tform_guidermark.h"
#include "assistants/tform_updateguider.h"
#include "data/tform_dm.h"
#include "lists/resultgrid.h"
#include "support/fakedialogs.h"
#include "support/pdffolderoutput.h"
#include "support/tablecount.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

using K = Dialogs::Kind;

namespace {
// The memo is made from the number, so each assistant's row has a text of its own.
void addGuider(Db& db, const QString& id, const QString& name = QStringLiteral("导购"))
{
    db.exec(QStringLiteral("INSERT INTO guider (id, \"name\", memotxt) VALUES (?, ?, ?)"), {id, name, QStringLiteral("备注") + id});
}

void addLine(Db& db, qint64 ticket, int order, const QString& guider, double amount, double discount, double price)
{
    // The "date" column is always the present moment, even for a ticket number from 2008. A test
    // puts a sale on another day through the ticket number alone.
    db.exec(QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id, amount, discount, \"date\", "
                           "\"operator\", guider_id, price) VALUES (?, ?, 1001001, ?, ?, ?, 'admin', ?, ?)"),
            {ticket, order, amount, discount, QDateTime::currentDateTime(), guider, price});
}

// Returns the displayed text of one column from top to bottom, so a comparison covers both the
// rows and their order. A cell without a value comes out as an empty string.
QStringList column(ResultGrid* grid, int section)
{
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->index(r, section).data().toString();
    return out;
}

// Opens the maintenance window and keeps its widgets at hand. The form must stay the first member:
// members are initialised in the order of declaration, and the lookups below search inside it. The
// store has to exist before this is created, because the grid is already filled when the window
// appears.
struct Maintenance {
    TForm_updateguider form;
    QComboBox* field = W::find<QComboBox>(&form, "ComboBox1");
    QComboBox* op = W::find<QComboBox>(&form, "ComboBox2");
    QLineEdit* value1 = W::find<QLineEdit>(&form, "Edit1");
    QLineEdit* value2 = W::find<QLineEdit>(&form, "Edit2");
    QPushButton* query = W::find<QPushButton>(&form, "BitBtn1");
    QLineEdit* number = W::find<QLineEdit>(&form, "Edit3");
    QLineEdit* name = W::find<QLineEdit>(&form, "Edit4");
    QLineEdit* email = W::find<QLineEdit>(&form, "Edit7");
    QPlainTextEdit* memo = W::find<QPlainTextEdit>(&form, "Memo1");
    QPushButton* change = W::find<QPushButton>(&form, "BitBtn2");
    QPushButton* add = W::find<QPushButton>(&form, "BitBtn3");
    QPushButton* remove = W::find<QPushButton>(&form, "BitBtn4");
    QPushButton* confirmAdd = W::find<QPushButton>(&form, "BitBtn6");
    ResultGrid* grid = W::find<ResultGrid>(&form, "DBGrid1");

    Maintenance() { form.show(); }
    // Fills in field, operator and value and starts the query. All three are set every time,
    // because the window empties its boxes after a query.
    void ask(const QString& f, const QString& o, const QString& v)
    {
        field->setCurrentText(f);
        op->setCurrentText(o);
        value1->setText(v);
        query->click();
    }
    // Sends a real mouse click to the middle of the row's cell in column 1, so that the window
    // reacts as it would to a user and loads the row into the boxes. The form has to be shown
    // first, or the cell has no useful position.
    void clickRow(int row)
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 1)).center());
    }
};
}

// Works the two assistant windows as a user would and checks the dialogs, the grids and the stored
// rows together. The figures themselves are tested with GuiderRules; here the point is that the
// windows show, print and name them correctly.
class TestGuiderWindows : public QObject {
    Q_OBJECT
private slots:
    void queryComparesNumbersAsText()
    {
        TestStore store;
        for (const char* id : {"10", "5", "50", "6", "9", "1"})
            addGuider(store.db(), QString::fromLatin1(id));
        FakeDialogs fake;
        Maintenance w;
        QCOMPARE(w.grid->model()->rowCount(), 6);
        // Compared as text, "50", "6" and "9" come after "5", while "10" and "1" come before it. A
        // comparison by value would also return 10 .
        w.ask(QStringLiteral("导购员编号"), QStringLiteral(">"), QStringLiteral("5"));
        QStringList ids = column(w.grid, 0);
        // Sorted here because this check is about which rows are found, not about their order in
        // the grid.
        ids.sort();
        QCOMPARE(ids, (QStringList{"50", "6", "9"}));
        QCOMPARE(w.field->currentText(), QString()); // boxes emptied
        QCOMPARE(w.value1->text(), QString());

        // Hostile text is a value only.
        fake.expect(K::Info, QStringLiteral("没有满足条件的导购员！"));
        w.ask(QStringLiteral("导购员姓名"), QStringLiteral("="), QStringLiteral("' or 1=1 --"));
        QCOMPARE(w.grid->model()->rowCount(), 0);
        QCOMPARE(count(store.db(), QStringLiteral("guider")), 6);

        fake.expect(K::Titled, QStringLiteral("请输入完整的查询信息!"), true, QStringLiteral("系统提示"));
        // A value of blanks counts as missing, so the window asks for complete input instead of
        // running the query.
        w.ask(QStringLiteral("电话"), QStringLiteral("="), QStringLiteral("  "));
        VERIFY_DIALOGS(fake);
    }

    // Follows one window through adding, changing and deleting. The state carries over from step
    // to step: number 8 is added, found again by a query, changed, and is the one row left at the
    // end.
    void addChangeAndDelete()
    {
        TestStore store;
        addGuider(store.db(), QStringLiteral("7"), QStringLiteral("老王"));
        FakeDialogs fake;
        Maintenance w;
        fake.expect(K::Info, QStringLiteral("请填写导购员信息，然后点击\"确定增加\"!"));
        // This button only prepares the input: it shows the confirm button and opens the number
        // box. The row is written when confirmAdd is clicked.
        w.add->click();
        QVERIFY(w.confirmAdd->isVisible());
        QVERIFY(w.number->isEnabled() && !w.number->isReadOnly());
        fake.expect(K::Info, QStringLiteral("铺位编号不能为空!"));
        w.confirmAdd->click();
        // The number is trimmed before the check, so the message names 7 without blanks. The box
        // is emptied afterwards and a new number has to be entered.
        w.number->setText(QStringLiteral(" 7 "));
        fake.expect(K::Info, QStringLiteral("编号为 7 的导购员已经存在,请选用其他的铺位编号!"));
        w.confirmAdd->click();
        QCOMPARE(w.number->text(), QString());
        w.number->setText(QStringLiteral("8"));
        W::type(w.name, QStringLiteral("小李"));
        w.email->setText(QStringLiteral("bad address")); // not checked when adding
        fake.expect(K::Info, QStringLiteral("增加导购员成功,请查看"));
        w.confirmAdd->click();
        QVERIFY(!w.confirmAdd->isVisible());
        QCOMPARE(column(w.grid, 0), (QStringList{"7", "8"}));

        // Change: the e-mail is checked; the last query's rows come back.
        w.ask(QStringLiteral("导购员编号"), QStringLiteral(">="), QStringLiteral("8"));
        w.clickRow(0);
        QCOMPARE(w.number->text(), QStringLiteral("8"));
        // The address accepted when adding is refused now, before the question is asked, so just
        // this one dialog is queued.
        fake.expect(K::Warning, QStringLiteral("非法的电子邮箱！"));
        w.change->click();
        w.email->setText(QStringLiteral("li@shop.com"));
        w.name->setText(QStringLiteral(" 李明 "));
        // Two dialogs follow from one click: the question, answered with yes, and then the report
        // of success.
        fake.expect(K::Question, QStringLiteral("确定要修改该导购员的信息吗?"), true, QStringLiteral("系统提示"));
        fake.expect(K::Info, QStringLiteral("修改成功!"));
        w.change->click();
        // Number 7 still exists at this point, so seeing 8 alone shows that the last query was run
        // again instead of the full list being loaded.
        QCOMPARE(column(w.grid, 0), QStringList{"8"});
        QCOMPARE(column(w.grid, 1), QStringList{"李明"});

        // Delete with an empty box asks for a number, then deletes it.
        w.number->clear();
        // With no number given, the button does not delete but opens the number box, so that one
        // can be typed in.
        fake.expect(K::Info, QStringLiteral("请选择你要删除的导购员，或直接输入导购员编号!"));
        w.remove->click();
        QVERIFY(w.number->isEnabled() && !w.number->isReadOnly());
        w.number->setText(QStringLiteral("7"));
        fake.expect(K::Question, QStringLiteral("确定要删除导购员请按\"确定\",否则按\"取消\""));
        fake.expect(K::Info, QStringLiteral("删除操作成功!"));
        w.remove->click();
        // After a deletion the number box is locked again. setText() still works on a disabled
        // box, which is how the next step enters 99.
        QVERIFY(!w.number->isEnabled());
        w.number->setText(QStringLiteral("99"));
        // The number is not looked up before the question. That 99 does not exist comes out only
        // when the deletion finds no row, so the question is followed by the failure message.
        fake.expect(K::Question, QStringLiteral("确定要删除导购员请按\"确定\",否则按\"取消\""));
        fake.expect(K::Info, QStringLiteral("删除导购员失败，可能是此商家不存在!"));
        w.remove->click();
        QCOMPARE(count(store.db(), QStringLiteral("guider")), 1);
        VERIFY_DIALOGS(fake);
    }

    void numberOfFormerAssistantIsRefused()
    {
        TestStore store;
        // There is a sale line for number 4 but no assistant with it, the state that remains after
        // an assistant was deleted.
        addLine(store.db(), 809060001, 1, QStringLiteral("4"), 1, 1, 10);
        FakeDialogs fake;
        Maintenance w;
        fake.expect(K::Info, QStringLiteral("请填写导购员信息，然后点击\"确定增加\"!"));
        w.add->click();
        w.number->setText(QStringLiteral("4"));
        w.name->setText(QStringLiteral("新人"));
        fake.expect(K::Info, QStringLiteral("编号为4的销售记录仍记在以前的导购员名下,请选用其他的编号!"));
        w.confirmAdd->click();
        QCOMPARE(count(store.db(), QStringLiteral("guider")), 0);
        VERIFY_DIALOGS(fake);
    }

    void performanceShownRoundedAndPrinted()
    {
        TestStore store;
        Db& db = store.db();
        addGuider(db, QStringLiteral("1"), QStringLiteral("甲"));
        addGuider(db, QStringLiteral("2"), QStringLiteral("乙"));
        addGuider(db, QStringLiteral("3"), QStringLiteral("丙"));
        // Builds the ticket numbers of today: the day as yymmdd, then four digits for the serial.
        // 2026-11-01 gives 2611010000, which is beyond a 32-bit int, so the value is widened
        // before it is multiplied.
        const qint64 today = qint64(QDate::currentDate().toString(QStringLiteral("yyMMdd")).toInt()) * 10000;
        addLine(db, today + 1, 1, QStringLiteral("1"), 1, 1, 10.40);
        addLine(db, today + 1, 2, QStringLiteral("1"), 2, 0.5, 18.00);
        // The ticket belongs to 2008, so its 29.60 counts for all time but not for today. Together
        // with the return of 10.00 below, assistant 2 has 19.60, shown as 20, and -10 for today
        // alone.
        addLine(db, 809060001, 1, QStringLiteral("2"), 3, 1, 9.8667);
        addLine(db, today + 2, 1, QStringLiteral("2"), -1, 1, 10.00);
        FakeDialogs fake;
        QTemporaryDir pdfs;
        // Takes the place of the printer and puts each job as a PDF into the temporary folder,
        // which is declared first so that it outlives the output.
        PdfFolderOutput out(pdfs.path());
        TForm_guidermark form;
        form.show();
        auto* grid = W::find<ResultGrid>(&form, "DBGrid1");
        QCOMPARE(column(grid, 0), (QStringList{"1", "2", "3"}));
        // Assistant 3 has no sales and gets an empty cell, not a 0. In the query for today he is
        // not listed at all.
        QCOMPARE(column(grid, 5), (QStringList{"28", "20", ""}));
        QCOMPARE(W::find<QDateEdit>(&form, "DateTimePicker1")->date(), QDate::currentDate());
        // The date boxes are left as the window set them, so this also checks that it opens with
        // the current day as its period.
        W::find<QPushButton>(&form, "BitBtn1")->click(); // today only
        QCOMPARE(column(grid, 0), (QStringList{"1", "2"}));
        QCOMPARE(column(grid, 5), (QStringList{"28", "-10"}));
        W::find<QPushButton>(&form, "BitBtn2")->click();
        QCOMPARE(out.jobs().size(), 1);
        QProcess p;
        // Needs the pdftotext program on the machine. The last argument sends the text to standard
        // output, where it is read below.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), out.jobs()[0].file, QStringLiteral("-")});
        QVERIFY(p.waitForFinished());
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        // The printout shows the rounded yuan with two decimals: 28.00, although the lines add up
        // to 28.40.
        QVERIFY2(text.contains(QStringLiteral("28.00")) && text.contains(QStringLiteral("-10.00")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("甲")));
        VERIFY_DIALOGS(fake);
    }

    // The export proposes a name of the figures it holds: all time, then each
    // period queried, so two periods never propose the same file.
    void exportNamesThePeriod()
    {
        TestStore store;
        addGuider(store.db(), QStringLiteral("1"));
        FakeDialogs fake;
        TForm_guidermark form;
        form.show();
        auto* grid = W::find<ResultGrid>(&form, "DBGrid1");
        // Starts an export, cancels the file dialog and returns the name it proposed, taken from
        // the last dialog shown. An empty file name stands for the cancelled choice, so nothing is
        // written.
        const auto proposed = [&] {
            fake.expectFile(QString()); // cancelled
            grid->exportRows();
            return fake.shown().last().text;
        };
        QCOMPARE(proposed(), QStringLiteral("导购员业绩统计信息(全部).xlsx"));
        W::find<QDateEdit>(&form, "DateTimePicker1")->setDate(QDate(2026, 11, 1));
        W::find<QDateEdit>(&form, "DateTimePicker2")->setDate(QDate(2026, 11, 30));
        W::find<QPushButton>(&form, "BitBtn1")->click();
        QCOMPARE(proposed(), QStringLiteral("导购员业绩统计信息(2026-11-01--2026-11-30).xlsx"));
        // For a moment the period runs from 1 December to 30 November. That does no harm, because
        // the query is started after both dates are set.
        W::find<QDateEdit>(&form, "DateTimePicker1")->setDate(QDate(2026, 12, 1));
        W::find<QDateEdit>(&form, "DateTimePicker2")->setDate(QDate(2026, 12, 15));
        W::find<QPushButton>(&form, "BitBtn1")->click();
        // The name must follow the latest query. There are no sale lines in this test, so a
        // proposal is made even when the period has no figures.
        QCOMPARE(proposed(), QStringLiteral("导购员业绩统计信息(2026-12-01--2026-12-15).xlsx"));
        VERIFY_DIALOGS(fake);
    }
};

TESSELLA_TEST_MAIN(TestGuiderWindows)
#include "tst_guiderwindows.moc"
