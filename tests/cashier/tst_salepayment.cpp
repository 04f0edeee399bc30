// tessella-test: both-backends
#include "cashier/tform_sale.h"
#include "data/inifile.h"
#include "data/printersettings.h"
#include "data/programfolder.h"
#include "data/session.h"
#include "support/fakedialogs.h"
#include "support/pdffolderoutput.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>

// The sale window's 支付方式: a function key per method, 组合 with an amount
// per method, refunds by the method the goods were paid with; the payments
// stored with the ticket and printed on the receipt.
using K = Dialogs::Kind;

namespace {
enum Col { No, Id, Name, Unit, Price, Amount, Discount, Subtotal };
const QString kSold = QStringLiteral("销售成功！");

void fill(Db& db)
{
    db.exec(QStringLiteral(
        "INSERT INTO merchandise (id, \"name\", \"unit\", price, storage, sale, \"sum\", discount) VALUES"
        " (1001001, '牙刷', '支', 12.5, 10, 0, 0, 0.8), (1001002, '毛巾', '条', 7.5, 5, 0, 0, 1),"
        " (1001005, '钢笔', '支', 25.35, 10, 0, 0, 1)"));
    Session::current().userName = QStringLiteral("cashier");
}

struct Sale {
    TForm_sale form;
    QLineEdit* guider = W::find<QLineEdit>(&form, "Edit3");
    QTableWidget* grid = W::find<QTableWidget>(&form, "StringGrid1");
    QLineEdit* due = W::find<QLineEdit>(&form, "Edit7");
    QLineEdit* received = W::find<QLineEdit>(&form, "Edit2");
    QLineEdit* change = W::find<QLineEdit>(&form, "Edit5");
    QPushButton* pay = W::find<QPushButton>(&form, "BitBtn5");
    QPushButton* fresh = W::find<QPushButton>(&form, "BitBtn1");
    QGroupBox* split = W::find<QGroupBox>(&form, "GroupBoxSplit");

    QWidget* keys() const { return form.focusWidget(); }
    // The window shown, past the assistant's box, with these goods scanned.
    void start(const QStringList& codes)
    {
        form.show();
        W::enter(guider);
        for (const QString& c : codes)
            scan(c);
    }
    // Each key goes where the focus is at that key, as a scanner's do.
    void scan(const QString& code)
    {
        for (const QChar c : code)
            W::type(keys(), QString(c));
        W::enter(keys());
    }
    QString method() const
    {
        for (QRadioButton* r : form.findChildren<QRadioButton*>(QRegularExpression(QStringLiteral("^RadioMethod"))))
            if (r->isChecked())
                return r->accessibleName();
        return {};
    }
    QLineEdit* share(int n) const { return W::find<QLineEdit>(split, QStringLiteral("EditPay%1").arg(n).toLatin1()); }
    void setAmount(int line, const QString& amount)
    {
        grid->setCurrentCell(line, Amount);
        W::key(grid, Qt::Key_F2);
        for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
            if (!e->isHidden()) {
                e->selectAll();
                W::type(e, amount);
            }
        grid->setCurrentCell(line, Id);
    }
};

// The payment rows of the last ticket: "method amount change" in cents.
QStringList payments(Db& db)
{
    const ResultSet r = db.query(QStringLiteral("SELECT method, amount_cents, change_cents FROM payment WHERE list_id = "
                                                "(SELECT max(list_id) FROM payment) ORDER BY method"));
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << QStringLiteral("%1 %2 %3").arg(r.text(i, QStringLiteral("method"))).arg(r.integer(i, 1)).arg(r.integer(i, 2));
    return out;
}

qint64 count(Db& db, const QString& table) { return db.query(QStringLiteral("SELECT count(*) FROM ") + table).scalar().toLongLong(); }
} // namespace

class TestSalePayment : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;
    std::unique_ptr<PdfFolderOutput> m_out;

