// tessella-test: both-backends
#include "app/tform_main.h"
#include "data/session.h"
#include "data/webpassword.h"
#include "merchants/tform_updateclient.h"
#include "lists/resultgrid.h"
#include "support/fakedialogs.h"
#include "support/leasefixture.h"
#include "support/pdffolderoutput.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

using K = Dialogs::Kind;

namespace {
// Title expected on the confirmation dialogs. It goes to fake.expect after the answer, so those
// expectations name kind, text, answer and title together.
const QString kSystem = QStringLiteral("系统提示");
const QString kAskChange = QStringLiteral("确定要修改该商家信息吗?");
const QString kAskDelete = QStringLiteral("请慎重使用删除功能,删除商家之前请确保此商家没有租用任何铺子！坚持要使用,请按\"确定\",不想删除了,请按\"取消\"");
// One text for three outcomes: the merchant still leases a grid, still owns goods, or does not
// exist. deletion() meets it with 00003, 00005 and 12.
const QString kDeleteFailed = QStringLiteral("删除商家失败，可能是此商家不存在，或者商家租用了某些铺位!");
const QString kNoMatch = QStringLiteral("没有满足条件的商家！");

// Merchant 3 leases grid 1001, 5 still owns goods, 7 and 9 neither.
void fill(Db& db)
{
    // Inserted as 7, 3, 9, 5 so that a list in number order can't be mistaken for insertion order.
    // 张三 and 张九 share a surname for the "like" queries, and 李七 has valid details in every box that
    // changeChecksTheDetails spoils.
    db.exec(QStringLiteral("INSERT INTO client (id, \"name\", idcard, tel, mobile, postalcode, address, email, memotxt) VALUES"
                           " (7, '李七', '123456789012345', '010-7', '1397', '100007', '七号路', 'li7@abc.com', '老客户'),"
                           " (3, '张三', '', '010-3', '1393', '100003', '三号路', '', ''),"
                           " (9, '张九', '', '', '', '', '', '', ''),"
                           " (5, '王五', '', '', '', '', '', '', '')"));
    db.exec(QStringLiteral("INSERT INTO grid (id, \"where\", price, state, standard) VALUES (1001, 1, 300, '已租', '')"));
    // This lease is what makes deleting merchant 3 fail; deletion() checks afterwards that the row
    // is still there.
    db.exec(QStringLiteral("INSERT INTO hire (grid_id, client_id, rent, payed) VALUES (1001, 3, 300, '是')"));
    // Merchant 5 has goods but no lease, so a refusal to delete him can come from this row alone.
    db.exec(QStringLiteral("INSERT INTO ss (client_id, merchandise_id) VALUES (5, 1002001)"));
}

// Whole rows in id order, so two snapshots compare as lists and before.mid(0, 3) means merchants
// 3, 5 and 7.
QStringList clients(Db& db) { return LeaseFixture::rows(db, QStringLiteral("SELECT * FROM client ORDER BY id")); }

// Every table the window could reach, row by row.
QStringList everything(Db& db)
{
    // Each table is read in a fixed order. Without it, two equal stores could give different lists
    // on different backends.
    return clients(db) + LeaseFixture::rows(db, QStringLiteral("SELECT * FROM hire ORDER BY grid_id"))
        + LeaseFixture::rows(db, QStringLiteral("SELECT * FROM ss ORDER BY merchandise_id"))
        + LeaseFixture::rows(db, QStringLiteral("SELECT * FROM grid ORDER BY id"));
}

// The form with its widgets looked up by object name. The form has to stay the first member:
// members are initialised in order of declaration, and the lookups below need a finished form.
struct Window {
    TForm_updateclient form;
    QComboBox* field = W::find<QComboBox>(&form, "ComboBox1");
    QComboBox* op = W::find<QComboBox>(&form, "ComboBox2");
    QLineEdit* value1 = W::find<QLineEdit>(&form, "Edit1");
    QLineEdit* value2 = W::find<QLineEdit>(&form, "Edit2");
    QPushButton* query = W::find<QPushButton>(&form, "BitBtn4");
    ResultGrid* grid = W::find<ResultGrid>(&form, "DBGrid1");
    QPlainTextEdit* memo = W::find<QPlainTextEdit>(&form, "Memo1");
    QPushButton* change = W::find<QPushButton>(&form, "BitBtn1");
    QPushButton* remove = W::find<QPushButton>(&form, "BitBtn2");
    QPushButton* print = W::find<QPushButton>(&form, "BitBtn3");
    QPushButton* quit = W::find<QPushButton>(&form, "BitBtn5");

