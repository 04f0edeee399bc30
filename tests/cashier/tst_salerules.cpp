// tessella-test: both-backends
#include "cashier/salerules.h"
#include "data/identifiers.h"
#include "support/testenv.h"
#include "support/teststore.h"

using namespace SaleRules;
using Outcome = Posted::Outcome;

namespace {

// The clock handed to post(): its date gives the 260314 at the front of the ticket numbers, and
// the full value is expected back as "2026-03-14 10:15:30" in the list rows.
const QDateTime kNow(QDate(2026, 3, 14), QTime(10, 15, 30));
// A ticket number is yymmdd times 10000 plus the serial of the day, so 260314 and serial 1 make
// 2603140001. That is above the signed 32-bit limit of 2147483647, hence qint64 and the LL suffix.
const qint64 kFirstToday = 2603140001LL;

// The goods of the fixture, by the letter a ticket text names them with.
struct Goods {
    char letter;
    qint64 id;
    double price;
    QVariant storage, sale, sum; // an invalid QVariant stores NULL
};
// Every expected counter below is worked out from these starting values, so changing a price or
// counter here means redoing the sums in the tests. The gaps are deliberate: C has NULL sale and
// sum, D has NULL storage and sum.
const Goods kGoods[] = {
    {'A', 1001001, 12.5, 3.0, 2.0, 25.0},
    {'B', 1001002, 4.0, 10.0, 1.0, 4.0},
    {'C', 1002001, 7.5, 5.0, {}, {}},
    {'D', 1002002, 3.0, {}, 2.0, {}},
    {'X', 1003001, 9.0, {}, {}, {}}, // never stored: deleted by another terminal
};

// Returns a reference into the static table, which stays valid for the whole run. A letter that is
// not in the table ends the program, so a mistyped ticket text cannot pass as a test result.
const Goods& goods(char letter)
{
    for (const Goods& g : kGoods)
        if (g.letter == letter)
            return g;
    qFatal("no goods %c", letter);
}

// Goods A to D, and in tempsale the receipt of an earlier ticket.
void fill(Db& db)
{
    for (const Goods& g : kGoods) {
        // X keeps its id and price in the table above, so ticket() can build a line for it, but it
        // gets no row here. Posting then meets an id that merchandise does not hold.
        if (g.letter == 'X')
            continue;
        // allsale and allsum start at 0 so that a test can see whether posting touched them.
        db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", \"unit\", price, storage, sale, \"sum\", allsale, "
                               "allsum, discount) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {g.id, QStringLiteral("商品") + QLatin1Char(g.letter), QStringLiteral("件"), g.price, g.storage, g.sale,
                 g.sum, 0.0, 0.0, 1.0});
    }
    // The old receipt row carries a name that ticket() never produces. If posting added to
    // tempsale without clearing it first, this row would show up in the receipt comparisons.
    db.exec(QStringLiteral("INSERT INTO tempsale (order_id, id, \"name\", \"unit\", price, amount, discount, xj) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {1, goods('B').id, QStringLiteral("旧小票"), QStringLiteral("件"), 4.0, 1.0, 1.0, 4.0});
}

// "A 2*0.8, C 1, D -1": one line per item: goods letter, amount, and the
// discount after '*' (1 when none).
Ticket ticket(const QString& text)
{
    Ticket t;
    t.operatorName = QStringLiteral("收银员");
    t.guider = QStringLiteral("07");
    // Items are trimmed, so a space after the comma does no harm, but exactly one space must stand
    // between letter and amount: the split on ' ' reads the amount from parts[1]. An empty text
    // gives a ticket without lines.
    for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = item.trimmed().split(QLatin1Char(' '));
        // "2*0.8" splits into "2" and "0.8"; a plain "-1" gives one part and the discount falls
        // back to 1.
        const QStringList amount = parts[1].split(QLatin1Char('*'));
        const Goods& g = goods(parts[0][0].toLatin1());
        Line l;
        l.merchandiseId = g.id;
        l.name = QStringLiteral("商品") + QLatin1Char(g.letter);
        l.unit = QStringLiteral("件");
        l.price = g.price;
        l.amount = amount[0].toDouble();
        l.discount = amount.size() > 1 ? amount[1].toDouble() : 1.0;
        // For "A 2*0.8" this is 12.5 x 2 x 0.8 = 20, and a negative amount gives a negative
        // subtotal, as for "D -1" with -3.
        l.subtotal = lineSubtotal(l.price, l.amount, l.discount);
        t.lines << l;
    }
    return t;
}

