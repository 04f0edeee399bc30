#include "cashier/salerules.h"
#include "cashier/tform_sale.h"
#include "data/programfolder.h"
#include "data/schema.h"
#include "data/session.h"
#include "data/tform_dm.h"
#include "goods/goodsrules.h"
#include "goods/stockrules.h"
#include "merchants/leaserules.h"
#include "support/commitdropproxy.h"
#include "support/fakedialogs.h"
#include "support/leasefixture.h"
#include "support/pdffolderoutput.h"
#include "support/pgserver.h"
#include "support/testenv.h"
#include "support/widgets.h"
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>

// The server store when the server goes away: restarted between two writes,
// or gone with the reply to a COMMIT it has already carried out. Each test
// runs a server of its own, since it is restarted or cut off.
namespace {

using K = Dialogs::Kind;
const qint64 kGoods = 1001003; // of LeaseFixture: grid 1001, paid lease of merchant 3

std::unique_ptr<PostgresDb> storeOn(const PgSettings& s)
{
    auto db = std::make_unique<PostgresDb>(s);
    Schema::createStore(*db, QStringLiteral("admin"));
    LeaseFixture::fill(*db);
    db->exec(QStringLiteral("UPDATE merchandise SET storage = 10, sale = 0, \"sum\" = 0 WHERE id = ?"), {kGoods});
    return db;
}

SaleRules::Ticket oneLine(const QString& identity = {})
{
    SaleRules::Line l;
    l.merchandiseId = kGoods;
    l.price = 5;
    l.amount = 1;
    l.subtotal = lineSubtotal(5, 1, 1);
    return {{l}, {}, QStringLiteral("cashier"), identity};
}

qint64 count(Db& db, const QString& sql)
{
    return db.query(sql).scalar().toLongLong();
}

QString goodsCounters(Db& db)
{
    return LeaseFixture::rows(db, QStringLiteral("SELECT storage, sale, \"sum\", allsale, allsum FROM merchandise "
                                                 "WHERE id = 1001003")).value(0);
}

QString lease(Db& db)
{
    return LeaseFixture::rows(db, QStringLiteral("SELECT rent, out_date FROM hire WHERE grid_id = 1001")).value(0);
}

} // namespace

class TestLostReply : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;

