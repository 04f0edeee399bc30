/*
 * Checks the receipt printer settings window against the settings file in a temporary program
 * folder. Each test starts without that file, may write one, builds a fresh window with its boxes
 * looked up by object name, then clicks buttons and compares boxes, file and dialogs. Dialogs go
 * through a FakeDialogs object that must be told of a message before the action that raises it.
 * Since the result depends on the printers installed, expected values are taken from QPrinterInfo
 * at run time, and the case without printers runs in a child process of the same binary.
 */
#include "app/tform_main.h"
#include "cashier/tform_printersetting.h"
#include "data/printersettings.h"
#include "data/programfolder.h"
#include "support/fakedialogs.h"
#include "support/testenv.h"
#include "support/widgets.h"
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

using K = Dialogs::Kind;

namespace {
const QString kNoPrinter = QStringLiteral("您的电脑还没有安装任何打印机，请您安装打印机后再进行设置！");
// Name of the environment variable that tells the child process of noPrinterMessage from its
// parent; it must be set to a non-empty value to count.
const char* const kUnreachable = "TESSELLA_TEST_NO_SCHEDULER";

void writeAll(const QString& path, const QByteArray& bytes)
{
    // WriteOnly truncates, so the file holds exactly the given bytes. The destructor closes it on
    // return, which flushes the text before a window reads it.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
QString readAll(const QString& path)
{
    // A file that cannot be opened gives a null string, which compares equal to the text of an
    // empty file.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The form must stay the first member: members are initialised in declaration order, and the
// pointers below are looked up inside it. The form owns those widgets, so they are valid only as
// long as this object lives.
struct Window {
    TForm_printersetting form;
    QComboBox* printer = W::find<QComboBox>(&form, "ComboBox1");
    QLineEdit* width = W::find<QLineEdit>(&form, "Edit7");
    QLineEdit* top = W::find<QLineEdit>(&form, "Edit1");
    QLineEdit* bottom = W::find<QLineEdit>(&form, "Edit2");
    QLineEdit* left = W::find<QLineEdit>(&form, "Edit3");
    QLineEdit* right = W::find<QLineEdit>(&form, "Edit4");
    QLineEdit* corp = W::find<QLineEdit>(&form, "Edit5");
    QLineEdit* tel = W::find<QLineEdit>(&form, "Edit6");
    QPushButton* save = W::find<QPushButton>(&form, "Button1");
    QPushButton* load = W::find<QPushButton>(&form, "Button2");
    QPushButton* clear = W::find<QPushButton>(&form, "Button3");
    QPushButton* quit = W::find<QPushButton>(&form, "Button4");

    // The order is relied on twice: by texts() and by the list of accessible names compared in
    // controls().
    QList<QLineEdit*> fields() const { return {width, top, bottom, left, right, corp, tel}; }
    QStringList texts() const
    {
        // The printer comes first, then the seven edits, so the result always has eight entries. A
        // cleared window therefore equals QStringList(8, QString()), as null and empty strings
        // compare equal.
        QStringList out{printer->currentText()};
        for (QLineEdit* e : fields())
            out << e->text();
        return out;
    }
    // Shows the window; on a machine without printers it says so.
    void show(FakeDialogs& fake)
    {
        // The message appears while the form is being shown, so it has to be expected before
        // show() is called.
        if (QPrinterInfo::availablePrinterNames().isEmpty())
            fake.expect(K::Info, kNoPrinter);
        form.show();
    }
};

// The skin entry and automan have no box in Window; they are here so that a save can be seen to
// leave them alone.
const QByteArray kSaved = "[Interface]\nskin=a.jpg\n[Prn]\nprinter=小票机\nwidth=80\ntop=5\nbottom=10\nleft=2\n"
                          "right=2\ncorp=小店\ntel=010-1234\nautoman=man\n";

// lpstat's answer, or a null text without lpstat.
QString lpstat(const QStringList& args)
{
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("lpstat"));
    if (exe.isEmpty())
        return {};
    QProcess p;
    p.start(exe, args);
    p.waitForFinished(10000);
    // Both streams are joined, so an answer given on standard error takes part in the comparison
    // too.
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}
} // namespace

class TestPrinterSetting : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_ini;

private slots:
    // Qt Test calls this before every test function. The folder outlives the single test, so a
    // settings file left by the previous one has to be removed here.
    void init()
    {
        ProgramFolder::set(m_dir.path());
        m_ini = PrinterSettings::file();
        QFile::remove(m_ini);
    }

