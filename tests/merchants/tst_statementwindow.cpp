// tessella-test: both-backends
#include "data/inifile.h"
#include "mail/mailpassword.h"
#include "merchants/tform_statement.h"
#include "lists/resultgrid.h"
#include "support/fakedialogs.h"
#include "support/pdffolderoutput.h"
#include "support/smtptestserver.h"
#include "support/statementfixture.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include "support/xlsxread.h"
#include <QDateEdit>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using K = Dialogs::Kind;
using namespace StatementFixture;

namespace {
// The title that every message expected in these tests carries.
const QString kSystem = QStringLiteral("系统提示");

// Holds the form and its controls, looked up by object name, so renaming a control in the form
// breaks the lookup here. The form has to stay the first member: members are initialised in the
// order of declaration, and the lookups after it search inside it.
struct Window {
    TForm_statement form;
    QLineEdit* number = W::find<QLineEdit>(&form, "Edit1");
    QLineEdit* name = W::find<QLineEdit>(&form, "Edit2");
    QDateEdit* from = W::find<QDateEdit>(&form, "DateTimePicker1");
    QDateEdit* to = W::find<QDateEdit>(&form, "DateTimePicker2");
    ResultGrid* grid = W::find<ResultGrid>(&form, "DBGrid1");
    QLabel* totals = W::find<QLabel>(&form, "Label_totals");
    QLabel* leases = W::find<QLabel>(&form, "Label_leases");
    QPushButton* print = W::find<QPushButton>(&form, "BitBtn1");
    QPushButton* exportButton = W::find<QPushButton>(&form, "BitBtn2");
    QPushButton* mail = W::find<QPushButton>(&form, "BitBtn3");

    // Reads the list through the model as the user sees it, one string per row with the cells
    // joined by bars.
    QStringList rows() const
    {
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                cells << grid->model()->index(r, c).data().toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // The form follows each date as it is set, without a button. On a move to a later month the
    // start passes the old end for a moment; the tests expect no message for that, as only a click
    // reports a reversed period.
    void period(const QDate& a, const QDate& b)
    {
        from->setDate(a);
        to->setDate(b);
    }
};
} // namespace

class TestStatementWindow : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void merchantAndPeriodFillTheList()
    {
        TestStore store;
        history(store.db());
        FakeDialogs fake;
        Window w;
        QCOMPARE(w.form.windowTitle(), QStringLiteral("商家对账单"));
        w.form.show();
        const QDate today = QDate::currentDate();
        // A new window covers the whole current month, so the end depends on its length: 28 in
        // February 2026, 31 in March.
        QCOMPARE(w.from->date(), QDate(today.year(), today.month(), 1));
        QCOMPARE(w.to->date(), QDate(today.year(), today.month(), today.daysInMonth()));
        QCOMPARE(w.print->text(), QStringLiteral("打  印"));
        QCOMPARE(w.mail->text(), QStringLiteral("发送对账单"));

        // The expectation must be in place before the click, because the message comes up while
        // the click is being handled.
        fake.expect(K::Titled, QStringLiteral("请先输入商家编号或姓名！"), true, kSystem);
        w.print->click();

        // Leading zeros are accepted, and a number that is found fills in the name.
        W::type(w.number, QStringLiteral("00003"));
        QCOMPARE(w.name->text(), QStringLiteral("张三"));
        w.period(QDate(2030, 3, 1), QDate(2030, 3, 31));
        QVERIFY2(w.totals->text().startsWith(QStringLiteral("本期没有销售记录")), qPrintable(w.totals->text()));

        w.period(kJan30, kFeb3);
        // Read only until the fields change again below, as each change can replace or drop the
        // sheet.
        const Statement::Sheet& s = *w.form.sheet();
        QCOMPARE(s.from, kJan30);
        QCOMPARE(s.to, kFeb3);
        const QStringList rows = w.rows();
        QCOMPARE(rows.size(), 7 + 2 + 1); // lines, a subtotal per grid, the total
        // The price is shown rounded, but the amount comes from the unrounded 3.335: times 3 and
        // 0.9 that is 9.0045, hence 9.00. The 3.34 on display would give 9.02.
        QCOMPARE(rows.first(), QStringLiteral("1001|2601300001|2026-01-30 09:15:00|1001003|围巾|3|3.34|0.9|9.00"));
        QVERIFY2(rows.contains(QStringLiteral("1001|2602020001|2026-02-02 12:00:00|1001003|围巾|-1|3.34|1|-3.34")),
                 qPrintable(rows.join(QLatin1Char('\n'))));
        // The label stands in the fifth of nine columns, followed by the quantity; price and
        // discount stay empty, as a total has neither.
        QCOMPARE(rows.last(), QStringLiteral("||||总计|") + QString::number(s.quantity) + QStringLiteral("|||")
                                  + s.amount.text());
        QVERIFY(w.totals->text().contains(QStringLiteral("销售总额 ") + s.amount.text()));
        QVERIFY(w.leases->text().contains(QStringLiteral("铺位 1002")));