// Turns a result into one text per row with the cells joined by '|', so a whole table can be
// compared with a string list and a failure shows readable rows. Numbers appear in display form,
// 2.0 as "2".
QStringList rows(Db& db, const QString& sql, const QVariantList& params = {})
{
    const ResultSet rs = db.query(sql, params);
    QStringList out;
    for (int r = 0; r < rs.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < rs.columnCount(); ++c)
            cells << rs.displayText(r, c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The ordering is part of the contract: tests compare the whole list and also pick rows by
// position, which an unsorted SELECT would not guarantee.
QStringList listRows(Db& db)
{
    return rows(db, QStringLiteral("SELECT list_id, order_id, merchandise_id, amount, discount, \"date\", \"operator\", "
                                   "guider_id, price FROM list ORDER BY list_id, order_id"));
}

QStringList receipt(Db& db)
{
    return rows(db, QStringLiteral("SELECT order_id, id, \"name\", \"unit\", price, amount, discount, xj FROM tempsale "
                                   "ORDER BY order_id"));
}

// "storage|sale|sum" of one goods
QString counters(Db& db, char letter)
{
    // value(0) gives an empty string when the goods have no row, so a comparison fails in the
    // normal way where indexing an empty list would break the run.
    return rows(db, QStringLiteral("SELECT storage, sale, \"sum\" FROM merchandise WHERE id = ?"), {goods(letter).id})
        .value(0);
}

// Everything a posting may change.
QStringList everything(Db& db)
{
    // Taken before and after a posting that must not store anything. The two lists are equal only
    // if the list rows, the receipt and the counters of all goods are unchanged.
    return listRows(db) + receipt(db)
        + rows(db, QStringLiteral("SELECT id, storage, sale, \"sum\", allsale, allsum FROM merchandise ORDER BY id"));
}

// Writes bare list rows to occupy ticket numbers, without touching merchandise counters or the
// receipt. That lets a test set up a day's numbering without posting thousands of tickets.
void storeTicketNumbers(Db& db, const QList<qint64>& numbers)
{
    for (qint64 n : numbers)
        db.exec(QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id, amount) VALUES (?, ?, ?, ?)"),
                {n, 1, goods('B').id, 1.0});
}

LineText lineText(const QString& id, const QString& amount)
{
    // The subtotal cell is fixed at "20", which agrees with 12.50 x 0.80 only for amount 2. Other
    // amounts leave it stale, and linesRead() uses this to see which of the two values is taken.
    return {id, QStringLiteral("围巾"), QStringLiteral("条"), QStringLiteral("12.50"), amount,
            QStringLiteral("0.80"), QStringLiteral("20")};
}

} // namespace

// Each test that needs a database makes its own TestStore, so tests share no rows and may run in
// any order. A slot ending in _data fills the table that Qt Test runs the slot of the same name
// with, once per row.
class TestSaleRules : public QObject {
    Q_OBJECT
private slots:
    void ticketNumbers_data()
    {
        QTest::addColumn<QList<qint64>>("stored");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<qint64>("next"); // 0: the day is full
        const QDate today(2026, 3, 14);
        QTest::newRow("first ever") << QList<qint64>{} << today << kFirstToday;
        QTest::newRow("first of the day") << QList<qint64>{2603130042LL} << today << kFirstToday;
        QTest::newRow("serial 10 after 9") << QList<qint64>{2603140008LL, 2603140009LL} << today << 2603140010LL;
        // The serial belongs to the day: 123 tickets on the 14th do not matter on the 15th, which
        // starts at 0001.
        QTest::newRow("next day restarts") << QList<qint64>{2603140123LL} << today.addDays(1) << 2603150001LL;
        // 2603200007 is the largest number stored but belongs to the 20th. Taking the overall
        // maximum would give 2603200008; only numbers of the asked day may count, so 0003 is
        // followed by 0004.
        QTest::newRow("a later day does not count")
            << QList<qint64>{2603140003LL, 2603200007LL} << today << 2603140004LL;
        // The year 09 loses its leading zero in an integer, so 090115 and serial 1 become
        // 901150001. Code that cuts the date out of the number by digit position would go wrong
        // here.
        QTest::newRow("2009: nine digits") << QList<qint64>{901140077LL} << QDate(2009, 1, 15) << 901150001LL;
        QTest::newRow("2009: next serial") << QList<qint64>{901150009LL, 1001150005LL} << QDate(2009, 1, 15)
                                           << 901150010LL;
        // One more than 2603149999 would be 2603150000, which already reads as the 15th. The day
        // therefore has no next number instead of running over.
        QTest::newRow("9,999 tickets: full") << QList<qint64>{2603149999LL} << today << 0LL;
    }

