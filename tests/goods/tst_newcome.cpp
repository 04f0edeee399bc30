// tessella-test: both-backends
#include "goods/tform_newcome.h"
#include "lists/resultgrid.h"
#include "support/fakedialogs.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QLineEdit>
#include <QPushButton>

using K = Dialogs::Kind;

namespace {
// Arrived today, 10 days ago, 30 days ago, and one from before arrival dates
// were kept.
void fill(Db& db)
{
    const QDate today = QDate::currentDate();
    const QString insert = QStringLiteral("INSERT INTO merchandise (id, \"name\", price, storage, indate) VALUES (?, ?, ?, ?, ?)");
    db.exec(insert, {1001001, QStringLiteral("围巾"), 12.5, 3.0, today});
    db.exec(insert, {1001002, QStringLiteral("手套"), 8.0, 5.0, today.addDays(-10)});
    db.exec(insert, {1001003, QStringLiteral("帽子"), 20.0, 1.0, today.addDays(-30)});
    // Goods without an arrival date match no span of days, so they should not turn up in any of
    // the lists below.
    db.exec(insert, {1001004, QStringLiteral("旧货"), 1.0, 1.0, QVariant()});
}

// Takes the numbers in the order shown, so comparing the list checks the sorting as well as the
// selection.
QStringList shownIds(ResultGrid* grid)
{
    QStringList ids;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        ids << grid->model()->index(r, 0).data().toString();
    return ids;
}
} // namespace

// Works the window that lists recent arrivals: the span applied on showing, spans typed by the
// user, and entries that are no day count.
class TestNewcome : public QObject {
    Q_OBJECT
private slots:
    void listsTheDaysAskedNewestFirst_data()
    {
        QTest::addColumn<QString>("days");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("today only") << "0" << QStringList{"1001001"};
        // Goods that arrived exactly 10 days ago still count, and the blanks around the number are
        // ignored.
        QTest::newRow("ten days, both ends") << " 10 " << QStringList{"1001001", "1001002"};
        QTest::newRow("thirty days") << "30" << QStringList{"1001001", "1001002", "1001003"};
    }

    void listsTheDaysAskedNewestFirst()
    {
        QFETCH(QString, days);
        QFETCH(QStringList, ids);
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        TForm_newcome form;
        form.show();
        auto* grid = W::find<ResultGrid>(&form, "DBGrid1");
        QCOMPARE(shownIds(grid), QStringList{"1001001"}); // seven days at showing
        // 12.5 is shown with two decimals, as a price.
        QCOMPARE(grid->model()->index(0, 2).data().toString(), QStringLiteral("12.50"));
        W::find<QLineEdit>(&form, "Edit1")->setText(days);
        fake.expect(K::Info, QStringLiteral("查询成功!"));
        W::find<QPushButton>(&form, "BitBtn1")->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(shownIds(grid), ids);
    }

    void refusesWhatIsNoDayCount()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        TForm_newcome form;
        form.show();
        auto* days = W::find<QLineEdit>(&form, "Edit1");
        // A blank box gets a message of its own, different from the one for text that is no whole
        // number.
        days->setText(QStringLiteral("  "));
        fake.expect(K::Info, QStringLiteral("请输入您要设置天数"));
        W::find<QPushButton>(&form, "BitBtn1")->click();
        // The three entries fail for different reasons: letters, a number followed by more text,
        // and a fraction. The second contains SQL, and the count of 4 rows below shows that it was
        // not run.
        for (const char* text : {"abc", "7; DELETE FROM merchandise", "1.5"}) {
            days->setText(QString::fromLatin1(text));
            fake.expect(K::Info, QStringLiteral("打开数据表失败！"));
            W::find<QPushButton>(&form, "BitBtn1")->click();
        }
        VERIFY_DIALOGS(fake);
        QCOMPARE(store.db().query(QStringLiteral("SELECT count(*) FROM merchandise")).scalar().toLongLong(), 4);
        // closing puts the default back
        W::find<QPushButton>(&form, "BitBtn3")->click();
        // Closing only hides the form, so the box can still be read afterwards.
        QCOMPARE(days->text(), QStringLiteral("7"));
    }
};

TESSELLA_TEST_MAIN(TestNewcome)
#include "tst_newcome.moc"
