#pragma once
#include <QDateTime>
#include <QString>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

// The logins of the web service, held in memory only: a random 256-bit
// token (the cookie's value) names each. A login ends when the merchant
// logs out, after 30 minutes without a request, or 12 hours after it began
// (a working day: a stolen cookie kept busy does not last for ever).
class WebSessions {
public:
    static constexpr int kIdleSeconds = 30 * 60;
    static constexpr int kLifeSeconds = 12 * 3600;

    struct Login {
        qint64 merchant = 0;
        QString merchantText; // "00007"
        QString name;
        QDateTime start;      // to the second, as the login log holds it
        QDateTime lastSeen;
        QString csrf;         // the token the logout form carries
        QString logRow;       // its row in the login log, to write its end into
        // The stored password hash the login was made with: each setting of
        // a password salts anew, so a login whose merchant was deleted, or
        // whose password was cleared or replaced, no longer matches the store.
        QString stamp;
    };

    // A new login; returns its token (64 hex digits).
    std::string open(const Login& login);
    // The login of a token, its idle time restarted at `now`; nothing for an
    // unknown token or one idle or alive too long (that one is ended and handed to
    // `ended` when given).
    std::optional<Login> touch(const std::string& token, const QDateTime& now, std::optional<Login>* ended = nullptr);
    // Ends a login at once (退出).
    std::optional<Login> close(const std::string& token);
    // Ends every login idle or alive too long and returns them.
    std::vector<Login> sweep(const QDateTime& now);
    size_t size() const;

    // A fresh random token of 256 bits, as 64 hex digits.
    static std::string randomToken();
    // True when the text could be a token: 64 lower-case hex digits.
    static bool wellFormed(const std::string& token);

private:
    static bool over(const Login& l, const QDateTime& now)
    {
        return l.lastSeen.secsTo(now) > kIdleSeconds || l.start.secsTo(now) > kLifeSeconds;
    }
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, Login> m_logins;
};
