#include "data/db.h"
#include "data/dataset.h"
#include "data/tform_dm.h"
#include "lists/xlsxexport.h"
#include "lists/exportaction.h"
#include "support/fakedialogs.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A save dialog that stays open a while, as a person choosing a name does,
// and notes whether a progress dialog came up over it meanwhile.
class SlowSaveDialog : public FakeDialogs {
public:
    QString target;
    bool progressShownOverIt = false;

    QString saveFileName(const QString&, const QString&, const QString&) override
    {
        QElapsedTimer t;
        t.start();
        // Past a progress dialog's own show timer (4 s unless changed).
        while (t.elapsed() < 4500) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<QProgressDialog*>(w) && w->isVisible())
                    progressShownOverIt = true;
        }
        return target;
    }
};
} // namespace

class TestExportAction : public QObject {
    Q_OBJECT
private slots:
    void theSaveDialogIsNotCoveredByTheProgress()
    {
        TestStore store;
        Db& db = store.db();
        db.exec(QStringLiteral("INSERT INTO client (id, \"name\") VALUES (1, '张三'), (2, '李四')"));
        Dataset& clients = store.dataModule().dataset(QStringLiteral("ADOQuery_client"));
        clients.setSql(QStringLiteral("SELECT * FROM client ORDER BY id"));
        clients.open(db);
        QTemporaryDir dir;
        QWidget window;
        window.show();
        SlowSaveDialog dialogs;
        dialogs.target = dir.filePath(QStringLiteral("商家.xlsx"));
        QVERIFY(exportWithProgress(clients, Xlsx::proposedName(QStringLiteral("商家")), &window));
        QVERIFY(!dialogs.progressShownOverIt);
        QVERIFY(QFile::exists(dialogs.target));
    }
};

TESSELLA_TEST_MAIN(TestExportAction)
#include "tst_exportaction.moc"
