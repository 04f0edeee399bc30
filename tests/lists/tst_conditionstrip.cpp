// tessella-test: both-backends
#include "lists/conditionstrip.h"
#include "support/fakedialogs.h"
#include "support/testenv.h"
#include "support/teststore.h"
#include "support/widgets.h"
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

using K = Dialogs::Kind;
using Cond::Kind;
using Strip = ConditionStrip;

namespace {
// Shared by the maintenance-style windows. Some append to it: "like" for merchants and vacant
// grids, a blank item for assistants.
const QStringList kMaintenanceOps = {"=", ">=", "<=", ">", "<", "<>", "between"};

// The windows' field tables and statements.
Strip::Setup gridMaintenance()
{
    // Leaves failure unset, and that decides how an unreadable number is reported: as an engine
    // error here, but as the window's own message in merchantMaintenance(), which sets one.
    Strip::Setup s;
    s.dataset = QStringLiteral("ADOQuery_grid");
    // Each entry holds the caption shown in the field box, the column it stands for and the kind
    // that decides how the value is read and compared. The column where is a reserved word in SQL,
    // so statements have to quote it.
    s.fields = {{"铺位编号", "id", Kind::Number}, {"所在区域", "where", Kind::Number}, {"铺位价格", "price", Kind::Number},
                {"铺位状态", "state", Kind::Text}, {"铺位规格", "standard", Kind::Text}};
    s.operators = kMaintenanceOps;
    s.hideValue2 = false;
    // These two switches give the Enter-key path and the jump to value 1 that
    // keyboardFlowAndValue2() follows.
    s.keyboardFlow = true;
    s.operatorFocusesValue1 = true;
    s.base = QStringLiteral("SELECT * FROM grid");
    s.noResult = QStringLiteral("没有满足条件的铺位！");
    // Clear empties the boxes after a query has run, so a test must enter its condition again
    // before the next one.
    s.after = Strip::After::Clear;
    s.queryName = "BitBtn4";
    return s;
}

Strip::Setup merchantMaintenance()
{
    Strip::Setup s;
    s.dataset = QStringLiteral("ADOQuery_client");
    s.fields = {{"商家编号", "id", Kind::Number}, {"商家姓名", "name", Kind::Text}, {"身份证号", "IDcard", Kind::Text},
                {"电话", "tel", Kind::Text}};
    s.operators = kMaintenanceOps + QStringList{"like"};
    s.base = QStringLiteral("SELECT * FROM client");
    s.noResult = QStringLiteral("没有满足条件的商家！");
    // Shown in place of the engine's own error when a value cannot be read, as in the "bad bound"
    // row.
    s.failure = QStringLiteral("查找失败!");
    s.after = Strip::After::Clear;
    return s;
}

Strip::Setup vacantGrids()
{
    Strip::Setup s;
    s.dataset = QStringLiteral("ADOQuery_grid");
    s.fields = {{"铺位编号", "id", Kind::Number}, {"所在区域", "where", Kind::Number}, {"铺位价格", "price", Kind::Number},
                {"铺位规格", "standard", Kind::Text}};
    s.operators = kMaintenanceOps + QStringList{"like"};
    s.operatorClearsValue2 = true;
    // "like" is accepted for this field alone. On any other one the strip refuses to run and
    // resets the operator box.
    s.likeOnlyField = QStringLiteral("铺位规格");
    s.base = QStringLiteral("SELECT * FROM grid");
    // The fixed filter is joined to whatever the user asks for, and its value is bound like the
    // user's own. It therefore counts as a parameter too, which
    // refinementsNarrowTheVacantListing() relies on.
    s.filter = QStringLiteral("state = ?");
    s.filterParams = {QStringLiteral("未租")};
    s.noResult = QStringLiteral("没有满足条件的空铺位！");
    // Unlike Clear, this keeps the condition in the boxes after a query and only disables value 2.
    s.after = Strip::After::KeepDisableValue2;
    return s;
}

Strip::Setup assistants()
{
    Strip::Setup s;
    s.dataset = QStringLiteral("ADOQuery_guider");
    // The assistant's id is text, not a number, so comparisons go character by character: "10"
    // sorts before "9".
    s.fields = {{"导购员编号", "id", Kind::Text}, {"导购员姓名", "name", Kind::Text}, {"电话", "tel", Kind::Text}};
    // The extra blank item can be selected but is no operator; choosing it counts as an incomplete
    // condition.
    s.operators = kMaintenanceOps + QStringList{""};
    s.base = QStringLiteral("SELECT * FROM guider");
    s.noResult = QStringLiteral("没有满足条件的导购员！");
    s.failure = QStringLiteral("查找失败!");
    s.after = Strip::After::Clear;
    return s;
}

Strip::Setup sales()
{
    Strip::Setup s;
    s.dataset = QStringLiteral("ADOQuery_saleinfo");
    // DateNumber is a date kept as a six-digit number, year first: 2026-12-31 is stored as 261231.
    // The user picks a date and the strip turns it into that number.
    s.fields = {{"销售单编号", "销售单编号", Kind::Number}, {"数量", "数量", Kind::Number},
                {"商品名称", "商品名称", Kind::Text}, {"销售日期", "日期", Kind::DateNumber}};
    // Adds a blank entry to the field box, which the "numbered empty field" row selects.
    s.fieldsEndEmpty = true;
    s.operators = {"=", ">", "<", ">=", "<=", "between"};
    s.twoConditions = true;
    // Incomplete input is reported by condition number, since this window can have two of them.
    s.checks = Strip::Checks::Numbered;
    s.base = QStringLiteral("SELECT * FROM tempsaleinfo");
    s.order = QStringLiteral(" ORDER BY \"销售单编号\" ASC");
    return s;
}

Strip::Setup loginLog()
{
    Strip::Setup s;
    s.dataset = QStringLiteral("ADOQuery_log");
    s.fields = {{"用户名", "用户名", Kind::Text}, {"登录时间", "登录时间", Kind::DateTime}, {"退出时间", "退出时间", Kind::DateTime}};
    s.operators = {"=", ">=", "<=", ">", "<", "<>", "between"};
    // The completeness check is left to the ownCheck callback. conditions() runs this setup
    // without one, so an unset callback must not stop a query.
    s.checks = Strip::Checks::Own;
    s.base = QStringLiteral("SELECT * FROM log");
    s.noResult = QStringLiteral("没有找到满足条件的记录！");
    s.failure = QStringLiteral("数据表打开时发生错误！");
    s.queryCaption = QStringLiteral("查 询");
    return s;
}

// The rows are chosen so that near misses show up: a price of 99.5 just under 100, ID cards that
// differ only in case, text ids whose order is not numeric, sales on both sides of New Year, and a
// log entry without a logout time.
void fill(Db& db)
{
    db.exec(QStringLiteral("INSERT INTO grid (id, \"where\", price, state, standard) VALUES "
                           "(1001, 1, 100, '未租', '小'), (1002, 1, 200, '已租', '大'), (1003, 1, 150, '未租', '中格'), "
                           "(2001, 2, 300, '未租', '大格'), (1010, 1, 99.5, '未租', 'aB_1')"));
    db.exec(QStringLiteral("INSERT INTO client (id, \"name\", idcard, tel) VALUES "
                           "(1, '张三', '110', '010-1'), (12, '李四', 'X12', ''), (123, '王五', 'x12', NULL)"));
    db.exec(QStringLiteral("INSERT INTO guider (id, \"name\") VALUES ('9', '甲'), ('10', '乙'), ('01', '丙')"));
    db.exec(QStringLiteral("INSERT INTO tempsaleinfo (\"销售单编号\", \"日期\", \"数量\", \"商品名称\") VALUES "
                           "(2612300001, 261230, 1, '围巾'), (2612310001, 261231, 2, '帽子'), "
                           "(2701010001, 270101, 3, '手套'), (2701020001, 270102, 4, '围巾')"));
    db.exec(QStringLiteral("INSERT INTO log (\"用户名\", \"登录时间\", \"退出时间\") VALUES "
                           "('admin', ?, ?), ('op', ?, NULL)"),
            {QDateTime(QDate(2024, 5, 6), QTime(8, 0)), QDateTime(QDate(2024, 5, 6), QTime(9, 0)),
             QDateTime(QDate(2024, 5, 6), QTime(9, 30))});
}

// One condition as a user would enter it. An empty field means that there is no condition, and v2
// matters only for "between". A null op selects nothing, whereas an empty op looks for the blank
// item, so the two are not interchangeable.
struct Cond1 {
    QString field, op, v1, v2;
};

// Puts a condition into a row of the strip as the operator would.
void enter(Strip& s, int row, const Cond1& c)
{
    // The field is set before the operator and the values, because it decides whether text boxes
    // or date pickers take the values.
    s.fieldBox(row)->setCurrentIndex(s.fieldBox(row)->findText(c.field));
    s.operatorBox(row)->setCurrentIndex(c.op.isNull() ? -1 : s.operatorBox(row)->findText(c.op));
    // Row 0 owns pickers 1 and 2, row 1 owns pickers 3 and 4.
    auto* p1 = s.findChild<QDateTimeEdit*>(row == 0 ? "DateTimePicker1" : "DateTimePicker3");
    auto* p2 = s.findChild<QDateTimeEdit*>(row == 0 ? "DateTimePicker2" : "DateTimePicker4");
    // The strip is never shown in most tests, so isVisible() would be false. isVisibleTo(&s) tells
    // whether the picker would appear once the strip did.
    if (p1 && p1->isVisibleTo(&s)) {
        // A date condition needs the full "yyyy-MM-dd HH:mm:ss" text; a shorter one does not
        // parse.
        p1->setDateTime(QDateTime::fromString(c.v1, "yyyy-MM-dd HH:mm:ss"));
        if (!c.v2.isEmpty())
            p2->setDateTime(QDateTime::fromString(c.v2, "yyyy-MM-dd HH:mm:ss"));
        return;
    }
    s.value1(row)->setText(c.v1);
    s.value2(row)->setText(c.v2);
}

// Returns the first column of the rows now loaded, which identifies a row in each of these tables.
QStringList keys(TForm_DM& dm, const QString& dataset)
{
    const ResultSet& rs = dm.dataset(dataset).rows();
    QStringList out;
    for (int r = 0; r < rs.rowCount(); ++r)
        out << rs.displayText(r, 0);
    // Sorting makes the result independent of the row order, so expected lists must be written in
    // text order and no ORDER BY is tested through this function.
    std::sort(out.begin(), out.end());
    return out;
}

using SetupFn = Strip::Setup (*)();
} // namespace

