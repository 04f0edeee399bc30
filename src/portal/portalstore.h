#pragma once
#include "data/db.h"
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct PortalSettings;
struct StoreConfig;

// The web service's own connections to the store: read-only ones for the
// pages, one per request being served, opened when first needed and kept
// (a keyed open of the embedded store costs tens of milliseconds); and one
// that writes the login log and nothing else.
class PortalStore {
public:
    using Opener = std::function<std::unique_ptr<Db>()>;
    PortalStore(Opener reader, Opener writer);
    // Readers that cannot write (a read-only file connection, a read-only
    // server session, as the role named in [portal] pg_user when given).
    static std::unique_ptr<PortalStore> forShop(const StoreConfig& store, const PortalSettings& portal);

    // A reader for one request; back to the pool when it goes.
    class Reader {
    public:
        Reader(PortalStore& store, std::unique_ptr<Db> db) : m_store(store), m_db(std::move(db)) {}
        ~Reader();
        Reader(Reader&&) = delete;
        Db& operator*() { return *m_db; }
        Db* operator->() { return m_db.get(); }

    private:
        PortalStore& m_store;
        std::unique_ptr<Db> m_db;
    };
    Reader reader(); // throws DbError when no connection can be opened

    // Runs f on the writing connection, one at a time. Throws DbError.
    void write(const std::function<void(Db&)>& f);

private:
    Opener m_openReader, m_openWriter;
    std::mutex m_poolMutex, m_writeMutex;
    std::vector<std::unique_ptr<Db>> m_idle;
    std::unique_ptr<Db> m_writer;
};
