/*
 * Writes text as one line in the local 8-bit encoding.
 */
#include "data/console.h"

namespace Console {

void line(FILE* to, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
}

} // namespace Console
