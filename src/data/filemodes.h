#pragma once
#include <QString>

// The store holds the shop's whole business: its folder and files are for the
// account that runs the program alone.
namespace FileModes {
// Makes the folder (and its parents) when missing; the folder itself 0700.
bool privateFolder(const QString& dir);
// Creates an empty file 0600 when missing, or sets an existing one to 0600.
bool privateFile(const QString& file);
// Creates a new empty file 0600; false when the file exists already.
bool newPrivateFile(const QString& file);
// Sets the store file and its journal companions (-wal, -shm, -journal) 0600.
void tightenStoreFiles(const QString& file);
}
