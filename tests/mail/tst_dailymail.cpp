// tessella-test: both-backends
#include "cashier/salerules.h"
#include "data/identifiers.h"
#include "data/money.h"
#include "mail/dailymail.h"
#include "support/smtptestserver.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include <QJsonArray>
#include <QTest>

namespace {
// A ticket number is the day's number times 10000 plus a counter. 15 January 2009 is 9 * 10000 + 1
// * 100 + 15 = 90115, so its first ticket is 901150001.
const QDate kDay(2009, 1, 15); // tickets 901150001..., an old day given by date

// Merchant 1 sells from two grids and takes one thing back; merchant 2's name
// holds a line break and "Bcc:"; merchant 3 sells nothing that day; merchant
// 4 gave a forged address; goods 3001001 belong to nobody.
void fill(Db& db, const QString& address1 = QStringLiteral("zhang@example.com"))
{
    // The name and the addresses are bound as parameters, so their line breaks and signs arrive in
    // the store as plain data. address1 lets a test take merchant 1's address away.
    db.exec(QStringLiteral("INSERT INTO client (id, \"name\", email) VALUES (1, '张·三', ?), (2, ?, 'li@example.com'), "
                           "(3, '王五', 'wang@example.com'), (4, '赵六', ?)"),
            {address1, QStringLiteral("李四\r\nBcc: spy@x.cn"), QStringLiteral("x@example.com>\r\nRCPT TO:<spy@example.com")});
    // The first four digits of a goods number are the grid it lies in: 1002001 is in grid 1002.
    // The goods are inserted out of order, so a correct order in the mail must come from sorting.
    db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", price) VALUES (1002001, '毛巾', 7.5), (1001002, '牙刷', 2), "
                           "(1001001, '杯子€', 3), (2001001, '钢笔', 25), (3001001, '无主', 1), (4001001, '书', 9)"));
    // Ownership is held only here. Goods 3001001 are left out, and merchant 3 gets no goods.
    db.exec(QStringLiteral("INSERT INTO ss (client_id, merchandise_id) VALUES (1, 1002001), (1, 1001002), (1, 1001001), "
                           "(2, 2001001), (4, 4001001)"));
    const QString ins = QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id, amount, discount) VALUES (?, ?, ?, ?, 1)");
    // Tickets 901150003 and 901150004 each mix goods of different owners, so lines must be split
    // by goods and not by ticket. Merchant 1 has five lines: 2 + 0.1 + 0.2 + 3 - 1 = 4.3. The last
    // row belongs to the day before, and its 7 pens must not reach merchant 2.
    const QList<QVariantList> rows{
        {qint64(901150001), 1, 1002001, 2.0}, {qint64(901150001), 2, 1001002, 0.1},  {qint64(901150002), 1, 1001002, 0.2},
        {qint64(901150002), 2, 1001001, 3.0}, {qint64(901150003), 1, 1001001, -1.0}, {qint64(901150003), 2, 2001001, 1.5},
        {qint64(901150004), 1, 3001001, 5.0}, {qint64(901150004), 2, 4001001, 1.0},  {qint64(901140001), 1, 2001001, 7.0},
    };
    for (const QVariantList& r : rows)
        db.exec(ins, r);
}

// Builds a job that can succeed: it points to the local server and names that server's own
// certificate as the one to trust. Tests of failures start from it and spoil one thing, such as
// the password, the certificate or the port.
MailJob jobFor(const SmtpTestServer& server, MailSecurity security, const QString& password = QStringLiteral("secret"))
{
    MailJob job;
    job.settings.id = QStringLiteral("shop@example.com");
    job.settings.smtp = QStringLiteral("127.0.0.1");
    job.settings.security = security;
    job.settings.port = QString::number(server.port());
    job.settings.cafile = server.certificate();
    job.password = password;
    job.shopName = QStringLiteral("格子铺·旗舰店");
    return job;
}

