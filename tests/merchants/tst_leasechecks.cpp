// tessella-test: both-backends
#include "merchants/tform_updatehire.h"
#include "lists/resultgrid.h"
#include "support/fakedialogs.h"
#include "support/leasefixture.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

using K = Dialogs::Kind;

// Change, renewal and move check their boxes before they ask "确定…?": a box
// that cannot be stored is reported at once, with no question before it, and
// nothing is written.
class TestLeaseChecks : public QObject {
    Q_OBJECT
private slots:
    void refusedBeforeTheQuestion_data()
    {
        QTest::addColumn<QString>("box");     // the line edit typed into
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("end");       // the end picked on the tab
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        // A valid end for renewal and move, so the typed text is the one fault in those rows.
        const QDate later = LeaseFixture::kEnd.addMonths(3);
        const QString badRent = QStringLiteral("租金必须是数字!");
        QTest::newRow("change, rent") << "Edit4" << "六百" << LeaseFixture::kEnd << "BitBtn1" << badRent;
        // The rent of 600 is fine here; the end, one day before the lease starts, is what must be
        // refused.
        QTest::newRow("change, end before start")
            << "Edit4" << "600" << LeaseFixture::kStart.addDays(-1) << "BitBtn1" << QStringLiteral("租期有误!");
        // Letters O instead of zeros, so the text looks like 300 but is no number.
        QTest::newRow("renewal, rent") << "Edit7" << "3OO" << later << "BitBtn4" << badRent;
        QTest::newRow("move, price difference") << "Edit15" << "差价" << later << "BitBtn7" << badRent;
    }

    void refusedBeforeTheQuestion()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QDate, end);
        QFETCH(QString, button);
        QFETCH(QString, message);
        TestStore store;
        LeaseFixture::fill(store.db());
        // Taken before the form exists, so a write while it opens or fills its boxes would show up
        // too.
        const QStringList before = LeaseFixture::everything(store.db());
        FakeDialogs fake;
        TForm_updatehire form;
        form.show();
        auto* list = W::find<ResultGrid>(&form, "DBGrid1");
        emit list->clicked(list->model()->index(0, 0)); // grid 1001 of merchant 3
        // Filled for each row, so that an empty grid box is not what gets refused.
        W::find<QComboBox>(&form, "ComboBox1")->setEditText(QStringLiteral("2999"));
        // Both end pickers get the date, so one test body serves all the buttons.
        for (const char* picker : {"DateTimePicker2", "DateTimePicker4"})
            W::find<QDateEdit>(&form, picker)->setDate(end);
        auto* edit = W::find<QLineEdit>(&form, qPrintable(box));
        // Typing adds to the text, and choosing the lease above may have filled the box.
        edit->clear();
        W::type(edit, typed);
        // One message and no question is queued, so a question asked before the check would fail
        // the test.
        fake.expect(K::Info, message);
        W::find<QPushButton>(&form, qPrintable(button))->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(LeaseFixture::everything(store.db()), before);
    }
};

TESSELLA_TEST_MAIN(TestLeaseChecks)
#include "tst_leasechecks.moc"
