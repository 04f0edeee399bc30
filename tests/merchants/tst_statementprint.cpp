// tessella-test: both-backends
#include "cashier/salerules.h"
#include "data/identifiers.h"
#include "mail/message.h"
#include "mail/mailjob.h"
#include "merchants/statementmail.h"
#include "merchants/statementprint.h"
#include "support/pdffolderoutput.h"
#include "support/smtptestserver.h"
#include "support/statementfixture.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace StatementFixture;

namespace {
// Drops all white space, so that a phrase is found even where the page text spaces or wraps it. A
// phrase that may hold blanks itself has to be squeezed as well before the search.
QString squeezed(QString s) { return s.remove(QRegularExpression(QStringLiteral("\\s+"))); }

// The PDF's text line that holds the ticket and goods of `l`.
QString lineOf(const QString& text, const Statement::Line& l)
{
    // The ticket alone is not enough, as one ticket can hold several goods. The first row with
    // both numbers is taken.
    for (const QString& row : text.split(QLatin1Char('\n')))
        if (row.contains(Ids::ticketText(l.ticket)) && row.contains(QString::number(l.goods)))
            return row;
    // An empty row fails the caller's check for the goods name, so a line missing from the PDF is
    // reported there.
    return {};
}

// What a statement's PDF must hold: the merchant, the period, every line
// with its figures, each grid's subtotal and the totals.
void checkPdfText(const QString& text, const Statement::Sheet& s)
{
    // A check that fails in here returns from this helper alone; the calling slot is marked as
    // failed but goes on.
    QVERIFY2(text.contains(QStringLiteral("商家对账单")), qPrintable(text));
    QVERIFY(text.contains(s.name));
    QVERIFY(squeezed(text).contains(squeezed(Statement::periodText(s.from, s.to))));
    int lines = 0;
    for (const Statement::GridPart& g : s.grids)
        for (const Statement::Line& l : g.lines) {
            const QString row = lineOf(text, l);
            QVERIFY2(row.contains(l.goodsName) && row.contains(l.subtotal.text())
                         && row.contains(quantityText(l.quantity)),
                     qPrintable(row + QLatin1String(" / ") + text));
            ++lines;
        }
    // Without this, a sheet with no lines would pass the loop with nothing compared.
    QVERIFY(lines > 0);
    // The caption must appear once per grid of the sheet, so a sheet with two grids needs it
    // exactly twice.
    QCOMPARE(text.count(QStringLiteral("铺位小计")), int(s.grids.size()));
    const QString flat = squeezed(text);
    // With the blanks gone, caption and figure stand side by side, so this also proves that the
    // amount belongs to this caption and not to another total.
    QVERIFY2(flat.contains(QStringLiteral("销售总额") + s.amount.text()), qPrintable(flat));
    QVERIFY(flat.contains(QStringLiteral("销售总量") + quantityText(s.quantity)));
    QVERIFY(flat.contains(QStringLiteral("已结帐款") + s.settled.text()));
    QVERIFY(flat.contains(QStringLiteral("未结帐款") + s.unsettled.text()));
}

// Fills the job in memory, with no ini or password file. Port and certificate come from the
// server, which must therefore be running, and StartTls has to match the mode the server was
// created with.
MailJob jobFor(const SmtpTestServer& server)
{
    MailJob job;
    job.settings.id = QStringLiteral("shop@example.com");
    job.settings.smtp = QStringLiteral("127.0.0.1");
    job.settings.security = MailSecurity::StartTls;
    job.settings.port = QString::number(server.port());
    job.settings.cafile = server.certificate();
    job.password = QStringLiteral("secret");
    job.shopName = QStringLiteral("阳光格子铺");
    return job;
}

// Statement::mail takes the PDF as bytes, not as a path, so the file just written is read back
// whole.
QByteArray fileBytes(const QString& name)
{
    QFile f(name);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
} // namespace

class TestStatementPrint : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void pdfHoldsEveryLineAndTheTotals()
    {
        TestStore store;
        Db& db = store.db();
        history(db);
        const Statement::Sheet s = *Statement::load(db, 3, kJan30, kFeb3);
        const QString file = m_dir.filePath(QStringLiteral("statement.pdf"));
        QString error;
        QVERIFY2(Statement::writePdf(s, file, &error), qPrintable(error));
        const QString text = PdfText::text(file);
        checkPdfText(text, s);
        QVERIFY(!text.contains(Statement::noSalesText()));
        // The lease is printed with its own period, January to June, not that of the sheet, and
        // the rent of 250.5 gets two decimals.
        QVERIFY(squeezed(text).contains(QStringLiteral("铺位1002") + squeezed(Statement::periodText(QDate(2026, 1, 1), QDate(2026, 6, 30)))
                                        + QStringLiteral("租金250.50元未付")));
    }

