// tessella-test: both-backends
#include "app/loginlog.h"
#include "app/tform_log.h"
#include "data/loginrecord.h"
#include "lists/resultgrid.h"
#include "support/fakedialogs.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>

using K = Dialogs::Kind;

namespace {
// Text that does not fit the pattern gives an invalid QDateTime, not an error, so the literals
// must be written exactly like this.
QDateTime at(const char* text) { return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// admin twice with one login (a doubled row), op once, admin once more.
void fill(Db& db)
{
    // Each row is user name, login time, logout time. The first two are equal in every column,
    // which lets a test see whether deleting goes by values or by a single row.
    const char* rows[][3] = {{"admin", "2024-05-06 09:00:00", "2024-05-06 10:00:00"},
                             {"admin", "2024-05-06 09:00:00", "2024-05-06 10:00:00"},
                             {"op", "2024-05-06 08:00:00", "2024-05-06 08:30:00"},
                             {"admin", "2024-05-07 11:00:00", "2024-05-07 12:00:00"}};
    for (auto& r : rows)
        db.exec(QStringLiteral("INSERT INTO log (\"用户名\", \"登录时间\", \"退出时间\") VALUES (?, ?, ?)"),
                {QString::fromLatin1(r[0]), at(r[1]), at(r[2])});
}

// Returns what the log window currently shows, read from the data set it works on; stored() below
// counts the table itself. Comparing the two tells a narrowed list from deleted rows.
QStringList listed(TForm_DM& dm)
{
    QStringList out;
    const Dataset& d = dm.dataset(QStringLiteral("ADOQuery_log"));
    for (int r = 0; r < d.rowCount(); ++r)
        out << d.rows().text(d.rowAt(r), QStringLiteral("用户名")) + QLatin1Char(' ')
                   + d.rows().dateTime(d.rowAt(r), QStringLiteral("登录时间")).toString(QStringLiteral("MM-dd HH:mm"));
    // Sorted as text, so expected lists do not depend on the order of the view or of the backend:
    // "admin 05-07 11:00" comes before "op 05-06 08:00".
    out.sort();
    return out;
}

int stored(Db& db) { return int(db.query(QStringLiteral("SELECT count(*) FROM log")).scalar().toLongLong()); }

struct Window {
    // Has to stay the first member: the initialisers below run in order of declaration and look up
    // their widgets in this form.
    TForm_log* form = new TForm_log;
    QComboBox* field = W::find<QComboBox>(form, "ComboBox1");
    QComboBox* op = W::find<QComboBox>(form, "ComboBox2");
    QLineEdit* edit = W::find<QLineEdit>(form, "Edit1");
    QDateTimeEdit* picker1 = W::find<QDateTimeEdit>(form, "DateTimePicker1");
    ResultGrid* grid = W::find<ResultGrid>(form, "DBGrid1");
    QPushButton* query = W::find<QPushButton>(form, "BitBtn1");
    QPushButton* deleteOne = W::find<QPushButton>(form, "BitBtn4");
    QPushButton* deleteAll = W::find<QPushButton>(form, "BitBtn5");
    Window() { form->show(); }
    ~Window() { form->close(); }
    // The list has six other operators. With "between" present once it has 7 entries, giving 1; a
    // doubled "between" would make 8 and give 2.
    int betweens() const { return op->findText(QStringLiteral("between")) >= 0 ? op->count() - 6 : 0; }
};
} // namespace

class TestLoginLog : public QObject {
    Q_OBJECT
private slots:
    // The condition of the last query is kept for the whole process. Qt Test calls init() before
    // each test, so a condition left by one test cannot narrow the next.
    void init() { LoginLog::current() = {}; }

    void deleteAllWithoutAQueryEmptiesTheLog()
    {
        TestStore store;
        TForm_DM& dm = store.dataModule();
        fill(dm.db());
        FakeDialogs fake;
        Window w;
        // With no condition set, a new window lists the whole log.
        QCOMPARE(listed(dm).size(), 4);
        // The third argument is the answer given to the question. A "no" must leave all four rows
        // in place; the second round answers "yes".
        fake.expect(K::Question, QStringLiteral("确定要删除所有显示的记录吗?"), false, QStringLiteral("系统提示"));
        w.deleteAll->click();
        QCOMPARE(stored(dm.db()), 4);
        fake.expect(K::Question, QStringLiteral("确定要删除所有显示的记录吗?"));
        w.deleteAll->click();
        QCOMPARE(stored(dm.db()), 0);
        VERIFY_DIALOGS(fake);
    }

    void theConditionOutlivesTheWindowAndNarrowsDeleteAll()
    {
        TestStore store;
        TForm_DM& dm = store.dataModule();
        fill(dm.db());
        FakeDialogs fake;
        {
            Window w;
            // The first field with the first operator compares the user name, so "op" finds the
            // single row of that user.
            w.field->setCurrentIndex(0);
            w.op->setCurrentIndex(0);
            w.edit->setText(QStringLiteral("op"));
            w.query->click();
            QCOMPARE(listed(dm), QStringList{QStringLiteral("op 05-06 08:00")});
            // A query that finds nothing still becomes the current condition.
            w.edit->setText(QStringLiteral("nobody"));
            fake.expect(K::Info, QStringLiteral("没有找到满足条件的记录！"));
            w.query->click();
        }
        Window again;
        // The new window has run no query, yet it lists nothing: it took over the "nobody"
        // condition from the window closed above.
        QCOMPARE(listed(dm), QStringList());
        fake.expect(K::Question, "*");
        // Deletes by the kept condition and not the whole table. If the condition had been lost
        // with the first window, the count below would be 0.
        again.deleteAll->click();
        QCOMPARE(stored(dm.db()), 4); // "nobody" had no rows
        VERIFY_DIALOGS(fake);
    }

