// tessella-test: both-backends
#include "merchants/merchantrules.h"
#include "merchants/tform_registerclient.h"
#include "support/fakedialogs.h"
#include "support/tablecount.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>

using K = Dialogs::Kind;

namespace {
// The leading blank belongs to the expected text.
const QString kConfirm = QStringLiteral(" 确定要增加该商家？");
const QString kStored = QStringLiteral("商家信息注册成功");
// Expected at two moments: before the question, when the number is already gone, and after a Yes,
// when it went while the question was open.
const QString kTaken = QStringLiteral("商家编号已经存在,请与软件开发商联系！");

// Lets a test act while the confirmation question is open, as another
// terminal would.
class RacingDialogs : public FakeDialogs {
public:
    // Runs at the first question after it is set, then is dropped. While it is empty the class
    // behaves like FakeDialogs.
    std::function<void()> whileAsking;
    bool warningQuestion(const QString& text) override
    {
        // The hook is emptied before it is called, so a later question in the same test does not
        // repeat it. It runs before the answer is given, which places its work between the
        // window's check and its attempt to store.
        if (whileAsking)
            std::exchange(whileAsking, nullptr)();
        return FakeDialogs::warningQuestion(text);
    }
};

// Occupies a number, past the rules and the window. The name is a fixed m, unlike the names the
// tests type in, so the rows cannot be confused.
void addMerchant(Db& db, qint64 id)
{
    db.exec(QStringLiteral("INSERT INTO client (id, \"name\") VALUES (?, 'm')"), {id});
}

// The form has to stay the first member: members are initialised in order, and the pointers below
// are looked up inside it. The tests create the store and call db() or dataModule() on it before
// they build a Window.
struct Window {
    TForm_registerclient form;
    QLineEdit* e(const char* name) { return W::find<QLineEdit>(&form, name); }
    QPlainTextEdit* memo = W::find<QPlainTextEdit>(&form, "Memo1");
    QPushButton* ok = W::find<QPushButton>(&form, "BitBtn1");
    QPushButton* refill = W::find<QPushButton>(&form, "BitBtn2");
    QPushButton* quit = W::find<QPushButton>(&form, "BitBtn3");
};
}

// Drives the registration window through its own boxes and buttons, then compares dialogs, focus
// and the client table. A test queues the dialogs it expects, clicks, and lets VERIFY_DIALOGS
// compare. The path followed is the offered number in Edit1, the checks on the texts, the
// confirmation question, the stored row, and the next number offered. Set-up rows are inserted
// directly or over a second connection that plays another terminal.
class TestRegisterClient : public QObject {
    Q_OBJECT
private slots:
    void controls()
    {
        TestStore store;
        store.dataModule();
        FakeDialogs fake;
        Window w;
        QCOMPARE(w.form.windowTitle(), QStringLiteral("商家注册"));
        QCOMPARE(w.ok->text(), QStringLiteral("确   定"));
        QCOMPARE(w.refill->text(), QStringLiteral("重   填"));
        QCOMPARE(w.quit->text(), QStringLiteral("退   出"));
        QCOMPARE(w.e("Edit6")->accessibleName(), QStringLiteral("邮政编码:"));
        w.form.show();
        // The number is read after show() and appears padded to five digits. The box is disabled,
        // so the user cannot choose a number of his own.
        QCOMPARE(w.e("Edit1")->text(), QStringLiteral("00001"));
        QVERIFY(!w.e("Edit1")->isEnabled());
        W::screenshot(&w.form, QStringLiteral("registerclient"));
        // Quitting asks nothing: no dialog is expected, and the window is simply hidden.
        w.quit->click();
        QVERIFY(!w.form.isVisible());
        VERIFY_DIALOGS(fake);
    }