    void periodWithoutSalesSaysSo()
    {
        TestStore store;
        Db& db = store.db();
        history(db);
        // March has no sales, so checkPdfText, which demands at least one line, cannot be used
        // here; the note and the zero total are checked instead.
        const Statement::Sheet s = *Statement::load(db, 3, QDate(2026, 3, 1), QDate(2026, 3, 31));
        const QString file = m_dir.filePath(QStringLiteral("empty.pdf"));
        QVERIFY(Statement::writePdf(s, file, nullptr));
        const QString text = PdfText::text(file);
        QVERIFY2(text.contains(Statement::noSalesText()), qPrintable(text));
        QVERIFY(squeezed(text).contains(QStringLiteral("销售总额0.00")));
    }

    void mailedStatementArrivesWithItsPdf()
    {
        SmtpTestServer server(QStringLiteral("starttls"));
        QVERIFY(server.ready());
        TestStore store;
        Db& db = store.db();
        history(db);
        const Statement::Sheet s = *Statement::load(db, 3, kFeb1, kFeb3);
        const QString file = m_dir.filePath(QStringLiteral("mail.pdf"));
        QVERIFY(Statement::writePdf(s, file, nullptr));

        const MailOutcome o = Statement::mail(s, fileBytes(file), jobFor(server));
        QVERIFY2(o.kind == MailOutcome::Sent, qPrintable(o.error));
        QCOMPARE(server.messages().size(), 1);
        const QJsonObject m = server.messages().first();
        // The address comes from the merchant's data on the sheet; the job names only the sender.
        QCOMPARE(m.value(QStringLiteral("to")).toArray().first().toString(), QStringLiteral("zhang@example.com"));
        const QString subject = m.value(QStringLiteral("subject")).toString();
        QVERIFY2(subject.contains(QStringLiteral("阳光格子铺")) && subject.contains(QStringLiteral("2026-02-01"))
                     && subject.contains(QStringLiteral("2026-02-03")),
                 qPrintable(subject));
        QVERIFY(m.value(QStringLiteral("body")).toString().contains(s.amount.text()));
        const QJsonArray attachments = m.value(QStringLiteral("attachments")).toArray();
        QCOMPARE(attachments.size(), 1);
        const QJsonObject a = attachments.first().toObject();
        QCOMPARE(a.value(QStringLiteral("content_type")).toString(), QStringLiteral("application/pdf"));
        // The name is made of the merchant's number padded to five digits and both dates as
        // yyyyMMdd: merchant 3, 1 to 3 February 2026.
        QCOMPARE(a.value(QStringLiteral("filename")).toString(), QStringLiteral("statement-00003-20260201-20260203.pdf"));
        // The attachment as received goes through the same checks as a PDF written to disk, which
        // shows that it survived the mail intact.
        checkPdfText(PdfText::text(a.value(QStringLiteral("file")).toString()), s);
    }

    void merchantWithoutAddressIsRefused()
    {
        SmtpTestServer server(QStringLiteral("starttls"));
        QVERIFY(server.ready());
        TestStore store;
        Db& db = store.db();
        history(db);
        const Statement::Sheet s = *Statement::load(db, 7, kJan30, kFeb3);
        // A stub is enough for the PDF, since the job must be refused before anything is sent.
        const MailOutcome o = Statement::mail(s, "%PDF", jobFor(server));
        // Cast to int so that a failed comparison prints both values.
        QCOMPARE(int(o.kind), int(MailOutcome::NoAddress));
        QCOMPARE(outcomeText(o), QStringLiteral("李四没有留下邮箱地址,请索取！"));
        // The server was ready and the settings valid, so the missing address is the sole reason
        // that nothing arrived.
        QCOMPARE(server.messages().size(), 0);
    }
};

TESSELLA_TEST_MAIN(TestStatementPrint)
#include "tst_statementprint.moc"
