#include "data/money.h"
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {
// 2^63: the first whole number of cents that no longer fits. Exact as a double.
constexpr double kCentsLimit = 9223372036854775808.0;
constexpr std::int64_t kMaxCents = std::numeric_limits<std::int64_t>::max();
}

std::optional<Money> Money::tryFromDouble(double amount)
{
    // The range is kept symmetric, so every amount can be negated and shown.
    // The test is written so that NaN fails it too.
    const auto inRange = [](double cents) { return cents > -kCentsLimit && cents < kCentsLimit; };
    if (!inRange(amount * 100.0))
        return std::nullopt;
    // Where the hundredths lie clearly off a half, the nearest cent is the
    // same either way and needs no decimal text: a million lines' totals then
    // cost milliseconds, not a second.
    const double direct = amount * 100.0;
    if (std::fabs(direct) < 1e12) {
        const double part = direct - std::floor(direct);
        if (std::fabs(part - 0.5) > 1e-4)
            return fromCents(std::llround(direct));
    }
    // Round through a decimal text so that 2.675 (stored as 2.67499...) is
    // seen as the decimal the user typed; then halves go to the even cent.
    const QString fixed = QString::number(amount * 100.0, 'f', 6);
    const double scaled = fixed.toDouble();
    const double floorv = std::floor(scaled);
    // Doubles this large are whole and 1024 apart, so rounding up below
    // cannot step past the limit once floorv is under it.
    if (!inRange(floorv))
        return std::nullopt;
    const double frac = scaled - floorv;
    std::int64_t c = std::int64_t(floorv);
    if (std::fabs(frac - 0.5) < 1e-6)
        c += (c % 2 != 0) ? 1 : 0;
    else if (frac > 0.5)
        c += 1;
    return fromCents(c);
}

Money Money::fromDouble(double amount)
{
    if (const auto m = tryFromDouble(amount))
        return *m;
    if (std::isnan(amount))
        return {};
    return fromCents(amount > 0 ? kMaxCents : -kMaxCents);
}

Money Money::parse(const QString& text, bool* ok)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(-?)(\\d+)(?:\\.(\\d{0,2}))?\\s*$"));
    const auto m = re.match(text);
    if (ok)
        *ok = false;
    if (!m.hasMatch())
        return {};
    bool wholeOk = false;
    const std::int64_t whole = m.captured(2).toLongLong(&wholeOk);
    const std::int64_t frac = (m.captured(3) + QStringLiteral("00")).left(2).toLongLong();
    // Too many digits for 64 bits, or too many once counted in cents.
    if (!wholeOk || whole > (kMaxCents - frac) / 100)
        return {};
    if (ok)
        *ok = true;
    const std::int64_t c = whole * 100 + frac;
    return fromCents(m.captured(1).isEmpty() ? c : -c);
}

QString Money::text() const
{
    const std::int64_t a = m_cents < 0 ? -m_cents : m_cents;
    return QStringLiteral("%1%2.%3")
        .arg(m_cents < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

QString Money::shortestText() const { return shortestNumber(toDouble()); }

QString shortestNumber(double value)
{
    return QString::number(value, 'g', 15);
}

Money lineSubtotal(double price, double amount, double discount) { return Money::fromDouble(price * amount * discount); }
