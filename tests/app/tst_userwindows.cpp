// tessella-test: both-backends
#include "data/session.h"
#include "app/tform_adduser.h"
#include "app/tform_deluser.h"
#include "app/tform_password.h"
#include "app/users.h"
#include "data/passwordhash.h"
#include "support/fakedialogs.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace {
const QString kTitle = QStringLiteral("系统提示");

// Reads the password column as stored, so a test can compare it with passwordDigest() of the text
// it expects. The name is bound as a parameter and must be given as the row has it, such as
// "admin" even when the session holds "Admin".
QString storedPassword(Db& db, const QString& name)
{
    return db.query(QStringLiteral("SELECT password FROM users WHERE username = ?"), {name}).scalar().toString();
}

// Counts by fetching the rows. The store starts with one user, admin, so a result of 1 means that
// no account was added.
int userCount(Db& db) { return int(db.query(QStringLiteral("SELECT * FROM users")).rowCount()); }

// Looks through column 0 for the user name and makes the first match the current row, which is
// what the delete button acts on. It has to return void, because QFAIL leaves the function with a
// plain return.
void selectUser(QTableView* grid, const QString& name)
{
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (grid->model()->index(r, 0).data().toString() == name) {
            grid->setCurrentIndex(grid->model()->index(r, 0));
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no row for ") + name));
}
}