    // Merchants 1, 2 and 4: the window offers 00003, then 00005.
    void registersIntoTheGap()
    {
        TestStore store;
        Db& db = store.db();
        // Stored before the window is shown, as the gap at 3 must exist when the number is
        // offered.
        for (qint64 id : {1, 2, 4})
            addMerchant(db, id);
        FakeDialogs fake;
        Window w;
        w.form.show();
        QCOMPARE(w.e("Edit1")->text(), QStringLiteral("00003"));
        // Outer blanks are to be trimmed while the one inside the name stays, so the row must read
        // 李 四.
        W::type(w.e("Edit2"), QStringLiteral("  李 四  "));
        W::type(w.e("Edit3"), QStringLiteral("12345678901234567X"));
        W::type(w.e("Edit4"), QStringLiteral("010-8888"));
        W::type(w.e("Edit5"), QStringLiteral("13900000000"));
        W::type(w.e("Edit6"), QStringLiteral("100000"));
        W::type(w.e("Edit7"), QStringLiteral(" 北京路1号 "));
        W::type(w.e("Edit8"), QStringLiteral("li.si@abc.com"));
        w.memo->setPlainText(QStringLiteral(" 备注 \n"));
        // Question first, answered Yes, then the success message, in the order the click brings
        // them up.
        fake.expect(K::WarningQuestion, kConfirm, true);
        fake.expect(K::Info, kStored);
        w.ok->click();
        VERIFY_DIALOGS(fake);

        // With 3 stored and 4 already there the next free number is 5. The boxes and the memo are
        // emptied along with it, ready for the next merchant.
        QCOMPARE(w.e("Edit1")->text(), QStringLiteral("00005"));
        for (const char* n : {"Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8"})
            QVERIFY2(w.e(n)->text().isEmpty(), n);
        QVERIFY(w.memo->toPlainText().isEmpty());
        const ResultSet r = db.query(QStringLiteral("SELECT * FROM client WHERE id = 3"));
        QCOMPARE(r.rowCount(), 1);
        QCOMPARE(r.text(0, QStringLiteral("name")), QStringLiteral("李 四"));
        QCOMPARE(r.text(0, QStringLiteral("idcard")), QStringLiteral("12345678901234567X"));
        QCOMPARE(r.text(0, QStringLiteral("tel")), QStringLiteral("010-8888"));
        QCOMPARE(r.text(0, QStringLiteral("mobile")), QStringLiteral("13900000000"));
        QCOMPARE(r.text(0, QStringLiteral("postalcode")), QStringLiteral("100000"));
        QCOMPARE(r.text(0, QStringLiteral("address")), QStringLiteral("北京路1号"));
        QCOMPARE(r.text(0, QStringLiteral("email")), QStringLiteral("li.si@abc.com"));
        QCOMPARE(r.text(0, QStringLiteral("memotxt")), QStringLiteral("备注"));

        // The next one goes straight on under 00005.
        W::type(w.e("Edit2"), QStringLiteral("王五"));
        fake.expect(K::WarningQuestion, kConfirm, true);
        fake.expect(K::Info, kStored);
        w.ok->click();
        QCOMPARE(w.e("Edit1")->text(), QStringLiteral("00006"));
        QCOMPARE(db.query(QStringLiteral("SELECT \"name\" FROM client WHERE id = 5")).scalar().toString(), QStringLiteral("王五"));
        VERIFY_DIALOGS(fake);
    }