private slots:
    void initTestCase() { ProgramFolder::set(m_folder.path()); }

    void everyWriteWorksAfterARestart_data()
    {
        QTest::addColumn<PgServer::Stop>("stop");
        QTest::newRow("fast") << PgServer::Stop::Fast;
        // through the socket folder libpq first fails BEGIN on a connection it still counts as good
        QTest::newRow("immediate") << PgServer::Stop::Immediate;
    }

    // Every kind of write that begins a transaction works again on the first
    // try after a restart: the lost connection is found at BEGIN and renewed.
    void everyWriteWorksAfterARestart()
    {
        QFETCH(PgServer::Stop, stop);
        PgServer server;
        QVERIFY(server.isRunning());
        auto db = storeOn(server.settings());
        using Write = std::function<bool(Db&)>;
        const QList<std::pair<const char*, Write>> writes{
            {"payment", [](Db& d) { return SaleRules::post(d, oneLine()).outcome == SaleRules::Posted::Outcome::Stored; }},
            {"restock", [](Db& d) {
                 return StockRules::restock(d, {kGoods, 2, QDate(2026, 2, 1), QStringLiteral("op")}).outcome
                     == StockRules::Restocked::Outcome::Stored;
             }},
            {"renewal", [end = LeaseFixture::kEnd](Db& d) mutable {
                 end = end.addMonths(1);
                 return LeaseRules::renewLease(d, {1001, QStringLiteral("100"), true, end}) == LeaseRules::Result::Done;
             }},
            {"settlement", [](Db& d) { return LeaseRules::settle(d, 1001) == LeaseRules::Result::Done; }},
            {"plain transaction", [](Db& d) {
                 Transaction t(d);
                 d.exec(QStringLiteral("INSERT INTO log (\"用户名\") VALUES ('op')"));
                 t.commit();
                 return true;
             }},
        };
        for (const auto& [name, write] : writes) {
            QVERIFY2(write(*db), name);
            server.restart(stop);
            QVERIFY(server.isRunning());
            QVERIFY2(write(*db), name); // the first write after the restart
        }
        QCOMPARE(count(*db, QStringLiteral("SELECT count(*) FROM list WHERE merchandise_id = 1001003 AND amount = 1")), 2);
        // 10 - 2 sold + 2 x 2 restocked; the 2 sold settled onto the fixture's 10 and 100
        QCOMPARE(goodsCounters(*db), QStringLiteral("12|0|0|12|110"));
        QCOMPARE(lease(*db), QStringLiteral("800|2026-05-30"));
    }

    // The server commits, the reply is lost: one ticket, one restock, one
    // renewal, one goods registration; a settlement repeated changes nothing more.
    void lostCommitRepliesStoreOnce()
    {
        PgServer server;
        QVERIFY(server.isRunning());
        auto direct = storeOn(server.settings());
        CommitDropProxy proxy(server.settings().port);
        QVERIFY(proxy.isListening());
        PostgresDb db(proxy.settings(server.settings()));

        proxy.dropNextCommitReply();
        const SaleRules::Posted p = SaleRules::post(db, oneLine(QStringLiteral("pay-1")));
        QCOMPARE(proxy.dropped(), 1);
        QCOMPARE(p.outcome, SaleRules::Posted::Outcome::Stored);
        QVERIFY(p.earlier);
        QCOMPARE(count(*direct, QStringLiteral("SELECT count(*) FROM list WHERE list_id = %1").arg(p.number)), 1);

        proxy.dropNextCommitReply();
        const StockRules::Restock r{kGoods, 5, QDate(2026, 2, 1), QStringLiteral("op"), QStringLiteral("restock-1")};
        QCOMPARE(StockRules::restock(db, r).storage, 14.0);
        QCOMPARE(StockRules::restock(db, r).storage, 14.0); // tried again by hand: still once
        QCOMPARE(count(*direct, QStringLiteral("SELECT count(*) FROM buhuo")), 1);

        proxy.dropNextCommitReply();
        const LeaseRules::Renewal renewal{1001, QStringLiteral("100"), true, QDate(2026, 6, 30), QStringLiteral("renew-1")};
        QCOMPARE(LeaseRules::renewLease(db, renewal), LeaseRules::Result::Done);
        QCOMPARE(LeaseRules::renewLease(db, renewal), LeaseRules::Result::Done);
        QCOMPARE(lease(*direct), QStringLiteral("700|2026-06-30"));

        proxy.dropNextCommitReply();
        GoodsRules::Merchandise goods;
        goods.grid = 1001;
        goods.merchant = 3;
        goods.name = QStringLiteral("手帕");
        goods.price = Money::fromCents(300);
        goods.storage = 4;
        goods.identity = QStringLiteral("register-1");
        const GoodsRules::Registration registered = GoodsRules::registerMerchandise(db, goods);
        QCOMPARE(registered.outcome, GoodsRules::Outcome::Stored);
        QCOMPARE(GoodsRules::registerMerchandise(db, goods).id, registered.id);
        QCOMPARE(count(*direct, QStringLiteral("SELECT count(*) FROM merchandise WHERE \"name\" = '手帕'")), 1);

        // Settling empties the period's counters: a second run adds nothing.
        proxy.dropNextCommitReply();
        QVERIFY_THROWS_EXCEPTION(DbError, LeaseRules::settle(db, 1001));
        QCOMPARE(LeaseRules::settle(db, 1001), LeaseRules::Result::Done);
        QCOMPARE(goodsCounters(*direct), QStringLiteral("14|0|0|11|105"));
        QCOMPARE(proxy.dropped(), 5);
    }

    // At the till: the server cannot be reached after the lost reply, so the
    // payment is in doubt; paying again once it is back finds the ticket,
    // shows it paid under its number and prints it once.
    void theTillPaysOnceWhenTheReplyIsLost()
    {
        PgServer server;
        QVERIFY(server.isRunning());
        auto direct = storeOn(server.settings());
        CommitDropProxy proxy(server.settings().port);
        QVERIFY(proxy.isListening());
        TForm_DM dm(std::make_unique<PostgresDb>(proxy.settings(server.settings())));
        PdfFolderOutput receipts(m_folder.filePath(QStringLiteral("receipts")));
        Session::current().userName = QStringLiteral("cashier");
        FakeDialogs fake;
        TForm_sale form;
        QSignalSpy posted(&form, &TForm_sale::ticketPosted);
        form.show();
        auto* guider = W::find<QLineEdit>(&form, "Edit3");
        auto* grid = W::find<QTableWidget>(&form, "StringGrid1");
        auto* received = W::find<QLineEdit>(&form, "Edit2");
        auto* pay = W::find<QPushButton>(&form, "BitBtn5");
        W::enter(guider);
        W::type(form.focusWidget(), QStringLiteral("1001003"));
        W::enter(form.focusWidget());
        W::type(received, QStringLiteral("20"));

        proxy.dropNextCommitReply(true);
        fake.expect(K::EngineError, QStringLiteral("*"));
        pay->click();
        VERIFY_DIALOGS(fake);
        QVERIFY(fake.shown().last().text.contains(QStringLiteral("不能确定这次操作是否已经保存")));
        QCOMPARE(posted.count(), 0);
        QVERIFY(!grid->isEnabled()); // the lines stay as they were sent
        QCOMPARE(count(*direct, QStringLiteral("SELECT count(*) FROM list")), 4); // stored by the server all the same

        // While in doubt, nothing that was sent can change by keys: not the
        // method (F6 is WeChat), 组合's amounts, 收款 or the assistant.
        W::key(form.focusWidget(), Qt::Key_F6);
        W::key(form.focusWidget(), Qt::Key_F9);
        W::type(received, QStringLiteral("100"));
        W::type(guider, QStringLiteral("001"));
        QCOMPARE(received->text(), QStringLiteral("20"));
        QVERIFY(received->isReadOnly() && guider->isReadOnly());
        QVERIFY(!W::find<QGroupBox>(&form, "RadioGroup2")->isEnabled());
        QVERIFY(!W::find<QGroupBox>(&form, "GroupBoxSplit")->isVisible());
        QCOMPARE(form.focusWidget(), static_cast<QWidget*>(pay)); // Enter tries again

        proxy.acceptAgain();
        fake.expect(K::Info, QStringLiteral("销售成功！"));
        pay->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(count(*direct, QStringLiteral("SELECT count(*) FROM list")), 4);
        QCOMPARE(posted.count(), 1);
        QCOMPARE(receipts.jobs().size(), 1);
        // The receipt prints the payment the store holds.
        QCOMPARE(LeaseFixture::rows(*direct, QStringLiteral("SELECT method, amount_cents, change_cents FROM payment")),
                 QStringList{QStringLiteral("现金|2000|1000")});
        const QString receipt = PdfText::text(receipts.jobs().first().file);
        QVERIFY2(receipt.contains(QStringLiteral("收款:20.00元")) && receipt.contains(QStringLiteral("找零:10.00元"))
                     && !receipt.contains(QStringLiteral("支付方式")),
                 qPrintable(receipt));
        const qint64 number = count(*direct, QStringLiteral("SELECT max(list_id) FROM list"));
        QCOMPARE(posted.at(0).at(0).toLongLong(), number);
        QCOMPARE(W::find<QLineEdit>(&form, "Edit1")->text().toLongLong(), number);
        QCOMPARE(goodsCounters(*direct).section(QLatin1Char('|'), 0, 0), QStringLiteral("9"));
    }
};

TESSELLA_TEST_MAIN(TestLostReply)
#include "tst_lostreply.moc"