// Needed to carry both types through QTest columns and QFETCH. The macro has to stand at global
// scope, hence after the unnamed namespace.
Q_DECLARE_METATYPE(SetupFn)
Q_DECLARE_METATYPE(Cond1)

class TestConditionStrip : public QObject {
    Q_OBJECT
private slots:
    // Each row is a query that must run, with the keys it should find in the rows of fill(). Where
    // nothing matches, the window's no-result message is expected as well.
    void conditions_data()
    {
        QTest::addColumn<SetupFn>("window");
        QTest::addColumn<Cond1>("first");
        QTest::addColumn<Cond1>("second"); // field empty: one condition
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("message"); // the no-result or refusal message, "" for none
        const Cond1 none;
        // The typed parameters turn a function name into a SetupFn and a braced list into a Cond1.
        // Streaming straight into newRow(), as the other data functions do, needs those types
        // written out.
        const auto row = [](const char* name, SetupFn w, Cond1 a, Cond1 b, QStringList rows, QString msg = {}) {
            QTest::newRow(name) << w << a << b << rows << msg;
        };
        // The blanks around the number are trimmed before it is read.
        row("number =", gridMaintenance, {"铺位编号", "=", " 1002 ", ""}, none, {"1002"});
        row("number >", gridMaintenance, {"铺位价格", ">", "150", ""}, none, {"1002", "2001"});
        row("number <", gridMaintenance, {"铺位价格", "<", "100", ""}, none, {"1010"});
        row("number >=", gridMaintenance, {"铺位价格", ">=", "150", ""}, none, {"1002", "1003", "2001"});
        row("number <=", gridMaintenance, {"铺位价格", "<=", "99.5", ""}, none, {"1010"});
        row("number <>", gridMaintenance, {"所在区域", "<>", "1", ""}, none, {"2001"});
        row("between takes its bounds", gridMaintenance, {"铺位价格", "between", "100", "200"}, none, {"1001", "1002", "1003"});
        // The bounds are not swapped: nothing is at least 200 and at most 100, so the result is
        // empty.
        row("reversed between", gridMaintenance, {"铺位价格", "between", "200", "100"}, none, {}, "没有满足条件的铺位！");
        row("text =", gridMaintenance, {"铺位状态", "=", "已租", ""}, none, {"1002"});
        // "01" and "10" both start below "9". Compared as numbers, 10 would not be found.
        row("text by character codes", assistants, {"导购员编号", "<", "9", ""}, none, {"01", "10"});
        row("text 10 < 9", assistants, {"导购员编号", ">", "10", ""}, none, {"9"});
        row("text between", assistants, {"导购员编号", "between", "01", "10"}, none, {"01", "10"});
        // No wildcard is added: "X1" does not find X12.
        row("like is exact without wildcards", merchantMaintenance, {"身份证号", "like", "X1", ""}, none, {}, "没有满足条件的商家！");
        row("like with %", merchantMaintenance, {"身份证号", "like", "X%", ""}, none, {"12"}); // one case rule: x12 is not X%
        row("like with _", merchantMaintenance, {"身份证号", "like", "_12", ""}, none, {"12", "123"});
        // The number is matched as text here, so "12%" finds 12 and 123 but not 1.
        row("like on a number", merchantMaintenance, {"商家编号", "like", "12%", ""}, none, {"12", "123"});
        row("like on 规格", vacantGrids, {"铺位规格", "like", "%格", ""}, none, {"1003", "2001"});
        row("like _ is one character", vacantGrids, {"铺位规格", "like", "aB__", ""}, none, {"1010"});
        // Grid 1002 costs 200 as well but is rented, so the fixed filter drops it and only 2001 is
        // left.
        row("vacant only", vacantGrids, {"铺位价格", ">=", "200", ""}, none, {"2001"});
        // Both conditions must hold. Quantities run from 1 to 4, so more than 1 and less than 4
        // leaves 2 and 3.
        row("two conditions on one field", sales, {"数量", ">", "1", ""}, {"数量", "<", "4", ""}, {"2612310001", "2701010001"});
        // The bounds become 261231 and 270101. With the year in front the numbers keep rising over
        // New Year, so both days are found.
        row("date number across New Year", sales, {"销售日期", "between", "2026-12-31 00:00:00", "2027-01-01 00:00:00"}, none,
            {"2612310001", "2701010001"});
        // Two sales are scarves, but the one of 2026-12-30 lies before the range, which leaves
        // 2701020001.
        row("second between", sales, {"商品名称", "=", "围巾", ""}, {"销售日期", "between", "2027-01-01 00:00:00", "2027-12-31 00:00:00"},
            {"2701020001"});
        row("date-time >=", loginLog, {"登录时间", ">=", "2024-05-06 09:30:00", ""}, none, {"op"});
        // Admin left at exactly 09:00, so the upper bound is included. The other user has no
        // logout time, and NULL satisfies no comparison.
        row("date-time between", loginLog, {"退出时间", "between", "2024-05-06 08:00:00", "2024-05-06 09:00:00"}, none, {"admin"});
        row("injected text is a literal", gridMaintenance, {"铺位状态", "=", "' or '1'='1", ""}, none, {}, "没有满足条件的铺位！");
        row("injected like is a literal", merchantMaintenance, {"商家姓名", "like", "%' or '1'='1", ""}, none, {}, "没有满足条件的商家！");
    }

