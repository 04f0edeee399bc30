#pragma once
#include "data/storeconfig.h"
#include <QString>

// The passphrase of the embedded store: each shop's own, generated when its
// store is made and kept in its tessella.ini (0600), where the program finds
// it on every start, also without a desktop session. The server store has no
// passphrase of this kind.
namespace StorePassphrase {

// A new random passphrase, easy to copy by hand: five groups of four letters
// and digits without the look-alikes (0/O, 1/l/I), about 115 bits.
QString generate();

// Why `passphrase` cannot key a store ("" when it can): empty, blanks at
// either end (the settings file would not keep them), a line break.
QString problem(const QString& passphrase);

// Writes `passphrase` into tessella.ini as the store's passphrase, keeping the
// one it replaces (`config.password`, unless it is the built-in one) as an
// earlier passphrase, so that backups keyed with it still restore. The file
// is made readable by its owner alone first. False when it cannot be written.
bool keep(const StoreConfig& config, const QString& passphrase);

// For a store about to be made: a generated passphrase put into `config`
// when it would otherwise get the built-in one; nothing for the server
// store or a passphrase that is set. Returns the generated one or "".
QString forNewStore(StoreConfig& config);

// Changes the configured embedded store's passphrase to `passphrase` and
// writes it down (see keep()); the caller has closed its own connection.
// The old store stays in the backup folder, keyed with the old passphrase,
// which is kept as an earlier one: backups made before still restore.
// Refuses (DbError) the server store, a passphrase given by the environment,
// and one that problem() refuses. Returns where the old store was put.
QString change(const StoreConfig& config, const QString& passphrase);

// The warning while the configured embedded store exists and is keyed with
// the built-in passphrase, else "".
QString defaultWarning(const StoreConfig& config);

} // namespace StorePassphrase
