#pragma once

#include <QString>

// velto-devserver's log: one line per event on standard output, flushed at once so that a parent
// process (tests, scripts/demo) reads it as it happens. Never carries passwords.
namespace Log {
void line(const QString& text);
}