    void controls()
    {
        FakeDialogs fake;
        Window w;
        QCOMPARE(w.form.windowTitle(), QStringLiteral("打印设置"));
        QCOMPARE(W::find<QLabel>(&w.form, "Label1")->text(), QStringLiteral("选择打印机:"));
        QCOMPARE(w.printer->accessibleName(), QStringLiteral("选择打印机:"));
        QVERIFY(w.printer->isEditable());
        QCOMPARE(W::find<QGroupBox>(&w.form, "GroupBox2")->title(), QStringLiteral("小票设置"));
        QCOMPARE(W::find<QGroupBox>(&w.form, "GroupBox1")->title(), QStringLiteral("其他设置"));
        QStringList labels;
        for (QLineEdit* e : w.fields())
            labels << e->accessibleName();
        QCOMPARE(labels.join(QLatin1Char(',')),
                 QStringLiteral("纸张宽度:,顶部空白:,底部空白:,左边空白:,右边空白:,店铺名称:,联系电话:"));
        // The trailing blanks belong to the expected captions.
        QCOMPARE(w.save->text(), QStringLiteral("保存当前设置     "));
        QCOMPARE(w.load->text(), QStringLiteral("导入上次设置    "));
        QCOMPARE(w.clear->text(), QStringLiteral("清空当前设置    "));
        QCOMPARE(w.quit->text(), QStringLiteral("退    出"));
        QStringList notes;
        for (QLabel* l : w.form.findChildren<QLabel*>())
            notes << l->text();
        for (const char* n : {"(所有度量单位均为毫米mm)", "(如果不确定空白，请全部填入0)", "(所有空白需要根据打印机和纸张进行调试确定)"})
            QVERIFY2(notes.contains(QString::fromUtf8(n)), n);
        w.show(fake);
        W::screenshot(&w.form, QStringLiteral("printersetting"));
        VERIFY_DIALOGS(fake);
    }

    // Showing reads the file; saving writes the eight keys as typed and
    // nothing else; clearing touches only the boxes; loading reads again.
    void loadSaveClearClose()
    {
        writeAll(m_ini, kSaved);
        FakeDialogs fake;
        Window w;
        w.show(fake);
        VERIFY_DIALOGS(fake);
        QCOMPARE(w.texts(), (QStringList{QStringLiteral("小票机"), "80", "5", "10", "2", "2", QStringLiteral("小店"),
                                         "010-1234"}));
        // The saved name only fills the edit text: it must not be added to the list, which holds
        // just the installed printers.
        QCOMPARE(w.printer->count(), QPrinterInfo::availablePrinterNames().size());

        // Without printers this is an empty string, so the save below must be silent for an empty
        // name as well as for an installed one.
        const QString installed = QPrinterInfo::availablePrinterNames().value(0);
        w.printer->setEditText(installed);
        w.width->setText(QStringLiteral(" 58 "));
        w.top->clear();
        w.corp->setText(QStringLiteral("新店"));
        w.save->click(); // no message
        VERIFY_DIALOGS(fake);
        const PrinterSettings s = PrinterSettings::read();
        QCOMPARE(s.printer, installed);
        QCOMPARE(s.width, QStringLiteral("58")); // the reader drops blanks around a value
        QVERIFY(s.top.isEmpty());
        QCOMPARE(s.corp, QStringLiteral("新店"));
        QVERIFY(!PrinterSettings::printsAutomatically()); // automan untouched
        QVERIFY(readAll(m_ini).contains(QStringLiteral("skin=a.jpg")));
        // Taken after the save, as the reference that clearing, loading and quitting must leave
        // unchanged.
        const QString file = readAll(m_ini);

        w.clear->click();
        QCOMPARE(w.texts(), QStringList(8, QString()));
        QCOMPARE(readAll(m_ini), file);

        w.load->click();
        QCOMPARE(w.corp->text(), QStringLiteral("新店"));
        QCOMPARE(w.printer->currentText(), installed);

        w.quit->click();
        QVERIFY(!w.form.isVisible());
        // Leaving the window empties the boxes as well, yet the file still equals the copy taken
        // after the save.
        QCOMPARE(w.texts(), QStringList(8, QString()));
        QCOMPARE(readAll(m_ini), file);
        VERIFY_DIALOGS(fake);
    }

    // A file without "automan" keeps it absent; empty paper values are stored empty.
    void savesEmptyValues()
    {
        writeAll(m_ini, "[Prn]\ncorp=x\n");
        FakeDialogs fake;
        Window w;
        w.show(fake);
        w.clear->click();
        w.save->click();
        VERIFY_DIALOGS(fake);
        const QString file = readAll(m_ini);
        QVERIFY(!file.contains(QStringLiteral("automan")));
        for (const char* key : {"printer=\n", "width=\n", "top=\n", "bottom=\n", "left=\n", "right=\n", "corp=\n", "tel=\n"})
            QVERIFY2(file.contains(QString::fromLatin1(key)), key);
        // With every paper value stored empty, the page still gets a usable size, 58 by 36 for
        // these arguments, instead of a zero width.
        QCOMPARE(PrinterSettings::read().narrowPage(4, 4).size, QSizeF(58, 36));
    }

    // A name no printer has is stored, but the cashier learns receipts will not print.
    void missingPrinterPointedOut()
    {
        FakeDialogs fake;
        Window w;
        w.show(fake);
        // setEditText changes only the text and adds no list entry, so the name stays one that no
        // printer has.
        w.printer->setEditText(QStringLiteral("没有这台"));
        fake.expect(K::Info, QStringLiteral("设置已保存。但本机没有名为“没有这台”的打印机，小票将无法打印，请从列表中选择打印机。"));
        w.save->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(PrinterSettings::read().printer, QStringLiteral("没有这台"));
    }

