/*
 * Seeds a database with a few leases, goods and sale lines, and turns its tables into plain
 * strings that can be compared. A test can call fill(), take everything() before and after an
 * operation, and compare the two lists. refuse() plants a trigger that makes chosen rows fail, so
 * the same comparison shows whether a broken-off operation left changes behind. All state lives in
 * the Db passed in.
 */
#include "support/leasefixture.h"
#include "data/resultset.h"

namespace LeaseFixture {

void fill(Db& db)
{
    db.exec(QStringLiteral("INSERT INTO client (id, \"name\") VALUES (3, '张三'), (7, '李四')"));
    db.exec(QStringLiteral("INSERT INTO grid (id, \"where\", price, state) VALUES (1001, 1, 300, '已租'),"
                           " (1002, 1, 300, '已租'), (1003, 1, 300, '已租'), (1004, 1, 300, '已租'),"
                           " (2999, 2, 300, '未租'), (3000, 3, 300, '未租')"));
    const QString hire = QStringLiteral("INSERT INTO hire (grid_id, client_id, rent, payed, do_date, in_date, out_date)"
                                        " VALUES (?, ?, ?, ?, ?, ?, ?)");
    db.exec(hire, {1001, 3, 600.0, QStringLiteral("是"), kStart, kStart, kEnd});
    db.exec(hire, {1002, 3, 300.0, QStringLiteral("否"), kStart, kStart, kEnd});
    db.exec(hire, {1003, 7, 300.0, QStringLiteral("是"), kStart, kStart, kEnd});
    // Sales figures agree with the list lines below: 1001003 sold 3 at 10, so sum is 30, and
    // 1001007 sold 2 at 20, so 40. allsale and allsum are NULL for 1001007 but 0 for 1002001, so
    // both starting values occur.
    db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", price, storage, sale, \"sum\", allsale, allsum, discount)"
                           " VALUES (1001003, '围巾', 10, 5, 3, 30, 10, 100, 1),"
                           " (1001007, '手套', 20, 8, 2, 40, NULL, NULL, 1), (1002001, '帽子', 5, 1, 1, 5, 0, 0, 1)"));
    db.exec(QStringLiteral("INSERT INTO gm (grid_id, merchandise_id) VALUES (1001, 1001003), (1001, 1001007), (1002, 1002001)"));
    db.exec(QStringLiteral("INSERT INTO ss (client_id, merchandise_id) VALUES (3, 1001003), (3, 1001007), (3, 1002001)"));
    db.exec(QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id, amount, price, discount) VALUES"
                           " (2601010001, 1, 1001003, 3, 10, 1), (2601010001, 2, 1001007, 2, 20, 1),"
                           " (2601010002, 1, 1002001, 1, 5, 1)"));
    db.exec(QStringLiteral("INSERT INTO tempsale (order_id, id, amount) VALUES (1, 1002001, 1)"));
}

// Cells are compared as displayText() gives them, not as typed values. A statement that finds no
// rows gives an empty list.
QStringList rows(Db& db, const QString& sql)
{
    const ResultSet r = db.query(sql);
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < r.columnCount(); ++c)
            cells << r.displayText(i, c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The tables follow one another without a marker, so the fixed order of queries and rows is what
// makes two snapshots comparable.
QStringList everything(Db& db)
{
    return rows(db, QStringLiteral("SELECT id, storage, sale, \"sum\", allsale, allsum, \"name\" FROM merchandise ORDER BY id"))
        + rows(db, QStringLiteral("SELECT grid_id, merchandise_id FROM gm ORDER BY merchandise_id"))
        + rows(db, QStringLiteral("SELECT client_id, merchandise_id FROM ss ORDER BY merchandise_id"))
        + rows(db, QStringLiteral("SELECT list_id, order_id, merchandise_id FROM list ORDER BY list_id, order_id"))
        + rows(db, QStringLiteral("SELECT list_id, order_id, merchandise_id FROM list_history ORDER BY list_id, order_id"))
        + rows(db, QStringLiteral("SELECT * FROM hire ORDER BY grid_id"))
        + rows(db, QStringLiteral("SELECT id, state FROM grid ORDER BY id"))
        + rows(db, QStringLiteral("SELECT * FROM tempsale"));
}

// `when` is an SQL condition on the row, pasted in as it stands. The trigger name is fixed and
// nothing here drops it, so a database takes one refusal.
void refuse(Db& db, const QString& event, const QString& table, const QString& when)
{
    if (db.engine() == Engine::Postgres) {
        // PostgreSQL needs a function behind the trigger. It has no RETURN because it raises
        // before reaching its end.
        db.exec(QStringLiteral("CREATE FUNCTION refuse_row() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                               "RAISE EXCEPTION 'refused'; END $$"));
        db.exec(QStringLiteral("CREATE TRIGGER refuse_row BEFORE %1 ON %2 FOR EACH ROW WHEN (%3) EXECUTE FUNCTION refuse_row()")
                    .arg(event, table, when));
    } else {
        // ABORT undoes the failing statement only; earlier statements of an open transaction stay
        // until the caller rolls back.
        db.exec(QStringLiteral("CREATE TRIGGER refuse_row BEFORE %1 ON %2 WHEN %3 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                    .arg(event, table, when));
    }
}

} // namespace LeaseFixture
