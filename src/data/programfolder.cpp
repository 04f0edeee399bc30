/*
 * Keeps one folder for the whole process, initially the working directory at first use, and builds
 * file paths under it.
 */
#include "data/programfolder.h"
#include <QDir>

namespace {
QString& folder()
{
    static QString dir = QDir::currentPath();
    return dir;
}
}

QString ProgramFolder::path() { return folder(); }
void ProgramFolder::set(const QString& dir) { folder() = QDir(dir).absolutePath(); }
QString ProgramFolder::file(const QString& relative) { return folder() + QLatin1Char('/') + relative; }