    void conditions()
    {
        QFETCH(SetupFn, window);
        QFETCH(Cond1, first);
        QFETCH(Cond1, second);
        QFETCH(QStringList, rows);
        QFETCH(QString, message);
        TestStore store;
        TForm_DM& dm = store.dataModule();
        fill(dm.db());
        const Strip::Setup setup = window();
        Strip s(nullptr, dm, setup);
        enter(s, 0, first);
        if (!second.field.isEmpty()) {
            // Row 1 is disabled while the strip is in single mode, so the mode is switched before
            // the row is filled.
            s.setTwoConditions(true);
            enter(s, 1, second);
        }
        FakeDialogs fake;
        if (!message.isEmpty())
            fake.expect(K::Info, message);
        // run() returns true even if no row matches; only a query that did not run gives false.
        QVERIFY(s.run());
        VERIFY_DIALOGS(fake);
        QCOMPARE(keys(dm, setup.dataset), rows);
        const Dataset& d = dm.dataset(setup.dataset);
        // Looks only for the first value of the first condition, and lets a bare "1" pass.
        QVERIFY(!d.sql().contains(first.v1.trimmed()) || first.v1.trimmed() == "1"); // values are bound, never pasted
    }

    // These conditions are complete but hold a value that cannot be read as a number. The dialog
    // kind travels as an int, which needs no metatype declaration, and is cast back in the test.
    void unreadableValuesRunNothing_data()
    {
        QTest::addColumn<SetupFn>("window");
        QTest::addColumn<Cond1>("first");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("letters for a number") << SetupFn(gridMaintenance) << Cond1{"铺位价格", "=", "abc", ""} << int(K::EngineError) << "*";
        QTest::newRow("statement for a number") << SetupFn(gridMaintenance) << Cond1{"铺位编号", "=", "1; delete from grid", ""}
                                                << int(K::EngineError) << "*";
        // The first bound is fine and the second is not, so both have to be read before anything
        // runs.
        QTest::newRow("bad bound") << SetupFn(merchantMaintenance) << Cond1{"商家编号", "between", "1", "x"} << int(K::Info) << "查找失败!";
        // Blanks count as a value in the numbered check, so this one fails later, on reading the
        // number. In gridMaintenance() a blank value is already stopped as incomplete.
        QTest::newRow("blank-only in numbered") << SetupFn(sales) << Cond1{"数量", "=", "  ", ""} << int(K::EngineError) << "*";
    }

