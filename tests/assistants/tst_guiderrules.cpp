// tessella-test: both-backends
#include "assistants/guiderrules.h"
#include "data/money.h"
#include "support/testenv.h"
#include "support/teststore.h"

using namespace GuiderRules;

namespace {
// Writes the row directly instead of through add(), so the tests can set up their assistants
// without depending on the rules they check.
void addGuider(Db& db, const QString& id, const QString& name = QStringLiteral("张三"))
{
    db.exec(QStringLiteral("INSERT INTO guider (id, \"name\") VALUES (?, ?)"), {id, name});
}

// A sale line of ticket `ticket` (yymmdd + serial) credited to `guider`.
void addLine(Db& db, qint64 ticket, int order, const QString& guider, double amount, double discount, QVariant price)
{
    // The "date" column is the same evening of 2008-09-06 for every line, whatever the ticket. The
    // period tests therefore pass only if the day is taken from the ticket number: 901010001 is
    // 090101 plus serial 0001, with the leading zero lost in the integer.
    db.exec(QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id, amount, discount, \"date\", "
                           "\"operator\", guider_id, price) VALUES (?, ?, 1001001, ?, ?, ?, 'admin', ?, ?)"),
            {ticket, order, amount, discount, QDateTime(QDate(2008, 9, 6), QTime(23, 59)), guider, price});
}

// Makes the rows addressable by assistant number. An empty optional is kept as it is, because "no
// total" and a total of 0 are different results. The map sorts its keys, so the order of the rows
// has to be checked on the vector itself.
QMap<QString, std::optional<qint64>> totals(const std::vector<Performance>& rows)
{
    QMap<QString, std::optional<qint64>> m;
    for (const Performance& p : rows)
        m[p.id] = p.total;
    return m;
}

int guiders(Db& db) { return int(db.query(QStringLiteral("SELECT count(*) FROM guider")).scalar().toLongLong()); }
}

// Checks the rules directly on the database, without a window. The functions called without a
// prefix, such as add(), find(), change(), remove() and performance(), come from GuiderRules.
class TestGuiderRules : public QObject {
    Q_OBJECT
private slots:
    void addTrimsAndRefusesDuplicates()
    {
        TestStore store;
        Db& db = store.db();
        // The fields are given by position: number, name, telephone, mobile, e-mail, memo. All
        // have blanks around them, and the checks below show which of them are trimmed.
        QCOMPARE(add(db, {QStringLiteral(" 7 "), QStringLiteral(" 李四 "), QStringLiteral(" 123 "), QStringLiteral(" 139 "),
                          QStringLiteral(" a@b.com "), QStringLiteral(" memo ")}),
                 AddResult::Stored);
        const auto g = find(db, QStringLiteral("7"));
        QVERIFY(g);
        QCOMPARE(g->name, QStringLiteral("李四"));
        QCOMPARE(g->tel, QStringLiteral(" 123 ")); // as typed
        QCOMPARE(g->mobile, QStringLiteral("139"));
        QCOMPARE(g->email, QStringLiteral("a@b.com"));
        QCOMPARE(g->memo, QStringLiteral(" memo "));
        // The number is trimmed before it is compared, so "7  " meets the stored "7". In the same
        // way three blanks count as no number at all.
        QCOMPARE(add(db, {QStringLiteral("7  "), QStringLiteral("x")}), AddResult::NumberTaken);
        QCOMPARE(add(db, {QStringLiteral("   "), QStringLiteral("x")}), AddResult::EmptyNumber);
        QCOMPARE(guiders(db), 1);
    }

    // Removing an assistant leaves the sale lines behind. Since performance() credits lines by
    // number, a new assistant given number 3 would take over the former one's sales, so add()
    // refuses it although the guider table is empty.
    void numberStillOnSaleLinesIsRefused()
    {
        TestStore store;
        Db& db = store.db();
        addGuider(db, QStringLiteral("3"));
        addLine(db, 809060001, 1, QStringLiteral("3"), 1, 1, 10.0);
        QVERIFY(remove(db, QStringLiteral("3")));
        QCOMPARE(add(db, {QStringLiteral("3"), QStringLiteral("新人")}), AddResult::NumberOnSales);
        QCOMPARE(guiders(db), 0);
    }

    // The row is committed on one connection before add() runs on the other, which must then see
    // it and answer NumberTaken instead of failing or storing a second row.
    void concurrentDuplicateIsNumberTaken()
    {
        TestStore store;
        Db& first = store.db();
        auto second = store.connectAgain();
        first.begin();
        first.exec(QStringLiteral("INSERT INTO guider (id, \"name\") VALUES ('9', 'a')"));
        first.commit();
        QCOMPARE(add(*second, {QStringLiteral("9"), QStringLiteral("b")}), AddResult::NumberTaken);
        QCOMPARE(guiders(first), 1);
    }

    // Both functions trim the number and return false when no row has it, so a caller can tell a
    // missing assistant from a completed change.
    void changeAndRemoveReportMissingNumbers()
    {
        TestStore store;
        Db& db = store.db();
        addGuider(db, QStringLiteral("5"));
        QVERIFY(change(db, {QStringLiteral(" 5 "), QStringLiteral(" 王五 "), {}, {}, QStringLiteral("w@x.com"), {}}));
        QCOMPARE(find(db, QStringLiteral("5"))->name, QStringLiteral("王五"));
        QVERIFY(!change(db, {QStringLiteral("6"), QStringLiteral("x")}));
        QVERIFY(!remove(db, QStringLiteral("6")));
        QVERIFY(remove(db, QStringLiteral(" 5")));
        QCOMPARE(guiders(db), 0);
    }