        // By name; an end before the start empties the list.
        w.name->clear();
        QVERIFY(!w.form.sheet());
        W::type(w.name, QStringLiteral("李四"));
        QCOMPARE(w.form.sheet()->merchant, 7);
        // The end becomes 29 January, a day before the start. The sheet goes at once, while the
        // message waits for the click on a button.
        w.to->setDate(kJan30.addDays(-1));
        QVERIFY(!w.form.sheet());
        fake.expect(K::Titled, QStringLiteral("开始日期不能晚于结束日期！"), true, kSystem);
        w.mail->click();
        VERIFY_DIALOGS(fake);
    }

    void printAndExport()
    {
        TestStore store;
        history(store.db());
        FakeDialogs fake;
        // Has to exist before the print button is clicked, so that the job ends up as a PDF in
        // this folder, where it can be read.
        PdfFolderOutput out(m_dir.filePath(QStringLiteral("print")));
        Window w;
        w.form.show();
        W::type(w.number, QStringLiteral("00003"));
        w.period(kFeb1, kFeb3);

        w.print->click();
        QCOMPARE(out.jobs().size(), 1);
        const QString text = PdfText::text(out.jobs().first().file);
        QVERIFY2(text.contains(QStringLiteral("张三")) && text.contains(QStringLiteral("2602030001"))
                     && text.contains(w.form.sheet()->amount.text()),
                 qPrintable(text));

        const QString xlsx = m_dir.filePath(QStringLiteral("statement.xlsx"));
        // Prepares the answer to the file dialog that the export button opens.
        fake.expectFile(xlsx);
        w.exportButton->click();
        const QJsonArray sheet = readXlsx(xlsx).first().toArray();
        QCOMPARE(sheet.size(), 1 + w.rows().size()); // the captions, then the rows
        // Index 4 is the same fifth column that holds the label in the window's list.
        QCOMPARE(sheet.last().toArray()[4].toString(), QStringLiteral("总计"));
        VERIFY_DIALOGS(fake);
    }

    void mailsTheStatement()
    {
        SmtpTestServer server(QStringLiteral("starttls"));
        QVERIFY(server.ready());
        TestStore store;
        history(store.db());
        const QString ini = store.folder() + QStringLiteral("/skin.ini");
        FakeDialogs fake;
        Window w;
        w.form.show();
        W::type(w.number, QStringLiteral("00003"));
        w.period(kFeb1, kFeb3);
        // skin.ini has no mail settings yet, so the first click must ask for them and send
        // nothing.
        fake.expect(K::Titled, QStringLiteral("请设置您的邮箱,然后重新发送邮件！"), true, kSystem);
        w.mail->click();

        // The window stays open while the settings are written, so the next click succeeds only if
        // the form reads them anew each time.
        IniFile::write(ini, QStringLiteral("email"), QStringLiteral("id"), QStringLiteral("shop@example.com"));
        IniFile::write(ini, QStringLiteral("email"), QStringLiteral("smtp"), QStringLiteral("127.0.0.1"));
        IniFile::write(ini, QStringLiteral("email"), QStringLiteral("security"), QStringLiteral("STARTTLS"));
        IniFile::write(ini, QStringLiteral("email"), QStringLiteral("port"), QString::number(server.port()));
        IniFile::write(ini, QStringLiteral("email"), QStringLiteral("cafile"), server.certificate());
        const QString pw = m_dir.filePath(QStringLiteral("pw"));
        QFile f(pw);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("secret\n");
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        // The form runs in this process, so the variable is set here and not in a child's
        // environment. It holds the path of the password file, not the password.
        qputenv(MailPassword::FileVariable, pw.toLocal8Bit());

        fake.expect(K::Titled, QStringLiteral("给张三发送邮件成功!"), true, kSystem);
        w.mail->click();
        QCOMPARE(server.messages().size(), 1);
        const QJsonObject a = server.messages().first().value(QStringLiteral("attachments")).toArray().first().toObject();
        QVERIFY(PdfText::text(a.value(QStringLiteral("file")).toString()).contains(QStringLiteral("2602030001")));

        // Clearing the name drops the first merchant's sheet before the second is typed, so the
        // next click cannot send the old one.
        w.name->clear();
        QVERIFY(!w.form.sheet());
        W::type(w.name, QStringLiteral("李四"));
        fake.expect(K::Titled, QStringLiteral("李四没有留下邮箱地址,请索取！"), true, kSystem);
        w.mail->click();
        // Still the one message from before: the merchant without an address got none.
        QCOMPARE(server.messages().size(), 1);
        // Later code in this process must not find the password file through the variable.
        qunsetenv(MailPassword::FileVariable);
        VERIFY_DIALOGS(fake);
    }
};

TESSELLA_TEST_MAIN(TestStatementWindow)
#include "tst_statementwindow.moc"
