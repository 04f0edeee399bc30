#pragma once
#include <QString>

// Reading and writing one key of a small INI file by hand. Section and key
// names match without regard to case ("[Interface]" and "[interface]" are the
// same section), which QSettings does not do; other lines stay as they are.
// A file that is not UTF-8 is read as GBK (files of older installations);
// a written file is UTF-8.
namespace IniFile {
// The value, or an empty text when the file, section or key is missing.
QString read(const QString& file, const QString& section, const QString& key);
// Replaces the key in the first matching section, or adds it (and the
// section) when missing. False when the file cannot be written.
bool write(const QString& file, const QString& section, const QString& key, const QString& value);
}
