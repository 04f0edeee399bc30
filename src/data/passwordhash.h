#pragma once
#include <QString>

// Stored form of a password: MD5 of the trimmed text's GBK bytes, as 32
// lower-case hex digits. The empty password has the digest of the empty text.
QString passwordDigest(const QString& password);
// True when the typed password matches a stored digest (both trimmed).
bool passwordMatches(const QString& typed, const QString& storedDigest);