QStringList bodyLines(const QJsonObject& m)
{
    // Mail lines end in CR LF, so the split leaves one empty piece after the last line. Only that
    // one is removed; a further blank line would stay and fail the comparison.
    QStringList lines = m.value(QLatin1String("body")).toString().split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Sum of the quantities of a body's lines, in cents.
qint64 bodyCents(const QStringList& lines)
{
    qint64 cents = 0;
    // The first line is the heading. The quantity is the last word of a line, so a blank inside a
    // goods name does no harm: " 1001 牙刷 0.1" adds 10 cents. Whole cents keep the sum free of the
    // rounding noise of 0.1 + 0.2.
    for (const QString& l : lines.mid(1))
        cents += Money::parse(l.split(QLatin1Char(' ')).last()).cents();
    return cents;
}

// The same total as bodyCents, but taken from the tables without loadDay, so the two can check
// each other. The integer division by 10000 cuts the counter off the ticket number and leaves the
// day. For merchant 1 after fill both give 430.
qint64 storedCents(Db& db, int merchant)
{
    return Money::fromDouble(db.query(QStringLiteral("SELECT sum(l.amount) FROM list l, ss WHERE ss.merchandise_id = "
                                                     "l.merchandise_id AND ss.client_id = ? AND l.list_id / 10000 = 90115"),
                                      {merchant})
                                 .scalar()
                                 .toDouble())
        .cents();
}

// Forwards a run's statements to a real connection and lets another
// terminal act in the middle of the run: `during` is called before each
// statement and again once a statement's first row has been read. Knows the
// outer transaction only (no savepoints).
class ConnectionWithPauses : public Db {
public:
    // The inner connection is held by reference and must outlive this object; the callback is kept
    // as its own copy.
    ConnectionWithPauses(Db& inner, std::function<void()> during) : m_inner(inner), m_during(std::move(during)) {}
    Engine engine() const override { return m_inner.engine(); }
    qint64 changedRows() const override { return m_inner.changedRows(); }
    QStringList tables() override { return m_inner.tables(); }
    QStringList columns(const QString& table) override { return m_inner.columns(table); }
    QString columnType(const QString& table, const QString& column) override
    {
        return m_inner.columnType(table, column);
    }

protected:
    // A statement without a sink returns no rows, so it gets the pause before it only. Otherwise
    // the rows pass through PauseAtFirstRow, which adds the second pause. That sink is a local
    // object, which is enough because forEachRow uses it only until it returns.
    void run(const QString& sql, const QVariantList& params, RowSink* sink) override
    {
        m_during();
        if (!sink) {
            m_inner.exec(sql, params);
            return;
        }
        PauseAtFirstRow paused(*sink, m_during);
        m_inner.forEachRow(sql, params, paused);
    }
    // The cursor comes straight from the inner connection, so rows read through it bring no
    // further pause.
    std::unique_ptr<RowCursor> cursor(const QString& sql, const QVariantList& params) override
    {
        m_during();
        return m_inner.openCursor(sql, params);
    }
    // Transactions go through the inner connection's own methods and not as raw text, so that it
    // keeps track of its state itself. Whatever starts with neither BEGIN nor COMMIT is taken for
    // a rollback, which is why a savepoint must not come this way. There is no pause here.
    void execRaw(const QString& sql) override
    {
        if (sql.startsWith(QLatin1String("BEGIN")))
            m_inner.begin();
        else if (sql.startsWith(QLatin1String("COMMIT")))
            m_inner.commit();
        else
            m_inner.rollback();
    }
    // The answer comes from the inner connection, the only one that really has a transaction.
    bool engineInTransaction() override { return m_inner.inTransaction(); }

private:
    // Passes every value on unchanged and only counts whether a row has ended yet. It borrows both
    // the sink and the callback, so it must not outlive the run() that made it.
    struct PauseAtFirstRow : RowSink {
        PauseAtFirstRow(RowSink& to, const std::function<void()>& during) : to(to), during(during) {}
        RowSink& to;
        const std::function<void()>& during;
        bool first = true;
        void start(const QStringList& columns) override { to.start(columns); }
        void null() override { to.null(); }
        void integer(qint64 v) override { to.integer(v); }
        void real(double v) override { to.real(v); }
        void text(const char* p, qsizetype n) override { to.text(p, n); }
        void date(qint64 jd) override { to.date(jd); }
        void dateTime(qint64 jd, int ms) override { to.dateTime(jd, ms); }
        void endRow() override
        {
            // The row is handed on complete before the other terminal acts, while the statement is
            // still open. The exchange clears the flag before the callback runs, so there is one
            // pause for each statement, and none when the result is empty.
            to.endRow();
            if (std::exchange(first, false))
                during();
        }
    };
    Db& m_inner;
    std::function<void()> m_during;
};

// Reduces the outcomes to their kinds in the same order, so one comparison checks both how many
// there are and how each merchant fared.
QList<MailOutcome::Kind> kinds(const std::vector<MailOutcome>& outcomes)
{
    QList<MailOutcome::Kind> k;
    for (const MailOutcome& o : outcomes)
        k.append(o.kind);
    return k;
}
} // namespace

