#include "portal/throttle.h"
#include <algorithm>

namespace {
// Counts kept in memory at most; older quiet ones are forgotten first.
constexpr int kMaxCounts = 100000;
constexpr qint64 kForgetSeconds = 24 * 3600;
} // namespace

qint64 LoginThrottle::waitLeft(const Count& c, const QDateTime& now)
{
    if (c.failures < kFreeTries || !c.last.isValid())
        return 0;
    const int step = std::min(c.failures - kFreeTries, 16);
    const qint64 wait = std::min<qint64>(qint64(1) << step, kMaxWaitSeconds);
    return std::max<qint64>(0, wait - c.last.secsTo(now));
}

LoginThrottle::Verdict LoginThrottle::check(const QString& merchant, const QString& address, const QDateTime& now)
{
    const std::lock_guard lock(m_mutex);
    const Count m = m_merchants.value(merchant);
    if (m.lockedUntil.isValid() && now < m.lockedUntil)
        return {Verdict::Locked, std::max<qint64>(1, now.secsTo(m.lockedUntil))};
    const qint64 wait = std::max(waitLeft(m, now), waitLeft(m_addresses.value(address), now));
    if (wait > 0)
        return {Verdict::Wait, wait};
    return {};
}

bool LoginThrottle::failed(const QString& merchant, const QString& address, const QDateTime& now)
{
    const std::lock_guard lock(m_mutex);
    forgetOld(m_merchants, now);
    forgetOld(m_addresses, now);
    Count& a = m_addresses[address];
    ++a.failures;
    a.last = now;
    Count& m = m_merchants[merchant];
    ++m.failures;
    m.last = now;
    if (m.failures >= kLockAfter) {
        m.lockedUntil = now.addSecs(kLockSeconds);
        return true;
    }
    return false;
}

void LoginThrottle::succeeded(const QString& merchant, const QString& address)
{
    const std::lock_guard lock(m_mutex);
    m_merchants.remove(merchant);
    m_addresses.remove(address);
}

void LoginThrottle::forgetOld(QHash<QString, Count>& counts, const QDateTime& now)
{
    if (counts.size() < kMaxCounts)
        return;
    for (auto it = counts.begin(); it != counts.end();) {
        const bool locked = it->lockedUntil.isValid() && now < it->lockedUntil;
        if (!locked && it->last.secsTo(now) > (counts.size() < kMaxCounts ? kForgetSeconds : kLockSeconds))
            it = counts.erase(it);
        else
            ++it;
    }
}
