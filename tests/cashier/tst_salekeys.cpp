#include "cashier/tform_sale.h"
#include "data/programfolder.h"
#include "data/session.h"
#include "support/fakedialogs.h"
#include "support/pdffolderoutput.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>

// The sale window worked by keys alone, as at a queue: every key goes where
// the focus is, as a barcode scanner's do (its digits and Enter come faster
// than a person types, with no pause to move the cursor in between).
using K = Dialogs::Kind;

namespace {
enum Col { No, Id, Name, Unit, Price, Amount, Discount, Subtotal };
const QString kSold = QStringLiteral("销售成功！");
const QString kDrop = QStringLiteral("当前销售单还没有付款,确定要放弃吗?");
const QString kTooLittle = QStringLiteral("收款应该不少于应付货款！");

void fill(Db& db)
{
    db.exec(QStringLiteral(
        "INSERT INTO merchandise (id, \"name\", \"unit\", price, storage, sale, \"sum\", discount) VALUES"
        " (1001001, '牙刷', '支', 12.5, 10, 0, 0, 0.8), (1001002, '毛巾', '条', 7.5, 5, 0, 0, 1),"
        " (1001005, '钢笔', '支', 25.35, 10, 0, 0, 1)"));
    Session::current().userName = QStringLiteral("cashier");
}

struct Till {
    TForm_sale form;
    QLineEdit* number = W::find<QLineEdit>(&form, "Edit1");
    QLineEdit* guider = W::find<QLineEdit>(&form, "Edit3");
    QTableWidget* grid = W::find<QTableWidget>(&form, "StringGrid1");
    QLineEdit* due = W::find<QLineEdit>(&form, "Edit7");
    QLineEdit* received = W::find<QLineEdit>(&form, "Edit2");
    QLineEdit* change = W::find<QLineEdit>(&form, "Edit5");
    QPushButton* pay = W::find<QPushButton>(&form, "BitBtn5");
    QGroupBox* split = W::find<QGroupBox>(&form, "GroupBoxSplit");

    QWidget* focus() const { return form.focusWidget(); }
    // Keys typed one by one into whatever has the focus at each key.
    void keys(const QString& text)
    {
        for (const QChar c : text)
            W::type(focus(), QString(c));
    }
    void press(Qt::Key k) { W::key(focus(), k); }
    void scan(const QString& code)
    {
        keys(code);
        press(Qt::Key_Return);
    }
    // Shown and in front, so that the focus moves as on a desktop (a box
    // being left is told so).
    void show()
    {
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }
    void start(const QStringList& codes)
    {
        show();
        press(Qt::Key_Return); // no assistant
        for (const QString& c : codes)
            scan(c);
    }
    QString cell(int line, int column) const { return grid->item(line, column)->text(); }
    QStringList column(int column) const
    {
        QStringList out;
        for (int l = 0; l < grid->rowCount(); ++l)
            out << cell(l, column);
        return out;
    }
    QLineEdit* editor() const
    {
        for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
            if (!e->isHidden())
                return e;
        return nullptr;
    }
    bool cursorAt(int line, int column) const
    {
        return grid->currentRow() == line && grid->currentColumn() == column && editor() && focus() == editor();
    }
    bool gridSelected() const { return grid->selectionModel()->hasSelection(); }
    QString method() const
    {
        for (QRadioButton* r : form.findChildren<QRadioButton*>(QRegularExpression(QStringLiteral("^RadioMethod"))))
            if (r->isChecked())
                return r->accessibleName();
        return {};
    }
    QLineEdit* share(int n) const { return W::find<QLineEdit>(split, QStringLiteral("EditPay%1").arg(n).toLatin1()); }
};

qint64 count(Db& db, const QString& sql) { return db.query(sql).scalar().toLongLong(); }

QString lastPayment(Db& db)
{
    const ResultSet r = db.query(QStringLiteral("SELECT method, amount_cents, change_cents FROM payment WHERE list_id = "
                                                "(SELECT max(list_id) FROM payment) ORDER BY method"));
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << QStringLiteral("%1 %2 %3").arg(r.text(i, QStringLiteral("method"))).arg(r.integer(i, 1)).arg(r.integer(i, 2));
    return out.join(QLatin1Char(','));
}
} // namespace

