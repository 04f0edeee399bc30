#pragma once
#include <QDate>
#include <QString>
#include <optional>
#include <string>

// Reading what a request brings, strictly: anything else is refused with a
// clear message before the store is asked.
namespace RequestCheck {

// The longest period a page or statement covers.
constexpr int kMaxPeriodDays = 366;

// A day written yyyy-MM-dd that exists, within 2000-2099 (ticket numbers
// hold the year in two digits).
std::optional<QDate> day(const std::string& text);

struct Period {
    QDate from, to;
    QString error; // empty when the period is good
};
// A period from two texts: both days good, the first not after the last, at
// most kMaxPeriodDays long.
Period period(const std::string& from, const std::string& to);

// A whole number of 1 to maxDigits digits and nothing else, above zero.
std::optional<qint64> positive(const std::string& text, int maxDigits);

// The value of one cookie in a Cookie header; nothing when absent.
std::optional<std::string> cookie(const std::string& header, const std::string& name);

} // namespace RequestCheck
