#include "TestHome.h"

#include "platform/analytics/AnalyticsClient.h"

#include <QFile>
#include <QtTest>

namespace {

// The log's lines as (call, argument) pairs.
QList<QPair<QString, QString>> recorded()
{
    QList<QPair<QString, QString>> calls;
    QFile file(AnalyticsClient::logFilePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return calls;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        if (raw.isEmpty())
            continue;
        const QStringList fields = QString::fromUtf8(raw).split(QLatin1Char('\t'));
        if (fields.size() == 3 && QDateTime::fromString(fields[0], Qt::ISODateWithMs).isValid())
            calls.append({ fields[1], fields[2] });
        else
            calls.append({ QStringLiteral("malformed"), QString::fromUtf8(raw) });
    }
    return calls;
}

} // namespace

class TestAnalytics : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void launchIsRecordedWithoutTheKey()
    {
        TestHome home;
        const QString key = QStringLiteral("5f3a9c21e8b74d06a1c2e9f7");
        AnalyticsClient::configure(key, 1, QString());
        AnalyticsClient::setAppVersion(QStringLiteral("2.1"));
        AnalyticsClient::start();
        const auto calls = recorded();
        QCOMPARE(calls.size(), 3);
        QCOMPARE(calls[0].first, QStringLiteral("configure"));
        QCOMPARE(calls[0].second, QStringLiteral("key=set policy=1 channel=none"));
        QCOMPARE(calls[1], qMakePair(QStringLiteral("version"), QStringLiteral("2.1")));
        QCOMPARE(calls[2], qMakePair(QStringLiteral("start"), QStringLiteral("policy=1 version=2.1")));
        QFile file(AnalyticsClient::logFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains(key.toUtf8()));
    }

    void pagesAndEventsAreRecordedInOrder()
    {
        TestHome home;
        AnalyticsClient::beginLogPageView(QStringLiteral("公交功能详情"));
        AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_REALBUS_CLICK_MAP"));
        AnalyticsClient::endLogPageView(QStringLiteral("公交功能详情"));
        AnalyticsClient::endEvent(QStringLiteral("PRAXO_ANALYTICS_MYGOTO_CLICK_HISTORY"));
        AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_LUNBO_PIC%1").arg(0));
        const QList<QPair<QString, QString>> expected {
            { QStringLiteral("pageBegin"), QStringLiteral("公交功能详情") },
            { QStringLiteral("event"), QStringLiteral("PRAXO_ANALYTICS_REALBUS_CLICK_MAP") },
            { QStringLiteral("pageEnd"), QStringLiteral("公交功能详情") },
            { QStringLiteral("endEvent"), QStringLiteral("PRAXO_ANALYTICS_MYGOTO_CLICK_HISTORY") },
            { QStringLiteral("event"), QStringLiteral("PRAXO_ANALYTICS_LUNBO_PIC0") },
        };
        QCOMPARE(recorded(), expected);
    }

    void oddTextsStayOnOneLine()
    {
        TestHome home;
        AnalyticsClient::event(QStringLiteral("a\tb\nc"));
        AnalyticsClient::event(QString());
        const auto calls = recorded();
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[0], qMakePair(QStringLiteral("event"), QStringLiteral("a b c")));
        QCOMPARE(calls[1], qMakePair(QStringLiteral("event"), QString()));
    }

    void anUnwritableLogIsIgnored()
    {
        TestHome home;
        // A folder where the file should be: the call must neither fail nor crash.
        QVERIFY(QDir().mkpath(AnalyticsClient::logFilePath()));
        AnalyticsClient::event(QStringLiteral("PRAXO_ANALYTICS_MAIN"));
        QVERIFY(QFileInfo(AnalyticsClient::logFilePath()).isDir());
    }
};

QTEST_GUILESS_MAIN(TestAnalytics)
#include "tst_analytics.moc"
