#pragma once
#include <QString>

// The program's folder: where data/ledgora.mdb, skin.ini, printerset.ini,
// default.jpg and help/ are found. The folder the program is started in, or
// the one given by --home.
namespace ProgramFolder {
QString path();
void set(const QString& dir);
QString file(const QString& relative); // path() + "/" + relative
}
