#pragma once
#include <QString>
#include <cstdint>

// An amount of money held as whole cents, so sums and comparisons are exact.
class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromCents(std::int64_t cents) { Money m; m.m_cents = cents; return m; }
    // Rounds to the nearest cent; a value exactly halfway goes to the even cent.
    static Money fromDouble(double amount);
    // Parses "12", "12.5", "-3.25"; ok=false on anything else or more than two decimals.
    static Money parse(const QString& text, bool* ok = nullptr);

    constexpr std::int64_t cents() const { return m_cents; }
    double toDouble() const { return double(m_cents) / 100.0; }
    QString text() const;         // always two decimals: "12.50"
    QString shortestText() const; // "12.5", "300"

    friend constexpr Money operator+(Money a, Money b) { return fromCents(a.m_cents + b.m_cents); }
    friend constexpr Money operator-(Money a, Money b) { return fromCents(a.m_cents - b.m_cents); }
    friend constexpr auto operator<=>(Money a, Money b) = default;

private:
    std::int64_t m_cents = 0;
};

// Shortest decimal form of a number as the windows show it: 300, 250.5.
QString shortestNumber(double value);
