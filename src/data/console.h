#pragma once
#include <QString>
#include <cstdio>

namespace Console {

// Writes `text` and a line end to stdout or stderr for the command-line
// modes, in the terminal's own encoding (the system's 8-bit code page: GBK on
// a Chinese Windows console, UTF-8 on Linux).
void line(FILE* to, const QString& text);

} // namespace Console