    QLineEdit* e(const char* name) { return W::find<QLineEdit>(&form, name); }
    // Fills the query row and runs it. The form empties these boxes after a query, so the four of
    // them are set anew on each call, and v2 left out means an empty second value. The click runs
    // the query before it returns, so a dialog it should raise must be expected before calling
    // ask().
    void ask(const QString& f, const QString& o, const QString& v1, const QString& v2 = {})
    {
        field->setCurrentText(f);
        op->setCurrentText(o);
        value1->setText(v1);
        value2->setText(v2);
        query->click();
    }
    // The numbers as shown in column 0, top to bottom, padded to five digits: id 3 reads 00003.
    // The tests use it to check which merchants are listed and also their order.
    QStringList numbers()
    {
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->model()->index(r, 0).data().toString();
        return out;
    }
    // Row in the list as it stands now, -1 if the number isn't listed. Look it up again after a
    // query, change or deletion: 00009 is row 3 of the full list but row 1 after a query for 张%.
    int rowOf(const QString& number) { return int(numbers().indexOf(number)); }
    void clickRow(int row)
    {
        // The click goes to the viewport because visualRect() answers in viewport coordinates and
        // an item view takes its mouse events there. The form must be shown first, so that the
        // rows have been laid out.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 1)).center());
    }
};
}

// Drives the merchant window through its widgets and checks the outcome in the list, the boxes and
// the tables. The tests build a store of their own, so they can run in any order. Dialogs are
// answered by FakeDialogs: a test queues what it expects before the click that raises it, and
// VERIFY_DIALOGS then checks the queue. Qt Test calls the private slots one by one; the slot
// ending in _data supplies the rows for its namesake.
class TestUpdateClient : public QObject {
    Q_OBJECT
private slots:
    // A manager sets a merchant's web password in a window of its own; only
    // its hash is stored, and an operator is refused.
    void webPasswordIsSetByAManager()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        // Set before the click: the refusal depends on the type of user in the session, not on the
        // merchant picked.
        Session::current().userType = QStringLiteral("操作员");
        Window w;
        w.form.show();
        QPushButton* web = W::find<QPushButton>(&w.form, "BitBtn6");
        QCOMPARE(web->text(), QStringLiteral("网上查询密码"));
        w.clickRow(w.rowOf("00007"));
        fake.expect(K::Info, QStringLiteral("只有系统管理员才能设置网上查询密码!"));
        web->click();
        VERIFY_DIALOGS(fake);