    void wholeYuanRoundsHalvesToEven_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<qint64>("yuan");
        QTest::newRow("28.40") << qint64(2840) << qint64(28);
        QTest::newRow("29.60") << qint64(2960) << qint64(30);
        // An exact half goes to the even neighbour: 28.50 becomes 28 while 29.50 becomes 30.
        // Rounding halves up would give 29 here.
        QTest::newRow("28.50") << qint64(2850) << qint64(28);
        QTest::newRow("29.50") << qint64(2950) << qint64(30);
        QTest::newRow("-10.00") << qint64(-1000) << qint64(-10);
        // Negative halves follow the same rule, -2.50 to -2 and -3.50 to -4, which matters for
        // assistants with more returns than sales.
        QTest::newRow("-2.50") << qint64(-250) << qint64(-2);
        QTest::newRow("-3.50") << qint64(-350) << qint64(-4);
        // Just beyond the half the nearest yuan counts, so the result is -1 and is not cut to 0.
        QTest::newRow("-0.51") << qint64(-51) << qint64(-1);
    }
    void wholeYuanRoundsHalvesToEven()
    {
        QFETCH(qint64, cents);
        QFETCH(qint64, yuan);
        QCOMPARE(wholeYuan(cents), yuan);
    }

    void performanceAllTimeAndPeriods()
    {
        TestStore store;
        Db& db = store.db();
        for (const char* id : {"1", "10", "9", "2", "3"})
            addGuider(db, QString::fromLatin1(id));
        // 1: 10.40 + 9.00 = 19.40 -> 19 ... and a return
        addLine(db, 812310001, 1, QStringLiteral("1"), 1, 1, 10.40);
        // 2 × 18.00 × 0.5 = 18.00, so with the 10.40 above the ticket day 2008-12-31 comes to
        // 28.40.
        addLine(db, 812310001, 2, QStringLiteral("1"), 2, 0.5, 18.00);
        addLine(db, 901010001, 1, QStringLiteral("1"), -1, 1, 10.00);
        addLine(db, 901020001, 1, QStringLiteral("9"), 3, 1, 9.8667); // 29.60 -> 30
        addLine(db, 901020002, 1, QStringLiteral("2"), 1, 1, QVariant());       // no price
        addLine(db, 901020003, 1, QStringLiteral("77"), 1, 1, 5.0);             // no such assistant
        // Without a period every assistant is listed, even those with no lines. The line for
        // number 77 adds no row, since the rows come from the guider table.
        const auto all = performance(db, std::nullopt);
        QStringList order;
        for (const Performance& p : all)
            order << p.id;
        QCOMPARE(order, (QStringList{"1", "10", "2", "3", "9"})); // character codes
        auto t = totals(all);
        // The sum is 18.40, and it is rounded once at the end.
        QCOMPARE(t["1"], std::optional<qint64>(18)); // 28.40 - 10.00
        QCOMPARE(t["9"], std::optional<qint64>(30));
        // Number 2 has a line without a price, 3 and 10 have no lines, and all three have no total
        // instead of 0. Indexing the map would add a missing key with an empty value, so it is the
        // order check above that proves they are listed.
        QVERIFY(!t["2"] && !t["3"] && !t["10"]);

        // New Year: 2008-12-31 to 2009-01-01 holds both days of assistant 1.
        t = totals(performance(db, Period{QDate(2008, 12, 31), QDate(2009, 1, 1)}));
        // With a period, assistants without a line in it are left out, unlike in the list for all
        // time.
        QCOMPARE(t.keys(), QStringList{"1"});
        QCOMPARE(t["1"], std::optional<qint64>(18));
        // One day.
        t = totals(performance(db, Period{QDate(2008, 12, 31), QDate(2008, 12, 31)}));
        QCOMPARE(t["1"], std::optional<qint64>(28));
        t = totals(performance(db, Period{QDate(2009, 1, 2), QDate(2009, 1, 2)}));
        // Number 2 is listed because it has a line on that day, even though the line has no price
        // to sum.
        QCOMPARE(t.keys(), (QStringList{"2", "9"}));
        // A period that ends before it starts gives no rows.
        QVERIFY(performance(db, Period{QDate(2009, 1, 2), QDate(2009, 1, 1)}).empty());
    }

    // The stored lines summed by the test, cent by cent, match after the
    // goods' price changed: the line's own price counts.
    void performanceMatchesStoredLineSums()
    {
        TestStore store;
        Db& db = store.db();
        addGuider(db, QStringLiteral("8"));
        const double prices[] = {3.456, 19.99, 0.335, 12.5, 7.125};
        qint64 cents = 0;
        for (int i = 0; i < 5; ++i) {
            // Mixes whole and discounted prices with one return: for i = 3 the line is -1 × 12.5 ×
            // 0.85 = -10.625.
            const double amount = i == 3 ? -1 : i + 1, discount = i % 2 ? 0.85 : 1;
            addLine(db, 901020000 + i + 1, 1, QStringLiteral("8"), amount, discount, prices[i]);
            // Each line is turned into cents before it is added, and the sum is rounded to whole
            // yuan once at the end. Adding the unrounded products instead could give a different
            // sum.
            cents += Money::fromDouble(prices[i] * amount * discount).cents();
        }
        QCOMPARE(totals(performance(db, std::nullopt))["8"], std::optional<qint64>(wholeYuan(cents)));
    }
};

TESSELLA_TEST_MAIN(TestGuiderRules)
#include "tst_guiderrules.moc"
