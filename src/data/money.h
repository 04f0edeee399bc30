#pragma once
#include <QString>
#include <cstdint>
#include <optional>

// An amount of money held as whole cents, so sums and comparisons are exact.
class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromCents(std::int64_t cents) { Money m; m.m_cents = cents; return m; }
    // Rounds to the nearest cent; a value exactly halfway goes to the even cent.
    // Nothing when the cents do not fit in 64 bits (beyond about ±9.2e16), or
    // for infinity and NaN: use this for any amount from outside the program.
    static std::optional<Money> tryFromDouble(double amount);
    // As tryFromDouble, for amounts known to be in range. One out of range
    // saturates at the largest amount of its sign and NaN gives 0, so a bad
    // value never wraps round into a plausible one.
    static Money fromDouble(double amount);
    // Parses "12", "12.5", "-3.25"; ok=false on anything else, on more than
    // two decimals and on an amount whose cents do not fit in 64 bits.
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

// A sale line's subtotal: price x amount x discount to the cent, halves to
// even. The sale window, posting, statements, the overview, the sales query,
// the assistants' figures and settlement all count a line by this.
Money lineSubtotal(double price, double amount, double discount);

// Shortest decimal form of a number as the windows show it: 300, 250.5.
QString shortestNumber(double value);
