/*
 * Hands out database connections to the web service through two openers, which run only when a
 * connection is first needed. Readers come from a pool that grows to the largest number in use at
 * once; writes share a single connection. Each side has its own mutex, so a long write does not
 * hold up the pages.
 */
#include "portal/portalstore.h"
#include "data/sqlcipherdb.h"
#include "data/storeconfig.h"
#include "portal/portalsettings.h"

PortalStore::PortalStore(Opener reader, Opener writer) : m_openReader(std::move(reader)), m_openWriter(std::move(writer)) {}

std::unique_ptr<PortalStore> PortalStore::forShop(const StoreConfig& store, const PortalSettings& portal)
{
    // The openers capture copies, since they run long after the caller's settings may be gone.
    const Opener writer = [store] { return openStore(store); };
    if (store.engine == Engine::SqlCipher)
        return std::make_unique<PortalStore>([store]() -> std::unique_ptr<Db> {
            return SqlCipherDb::openReadOnly(store.file, store.password);
        }, writer);
    PgSettings pg = store.pg;
    pg.readOnly = true;
    if (!portal.pgUser.isEmpty()) {
        pg.user = portal.pgUser;
        pg.password = portal.pgPassword;
    }
    return std::make_unique<PortalStore>([pg]() -> std::unique_ptr<Db> { return std::make_unique<PostgresDb>(pg); }, writer);
}

PortalStore::Reader::~Reader()
{
    // The connection goes back into the store's pool here, so the PortalStore must outlive its
    // Readers.
    const std::lock_guard lock(m_store.m_poolMutex);
    m_store.m_idle.push_back(std::move(m_db));
}

PortalStore::Reader PortalStore::reader()
{
    {
        const std::lock_guard lock(m_poolMutex);
        if (!m_idle.empty()) {
            std::unique_ptr<Db> db = std::move(m_idle.back());
            m_idle.pop_back();
            return Reader(*this, std::move(db));
        }
    }
    // Opened after the pool lock is released, so a slow open does not block other requests.
    return Reader(*this, m_openReader());
}

void PortalStore::write(const std::function<void(Db&)>& f)
{
    // Held while f runs: f must not call write() again, or it would wait for itself. If opening
    // throws, m_writer stays empty and the next call tries again.
    const std::lock_guard lock(m_writeMutex);
    if (!m_writer)
        m_writer = m_openWriter();
    f(*m_writer);
}
