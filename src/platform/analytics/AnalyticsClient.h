#pragma once

#include <QString>
#include <QtGlobal>

// The usage-analytics client: page views and user actions, reported from the main thread. Nothing
// is sent anywhere; every call is appended as one line to analytics.log in the data root, and no
// call reports a result or an error back.
//
// A line is "<local time ISO 8601>\t<call>\t<argument>", the calls being configure, version, start,
// pageBegin, pageEnd, event and endEvent. The application key is never written out. The log is
// kept open and bounded: past maxLogBytes it moves to analytics.log.1, replacing the older one.
class AnalyticsClient {
public:
    // Launch: the application key, the report policy and the channel (null for none).
    static void configure(const QString& appKey, int reportPolicy, const QString& channelId);
    static void setAppVersion(const QString& version);
    static void start();

    // A screen's page view, begun when it appears and ended when it disappears.
    static void beginLogPageView(const QString& pageName);
    static void endLogPageView(const QString& pageName);
    // A user action.
    static void event(const QString& eventId);
    // The end of an event that was never begun (the map screen reports its actions this way).
    static void endEvent(const QString& eventId);

    // While held, lines keep the time and order of their calls and are written on release, or at
    // the latest when the application object goes (without one, nothing is held): the start-up
    // holds them until its first screen has painted, so that the log's file work comes after that
    // paint.
    static void holdLines();
    static void releaseLines();

    // Where the lines go: AppConfig::dataRoot()/analytics.log.
    static QString logFilePath();

    // Size at which the log is rotated (tests lower it); a value of 0 or less restores the default.
    static constexpr qint64 defaultMaxLogBytes = 512 * 1024;
    static void setMaxLogBytes(qint64 maxBytes);
};
