#include "data/tform_dm.h"
#include "data/identifiers.h"
#include "data/salelines.h"
#include "data/schema.h"
#include "data/storeconfig.h"

namespace {
TForm_DM* g_instance = nullptr;
}

TForm_DM::TForm_DM(QObject* parent) : QObject(parent)
{
    g_instance = this;
    setObjectName(QStringLiteral("TForm_DM"));
    createDatasets();
    try {
        open();
        Schema::upgrade(*m_db);
    } catch (const DbError& e) {
        m_openError = e.text();
    }
    sortDescendingNext = false;
}

TForm_DM::TForm_DM(std::unique_ptr<Db> db, Opener reopen, QObject* parent)
    : QObject(parent), m_db(std::move(db)), m_reopen(std::move(reopen))
{
    g_instance = this;
    setObjectName(QStringLiteral("TForm_DM"));
    createDatasets();
    if (m_db)
        createEngineDatasets(*m_db);
}

TForm_DM::~TForm_DM()
{
    close();
    if (g_instance == this)
        g_instance = nullptr;
}

TForm_DM* TForm_DM::instance() { return g_instance; }

void TForm_DM::close()
{
    // A dataset still reading holds a statement of the connection.
    for (auto& [name, d] : m_datasets)
        if (d)
            d->stopLoading();
    m_db.reset();
}

Db& TForm_DM::open()
{
    if (!m_db) {
        m_db = m_reopen ? m_reopen() : openStore(StoreConfig::load());
        createEngineDatasets(*m_db);
    }
    return *m_db;
}

Dataset& TForm_DM::dataset(const QString& name)
{
    auto& slot = m_datasets[name];
    if (!slot)
        slot = std::make_unique<Dataset>(name);
    return *slot;
}

void TForm_DM::createDatasets()
{
    // Table datasets show a whole table; query datasets start with these statements.
    static const char* tables[] = {"users", "client", "gm", "hire", "grid", "list", "merchandise", "log",
                                   "ss", "tempsale", "printnum", "guider", "buhuo"};
    for (const char* t : tables) {
        const QString table = QString::fromLatin1(t);
        m_datasets[QStringLiteral("ADOTable_") + table] =
            std::make_unique<Dataset>(QStringLiteral("ADOTable_") + table, QStringLiteral("SELECT * FROM ") + table);
    }
    const std::pair<const char*, const char*> queries[] = {
        {"ADOQuery_log", "SELECT * FROM log"},
        {"ADOQuery_grid", "SELECT * FROM grid"},
        {"ADOQuery_client", "SELECT * FROM client"},
        {"ADOQuery_hire", "SELECT * FROM hire"},
        {"ADOQuery_merchandise", "SELECT * FROM merchandise ORDER BY id"},
        {"ADOQuery_gm", "SELECT * FROM gm"},
        {"ADOQuery_list", ""},
        {"ADOQuery_buhuo", ""},
        // The closings list; its window narrows it to days, a terminal, an operator.
        {"ADOQuery_shift", "SELECT terminal, \"operator\", opened, closed, tickets, "
                           "(sold_cents - returned_cents) / 100.0 AS net, expected_cents / 100.0 AS expected, "
                           "counted_cents / 100.0 AS counted, difference_cents / 100.0 AS difference "
                           "FROM shift WHERE closed IS NOT NULL ORDER BY closed DESC"},
    };
    for (const auto& [name, sql] : queries)
        m_datasets[QString::fromLatin1(name)] =
            std::make_unique<Dataset>(QString::fromLatin1(name), QString::fromUtf8(sql));
}

