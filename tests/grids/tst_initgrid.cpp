// tessella-test: both-backends
#include "grids/tform_initgrid.h"
#include "support/fakedialogs.h"
#include "support/tablecount.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

using K = Dialogs::Kind;

namespace {
// Caption queued with nearly every titled message and question here; only the closing reminder
// after BitBtn3 carries another one, so that test spells it out.
const QString kTitle = QStringLiteral("系统提示");
const QString kRead = QStringLiteral("请认真阅读说明,然后进行操作.");
const QString kWipe = QStringLiteral("执行操作之前,系统会将数据库中的所有数据清空,是否要继续？");
const QString kWait = QStringLiteral("如果铺位数目较多,可能需要的时间比较长,请耐心等待!(请按yes开始操作)");
const QString kDone = QStringLiteral("恭喜你,初始化操作完成,稍后请使用修改功能填充数据!");

// A store with one row in each table the layout replaces.
void fillBusinessTables(Db& db)
{
    // With exactly one row per table, count() gives 0 after the wipe and 1 when nothing was
    // touched, and the tests rely on both numbers. The hire, gm, ss and list rows name ids
    // inserted above them, so keep the order.
    db.exec(QStringLiteral("INSERT INTO grid (id, \"where\", price, state, standard) VALUES (1005, 1, 1, '已租', '')"));
    db.exec(QStringLiteral("INSERT INTO client (id, \"name\") VALUES (1, 'a')"));
    db.exec(QStringLiteral("INSERT INTO hire (grid_id, client_id) VALUES (1005, 1)"));
    db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\") VALUES (1005001, 'x')"));
    db.exec(QStringLiteral("INSERT INTO gm (grid_id, merchandise_id) VALUES (1005, 1005001)"));
    db.exec(QStringLiteral("INSERT INTO ss (client_id, merchandise_id) VALUES (1, 1005001)"));
    db.exec(QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id) VALUES (1, 1, 1005001)"));
}

// Bundles the form with pointers to its controls, looked up by object name. Members are
// initialised in declaration order, so form must stay first: every lookup below it searches a form
// that already exists. The pointers are valid only as long as this Window.
struct Window {
    TForm_initgrid form;
    QLineEdit* edit1 = W::find<QLineEdit>(&form, "Edit1");
    QLineEdit* edit2 = W::find<QLineEdit>(&form, "Edit2");
    QLineEdit* edit3 = W::find<QLineEdit>(&form, "Edit3");
    QLabel* label2 = W::find<QLabel>(&form, "Label2");
    QLabel* label3 = W::find<QLabel>(&form, "Label3");
    QPushButton* step1 = W::find<QPushButton>(&form, "BitBtn1");
    QPushButton* step2 = W::find<QPushButton>(&form, "BitBtn2");
    QPushButton* finish = W::find<QPushButton>(&form, "BitBtn3");

    // Shows the window and confirms the number of areas.
    void start(FakeDialogs& fake, int areas)
    {
        // Showing the form raises the reading notice at once, so the answer has to be queued
        // before show(). The same holds for each click below: expectation first, action second.
        // The third argument is the answer given, true for Yes.
        fake.expect(K::Titled, kRead, true, kTitle);
        form.show();
        // The number goes in as key strokes and so passes the key filter, unlike the setText()
        // calls in area().
        W::type(edit1, QString::number(areas));
        fake.expect(K::Question, kWipe, true, kTitle);
        step1->click();
    }
    // Answers one area and expects it to be accepted, so it needs a window already in the second
    // step. Refusals are set up by hand in the tests, because their dialogs differ. Pass last for
    // the final area only, as the completion message comes up just then.
    void area(FakeDialogs& fake, int grids, int rent, bool last = false)
    {
        edit2->setText(QString::number(grids));
        edit3->setText(QString::number(rent));
        fake.expect(K::Question, kWait, true, kTitle);
        // The completion message follows the question within the same click, so both answers must
        // be waiting before step2 is pressed.
        if (last)
            fake.expect(K::Titled, kDone, true, kTitle);
        step2->click();
    }
};
}

