/*
 * Sends receipts through a real print queue and watches the folder where the queue leaves its
 * PDFs. Each test notes the files already there, prints, and then waits for new pages of receipt
 * width, so other output in the same folder does not count. The environment names queue and
 * folder, and without them the tests are skipped. Page count and width are checked on the arrived
 * files, while the text is read from a second PDF that QueueAndCopy keeps of the same job.
 */
#include "cashier/receipt.h"
#include "cashier/tform_printersetting.h"
#include "cashier/tform_sale.h"
#include "data/printersettings.h"
#include "data/programfolder.h"
#include "data/session.h"
#include "lists/report.h"
#include "support/fakedialogs.h"
#include "support/pdffolderoutput.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTemporaryDir>

// Receipts sent to a real print queue: the cups-pdf queue of the scheduler
// that scripts/test.sh starts. cups-pdf writes its PDFs with Type 3 fonts,
// so the text is read from Qt's own PDF of the same job.
namespace {
using K = Dialogs::Kind;

QString queue() { return qEnvironmentVariable("TESSELLA_TEST_CUPS_QUEUE"); }
QString arrivals() { return qEnvironmentVariable("TESSELLA_TEST_CUPS_PDF_DIR"); }

// Gives bare file names, which is also the form in which awaitReceipts() compares them with the
// earlier list.
QStringList pdfsIn(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
}

// The receipts (58 mm wide) that arrive after `before`, once `count` are
// there and readable. Other PDFs (another test run's) are left out and
// listed in *others.
QStringList awaitReceipts(const QStringList& before, int count, QStringList* others)
{
    QStringList arrived;
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        // Both lists are built anew in each round, because a file that was still being written in
        // the last one may be readable now.
        arrived.clear();
        others->clear();
        for (const QString& f : pdfsIn(arrivals())) {
            const QString path = QDir(arrivals()).filePath(f);
            // A page count of zero or less means the file cannot be read yet; it is skipped and
            // tried again in the next round.
            if (before.contains(f) || PdfText::pages(path) <= 0)
                continue;
            const QSizeF mm = PdfText::pageSizeMm(path);
            if (qAbs(mm.width() - 58) < 1)
                arrived << path;
            else
                *others << QStringLiteral("%1 (%2 x %3 mm)").arg(f).arg(mm.width()).arg(mm.height());
        }
        // Stops as soon as enough have arrived. When the 60 seconds run out the list is returned
        // short, so callers have to check its size.
        if (arrived.size() >= count)
            break;
        // Waits with the event loop running, so the application stays alive between two looks at
        // the folder.
        QTest::qWait(200);
    }
    return arrived;
}

// Prints to the real service and keeps Qt's own PDF of every job as well.
class QueueAndCopy : public PdfFolderOutput {
public:
    using PdfFolderOutput::PdfFolderOutput;
    // The copy is made only after the real print succeeded, so jobs() counts what the queue
    // accepted, and an error text comes from the step that failed.
    bool print(const Report& report, const QString& printer, QString* error) override
    {
        return QtReportOutput().print(report, printer, error) && PdfFolderOutput::print(report, printer, error);
    }
};

// Goods without a discount: the subtotal is computed with the factor 1.
SaleRules::Line line(qint64 id, const QString& name, double price, double amount)
{
    SaleRules::Line l;
    l.merchandiseId = id;
    l.name = name;
    l.price = price;
    l.amount = amount;
    l.subtotal = lineSubtotal(price, amount, 1);
    return l;
}
} // namespace

class TestReceiptQueue : public QObject {
    Q_OBJECT
    QTemporaryDir m_folder;

private slots:
    void initTestCase()
    {
        // A skip here, before the first test, skips the whole class, so a machine without the
        // queue does not report failures.
        if (queue().isEmpty() || arrivals().isEmpty())
            QSKIP("No print scheduler of the tests (scripts/test.sh starts one when it can)");
        QVERIFY2(QPrinterInfo::availablePrinterNames().contains(queue()), qPrintable(queue()));
        ProgramFolder::set(m_folder.path());
    }
    void init() { QFile::remove(PrinterSettings::file()); }

    void arrivesAsOnePage()
    {
        PrinterSettings s;
        s.printer = queue();
        s.corp = QStringLiteral("小店");
        QVERIFY(s.write());
        // Taken before printing; a file that arrived between print and listing would otherwise be
        // taken for an old one and waited for in vain.
        const QStringList before = pdfsIn(arrivals());
        Receipt::Ticket t{2612150001, {line(1001001, QStringLiteral("牙刷"), 12.5, 2), line(1001002, QStringLiteral("毛巾"), 7.5, 1)},
                          Money::fromCents(5000), QStringLiteral("cashier")};
        QCOMPARE(Receipt::print(t), QString());
        QStringList others;
        const QStringList arrived = awaitReceipts(before, 1, &others);
        QVERIFY2(arrived.size() == 1, qPrintable(others.join(QLatin1Char(','))));
        QCOMPARE(PdfText::pages(arrived[0]), 1);
        QFile::remove(arrived[0]);
    }

