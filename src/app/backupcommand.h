#pragma once
#include <QString>

// Backup and restore without windows: 0 when done, 1 with the reason on
// standard error. A restore works on a store that cannot be opened, too.
int runBackupCommand(const QString& target); // empty: date and time, in the backup folder
int runRestoreCommand(const QString& source);
// Changes the embedded store's passphrase: the one in TESSELLA_NEW_DB_PASSWORD,
// or a generated one that is printed once. 0 when done, 1 with the reason.
int runRekeyCommand();