    void unreadableValuesRunNothing()
    {
        QFETCH(SetupFn, window);
        QFETCH(Cond1, first);
        QFETCH(int, kind);
        QFETCH(QString, message);
        TestStore store;
        TForm_DM& dm = store.dataModule();
        fill(dm.db());
        const Strip::Setup setup = window();
        Dataset& d = dm.dataset(setup.dataset);
        // Opened first so that there is a statement and a set of rows to lose; the checks below
        // then show that the user keeps the listing he had.
        d.open(dm.db());
        const QString before = d.sql();
        const int rows = d.rowCount();
        Strip s(nullptr, dm, setup);
        enter(s, 0, first);
        FakeDialogs fake;
        fake.expect(K(kind), message);
        QVERIFY(!s.run());
        VERIFY_DIALOGS(fake);
        QCOMPARE(d.sql(), before);
        QCOMPARE(d.rowCount(), rows);
        QCOMPARE(dm.db().query("SELECT count(*) FROM grid").scalar().toInt(), 5);
    }

    // Three styles of complaint: a titled message for most windows, with separate texts for a
    // missing value and a missing range; a message naming the condition's number for sales; and
    // the rule about "like" for vacant grids.
    void incompleteConditionsStopWithTheirFamilysMessage_data()
    {
        QTest::addColumn<SetupFn>("window");
        QTest::addColumn<Cond1>("first");
        QTest::addColumn<Cond1>("second");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        const Cond1 none;
        const Cond1 full{"数量", "=", "1", ""};
        QTest::newRow("blank value") << SetupFn(gridMaintenance) << Cond1{"铺位编号", "=", "   ", ""} << none << int(K::Titled) << "请输入完整的查询信息!";
        QTest::newRow("no operator") << SetupFn(gridMaintenance) << Cond1{"铺位编号", {}, "1", ""} << none << int(K::Titled) << "请输入完整的查询信息!";
        QTest::newRow("empty operator item") << SetupFn(assistants) << Cond1{"导购员编号", "", "1", ""} << none << int(K::Titled) << "请输入完整的查询信息!";
        QTest::newRow("no range") << SetupFn(gridMaintenance) << Cond1{"铺位编号", "between", "1", " "} << none << int(K::Titled) << "请输入完整的查询范围!";
        QTest::newRow("numbered 1") << SetupFn(sales) << Cond1{"数量", "=", "", ""} << none << int(K::Info) << "条件1不完整";
        QTest::newRow("numbered empty field") << SetupFn(sales) << Cond1{"", "=", "1", ""} << none << int(K::Info) << "条件1不完整";
        // The first condition is complete, so the check has to go on to row 1 and report it as
        // number 2.
        QTest::newRow("numbered 2") << SetupFn(sales) << full << Cond1{"数量", "between", "1", ""} << int(K::Info) << "条件2不完整";
        QTest::newRow("like rule") << SetupFn(vacantGrids) << Cond1{"铺位价格", "like", "1%", ""} << none << int(K::Info)
                                   << "在没有使用铺位规格来查询的时候，请不要用\"like\"!";
    }