    // As a new user: the printer, the shop and the paper in 打印设置, then a
    // ticket paid in the automatic mode, then a copy by 打印清单.
    void newUserTrial()
    {
        TestStore store;
        Db& db = store.db();
        db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", \"unit\", price, storage, sale, \"sum\", discount) VALUES"
                               " (1001001, '牙刷', '支', 12.5, 10, 0, 0, 0.8), (1001002, '毛巾', '条', 7.5, 5, 0, 0, 1)"));
        Session::current().userName = QStringLiteral("cashier");
        // Has to exist before the payment, which prints at once.
        QueueAndCopy out(m_folder.filePath(QStringLiteral("copies")));
        FakeDialogs fake;

        TForm_printersetting settings;
        settings.show();
        auto* printers = W::find<QComboBox>(&settings, "ComboBox1");
        printers->setCurrentIndex(printers->findText(queue()));
        // Edit1 and Edit2 carry the 2 and 3 that the length check at the end adds to the page.
        const std::pair<const char*, const char*> typed[] = {{"Edit7", "58"}, {"Edit1", "2"}, {"Edit2", "3"}, {"Edit3", "1"},
                                                             {"Edit4", "1"}, {"Edit5", "小店"}, {"Edit6", "010-1234"}};
        for (const auto& [box, text] : typed)
            W::type(W::find<QLineEdit>(&settings, box), QString::fromUtf8(text));
        W::find<QPushButton>(&settings, "Button1")->click();
        W::find<QPushButton>(&settings, "Button4")->click();
        // Proves that the form stored the queue; otherwise the receipt would go elsewhere and the
        // wait below would just time out.
        QCOMPARE(PrinterSettings::read().printer, queue());

        const QStringList before = pdfsIn(arrivals());
        TForm_sale sale;
        sale.show();
        W::enter(W::find<QLineEdit>(&sale, "Edit3"));
        for (const char* code : {"1001001", "1001002"}) {
            W::type(sale.focusWidget(), QString::fromLatin1(code));
            W::enter(sale.focusWidget());
        }
        W::type(W::find<QLineEdit>(&sale, "Edit2"), QStringLiteral("20"));
        fake.expect(K::Info, QStringLiteral("销售成功！"));
        W::find<QPushButton>(&sale, "BitBtn5")->click();
        VERIFY_DIALOGS(fake);
        QStringList others;
        // The first receipt is awaited before the copy is asked for, so the payment alone must
        // have printed it.
        QVERIFY2(awaitReceipts(before, 1, &others).size() == 1, qPrintable(others.join(QLatin1Char(','))));
        W::find<QPushButton>(&sale, "BitBtn3")->click();
        VERIFY_DIALOGS(fake);
        // Uses the same earlier list again, so the first receipt, still in the folder, counts as
        // one of the two.
        const QStringList arrived = awaitReceipts(before, 2, &others);
        QVERIFY2(arrived.size() == 2, qPrintable(others.join(QLatin1Char(','))));
        for (const QString& f : arrived) {
            QCOMPARE(PdfText::pages(f), 1);
            QFile::remove(f);
        }

        QCOMPARE(out.jobs().size(), 2);
        const QString text = PdfText::text(out.jobs().at(0).file);
        // 12.5 x 0.8 = 10.00 and 7.50 make 17.50, and 20.00 received leaves 2.50.
        for (const char* shown : {"小店购物小票", "牙刷", "毛巾", "10.00", "7.50", "合计:17.50元", "收款:20.00元", "找零:2.50元",
                                  "收款员:cashier", "电话:010-1234"})
            QVERIFY2(text.contains(QString::fromUtf8(shown)), qPrintable(QString::fromUtf8(shown) + QStringLiteral("\n") + text));
        QCOMPARE(PdfText::text(out.jobs().at(1).file), text);
        const QSizeF mm = PdfText::pageSizeMm(out.jobs().at(0).file);
        // Two goods and one line more make 3 x 4 mm, plus 20 and the margins 2 and 3: 37 mm.
        QVERIFY2(qAbs(mm.width() - 58) <= 0.5 && qAbs(mm.height() - (2 + 3 * 4 + 20 + 3)) <= 0.5,
                 qPrintable(QStringLiteral("%1 x %2 mm").arg(mm.width()).arg(mm.height())));
    }
};

TESSELLA_TEST_MAIN(TestReceiptQueue)
#include "tst_receiptqueue.moc"