    void deleteSelectedTakesTheDoubledRowAndNeedsARow()
    {
        TestStore store;
        TForm_DM& dm = store.dataModule();
        fill(dm.db());
        FakeDialogs fake;
        Window w;
        w.deleteOne->click(); // no row chosen: nothing
        QCOMPARE(stored(dm.db()), 4);
        const Dataset& d = dm.dataset(QStringLiteral("ADOQuery_log"));
        // Searches by position in the view, with rowAt() leading from there to the data row,
        // because the grid is addressed by view position. The loop ends since fill() wrote a row
        // with this login time.
        int view = 0;
        while (d.rows().dateTime(d.rowAt(view), QStringLiteral("登录时间")) != at("2024-05-06 09:00:00"))
            ++view;
        w.grid->setCurrentIndex(w.grid->model()->index(view, 0));
        w.deleteOne->click();
        // One row was chosen and two are gone, leaving 2 of 4: the equal rows cannot be told apart
        // and are deleted together.
        QCOMPARE(listed(dm), (QStringList{QStringLiteral("admin 05-07 11:00"), QStringLiteral("op 05-06 08:00")}));
        VERIFY_DIALOGS(fake);
    }

    void betweenComesOnceAndPickedTimeCounts()
    {
        TestStore store;
        TForm_DM& dm = store.dataModule();
        fill(dm.db());
        FakeDialogs fake;
        Window w;
        // Moves between the two time fields and back. Each change could add "between" to the
        // operators again, but it must be there once, and not at all for the name field.
        w.field->setCurrentIndex(1);
        w.field->setCurrentIndex(2);
        w.field->setCurrentIndex(1);
        QCOMPARE(w.betweens(), 1);
        w.field->setCurrentIndex(0);
        QCOMPARE(w.betweens(), 0);
        w.field->setCurrentIndex(1);
        // Found by its text, since the position in the list may shift when "between" comes and
        // goes.
        w.op->setCurrentIndex(w.op->findText(QStringLiteral(">=")));
        // The time is chosen so that the wrong comparison shows. The "op" row logged in at 08:00
        // and out at 08:30 that day, so it would appear if only the date counted or if the logout
        // time were compared.
        w.picker1->setDateTime(at("2024-05-06 08:30:00"));
        w.query->click();
        QCOMPARE(listed(dm), (QStringList{QStringLiteral("admin 05-06 09:00"), QStringLiteral("admin 05-06 09:00"),
                                          QStringLiteral("admin 05-07 11:00")}));
        VERIFY_DIALOGS(fake);
    }

    // Three web logins of one merchant in one second from three addresses;
    // each logout lands on its own login's row, also when the row's address
    // was not kept (then on one open row of that login, never on all).
    void eachWebLoginGetsItsOwnLogout()
    {
        TestStore store;
        Db& db = store.dataModule().db();
        // All three logins share merchant and time, so these two values alone cannot say which row
        // a logout belongs to.
        const QDateTime login = at("2024-05-06 09:00:00");
        // What appendWeb() returns for each login is kept and handed back to endWeb() to find the
        // same row again.
        QStringList rows;
        for (const char* from : {"10.0.0.1", "10.0.0.2", "10.0.0.3"})
            rows << LoginRecord::appendWeb(db, QStringLiteral("00007"), LoginRecord::WebEvent::Login, login,
                                           QString::fromLatin1(from));
        QVERIFY(!rows[1].isEmpty());
        // The middle login is closed first. Code that just took the first or last open row would
        // put 09:05 on the wrong address.
        LoginRecord::endWeb(db, QStringLiteral("00007"), login, rows[1], at("2024-05-06 09:05:00"));
        LoginRecord::endWeb(db, QStringLiteral("00007"), login, rows[0], at("2024-05-06 09:07:00"));
        const auto logouts = [&] {
            QStringList out;
            const ResultSet rs = db.query(QStringLiteral("SELECT \"地址\", \"退出时间\" FROM log ORDER BY \"地址\""));
            for (int r = 0; r < rs.rowCount(); ++r)
                out << rs.value(r, 0).toString() + QLatin1Char(' ')
                           + rs.value(r, 1).toDateTime().toString(QStringLiteral("HH:mm"));
            return out;
        };
        QCOMPARE(logouts(), (QStringList{QStringLiteral("10.0.0.1 09:07"), QStringLiteral("10.0.0.2 09:05"),
                                         QStringLiteral("10.0.0.3 ")}));
        // No row is named here. Only the third login is still open by now, so the result is
        // certain whichever open row would be picked.
        LoginRecord::endWeb(db, QStringLiteral("00007"), login, QString(), at("2024-05-06 09:09:00"));
        QCOMPARE(logouts().last(), QStringLiteral("10.0.0.3 09:09"));
        // A row that is closed already is never written over.
        LoginRecord::endWeb(db, QStringLiteral("00007"), login, rows[1], at("2024-05-06 09:11:00"));
        QCOMPARE(logouts().join(QLatin1Char(',')).count(QStringLiteral("09:11")), 0);
    }
};

TESSELLA_TEST_MAIN(TestLoginLog)
#include "tst_loginlog.moc"
