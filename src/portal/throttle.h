#pragma once
#include <QDateTime>
#include <QHash>
#include <QString>
#include <mutex>

// Slows down password guessing on the login form. Failures are counted per
// address and per merchant number from an address, never per merchant
// number alone: an outsider's guesses slow and lock the outsider, while the
// merchant still logs in from his own devices.
//  - After 5 failures for a number from an address (10 from an address in
//    all), each further try there waits longer: 1, 2, 4 ... seconds after the
//    last, at most 5 minutes.
//  - The 10th failure for a number from an address locks that number there,
//    the 30th from an address locks the address, for 15 minutes each, even
//    for the right password. When a lock wears off, its count starts again
//    at 5: the next tries are slowed, not locked at once.
//  - Every 10 quiet minutes forget one failure of a count.
//  - A successful login clears its own number's count at that address only.
// A try is counted as failed the moment it is let through, in the same step
// as the check: tries sent at once cannot pass the check together.
class LoginThrottle {
public:
    static constexpr int kFreeTries = 5;
    static constexpr int kLockAfter = 10;
    static constexpr int kAddressFreeTries = 10;
    static constexpr int kAddressLockAfter = 30;
    static constexpr int kLockSeconds = 15 * 60;
    static constexpr int kMaxWaitSeconds = 5 * 60;
    static constexpr int kForgetOneSeconds = 10 * 60;

    struct Verdict {
        enum Kind { Allowed, Wait, Locked, AddressLocked } kind = Allowed;
        qint64 seconds = 0; // how long until a try is taken again
    };
    // May a try for `merchant` from `address` be checked now? When allowed,
    // the try already counts as a failure until succeeded() takes it back.
    Verdict attempt(const QString& merchant, const QString& address, const QDateTime& now);
    // The allowed try failed; true when it locked the number or the address.
    bool failed(const QString& merchant, const QString& address, const QDateTime& now);
    // The allowed try was right.
    void succeeded(const QString& merchant, const QString& address);
    // The allowed try could not be checked (the store did not answer).
    void notChecked(const QString& merchant, const QString& address);

private:
    struct Count {
        int failures = 0; // including tries being checked
        QDateTime last;   // the last try counted
        QDateTime forgotten; // when decay was last applied
        QDateTime lockedUntil;
    };
    static void decay(Count& c, const QDateTime& now, int freeTries);
    static qint64 waitLeft(const Count& c, const QDateTime& now, int freeTries);
    static bool lock(Count& c, const QDateTime& now, int lockAfter);
    void forgetOld(const QDateTime& now);

    std::mutex m_mutex;
    QHash<QString, Count> m_pairs; // "merchant address"
    QHash<QString, Count> m_addresses;
};