class TestSaleKeys : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;
    std::unique_ptr<PdfFolderOutput> m_out;

private slots:
    void initTestCase()
    {
        ProgramFolder::set(m_folder.path());
        m_out = std::make_unique<PdfFolderOutput>(m_folder.filePath(QStringLiteral("jobs")));
    }
    void cleanupTestCase() { m_out.reset(); }

    // Paid, the cursor waits where the next customer's scan starts the next
    // ticket; F3 (新单) starts one too, and asks first while one is unpaid.
    void theNextScanStartsTheNextTicket()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Till t;
        t.start({QStringLiteral("1001005")});
        const qint64 first = t.number->text().toLongLong();
        t.press(Qt::Key_F5);
        t.keys(QStringLiteral("30"));
        fake.expect(K::Info, kSold);
        t.press(Qt::Key_Return); // in 收款: enough, paid
        VERIFY_DIALOGS(fake);
        QCOMPARE(lastPayment(db), QStringLiteral("现金 3000 465"));
        QCOMPARE(t.focus(), static_cast<QWidget*>(t.guider));

        t.scan(QStringLiteral("1001002"));
        QCOMPARE(t.number->text().toLongLong(), first + 1);
        QCOMPARE(t.column(Id), (QStringList{QStringLiteral("1001002"), QString()}));
        QCOMPARE(t.due->text(), QStringLiteral("7.5"));
        QVERIFY(t.received->text().isEmpty() && t.change->text().isEmpty());
        QVERIFY(t.cursorAt(1, Id));

        // F3 on a ticket with lines: No keeps it, Yes starts afresh.
        fake.expect(K::Question, kDrop, false);
        t.press(Qt::Key_F3);
        VERIFY_DIALOGS(fake);
        QCOMPARE(t.grid->rowCount(), 2);
        fake.expect(K::Question, kDrop, true);
        t.press(Qt::Key_F3);
        VERIFY_DIALOGS(fake);
        QVERIFY(t.cell(0, Id).isEmpty());
        QCOMPARE(t.focus(), static_cast<QWidget*>(t.guider));
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM list")), 1);
    }

    // A refused payment leaves the ticket's empty line; a scan typed into a
    // money box is taken for the ticket, never as money, also after an amount.
    void aScanNeverBecomesMoney()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Till t;
        t.start({QStringLiteral("1001005")});
        t.press(Qt::Key_F5);
        t.keys(QStringLiteral("20"));
        fake.expect(K::Info, kTooLittle);
        t.press(Qt::Key_Return);
        VERIFY_DIALOGS(fake);
        QCOMPARE(t.column(Id), (QStringList{QStringLiteral("1001005"), QString()}));
        QCOMPARE(t.focus(), static_cast<QWidget*>(t.received));

        t.scan(QStringLiteral("1001002")); // into the emptied 收款
        QCOMPARE(t.column(Id), (QStringList{QStringLiteral("1001005"), QStringLiteral("1001002"), QString()}));
        QVERIFY(t.received->text().isEmpty());
        QVERIFY(t.cursorAt(2, Id));
        QCOMPARE(t.due->text(), QStringLiteral("32.85"));

        t.press(Qt::Key_F5);
        t.keys(QStringLiteral("50"));
        t.scan(QStringLiteral("1001001")); // after an amount: "501001001"
        QCOMPARE(t.cell(2, Id), QStringLiteral("1001001"));
        QVERIFY(t.received->text().isEmpty());
        QCOMPARE(t.due->text(), QStringLiteral("42.85"));

        t.press(Qt::Key_F5);
        fake.expect(K::Info, QStringLiteral("无此商品编号！"));
        t.scan(QStringLiteral("1009999"));
        VERIFY_DIALOGS(fake);
        QVERIFY(t.received->text().isEmpty());

        // A method that fixes 收款: a digit there goes on in the ticket.
        t.press(Qt::Key_F8);
        QCOMPARE(t.focus(), static_cast<QWidget*>(t.received));
        t.scan(QStringLiteral("1001002"));
        QCOMPARE(t.cell(3, Id), QStringLiteral("1001002"));
        QCOMPARE(t.received->text(), QStringLiteral("50.35"));
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM list")), 0);
    }

    void escapeAsks_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("the empty cell a scan opened") << QStringLiteral("scan");
        QTest::newRow("a cell being typed in") << QStringLiteral("typing");
        QTest::newRow("收款") << QStringLiteral("received");
        QTest::newRow("组合's amount") << QStringLiteral("share");
    }
    // One Esc on a ticket with lines asks, wherever the focus is.
    void escapeAsks()
    {
        QFETCH(QString, where);
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Till t;
        t.start({QStringLiteral("1001002")});
        if (where == QLatin1String("typing"))
            t.keys(QStringLiteral("10010"));
        else if (where == QLatin1String("received"))
            t.press(Qt::Key_F5);
        else if (where == QLatin1String("share"))
            t.press(Qt::Key_F9);
        QWidget* before = t.focus();
        fake.expect(K::Question, kDrop, false);
        t.press(Qt::Key_Escape);
        VERIFY_DIALOGS(fake);
        QVERIFY(t.form.isVisible());
        QCOMPARE(t.focus(), before);
        if (where == QLatin1String("typing"))
            QCOMPARE(t.cell(1, Id), QStringLiteral("10010"));
        fake.expect(K::Question, kDrop, true);
        t.press(Qt::Key_Escape);
        VERIFY_DIALOGS(fake);
        QVERIFY(!t.form.isVisible());
    }

    // One place shows where typing goes: the grid's cell shows selected only
    // while the grid has the focus.
    void oneHighlight()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Till t;
        t.show();
        QCOMPARE(t.focus(), static_cast<QWidget*>(t.guider));
        QVERIFY(!t.gridSelected());
        W::screenshot(&t.form, QStringLiteral("sale-fresh-ticket"));
        t.press(Qt::Key_Return);
        t.scan(QStringLiteral("1001002"));
        QVERIFY(t.cursorAt(1, Id));
        QVERIFY(t.gridSelected());
        t.press(Qt::Key_F5);
        QCOMPARE(t.focus(), static_cast<QWidget*>(t.received));
        QVERIFY(!t.gridSelected());
    }

    void aMethodKeyThenEnterPays_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("stored");
        QTest::newRow("F6 微信") << int(Qt::Key_F6) << QStringLiteral("微信 3285 0");
        QTest::newRow("F7 支付宝") << int(Qt::Key_F7) << QStringLiteral("支付宝 3285 0");
        QTest::newRow("F8 银行卡") << int(Qt::Key_F8) << QStringLiteral("银行卡 3285 0");
    }
    void aMethodKeyThenEnterPays()
    {
        QFETCH(int, key);
        QFETCH(QString, stored);
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Till t;
        t.start({QStringLiteral("1001005"), QStringLiteral("1001002")});
        t.press(Qt::Key(key));
        fake.expect(K::Info, kSold);
        t.press(Qt::Key_Return);
        VERIFY_DIALOGS(fake);
        QCOMPARE(lastPayment(db), stored);
        t.press(Qt::Key_Return); // paid: Enter again pays nothing more
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM payment")), 1);
    }

    // 组合 by keys: the focus on the first amount, "还需" as amounts are typed,
    // a third decimal refused as it is typed.
    void splitByKeys()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Till t;
        t.start({QStringLiteral("1001005"), QStringLiteral("1001001")});
        t.press(Qt::Key_F9);
        QCOMPARE(t.method(), QStringLiteral("组合"));
        QCOMPARE(t.focus(), static_cast<QWidget*>(t.share(1)));
        auto* still = W::find<QLabel>(t.split, "LabelStillDue");
        QCOMPARE(still->text(), QStringLiteral("还需 35.35元"));
        t.press(Qt::Key_Return); // cash left empty: on to 微信
        QCOMPARE(t.focus(), static_cast<QWidget*>(t.share(2)));
        t.keys(QStringLiteral("20.35"));
        fake.expect(K::Info, QStringLiteral("微信最多两位小数(到分)!"));
        t.keys(QStringLiteral("5"));
        VERIFY_DIALOGS(fake);
        QCOMPARE(t.share(2)->text(), QStringLiteral("20.35"));
        QCOMPARE(t.received->text(), QStringLiteral("20.35"));
        QCOMPARE(still->text(), QStringLiteral("还需 15.00元"));
        W::screenshot(&t.form, QStringLiteral("sale-split-still-due"));
        t.share(1)->setFocus();
        t.keys(QStringLiteral("20"));
        QCOMPARE(still->text(), QStringLiteral("还需 0.00元"));
        QCOMPARE(t.change->text(), QStringLiteral("5"));
        QVERIFY2(t.form.width() <= 1024 && t.form.height() <= 768 - 60,
                 qPrintable(QStringLiteral("%1x%2").arg(t.form.width()).arg(t.form.height())));
        W::screenshot(&t.form, QStringLiteral("sale-split-keys"));
        for (int i = 0; i < 4; ++i) // on through 微信, 支付宝 and 银行卡 to 确定付款
            t.press(Qt::Key_Return);
        QCOMPARE(t.focus(), static_cast<QWidget*>(t.pay));
        fake.expect(K::Info, kSold);
        t.press(Qt::Key_Return);
        VERIFY_DIALOGS(fake);
        QCOMPARE(lastPayment(db), QStringLiteral("微信 2035 0,现金 2000 500"));
    }

    void receivedToTheCent_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::newRow("typed") << true;
        QTest::newRow("from an assistive tool") << false;
    }
    // "20.005" says what is wrong with it; 找零 is never left from an
    // earlier amount while 收款 is typed.
    void receivedToTheCent()
    {
        QFETCH(bool, typed);
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Till t;
        t.start({QStringLiteral("1001002")});
        t.press(Qt::Key_F5);
        t.keys(QStringLiteral("20"));
        QCOMPARE(t.change->text(), QStringLiteral("12.5"));
        t.received->selectAll();
        t.keys(QStringLiteral("-"));
        QVERIFY(t.change->text().isEmpty());
        const QString decimals = QStringLiteral("收款最多两位小数(到分)!");
        fake.expect(K::Info, decimals);
        if (typed) {
            t.received->clear();
            t.keys(QStringLiteral("20.005"));
            VERIFY_DIALOGS(fake);
            QCOMPARE(t.received->text(), QStringLiteral("20.00"));
            QCOMPARE(t.change->text(), QStringLiteral("12.5"));
        } else {
            W::assistiveInput(t.received, QStringLiteral("20.005"));
            QVERIFY(t.change->text().isEmpty());
            t.press(Qt::Key_Return);
            VERIFY_DIALOGS(fake);
            QVERIFY(t.received->text().isEmpty());
        }
        QCOMPARE(count(store.db(), QStringLiteral("SELECT count(*) FROM list")), 0);
    }

    // A cell reached by an arrow has its whole text selected: the next arrow
    // goes on at once, either way, and typing replaces the text.
    void arrowsSelectTheWholeCell()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Till t;
        t.start({QStringLiteral("1001001")});
        t.press(Qt::Key_Up);
        QVERIFY(t.cursorAt(0, Id));
        t.press(Qt::Key_Right);
        t.press(Qt::Key_Right);
        t.press(Qt::Key_Right);
        QVERIFY(t.cursorAt(0, Discount));
        QCOMPARE(t.editor()->selectedText(), QStringLiteral("0.80"));
        t.press(Qt::Key_Left);
        QVERIFY(t.cursorAt(0, Amount));
        QCOMPARE(t.editor()->selectedText(), QStringLiteral("1"));
        t.keys(QStringLiteral("2"));
        QCOMPARE(t.cell(0, Amount), QStringLiteral("2"));
        t.press(Qt::Key_Right);
        QVERIFY(t.cursorAt(0, Discount));
        t.keys(QStringLiteral("1"));
        QCOMPARE(t.cell(0, Discount), QStringLiteral("1"));
        QCOMPARE(t.cell(0, Subtotal), QStringLiteral("25"));
        VERIFY_DIALOGS(fake);
    }
};

TESSELLA_TEST_MAIN(TestSaleKeys)
#include "tst_salekeys.moc"
