#pragma once
#include <QDateTime>
#include <QString>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

// The logins of the web service, held in memory only: a random 256-bit
// token (the cookie's value) names each. A login ends when the merchant
// logs out or after 30 minutes without a request.
class WebSessions {
public:
    static constexpr int kIdleSeconds = 30 * 60;

    struct Login {
        qint64 merchant = 0;
        QString merchantText; // "00007"
        QString name;
        QDateTime start;      // to the second, as the login log holds it
        QDateTime lastSeen;
        QString csrf;         // the token the logout form carries
        QString logRow;       // its row in the login log, to write its end into
    };

    // A new login; returns its token (64 hex digits).
    std::string open(const Login& login);
    // The login of a token, its idle time restarted at `now`; nothing for an
    // unknown token or one idle too long (that one is ended and handed to
    // `ended` when given).
    std::optional<Login> touch(const std::string& token, const QDateTime& now, std::optional<Login>* ended = nullptr);
    // Ends a login at once (退出).
    std::optional<Login> close(const std::string& token);
    // Ends every login idle too long and returns them.
    std::vector<Login> sweep(const QDateTime& now);
    size_t size() const;

    // A fresh random token of 256 bits, as 64 hex digits.
    static std::string randomToken();
    // True when the text could be a token: 64 lower-case hex digits.
    static bool wellFormed(const std::string& token);

private:
    bool idle(const Login& l, const QDateTime& now) const { return l.lastSeen.secsTo(now) > kIdleSeconds; }
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, Login> m_logins;
};
