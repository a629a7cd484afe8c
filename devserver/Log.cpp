/*
 * Writes each text as UTF-8 followed by a newline to stdout and flushes it at once.
 */
#include "Log.h"

#include <cstdio>

void Log::line(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
