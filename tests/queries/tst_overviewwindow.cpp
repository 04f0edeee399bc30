// tessella-test: both-backends
#include "app/tform_main.h"
#include "data/session.h"
#include "data/tform_dm.h"
#include "queries/overview.h"
#include "lists/reporttext.h"
#include "queries/tform_overview.h"
#include "support/fakedialogs.h"
#include "support/pdffolderoutput.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QAccessible>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QValueAxis>

namespace {

// The 30 days ending here are exactly 1 to 30 September, which makes the first and last chart
// categories easy to state.
const QDate kDay(2024, 9, 30);

// Two merchants selling in September 2024, with a return on the 30th.
void fill(Db& db)
{
    db.exec(QStringLiteral("INSERT INTO client (id, \"name\") VALUES (1, '甲商家'), (2, '乙商家')"));
    // Goods 101 have 1 in stock against a threshold of 2 and goods 201 have 9 against 1, so the
    // restock count is 1.
    db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", price, storage, alarm) VALUES "
                           "(101, '茶杯', 15, 1, 2), (201, '围巾', 19.99, 9, 1)"));
    db.exec(QStringLiteral("INSERT INTO ss (client_id, merchandise_id) VALUES (1, 101), (2, 201)"));
    db.exec(QStringLiteral("INSERT INTO gm (grid_id, merchandise_id) VALUES (1001, 101), (2001, 201)"));
    const struct {
        qint64 ticket;
        int order;
        qint64 goods;
        double amount, discount, price;
    } lines[] = {{2409010001, 1, 101, 2, 1, 15}, {2409300001, 1, 201, 3, 0.9, 19.99},
                 {2409300001, 2, 101, 1, 1, 15}, {2409300002, 1, 101, -1, 1, 15}};
    // Every line gets the same timestamp, even that of ticket 2409010001. The day figures still
    // expect only the three lines of the 30th, because the ticket number decides the day.
    for (const auto& l : lines)
        db.exec(QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id, amount, discount, \"date\", "
                               "\"operator\", price) VALUES (?, ?, ?, ?, ?, ?, 'admin', ?)"),
                {l.ticket, l.order, l.goods, l.amount, l.discount, QDateTime(kDay, QTime(10, 0)), l.price});
}

// Gives the labels along the horizontal axis, or an empty list when the chart has no such axis.
// The cast is unchecked, so it holds only while that axis is a QBarCategoryAxis.
QStringList categories(QChartView* view)
{
    const auto axes = view->chart()->axes(Qt::Horizontal);
    return axes.isEmpty() ? QStringList() : static_cast<QBarCategoryAxis*>(axes.first())->categories();
}

// form is declared first because the pointers after it are looked up among its children while the
// struct is being initialised.
struct Window {
    TForm_overview form;
    QDateEdit* picker = W::find<QDateEdit>(&form, "DateTimePicker1");
    QChartView* days = W::find<QChartView>(&form, "Chart_days");
    QChartView* merchants = W::find<QChartView>(&form, "Chart_merchants");

    explicit Window(const QDate& day)
    {
        form.show();
        // Choosing the day in the picker makes the form load that day's figures, so the tests
        // don't depend on the current date.
        picker->setDate(day);
    }
    QString text(const char* name) { return W::find<QLineEdit>(&form, name)->text(); }
};

} // namespace

class TestOverviewWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Session::current().userName = QStringLiteral("admin"); }

    void showsTheDayWithChineseCharts()
    {
        TestStore store;
        fill(store.db());
        Window w(kDay);
        QCOMPARE(w.picker->date(), kDay);
        const Overview::DayFigures f = Overview::dayFigures(store.db(), kDay);
        // Tickets 2409300001 and 2409300002 carry three lines between them; the return counts as a
        // ticket and a line too.
        QCOMPARE(w.text("Edit_tickets"), QStringLiteral("2"));
        QCOMPARE(w.text("Edit_lines"), QStringLiteral("3"));
        // 19.99 * 3 * 0.9 = 53.973, rounded to 53.97 before the 15.00 is added. The return isn't
        // taken off here but shown as a positive amount of its own.
        QCOMPARE(w.text("Edit_sold"), QStringLiteral("68.97")); // 53.97 + 15.00
        QCOMPARE(w.text("Edit_returned"), QStringLiteral("15.00"));
        QCOMPARE(w.text("Edit_net"), f.net().text());
        QCOMPARE(W::find<QPushButton>(&w.form, "Button_restock")->text(), QStringLiteral("补货提示: 1"));
        // A screen reader hears each count too, not the bare caption.
        for (const char* name : {"Button_expiry", "Button_restock", "Button_vacant"}) {
            QPushButton* b = W::find<QPushButton>(&w.form, name);
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
            QVERIFY(a);
            QCOMPARE(a->text(QAccessible::Name), b->text());
        }

        const QStringList days = categories(w.days);
        QCOMPARE(days.size(), 30);
        QCOMPARE(days.first(), QStringLiteral("9月1日"));
        QCOMPARE(days.last(), QStringLiteral("9月30日"));
        // Merchants are ordered by their net for the month: 2 has 53.97, while 1 has 30.00 + 15.00
        // - 15.00 = 30.00. The number in brackets is the merchant's.
        QCOMPARE(categories(w.merchants), (QStringList{QStringLiteral("乙商家(2)"), QStringLiteral("甲商家(1)")}));
        for (QChartView* v : {w.days, w.merchants}) {
            QVERIFY(!v->chart()->title().isEmpty());
            auto* y = static_cast<QValueAxis*>(v->chart()->axes(Qt::Vertical).first());
            QCOMPARE(y->titleText(), QStringLiteral("金额(元)"));
            // QFontInfo reports the font really used after substitution, where QFont would only
            // repeat the one asked for. The check therefore fails when the font isn't available.
            QCOMPARE(QFontInfo(y->titleFont()).family(), ReportFontFamily);
            QCOMPARE(QFontInfo(v->chart()->axes(Qt::Horizontal).first()->labelsFont()).family(), ReportFontFamily);
        }

        // The screenshot shows both charts drawn, not blank views.
        const QImage shot(W::screenshot(&w.form, QStringLiteral("overview")));
        QVERIFY(!shot.isNull());
        for (QChartView* v : {w.days, w.merchants}) {
            // Samples every third pixel in both directions. A blank view has only a few colours,
            // whereas drawn bars and smoothed text give far more than 20.
            const QImage chart = v->grab().toImage();
            QSet<QRgb> colours;
            for (int y = 0; y < chart.height(); y += 3)
                for (int x = 0; x < chart.width(); x += 3)
                    colours.insert(chart.pixel(x, y));
            QVERIFY2(colours.size() > 20, qPrintable(v->objectName()));
        }

        // Another day: a day without sales shows zeros and the month's merchants still.
        w.picker->setDate(QDate(2024, 9, 29));
        QCOMPARE(w.text("Edit_net"), QStringLiteral("0.00"));
        QCOMPARE(categories(w.days).last(), QStringLiteral("9月29日"));
        // Merchant 2 sold only on the 30th, after the chosen day, and is still listed because the
        // ranking covers the whole month.
        QCOMPARE(categories(w.merchants).size(), 2);
    }

    void countsOpenTheirWindows()
    {
        TestStore store;
        fill(store.db());
        {
            Window w(kDay);
            // The form only announces which window is wanted; the spies count those signals, and
            // two clicks must give two. The restock button isn't pressed, so its count shows that
            // the others don't trigger it.
            QSignalSpy expiry(&w.form, &TForm_overview::expiryAlertRequested);
            QSignalSpy restock(&w.form, &TForm_overview::restockAlertRequested);
            QSignalSpy vacant(&w.form, &TForm_overview::vacantGridRequested);
            W::find<QPushButton>(&w.form, "Button_expiry")->click();
            W::find<QPushButton>(&w.form, "Button_vacant")->click();
            W::find<QPushButton>(&w.form, "Button_vacant")->click();
            QCOMPARE(expiry.count(), 1);
            QCOMPARE(restock.count(), 0);
            QCOMPARE(vacant.count(), 2);
        }

        // From the main window: the restock count opens the restock alert.
        TForm_main main;
        QString opened, overview;
        QTimer opener;
        // Triggering the menu entry below blocks while the overview is open as a modal window. The
        // timer keeps firing inside that window's event loop, so this function can work the
        // overview from there.
        connect(&opener, &QTimer::timeout, this, [&] {
            QWidget* m = QApplication::activeModalWidget();
            // Does nothing until a modal window is open, and nothing again once the title has been
            // noted, so the steps below run only once.
            if (!m || !overview.isEmpty())
                return;
            overview = m->windowTitle();
            // The closer has to exist before the click, since the click doesn't return until the
            // alert has been closed.
            W::ModalCloser closer; // the restock alert, opened inside the click
            W::find<QPushButton>(m, "Button_restock")->click();
            opened = closer.caption();
            // Ends the modal loop; without it the trigger below would never return.
            m->close();
        });
        // Has to run before the entry is triggered, as nothing after that line executes until the
        // overview closes.
        opener.start(20);
        main.menuAction(QStringLiteral("经营概况"))->trigger();
        QCOMPARE(overview, QStringLiteral("经营概况"));
        QCOMPARE(opened, QStringLiteral("补货提醒"));
    }

    void operatorFindsTheEntriesDisabled()
    {
        TestStore store;
        TForm_main main;
        // Going from false to true on the same window shows that the entries are switched on
        // again, not just off. The sales query stays enabled in both rounds.
        for (const bool admin : {false, true}) {
            main.applyAccess(admin);
            QCOMPARE(main.menuAction(QStringLiteral("经营概况"))->isEnabled(), admin);
            QCOMPARE(main.toolAction(QStringLiteral("概况"))->isEnabled(), admin);
            QCOMPARE(main.navItem(QStringLiteral("经营概况"))->isEnabled(), admin);
            QVERIFY(main.navItem(QStringLiteral("销售信息查询"))->isEnabled());
        }
    }

    void printsFiguresAndCharts()
    {
        TestStore store;
        fill(store.db());
        QTemporaryDir dir;
        // Collects print jobs as PDF files in the temporary folder, so it has to be in place
        // before the print button is pressed.
        PdfFolderOutput out(dir.path());
        Window w(kDay);
        W::find<QPushButton>(&w.form, "BitBtn_print")->click();
        // The figures and both charts go out as a single job.
        QCOMPARE(out.jobs().size(), 1);
        const QString pdf = out.jobs().first().file;
        const QString text = PdfText::text(pdf);
        for (const QString& s : {QStringLiteral("经营概况"), QStringLiteral("2024-09-30"), QStringLiteral("净销售额"),
                                 QStringLiteral("退货金额"), QStringLiteral("15.00"), w.text("Edit_net")})
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" missing in ") + text));
        // Lists the pictures in the PDF with Poppler's pdfimages, which must be on the path: if it
        // can't start, waitForFinished returns false and the test fails. Two pictures are
        // expected, one for each chart.
        QProcess images;
        images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        QVERIFY(images.waitForFinished());
        // Two header lines, then one line per picture.
        QCOMPARE(QString::fromUtf8(images.readAllStandardOutput()).trimmed().split(QLatin1Char('\n')).size(), 4);
    }

    void savesTheChartsAsPng()
    {
        TestStore store;
        fill(store.db());
        QTemporaryDir dir;
        Window w(kDay);
        FakeDialogs fake;
        fake.expectFile(dir.filePath(QStringLiteral("概况"))); // the suffix is added
        W::find<QPushButton>(&w.form, "BitBtn_save")->click();
        VERIFY_DIALOGS(fake);
        const QImage saved(dir.filePath(QStringLiteral("概况.png")));
        QVERIFY(!saved.isNull());
        // The two charts are stacked in one picture, so its height is the sum of theirs.
        QCOMPARE(saved.height(), w.days->height() + w.merchants->height());
        // An empty file name plays the part of a cancelled dialog.
        fake.expectFile(QString()); // cancelled: nothing written
        W::find<QPushButton>(&w.form, "BitBtn_save")->click();
        VERIFY_DIALOGS(fake);
    }
};

TESSELLA_TEST_MAIN(TestOverviewWindow)
#include "tst_overviewwindow.moc"