private slots:
    void initTestCase() { ProgramFolder::set(m_folder.path()); }
    void init()
    {
        QFile::remove(PrinterSettings::file());
        m_out = std::make_unique<PdfFolderOutput>(m_folder.filePath(QStringLiteral("jobs")));
    }
    void cleanup() { m_out.reset(); }

    // Scanner and Enter, 收款 typed, paid: cash as ever, its change stored.
    void cashAsBefore()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Sale s;
        s.form.show();
        QCOMPARE(s.method(), QStringLiteral("现金"));
        W::enter(s.guider);
        s.scan(QStringLiteral("1001005"));
        W::type(s.received, QStringLiteral("100"));
        QCOMPARE(s.change->text(), QStringLiteral("74.65"));
        fake.expect(K::Info, kSold);
        s.pay->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(payments(db), QStringList{QStringLiteral("现金 10000 7465")});
        QVERIFY(!m_out->jobs().isEmpty());
        QVERIFY(!PdfText::text(m_out->jobs().last().file).contains(QStringLiteral("支付方式")));
    }

    // F6 while scanning: WeChat takes the due, no change; the receipt says so.
    void aMethodByItsKey()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Sale s;
        s.start({QStringLiteral("1001005"), QStringLiteral("1001001")});
        W::key(s.keys(), Qt::Key_F6); // the focus is in the grid's next number cell
        QCOMPARE(s.method(), QStringLiteral("微信"));
        QCOMPARE(s.keys(), static_cast<QWidget*>(s.received)); // where Enter pays
        QVERIFY(s.received->isReadOnly());
        QCOMPARE(s.received->text(), QStringLiteral("35.35"));
        QCOMPARE(s.change->text(), QStringLiteral("0"));
        s.scan(QStringLiteral("1001002")); // the due follows the lines
        QCOMPARE(s.received->text(), QStringLiteral("42.85"));
        fake.expect(K::Info, kSold);
        s.pay->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(payments(db), QStringList{QStringLiteral("微信 4285 0")});
        const QString text = PdfText::text(m_out->jobs().last().file);
        QVERIFY2(text.contains(QStringLiteral("支付方式:微信 42.85元")), qPrintable(text));
        // The next ticket starts in cash again.
        s.fresh->click();
        QCOMPARE(s.method(), QStringLiteral("现金"));
        QVERIFY(!s.received->isReadOnly());
    }

    // 组合 (F9 with the four methods of the default setting): cash gives the
    // change; amounts that do not add up are refused and nothing is stored.
    void splitPayment()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Sale s;
        s.start({QStringLiteral("1001005"), QStringLiteral("1001001")});
        W::key(s.keys(), Qt::Key_F9);
        QCOMPARE(s.method(), QStringLiteral("组合"));
        QVERIFY(s.split->isVisible());
        QCOMPARE(s.form.focusWidget(), s.share(1));
        QCOMPARE(s.share(2)->accessibleName(), QStringLiteral("微信"));
        W::type(s.share(2), QStringLiteral("20"));
        W::type(s.share(4), QStringLiteral("10"));
        fake.expect(K::Info, QStringLiteral("各支付方式的金额合计 30.00元, 少于应收 35.35元!"));
        s.pay->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(count(db, QStringLiteral("payment")), 0);
        QCOMPARE(count(db, QStringLiteral("list")), 0);
        W::type(s.share(4), QStringLiteral("0")); // 银行卡 100: beyond the due
        fake.expect(K::Info, QStringLiteral("只有现金可以多收找零: 现金以外的金额合计 120.00元, 超过了应收 35.35元!"));
        s.pay->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(count(db, QStringLiteral("payment")), 0);
        s.share(4)->clear();
        W::type(s.share(4), QStringLiteral("5"));
        W::type(s.share(1), QStringLiteral("50"));
        QCOMPARE(s.received->text(), QStringLiteral("75"));
        QCOMPARE(s.change->text(), QStringLiteral("39.65"));
        W::screenshot(&s.form, QStringLiteral("sale-split-payment"));
        fake.expect(K::Info, kSold);
        s.pay->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(payments(db), QStringList({QStringLiteral("微信 2000 0"), QStringLiteral("现金 5000 3965"),
                                            QStringLiteral("银行卡 500 0")}));
        const QString text = PdfText::text(m_out->jobs().last().file);
        QVERIFY2(text.contains(QStringLiteral("现金 10.35元")) && text.contains(QStringLiteral("微信 20.00元"))
                     && text.contains(QStringLiteral("银行卡 5.00元")),
                 qPrintable(text));
    }

    // A return is refunded the way the goods were paid, unless the cashier
    // picks another method; goods never sold here go back in cash.
    void returnRefundedByTheMethodOfTheSale()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Sale s;
        s.start({QStringLiteral("1001005")});
        W::key(s.keys(), Qt::Key_F8); // 银行卡
        fake.expect(K::Info, kSold);
        s.pay->click();
        VERIFY_DIALOGS(fake);

        s.fresh->click();
        W::enter(s.guider);
        s.scan(QStringLiteral("1001005"));
        s.setAmount(0, QStringLiteral("-1"));
        QCOMPARE(s.due->text(), QStringLiteral("-25.35"));
        QCOMPARE(s.method(), QStringLiteral("银行卡"));
        QCOMPARE(s.received->text(), QStringLiteral("-25.35"));
        fake.expect(K::Question, QStringLiteral("数量为负，确认要退货?"), true).expect(K::Info, kSold);
        s.pay->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(payments(db), QStringList{QStringLiteral("银行卡 -2535 0")});

        // 毛巾 has no sale stored here: cash; F7 picks Alipay instead.
        db.exec(QStringLiteral("UPDATE merchandise SET sale = 2 WHERE id = 1001002"));
        s.fresh->click();
        W::enter(s.guider);
        s.scan(QStringLiteral("1001002"));
        s.setAmount(0, QStringLiteral("-2"));
        QCOMPARE(s.method(), QStringLiteral("现金"));
        W::key(s.grid, Qt::Key_F7);
        QCOMPARE(s.method(), QStringLiteral("支付宝"));
        fake.expect(K::Question, QStringLiteral("数量为负，确认要退货?"), true).expect(K::Info, kSold);
        s.pay->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(payments(db), QStringList{QStringLiteral("支付宝 -1500 0")});
    }

    // A method added to the setting is offered, with the next key, and stored.
    void aMethodAddedInTheSetting()
    {
        TestStore store;
        IniFile::write(ProgramFolder::file(QStringLiteral("tessella.ini")), QStringLiteral("payment"),
                       QStringLiteral("methods"), QStringLiteral("现金,微信,会员卡"));
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Sale s;
        s.start({QStringLiteral("1001002")});
        W::key(s.keys(), Qt::Key_F7);
        QCOMPARE(s.method(), QStringLiteral("会员卡"));
        W::key(s.keys(), Qt::Key_F8);
        QCOMPARE(s.method(), QStringLiteral("组合"));
        QCOMPARE(s.split->findChildren<QLineEdit*>().size(), 3);
        W::key(s.keys(), Qt::Key_F7);
        fake.expect(K::Info, kSold);
        s.pay->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(payments(db), QStringList{QStringLiteral("会员卡 750 0")});
    }
};

TESSELLA_TEST_MAIN(TestSalePayment)
#include "tst_salepayment.moc"
