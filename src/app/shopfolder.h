#pragma once
#include <QString>

// The shop folder of a user who starts the program from the desktop's menu,
// where no one chooses the folder the program is started in.
namespace ShopFolder {

// ~/Tessella.
QString userDefault();

// The shop's default files the package installs beside the program:
// /usr/share/tessella for /usr/bin/tessella.
QString installedDefaults();

// Makes `dir` (private to the user when new) with data/backup, and copies
// into it every file below `defaults` that it lacks; a file that is there
// already is never replaced, so the shop's own settings stay. A missing
// `defaults` folder copies nothing. Empty on success, else why.
QString prepare(const QString& dir, const QString& defaults);

} // namespace ShopFolder