// Drives the two-step layout window through scripted dialogs and reads the grid table back to see
// what was stored. The path is: number of areas, wipe question, then one round of grid count and
// rent per area, then the finish button. Each test builds its own store, fake dialogs and window,
// in that order, so no rows or queued answers carry over from one test to the next.
class TestInitGrid : public QObject {
    Q_OBJECT
private slots:
    void controlsAndFirstStep()
    {
        TestStore store;
        store.dataModule();
        FakeDialogs fake;
        Window w;
        QCOMPARE(w.form.windowTitle(), QStringLiteral("初始化店铺格局"));
        QVERIFY(w.form.findChild<QTextEdit*>(QStringLiteral("RichEdit1"))->toPlainText().contains(QStringLiteral("例如：1001、2999；")));
        QCOMPARE(W::find<QLabel>(&w.form, "Label1")->text(), QStringLiteral("您的店铺将分成几个区?"));
        QCOMPARE(w.step1->text(), QStringLiteral("确   定"));
        QCOMPARE(w.finish->text(), QStringLiteral("   完   成"));
        fake.expect(K::Titled, kRead, true, kTitle);
        // Children of a hidden window report isVisible() as false, so the visibility checks mean
        // something only after show().
        w.form.show();
        QVERIFY(!w.finish->isEnabled());
        QVERIFY(w.edit1->isVisible());
        QVERIFY(!w.edit2->isVisible());
        QVERIFY(!w.edit3->isVisible());
        QVERIFY(!w.step2->isVisible());
        W::screenshot(&w.form, QStringLiteral("initgrid"));
        VERIFY_DIALOGS(fake);
    }

    // Areas with 2, 0 and 1 grids: the layout holds exactly 1001, 1002 and 3001,
    // and every business table was emptied first.
    void threeAreas()
    {
        TestStore store;
        Db& db = store.db();
        fillBusinessTables(db);
        FakeDialogs fake;
        Window w;
        w.start(fake, 3);
        // The tables are already empty after the first step, before any area has been described.
        // Answering Yes is therefore the point of no return, not the last area.
        for (const char* t : {"list", "gm", "ss", "hire", "merchandise", "client", "grid"})
            QCOMPARE(count(db, QString::fromLatin1(t)), 0);
        QVERIFY(!w.edit1->isVisible());
        QVERIFY(w.edit2->isVisible() && w.edit3->isVisible() && w.step2->isVisible());
        QCOMPARE(w.label2->text(), QStringLiteral("请问你的第 1 个区中有多少个铺位？"));
        QCOMPARE(w.label3->text(), QStringLiteral("请问你的第 1 的初始月租是多少？"));

        w.area(fake, 2, 300);
        QCOMPARE(w.label2->text(), QStringLiteral("请问你的第 2 个区中有多少个铺位？"));
        QVERIFY(w.edit2->text().isEmpty() && w.edit3->text().isEmpty());
        // An area without grids is valid. It writes no row but still uses up its number, which is
        // why the next grid becomes 3001 and not 2001.
        w.area(fake, 0, 200);
        QCOMPARE(w.label3->text(), QStringLiteral("请问你的第 3 的初始月租是多少？"));
        // Two of three areas are done here; the finish button must wait for the last one.
        QVERIFY(!w.finish->isEnabled());
        w.area(fake, 1, 150, true);

        QVERIFY(w.finish->isEnabled());
        QCOMPARE(w.label2->text(), QStringLiteral("初始化操作完成!"));
        QVERIFY(!w.edit2->isVisible() && !w.edit3->isVisible() && !w.label3->isVisible() && !w.step2->isVisible());

        const ResultSet r = db.query(QStringLiteral("SELECT id, \"where\", price, state, standard FROM grid ORDER BY id"));
        QCOMPARE(r.rowCount(), 3);
        // An id is the area number times 1000 plus a running number from 1. Area 1 with two grids
        // gives 1001 and 1002, area 2 gives none, and area 3 with one grid gives 3 * 1000 + 1 =
        // 3001.
        const int ids[] = {1001, 1002, 3001};
        const int areas[] = {1, 1, 3};
        const double prices[] = {300, 300, 150};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(r.integer(i, QStringLiteral("id")), ids[i]);
            QCOMPARE(r.integer(i, QStringLiteral("where")), areas[i]);
            QCOMPARE(r.number(i, QStringLiteral("price")), prices[i]);
            QCOMPARE(r.text(i, QStringLiteral("state")), QStringLiteral("未租"));
            // A null QString equals an empty one, so this accepts an empty standard in either
            // form.
            QCOMPARE(r.text(i, QStringLiteral("standard")), QString());
        }