    void incompleteConditionsStopWithTheirFamilysMessage()
    {
        QFETCH(SetupFn, window);
        QFETCH(Cond1, first);
        QFETCH(Cond1, second);
        QFETCH(int, kind);
        QFETCH(QString, message);
        TestStore store;
        TForm_DM& dm = store.dataModule();
        const Strip::Setup setup = window();
        Strip s(nullptr, dm, setup);
        enter(s, 0, first);
        if (!second.field.isEmpty()) {
            s.setTwoConditions(true);
            enter(s, 1, second);
        }
        // Taken after the boxes are filled, so that only run() could account for a difference.
        const QString sql = dm.dataset(setup.dataset).sql();
        FakeDialogs fake;
        // Only the titled kind has a caption to compare; the plain one is expected with an empty
        // string.
        fake.expect(K(kind), message, true, kind == int(K::Titled) ? QStringLiteral("系统提示") : QString());
        QVERIFY(!s.run());
        VERIFY_DIALOGS(fake);
        QCOMPARE(dm.dataset(setup.dataset).sql(), sql);
        // Of all the messages only the vacant-grid rule contains "like". In that case the
        // offending operator must also be deselected.
        if (message.contains("like"))
            QCOMPARE(s.operatorBox(0)->currentText(), QString());
    }

