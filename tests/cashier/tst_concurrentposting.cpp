// tessella-test: both-backends
// Four terminals post tickets of the same goods at once: four processes of
// this test binary, started with --poster, each with its own connection.
#include "cashier/salerules.h"
#include "data/timezone.h"
#include "support/teststore.h"
#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <cstdio>
#include <iostream>
#include <map>
#include <set>

using namespace SaleRules;

namespace {

constexpr int kTerminals = 4;
constexpr int kTickets = 50;
const QDateTime kNow(QDate(2026, 3, 14), QTime(10, 15, 30));
const qint64 kFirst = 2603140001LL;
constexpr double kStock = 10000, kSold = 1000; // no ticket is ever refused

// Three goods whose subtotals are whole quarters, so sums are exact in binary.
struct Goods {
    qint64 id;
    double price, discount;
};
const Goods kGoods[] = {{1001001, 12.5, 0.8}, {1001002, 7.25, 1.0}, {1001003, 3.0, 0.5}};

// Ticket i of terminal p: the three goods in an order that differs from one
// ticket to the next (so terminals cross), now and then with a return.
Ticket ticketOf(int p, int i)
{
    Ticket t;
    t.operatorName = QStringLiteral("收银员%1").arg(p);
    t.guider = QString::number(p);
    for (int k = 0; k < 3; ++k) {
        const Goods& g = kGoods[(p + i + k) % 3];
        Line l;
        l.merchandiseId = g.id;
        l.name = QStringLiteral("商品%1").arg(g.id);
        l.price = g.price;
        l.discount = g.discount;
        l.amount = (i % 5 == 4 && k == 2) ? -1 : 1 + (i + k) % 3;
        l.subtotal = lineSubtotal(l.price, l.amount, l.discount);
        t.lines << l;
    }
    return t;
}

// A terminal: opens the store, says "ready", waits for a line on its input,
// posts its tickets and prints "<ticket index> <number>" for each.
int poster(const QStringList& args)
{
    const QString location = args.value(2);
    const int p = args.value(3).toInt();
    try {
        auto db = TestStore::open(location);
        std::printf("ready\n");
        std::fflush(stdout);
        std::string go;
        std::getline(std::cin, go);
        for (int i = 0; i < kTickets; ++i) {
            const Posted posted = post(*db, ticketOf(p, i), kNow);
            if (posted.outcome != Posted::Outcome::Stored)
                std::printf("refused %d %d\n", i, int(posted.outcome));
            else
                std::printf("%d %lld\n", i, static_cast<long long>(posted.number));
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "terminal %d: %s\n", p, qPrintable(e.text()));
        return 2;
    }
    return 0;
}

struct Terminal {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    std::map<int, qint64> told; // ticket index -> number
};

bool readLineFrom(QProcess& p, QByteArray* line)
{
    while (!p.canReadLine())
        if (!p.waitForReadyRead(30000))
            return false;
    *line = p.readLine().trimmed();
    return true;
}

QString ticketRows(const Ticket& t, qint64 number)
{
    QStringList out;
    for (int k = 0; k < t.lines.size(); ++k) {
        const Line& l = t.lines[k];
        out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                   .arg(number)
                   .arg(k + 1)
                   .arg(l.merchandiseId)
                   .arg(l.amount)
                   .arg(l.discount)
                   .arg(t.operatorName, t.guider);
    }
    return out.join(QLatin1Char('\n'));
}

QString storedRows(Db& db, qint64 number)
{
    const ResultSet rs = db.query(QStringLiteral("SELECT list_id, order_id, merchandise_id, amount, discount, "
                                                 "\"operator\", guider_id FROM list WHERE list_id = ? ORDER BY order_id"),
                                  {number});
    QStringList out;
    for (int r = 0; r < rs.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < rs.columnCount(); ++c)
            cells << rs.displayText(r, c);
        out << cells.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace

class TestConcurrentPosting : public QObject {
    Q_OBJECT
private slots:
    void fourTerminalsPostAtOnce()
    {
        TestStore store;
        auto db = store.current();
        for (const Goods& g : kGoods)
            db->exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", price, storage, sale, \"sum\", discount) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {g.id, QStringLiteral("商品%1").arg(g.id), g.price, kStock, kSold, 0.0, g.discount});

        std::vector<Terminal> terminals(kTerminals);
        for (int p = 0; p < kTerminals; ++p)
            terminals[p].process->start(QCoreApplication::applicationFilePath(),
                                        {QStringLiteral("--poster"), store.location(), QString::number(p)});
        QByteArray line;
        for (Terminal& t : terminals) // every terminal connected before any posts
            QVERIFY2(readLineFrom(*t.process, &line) && line == "ready", t.process->readAllStandardError().constData());
        for (Terminal& t : terminals) { // sent now, not when that terminal is waited for
            t.process->write("go\n");
            QVERIFY(t.process->waitForBytesWritten(10000));
        }
        for (Terminal& t : terminals) {
            QVERIFY(t.process->waitForFinished(60000));
            QVERIFY2(t.process->exitCode() == 0, t.process->readAllStandardError().constData());
            while (t.process->canReadLine()) {
                const QList<QByteArray> f = t.process->readLine().trimmed().split(' ');
                QVERIFY2(f.size() == 2, "a ticket was refused");
                t.told[f[0].toInt()] = f[1].toLongLong();
            }
            QCOMPARE(int(t.told.size()), kTickets);
        }

        // Every number told once; together they are the day's first numbers,
        // without a gap; each ticket whole, in its lines' order.
        std::set<qint64> numbers;
        std::map<qint64, double> sold, taken;
        for (int p = 0; p < kTerminals; ++p) {
            for (const auto& [i, number] : terminals[p].told) {
                QVERIFY2(numbers.insert(number).second, "two terminals were told the same number");
                const Ticket t = ticketOf(p, i);
                QCOMPARE(storedRows(*db, number), ticketRows(t, number));
                for (const Line& l : t.lines) {
                    sold[l.merchandiseId] += l.amount;
                    taken[l.merchandiseId] += l.subtotal.toDouble();
                }
            }
        }
        QCOMPARE(*numbers.begin(), kFirst);
        QCOMPARE(*numbers.rbegin(), kFirst + kTerminals * kTickets - 1);
        QCOMPARE(db->query(QStringLiteral("SELECT count(*) FROM list")).scalar().toLongLong(), 3 * kTerminals * kTickets);
        QVERIFY(db->query(QStringLiteral("SELECT list_id, order_id FROM list GROUP BY list_id, order_id "
                                         "HAVING count(*) > 1"))
                    .isEmpty());

        // The receipt table holds the lines of one ticket, not of several mixed.
        QCOMPARE(db->query(QStringLiteral("SELECT order_id FROM tempsale ORDER BY order_id")).rowCount(), 3);
        QCOMPARE(db->query(QStringLiteral("SELECT DISTINCT order_id FROM tempsale")).rowCount(), 3);

        // The counters moved by exactly the posted lines: no update lost.
        for (const Goods& g : kGoods) {
            const ResultSet rs = db->query(QStringLiteral("SELECT storage, sale, \"sum\" FROM merchandise WHERE id = ?"),
                                           {g.id});
            QCOMPARE(rs.number(0, QStringLiteral("storage")), kStock - sold[g.id]);
            QCOMPARE(rs.number(0, QStringLiteral("sale")), kSold + sold[g.id]);
            QCOMPARE(rs.number(0, QStringLiteral("sum")), taken[g.id]);
            const ResultSet lines = db->query(QStringLiteral("SELECT sum(amount) FROM list WHERE merchandise_id = ?"),
                                              {g.id});
            QCOMPARE(lines.number(0, 0), sold[g.id]);
        }
    }
};

int main(int argc, char** argv)
{
    pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--poster") == 0)
        return poster(app.arguments());
    TestConcurrentPosting tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_concurrentposting.moc"