// The tests fill a store, read one day with loadDay and, for the mail itself, hand the result to
// sendDailyMails with a job aimed at a local SMTP server. What the server recorded is then
// compared with the outcomes. Outcomes stand in the order of the merchants loaded, so with fill()
// index 0 is merchant 1, index 1 is merchant 2 and index 2 is merchant 4.
class TestDailyMail : public QObject {
    Q_OBJECT
private slots:
    void theDayHoldsOnlyItsOwnMerchantsLines()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        const std::vector<MerchantDay> days = loadDay(db, kDay);
        // Merchants 1, 2 and 4. Merchant 3 sold nothing and is left out instead of getting an
        // empty entry, and the goods without an owner add nobody.
        QCOMPARE(int(days.size()), 3);
        QCOMPARE(days[0].id, 1);
        QCOMPARE(int(days[0].lines.size()), 5);
        QCOMPARE(days[0].lines[0].grid, 1001); // grid first, then goods name
        QCOMPARE(days[2].id, 4);
        QCOMPARE(Ids::dateNumber(kDay), 90115);
        // Another terminal's query empties the snapshot; the lines read are kept.
        db.exec(QStringLiteral("DELETE FROM tempsaleinfo"));
        // One pen line, the 1.5 of this day; the 7 of the day before stay out.
        QCOMPARE(int(days[1].lines.size()), 1);
        // A day without tickets gives an empty list, which is no error.
        QVERIFY(loadDay(db, QDate(2009, 1, 16)).empty());
    }

    // An old store may hold a goods number twice, or give a goods two
    // owners: each line still reaches one merchant once, the smaller number,
    // under the smaller name.
    void aLineHeldTwiceIsMailedOnce()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        // The index has to go first, since the store would otherwise refuse the second row with
        // number 2001001.
        db.exec(QStringLiteral("DROP INDEX merchandise_id_key"));
        db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", price) VALUES (2001001, 'A钢笔', 25)"));
        // Goods 2001001 now have two names and two owners. A plain join would turn their single
        // line into four, two for each merchant.
        db.exec(QStringLiteral("INSERT INTO ss (client_id, merchandise_id) VALUES (1, 2001001)"));
        const std::vector<MerchantDay> days = loadDay(db, kDay);
        QCOMPARE(int(days.size()), 2); // merchant 2 lost his only goods to merchant 1
        QCOMPARE(days[0].id, 1);
        // His five lines and the pen line, once. It comes last because grid 2001 follows 1001 and
        // 1002.
        QCOMPARE(int(days[0].lines.size()), 6);
        QCOMPARE(days[0].lines[5].grid, 2001);
        QCOMPARE(days[0].lines[5].goods, QStringLiteral("A钢笔"));
        QCOMPARE(days[0].lines[5].amount, 1.5);
        QCOMPARE(days[1].id, 4);
    }

    // The run reads without holding the store: a till on another connection
    // posts its tickets at every step of it, none of them waiting for the run.
    void tillsPostWhileTheDayIsRead()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        // A stock of 100 leaves room for a sale at every pause, so a refusal can't come from
        // running out. The goods belong to merchant 3, who sells nothing on kDay: if these tickets
        // slipped into the day, a fourth merchant would appear.
        db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", price, storage, sale, \"sum\") "
                               "VALUES (3002001, '雨伞', 10, 100, 0, 0)"));
        db.exec(QStringLiteral("INSERT INTO ss (client_id, merchandise_id) VALUES (3, 3002001)"));
        // A second connection to the same store, so that locks held by the run would really stand
        // in the till's way.
        auto till = store.connectAgain();
        SaleRules::Ticket ticket;
        ticket.operatorName = QStringLiteral("收银员");
        ticket.lines << SaleRules::Line{3002001, QStringLiteral("雨伞"), QStringLiteral("把"), 10, 1, 1, Money::fromCents(1000)};
        QStringList failures;
        int posted = 0;
        // The callback runs on the same thread, inside the run's own reading. A post that had to
        // wait for the run could therefore not be let through by it; it would end in an error and
        // be listed in failures.
        ConnectionWithPauses run(db, [&] {
            // Errors are collected instead of thrown, since an exception from here would pass
            // through loadDay and hide which side failed.
            try {
                // Dated one day later, so the posts touch the tables being read but not the day
                // being loaded.
                const auto p = SaleRules::post(*till, ticket, QDateTime(kDay.addDays(1), QTime(10, 0)));
                if (p.outcome == SaleRules::Posted::Outcome::Stored)
                    ++posted;
                else
                    failures << QStringLiteral("refused: %1").arg(int(p.outcome));
            } catch (const DbError& e) {
                failures << e.text();
            }
        });

        const std::vector<MerchantDay> days = loadDay(run, kDay);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        QVERIFY(posted >= 3); // before each statement, and within the day's lines
        // Each ticket has one line, so the rows found must equal the posts reported as stored;
        // none may be lost or rolled back along with the run.
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM list WHERE merchandise_id = 3002001")).scalar().toInt(),
                 posted);
        QCOMPARE(int(days.size()), 3); // the next day's tickets are not the day's
        QCOMPARE(int(days[0].lines.size()), 5);
    }

    void eachMerchantGetsHisOwnMail_data()
    {
        // The mode sets how the server speaks and the security how the client does. The enum
        // travels as an int and is cast back in the test.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("security");
        QTest::newRow("STARTTLS") << "starttls" << int(MailSecurity::StartTls);
        QTest::newRow("SSL/TLS") << "tls" << int(MailSecurity::SslTls);
    }
    void eachMerchantGetsHisOwnMail()
    {
        QFETCH(QString, mode);
        QFETCH(int, security);
        TestStore store;
        Db& db = store.db();
        fill(db);
        SmtpTestServer server(mode);
        // Checked before the job is built, so a server that didn't start is reported as such and
        // not as a failed mail.
        QVERIFY(server.ready());
        QStringList statuses;
        const auto outcomes = sendDailyMails(loadDay(db, kDay), jobFor(server, MailSecurity(security)),
                                             {[&](const QString& s) { statuses << s; }, {}});
        // Merchant 4's forged address is refused before sending: the server below has two mails,
        // not three, and the bad address doesn't spoil the others.
        QCOMPARE(kinds(outcomes), (QList<MailOutcome::Kind>{MailOutcome::Sent, MailOutcome::Sent, MailOutcome::BadAddress}));
        QVERIFY(statuses.contains(QStringLiteral("给张·三发送邮件成功!")));

        const QList<QJsonObject> mails = server.messages();
        QCOMPARE(mails.size(), 2);
        const QJsonObject& zhang = mails[0];
        QCOMPARE(zhang.value("rcpt_tos").toArray(), QJsonArray{"zhang@example.com"});
        QCOMPARE(zhang.value("mail_from").toString(), QStringLiteral("shop@example.com"));
        QCOMPARE(zhang.value("subject").toString(), QStringLiteral("张·三: 您的商品销售记录"));
        QCOMPARE(zhang.value("from_name").toString(), QStringLiteral("格子铺·旗舰店"));
        QCOMPARE(zhang.value("from_addr").toString(), QStringLiteral("shop@example.com"));
        QCOMPARE(zhang.value("charset").toString(), QStringLiteral("utf-8"));
        QCOMPARE(zhang.value("cte").toString(), QStringLiteral("base64"));
        QVERIFY(zhang.value("has_date").toBool() && zhang.value("has_id").toBool());
        const QStringList lines = bodyLines(zhang);
        // Grids go upwards, then goods names; lines of the same goods keep the order of their
        // tickets. So the cup's 3 from ticket 2 comes before the -1 returned on ticket 3, and 0.1
        // before 0.2. Each sale keeps its own line, and 2.0 is written as 2.
        QCOMPARE(lines, (QStringList{" 铺位编号 商品名称 数量", " 1001 杯子€ 3", " 1001 杯子€ -1", " 1001 牙刷 0.1",
                                     " 1001 牙刷 0.2", " 1002 毛巾 2"}));
        QCOMPARE(bodyCents(lines), storedCents(db, 1));

        // The name's line break became a blank: no header of its own, no copy.
        const QJsonObject& li = mails[1];
        QCOMPARE(li.value("rcpt_tos").toArray(), QJsonArray{"li@example.com"});
        // Carriage return and line feed each became a blank, hence the two blanks before "Bcc".
        // The text stays visible in the subject but can't begin a header line.
        QCOMPARE(li.value("subject").toString(), QStringLiteral("李四  Bcc: spy@x.cn: 您的商品销售记录"));
        QVERIFY(!li.value("headers").toArray().contains(QJsonValue("Bcc")));
        QCOMPARE(bodyLines(li), (QStringList{" 铺位编号 商品名称 数量", " 2001 钢笔 1.5"}));
    }

    void failuresAreNeverSuccess_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("security");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<bool>("loginReached");
        QTest::addColumn<QString>("reply"); // the server's refusal in the reason, when it gave one
        // 535 is SMTP's reply for a refused login. This is the one case in which the client gets
        // as far as logging in.
        QTest::newRow("wrong password") << "starttls" << int(MailSecurity::StartTls) << "wrong" << true << true << "535";
        QTest::newRow("untrusted certificate") << "tls" << int(MailSecurity::SslTls) << "secret" << false << false << "";
        // The server offers no STARTTLS while the job demands it. The client has to give up
        // instead of going on unencrypted, so no login may arrive.
        QTest::newRow("no STARTTLS") << "plain" << int(MailSecurity::StartTls) << "secret" << true << false << "";
    }
    void failuresAreNeverSuccess()
    {
        QFETCH(QString, mode);
        QFETCH(int, security);
        QFETCH(QString, password);
        QFETCH(bool, trusted);
        QFETCH(bool, loginReached);
        QFETCH(QString, reply);
        TestStore store;
        fill(store.db());
        SmtpTestServer server(mode);
        QVERIFY(server.ready());
        MailJob job = jobFor(server, MailSecurity(security), password);
        // Without the server's certificate in the job there is nothing that vouches for it, so the
        // TLS handshake has to fail.
        if (!trusted)
            job.settings.cafile.clear();
        const auto outcomes = sendDailyMails(loadDay(store.db(), kDay), job);
        // Both good addresses fail with the connection, while merchant 4 is still reported for his
        // address: that check doesn't depend on the server.
        QCOMPARE(kinds(outcomes), (QList<MailOutcome::Kind>{MailOutcome::Failed, MailOutcome::Failed, MailOutcome::BadAddress}));
        QVERIFY(!outcomes[0].error.isEmpty());
        QVERIFY2(outcomes[0].error.contains(reply), qPrintable(outcomes[0].error));
        QVERIFY(server.messages().isEmpty());
        // Beyond the failed outcome, this shows whether the password was ever offered to the
        // server.
        QCOMPARE(!server.logins().isEmpty(), loginReached);
    }

    void nothingListeningFails()
    {
        TestStore store;
        fill(store.db());
        int port = 0;
        {
            // Started only to learn a port number. The server is gone at the end of the block, so
            // its port is no longer served.
            SmtpTestServer gone(QStringLiteral("tls"));
            port = gone.port();
        }
        // This second server is there for its certificate; the job made from it is complete except
        // for the port, which is then replaced.
        SmtpTestServer server(QStringLiteral("tls"));
        MailJob job = jobFor(server, MailSecurity::SslTls);
        job.settings.port = QString::number(port);
        const auto outcomes = sendDailyMails(loadDay(store.db(), kDay), job);
        QCOMPARE(outcomes[0].kind, MailOutcome::Failed);
        QCOMPARE(outcomes[1].kind, MailOutcome::Failed);
    }

    void aRefusedRecipientDoesNotStopTheOthers()
    {
        TestStore store;
        fill(store.db());
        // The second argument lists the recipients the server turns down.
        SmtpTestServer server(QStringLiteral("starttls"), {QStringLiteral("zhang@example.com")});
        QVERIFY(server.ready());
        const auto outcomes = sendDailyMails(loadDay(store.db(), kDay), jobFor(server, MailSecurity::StartTls));
        QCOMPARE(outcomes[0].kind, MailOutcome::Failed);
        // 550 is the server's reply to the refused recipient, and it has to reach the reason shown
        // to the user.
        QVERIFY2(outcomes[0].error.contains(QLatin1String("550")), qPrintable(outcomes[0].error));
        // The refusal concerns one mail only; the next merchant's mail must still go out.
        QCOMPARE(outcomes[1].kind, MailOutcome::Sent);
        QCOMPARE(server.messages().size(), 1);
        QCOMPARE(server.messages()[0].value("rcpt_tos").toArray(), QJsonArray{"li@example.com"});
    }

    void aMerchantWithoutAddressIsToldAndSkipped()
    {
        TestStore store;
        // A null string takes the place of merchant 1's address. A missing address is reported as
        // NoAddress, apart from the BadAddress of merchant 4, and neither one stops the mail to
        // merchant 2.
        fill(store.db(), QString());
        SmtpTestServer server(QStringLiteral("tls"));
        QVERIFY(server.ready());
        const auto outcomes = sendDailyMails(loadDay(store.db(), kDay), jobFor(server, MailSecurity::SslTls));
        QCOMPARE(kinds(outcomes), (QList<MailOutcome::Kind>{MailOutcome::NoAddress, MailOutcome::Sent, MailOutcome::BadAddress}));
        QCOMPARE(server.messages().size(), 1);
    }
};

TESSELLA_TEST_MAIN(TestDailyMail)
#include "tst_dailymail.moc"