    // Without a print scheduler no printer is listed: the message comes at
    // showing, and the settings can still be kept. Run in a child process
    // whose CUPS client points at a socket nobody listens on.
    void noPrinterMessage()
    {
        // The parent has no marker set: it starts this binary again for this one function and
        // passes if the child exits with 0. The child inherits the marker, skips this block and
        // does the real checks.
        if (qEnvironmentVariableIsEmpty(kUnreachable)) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kUnreachable), QStringLiteral("1"));
            env.insert(QStringLiteral("CUPS_SERVER"), m_dir.filePath(QStringLiteral("nobody-listens.sock")));
            child.setProcessEnvironment(env);
            // Merged channels put the child's errors into the same text, which the parent shows if
            // the child fails.
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("noPrinterMessage")});
            QVERIFY(child.waitForFinished(60000));
            const QString out = QString::fromUtf8(child.readAll());
            QVERIFY2(child.exitCode() == 0, qPrintable(out));
            // The parent must stop here, because printers may well be listed in its own
            // environment.
            return;
        }
        QVERIFY(QPrinterInfo::availablePrinterNames().isEmpty());
        writeAll(m_ini, kSaved);
        FakeDialogs fake;
        Window w;
        fake.expect(K::Info, kNoPrinter);
        w.form.show();
        VERIFY_DIALOGS(fake);
        QCOMPARE(w.printer->count(), 0);
        QCOMPARE(w.corp->text(), QStringLiteral("小店"));
        w.load->click(); // the message comes at showing only
        w.tel->setText(QStringLiteral("123"));
        // Any text is accepted here; the check that follows shows that the settings are stored in
        // spite of the message.
        fake.expect(K::Info, QStringLiteral("*")); // 小票机 is not installed here
        w.save->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(PrinterSettings::read().tel, QStringLiteral("123"));
    }

    // The receipt printer is the program's own: the system default stays.
    void saveLeavesTheSystemDefault()
    {
        const QString before = lpstat({QStringLiteral("-d")});
        if (before.isNull())
            QSKIP("lpstat is not installed");
        FakeDialogs fake;
        Window w;
        w.show(fake);
        const QStringList printers = QPrinterInfo::availablePrinterNames();
        const QString defaultBefore = QPrinterInfo::defaultPrinterName();
        // Picks the first printer that is not the default, by its position in the list, so the
        // combo box must list printers in the same order. With printers A and B and A as default,
        // A is skipped and index 1 selects B. If the only printer is the default, the selection
        // stays as it was.
        for (const QString& p : printers) {
            if (p != QPrinterInfo::defaultPrinterName()) {
                w.printer->setCurrentIndex(int(printers.indexOf(p)));
                break;
            }
        }
        // With two or more printers at least one differs from the default, so the loop must have
        // selected it.
        if (printers.size() > 1)
            QVERIFY(w.printer->currentText() != QPrinterInfo::defaultPrinterName());
        w.save->click();
        w.save->click();
        VERIFY_DIALOGS(fake);
        // The default is compared twice, as lpstat reports it and as Qt sees it, while the chosen
        // name must have reached the program's own settings.
        QCOMPARE(lpstat({QStringLiteral("-d")}), before);
        QCOMPARE(QPrinterInfo::defaultPrinterName(), defaultBefore);
        QCOMPARE(PrinterSettings::read().printer, w.printer->currentText());
    }

    // Menu item and tool button show the one window kept from start, modally.
    void mainWindowShowsTheKeptWindow()
    {
        writeAll(m_ini, kSaved);
        TForm_main main;
        TForm_printersetting kept;
        main.setPrinterSettingWindow(&kept);
        for (QAction* a : {main.menuAction(QStringLiteral("打印机设置")), main.toolAction(QStringLiteral("打印机"))}) {
            FakeDialogs fake;
            if (QPrinterInfo::availablePrinterNames().isEmpty())
                fake.expect(K::Info, kNoPrinter);
            QWidget* shown = nullptr;
            QString corp;
            QTimer poll;
            // trigger() does not return while the modal window is open, so this timer, started
            // beforehand, does the work from inside the window's event loop. It finds nothing
            // until the window is up, then notes it, reads the shop name while it is still open
            // and closes it, which lets trigger() return.
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (QWidget* m = QApplication::activeModalWidget()) {
                    shown = m;
                    corp = W::find<QLineEdit>(m, "Edit5")->text();
                    m->close();
                }
            });
            poll.start(10);
            a->trigger();
            // If no modal window came up, shown is still null and this fails. Both actions must
            // bring up the same kept object, and the second pass shows that it is filled again
            // after being closed.
            QCOMPARE(shown, static_cast<QWidget*>(&kept));
            QCOMPARE(corp, QStringLiteral("小店"));
            VERIFY_DIALOGS(fake);
        }
    }
};

TESSELLA_TEST_MAIN(TestPrinterSetting)
#include "tst_printersetting.moc"