    void theLoginLogChecksItsOwnWay()
    {
        TestStore store;
        TForm_DM& dm = store.dataModule();
        fill(dm.db());
        Strip::Setup setup = loginLog();
        Strip* strip = nullptr;
        // The callback needs the strip, but the strip is built from the setup that holds the
        // callback. Capturing the pointer by reference resolves this, provided it is set before
        // the first run().
        setup.ownCheck = [&strip](int row) {
            if (strip->fieldBox(row)->currentText().isEmpty()) {
                Dialogs::get().info("请选择查询项!");
                return false;
            }
            return true;
        };
        Strip s(nullptr, dm, setup);
        strip = &s;
        FakeDialogs fake;
        fake.expect(K::Info, "请选择查询项!");
        // Nothing is selected in a new strip, so the callback reports it and its false ends the
        // run without a second message.
        QVERIFY(!s.run());
        VERIFY_DIALOGS(fake);
        enter(s, 0, {"用户名", "=", "admin", ""});
        QVERIFY(s.run());
        QCOMPARE(keys(dm, setup.dataset), QStringList({"admin"}));
    }

    // refine() adds a condition to the current listing, while run() drops the earlier ones. Among
    // the vacant grids, area 1 leaves 1001, 1003 and 1010; a price from 100 drops 1010 at 99.5;
    // the pattern then leaves 1003.
    void refinementsNarrowTheVacantListing()
    {
        TestStore store;
        TForm_DM& dm = store.dataModule();
        fill(dm.db());
        Strip s(nullptr, dm, vacantGrids());
        FakeDialogs fake;
        enter(s, 0, {"所在区域", "=", "1", ""});
        QVERIFY(s.refine()); // the first refinement narrows all vacant grids
        QCOMPARE(keys(dm, "ADOQuery_grid"), QStringList({"1001", "1003", "1010"}));
        QVERIFY(!s.value2(0)->isEnabled());
        enter(s, 0, {"铺位价格", ">=", "100", ""});
        QVERIFY(s.refine());
        enter(s, 0, {"铺位规格", "like", "%格", ""});
        QVERIFY(s.refine());
        QCOMPARE(keys(dm, "ADOQuery_grid"), QStringList({"1003"}));
        // One value from the fixed filter and one from each of the three refinements.
        QCOMPARE(dm.dataset("ADOQuery_grid").params().size(), 4); // earlier values stay bound
        enter(s, 0, {"铺位价格", ">=", "200", ""});
        // Grid 2001 lies in area 2, which the first refinement had excluded, so finding it proves
        // that the old conditions are gone.
        QVERIFY(s.run()); // a plain query starts again
        QCOMPARE(keys(dm, "ADOQuery_grid"), QStringList({"2001"}));
        // Two spaces follow each part, which leaves two at the end where value 2 is empty.
        QCOMPARE(s.conditionLine(), QStringLiteral("铺位价格  >=  200  "));
    }

