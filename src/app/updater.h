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

// An installed package's program (below /usr but not /usr/local, below /bin
// or /sbin, or a file dpkg's database lists) is upgraded by installing the
// package's next release: replacing it here would leave dpkg's record of it
// wrong and be undone by the next package. Empty when `programFile` may be
// replaced; otherwise why not, for the user.
QString packagedProgramRefusal(const QString& programFile);

// Refuses a packaged program file (above) before touching anything; else
// downloads the release to "<programFile>.new", checks its size, SHA-256 and
// that its --version answers the announced version, then renames the
// program file to "<programFile>.old" and the download to the program file.
// Empty on success; otherwise why, with the download deleted and the program
// file untouched.
QString install(const QString& source, const Manifest& release, const QString& programFile,
                const Progress& progress = {});

} // namespace Update
