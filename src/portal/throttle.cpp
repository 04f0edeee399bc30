/*
 * Slows down and finally locks out repeated login tries, counted per merchant and address together
 * and per address alone. attempt() comes first and, if it lets the try through, counts it as a
 * failure in advance, so that parallel tries see each other. The caller then reports the outcome:
 * failed() keeps the count and may lock, while succeeded() and notChecked() take it back. Counts
 * also wear off with time through decay().
 */
#include "portal/throttle.h"
#include <algorithm>

namespace {
// Beyond this many counts in memory, those worn down to nothing go.
constexpr int kMaxCounts = 100000;

QString pairKey(const QString& merchant, const QString& address) { return merchant + QLatin1Char(' ') + address; }
} // namespace

void LoginThrottle::decay(Count& c, const QDateTime& now, int freeTries)
{
    if (c.lockedUntil.isValid() && now >= c.lockedUntil) {
        // The lock has done its work: what follows is slowed, not locked
        // again by the next wrong try.
        c.lockedUntil = {};
        c.failures = std::min(c.failures, freeTries);
    }
    if (!c.forgotten.isValid() || c.failures == 0) {
        c.forgotten = now;
        return;
    }
    const qint64 steps = c.forgotten.secsTo(now) / kForgetOneSeconds;
    if (steps <= 0)
        return;
    c.failures = int(std::max<qint64>(0, c.failures - steps));
    // Moves on by whole steps and not to now, so the remainder is kept: after two and a half
    // periods two failures are dropped and the half counts towards the next.
    c.forgotten = c.forgotten.addSecs(steps * kForgetOneSeconds);
}

qint64 LoginThrottle::waitLeft(const Count& c, const QDateTime& now, int freeTries)
{
    if (c.failures < freeTries || !c.last.isValid())
        return 0;
    // The wait doubles with each failure past the free tries: 1 second at the limit, 8 at three
    // more, up to kMaxWaitSeconds. Capping the step at 16 keeps the shift in range. With 8 seconds
    // due and the last try 5 seconds ago, 3 are left.
    const int step = std::min(c.failures - freeTries, 16);
    const qint64 wait = std::min<qint64>(qint64(1) << step, kMaxWaitSeconds);
    return std::max<qint64>(0, wait - c.last.secsTo(now));
}

bool LoginThrottle::lock(Count& c, const QDateTime& now, int lockAfter)
{
    // A lock already running is not extended, so true is returned only for the failure that sets
    // it.
    if (c.failures < lockAfter || c.lockedUntil.isValid())
        return false;
    c.lockedUntil = now.addSecs(kLockSeconds);
    return true;
}

LoginThrottle::Verdict LoginThrottle::attempt(const QString& merchant, const QString& address, const QDateTime& now)
{
    const std::lock_guard lock(m_mutex);
    // Has to run before the references below are taken, as it may erase entries from both tables.
    forgetOld(now);
    Count& pair = m_pairs[pairKey(merchant, address)];
    Count& from = m_addresses[address];
    decay(pair, now, kFreeTries);
    decay(from, now, kAddressFreeTries);
    // secsTo() drops fractions, so a lock with under a second left would show 0; at least 1 is
    // reported.
    if (from.lockedUntil.isValid())
        return {Verdict::AddressLocked, std::max<qint64>(1, now.secsTo(from.lockedUntil))};
    if (pair.lockedUntil.isValid())
        return {Verdict::Locked, std::max<qint64>(1, now.secsTo(pair.lockedUntil))};
    const qint64 wait = std::max(waitLeft(pair, now, kFreeTries), waitLeft(from, now, kAddressFreeTries));
    if (wait > 0)
        return {Verdict::Wait, wait};
    // Reached only by a try that is let through: refused ones neither raise the count nor restart
    // the wait.
    for (Count* c : {&pair, &from}) {
        ++c->failures;
        c->last = now;
        c->forgotten = now;
    }
    return {};
}

bool LoginThrottle::failed(const QString& merchant, const QString& address, const QDateTime& now)
{
    const std::lock_guard lock(m_mutex);
    // Nothing is added here, since attempt() has already counted this try. Both locks are worked
    // out before the "or", so that a locked pair does not keep the address from being locked too.
    const bool pairLocked = this->lock(m_pairs[pairKey(merchant, address)], now, kLockAfter);
    const bool addressLocked = this->lock(m_addresses[address], now, kAddressLockAfter);
    return pairLocked || addressLocked;
}

void LoginThrottle::succeeded(const QString& merchant, const QString& address)
{
    const std::lock_guard lock(m_mutex);
    m_pairs.remove(pairKey(merchant, address));
    const auto from = m_addresses.find(address);
    // Only this try is taken back from the address: its failures with other merchants stay, so one
    // good login does not wipe them out.
    if (from != m_addresses.end())
        from->failures = std::max(0, from->failures - 1);
}

void LoginThrottle::notChecked(const QString& merchant, const QString& address)
{
    const std::lock_guard lock(m_mutex);
    for (auto* counts : {&m_pairs, &m_addresses}) {
        const auto it = counts->find(counts == &m_pairs ? pairKey(merchant, address) : address);
        // Stops at zero, because decay() may have lowered the count since attempt() raised it.
        if (it != counts->end())
            it->failures = std::max(0, it->failures - 1);
    }
}

void LoginThrottle::forgetOld(const QDateTime& now)
{
    if (m_pairs.size() + m_addresses.size() < kMaxCounts)
        return;
    for (auto* counts : {&m_pairs, &m_addresses}) {
        const int freeTries = counts == &m_pairs ? kFreeTries : kAddressFreeTries;
        for (auto it = counts->begin(); it != counts->end();) {
            decay(*it, now, freeTries);
            // An entry still locked is kept even at zero failures, as erasing it would lift the
            // lock early.
            if (it->failures == 0 && !it->lockedUntil.isValid())
                it = counts->erase(it);
            else
                ++it;
        }
    }
}