    void ticketNumbers()
    {
        QFETCH(QList<qint64>, stored);
        QFETCH(QDate, day);
        QFETCH(qint64, next);
        TestStore store;
        auto db = store.current();
        storeTicketNumbers(*db, stored);
        // A full day returns an empty optional, which value_or turns into the 0 used in the table;
        // no real ticket number is 0.
        QCOMPARE(nextTicketNumber(*db, day).value_or(0), next);
    }

    void totalAndChange()
    {
        // 12.5 x 2 x 0.8 = 20 plus 7.5 gives 27.5.
        const Money total = lineSubtotal(12.5, 2, 0.8) + lineSubtotal(7.5, 1, 1);
        QCOMPARE(total.shortestText(), QStringLiteral("27.5"));
        QCOMPARE(change(Money::parse(QStringLiteral("100")), Money::parse(QStringLiteral("25.35"))).shortestText(),
                 QStringLiteral("74.65"));
        // a ticket of returns only is due a negative total
        QCOMPARE(change(Money(), lineSubtotal(7.5, -2, 1)).shortestText(), QStringLiteral("15"));
    }

    void emptyLinesAreLeftOut()
    {
        // A line goes when its id is blank, or its amount is blank or just "0" once trimmed. The
        // test for zero is on the text, not the value: "0.0" stays and so does "-1", which is a
        // return.
        const QList<LineText> lines{lineText(QStringLiteral("1001001"), QStringLiteral("2")),
                                    lineText(QString(), QString()),
                                    lineText(QStringLiteral(" "), QStringLiteral("3")), // two empty lines in the middle
                                    lineText(QStringLiteral("1001002"), QStringLiteral("0")),
                                    lineText(QStringLiteral("1001003"), QStringLiteral(" 0 ")),
                                    lineText(QStringLiteral("1001004"), QStringLiteral("0.0")),
                                    lineText(QStringLiteral("1001005"), QStringLiteral("  ")),
                                    lineText(QStringLiteral("1001006"), QStringLiteral("-1")),
                                    lineText(QString(), QString())};
        QStringList kept;
        for (const LineText& l : withoutEmptyLines(lines))
            kept << l.merchandiseId;
        QCOMPARE(kept, (QStringList{"1001001", "1001004", "1001006"}));
    }

    void linesRead()
    {
        // -1 is no valid line number, so the check at the end shows that readLines() leaves the
        // variable alone when all lines can be read.
        int bad = -1;
        const auto lines = readLines({lineText(QStringLiteral(" 1001001 "), QStringLiteral("-2")),
                                      lineText(QStringLiteral("1001002"), QStringLiteral("0.0"))},
                                     &bad);
        QVERIFY(lines);
        QCOMPARE(lines->size(), 2);
        const Line& l = lines->at(0);
        QCOMPARE(l.merchandiseId, 1001001);
        QCOMPARE(l.name, QStringLiteral("围巾"));
        QCOMPARE(l.price, 12.5);
        QCOMPARE(l.amount, -2.0);
        QCOMPARE(l.discount, 0.8);
        QCOMPARE(l.subtotal.shortestText(), QStringLiteral("-20")); // from the values, not from the cell shown
        // An amount of zero is a readable number, so readLines() accepts it; leaving out empty
        // lines is the separate job of withoutEmptyLines().
        QCOMPARE(lines->at(1).amount, 0.0);
        QCOMPARE(bad, -1);
    }

    void linesThatAreNoNumbersAreRefused_data()
    {
        // line counts from 1, the way it is reported back through the second argument of
        // readLines().
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("amount -") << 2 << "amount" << "-";
        QTest::newRow("amount .") << 1 << "amount" << ".";
        QTest::newRow("amount 1.2.3") << 3 << "amount" << "1.2.3";
        QTest::newRow("price 1.2.3") << 2 << "price" << "1.2.3";
        QTest::newRow("discount .") << 3 << "discount" << ".";
        // The subtotal cell must be a number too, although the stored subtotal is calculated from
        // price, amount and discount.
        QTest::newRow("subtotal -") << 1 << "subtotal" << "-";
    }

