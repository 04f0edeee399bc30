// tessella-test: both-backends
#include "cashier/salerules.h"
#include "cashier/shiftrules.h"
#include "cashier/tform_shift.h"
#include "cashier/tform_shiftlist.h"
#include "data/inifile.h"
#include "data/programfolder.h"
#include "data/session.h"
#include "lists/gridload.h"
#include "lists/resultgrid.h"
#include "support/fakedialogs.h"
#include "support/pdffolderoutput.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include "support/xlsxread.h"
#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

using K = Dialogs::Kind;

namespace {

const QString kTerminal = QStringLiteral("前台1");
const QString kCashier = QStringLiteral("小王");

Money yuan(const char* text) { return Money::parse(QString::fromLatin1(text)); }

void fill(Db& db)
{
    db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", \"unit\", price, storage, sale, \"sum\", discount) VALUES"
                           " (1001002, '毛巾', '条', 7.5, 100, 10, 75, 1), (1001005, '钢笔', '支', 25.35, 100, 0, 0, 1)"));
}

// A ticket of `amount` 毛巾 at this till, paid as given.
void sell(Db& db, double amount, const Payment::Parts& payments)
{
    SaleRules::Line l;
    l.merchandiseId = 1001002;
    l.price = 7.5;
    l.amount = amount;
    l.subtotal = lineSubtotal(7.5, amount, 1);
    SaleRules::Ticket t;
    t.lines = {l};
    t.operatorName = kCashier;
    t.terminal = kTerminal;
    t.payments = payments;
    QCOMPARE(SaleRules::post(db, t).outcome, SaleRules::Posted::Outcome::Stored);
}

// The figures as the window lists them: item=amount.
QStringList listed(QTableWidget* grid)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->item(r, 0)->text() + u'=' + grid->item(r, 1)->text();
    return out;
}

struct ShiftWindow {
    TForm_shift form;
    QLineEdit* openingFloat = W::find<QLineEdit>(&form, "EditFloat");
    QPushButton* floatButton = W::find<QPushButton>(&form, "BitBtnFloat");
    QTableWidget* figures = W::find<QTableWidget>(&form, "StringGridFigures");
    QLineEdit* expected = W::find<QLineEdit>(&form, "EditExpected");
    QLineEdit* counted = W::find<QLineEdit>(&form, "EditCounted");
    QLineEdit* difference = W::find<QLineEdit>(&form, "EditDifference");
    QCheckBox* a4 = W::find<QCheckBox>(&form, "CheckBoxA4");
    QPushButton* print = W::find<QPushButton>(&form, "BitBtnPrint");
    QPushButton* confirm = W::find<QPushButton>(&form, "BitBtnConfirm");
    QPushButton* exit = W::find<QPushButton>(&form, "BitBtnExit");
};

qint64 count(Db& db, const QString& sql) { return db.query(sql).scalar().toLongLong(); }

// This till: its name in the shop folder's settings, the cashier logged in.
void atTheTill(TestStore& store)
{
    IniFile::write(store.folder() + QStringLiteral("/tessella.ini"), QStringLiteral("till"), QStringLiteral("terminal"),
                   kTerminal);
    Session::current().userName = kCashier;
}

} // namespace

class TestShiftWindow : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;

