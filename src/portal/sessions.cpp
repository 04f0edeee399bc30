/*
 * Keeps the logins in a map from token to Login, guarded by one mutex. open() adds an entry,
 * touch() renews it on a request, and close(), sweep() or a late touch() removes it. Removed
 * logins are handed back as copies, so the caller can still use their data, such as logRow, once
 * the entry is gone.
 */
#include "portal/sessions.h"
#include <sodium.h>

std::string WebSessions::randomToken()
{
    // sodium_init() gives 1 when the library is already set up, so repeated calls are fine and
    // only a negative result is a failure.
    if (sodium_init() < 0)
        std::abort(); // no randomness: nothing may be handed out
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

bool WebSessions::wellFormed(const std::string& token)
{
    if (token.size() != 64)
        return false;
    for (const char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

std::string WebSessions::open(const Login& login)
{
    const std::string token = randomToken();
    const std::lock_guard lock(m_mutex);
    // Stored as given: start and lastSeen must already be set, because over() measures both limits
    // from them.
    m_logins[token] = login;
    return token;
}

std::optional<WebSessions::Login> WebSessions::touch(const std::string& token, const QDateTime& now,
                                                     std::optional<Login>* ended)
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_logins.find(token);
    if (it == m_logins.end())
        return std::nullopt;
    // Tested before lastSeen is renewed, otherwise an expired login would come back to life.
    // Exactly 1800 idle seconds still pass; 1801 do not.
    if (over(it->second, now)) {
        if (ended)
            *ended = it->second;
        m_logins.erase(it);
        return std::nullopt;
    }
    it->second.lastSeen = now;
    return it->second;
}

std::optional<WebSessions::Login> WebSessions::close(const std::string& token)
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_logins.find(token);
    if (it == m_logins.end())
        return std::nullopt;
    Login l = it->second;
    m_logins.erase(it);
    return l;
}

std::vector<WebSessions::Login> WebSessions::sweep(const QDateTime& now)
{
    std::vector<Login> out;
    const std::lock_guard lock(m_mutex);
    for (auto it = m_logins.begin(); it != m_logins.end();) {
        if (over(it->second, now)) {
            out.push_back(it->second);
            // erase() returns the next entry, so the loop steps forward itself only when nothing
            // was removed.
            it = m_logins.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

size_t WebSessions::size() const
{
    const std::lock_guard lock(m_mutex);
    return m_logins.size();
}