    void linesThatAreNoNumbersAreRefused()
    {
        QFETCH(int, line);
        QFETCH(QString, field);
        QFETCH(QString, text);
        // Three identical readable lines, of which one cell is then spoiled, so the reported line
        // number can only come from that cell.
        QList<LineText> lines(3, lineText(QStringLiteral("1001001"), QStringLiteral("1")));
        // The conditional below yields a reference to the chosen field, so the text is assigned
        // straight into the line. A field name other than amount, price or discount ends up in
        // subtotal.
        LineText& l = lines[line - 1];
        (field == QLatin1String("amount") ? l.amount
         : field == QLatin1String("price") ? l.price
         : field == QLatin1String("discount") ? l.discount
                                              : l.subtotal) = text;
        int bad = 0;
        QVERIFY(!readLines(lines, &bad));
        QCOMPARE(bad, line);
    }

    void postingStoresRowsAndCounters()
    {
        TestStore store;
        auto db = store.current();
        fill(*db);
        // C has no sale and no sum yet, D no stock: empty counters count as 0.
        const Posted first = post(*db, ticket(QStringLiteral("A 2*0.8, C 1, D -1")), kNow);
        QCOMPARE(first.outcome, Outcome::Stored);
        QCOMPARE(first.number, kFirstToday);
        // One row per ticket line under a shared number, with order_id counting from 1 in the
        // order of the ticket. price is the unit price before discount, 12.5 and not 10.
        QCOMPARE(listRows(*db), (QStringList{
                                    "2603140001|1|1001001|2|0.8|2026-03-14 10:15:30|收银员|07|12.5",
                                    "2603140001|2|1002001|1|1|2026-03-14 10:15:30|收银员|07|7.5",
                                    "2603140001|3|1002002|-1|1|2026-03-14 10:15:30|收银员|07|3",
                                }));
        QCOMPARE(receipt(*db), (QStringList{
                                   "1|1001001|商品A|件|12.5|2|0.8|20",
                                   "2|1002001|商品C|件|7.5|1|1|7.5",
                                   "3|1002002|商品D|件|3|-1|1|-3",
                               }));
        // From A's 3|2|25: storage 3 - 2 = 1, sale 2 + 2 = 4, sum 25 + 20 = 45, so sum grows by
        // the discounted subtotal.
        QCOMPARE(counters(*db, 'A'), QStringLiteral("1|4|45"));
        QCOMPARE(counters(*db, 'B'), QStringLiteral("10|1|4"));
        QCOMPARE(counters(*db, 'C'), QStringLiteral("4|1|7.5"));
        // D's return works the other way: storage 0 + 1 = 1, sale 2 - 1 = 1, and the empty sum
        // goes to -3. A negative sum is allowed.
        QCOMPARE(counters(*db, 'D'), QStringLiteral("1|1|-3"));
        // settled totals belong to the settlement
        QCOMPARE(rows(*db, QStringLiteral("SELECT DISTINCT allsale, allsum FROM merchandise")), QStringList{"0|0"});

        // the next ticket takes the next number; the receipt holds its lines alone
        Ticket second = ticket(QStringLiteral("B 1"));
        second.guider.clear();
        const Posted next = post(*db, second, kNow.addSecs(60));
        QCOMPARE(next.outcome, Outcome::Stored);
        QCOMPARE(next.number, kFirstToday + 1);
        // Index 3 is the row after the three of the first ticket. The cleared guider leaves
        // nothing between its two bars, and the time is a minute later.
        QCOMPARE(listRows(*db).value(3), QStringLiteral("2603140002|1|1001002|1|1|2026-03-14 10:16:30|收银员||4"));
        QCOMPARE(receipt(*db), QStringList{"1|1001002|商品B|件|4|1|1|4"});
    }

