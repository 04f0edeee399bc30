#include "data/money.h"
#include <QRegularExpression>
#include <cmath>

Money Money::fromDouble(double amount)
{
    // Round through a decimal text so that 2.675 (stored as 2.67499...) is
    // seen as the decimal the user typed; then halves go to the even cent.
    const QString fixed = QString::number(amount * 100.0, 'f', 6);
    const double scaled = fixed.toDouble();
    const double floorv = std::floor(scaled);
    const double frac = scaled - floorv;
    std::int64_t c = std::int64_t(floorv);
    if (std::fabs(frac - 0.5) < 1e-6)
        c += (c % 2 != 0) ? 1 : 0;
    else if (frac > 0.5)
        c += 1;
    return fromCents(c);
}

Money Money::parse(const QString& text, bool* ok)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(-?)(\\d+)(?:\\.(\\d{0,2}))?\\s*$"));
    const auto m = re.match(text);
    if (ok)
        *ok = m.hasMatch();
    if (!m.hasMatch())
        return {};
    const std::int64_t whole = m.captured(2).toLongLong();
    const QString frac = (m.captured(3) + QStringLiteral("00")).left(2);
    const std::int64_t c = whole * 100 + frac.toLongLong();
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
