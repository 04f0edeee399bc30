/*
 * Checks an address by splitting it at the first "@" and testing the lengths and characters of
 * both halves; nothing is looked up.
 */
#include "data/emailcheck.h"

namespace {
bool allowedChars(QStringView s)
{
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-'
                        || u == '.' || u == '_';
        if (!ok)
            return false;
    }
    return true;
}
}

bool isValidEmail(const QString& address)
{
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at < 0 || address.contains(QLatin1String("..")))
        return false;
    const QStringView local = QStringView(address).left(at);
    const QStringView domain = QStringView(address).mid(at + 1);
    if (local.isEmpty() || domain.size() < 4)
        return false;
    // The count runs from the first dot to the end, so "mail.x.cn" counts the 4 characters of
    // "x.cn" and "b.com" just reaches 3.
    const qsizetype dot = domain.indexOf(QLatin1Char('.'));
    if (dot < 0 || domain.size() - dot - 1 < 3)
        return false;
    // A second "@" falls in the domain and fails the character rule.
    return allowedChars(local) && allowedChars(domain);
}
