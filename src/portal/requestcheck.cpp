/*
 * Parses dates, periods, whole numbers and cookies out of raw request text. Bad input is reported
 * in the return value, as an empty optional or as Period::error, so callers must look at that
 * before using the result.
 */
#include "portal/requestcheck.h"

namespace RequestCheck {

std::optional<QDate> day(const std::string& text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    // The length test above makes these indexes valid; the digit test keeps out signs and blanks.
    // A date that does not exist, such as 2023-02-30, fails only at isValid() below.
    for (const size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    const QDate d = QDate::fromString(QString::fromLatin1(text.c_str()), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid() || d.year() < 2000 || d.year() > 2099)
        return std::nullopt;
    return d;
}

Period period(const std::string& from, const std::string& to)
{
    Period p;
    const std::optional<QDate> f = day(from), t = day(to);
    if (!f || !t) {
        p.error = QStringLiteral("日期无效: 请按 年-月-日 填写 2000 至 2099 年间确实存在的日期。");
        return p;
    }
    if (*f > *t) {
        p.error = QStringLiteral("开始日期不能晚于结束日期。");
        return p;
    }
    // daysTo() leaves out the first day while the limit counts both ends: 2023-01-01 to 2024-01-01
    // is 365 apart, covers 366 days and passes; one day more is refused.
    if (f->daysTo(*t) >= kMaxPeriodDays) {
        p.error = QStringLiteral("查询期间最长一年, 请缩短期间。");
        return p;
    }
    p.from = *f;
    p.to = *t;
    return p;
}

std::optional<qint64> positive(const std::string& text, int maxDigits)
{
    // The length limit is also what guards the sum below against overflow, so maxDigits must not
    // exceed 18. Leading zeros count as digits: "007" gives 7 but needs maxDigits of at least 3.
    if (text.empty() || int(text.size()) > maxDigits)
        return std::nullopt;
    qint64 v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v <= 0)
        return std::nullopt;
    return v;
}

std::optional<std::string> cookie(const std::string& header, const std::string& name)
{
    size_t pos = 0;
    // For "a=1; sid=x" the first round reads "a=1" and the second " sid=x", whose leading blank is
    // cut. The last part sets pos to size + 1, which ends the loop.
    while (pos <= header.size()) {
        size_t end = header.find(';', pos);
        if (end == std::string::npos)
            end = header.size();
        std::string part = header.substr(pos, end - pos);
        const size_t first = part.find_first_not_of(' ');
        part = first == std::string::npos ? std::string() : part.substr(first);
        const size_t eq = part.find('=');
        // The whole name must match, case included, so "sid2=x" is not taken for "sid". The first
        // match wins.
        if (eq != std::string::npos && part.compare(0, eq, name) == 0 && eq == name.size()) {
            std::string value = part.substr(eq + 1);
            while (!value.empty() && value.back() == ' ')
                value.pop_back();
            return value;
        }
        pos = end + 1;
    }
    return std::nullopt;
}

} // namespace RequestCheck