    // The focus column names the box the cursor must stand in after a refusal, and is empty where
    // the input passes. Apart from the first row the name is filled in, so the e-mail or the card
    // decides.
    void checks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("idCard");
        QTest::addColumn<QString>("refusal"); // empty: passes the checks
        QTest::addColumn<QByteArray>("focus");
        const QString ok;
        // A name of blanks alone counts as empty.
        QTest::newRow("no name") << QStringLiteral("   ") << QString() << QString() << QStringLiteral("姓名不能为空！") << QByteArray("Edit2");
        QTest::newRow("mail ok") << QStringLiteral("a") << QStringLiteral("a@abc.com") << QString() << ok << QByteArray();
        QTest::newRow("mail two after dot") << QStringLiteral("a") << QStringLiteral("a@abc.cn") << QString() << QStringLiteral("非法的电子邮箱！") << QByteArray("Edit8");
        QTest::newRow("mail double dot") << QStringLiteral("a") << QStringLiteral("a..b@abc.com") << QString() << QStringLiteral("非法的电子邮箱！") << QByteArray("Edit8");
        QTest::newRow("mail no local part") << QStringLiteral("a") << QStringLiteral("@abc.com") << QString() << QStringLiteral("非法的电子邮箱！") << QByteArray("Edit8");
        QTest::newRow("mail short domain") << QStringLiteral("a") << QStringLiteral("a@b.c") << QString() << QStringLiteral("非法的电子邮箱！") << QByteArray("Edit8");
        QTest::newRow("id 16") << QStringLiteral("a") << QString() << QStringLiteral("1234567890123456") << QStringLiteral("身份证号码有误！") << QByteArray("Edit3");
        QTest::newRow("id 15") << QStringLiteral("a") << QString() << QStringLiteral("123456789012345") << ok << QByteArray();
        // Neither e-mail nor card has to be given; a name is enough to reach the question.
        QTest::newRow("id empty") << QStringLiteral("a") << QString() << QString() << ok << QByteArray();
    }
    // Refusals write nothing; inputs that pass reach the question, and No stores nothing either.
    void checks()
    {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, idCard);
        QFETCH(QString, refusal);
        QFETCH(QByteArray, focus);
        TestStore store;
        store.dataModule();
        FakeDialogs fake;
        Window w;
        w.form.show();
        w.e("Edit2")->setText(name);
        w.e("Edit8")->setText(email);
        w.e("Edit3")->setText(idCard);
        // Input that passes is recognised by the question coming up. It is answered No, so the
        // empty table is expected in both branches.
        if (refusal.isEmpty())
            fake.expect(K::WarningQuestion, kConfirm, false);
        else
            fake.expect(K::Warning, refusal);
        w.ok->click();
        VERIFY_DIALOGS(fake);
        if (!focus.isEmpty())
            QCOMPARE(w.form.focusWidget(), w.e(focus.constData()));
        QCOMPARE(count(store.db(), QStringLiteral("client")), 0);
        // The name is still there as entered, blanks included, so the user can correct the input
        // instead of starting over.
        QCOMPARE(w.e("Edit2")->text(), name);
    }

    // Texts at or just past a limit. Those padded with blanks exceed it as entered and fit once
    // trimmed, which shows that the trimmed length counts.
    void finalText_data()
    {
        QTest::addColumn<QByteArray>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal"); // empty: stored, trimmed
        QTest::addColumn<QString>("column");
        const QString ok;
        // Ten characters twice over give exactly 20, the longest name allowed. They are Chinese,
        // so the limit is shown to count characters and not bytes.
        const QString twenty = QStringLiteral("一二三四五六七八九十").repeated(2);
        const QString digits = QStringLiteral("只能为数字!");
        // Must be refused as a whole; cut down to 18 digits it would pass for a valid card.
        QTest::newRow("id 20 digits") << QByteArray("Edit3") << QStringLiteral("12345678901234567890") << QStringLiteral("身份证号码有误！") << QString();
        // 22 characters as entered, 18 after trimming, so it is stored.
        QTest::newRow("id 18 in blanks") << QByteArray("Edit3") << QStringLiteral("  12345678901234567X  ") << ok << QStringLiteral("idcard");
        QTest::newRow("name 21") << QByteArray("Edit2") << twenty + QStringLiteral("一") << QStringLiteral("商家姓名不能超过20个字！") << QString();
        QTest::newRow("name 20 in blanks") << QByteArray("Edit2") << QStringLiteral("  ") + twenty + QStringLiteral("  ") << ok << QStringLiteral("name");
        QTest::newRow("tel letters") << QByteArray("Edit4") << QStringLiteral("010-8888转1") << QStringLiteral("只能为数字,或者小横线!") << QString();
        // Trimming does not reach blanks between the digits, so this is refused, while the next
        // row, with blanks outside, is stored.
        QTest::newRow("mobile inner blank") << QByteArray("Edit5") << QStringLiteral("139 0000 0000") << digits << QString();
        QTest::newRow("mobile in blanks") << QByteArray("Edit5") << QStringLiteral(" 13900000000 ") << ok << QStringLiteral("mobile");
        QTest::newRow("postal code letter") << QByteArray("Edit6") << QStringLiteral("10000a") << digits << QString();
        // Digits throughout, so the length is the one thing wrong.
        QTest::newRow("postal code 11") << QByteArray("Edit6") << QStringLiteral("12345678901") << QStringLiteral("邮政编码不能超过10个字！") << QString();
        QTest::newRow("address 101") << QByteArray("Edit7") << QString(101, u'x') << QStringLiteral("商家地址不能超过100个字！") << QString();
        // 43 letters and the 8 characters of @abc.com make 51, one too many. The address is
        // otherwise well formed, so the message must be the one about length.
        QTest::newRow("email 51") << QByteArray("Edit8") << QString(43, u'a') + QStringLiteral("@abc.com") << QStringLiteral("电子邮箱不能超过50个字！") << QString();
    }
    // Key rules and box caps only help while typing: text from an assistive
    // tool passes them, so the trimmed text decides. Nothing is cut short unseen.
    void finalText()
    {
        QFETCH(QByteArray, box);
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        QFETCH(QString, column);
        TestStore store;
        Db& db = store.db();
        FakeDialogs fake;
        Window w;
        w.form.show();
        // The name is required, so it is filled in for the rows that test another box. Rows for
        // Edit2 itself expect their own text alone, so the input below has to replace this one.
        W::type(w.e("Edit2"), QStringLiteral("a"));
        W::assistiveInput(w.e(box.constData()), text);
        if (refusal.isEmpty()) {
            fake.expect(K::WarningQuestion, kConfirm, true);
            fake.expect(K::Info, kStored);
        } else {
            fake.expect(K::Warning, refusal);
        }
        w.ok->click();
        VERIFY_DIALOGS(fake);
        if (!refusal.isEmpty()) {
            // The cursor goes to the box that caused the refusal. There is no row to read back,
            // hence the return.
            QCOMPARE(w.form.focusWidget(), w.e(box.constData()));
            QCOMPARE(count(db, QStringLiteral("client")), 0);
            return;
        }
        // A column name cannot be bound as a parameter, so it is quoted and put into the
        // statement. The table holds a single row, so no condition is needed.
        const QString stored = db.query(QStringLiteral("SELECT %1 FROM client").arg(Db::quoted(column))).scalar().toString();
        QCOMPARE(stored, text.trimmed());
    }

    void keyFiltersAndEnter()
    {
        TestStore store;
        store.dataModule();
        FakeDialogs fake;
        Window w;
        w.form.show();
        // A refused key brings one message and is dropped, while the keys after it still arrive:
        // 010a-1 becomes 010-1.
        fake.expect(K::Info, QStringLiteral("只能为数字,或者小横线!"));
        W::type(w.e("Edit4"), QStringLiteral("010a-1"));
        QCOMPARE(w.e("Edit4")->text(), QStringLiteral("010-1"));
        fake.expect(K::Info, QStringLiteral("只能为数字!"));
        // The hyphen is allowed in the telephone box but not in the mobile box.
        W::type(w.e("Edit5"), QStringLiteral("139-"));
        QCOMPARE(w.e("Edit5")->text(), QStringLiteral("139"));
        fake.expect(K::Info, QStringLiteral("只能为数字!"));
        W::type(w.e("Edit6"), QStringLiteral("10x"));
        QCOMPARE(w.e("Edit6")->text(), QStringLiteral("10"));
        VERIFY_DIALOGS(fake);

        // Enter leads from box to box in this order. Six boxes give five steps, so the loop stops
        // before the last one, which has no successor in the list.
        const char* order[] = {"Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7"};
        for (int i = 0; i + 1 < 6; ++i) {
            W::enter(w.e(order[i]));
            QCOMPARE(w.form.focusWidget(), w.e(order[i + 1]));
        }
        // Enter in the e-mail box registers nothing (no question comes).
        W::enter(w.e("Edit8"));
        VERIFY_DIALOGS(fake);
    }

    void refillKeepsTheNumber()
    {
        TestStore store;
        // Makes 00002 the offered number, so a number that was merely reset to 1 would be noticed.
        addMerchant(store.db(), 1);
        FakeDialogs fake;
        Window w;
        w.form.show();
        W::type(w.e("Edit2"), QStringLiteral("张三"));
        W::type(w.e("Edit5"), QStringLiteral("138"));
        w.memo->setPlainText(QStringLiteral("x"));
        // Empties the boxes without asking, puts the cursor back on the name and leaves the number
        // alone.
        w.refill->click();
        QVERIFY(w.e("Edit2")->text().isEmpty() && w.e("Edit5")->text().isEmpty() && w.memo->toPlainText().isEmpty());
        QCOMPARE(w.e("Edit1")->text(), QStringLiteral("00002"));
        QCOMPARE(w.form.focusWidget(), w.e("Edit2"));
        VERIFY_DIALOGS(fake);
    }

    // Another terminal stores the offered number while this one asks for
    // confirmation: this one stores nothing, says so and offers the next number.
    void secondTerminalTookTheNumber()
    {
        TestStore store;
        Db& db = store.db();
        auto other = store.connectAgain();
        RacingDialogs fake;
        Window w;
        w.form.show();
        QCOMPARE(w.e("Edit1")->text(), QStringLiteral("00001"));
        W::type(w.e("Edit2"), QStringLiteral("乙"));
        // Runs inside the click below, so the locals it refers to are still alive. A failed
        // QCOMPARE in here leaves the lambda, not the test.
        fake.whileAsking = [&] {
            MerchantRules::Merchant m;
            m.id = 1;
            m.name = QStringLiteral("甲");
            QCOMPARE(MerchantRules::registerMerchant(*other, m), MerchantRules::Registration::Stored);
        };
        // The answer is Yes and still nothing is stored: the number was free when the question
        // opened and is taken when the row is written.
        fake.expect(K::WarningQuestion, kConfirm, true);
        fake.expect(K::Warning, kTaken);
        w.ok->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(count(db, QStringLiteral("client")), 1);
        QCOMPARE(db.query(QStringLiteral("SELECT \"name\" FROM client")).scalar().toString(), QStringLiteral("甲"));
        // The number moves on to 2 but the typed name stays, so the user can press the button
        // again without entering everything anew.
        QCOMPARE(w.e("Edit1")->text(), QStringLiteral("00002"));
        QCOMPARE(w.e("Edit2")->text(), QStringLiteral("乙"));

        // Taken before the button is pressed: refused before the question.
        addMerchant(*other, 2);
        // No question is queued, so one appearing before the warning would fail the test. The
        // number then moves from 2 to 3.
        fake.expect(K::Warning, kTaken);
        w.ok->click();
        QCOMPARE(w.e("Edit1")->text(), QStringLiteral("00003"));
        // The third click finds 3 free and stores the name typed at the start.
        fake.expect(K::WarningQuestion, kConfirm, true);
        fake.expect(K::Info, kStored);
        w.ok->click();
        QCOMPARE(db.query(QStringLiteral("SELECT \"name\" FROM client WHERE id = 3")).scalar().toString(), QStringLiteral("乙"));
        VERIFY_DIALOGS(fake);
    }
};

TESSELLA_TEST_MAIN(TestRegisterClient)
#include "tst_registerclient.moc"
