// tessella-test: both-backends
#include "lists/exportaction.h"
#include "lists/xlsxexport.h"
#include "lists/resultgrid.h"
#include "support/fakedialogs.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/xlsxread.h"
#include <QHeaderView>
#include <QJsonArray>

namespace {
// Reads one column of the grid through its model as display text, top row first, so the list shows
// the order the user would see after a sort or a refresh.
QStringList column(const ResultGrid& g, int section)
{
    QStringList out;
    for (int r = 0; r < g.model()->rowCount(); ++r)
        out << g.model()->index(r, section).data().toString();
    return out;
}

// Emits the header's own signal instead of moving a mouse, so no click position is needed. It also
// goes past any setting of the header itself, so only the grid's handling of the signal decides
// whether a sort follows.
void clickTitle(ResultGrid& g, int section)
{
    emit g.horizontalHeader()->sectionClicked(section);
}
} // namespace

// Each test opens a dataset of the data module, builds a grid on it by the dataset's name, and
// compares what the model shows. The sort direction lives in the data module as
// sortDescendingNext, so it is shared by all grids of one TestStore and starts as false in each
// test.
class TestResultGrid : public QObject {
    Q_OBJECT
private slots:
    void showsTheGivenColumnsReadOnly()
    {
        TestStore store;
        TForm_DM& dm = store.dataModule();
        dm.db().exec(QStringLiteral("INSERT INTO grid (id, \"where\", price, state) VALUES (1001, 1, 300, '未租')"));
        Dataset& d = dm.dataset(QStringLiteral("ADOQuery_grid"));
        d.open(dm.db());
        ResultGrid g(nullptr, "DBGrid1", dm, QStringLiteral("ADOQuery_grid"));
        // The columns stand in the order given here, not in the table's order. "ID" is written in
        // capitals while the row was inserted through "id", so the lookup has to ignore case.
        g.setColumns({{QStringLiteral("price"), QStringLiteral("铺位价格")}, {QStringLiteral("ID"), QStringLiteral("铺位编号")}});
        QCOMPARE(g.objectName(), QStringLiteral("DBGrid1"));
        QCOMPARE(g.model()->columnCount(), 2);
        QCOMPARE(g.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("铺位价格"));
        QCOMPARE(column(g, 0), QStringList({"300"}));
        QCOMPARE(column(g, 1), QStringList({"1001"}));
        QCOMPARE(g.editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(g.selectionBehavior(), QAbstractItemView::SelectRows);
    }

    void titleClicksSortEachGridsOwnDatasetWithOneToggle()
    {
        TestStore store;
        TForm_DM& dm = store.dataModule();
        Db& db = dm.db();
        // The rows are mixed so that the orders differ: as inserted the ids are 1002, 1001, 1003,
        // by price 1003, 1002, 1001, and by id 1001, 1002, 1003.
        db.exec(QStringLiteral("INSERT INTO grid (id, \"where\", price) VALUES (1002, 1, 200), (1001, 1, 300), (1003, 1, 100)"));
        db.exec(QStringLiteral("INSERT INTO client (id, \"name\") VALUES (2, '乙'), (1, '甲'), (3, '丙')"));
        Dataset& grids = dm.dataset(QStringLiteral("ADOQuery_grid"));
        Dataset& clients = dm.dataset(QStringLiteral("ADOQuery_client"));
        grids.open(db);
        clients.open(db);
        ResultGrid a(nullptr, "DBGrid1", dm, QStringLiteral("ADOQuery_grid"));
        a.setColumns({{QStringLiteral("id"), QStringLiteral("铺位编号")}, {QStringLiteral("price"), QStringLiteral("铺位价格")}});
        // Both grids bear the same object name, as two windows may have it, so a click has to find
        // its data by the dataset and not by "DBGrid1".
        ResultGrid b(nullptr, "DBGrid1", dm, QStringLiteral("ADOQuery_client"));
        b.setColumns({{QStringLiteral("id"), QStringLiteral("商家编号")}});
        a.resize(600, 300);
        b.resize(600, 300);
        a.show();
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&a) && QTest::qWaitForWindowExposed(&b));
        db.exec(QStringLiteral("INSERT INTO grid (id, \"where\", price) VALUES (1004, 1, 50)")); // after the query

        // The three clicks of this test go up, down and up: each one uses the toggle and turns it
        // over, whichever grid it falls on. The price 50 added after the query is missing below,
        // so a sort only reorders rows already read and doesn't run the statement again.
        clickTitle(a, 1);
        QCOMPARE(column(a, 1), QStringList({"100", "200", "300"}));
        QVERIFY(dm.sortDescendingNext);
        clickTitle(b, 0); // another window: descending, as the toggle says
        QCOMPARE(column(b, 0), QStringList({"3", "2", "1"}));
        QCOMPARE(column(a, 1), QStringList({"100", "200", "300"})); // the other grid is unchanged
        // With a toggle for each grid, this second click on the first grid would sort downwards
        // and give 1003 first.
        clickTitle(a, 0);
        QCOMPARE(column(a, 0), QStringList({"1001", "1002", "1003"}));

        // the export writes the clicked order
        const QString file = store.folder() + QStringLiteral("/格子.xlsx");
        FakeDialogs fake;
        fake.expectFile(file);
        QVERIFY(Xlsx::exportDataset(grids, QStringLiteral("格子"), fake));
        QStringList ids;
        const QJsonArray rows = readXlsx(file)[0].toArray();
        // Row 0 is the header, so the data starts at 1. The id is a numeric cell and is turned
        // back into text for the comparison.
        for (int r = 1; r < rows.size(); ++r)
            ids << QString::number(rows[r].toArray()[0].toInt());
        QCOMPARE(ids, QStringList({"1001", "1002", "1003"}));

        // a new query returns the statement's order
        grids.setSql(QStringLiteral("SELECT * FROM grid WHERE price < ?"), {250});
        // The new statement drops 1001, whose price is 300, and now finds 1004, which the first
        // query was too early to see.
        grids.open(db);
        a.refresh();
        QCOMPARE(column(a, 0), QStringList({"1002", "1003", "1004"}));
    }

    void sortingCanBeOff()
    {
        TestStore store;
        TForm_DM& dm = store.dataModule();
        dm.db().exec(QStringLiteral("INSERT INTO grid (id, price) VALUES (1002, 1), (1001, 2)"));
        dm.dataset(QStringLiteral("ADOQuery_grid")).open(dm.db());
        ResultGrid g(nullptr, "DBGrid1", dm, QStringLiteral("ADOQuery_grid"));
        g.setColumns({{QStringLiteral("id"), QStringLiteral("铺位编号")}});
        g.setSortable(false);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        clickTitle(g, 0);
        // The rows stay as inserted; a sort upwards would have put 1001 first.
        QCOMPARE(column(g, 0), QStringList({"1002", "1001"}));
        // An ignored click must leave the toggle alone too, or the next sort in another grid would
        // start downwards.
        QVERIFY(!dm.sortDescendingNext);
    }
};

TESSELLA_TEST_MAIN(TestResultGrid)
#include "tst_resultgrid.moc"
