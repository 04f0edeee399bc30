#pragma once
#include "app/updateinfo.h"
#include <QString>
#include <functional>

class QIODevice;

// Checking a source for a newer release and installing it over the program
// file. No widgets: the upgrade window asks and shows, these do the work.
namespace Update {

using Progress = std::function<void(int percent)>;

// Copies `name` from the source (an http(s) address, a file:// address or a
// folder, relative ones below the program's folder) into `out`, never more
// than `limit` bytes. Empty on success, else why it failed.
QString fetch(const QString& source, const QString& name, qint64 limit, QIODevice& out, const Progress& progress = {});

struct Offer {
    enum Outcome { Refused, NoUpdate, Available };
    Outcome outcome = Refused;
    Manifest manifest; // when Available
    QString why;       // when Refused
};

// Fetches update.inf and its signature, verifies them under the public key
// and offers the release only when its version is above `currentVersion`.
Offer check(const QString& source, const QString& currentVersion, const QByteArray& publicKeyPem);

// Downloads the release to "<programFile>.new", checks its size, SHA-256 and
// that its --version answers the announced version, then renames the
// program file to "<programFile>.old" and the download to the program file.
// Empty on success; otherwise why, with the download deleted and the program
// file untouched.
QString install(const QString& source, const Manifest& release, const QString& programFile,
                const Progress& progress = {});

} // namespace Update
