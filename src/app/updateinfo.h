#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// The release information a source publishes beside the new program file:
// update.inf, an INI text with the keys version, file, size and sha256, and
// update.inf.sig, an Ed25519 signature over the exact bytes of update.inf.
// Only a signed update.inf is believed, and it vouches for the package by
// its size and SHA-256.
namespace Update {

struct Manifest {
    QString version;   // digits and dots, "3.17"
    QString file;      // bare file name of the new program at the source
    qint64 size = 0;   // bytes of that file
    QByteArray sha256; // its SHA-256, 32 raw bytes
};

// Version texts compared number by number ("3.16" > "3.9"; "3.16" == "3.16.0").
// Negative, zero or positive like strcmp. Both must be valid (isVersion).
int compareVersions(const QString& a, const QString& b);
bool isVersion(const QString& v);

// A name that stays inside the source's folder: no "/" or "\", not "." or
// "..", no ".." anywhere, no control characters.
bool isBareFileName(const QString& name);

// Reads update.inf; nullopt with the reason in `why` when a key is missing or malformed.
std::optional<Manifest> parseManifest(const QByteArray& text, QString* why);

// True when `signature` is a valid Ed25519 signature of `data` under the
// public key (PEM "PUBLIC KEY", as `openssl pkey -pubout` writes it).
bool signatureValid(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKeyPem);

// The maker's public key compiled into the program.
QByteArray builtInPublicKey();

// "source" in section "update" of tessella.ini: an http(s) address or a folder.
QString configuredSource();

} // namespace Update
