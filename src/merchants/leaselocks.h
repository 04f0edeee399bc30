#pragma once
#include "data/db.h"

// Row locks of the lease rules. The embedded engine's transactions start as
// the one writer, so only the server needs them.
namespace Locks {
inline QString forUpdate(const Db& db)
{
    return db.engine() == Engine::Postgres ? QStringLiteral(" FOR UPDATE") : QString();
}
// Holds a row against deletion while the caller writes rows that need it.
inline QString forShare(const Db& db)
{
    return db.engine() == Engine::Postgres ? QStringLiteral(" FOR SHARE") : QString();
}
// Locks the goods of a number range, so a ticket posted on another terminal
// lands wholly before the caller's change or finds its goods changed.
inline void lockGoods(Db& db, qint64 first, qint64 last)
{
    if (db.engine() == Engine::Postgres)
        db.query(QStringLiteral("SELECT id FROM merchandise WHERE id BETWEEN ? AND ? FOR UPDATE"), {first, last});
}
}