// Drives the three user windows through their real widgets, found by object name, against a store
// of its own in each test. Dialogs are queued in a FakeDialogs before the action that raises them,
// because they come up while click() or the Enter key is still being handled. The tests then look
// at the database as well as at the boxes.
class TestUserWindows : public QObject {
    Q_OBJECT
private slots:
    // Each row breaks one rule of the add window and leaves the other inputs acceptable, so that
    // the message names the rule at work. The focus column holds the object name of the box that
    // should have the focus afterwards.
    void addUserChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("blank name") << "   " << "1" << "1" << 1 << "请输入要创建的用户名" << "Edit1";
        // Index -1 is a combo box with nothing picked, the state in which the window also opens.
        QTest::newRow("no type") << "li" << "1" << "1" << -1 << "请选择用户类型" << "ComboBox1";
        QTest::newRow("no password") << "li" << "" << "1" << 1 << "密码不能为空" << "Edit2";
        // A confirmation of blanks counts as empty and gets the message for a missing password,
        // not the one for differing passwords. The focus goes to Edit2, not to the confirmation
        // box.
        QTest::newRow("blank confirmation") << "li" << "1" << "  " << 1 << "密码不能为空" << "Edit2";
        // The two passwords are compared as typed: "abc" and "abc " differ by one trailing blank.
        // Trimming happens only for storing, as addUserByKeyboard shows with " pw1 ".
        QTest::newRow("passwords differ") << "li" << "abc" << "abc " << 1 << "两次密码不同,请确认!" << "Edit2";
        // The store already holds admin, so this row shows that names are compared without regard
        // to case.
        QTest::newRow("name taken, other case") << "AdMin" << "1" << "1" << 0 << "此用户已经存在" << "Edit1";
    }

    // Qt Test runs this once for each row of addUserChecks_data, with a new store and window each
    // time, so no row sees what an earlier one left behind.
    void addUserChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(int, type);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TestStore store;
        store.db();
        TForm_adduser w;
        w.show();
        W::find<QLineEdit>(&w, "Edit1")->setText(name);
        W::find<QLineEdit>(&w, "Edit2")->setText(password);
        W::find<QLineEdit>(&w, "Edit3")->setText(confirm);
        W::find<QComboBox>(&w, "ComboBox1")->setCurrentIndex(type);
        // The focus starts in Edit1, so the rows that expect Edit2 or ComboBox1 pass only if the
        // refusal moved it there.
        W::find<QLineEdit>(&w, "Edit1")->setFocus();
        FakeDialogs fake;
        fake.expect(Dialogs::Kind::Titled, message, true, kTitle);
        W::find<QPushButton>(&w, "BitBtn_OK")->click();
        VERIFY_DIALOGS(fake);
        QCOMPARE(w.focusWidget()->objectName(), focus);
        // Still the one account from the start: a refused input must not reach the table.
        QCOMPARE(userCount(store.db()), 1);
        QCOMPARE(W::find<QLineEdit>(&w, "Edit1")->text(), name); // nothing emptied
    }

    // Walks the window by the Enter key alone: name, password, confirmation, type. Enter in the
    // type box then submits, with no click on the OK button.
    void addUserByKeyboard()
    {
        TestStore store;
        store.db();
        TForm_adduser w;
        QCOMPARE(w.windowTitle(), QStringLiteral("增加用户"));
        w.show();
        auto* type = W::find<QComboBox>(&w, "ComboBox1");
        QVERIFY(!type->isEditable()); // pick-only
        QCOMPARE(type->count(), 2);
        QCOMPARE(type->itemText(0), QStringLiteral("系统管理员"));
        QCOMPARE(type->itemText(1), QStringLiteral("操作员"));
        QCOMPARE(type->currentIndex(), -1);

        auto* e1 = W::find<QLineEdit>(&w, "Edit1");
        auto* e2 = W::find<QLineEdit>(&w, "Edit2");
        auto* e3 = W::find<QLineEdit>(&w, "Edit3");
        QCOMPARE(e2->echoMode(), QLineEdit::Password);
        e1->setFocus();
        W::type(e1, QStringLiteral("小王"));
        W::enter(e1);
        QCOMPARE(w.focusWidget(), e2);
        // The blanks around pw1 are typed in both boxes. They match as typed, and the digest
        // checked below is that of "pw1" without them.
        W::type(e2, QStringLiteral(" pw1 "));
        W::enter(e2);
        QCOMPARE(w.focusWidget(), e3);
        W::type(e3, QStringLiteral(" pw1 "));
        W::enter(e3);
        QCOMPARE(w.focusWidget(), type);
        // Index 1 is 操作员, and the account read back at the end must carry that text as its type.
        type->setCurrentIndex(1);
        FakeDialogs fake;
        fake.expect(Dialogs::Kind::Titled, QStringLiteral("添加用户成功！"), true, kTitle);
        W::enter(type);
        VERIFY_DIALOGS(fake);
        // After a success the window stays open with its boxes emptied and no type picked, ready
        // for the next user.
        QVERIFY(w.isVisible());
        QVERIFY(e1->text().isEmpty() && e2->text().isEmpty() && e3->text().isEmpty());
        QCOMPARE(type->currentIndex(), -1);

        Db& db = store.db();
        QCOMPARE(storedPassword(db, QStringLiteral("小王")), passwordDigest(QStringLiteral("pw1")));
        // Goes through the login check too, since a matching digest alone would not show that the
        // new user can log in with the trimmed password.
        const auto account = Users::checkLogin(db, QStringLiteral("小王"), QStringLiteral("pw1"));
        QVERIFY(account);
        QCOMPARE(account->type, QStringLiteral("操作员"));
    }

    // Cancel has to empty the boxes as well as hide the window, and must not store the half-filled
    // user. Type 0 is picked first so that the return to -1 is a visible change.
    void addUserCancelEmptiesAndCloses()
    {
        TestStore store;
        store.db();
        TForm_adduser w;
        w.show();
        W::find<QLineEdit>(&w, "Edit1")->setText(QStringLiteral("x"));
        W::find<QLineEdit>(&w, "Edit2")->setText(QStringLiteral("y"));
        W::find<QComboBox>(&w, "ComboBox1")->setCurrentIndex(0);
        W::find<QPushButton>(&w, "BitBtn_cancle")->click();
        QVERIFY(!w.isVisible());
        QVERIFY(W::find<QLineEdit>(&w, "Edit1")->text().isEmpty());
        QVERIFY(W::find<QLineEdit>(&w, "Edit2")->text().isEmpty());
        QCOMPARE(W::find<QComboBox>(&w, "ComboBox1")->currentIndex(), -1);
        QCOMPARE(userCount(store.db()), 1);
    }

    // Takes one window through the outcomes of the delete button in turn. The steps build on each
    // other: the user count goes from 3 to 2 when bob is deleted, and carol must still be there
    // for the last step.
    void deleteUser()
    {
        TestStore store;
        Db& db = store.db();
        Users::add(db, QStringLiteral("bob"), QStringLiteral("1"), QStringLiteral("操作员"));
        Users::add(db, QStringLiteral("carol"), QStringLiteral("1"), QStringLiteral("操作员"));
        // The row is stored as admin, so the window has to ignore case to recognise the current
        // user's own account.
        Session::current().userName = QStringLiteral("ADMIN"); // logged in with capitals
        TForm_deluser w;
        QCOMPARE(w.windowTitle(), QStringLiteral("删除用户"));
        w.show();
        auto* grid = W::find<QTableView>(&w, "DBGrid1");
        QCOMPARE(grid->model()->rowCount(), 3);
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("用户名"));
        QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("用户类型"));
        auto* del = W::find<QPushButton>(&w, "BitBtn1");
        QCOMPARE(del->text(), QStringLiteral("删   除"));
        FakeDialogs fake;

        // nothing selected
        fake.expect(Dialogs::Kind::Info, QStringLiteral("没有找到你要删除的用户"));
        // A newly opened grid has no current row, and the button answers with the same message as
        // for a user who no longer exists.
        del->click();

        // his own account: no question, nothing deleted
        selectUser(grid, QStringLiteral("admin"));
        // No dialog is queued for this click, because the window is expected to leave the account
        // alone without a word.
        del->click();
        QCOMPARE(userCount(db), 3);

        selectUser(grid, QStringLiteral("bob"));
        // The third argument is the answer given to the question. With false bob stays and the
        // count remains 3; the same question answered with true removes him.
        fake.expect(Dialogs::Kind::WarningQuestion, QStringLiteral("确定要删除用户bob吗？"), false);
        del->click();
        QCOMPARE(userCount(db), 3);
        fake.expect(Dialogs::Kind::WarningQuestion, QStringLiteral("确定要删除用户bob吗？"), true);
        del->click();
        QCOMPARE(userCount(db), 2);
        // The grid must reload after a deletion, or it would go on offering bob.
        QCOMPARE(grid->model()->rowCount(), 2);

        // deleted meanwhile at another terminal
        selectUser(grid, QStringLiteral("carol"));
        // The row goes through a second connection, so the grid still shows carol. The window has
        // to look her up again before asking: the information box is expected here, and no
        // question.
        store.connectAgain()->exec(QStringLiteral("DELETE FROM users WHERE username = 'carol'"));
        fake.expect(Dialogs::Kind::Info, QStringLiteral("没有找到你要删除的用户"));
        del->click();
        VERIFY_DIALOGS(fake);

        W::find<QPushButton>(&w, "BitBtn2")->click();
        QVERIFY(!w.isVisible());
    }

    // Runs one window through a series of attempts in which the stored password changes from
    // "admin" to "新密码" and then to an empty one. Each step relies on the password left by the one
    // before, so they cannot be reordered freely.
    void changePassword()
    {
        TestStore store;
        Db& db = store.db();
        Session::current().userName = QStringLiteral("Admin");
        TForm_password w;
        QCOMPARE(w.windowTitle(), QStringLiteral("修改密码"));
        w.show();
        auto* e1 = W::find<QLineEdit>(&w, "Edit1");
        auto* e2 = W::find<QLineEdit>(&w, "Edit2");
        auto* e3 = W::find<QLineEdit>(&w, "Edit3");
        // Sets the three boxes at once, in the order old password, new password, confirmation, so
        // that nothing left over from the previous attempt affects the next.
        auto fill = [&](const QString& a, const QString& b, const QString& c) {
            e1->setText(a);
            e2->setText(b);
            e3->setText(c);
        };
        FakeDialogs fake;

        // The two new passwords agree here, so the old one is the sole reason for refusal. In this
        // case all three boxes are emptied.
        fill(QStringLiteral("wrong"), QStringLiteral("n"), QStringLiteral("n"));
        fake.expect(Dialogs::Kind::Titled, QStringLiteral("旧密码不正确！"), true, kTitle);
        W::find<QPushButton>(&w, "BitBtn_OK")->click();
        QVERIFY(e1->text().isEmpty() && e2->text().isEmpty() && e3->text().isEmpty());

        // The old password is right and the new ones differ by a trailing blank. Now the old
        // password is kept and just the two new boxes are emptied, so the user need not type it
        // again.
        fill(QStringLiteral("admin"), QStringLiteral("neu"), QStringLiteral("neu "));
        fake.expect(Dialogs::Kind::Titled, QStringLiteral("两次输入的新密码不一致！"), true, kTitle);
        W::find<QPushButton>(&w, "BitBtn_OK")->click();
        QCOMPARE(e1->text(), QStringLiteral("admin"));
        QVERIFY(e2->text().isEmpty() && e3->text().isEmpty());
        // The stored digest is still that of the first password, so the mismatch was caught before
        // anything was written.
        QCOMPARE(storedPassword(db, QStringLiteral("admin")), passwordDigest(QStringLiteral("admin")));

        // Enter in the last box confirms; blanks around the old password are ignored.
        fill(QStringLiteral(" admin "), QStringLiteral(" 新密码 "), QStringLiteral(" 新密码 "));
        fake.expect(Dialogs::Kind::Titled, QStringLiteral("密码修改成功！"), true, kTitle);
        W::enter(e3);
        QCOMPARE(e2->text(), QStringLiteral(" 新密码 ")); // the boxes keep their contents
        // The new password is trimmed before it is stored, although the box still shows its
        // blanks. The row is found although the session spells the name "Admin".
        QVERIFY(Users::checkLogin(db, QStringLiteral("admin"), QStringLiteral("新密码")));

        // An empty new password is accepted; the user then logs in with an empty box.
        fill(QStringLiteral("新密码"), QString(), QString());
        fake.expect(Dialogs::Kind::Titled, QStringLiteral("密码修改成功！"), true, kTitle);
        W::find<QPushButton>(&w, "BitBtn_OK")->click();
        QVERIFY(Users::checkLogin(db, QStringLiteral("admin"), QString()));

        // A current user without a row
        Session::current().userName = QStringLiteral("ghost");
        // The old password is left empty on purpose: a user without a row must be refused, not
        // taken for one whose password is empty. The name is changed while the window is open, so
        // the window has to read the session at the time of the click.
        fill(QString(), QStringLiteral("x"), QStringLiteral("x"));
        fake.expect(Dialogs::Kind::Titled, QStringLiteral("旧密码不正确！"), true, kTitle);
        W::find<QPushButton>(&w, "BitBtn_OK")->click();
        VERIFY_DIALOGS(fake);

        W::find<QPushButton>(&w, "BitBtn_cancle")->click();
        QVERIFY(!w.isVisible());
        QVERIFY(e1->text().isEmpty() && e2->text().isEmpty() && e3->text().isEmpty());
    }
};

TESSELLA_TEST_MAIN(TestUserWindows)
#include "tst_userwindows.moc"
