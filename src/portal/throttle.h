#pragma once
#include <QDateTime>
#include <QHash>
#include <QString>
#include <mutex>

// Slows down password guessing on the login form. After 5 failed tries for
// a merchant number or from an address, each further try must wait longer
// (1, 2, 4 ... seconds after the last failure, at most 5 minutes); after 10
// for a merchant, he is locked for 15 minutes, even with the right password.
// A successful login clears the merchant's and the address's count.
class LoginThrottle {
public:
    static constexpr int kFreeTries = 5;
    static constexpr int kLockAfter = 10;
    static constexpr int kLockSeconds = 15 * 60;
    static constexpr int kMaxWaitSeconds = 5 * 60;

    struct Verdict {
        enum Kind { Allowed, Wait, Locked } kind = Allowed;
        qint64 seconds = 0; // how long until a try is taken again
    };
    // May a try for `merchant` from `address` be checked now?
    Verdict check(const QString& merchant, const QString& address, const QDateTime& now);
    // A failed try; true when it locked the merchant.
    bool failed(const QString& merchant, const QString& address, const QDateTime& now);
    void succeeded(const QString& merchant, const QString& address);

private:
    struct Count {
        int failures = 0;
        QDateTime last;
        QDateTime lockedUntil;
    };
    static qint64 waitLeft(const Count& c, const QDateTime& now);
    void forgetOld(QHash<QString, Count>& counts, const QDateTime& now);

    std::mutex m_mutex;
    QHash<QString, Count> m_merchants;
    QHash<QString, Count> m_addresses;
};
