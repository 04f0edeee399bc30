/*
 * Records each write's identity with its result, so a retry can find out that the first attempt
 * was stored. A window gets an identity from Attempt, reports it back through inDoubt() when the
 * outcome is unknown, and calls settled() once it is known.
 */
#include "data/writeonce.h"
#include <QDateTime>
#include <QUuid>

namespace WriteOnce {

namespace {
// Identities are only needed until the terminal that made one has retried;
// older ones are dropped as new ones are recorded, so the table stays small.
constexpr int kKeptDays = 30;
}

QString newIdentity() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

std::optional<qint64> find(Db& db, const QString& identity)
{
    if (identity.isEmpty())
        return std::nullopt;
    const ResultSet rs = db.query(QStringLiteral("SELECT result FROM write_once WHERE identity = ?"), {identity});
    if (rs.isEmpty())
        return std::nullopt;
    return rs.value(0, 0).toLongLong();
}

void record(Db& db, const QString& identity, qint64 result)
{
    if (identity.isEmpty())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    // The cutoff is 30 days before the row being added, so the purge runs only when something is
    // recorded.
    db.exec(QStringLiteral("DELETE FROM write_once WHERE made < ?"), {now.addDays(-kKeptDays)});
    db.exec(QStringLiteral("INSERT INTO write_once (identity, result, made) VALUES (?, ?, ?)"), {identity, result, now});
}

bool outcomeUnknown(const DbError& e) { return e.kind() == DbError::Kind::ConnectionLost; }

QString inDoubtNote()
{
    return QStringLiteral("\n\n与数据库的连接中断，不能确定这次操作是否已经保存。请不作改动再试一次："
                          "已经保存的不会重复保存。");
}

qint64 storedDespite(Db& db, const QString& identity, const DbError& lost)
{
    std::optional<qint64> result;
    try {
        result = find(db, identity);
    } catch (const DbError&) {
        // The first error is thrown, not the lookup's, so the caller still sees an unknown
        // outcome.
        throw lost;
    }
    if (!result)
        throw lost;
    return *result;
}

QString Attempt::identityFor(const QString& what)
{
    // A new identity is not remembered here: the caller must hold it and hand it to inDoubt().
    return inDoubtFor(what) ? m_identity : newIdentity();
}

void Attempt::inDoubt(const QString& identity, const QString& what)
{
    m_identity = identity;
    m_what = what;
}

void Attempt::settled()
{
    m_identity.clear();
    m_what.clear();
}

} // namespace WriteOnce
