/*
 * Hashes and checks merchants' web passwords with libsodium and keeps the hashes in web_password.
 * Both hash() and verify() go through ready() first and report failure by an empty string or
 * false, which set() turns into a DbError. Login code is expected to fetch the hash with
 * storedHash() and pass it to verify().
 */
#include "data/webpassword.h"
#include "data/session.h"
#include <sodium.h>

namespace WebPassword {

namespace {
// libsodium's interactive costs: 64 MiB and a few passes, about a tenth of a
// second here; the web service lets only a few checks run at once.
const unsigned long long kOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;
const size_t kMem = crypto_pwhash_MEMLIMIT_INTERACTIVE;

bool ready()
{
    // The static makes the initialisation run once, even with several threads. sodium_init() gives
    // 1 when the library was already initialised, hence >= 0.
    static const bool ok = sodium_init() >= 0;
    return ok;
}
} // namespace

QString hash(const QString& password)
{
    if (!ready())
        return {};
    const QByteArray text = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, text.constData(), qulonglong(text.size()), kOps, kMem) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool verify(const QString& password, const QString& encodedHash)
{
    if (!ready())
        return false;
    const QByteArray text = password.toUtf8();
    const QByteArray stored = encodedHash.toLatin1();
    // crypto_pwhash_STRBYTES includes the closing NUL, so text of that length or more cannot be an
    // encoded hash.
    if (stored.isEmpty() || stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    return crypto_pwhash_str_verify(stored.constData(), text.constData(), qulonglong(text.size())) == 0;
}

void verifyNothing(const QString& password)
{
    // Made once with the same kOps and kMem as the stored hashes, so checking against it does
    // comparable work.
    static const QString dummy = hash(QStringLiteral("tessella-no-password"));
    verify(password, dummy);
}

bool set(Db& db, qint64 merchant, const QString& password)
{
    // Hashing is slow, so it is done before the transaction opens.
    const QString h = hash(password);
    if (h.isEmpty())
        throw DbError(QStringLiteral("无法计算密码的散列值 (内存不足)"));
    Transaction t(db);
    if (db.query(QStringLiteral("SELECT 1 FROM client WHERE id = ?"), {merchant}).isEmpty())
        return false;
    // Deleting first lets one path serve both a new and a replaced password.
    db.exec(QStringLiteral("DELETE FROM web_password WHERE client_id = ?"), {merchant});
    db.exec(QStringLiteral("INSERT INTO web_password (client_id, hash, made) VALUES (?, ?, ?)"),
            {merchant, h, nowToSecond()});
    t.commit();
    return true;
}

void clear(Db& db, qint64 merchant)
{
    db.exec(QStringLiteral("DELETE FROM web_password WHERE client_id = ?"), {merchant});
}

bool isSet(Db& db, qint64 merchant) { return storedHash(db, merchant).has_value(); }

std::optional<QString> storedHash(Db& db, qint64 merchant)
{
    const ResultSet r = db.query(QStringLiteral("SELECT hash FROM web_password WHERE client_id = ?"), {merchant});
    if (r.isEmpty())
        return std::nullopt;
    return r.displayText(0, 0);
}

} // namespace WebPassword