    void ticketsAtTheLimits_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("a"); // A's counters after posting: storage|sale|sum
        QTest::addColumn<QString>("b");
        // Selling exactly what is left is allowed: 3 - 3 = 0, 2 + 3 = 5 and 25 + 37.5 = 62.5. B
        // keeps its starting 10|1|4 wherever a ticket does not move it.
        QTest::newRow("all the stock") << "A 3" << "0|5|62.5" << "10|1|4";
        QTest::newRow("part of a unit") << "A 2.5" << "0.5|4.5|56.25" << "10|1|4";
        QTest::newRow("return of all sold") << "A -2" << "5|0|0" << "10|1|4";
        // 4 is more than the 3 in stock, but the return ahead of it lifts stock to 4. The sum is
        // 25 - 12.5 + 50 = 62.5.
        QTest::newRow("a return makes room for a sale") << "A -1, A 4" << "0|5|62.5" << "10|1|4";
        QTest::newRow("returns only") << "A -1, B -1" << "4|1|12.5" << "11|0|0";
        // A line with amount 0 moves no counter, yet it still gets its list row and receipt row,
        // which the size checks confirm.
        QTest::newRow("amount 0.0 is posted") << "B 0" << "3|2|25" << "10|1|4";
    }

    void ticketsAtTheLimits()
    {
        QFETCH(QString, lines);
        QFETCH(QString, a);
        QFETCH(QString, b);
        TestStore store;
        auto db = store.current();
        fill(*db);
        const Ticket t = ticket(lines);
        const Posted p = post(*db, t, kNow);
        QCOMPARE(p.outcome, Outcome::Stored);
        QCOMPARE(counters(*db, 'A'), a);
        QCOMPARE(counters(*db, 'B'), b);
        QCOMPARE(listRows(*db).size(), t.lines.size());
        QCOMPARE(receipt(*db).size(), t.lines.size());
    }

    void refusalsStoreNothing_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<int>("line");
        QTest::newRow("above stock") << "B 1, A 4" << Outcome::OutOfStock << 2;
        QTest::newRow("same goods above stock together") << "A 2, B 1, A 2" << Outcome::OutOfStock << 3;
        QTest::newRow("empty stock counts as 0") << "D 1" << Outcome::OutOfStock << 1;
        QTest::newRow("return above sold") << "B -2" << Outcome::NothingToReturn << 1;
        // A has 2 sold. The first return leaves 1, so the second, for 2, is refused even though it
        // would pass alone.
        QTest::newRow("two returns checked together") << "A -1, A -2" << Outcome::NothingToReturn << 2;
        QTest::newRow("return of goods never sold") << "C -1" << Outcome::NothingToReturn << 1;
        QTest::newRow("goods deleted meanwhile") << "A 1, X 1" << Outcome::NoSuchGoods << 2;
    }

    void refusalsStoreNothing()
    {
        QFETCH(QString, lines);
        QFETCH(Outcome, outcome);
        QFETCH(int, line);
        TestStore store;
        auto db = store.current();
        fill(*db);
        const QStringList before = everything(*db);
        const Posted p = post(*db, ticket(lines), kNow);
        QCOMPARE(p.outcome, outcome);
        QCOMPARE(p.line, line);
        // In several of the tickets an acceptable line comes before the refused one, so this also
        // shows that nothing of the earlier line was kept.
        QCOMPARE(everything(*db), before);
        QVERIFY(!db->inTransaction());
    }

    void aFullDayStoresNothing()
    {
        TestStore store;
        auto db = store.current();
        fill(*db);
        // The first number already has serial 1, so adding kMaxSerial - 1 gives the last number of
        // the day.
        storeTicketNumbers(*db, {kFirstToday + Ids::kMaxSerial - 1});
        const QStringList before = everything(*db);
        // B has 10 in stock, so the goods themselves give no reason to refuse; the outcome comes
        // from the numbering alone.
        QCOMPARE(post(*db, ticket(QStringLiteral("B 1")), kNow).outcome, Outcome::DayFull);
        QCOMPARE(everything(*db), before);
        // the next day has numbers again
        QCOMPARE(post(*db, ticket(QStringLiteral("B 1")), kNow.addDays(1)).number, 2603150001LL);
    }

    void engineFaultBetweenTwoLinesStoresNothing()
    {
        TestStore store;
        auto db = store.current();
        fill(*db);
        // The engine refuses the list row of any goods named in table refused.
        db->exec(QStringLiteral("CREATE TABLE refused (id integer)"));
        db->exec(QStringLiteral("INSERT INTO refused (id) VALUES (?)"), {goods('C').id});
        // The engines need different SQL for the same trigger: Postgres calls a separate trigger
        // function, while the SQLite form holds its condition and body in the trigger itself.
        if (db->engine() == Engine::Postgres) {
            db->exec(QStringLiteral("CREATE FUNCTION refuse_listed() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                    "IF EXISTS (SELECT 1 FROM refused WHERE id = NEW.merchandise_id) THEN "
                                    "RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$"));
            db->exec(QStringLiteral("CREATE TRIGGER refuse_listed BEFORE INSERT ON list FOR EACH ROW "
                                    "EXECUTE FUNCTION refuse_listed()"));
        } else {
            // RAISE(ABORT) undoes only the failing statement and leaves the transaction open, so
            // ending it is up to post(). The inTransaction() check after the exception depends on
            // that.
            db->exec(QStringLiteral("CREATE TRIGGER refuse_listed BEFORE INSERT ON list "
                                    "WHEN NEW.merchandise_id IN (SELECT id FROM refused) "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        }
        // C is the middle line, with good lines on both sides of it, and the same ticket is posted
        // again once the trigger is gone.
        const Ticket t = ticket(QStringLiteral("A 2, C 1, B 1"));
        const QStringList before = everything(*db);
        QVERIFY_THROWS_EXCEPTION(DbError, post(*db, t, kNow));
        QVERIFY(!db->inTransaction());
        QCOMPARE(everything(*db), before);

        // Postgres requires the table name in DROP TRIGGER, and SQLite does not accept it.
        db->exec(QStringLiteral("DROP TRIGGER refuse_listed") +
                 (db->engine() == Engine::Postgres ? QStringLiteral(" ON list") : QString()));
        const Posted p = post(*db, t, kNow);
        QCOMPARE(p.outcome, Outcome::Stored);
        // The failed attempt used up no number: the retry still gets the first of the day.
        QCOMPARE(p.number, kFirstToday);
        QCOMPARE(listRows(*db).size(), 3);
        QCOMPARE(counters(*db, 'A'), QStringLiteral("1|4|50"));
        QCOMPARE(counters(*db, 'C'), QStringLiteral("4|1|7.5"));
        QCOMPARE(counters(*db, 'B'), QStringLiteral("9|2|8"));
    }

    void anotherTerminalTookTheNumberShown()
    {
        TestStore store;
        auto here = store.current();
        fill(*here);
        auto there = store.connectAgain();
        // The number is only read here, not reserved. The other connection then posts and takes
        // it, so the ticket posted here must get the following one.
        const qint64 shown = nextTicketNumber(*here, kNow.date()).value();
        QCOMPARE(post(*there, ticket(QStringLiteral("A 1")), kNow).number, shown);
        const Posted p = post(*here, ticket(QStringLiteral("B 1, A 1")), kNow);
        QCOMPARE(p.outcome, Outcome::Stored);
        QCOMPARE(p.number, shown + 1);
        QCOMPARE(rows(*here, QStringLiteral("SELECT list_id, order_id, merchandise_id FROM list ORDER BY list_id, order_id")),
                 (QStringList{"2603140001|1|1001001", "2603140002|1|1001002", "2603140002|2|1001001"}));
        // Both terminals sold one A: 3 - 1 - 1 = 1 in stock, 4 sold, 25 + 12.5 + 12.5 = 50. An
        // update from stale counters would lose one of the sales.
        QCOMPARE(counters(*here, 'A'), QStringLiteral("1|4|50"));
    }

    // A payment tried again after a lost reply carries the same identity:
    // the ticket stored by the first attempt is found, nothing is stored twice.
    void aPaymentIsStoredOncePerIdentity()
    {
        TestStore store;
        auto db = store.current();
        fill(*db);
        Ticket tooMany = ticket(QStringLiteral("A 9"));
        tooMany.identity = QStringLiteral("attempt-1");
        // a refusal records nothing: the same attempt may still be stored
        QCOMPARE(post(*db, tooMany, kNow).outcome, Outcome::OutOfStock);
        Ticket t = ticket(QStringLiteral("A 1, B 2"));
        // Reusing the identity of the refused ticket shows that only a stored ticket claims it.
        t.identity = tooMany.identity;
        const Posted first = post(*db, t, kNow);
        QCOMPARE(first.outcome, Outcome::Stored);
        QVERIFY(!first.earlier);
        const QStringList stored = everything(*db);
        // The later time would show in the date column if the ticket were written again, and
        // everything() includes that column. The earlier flag is how a caller tells a found ticket
        // from a new one.
        const Posted again = post(*db, t, kNow.addSecs(30));
        QCOMPARE(again.outcome, Outcome::Stored);
        QCOMPARE(again.number, first.number);
        QVERIFY(again.earlier);
        QCOMPARE(everything(*db), stored);
        // another attempt is another ticket
        t.identity = QStringLiteral("attempt-2");
        QCOMPARE(post(*db, t, kNow).number, first.number + 1);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the moc output has to be included after it, or
// its meta-object code would be missing at link time.
TESSELLA_TEST_MAIN(TestSaleRules)
#include "tst_salerules.moc"