    // Follows the Enter key from field to operator to value 1, then to value 2 only if "between"
    // is chosen. Enter in the last box in use runs the query.
    void keyboardFlowAndValue2()
    {
        TestStore store;
        TForm_DM& dm = store.dataModule();
        fill(dm.db());
        QWidget window;
        Strip s(&window, dm, gridMaintenance());
        window.show();
        // QApplication::focusWidget() needs an active window, so the focus checks cannot start
        // before it is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QComboBox* field = W::find<QComboBox>(&s, "ComboBox1");
        QComboBox* op = W::find<QComboBox>(&s, "ComboBox2");
        QLineEdit* edit1 = W::find<QLineEdit>(&s, "Edit1");
        QLineEdit* edit2 = W::find<QLineEdit>(&s, "Edit2");
        QCOMPARE(W::find<QPushButton>(&s, "BitBtn4")->text(), QStringLiteral("查   询"));
        QVERIFY(!field->isEditable());
        QVERIFY(!edit2->isEnabled());
        field->setFocus();
        // Index 2 is the price. From 100 to 150 that gives 1001 and 1003; 1010 at 99.5 and 1002 at
        // 200 fall outside.
        field->setCurrentIndex(2);
        W::enter(field);
        QCOMPARE(QApplication::focusWidget(), op);
        op->setCurrentIndex(op->findText("between"));
        QVERIFY(edit2->isEnabled());
        W::enter(op);
        QCOMPARE(QApplication::focusWidget(), edit1);
        W::type(edit1, "100");
        W::enter(edit1);
        QCOMPARE(QApplication::focusWidget(), edit2);
        W::type(edit2, "150");
        FakeDialogs fake;
        W::enter(edit2); // runs the query
        QCOMPARE(keys(dm, "ADOQuery_grid"), QStringList({"1001", "1003"}));
        QCOMPARE(field->currentText(), QString()); // grid maintenance empties the boxes
        QVERIFY(edit1->text().isEmpty());
        // Enter in value 1 runs the query when value 2 is unused
        field->setCurrentIndex(0);
        op->setCurrentIndex(op->findText("="));
        // setCurrentIndex() does not emit activated(), which Qt sends only for a choice by the
        // user, so the signal is raised by hand.
        op->activated(op->currentIndex());
        QCOMPARE(QApplication::focusWidget(), edit1); // choosing an operator moves to value 1
        W::type(edit1, "2001");
        W::enter(edit1);
        QCOMPARE(keys(dm, "ADOQuery_grid"), QStringList({"2001"}));
    }

    void modeSwitchAndPickers()
    {
        TestStore store;
        TForm_DM& dm = store.dataModule();
        QWidget window;
        Strip s(&window, dm, sales());
        (new QVBoxLayout(&window))->addWidget(&s);
        window.resize(900, 90);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* one = s.findChild<QRadioButton*>();
        QCOMPARE(one->text(), QStringLiteral("单条件"));
        QVERIFY(one->isChecked());
        QComboBox* field2 = W::find<QComboBox>(&s, "ComboBox3");
        QVERIFY(!field2->isEnabled());
        // The first radio button is single mode and the last one is the mode with two conditions.
        s.findChildren<QRadioButton*>().last()->click();
        QVERIFY(s.twoConditions());
        QVERIFY(field2->isEnabled());
        QLineEdit* edit2 = W::find<QLineEdit>(&s, "Edit2");
        s.fieldBox(0)->setCurrentIndex(0);
        s.operatorBox(0)->setCurrentIndex(s.operatorBox(0)->findText("="));
        QVERIFY(!edit2->isVisible()); // hidden unless "between"
        s.operatorBox(0)->setCurrentIndex(s.operatorBox(0)->findText("between"));
        QVERIFY(edit2->isVisible());
        // The operator is still "between", so changing to a date field must replace both text
        // boxes with pickers, not just the first.
        s.fieldBox(0)->setCurrentIndex(s.fieldBox(0)->findText("销售日期"));
        auto* picker1 = W::find<QDateTimeEdit>(&s, "DateTimePicker1");
        QVERIFY(picker1->isVisible());
        QVERIFY(!W::find<QLineEdit>(&s, "Edit1")->isVisible());
        QCOMPARE(picker1->date(), QDate::currentDate());
        QVERIFY(W::find<QDateTimeEdit>(&s, "DateTimePicker2")->isVisible());
        W::screenshot(&window, QStringLiteral("conditionstrip_two"));
    }
};

TESSELLA_TEST_MAIN(TestConditionStrip)
#include "tst_conditionstrip.moc"