private slots:
    void initTestCase() { ProgramFolder::set(m_folder.path()); }

    // The float typed, the figures of the shift's payments, the count typed
    // key by key with its difference, an interim report, then the closing.
    void closingAShift()
    {
        TestStore store;
        atTheTill(store);
        Db& db = store.db();
        fill(db);
        PdfFolderOutput out(m_folder.filePath(QStringLiteral("closing")));
        FakeDialogs fake;
        ShiftWindow w;
        w.form.show();
        QCOMPARE(w.confirm->isEnabled(), false); // no shift open yet
        W::type(w.openingFloat, QStringLiteral("100"));
        fake.expect(K::Info, QStringLiteral("备用金已登记: 100.00元"));
        W::enter(w.openingFloat);
        VERIFY_DIALOGS(fake);
        QVERIFY(w.confirm->isEnabled());
        w.form.reject(); // the shift takes payments again

        sell(db, 2, Payment::single(QStringLiteral("现金"), yuan("15"), yuan("20")));
        sell(db, 1, Payment::single(QStringLiteral("微信"), yuan("7.5"), {}));
        sell(db, -1, Payment::single(QStringLiteral("银行卡"), yuan("-7.5"), {}));
        w.form.show();
        QCOMPARE(listed(w.figures),
                 QStringList({"销售单数=3", "售出金额=22.50", "退货金额=7.50", "净额=15.00", "现金=15.00", "微信=7.50",
                              "支付宝=0.00", "银行卡=-7.50", "备用金=100.00", "现金收入=20.00", "找零=5.00",
                              "现金退款=0.00", "应有现金=115.00"}));
        QCOMPARE(w.expected->text(), QStringLiteral("115.00"));
        QCOMPARE(w.form.focusWidget(), w.counted);

        // letters are refused as they are typed
        fake.expect(K::Info, QStringLiteral("只能输入数字!"));
        W::type(w.counted, QStringLiteral("11x"));
        VERIFY_DIALOGS(fake);
        W::type(w.counted, QStringLiteral("2.5"));
        QCOMPARE(w.difference->text(), QStringLiteral("-2.50"));
        W::screenshot(&w.form, QStringLiteral("shift-closing"));
        w.print->click();
        QCOMPARE(out.jobs().size(), 1);
        const QString interim = PdfText::text(out.jobs().at(0).file);
        for (const char* t : {"交班单(未确认)", "收银台:前台1", "收银员:小王", "应有现金", "115.00", "实点现金:112.50元",
                              "差额:-2.50元"})
            QVERIFY2(interim.contains(QString::fromUtf8(t)), qPrintable(QString::fromUtf8(t) + interim));

        // three decimals, pasted past the key rule: refused, nothing stored
        w.counted->setText(QStringLiteral("112.505"));
        fake.expect(K::Info, QStringLiteral("实点现金最多两位小数(到分)!"));
        w.confirm->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM shift WHERE closed IS NOT NULL")), 0);

        w.counted->clear();
        W::type(w.counted, QStringLiteral("115"));
        W::enter(w.counted);
        QCOMPARE(w.form.focusWidget(), w.confirm);
        fake.expect(K::Question, QStringLiteral("确认交班? 应有现金 115.00 元, 实点现金 115.00 元, 差额 0.00 元。"), true);
        fake.expect(K::Info, QStringLiteral("交班成功！差额 0.00 元。"));
        W::key(w.confirm, Qt::Key_Space);
        VERIFY_DIALOGS(fake);
        QVERIFY(!w.confirm->isEnabled());
        const ResultSet row = db.query(QStringLiteral("SELECT counted_cents, difference_cents, expected_cents, float_cents "
                                                      "FROM shift WHERE closed IS NOT NULL"));
        QCOMPARE(row.rowCount(), 1);
        QCOMPARE(row.integer(0, 0), 11500);
        QCOMPARE(row.integer(0, 1), 0);
        QCOMPARE(row.integer(0, 2), 11500);
        QCOMPARE(row.integer(0, 3), 10000);

        w.a4->setChecked(true);
        w.print->click();
        QCOMPARE(out.jobs().size(), 2);
        const QString slip = PdfText::text(out.jobs().at(1).file);
        QVERIFY2(slip.contains(QStringLiteral("交班单")) && !slip.contains(QStringLiteral("未确认")), qPrintable(slip));
        QVERIFY(PdfText::pageSizeMm(out.jobs().at(1).file).width() > 200); // A4
        w.form.reject();
        // Closed: the next showing has no shift until the next payment.
        w.form.show();
        QVERIFY(!w.confirm->isEnabled());
        QCOMPARE(w.expected->text(), QStringLiteral("0.00"));
        w.form.reject();
    }

    // A ticket paid while the window is open (the same till in another
    // program) is in the next shift's figures, not in this closing.
    void aTicketPaidWhileTheWindowIsOpen()
    {
        TestStore store;
        atTheTill(store);
        Db& db = store.db();
        fill(db);
        auto other = store.connectAgain();
        sell(db, 1, {});
        FakeDialogs fake;
        ShiftWindow w;
        w.form.show();
        QCOMPARE(w.expected->text(), QStringLiteral("7.50"));
        sell(*other, 2, {});
        W::type(w.counted, QStringLiteral("7.5"));
        fake.expect(K::Question, QStringLiteral("*"), true).expect(K::Info, QStringLiteral("交班成功！差额 0.00 元。"));
        w.confirm->click();
        VERIFY_DIALOGS(fake);
        w.form.reject();
        w.form.show();
        QCOMPARE(w.expected->text(), QStringLiteral("15.00"));
        QCOMPARE(listed(w.figures).first(), QStringLiteral("销售单数=1"));
        w.form.reject();
        QCOMPARE(count(db, QStringLiteral("SELECT count(DISTINCT shift_id) FROM payment")), 2);
    }

    // The manager's list of closings: by day, terminal and operator, printed
    // and exported.
    void closingsList()
    {
        TestStore store;
        atTheTill(store);
        Db& db = store.db();
        fill(db);
        const QDate today = QDate::currentDate();
        const QStringList methods{QStringLiteral("现金")};
        const ShiftRules::Till tills[] = {{kTerminal, kCashier}, {QStringLiteral("前台2"), QStringLiteral("小李")}};
        for (int i = 0; i < 2; ++i) {
            const qint64 id = ShiftRules::fixFor(db, tills[i], QDateTime(today, QTime(8, 0)));
            ShiftRules::close(db, id, Money::fromCents(100 * (i + 1)), methods, QDateTime(today, QTime(18, i)));
        }
        // yesterday's closing is not in today's list
        const qint64 old = ShiftRules::fixFor(db, tills[0], QDateTime(today.addDays(-1), QTime(8, 0)));
        ShiftRules::close(db, old, Money(), methods, QDateTime(today.addDays(-1), QTime(18, 0)));

        PdfFolderOutput out(m_folder.filePath(QStringLiteral("list")));
        FakeDialogs fake;
        TForm_shiftlist w;
        w.show();
        auto* grid = W::find<ResultGrid>(&w, "DBGrid1");
        QCOMPARE(grid->model()->rowCount(), 2);
        QCOMPARE(cellText(grid, 0, QStringLiteral("terminal")), QStringLiteral("前台2"));
        QCOMPARE(grid->model()->index(0, 8).data().toString(), QStringLiteral("2.00")); // 差额

        auto* terminal = W::find<QComboBox>(&w, "ComboBox1");
        terminal->setCurrentIndex(terminal->findText(kTerminal));
        W::find<QPushButton>(&w, "BitBtnQuery")->click();
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(grid->model()->index(0, 7).data().toString(), QStringLiteral("1.00")); // 实点现金

        W::find<QPushButton>(&w, "BitBtnPrint")->click();
        QCOMPARE(out.jobs().size(), 1);
        const QString text = PdfText::text(out.jobs().at(0).file);
        QVERIFY2(text.contains(QStringLiteral("交班记录")) && text.contains(QStringLiteral("收银台:前台1"))
                     && text.contains(QStringLiteral("小王")) && !text.contains(QStringLiteral("小李")),
                 qPrintable(text));

        const QString file = m_folder.filePath(QStringLiteral("closings.xlsx"));
        fake.expectFile(file);
        W::find<QPushButton>(&w, "BitBtnExport")->click();
        VERIFY_DIALOGS(fake);
        const QJsonArray rows = readXlsx(file).at(0).toArray();
        QCOMPARE(rows.size(), 2); // title row and the closing
        QVERIFY2(QString::fromUtf8(QJsonDocument(rows).toJson()).contains(QStringLiteral("前台1")), "the terminal exported");
    }
};

TESSELLA_TEST_MAIN(TestShiftWindow)
#include "tst_shiftwindow.moc"