        // The window stays open while the user type changes, so the next click passes only if the
        // form asks the session at the click and not once on opening.
        Session::current().userType = QStringLiteral("系统管理员");
        bool shown = false;
        // Queued before the click because web->click() doesn't return while the modal dialog is
        // open; the timer fires inside the dialog's own event loop. The captured locals stay
        // valid, since the click returns before they go out of scope.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog && dialog->objectName() == QStringLiteral("TForm_webpassword"));
            // Proves that the steps ran during the click. If no dialog opened, web->click() would
            // return at once with the timer still waiting, and the check after it would fail.
            shown = true;
            QVERIFY(W::find<QLabel>(dialog, "Label1")->text().contains(QStringLiteral("00007 李七: 未设置")));
            W::screenshot(dialog, QStringLiteral("webpassword"));
            QLineEdit* first = W::find<QLineEdit>(dialog, "Edit1");
            QLineEdit* second = W::find<QLineEdit>(dialog, "Edit2");
            QCOMPARE(first->echoMode(), QLineEdit::Password);
            QPushButton* set = W::find<QPushButton>(dialog, "BitBtn1");
            // Five characters, with the second box still empty. The length is reported, not the
            // mismatch, so the length check comes first.
            W::type(first, QStringLiteral("short"));
            fake.expect(K::Info, QStringLiteral("密码至少要有 8 个字符!"));
            set->click();
            first->clear();
            W::type(first, QStringLiteral("li-qi-2026"));
            // Both entries have ten characters and differ in the last one, so the length check
            // passes and the comparison has to catch it.
            W::type(second, QStringLiteral("li-qi-2025"));
            fake.expect(K::Info, QStringLiteral("两次输入的密码不一致!"));
            set->click();
            W::type(second, QStringLiteral("li-qi-2026"));
            fake.expect(K::Question, QStringLiteral("确定要设置该商家的网上查询密码吗?"))
                .expect(K::Info, QStringLiteral("网上查询密码已设置!"));
            set->click();
            // The plain password must not stay in the boxes once its hash is stored.
            QVERIFY(first->text().isEmpty() && second->text().isEmpty());
            QVERIFY(W::find<QLabel>(dialog, "Label1")->text().contains(QStringLiteral("已设置")));
            // Closes the dialog. Until then web->click() below is still waiting, and so is the
            // rest of the test.
            W::find<QPushButton>(dialog, "BitBtn3")->click();
        });
        web->click();
        QVERIFY(shown);
        VERIFY_DIALOGS(fake);
        // Read from the store and not from the dialog: the hash must carry the argon2id prefix and
        // verify against the password typed last.
        const std::optional<QString> hash = WebPassword::storedHash(db, 7);
        QVERIFY(hash && hash->startsWith(QLatin1String("$argon2id$")));
        QVERIFY(WebPassword::verify(QStringLiteral("li-qi-2026"), *hash));
        // The password belongs to the clicked merchant alone; merchant 3 must still have none.
        QVERIFY(!WebPassword::isSet(db, 3));
    }

    void opensWithEveryMerchant()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        w.form.show();
        QCOMPARE(w.form.windowTitle(), QStringLiteral("商家信息维护"));
        // Seeded as 7, 3, 9, 5 and listed by number.
        QCOMPARE(w.numbers(), (QStringList{"00003", "00005", "00007", "00009"}));
        QStringList titles;
        for (int c = 0; c < w.grid->model()->columnCount(); ++c)
            titles << w.grid->model()->headerData(c, Qt::Horizontal).toString();
        // The memo has no column here, so the form has to fetch it separately when a row is
        // clicked.
        QCOMPARE(titles, (QStringList{"编号", "姓名", "身份证号", "电话", "手机", "地址", "邮政编码", "电子邮箱"}));
        for (auto [name, caption] : {std::pair{"BitBtn4", "查   询"}, {"BitBtn1", "修  改"}, {"BitBtn2", "删  除"},
                                     {"BitBtn3", "打   印"}, {"BitBtn5", "退   出"}})
            QCOMPARE(W::find<QPushButton>(&w.form, name)->text(), QString::fromUtf8(caption));
        QVERIFY(W::find<QTextEdit>(&w.form, "RichEdit1")->toPlainText().startsWith(
            QStringLiteral("1、\"<>\"表示\"不等于\",\"between\"表示\"在两者之间\"，like用于模糊查询")));
        // The number box starts locked. It opens for typing when 删除 is pressed without a number,
        // as deletion() shows.
        QVERIFY(!w.e("Edit3")->isEnabled() && w.e("Edit3")->isReadOnly());
        // The second value belongs to "between" and stays disabled until that operator is chosen.
        QVERIFY(!w.value2->isEnabled());
        W::screenshot(&w.form, QStringLiteral("updateclient"));
        w.quit->click();
        QVERIFY(!w.form.isVisible());
        VERIFY_DIALOGS(fake);

        // An empty store says so.
        store.renew();
        // Expected before the window is built, since the message comes while the window opens.
        fake.expect(K::Info, QStringLiteral("目前为止还没有商家注册!"));
        Window empty;
        empty.form.show();
        VERIFY_DIALOGS(fake);
    }

    void rowClickFillsTheBoxes()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Window w;
        w.form.show();
        // Written behind the form's back after it has loaded its list. A memo taken from that
        // earlier reading would still be 老客户.
        db.exec(QStringLiteral("UPDATE client SET memotxt = '新备注' WHERE id = 7"));
        w.clickRow(w.rowOf("00007"));
        QCOMPARE(w.e("Edit3")->text(), QStringLiteral("00007"));
        QCOMPARE(w.e("Edit4")->text(), QStringLiteral("李七"));
        QCOMPARE(w.e("Edit5")->text(), QStringLiteral("123456789012345"));
        QCOMPARE(w.e("Edit6")->text(), QStringLiteral("010-7"));
        // The box numbers don't follow the list's columns: mobile is Edit8, postal code Edit9 and
        // address Edit7, though the list shows the address before the postal code.
        QCOMPARE(w.e("Edit8")->text(), QStringLiteral("1397"));
        QCOMPARE(w.e("Edit9")->text(), QStringLiteral("100007"));
        QCOMPARE(w.e("Edit7")->text(), QStringLiteral("七号路"));
        QCOMPARE(w.e("Edit10")->text(), QStringLiteral("li7@abc.com"));
        QCOMPARE(w.memo->toPlainText(), QStringLiteral("新备注")); // as stored, not as listed
        VERIFY_DIALOGS(fake);
    }

    // A change after a query shows the query's list again.
    void changeKeepsTheListOfTheLastQuery()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Window w;
        w.form.show();
        // 张% matches 张三 (3) and 张九 (9), which gives a list of two that differs from the full four.
        w.ask(QStringLiteral("商家姓名"), QStringLiteral("like"), QStringLiteral("张%"));
        QCOMPARE(w.numbers(), (QStringList{"00003", "00009"}));
        // The query boxes are empty again, so the list shown after the change can't be rebuilt
        // from them; the form must have kept the condition itself.
        QVERIFY(w.field->currentText().isEmpty() && w.value1->text().isEmpty());
        w.clickRow(w.rowOf("00009"));
        W::type(w.e("Edit6"), QStringLiteral("0755-1"));
        w.memo->setPlainText(QStringLiteral(" 换了电话 "));
        // Answered with no: the telephone read below must still be empty although the boxes hold
        // new text.
        fake.expect(K::Question, kAskChange, false, kSystem);
        w.change->click();
        QCOMPARE(db.query(QStringLiteral("SELECT tel FROM client WHERE id = 9")).scalar().toString(), QString());
        fake.expect(K::Question, kAskChange, true, kSystem);
        fake.expect(K::Info, QStringLiteral("修改成功!"));
        w.change->click();
        VERIFY_DIALOGS(fake);
        // The whole row is compared, so a value stored in the wrong column would show. The blanks
        // typed around the memo are gone: it is trimmed before storing.
        QCOMPARE(LeaseFixture::rows(db, QStringLiteral("SELECT * FROM client WHERE id = 9")),
                 QStringList{QStringLiteral("9|张九||0755-1|||||换了电话")});
        QCOMPARE(w.numbers(), (QStringList{"00003", "00009"}));
        // Column 3 is the telephone. The new number there shows that the list was read again and
        // not just left standing.
        QCOMPARE(w.grid->model()->index(w.rowOf("00009"), 3).data().toString(), QStringLiteral("0755-1"));
    }

    void changeChecksTheDetails_data()
    {
        // The types must match what the rows stream in and what QFETCH asks for, hence the
        // explicit QByteArray around the box names.
        QTest::addColumn<QByteArray>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal");
        const QByteArray mail("Edit10");
        // Two blanks count as no name, so the text is trimmed before the check.
        QTest::newRow("no name") << QByteArray("Edit4") << QStringLiteral("  ") << QStringLiteral("姓名不能为空！");
        QTest::newRow("mail without @") << mail << QStringLiteral("li7abc.com") << QStringLiteral("非法的电子邮箱！");
        QTest::newRow("mail two after dot") << mail << QStringLiteral("li7@abc.cn") << QStringLiteral("非法的电子邮箱！");
        QTest::newRow("id 16") << QByteArray("Edit5") << QStringLiteral("1234567890123456") << QStringLiteral("身份证号码有误！");
        // The length cases lie one past their limit: 21 characters for 20, 101 for 100 and 11 for
        // 10.
        QTest::newRow("name 21") << QByteArray("Edit4") << QString(21, u'名') << QStringLiteral("姓名不能超过20个字！");
        QTest::newRow("address 101") << QByteArray("Edit7") << QString(101, u'x') << QStringLiteral("地址不能超过100个字！");
        // The telephone takes digits and hyphens, so 010-7 passes and 转 is refused. The mobile
        // number takes digits alone, and a blank inside it is refused as well.
        QTest::newRow("tel letters") << QByteArray("Edit6") << QStringLiteral("010-7转1") << QStringLiteral("只能为数字或者小横线!");
        QTest::newRow("mobile blank inside") << QByteArray("Edit8") << QStringLiteral("139 7") << QStringLiteral("只能为数字!");
        QTest::newRow("postal code 11") << QByteArray("Edit9") << QStringLiteral("12345678901") << QStringLiteral("邮政编码不能超过10个字！");
    }
    // Refused before the question, with the focus on the box; nothing changes.
    void changeChecksTheDetails()
    {
        QFETCH(QByteArray, box);
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        TestStore store;
        Db& db = store.db();
        fill(db);
        const QStringList before = clients(db);
        FakeDialogs fake;
        Window w;
        w.form.show();
        // Merchant 7 fills the boxes with details that pass the checks, so the one box overwritten
        // next is the sole reason for a refusal.
        w.clickRow(w.rowOf("00007"));
        W::assistiveInput(w.e(box.constData()), text);
        fake.expect(K::Warning, refusal);
        w.change->click();
        VERIFY_DIALOGS(fake);
        // Asks the form for its own focus child, which doesn't depend on the window being the
        // active one on the desktop.
        QCOMPARE(w.form.focusWidget(), w.e(box.constData()));
        QCOMPARE(clients(db), before);
    }

    void changeWithoutAMerchant()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        const QStringList before = clients(db);
        FakeDialogs fake;
        Window w;
        w.form.show();
        // A name is enough to pass the checks, so the question does come. With no row clicked
        // there is no number, and the change finds nothing to write.
        W::type(w.e("Edit4"), QStringLiteral("无名"));
        fake.expect(K::Question, kAskChange, true, kSystem);
        fake.expect(K::Info, QStringLiteral("没有找到要修改的记录!"));
        w.change->click();
        // Deleted on another terminal after the click.
        w.clickRow(w.rowOf("00009"));
        // The boxes still hold 00009 while the row is gone. The change must report that it found
        // no record, not success and not a new row.
        db.exec(QStringLiteral("DELETE FROM client WHERE id = 9"));
        fake.expect(K::Question, kAskChange, true, kSystem);
        fake.expect(K::Info, QStringLiteral("没有找到要修改的记录!"));
        w.change->click();
        VERIFY_DIALOGS(fake);
        // Merchants 3, 5 and 7 exactly as before: neither attempt altered another row or inserted
        // 无名.
        QCOMPARE(clients(db), before.mid(0, 3));
    }

    void deletion()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Window w;
        w.form.show();

        // 00007 picked from the list: 取消 keeps him, 确定 deletes him.
        w.clickRow(w.rowOf("00007"));
        fake.expect(K::OkCancel, kAskDelete, false, kSystem);
        w.remove->click();
        QCOMPARE(w.numbers().size(), 4);
        fake.expect(K::OkCancel, kAskDelete, true, kSystem);
        fake.expect(K::Info, QStringLiteral("删除操作成功!"));
        w.remove->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(w.numbers(), (QStringList{"00003", "00005", "00009"}));
        // The boxes are emptied after a deletion, so a second press can't act on the merchant just
        // removed.
        for (const char* box : {"Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8", "Edit9", "Edit10"})
            QVERIFY2(w.e(box)->text().isEmpty(), box);
        QVERIFY(!w.e("Edit3")->isEnabled());

        // No number: the box opens for typing one, with or without zeros.
        for (const QString& typed : {QStringLiteral("9"), QStringLiteral("00003"), QStringLiteral("00005"), QStringLiteral("12")}) {
            // First press without a number: a hint, and the number box opens with the focus. The
            // second press finds the typed number and asks. 9 has neither lease nor goods and
            // goes; 00003 has a lease, 00005 has goods and 12 doesn't exist.
            fake.expect(K::Info, QStringLiteral("请选择你要删除的商家，或直接输入商家编号!"));
            w.remove->click();
            QVERIFY(w.e("Edit3")->isEnabled() && !w.e("Edit3")->isReadOnly());
            QCOMPARE(w.form.focusWidget(), w.e("Edit3"));
            W::type(w.e("Edit3"), typed);
            fake.expect(K::OkCancel, kAskDelete, true, kSystem);
            if (typed == QStringLiteral("9"))
                fake.expect(K::Info, QStringLiteral("删除操作成功!"));
            else
                fake.expect(K::Info, kDeleteFailed); // a lease, goods, nobody
            w.remove->click();
            VERIFY_DIALOGS(fake);
            // A refused deletion may leave the number in the box. The next round has to begin
            // without one, or its first press would ask the question instead of giving the hint.
            w.e("Edit3")->clear();
        }
        // 7 went by the row click and 9 by the typed number; the lease and the goods that
        // protected 3 and 5 are checked next.
        QCOMPARE(LeaseFixture::rows(db, QStringLiteral("SELECT id FROM client ORDER BY id")), (QStringList{"3", "5"}));
        QCOMPARE(LeaseFixture::rows(db, QStringLiteral("SELECT client_id FROM hire")), QStringList{"3"});
        QCOMPARE(LeaseFixture::rows(db, QStringLiteral("SELECT client_id FROM ss")), QStringList{"5"});
    }

    void queries()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        FakeDialogs fake;
        Window w;
        w.form.show();
        // Chosen without running a query, to see the second box open as soon as "between" is
        // picked.
        w.field->setCurrentText(QStringLiteral("商家编号"));
        w.op->setCurrentText(QStringLiteral("between"));
        QVERIFY(w.value2->isEnabled());
        w.ask(QStringLiteral("商家编号"), QStringLiteral("between"), QStringLiteral("4"), QStringLiteral("7"));
        // The upper end is included: from 4 to 7 finds 5 and 7.
        QCOMPARE(w.numbers(), (QStringList{"00005", "00007"}));
        QVERIFY(!w.value2->isEnabled());
        // The blanks around the address are trimmed; compared as typed, 三号路 would not be found.
        w.ask(QStringLiteral("地址"), QStringLiteral("="), QStringLiteral(" 三号路 "));
        QCOMPARE(w.numbers(), QStringList{"00003"});
        // A range without its second value is refused.
        fake.expect(K::Titled, QStringLiteral("请输入完整的查询范围!"), true, kSystem);
        w.ask(QStringLiteral("商家编号"), QStringLiteral("between"), QStringLiteral("1"));
        fake.expect(K::Info, kNoMatch);
        // "like" adds no wildcards of its own: 张 alone matches neither 张三 nor 张九, while 张% matches
        // both.
        w.ask(QStringLiteral("商家姓名"), QStringLiteral("like"), QStringLiteral("张"));
        QVERIFY(w.numbers().isEmpty());
        fake.expect(K::Info, QStringLiteral("查找失败!"));
        // The number field needs a number; other text is reported as a failed search and not as an
        // empty result.
        w.ask(QStringLiteral("商家编号"), QStringLiteral(">"), QStringLiteral("abc"));
        VERIFY_DIALOGS(fake);
        // Enter runs the query from value 1 when value 2 is not in use.
        w.field->setCurrentText(QStringLiteral("手机"));
        w.op->setCurrentText(QStringLiteral("<>"));
        w.value1->setText(QStringLiteral("1397"));
        W::enter(w.value1);
        // 1397 is the mobile of 李七, so he drops out. Merchants 5 and 9 have an empty mobile, which
        // counts as different and keeps them listed.
        QCOMPARE(w.numbers(), (QStringList{"00003", "00005", "00009"}));
        QVERIFY(w.e("Edit3")->isReadOnly());
    }

    // Every field, a few operators and values written as statements: each
    // is taken as a value, so nothing matches and no table changes.
    void hostileValuesChangeNothing()
    {
        TestStore store;
        Db& db = store.db();
        fill(db);
        const QStringList before = everything(db);
        FakeDialogs fake;
        Window w;
        w.form.show();
        const QStringList values = {QStringLiteral("x' or '1'='1"), QStringLiteral("1; delete from client"),
                                    QStringLiteral("1 or 1=1"), QStringLiteral("'); DROP TABLE client; --"),
                                    QStringLiteral("%' or name like '%"), QStringLiteral("\" or \"\"=\"")};
        // Runs over whatever the field box offers, so a field added to the form later is covered
        // without touching the test.
        for (int f = 0; f < w.field->count(); ++f) {
            const QString field = w.field->itemText(f);
            for (const QString& op : {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("like"), QStringLiteral("between")}) {
                for (const QString& v : values) {
                    // Not a number: refused before the engine. "like" compares
                    // the number's text, "<>" lists every merchant.
                    const bool number = field == QStringLiteral("商家编号") && op != QStringLiteral("like");
                    // For 商家姓名, "=" finds nobody and says so, while "<>" lists all four and raises
                    // no dialog. For 商家编号, "=", "<>" and "between" report a failed search, because
                    // the value isn't a number.
                    if (op != QStringLiteral("<>") || number)
                        fake.expect(K::Info, number ? QStringLiteral("查找失败!") : kNoMatch);
                    // The value is given twice so that "between" has both ends; with one missing,
                    // the form would stop at its message about the incomplete range.
                    w.ask(field, op, v, v);
                    const QString where = field + QLatin1Char(' ') + op + QLatin1Char(' ') + v;
                    // Checked inside the loop so that a failure names the field, operator and
                    // value that caused it.
                    QVERIFY2(fake.allSeen(), qPrintable(where + QLatin1Char(' ') + fake.pending()));
                    // The value must reach the engine as a bound parameter: its text may not
                    // appear in the statement itself.
                    QVERIFY2(!w.grid->dataset().sql().contains(v), qPrintable(where));
                }
            }
        }
        QCOMPARE(everything(db), before);
    }

    void printsTheListWithItsCondition()
    {
        TestStore store;
        fill(store.db());
        Session::current().userName = QStringLiteral("admin");
        FakeDialogs fake;
        QTemporaryDir pdfs;
        // Set up before the print button is pressed, so that the job lands in the temporary folder
        // as a PDF the test can read.
        PdfFolderOutput out(pdfs.path());
        Window w;
        w.form.show();
        w.grid->sortByTitle(1); // by name: the print follows
        w.field->setCurrentText(QStringLiteral("商家姓名"));
        w.op->setCurrentText(QStringLiteral("like"));
        w.value1->setText(QStringLiteral("张%"));
        // The condition is in the boxes but 查询 was not pressed, so the list still has four rows.
        // The print takes its rows from the list, hence 七号路 of 李七 below, and its condition line
        // from the boxes.
        w.print->click();
        QCOMPARE(out.jobs().size(), 1);
        const QString text = PdfText::text(out.jobs()[0].file);
        for (const QString& s : {QStringLiteral("商家列表信息"), QStringLiteral("admin"), QStringLiteral("七号路"), QStringLiteral("共有")})
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" missing in\n") + text));
        // Any run of blanks is accepted between the parts, since text extracted from a PDF needn't
        // keep the spacing of the page.
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("商家姓名\\s+like\\s+张%"))), qPrintable(text));
        QStringList shown;
        for (int r = 0; r < 4; ++r)
            shown << w.grid->model()->index(r, 1).data().toString();
        QStringList printed = shown;
        // Sorts the names by where they occur in the printed text; if that gives the list's order
        // back, the rows were printed in that order.
        std::sort(printed.begin(), printed.end(), [&](const QString& a, const QString& b) { return text.indexOf(a) < text.indexOf(b); });
        QCOMPARE(printed, shown);
        // Guards the comparison above: if sorting by name gave the order by number, it would prove
        // nothing about the print following the sort.
        QVERIFY(shown != (QStringList{"张三", "王五", "李七", "张九"})); // not the order by number
        VERIFY_DIALOGS(fake);
    }

    void exportsUnderTheShopsName()
    {
        TestStore store;
        fill(store.db());
        FakeDialogs fake;
        Window w;
        w.form.show();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("merchants.xlsx"));
        // Supplies the path that a person would pick in the file dialog.
        fake.expectFile(file);
        QVERIFY(w.grid->exportRows());
        QVERIFY(QFile::exists(file));
        VERIFY_DIALOGS(fake);
    }

    void mainWindowOpensIt()
    {
        TestStore store;
        fill(store.db());
        TForm_main main;
        FakeDialogs fake;
        {
            // Made before the trigger, which blocks while the modal window is open. The inner
            // scopes end the first closer before the second one starts.
            W::ModalCloser closer;
            main.menuAction(QStringLiteral("商家信息维护"))->trigger();
            QCOMPARE(closer.caption(), QStringLiteral("商家信息维护"));
        }
        {
            W::ModalCloser closer;
            main.navItem(QStringLiteral("商家信息维护"))->click();
            QCOMPARE(closer.caption(), QStringLiteral("商家信息维护"));
        }
        VERIFY_DIALOGS(fake);
    }
};

// Provides main() for this test. The moc file is included below it because the Q_OBJECT class is
// declared in this .cpp and not in a header.
TESSELLA_TEST_MAIN(TestUpdateClient)
#include "tst_updateclient.moc"
