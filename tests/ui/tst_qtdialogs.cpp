#include "ui/dialogs.h"
#include "data/programfolder.h"
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include "support/testenv.h"

// The real file dialogs, driven offscreen: the name typed by the user is
// what the window receives.
class TestQtDialogs : public QObject {
    Q_OBJECT

    // Types the name into the save dialog once it is shown, then presses save
    // (or cancels it when the name is empty).
    static void answerSaveDialog(const QString& typed)
    {
        QTimer::singleShot(50, [typed] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            if (typed.isEmpty()) {
                dialog->reject();
                return;
            }
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(typed);
            QMetaObject::invokeMethod(dialog, "accept");
        });
    }

private slots:
    void saveNameTakesTheFilterExtension_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("backup without extension") << "Access Database (*.mdb)" << "2026-12-15" << "2026-12-15.mdb";
        QTest::newRow("backup with extension") << "Access Database (*.mdb)" << "day.mdb" << "day.mdb";
        QTest::newRow("spreadsheet") << "Excel (*.xlsx)" << "销售" << "销售.xlsx";
        QTest::newRow("any file") << "*" << "plain" << "plain";
        QTest::newRow("cancelled") << "Access Database (*.mdb)" << "" << "";
    }

    void saveNameTakesTheFilterExtension()
    {
        QFETCH(QString, filter);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        answerSaveDialog(typed);
        const QString chosen = QtDialogs().saveFileName(QStringLiteral("备份数据"), dir.filePath(QStringLiteral("x")), filter);
        QCOMPARE(chosen, expected.isEmpty() ? QString() : dir.filePath(expected));
    }

    // A bare proposed name is offered in the shop folder, whatever folder the
    // program was started from.
    void bareNameOpensInTheShopFolder()
    {
        QTemporaryDir shop;
        const QString before = ProgramFolder::path();
        ProgramFolder::set(shop.path());
        QString folder;
        QTimer::singleShot(50, [&folder] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            folder = dialog->directory().absolutePath();
            dialog->reject();
        });
        QtDialogs().saveFileName(QStringLiteral("导出到excel"), QStringLiteral("商家(2026-12-15).xlsx"),
                                 QStringLiteral("Excel 工作簿 (*.xlsx)"));
        ProgramFolder::set(before);
        QCOMPARE(folder, QDir(shop.path()).absolutePath());
    }

    // A message ends centred over the window it speaks for, even a long one
    // whose box takes its size only once it is up (铺位初始化's closing words).
    void messageCentredOverItsWindow()
    {
        QDialog window;
        window.resize(600, 420);
        window.move(40, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QPoint boxCentre;
        QTimer::singleShot(300, [&boxCentre] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box);
            boxCentre = box->frameGeometry().center();
            box->close();
        });
        QtDialogs().titled(QStringLiteral("温馨提示"),
                           QStringLiteral("革命尚未成功,现在的铺位都是未出租状态,请自行按实际出租情况修改铺位!!!"));
        const QPoint want = window.frameGeometry().center();
        QVERIFY2((boxCentre - want).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("box centre %1,%2, window centre %3,%4")
                                .arg(boxCentre.x()).arg(boxCentre.y()).arg(want.x()).arg(want.y())));
    }
};

TESSELLA_TEST_MAIN(TestQtDialogs)
#include "tst_qtdialogs.moc"
