#pragma once
#include "data/db.h"
#include <optional>

// A write whose COMMIT reply can be lost (the server stored it, the answer
// never arrived) must not be stored a second time when it is tried again: a
// payment, a restock, a renewal. Such a write carries an identity, made once
// per attempt by the window and kept until the outcome is known; the rule
// records it inside the write's own transaction and looks it up first.
namespace WriteOnce {

// A new identity for one attempt of a write.
QString newIdentity();

// What was recorded with `identity` (a ticket number, say) when the write it
// names is stored; nothing when it is not. An empty identity is never stored.
std::optional<qint64> find(Db& db, const QString& identity);

// Records `identity` with `result`, inside the caller's transaction. An empty
// identity records nothing (callers that cannot lose a reply pass none).
void record(Db& db, const QString& identity, qint64 result = 0);

// True for an error after which a write may have been stored or not: the
// connection went while the write was under way or its COMMIT unanswered.
bool outcomeUnknown(const DbError& e);

// What a window adds to the engine's text after such an error.
QString inDoubtNote();

// Called with an error of unknown outcome: the result recorded with
// `identity` when the write is stored after all (looked up on a new
// connection). Throws `lost` when it is not, or when the lookup fails too.
qint64 storedDespite(Db& db, const QString& identity, const DbError& lost);

// Runs `write`; when its outcome is unknown and the write of `identity` is
// stored after all, gives what `whenStored` gives instead of the error.
template <class Write, class WhenStored>
auto tryOnce(Db& db, const QString& identity, Write write, WhenStored whenStored) -> decltype(write())
{
    try {
        return write();
    } catch (const DbError& e) {
        if (!outcomeUnknown(e) || identity.isEmpty())
            throw;
        storedDespite(db, identity, e);
        return whenStored();
    }
}

// A window's attempt at one write: the identity is kept while the outcome of
// an attempt is in doubt, for as long as the same write (`what`: the values
// that make it this write) is tried again.
class Attempt {
public:
    QString identityFor(const QString& what);
    // True while an attempt at this same write is in doubt: a check that its
    // stored result would now fail (a later end than the stored one) is
    // left to the rule, which finds the attempt stored.
    bool inDoubtFor(const QString& what) const { return !m_identity.isEmpty() && what == m_what; }
    void inDoubt(const QString& identity, const QString& what);
    void settled();

private:
    QString m_identity, m_what;
};

} // namespace WriteOnce
