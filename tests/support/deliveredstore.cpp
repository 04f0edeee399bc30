/*
 * Builds a store in the old table layout and fills it with a few rows. It creates the tables
 * outright, so the database must not hold them yet, and it spells the number types for the engine
 * in use.
 */
#include "deliveredstore.h"
#include "data/passwordhash.h"

// Without the columns added later and with the money columns in their old types.
void makeDeliveredStore(Db& db)
{
    const bool pg = db.engine() == Engine::Postgres;
    const QString real = pg ? QStringLiteral("real") : QStringLiteral("REAL");
    const QString money = pg ? QStringLiteral("integer") : QStringLiteral("INTEGER");
    // list has no guider_id and no price column here, and no table declares a key, so the database
    // itself rejects no duplicates. merchandise.price is a whole number while its sum is real.
    const QStringList ddl = {
        QStringLiteral("CREATE TABLE users (username varchar(20), password varchar(32), \"用户类型\" varchar(10))"),
        QStringLiteral("CREATE TABLE client (id integer, \"name\" varchar(20), IDcard varchar(18), tel varchar(20), "
                       "mobile varchar(20), postalcode varchar(10), address varchar(50))"),
        QStringLiteral("CREATE TABLE grid (id integer, \"where\" integer, price %1, state varchar(10), standard varchar(20))").arg(real),
        QStringLiteral("CREATE TABLE hire (grid_id integer, client_id integer, rent %1, payed varchar(2), do_date date, "
                       "in_date date, out_date date)").arg(real),
        QStringLiteral("CREATE TABLE gm (grid_id integer, merchandise_id integer)"),
        QStringLiteral("CREATE TABLE ss (client_id integer, merchandise_id integer)"),
        QStringLiteral("CREATE TABLE merchandise (id integer, \"name\" varchar(30), \"type\" varchar(20), \"unit\" varchar(10), "
                       "price %1, storage integer, sale integer, \"sum\" %2, alarm integer)").arg(money, real),
        QStringLiteral("CREATE TABLE list (list_id integer, order_id integer, merchandise_id integer, amount %1, "
                       "discount %1, \"date\" timestamp, \"operator\" varchar(20))").arg(real),
        QStringLiteral("CREATE TABLE log (\"用户名\" varchar(20), \"登录时间\" timestamp, \"退出时间\" timestamp)"),
        QStringLiteral("CREATE TABLE tempsale (order_id integer, id integer, \"name\" varchar(30), \"unit\" varchar(10), "
                       "price %1, amount integer, discount %1, xj %1)").arg(real),
    };
    for (const QString& s : ddl)
        db.exec(s);
    // The sum 39.5 for two sold pieces differs from 2 * 20 = 40, so it cannot be worked out again
    // from price and sale.
    db.exec(QStringLiteral("INSERT INTO merchandise (id, \"name\", price, storage, sale, \"sum\", alarm) VALUES "
                           "(1001001, '围巾', 20, 8, 2, 39.5, 1), (1001002, '手套', 15, 3, 0, 0, 1)"));
    // The first six digits of ticket 2012150001 match its date, 2020-12-15.
    db.exec(QStringLiteral("INSERT INTO list (list_id, order_id, merchandise_id, amount, discount, \"date\", \"operator\") "
                           "VALUES (2012150001, 1, 1001001, 2, 1, '2020-12-15 10:00:00', 'admin'), "
                           "(2012150001, 2, 1009009, 1, 1, '2020-12-15 10:00:00', 'admin')"));
    db.exec(QStringLiteral("INSERT INTO client (id, \"name\") VALUES (1, '张三')"));
    // The values follow the column order of the CREATE TABLE above; the password column gets the
    // digest of x, not the text.
    db.exec(QStringLiteral("INSERT INTO users VALUES ('admin', ?, '系统管理员')"), {passwordDigest(QStringLiteral("x"))});
}