        fake.expect(K::Titled, QStringLiteral("革命尚未成功,现在的铺位都是未出租状态,请自行按实际出租情况修改铺位!!!"), true,
                    QStringLiteral("温馨提示"));
        w.finish->click();
        QVERIFY(!w.form.isVisible());
        VERIFY_DIALOGS(fake);
    }

    // The id rule has to hold for two-digit areas too: 12 * 1000 + 1 = 12001 up to 12005 for five
    // grids. The column "where" must then hold 12, not just the first digit.
    void areaTwelveHasFiveDigitNumbers()
    {
        TestStore store;
        store.dataModule();
        FakeDialogs fake;
        Window w;
        w.start(fake, 12);
        // Areas must be answered in order, so eleven empty ones are passed to reach the twelfth
        // without adding rows.
        for (int a = 1; a < 12; ++a)
            w.area(fake, 0, 100);
        QCOMPARE(w.label2->text(), QStringLiteral("请问你的第 12 个区中有多少个铺位？"));
        w.area(fake, 5, 100, true);
        const ResultSet r = store.db().query(QStringLiteral("SELECT id, \"where\" FROM grid ORDER BY id"));
        QCOMPARE(r.rowCount(), 5);
        QCOMPARE(r.integer(0, QStringLiteral("id")), 12001);
        QCOMPARE(r.integer(4, QStringLiteral("id")), 12005);
        QCOMPARE(r.integer(4, QStringLiteral("where")), 12);
        VERIFY_DIALOGS(fake);
    }

    // Three kinds of refusal with three messages: nothing typed, a number outside 1 to 26, and
    // digits that do not fit a 32-bit int. 27 is the first value too large, as 26 is accepted in
    // noToTheFirstQuestionChangesNothing().
    void numberOfAreasRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QString() << QStringLiteral("请输入分区数目!");
        QTest::newRow("27") << QStringLiteral("27") << QStringLiteral("数据太大或者太小!");
        QTest::newRow("0") << QStringLiteral("0") << QStringLiteral("数据太大或者太小!");
        QTest::newRow("too long") << QStringLiteral("99999999999") << QStringLiteral("请输入合适的数据!");
    }
    // No wipe question is queued, so the refusal has to come before it. The one grid row left at
    // the end shows that nothing was deleted.
    void numberOfAreasRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        TestStore store;
        fillBusinessTables(store.db());
        FakeDialogs fake;
        Window w;
        fake.expect(K::Titled, kRead, true, kTitle);
        w.form.show();
        W::type(w.edit1, typed);
        fake.expect(K::Titled, message, true, kTitle);
        w.step1->click();
        QVERIFY(w.edit1->isVisible());
        // focusWidget() of the form names the child that last took the focus within it, so the
        // check does not depend on the window being active.
        QCOMPARE(w.form.focusWidget(), w.edit1);
        QCOMPARE(count(store.db(), QStringLiteral("grid")), 1);
        VERIFY_DIALOGS(fake);
    }

    // 26 areas are accepted; No to the question leaves every table as it was.
    void noToTheFirstQuestionChangesNothing()
    {
        TestStore store;
        Db& db = store.db();
        fillBusinessTables(db);
        FakeDialogs fake;
        Window w;
        fake.expect(K::Titled, kRead, true, kTitle);
        w.form.show();
        W::type(w.edit1, QStringLiteral("26"));
        // The answer false stands for No.
        fake.expect(K::Question, kWipe, false, kTitle);
        w.step1->click();
        QVERIFY(w.edit1->isVisible() && w.step1->isVisible() && !w.edit2->isVisible());
        for (const char* t : {"list", "gm", "ss", "hire", "merchandise", "client", "grid"})
            QCOMPARE(count(db, QString::fromLatin1(t)), 1);
        VERIFY_DIALOGS(fake);
    }

    // Walks one window through the refusals in turn, staying on area 1 until the end. The boxes
    // keep their text after a refusal, so each block changes only what it needs.
    void areaRefusals()
    {
        TestStore store;
        Db& db = store.db();
        FakeDialogs fake;
        Window w;
        w.start(fake, 2);

        fake.expect(K::Titled, QStringLiteral("请输入分区数目!"), true, kTitle);
        // Only the rent is filled in, so the message and the focus must point at the missing
        // number of grids.
        w.edit3->setText(QStringLiteral("100"));
        w.step2->click();
        QCOMPARE(w.form.focusWidget(), w.edit2);

        fake.expect(K::Titled, QStringLiteral("请输入分区的默认月租!"), true, kTitle);
        w.edit2->setText(QStringLiteral("3"));
        w.edit3->clear();
        w.step2->click();
        QCOMPARE(w.form.focusWidget(), w.edit3);

        // A thousand grids would reach into area 2's numbers: refused before anything is written.
        fake.expect(K::Titled, QStringLiteral("每个分区最多只能有999个铺位,请重新输入!"), true, kTitle);
        w.edit2->setText(QStringLiteral("1000"));
        w.edit3->setText(QStringLiteral("100"));
        w.step2->click();
        QCOMPARE(count(db, QStringLiteral("grid")), 0);

        // No to the second question: same area, nothing written.
        w.edit2->setText(QStringLiteral("3"));
        // The rent of 100 is still in Edit3 from the attempt before, so filling in the grids is
        // enough to get as far as the question.
        fake.expect(K::Question, kWait, false, kTitle);
        w.step2->click();
        QCOMPARE(count(db, QStringLiteral("grid")), 0);
        QCOMPARE(w.label2->text(), QStringLiteral("请问你的第 1 个区中有多少个铺位？"));

        // 999 is the most an area holds.
        w.area(fake, 999, 100);
        QCOMPARE(w.label2->text(), QStringLiteral("请问你的第 2 个区中有多少个铺位？"));
        QCOMPARE(count(db, QStringLiteral("grid")), 999);
        // The last id is 1 * 1000 + 999 = 1999, still below the numbers of area 2.
        QCOMPARE(db.query(QStringLiteral("SELECT max(id) FROM grid")).scalar().toLongLong(), 1999);
        VERIFY_DIALOGS(fake);
    }

    // Each row gives the final text of both boxes and the object name of the box that must get the
    // focus back. The name is a QByteArray so that it can be passed on as a C string to the
    // lookup.
    void areaFinalText_data()
    {
        QTest::addColumn<QString>("grids");
        QTest::addColumn<QString>("rent");
        QTest::addColumn<QByteArray>("refused"); // the box refused; empty: stored
        QTest::newRow("negative grids") << QStringLiteral("-3") << QStringLiteral("100") << QByteArray("Edit2");
        QTest::newRow("rent exponent") << QStringLiteral("3") << QStringLiteral("1e3") << QByteArray("Edit3");
        QTest::newRow("rent nan") << QStringLiteral("3") << QStringLiteral("nan") << QByteArray("Edit3");
        QTest::newRow("rent negative") << QStringLiteral("3") << QStringLiteral("-100") << QByteArray("Edit3");
        // Digits only, so it can be typed: more cents than 64 bits hold.
        QTest::newRow("rent 21 digits") << QStringLiteral("3") << QStringLiteral("123456789012345678901") << QByteArray("Edit3");
        // Blanks around the numbers are dropped and a fraction is kept: three grids at 250.5.
        QTest::newRow("blanks and cents") << QStringLiteral(" 3 ") << QStringLiteral(" 250.5 ") << QByteArray();
    }
    // The key rule only helps while typing: what an assistive tool puts in
    // is checked as a whole, trimmed, before anything is written.
    void areaFinalText()
    {
        QFETCH(QString, grids);
        QFETCH(QString, rent);
        QFETCH(QByteArray, refused);
        TestStore store;
        Db& db = store.db();
        FakeDialogs fake;
        Window w;
        w.start(fake, 1);
        W::assistiveInput(w.edit2, grids);
        W::assistiveInput(w.edit3, rent);
        // The refused rows queue no question, so the text must be checked before the user is asked
        // to confirm.
        if (refused.isEmpty()) {
            fake.expect(K::Question, kWait, true, kTitle);
            fake.expect(K::Titled, kDone, true, kTitle);
        } else {
            fake.expect(K::Titled, QStringLiteral("请输入合适的数据!"), true, kTitle);
        }
        w.step2->click();
        VERIFY_DIALOGS(fake);
        if (!refused.isEmpty()) {
            QCOMPARE(w.form.focusWidget(), W::find<QLineEdit>(&w.form, refused.constData()));
            QCOMPARE(count(db, QStringLiteral("grid")), 0);
            return;
        }
        QCOMPARE(count(db, QStringLiteral("grid")), 3);
        QCOMPARE(db.query(QStringLiteral("SELECT min(price) FROM grid")).scalar().toDouble(), 250.5);
    }

    // An area whose rows cannot all be stored stores none of them and may be tried again.
    void failedAreaWritesNothing()
    {
        TestStore store;
        Db& db = store.db();
        FakeDialogs fake;
        Window w;
        w.start(fake, 1);
        // Planted after start(), as the wipe would have removed it. Three grids need 1001, 1002
        // and 1003, so the second one collides with this row after 1001 could already have gone
        // in.
        db.exec(QStringLiteral("INSERT INTO grid (id, \"where\", price, state, standard) VALUES (1002, 1, 1, '未租', '')"));
        w.edit2->setText(QStringLiteral("3"));
        w.edit3->setText(QStringLiteral("100"));
        fake.expect(K::Question, kWait, true, kTitle);
        fake.expect(K::Titled, QStringLiteral("打开数据表失败,请与管理员联系!"), true, kTitle);
        w.step2->click();
        // The one row left is the planted 1002; a second row would mean that 1001 had survived the
        // failure.
        QCOMPARE(count(db, QStringLiteral("grid")), 1);
        QVERIFY(w.step2->isEnabled());
        QCOMPARE(w.label2->text(), QStringLiteral("请问你的第 1 个区中有多少个铺位？"));

        // With the obstacle gone, the same window takes the same area again without restarting
        // from the first step.
        db.exec(QStringLiteral("DELETE FROM grid"));
        w.area(fake, 3, 100, true);
        QCOMPARE(count(db, QStringLiteral("grid")), 3);
        VERIFY_DIALOGS(fake);
    }

    // Only digits reach the boxes; Enter presses no button.
    void keyFilter()
    {
        TestStore store;
        store.dataModule();
        FakeDialogs fake;
        Window w;
        fake.expect(K::Titled, kRead, true, kTitle);
        w.form.show();
        W::type(w.edit1, QStringLiteral("1"));
        // Each refused key raises one message, so the letter and the Chinese character need an
        // expectation of their own.
        fake.expect(K::Info, QStringLiteral("只能输入数字!"));
        W::type(w.edit1, QStringLiteral("a"));
        fake.expect(K::Info, QStringLiteral("只能输入数字!"));
        W::type(w.edit1, QStringLiteral("区"));
        W::type(w.edit1, QStringLiteral("2"));
        QCOMPARE(w.edit1->text(), QStringLiteral("12"));
        W::key(w.edit1, Qt::Key_Backspace);
        QCOMPARE(w.edit1->text(), QStringLiteral("1"));
        // No dialog is queued here. If Enter pressed the first button, the wipe question would
        // turn up unexpected.
        W::enter(w.edit1);
        // Pasted text is held to digits as well.
        QGuiApplication::clipboard()->setText(QStringLiteral("x9"));
        // The paste is refused as a whole: "x9" does not leave its 9 behind, and no message is
        // expected for it.
        w.edit1->paste();
        QCOMPARE(w.edit1->text(), QStringLiteral("1"));
        VERIFY_DIALOGS(fake);

        fake.expect(K::Question, kWipe, true, kTitle);
        w.step1->click();
        for (QLineEdit* e : {w.edit2, w.edit3}) {
            // Typing "5." enters the 5 and raises one message for the point, so fractions cannot
            // be typed, although areaFinalText() shows that they are stored when they arrive
            // another way.
            fake.expect(K::Info, QStringLiteral("只能输入数字!"));
            W::type(e, QStringLiteral("5."));
            QCOMPARE(e->text(), QStringLiteral("5"));
            W::enter(e);
        }
        VERIFY_DIALOGS(fake);
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in this .cpp and not in a
// header.
TESSELLA_TEST_MAIN(TestInitGrid)
#include "tst_initgrid.moc"
