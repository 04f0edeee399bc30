// tessella-test: both-backends
#include "support/teststore.h"
#include "support/testenv.h"

// Opens the data module's named datasets on a seeded store and checks the rows they return, then
// checks how a result model sorts. The database tests each build their own TestStore, insert rows
// through the module's Db and only then open a Dataset or run a query, because the expected values
// come from those rows. The two sorting tests touch no database: they fill a ResultSet by hand,
// move it into a ResultModel and read the cells back after each sort. No state passes from one
// test to the next.
class TestDataModule : public QObject {
    Q_OBJECT
private slots:
    void sharedStatementsRunOnTheEngine()
    {
        TestStore store;
        TForm_DM& dm = store.dataModule();
        Db& db = dm.db();
        db.exec(QStringLiteral("INSERT INTO client (id, \"name\") VALUES (1, '张三')"));
        // Both dates are counted from today, so the expected number of days holds on whatever day
        // the test runs.
        db.exec(QStringLiteral("INSERT INTO hire (grid_id, client_id, out_date) VALUES (1001, 1, ?), (1002, 1, ?)"),
                {QDate::currentDate().addDays(3), QDate::currentDate().addDays(4)});
        db.exec(QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id, amount, discount, price) "
                               "VALUES (2612150001, 1, 1001001, 2, 1, 5)"));
        // For some of these statements a successful open is the whole check. The name goes into
        // the failure message, as the loop would otherwise not tell which one was rejected.
        for (const char* name : {"ADOQuery_deaddate", "ADOQuery_alarm", "ADOQuery_saleinfo", "ADOQuery_balance",
                                 "ADOQuery_newcome", "ADOQuery_guider", "ADOQuery_grid",
                                 "ADOTable_users"}) {
            Dataset& d = dm.dataset(QString::fromLatin1(name));
            d.open(db);
            QVERIFY2(d.isOpen(), name);
        }
        const ResultSet& dead = dm.dataset(QStringLiteral("ADOQuery_deaddate")).rows();
        // Of the two leases only the one ending in 3 days is listed; the one ending in 4 days lies
        // just past the limit.
        QCOMPARE(dead.rowCount(), 1);
        QCOMPARE(dead.integer(0, QStringLiteral("days")), 3);
        const ResultSet& sale = dm.dataset(QStringLiteral("ADOQuery_saleinfo")).rows();
        // The date is the list number without its last four digits: 2612150001 gives 261215.
        QCOMPARE(sale.integer(0, QStringLiteral("日期")), 261215);
        // The grid is the goods number without its three-digit serial: 1001001 gives 1001.
        QCOMPARE(sale.integer(0, QStringLiteral("铺位编号")), 1001);
        QVERIFY(!dm.sortDescendingNext);
    }

    void lookedUpValuesAreSingleOnBothEngines()
    {
        TestStore store;
        TForm_DM& dm = store.dataModule();
        Db& db = dm.db();
        // an old store with one merchandise number and its owner row twice
        db.exec(QStringLiteral("DROP INDEX merchandise_id_key"));
        db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", price) VALUES (1001001, '围巾', 20), (1001001, '披肩', 18)"));
        // Client 2 goes in before client 1, so the 1 expected below cannot come from taking
        // whichever row was stored first.
        db.exec(QStringLiteral("INSERT INTO ss (client_id, merchandise_id) VALUES (2, 1001001), (1, 1001001)"));
        db.exec(QStringLiteral("INSERT INTO client (id, \"name\") VALUES (1, '张三'), (2, '李四')"));
        db.exec(QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id, amount, discount, price, guider_id) "
                               "VALUES (2612150001, 1, 1001001, 1, 1, 2.5, '01')"));
        db.exec(QStringLiteral("INSERT INTO guider (id, \"name\") VALUES ('01', '王五')"));
        Dataset& sale = dm.dataset(QStringLiteral("ADOQuery_saleinfo"));
        sale.open(db);
        // Two goods rows and two owner rows match this one sale. A plain join would show it four
        // times, and sums over it would grow likewise.
        QCOMPARE(sale.rows().rowCount(), 1);
        QCOMPARE(sale.rows().text(0, QStringLiteral("商品名称")), QStringLiteral("围巾")); // the smaller text
        // The smaller of 20 and 18 belongs to the other row than the name above: each looked-up
        // column is reduced to one value by itself, not taken from one chosen row.
        QCOMPARE(sale.rows().number(0, QStringLiteral("单价")), 18.0);
        QCOMPARE(sale.rows().integer(0, QStringLiteral("商家编号")), 1);
        QCOMPARE(sale.rows().text(0, QStringLiteral("商家姓名")), QStringLiteral("张三"));
        // a half is left for the window to round the same way on both engines
        Dataset& guider = dm.dataset(QStringLiteral("ADOQuery_guider"));
        guider.open(db);
        QCOMPARE(guider.rows().number(0, QStringLiteral("总业绩")), 2.5);
    }

    void reopensAfterClose()
    {
        TestStore store;
        TForm_DM& dm = store.dataModule();
        dm.db().exec(QStringLiteral("INSERT INTO printnum (num) VALUES (7)"));
        dm.close();
        QVERIFY(!dm.isOpen());
        // Nothing reopens the module explicitly. The query after close() has to bring the
        // connection back and still find the row stored before.
        QCOMPARE(dm.db().query(QStringLiteral("SELECT num FROM printnum")).scalar().toLongLong(), 7);
    }

    void sortingKeepsTheRows()
    {
        ResultSet rs({QStringLiteral("id"), QStringLiteral("name")});
        rs.appendRow({qint64(3), QStringLiteral("丙")});
        rs.appendRow({QVariant(), QStringLiteral("空")});
        rs.appendRow({qint64(10), QStringLiteral("甲")});
        rs.appendRow({qint64(2), QStringLiteral("乙")});
        ResultModel m;
        m.setResult(std::move(rs));
        m.setTitles({QStringLiteral("编号")});
        QCOMPARE(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("编号"));
        // Only one title was given for two columns, so the second falls back to its name in the
        // result set.
        QCOMPARE(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("name"));
        m.sort(0, Qt::DescendingOrder);
        QCOMPARE(m.rowCount(), 4);
        // Descending by number gives 10, 3, 2 and then the null. As text, "3" would come first.
        QCOMPARE(m.data(m.index(0, 0)).toString(), QStringLiteral("10")); // numbers, not text order
        QCOMPARE(m.data(m.index(3, 0)).toString(), QString());
        m.sort(0, Qt::AscendingOrder);
        QCOMPARE(m.data(m.index(1, 1)).toString(), QStringLiteral("乙"));
        // Shown row 1 holds the row appended fourth, so it maps back to source position 3. Code
        // that acts on a selected row depends on this mapping after a sort.
        QCOMPARE(m.sourceRow(1), 3);
    }

    void textColumnsSortInTheLocalesOrder()
    {
        ResultSet rs({QStringLiteral("name")});
        // The list mixes scripts, letter case, numbers inside text, an equal pair and an empty
        // text, with a null added last.
        for (const char* n : {"b10", "张三", "a", "B2", "", "李四", "a", "王五"})
            rs.appendRow({QString::fromUtf8(n)});
        rs.appendRow({QVariant()});
        ResultModel m;
        m.setResult(std::move(rs));
        m.sort(0, Qt::AscendingOrder);
        QStringList shown;
        for (int r = 0; r < m.rowCount(); ++r)
            shown << m.data(m.index(r, 0)).toString();
        // Chinese names follow their pinyin (Li, Wang, Zhang) and precede Latin text. Case is
        // ignored, and digits compare as numbers, so B2 precedes b10.
        QCOMPARE(shown, QStringList({"", "", "李四", "王五", "张三", "a", "a", "B2", "b10"}));
        // The null and the empty text look the same when displayed. Only the edit role shows that
        // the null, though appended last, sorts ahead of the empty text.
        QCOMPARE(m.data(m.index(0, 0), Qt::EditRole), QVariant()); // the empty cell first
        m.sort(0, Qt::DescendingOrder);
        QCOMPARE(m.data(m.index(0, 0)).toString(), QStringLiteral("b10"));
    }
};

TESSELLA_TEST_MAIN(TestDataModule)
#include "tst_tform_dm.moc"
