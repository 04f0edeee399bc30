#pragma once
#include "mail/mailsettings.h"
#include <QString>

// The mailbox password. It lives in the desktop keyring (Secret Service,
// through QtKeychain, never its plain-text fallback) under the mailbox
// address. Unattended runs name a password file instead.
namespace MailPassword {

// Names the password file of unattended runs; when set the keyring is not asked.
inline constexpr const char* FileVariable = "TESSELLA_MAIL_PASSWORD_FILE";

struct Found {
    QString password; // empty when none is stored
    QString error;    // why the password file was refused; then nothing is sent
};

// The password file when the variable names one (it must lie outside the
// program folder, be the user's own and unreadable by group and others), else
// the keyring, else the clear "pw" of an older skin.ini, which then moves into
// the keyring when one is there.
Found read(const MailSettings& settings);

// Stores the password under `address` and removes the entry of a replaced
// address. Empty on success, else why nothing could be stored.
QString store(const QString& address, const QString& replacedAddress, const QString& password);

// Removes the entry of `address`; a missing entry is no failure.
void remove(const QString& address);

// Timeout of one keyring call, so that a keyring that never answers cannot hang a run.
inline constexpr int KeyringTimeoutMs = 15000;
}