void TForm_DM::createEngineDatasets(const Db& db)
{
    // Statements that use today's date or truncation take the engine's words
    // for them; a window that has replaced a statement keeps its own. A
    // looked-up value takes min(): an old store may hold a number twice, and
    // both engines must then give the same single value. The two names of the
    // restock alert keep their table in their column names, or both would be
    // plain "name".
    const QString days = db.daysBetween(QStringLiteral("hire.out_date"), db.today());
    const std::pair<const char*, QString> queries[] = {
        {"ADOQuery_deaddate",
         QStringLiteral("SELECT client.id, client.\"name\", client.tel, client.mobile, hire.grid_id, hire.out_date, "
                        "%1 AS days FROM client, hire WHERE %1 <= 3 AND client.id = hire.client_id "
                        "ORDER BY client.id, hire.grid_id").arg(days)},
        {"ADOQuery_alarm",
         QStringLiteral("SELECT ss.client_id, client.\"name\" AS \"client.name\", client.tel, client.mobile, gm.grid_id, "
                        "gm.merchandise_id, merchandise.\"name\" AS \"merchandise.name\", merchandise.alarm, "
                        "merchandise.storage\n"
                        "FROM ss, client, gm, merchandise\n"
                        "WHERE merchandise.storage <= merchandise.alarm AND ss.merchandise_id = merchandise.id "
                        "AND client.id = ss.client_id AND gm.merchandise_id = ss.merchandise_id\n"
                        "ORDER BY client.id, gm.grid_id")},
        {"ADOQuery_saleinfo",
         QStringLiteral("SELECT list.list_id AS \"销售单编号\", %1 AS \"日期\", list.\"operator\" AS \"操作员\", "
                        "list.\"date\" AS \"销售日期\", list.amount AS \"数量\", list.discount AS \"折扣\", "
                        "list.merchandise_id AS \"商品编号\", %2 AS \"铺位编号\", "
                        "(SELECT min(merchandise.\"name\") FROM merchandise WHERE merchandise.id = list.merchandise_id) AS \"商品名称\", "
                        "(SELECT min(merchandise.price) FROM merchandise WHERE merchandise.id = list.merchandise_id) AS \"单价\", "
                        "(SELECT min(ss.client_id) FROM ss WHERE ss.merchandise_id = list.merchandise_id) AS \"商家编号\", "
                        "(SELECT min(client.\"name\") FROM client WHERE client.id = "
                        "(SELECT min(ss.client_id) FROM ss WHERE ss.merchandise_id = list.merchandise_id)) AS \"商家姓名\"\n"
                        "FROM list\nUNION ALL %3\nORDER BY 1 ASC")
             .arg(db.truncInt(QStringLiteral("list.list_id / 10000")), db.truncInt(QStringLiteral("list.merchandise_id / 1000")),
                  SaleLines::keptListing(db))},
        {"ADOQuery_balance",
         QStringLiteral("SELECT hire.grid_id AS \"铺位编号\", sum(merchandise.sale) AS \"销售量\", "
                        "sum(merchandise.\"sum\") AS \"销售额\", sum(merchandise.allsum) AS \"已结帐款\", "
                        "sum(merchandise.storage) AS \"库存量\"\n"
                        "FROM hire, merchandise, gm\n"
                        "WHERE hire.grid_id = gm.grid_id AND gm.merchandise_id = merchandise.id\n"
                        "GROUP BY hire.grid_id")},
        {"ADOQuery_newcome",
         QStringLiteral("SELECT id, \"name\", price, storage, indate\nFROM merchandise\nWHERE %1 <= 7\nORDER BY indate DESC")
             .arg(db.daysBetween(db.today(), QStringLiteral("indate")))},
        // The total is left unrounded: the engines round halves differently,
        // so whoever shows it rounds it in code, the same on both.
        {"ADOQuery_guider",
         QStringLiteral("SELECT A.id AS \"编号\", A.\"name\" AS \"姓名\", A.tel AS \"电话\", A.mobile AS \"手机\", "
                        "A.email AS email, sum(B.amount * B.discount * B.price) AS \"总业绩\" "
                        "FROM guider AS A LEFT JOIN (%1) AS B ON A.id = B.guider_id "
                        "GROUP BY A.id, A.\"name\", A.tel, A.mobile, A.email ORDER BY A.id")
             .arg(SaleLines::overBoth(QStringLiteral("SELECT guider_id, amount, discount, price FROM %1")))},
    };
    for (const auto& [name, sql] : queries) {
        Dataset& d = dataset(QString::fromLatin1(name));
        if (d.sql().isEmpty())
            d.setSql(sql);
    }
}

QString TForm_DM::mailLinesSql(const Db& db)
{
    // The day's lines are found through the key on list_id, never by a scan
    // of every line; their merchants and goods names are joined from one
    // pass over ss and merchandise, which the server does far faster than a
    // lookup per line. The "+" keeps the embedded engine, which has no
    // statistics, from walking every goods' lines of all days through the
    // index on merchandise_id instead. A looked-up value takes min(), as in
    // the sales listing. The quantity is cast to the type of 数量 in
    // tempsaleinfo, which the mail used to read (on the server: four
    // decimals), so the mails read as they did.
    // A line kept from an ended lease names its merchant and goods itself.
    return QStringLiteral(
               "SELECT owner.client_id AS \"商家编号\", %1 AS \"铺位编号\", goods.\"name\" AS \"商品名称\", "
               "CAST(list.amount AS numeric(19,4)) AS \"数量\", list.list_id, list.order_id FROM list "
               "JOIN (SELECT merchandise_id, min(client_id) AS client_id FROM ss GROUP BY merchandise_id) AS owner "
               "ON owner.merchandise_id = +list.merchandise_id "
               "LEFT JOIN (SELECT id, min(\"name\") AS \"name\" FROM merchandise GROUP BY id) AS goods "
               "ON goods.id = list.merchandise_id "
               "WHERE list.list_id BETWEEN ? AND ? AND owner.client_id IS NOT NULL "
               "UNION ALL "
               "SELECT h.client_id, %2, h.goods_name, CAST(h.amount AS numeric(19,4)), h.list_id, h.order_id "
               "FROM list_history h WHERE h.list_id BETWEEN ? AND ? AND +h.client_id IS NOT NULL "
               "ORDER BY 1, 2, 3, 5, 6")
        .arg(db.truncInt(QStringLiteral("list.merchandise_id / 1000")), db.truncInt(QStringLiteral("h.merchandise_id / 1000")));
}
