/*
 * Digests passwords for storage, and checks a typed one by digesting it the same way.
 */
#include "data/passwordhash.h"
#include <QCryptographicHash>
#include <QStringEncoder>

QString passwordDigest(const QString& password)
{
    QStringEncoder gbk("GBK");
    const QByteArray bytes = gbk.encode(password.trimmed());
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

bool passwordMatches(const QString& typed, const QString& storedDigest)
{
    // The comparison is case-sensitive, so an upper-case stored digest never matches.
    return passwordDigest(typed) == storedDigest.trimmed();
}
