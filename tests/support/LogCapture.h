#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>

// Keeps the messages logged while it lives, and lets them through to the handler before it (the
// test's log). One at a time.
class LogCapture {
public:
    LogCapture()
    {
        instance = this;
        previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous);
        instance = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Whether a message starting with the text was logged.
    [[nodiscard]] bool has(const QString& start) const
    {
        return std::any_of(
            lines.begin(), lines.end(), [&start](const QString& line) { return line.startsWith(start); });
    }
    QStringList lines;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (!instance)
            return;
        instance->lines.append(message);
        if (instance->previous)
            instance->previous(type, context, message);
    }
    static inline LogCapture* instance = nullptr;
    QtMessageHandler previous = nullptr;
};
