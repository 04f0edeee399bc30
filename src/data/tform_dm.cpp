#include "data/tform_dm.h"
#include "app/dialogs.h"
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
        Dialogs::get().engineError(e.text());
    }
    sortDescendingNext = false;
}

TForm_DM::TForm_DM(std::unique_ptr<Db> db, Opener reopen, QObject* parent)
    : QObject(parent), m_db(std::move(db)), m_reopen(std::move(reopen))
{
    g_instance = this;
    setObjectName(QStringLiteral("TForm_DM"));
    createDatasets();
}

TForm_DM::~TForm_DM()
{
    if (g_instance == this)
        g_instance = nullptr;
}

TForm_DM* TForm_DM::instance() { return g_instance; }

Db& TForm_DM::open()
{
    if (!m_db)
        m_db = m_reopen ? m_reopen() : openStore(StoreConfig::load());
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
    };
    for (const auto& [name, sql] : queries)
        m_datasets[QString::fromLatin1(name)] =
            std::make_unique<Dataset>(QString::fromLatin1(name), QString::fromUtf8(sql));
}
