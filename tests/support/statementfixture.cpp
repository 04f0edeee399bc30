/*
 * Builds a sales history on both sides of a month's end by posting tickets and settling leases
 * through the program's own rules, not by writing the results into tables. fill() lays down
 * merchants, leases and goods with zero sales; history() calls it and then posts in order of time.
 * That order matters, because the settlement has to fall between the January and February sales.
 */
#include "support/statementfixture.h"
#include "cashier/salerules.h"
#include "merchants/leaserules.h"
#include <QTest>

namespace StatementFixture {

namespace {
void sell(Db& db, const QDateTime& when, const QList<std::tuple<qint64, double, double, double>>& lines)
{
    SaleRules::Ticket t;
    for (const auto& [goods, price, amount, discount] : lines)
        t.lines << SaleRules::Line{goods, QStringLiteral("x"), {}, price, amount, discount,
                                   lineSubtotal(price, amount, discount)};
    t.operatorName = QStringLiteral("admin");
    // QCOMPARE returns from sell() only: a refused ticket marks the test as failed, but history()
    // goes on.
    QCOMPARE(int(SaleRules::post(db, t, when).outcome), int(SaleRules::Posted::Outcome::Stored));
}
} // namespace

void fill(Db& db)
{
    db.exec(QStringLiteral("INSERT INTO client (id, \"name\", email) VALUES (3, '张三', 'zhang@example.com'), (7, '李四', NULL)"));
    const QString hire = QStringLiteral("INSERT INTO hire (grid_id, client_id, rent, payed, do_date, in_date, out_date)"
                                        " VALUES (?, ?, ?, ?, ?, ?, ?)");
    db.exec(hire, {1001, 3, 600.0, QStringLiteral("是"), QDate(2026, 1, 1), QDate(2026, 1, 1), QDate(2026, 12, 31)});
    db.exec(hire, {1002, 3, 250.5, QStringLiteral("是"), QDate(2026, 1, 1), QDate(2026, 1, 1), QDate(2026, 6, 30)});
    db.exec(hire, {1003, 7, 300.0, QStringLiteral("是"), QDate(2026, 1, 1), QDate(2026, 1, 1), QDate(2026, 12, 31)});
    // Odd prices force rounding: 3 of 1001003 at 3.335 with discount 0.9 come to 9.0045 before
    // rounding.
    db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", price, storage, sale, \"sum\", allsale, allsum, discount)"
                           " VALUES (1001003, '围巾', 3.335, 50, 0, 0, 0, 0, 1), (1001007, '手套', 20.05, 50, 0, 0, 0, 0, 1),"
                           " (1002001, '帽子', 0.125, 50, 0, 0, 0, 0, 1), (1003001, '钢笔', 7.5, 50, 0, 0, 0, 0, 1)"));
}

void history(Db& db)
{
    fill(db);
    sell(db, QDateTime(kJan30, QTime(9, 15)), {{1001003, 3.335, 3, 0.9}, {1002001, 0.125, 1, 1}});
    // Thirty seconds before midnight; the first February ticket follows five seconds after it, so
    // a wrong day boundary would move one of them.
    sell(db, QDateTime(kJan31, QTime(23, 59, 30)), {{1001007, 20.05, 1, 0.85}, {1003001, 7.5, 2, 1}});
    // Settles only merchant 3's two grids; 1003 of merchant 7 stays unsettled.
    QCOMPARE(int(LeaseRules::settle(db, 1001)), int(LeaseRules::Result::Done));
    QCOMPARE(int(LeaseRules::settle(db, 1002)), int(LeaseRules::Result::Done));
    db.exec(QStringLiteral("UPDATE hire SET payed = '否' WHERE grid_id = 1002")); // renewed, not yet paid
    sell(db, QDateTime(kFeb1, QTime(0, 0, 5)), {{1001003, 3.335, 2, 1}, {1002001, 0.125, 5, 0.9}});
    // A negative amount is a return, here one piece of 1001003 at full price.
    sell(db, QDateTime(kFeb2, QTime(12, 0)), {{1001003, 3.335, -1, 1}});
    sell(db, QDateTime(kFeb3, QTime(8, 0)), {{1001007, 20.05, 1, 1}});
}

} // namespace StatementFixture
