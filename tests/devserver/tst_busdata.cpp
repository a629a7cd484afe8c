// The bus-data answers of velto-devserver: shapes the application parses, buses that move along the
// demo city's courses with distances, minutes, stations to go, scale and position that agree.
#include "DemoCity.h"
#include "DevServer.h"
#include "TestHome.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QHostAddress>
#include <QTcpSocket>
#include <QtTest>

#include <cmath>

namespace {

// 20 km/h is about 5.556 m/s, so one minute of travel is about 333 m and 600 m takes 1.8 minutes.
constexpr double kSpeed = 20.0 / 3.6; // metres per second, the server's documented bus speed

// Course points and stations store latitude first, but a bus's lonlat array is reversed (see where
// buses are read).
struct Pt {
    double lat, lng;
};

// Flat-earth approximation: 111320 m per degree of latitude, with longitude degrees shrunk by the
// cosine of the mean latitude. At latitude 41.73 the cosine is about 0.746, so 0.001° of longitude
// is about 83 m and 0.001° of latitude about 111 m.
double metres(Pt a, Pt b)
{
    const double dy = (a.lat - b.lat) * 111320.0;
    const double dx = (a.lng - b.lng) * 111320.0 * std::cos((a.lat + b.lat) / 2 * M_PI / 180.0);
    return std::hypot(dx, dy);
}

// A body that is not JSON gives an empty object, so later reads see missing values and the
// comparisons fail instead of crashing.
QJsonObject parse(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object();
}

} // namespace

class TstBusData : public QObject {
    Q_OBJECT

    TestHome home;
    // One server serves every slot, so its clock and its request counts carry over from test to
    // test. That is why tests set the clock themselves and summaryCounts uses lower bounds.
    DevServer server;
    QJsonObject city;
    QHash<QString, QJsonObject> lines;    // uid -> line
    QHash<QString, QJsonObject> stations; // uid -> station

    // Indexes the city's lines array in DemoCity order, while the lines hash is keyed by uid.
    QJsonObject line(int index) const { return city.value("lines").toArray().at(index).toObject(); }
    Pt stationPos(const QString& uid) const
    {
        const QJsonObject s = stations.value(uid);
        return { s.value("lat").toDouble(), s.value("lng").toDouble() };
    }
    // Distance along a line's course from its start to a point on the course; -1 when off it.
    static double along(const QJsonObject& line, Pt p)
    {
        const QJsonArray course = line.value("course").toArray();
        double walked = 0;
        // A course with fewer than two points skips the loop and returns -1.
        for (qsizetype i = 1; i < course.size(); ++i) {
            const Pt a{ course[i - 1].toArray()[0].toDouble(), course[i - 1].toArray()[1].toDouble() };
            const Pt b{ course[i].toArray()[0].toDouble(), course[i].toArray()[1].toDouble() };
            const double ab = metres(a, b);
            // p lies on segment a–b when passing through it is less than 1 m longer than going
            // straight. For example, with a–b 100 m, p 30 m from a and 70 m from b, the sum is 100
            // and the result is walked + 30. The first matching segment wins.
            if (std::abs(metres(a, p) + metres(p, b) - ab) < 1.0)
                return walked + metres(a, p);
            walked += ab;
        }
        return -1;
    }
    // A GET sent from another local address; answers the HTTP status (0 when none came).
    int getFrom(const QHostAddress& from, const QString& path)
    {
        QTcpSocket socket;
        // The bind fails if that loopback address cannot be used, and the 0 then fails the
        // caller's comparison with 200.
        if (!socket.bind(from))
            return 0;
        socket.connectToHost(QHostAddress::LocalHost, quint16(QUrl(server.baseUrl()).port()));
        if (!socket.waitForConnected(5000))
            return 0;
        // Connection: close makes the server end the stream after answering, so the read loop
        // stops once no more data arrives within five seconds.
        socket.write("GET /" + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        QByteArray answer;
        while (socket.waitForReadyRead(5000))
            answer += socket.readAll();
        answer += socket.readAll();
        // A status line such as "HTTP/1.1 200 OK" splits on spaces into three parts, and the code
        // is the second.
        const QList<QByteArray> statusLine = answer.left(answer.indexOf("\r\n")).split(' ');
        return statusLine.size() > 1 ? statusLine.at(1).toInt() : 0;
    }

    QJsonObject realtime(const QString& lid, const QString& sid, int num = 3)
    {
        // The two-argument arg fills %1 and %2, and the following arg(num) fills %3.
        return parse(server.get(QStringLiteral("bus/station/query?lid=%1&sid=%2&num=%3").arg(lid, sid).arg(num)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(server.isRunning());
        city = DemoCity::data();
        QVERIFY(!city.isEmpty());
        for (const QJsonValue& v : city.value("lines").toArray())
            lines.insert(v.toObject().value("uid").toString(), v.toObject());
        for (const QJsonValue& v : city.value("stations").toArray())
            stations.insert(v.toObject().value("uid").toString(), v.toObject());
        // Noon is left as the default for tests that do not set their own time.
        QVERIFY(server.setClock(12 * 3600));
    }

    // Each row gives a line's index in the city, a stop's index in that line's station list, and
    // how many buses to ask for.
    void realtimeAgreesWithCourse_data()
    {
        QTest::addColumn<int>("lineIndex");
        QTest::addColumn<int>("stop");
        QTest::addColumn<int>("num");
        QTest::newRow("straight line, middle stop") << 0 << 10 << 3;
        QTest::newRow("straight line, last stop") << 1 << 16 << 3;
        QTest::newRow("L-shaped line past its corner") << 12 << 14 << 3;
        QTest::newRow("U-shaped line near its end") << 19 << 23 << 5;
        QTest::newRow("one bus asked (alarm)") << 22 << 20 << 1;
        QTest::newRow("Z-shaped line, second stop") << 15 << 1 << 3;
    }
    void realtimeAgreesWithCourse()
    {
        QFETCH(int, lineIndex);
        QFETCH(int, stop);
        QFETCH(int, num);
        const QJsonObject l = line(lineIndex);
        const QJsonArray stops = l.value("stations").toArray();
        const QString sid = stops.at(stop).toString();
        const double stationAlong = along(l, stationPos(sid));
        // The station itself must lie on the course, or no distance along the course could be
        // checked.
        QVERIFY(stationAlong >= 0);

        // Several instants, so that buses are found at different places along the line.
        int checked = 0;
        // Ten instants from 08:00 to 08:27, three minutes apart.
        for (int minute = 0; minute < 30; minute += 3) {
            QVERIFY(server.setClock(8 * 3600 + minute * 60));
            const QJsonObject answer = realtime(l.value("uid").toString(), sid, num);
            QCOMPARE(answer.value("status").toInt(), 200);
            const QJsonObject first = answer.value("lines").toArray().at(0).toObject();
            QCOMPARE(first.value("uid").toString(), l.value("uid").toString());
            // rid is the uid of the paired line (its pairUid).
            QCOMPARE(first.value("rid").toString(), l.value("pairUid").toString());
            const QJsonArray list = first.value("list").toArray();
            QVERIFY(list.size() <= num);
            int previous = -1;
            for (const QJsonValue& v : list) {
                const QJsonObject bus = v.toObject();
                const QJsonArray lonlat = bus.value("lonlat").toArray();
                // lonlat is [longitude, latitude], the reverse of Pt.
                const Pt pos{ lonlat.at(1).toDouble(), lonlat.at(0).toDouble() };
                const double busAlong = along(l, pos);
                QVERIFY2(busAlong >= 0, "the bus is on its line's course");
                const int distance = bus.value("distance").toInt();
                // For example, a station 2400 m along the course and a bus at 1800 m give a
                // distance of 600, within 2 m.
                QVERIFY2(std::abs(distance - (stationAlong - busAlong)) <= 2.0, "distance runs along the course");
                // Strictly increasing, so two listed buses are never at the same distance.
                QVERIFY(distance > previous); // nearest first
                previous = distance;
                // Cost is in whole minutes: 600 m / 5.556 / 60 = 1.8, which rounds to 2. The 0.51
                // tolerance allows for that rounding.
                QVERIFY(std::abs(bus.value("cost").toInt() - distance / kSpeed / 60.0) <= 0.51);
                // Stations still ahead of the bus up to and including the one asked about.
                int ahead = 0;
                // Only stations more than 0.5 m past the bus count, so a bus standing at a station
                // does not count that station.
                for (int k = 0; k <= stop; ++k)
                    if (along(l, stationPos(stops.at(k).toString())) > busAlong + 0.5)
                        ++ahead;
                QCOMPARE(bus.value("num").toInt(), ahead);
                // scale: the fraction of the strip between the stop and the line's start.
                const double scale = bus.value("scale").toDouble();
                QVERIFY(scale > 0 && scale <= 1.0);
                // With stop 10 and 4 stations ahead, scale must lie in (0.3, 0.4]. The 1e-3 keeps
                // a scale of exactly 0.4 from being pushed to 5 by float error.
                QVERIFY2(std::ceil(scale * stop - 1e-3) == ahead, "scale puts the bus between the right stations");
                QVERIFY(!bus.value("busId").toString().isEmpty());
                ++checked;
            }
        }
        // Some instants may show no bus at all, so at least three buses across all instants are
        // required.
        QVERIFY2(checked >= 3, "enough buses were seen to check");
    }

    void busesMoveWithTheClock()
    {
        // Asking for 10 buses a minute later keeps the tracked bus in the list even if new buses
        // are now nearer.
        const QJsonObject l = line(2);
        const QString lid = l.value("uid").toString();
        const QString sid = l.value("stations").toArray().last().toString();
        QVERIFY(server.setClock(10 * 3600));
        const QJsonArray before = realtime(lid, sid).value("lines").toArray()[0].toObject().value("list").toArray();
        QVERIFY(!before.isEmpty());
        QVERIFY(server.setClock(10 * 3600 + 60));
        const QJsonArray after = realtime(lid, sid, 10).value("lines").toArray()[0].toObject().value("list").toArray();
        // The farthest bus is tracked because a nearer one might have passed the station within
        // the minute.
        const QJsonObject bus = before.last().toObject();
        bool found = false;
        for (const QJsonValue& v : after) {
            if (v.toObject().value("busId") != bus.value("busId"))
                continue;
            found = true;
            QVERIFY(
                std::abs(bus.value("distance").toInt() - v.toObject().value("distance").toInt() - 60 * kSpeed) <= 1.5);
            QVERIFY(v.toObject().value("lonlat") != bus.value("lonlat"));
        }
        QVERIFY2(found, "the same bus is still on its way a minute later");

        // A running clock moves them without being set again.
        QVERIFY(server.setClock(10 * 3600, 600));
        const auto buses
            = [&] { return realtime(lid, sid, 10).value("lines").toArray()[0].toObject().value("list").toArray(); };
        QTRY_VERIFY(buses() != before);
        QVERIFY(server.setClock(12 * 3600));
        // Times and speeds that would overflow the schedule are refused and change nothing.
        QVERIFY(!server.setClock(1e300));
        QVERIFY(!server.setClock(10 * 3600, 1e12));
        QVERIFY(!server.setClock(10 * 3600, -1));
        // Reading exactly 43200 shows the refused calls changed nothing, and also that the
        // single-argument call left the clock standing still.
        QCOMPARE(parse(server.get(QStringLiteral("devserver/clock"))).value("t").toDouble(), 12 * 3600.0);
    }

    void realtimeRefusals_data()
    {
        QTest::addColumn<QString>("query");
        const QJsonObject l = line(0);
        const QString lid = l.value("uid").toString();
        const QString otherStation = line(2).value("stations").toArray().at(1).toString();
        QTest::newRow("no station") << QStringLiteral("lid=%1&num=3").arg(lid);
        // A made-up line uid, paired with a station that does exist.
        QTest::newRow("unknown line") << QStringLiteral("lid=ffffffffffffffffffffffff&sid=%1&num=3").arg(otherStation);
        QTest::newRow("station not on the line") << QStringLiteral("lid=%1&sid=%2&num=3").arg(lid, otherStation);
    }
    void realtimeRefusals()
    {
        QFETCH(QString, query);
        int status = 0;
        const QJsonObject answer = parse(server.get(QStringLiteral("bus/station/query?") + query, &status));
        // Refusals still arrive with HTTP 200; the error is carried in the JSON status and reason.
        QCOMPARE(status, 200);
        QVERIFY(answer.contains("status"));
        QVERIFY(answer.value("status").toInt() != 200);
        QVERIFY(!answer.value("reason").toString().isEmpty());
    }

    void firstStationHasNoApproachingBus()
    {
        const QJsonObject l = line(4);
        const QJsonObject answer
            = realtime(l.value("uid").toString(), l.value("stations").toArray().first().toString());
        QCOMPARE(answer.value("status").toInt(), 200);
        // Noon is still set from initTestCase, yet the line's first station lists no approaching
        // bus.
        QVERIFY(answer.value("lines").toArray()[0].toObject().value("list").toArray().isEmpty());
    }

    void linesAtStationMatchRealtime()
    {
        // The busiest station: the one most lines stop at.
        QHash<QString, int> served;
        // Counts, for each station, how many lines list it. Ties go to whichever station the hash
        // iteration meets first.
        for (const QJsonObject& l : std::as_const(lines))
            for (const QJsonValue& s : l.value("stations").toArray())
                ++served[s.toString()];
        QString sid;
        for (auto it = served.cbegin(); it != served.cend(); ++it)
            if (sid.isEmpty() || it.value() > served.value(sid))
                sid = it.key();
        QVERIFY(served.value(sid) >= 4);

        QVERIFY(server.setClock(9 * 3600 + 17 * 60));
        const QJsonObject answer
            = parse(server.get(QStringLiteral("bus/station/pass?_en=1&pageNum=1&sid=%1&r=1").arg(sid)));
        QCOMPARE(answer.value("status").toInt(), 200);
        const QJsonArray rows = answer.value("rows").toArray();
        // Exactly one row for each line that lists this station.
        QCOMPARE(rows.size(), served.value(sid));
        for (const QJsonValue& v : rows) {
            const QJsonObject row = v.toObject();
            const QJsonObject l = lines.value(row.value("uid").toString());
            QCOMPARE(row.value("name").toString(), l.value("name").toString());
            QCOMPARE(row.value("rid").toString(), l.value("pairUid").toString());
            const QJsonArray list = realtime(l.value("uid").toString(), sid, 1)
                                        .value("lines")
                                        .toArray()[0]
                                        .toObject()
                                        .value("list")
                                        .toArray();
            const QJsonObject bus = row.value("bus").toObject();
            // Without an approaching bus, num is 0 and the detail shows the waiting text.
            // Otherwise the row repeats the nearest bus that realtime reports with num=1.
            if (list.isEmpty()) {
                QCOMPARE(bus.value("num").toInt(), 0);
                QCOMPARE(row.value("busDetail").toObject().value("numStr").toString(), QStringLiteral("待发车"));
            } else {
                QCOMPARE(bus.value("busId"), list[0].toObject().value("busId"));
                QCOMPARE(bus.value("distance"), list[0].toObject().value("distance"));
                QCOMPARE(bus.value("cost"), list[0].toObject().value("cost"));
                QCOMPARE(bus.value("num"), list[0].toObject().value("num"));
            }
        }
        QVERIFY(parse(server.get(
                          QStringLiteral("bus/station/pass?_en=1&pageNum=1&sid=00000000000000000000000000000000&r=1")))
                    .value("status")
                    .toInt()
            != 200);
    }

    void searches_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("expectSome");
        QTest::newRow("station by part of its name") << "bus/station" << QStringLiteral("市府路") << true;
        QTest::newRow("station by a whole name") << "bus/station" << QStringLiteral("北站") << true;
        QTest::newRow("line by number: both directions") << "bus/line" << QStringLiteral("113") << true;
        QTest::newRow("line by a terminal's name") << "bus/line" << QStringLiteral("南塔") << true;
        QTest::newRow("nothing found") << "bus/station" << QStringLiteral("火星") << false;
    }
    void searches()
    {
        QFETCH(QString, path);
        QFETCH(QString, keyword);
        QFETCH(bool, expectSome);
        int rows = 0;
        // The expected count is a plain substring match over the names of lines or stations, and
        // the server must return exactly that many rows.
        for (const QJsonObject& o : path == QLatin1String("bus/line") ? lines.values() : stations.values())
            rows += o.value("name").toString().contains(keyword);
        QCOMPARE(rows > 0, expectSome);
        const QJsonObject answer =
            parse(server.get(path + QStringLiteral("?q=") + QString::fromLatin1(QUrl::toPercentEncoding(keyword))));
        QCOMPARE(answer.value("status").toInt(), 200);
        const QJsonArray found = answer.value("rows").toArray();
        QCOMPARE(found.size(), rows);
        for (const QJsonValue& v : found) {
            const QJsonObject row = v.toObject();
            QVERIFY(row.value("name").toString().contains(keyword));
            if (path == QLatin1String("bus/line")) {
                QCOMPARE(
                    row.value("rid").toString(), lines.value(row.value("uid").toString()).value("pairUid").toString());
            } else {
                QVERIFY(stations.contains(row.value("uid").toString()));
                // Every line named under the station stops there.
                for (const QString& name : row.value("lineNames").toString().split(',')) {
                    bool stops = false;
                    for (const QJsonObject& l : std::as_const(lines))
                        stops |= l.value("name").toString().startsWith(name + '(')
                            && l.value("stations").toArray().contains(row.value("uid"));
                    QVERIFY2(stops, qPrintable(name));
                }
            }
        }
    }

    void nearbyStationsWithinRange()
    {
        const Pt centre{ 41.7301, 123.4702 };
        // mc takes longitude first, then latitude, each with six decimals.
        const QJsonObject answer = parse(server.get(QStringLiteral("bus/station/nearby?_en=1&mc=%1,%2&range=1200")
                                                        .arg(centre.lng, 0, 'f', 6)
                                                        .arg(centre.lat, 0, 'f', 6)));
        QCOMPARE(answer.value("status").toInt(), 200);
        const QJsonArray rows = answer.value("rows").toArray();
        int inRange = 0;
        for (const QJsonObject& s : std::as_const(stations))
            inRange += metres(centre, { s.value("lat").toDouble(), s.value("lng").toDouble() }) <= 1200;
        QCOMPARE(rows.size(), inRange);
        QVERIFY(inRange > 3);
        int previous = -1;
        for (const QJsonValue& v : rows) {
            const QJsonObject row = v.toObject();
            const int d = row.value("distance").toInt();
            // Ordered by distance; ties are allowed here, unlike the strictly increasing bus list.
            QVERIFY(d >= previous && d <= 1200);
            previous = d;
            QVERIFY(std::abs(d - metres(centre, stationPos(row.value("uid").toString()))) <= 1.0);
            QVERIFY(!row.value("lineNames").toString().isEmpty());
        }
    }

    void noticesAndTheirCheck()
    {
        const QJsonObject answer = parse(server.get(QStringLiteral("bus/notice?type=-1")));
        QCOMPARE(answer.value("status").toInt(), 200);
        const QJsonArray rows = answer.value("rows").toArray();
        QVERIFY(!rows.isEmpty());
        qint64 latest = 0;
        for (const QJsonValue& v : rows) {
            const QJsonObject row = v.toObject();
            latest = std::max(latest, qint64(row.value("pubTime").toDouble()));
            for (const char* key : { "id", "title", "url", "image", "summary" })
                QVERIFY2(!row.value(key).toString().isEmpty(), key);
            QVERIFY(row.value("head").isDouble() && row.value("hot").isDouble());
            int status = 0;
            // Each notice URL must be served by the dev server itself: its path without the
            // leading slash, plus its query.
            QVERIFY(!server
                         .get(QUrl(row.value("url").toString()).path().mid(1) + "?"
                                 + QUrl(row.value("url").toString()).query(),
                             &status)
                         .isEmpty());
            QCOMPARE(status, 200);
        }
        // The answer's timeStamp is the newest pubTime among the rows.
        QCOMPARE(qint64(answer.value("timeStamp").toDouble()), latest);

        auto hasNew = [this](const QString& time) {
            return parse(server.get(QStringLiteral("bus/notice/check?_en=1&time=") + time)).value("hasNew");
        };
        // Any time older than the newest notice reports news. Exactly the newest time reports
        // none, and one less reports news again.
        QCOMPARE(hasNew(QStringLiteral("0,0")), QJsonValue(true));
        QCOMPARE(hasNew(QStringLiteral("%1,%1").arg(latest)), QJsonValue(false));
        QCOMPARE(hasNew(QStringLiteral("%1,%1").arg(latest - 1)), QJsonValue(true));
    }

    // A line's summary counts its users, each client once however often it polls. The summary of
    // all lines counts the requests handled ("access") and the users ("active").
    void summaryCounts()
    {
        const QJsonObject l = line(6);
        const QString lid = l.value("uid").toString();
        const QString sid = l.value("stations").toArray().at(5).toString();
        const auto summary = [this](const QString& path) { return parse(server.get(path)); };
        const auto access = [&summary](const QString& path) { return summary(path).value("access").toInt(); };
        const QString forLine = QStringLiteral("bus/summary?lid=") + lid;
        const QString forAll = QStringLiteral("bus/summary");

        // The first poll makes this client a user of the line. Later polls from the same client do
        // not raise the line's count.
        realtime(lid, sid);
        const int before = access(forLine);
        QVERIFY(before >= 1);
        for (int i = 0; i < 3; ++i)
            realtime(lid, sid);
        QCOMPARE(access(forLine), before);
        QVERIFY(summary(forLine).value("active").toInt() >= 1);

        // Three polls and the summary itself are four more requests from the same user.
        const QJsonObject all = summary(forAll);
        // This test has already made eight requests: four polls, two line summaries, one line
        // summary for active, and this one.
        QVERIFY(all.value("access").toInt() >= 8);
        for (int i = 0; i < 3; ++i)
            realtime(lid, sid);
        const QJsonObject again = summary(forAll);
        QCOMPARE(again.value("access").toInt(), all.value("access").toInt() + 4);
        QCOMPARE(again.value("active").toInt(), all.value("active").toInt());

        // A second client (another loopback address) is a second user of the line and of all lines.
        QCOMPARE(getFrom(QHostAddress(QStringLiteral("127.0.0.2")),
                     QStringLiteral("bus/station/query?lid=%1&sid=%2&num=3").arg(lid, sid)),
            200);
        // The new client raises the line's user count by one.
        QCOMPARE(access(forLine), before + 1);
        const QJsonObject after = summary(forAll);
        QCOMPARE(after.value("active").toInt(), again.value("active").toInt() + 1);
        QCOMPARE(after.value("access").toInt(), again.value("access").toInt() + 3);
    }

    void feedbackForm()
    {
        int status = 0;
        // The '&' and '=' are percent-encoded, and the log must show the decoded text unchanged.
        const QByteArray form = "imei=" + QUrl::toPercentEncoding(QStringLiteral("abc123"))
            + "&content=" + QUrl::toPercentEncoding(QStringLiteral("车太挤 a&b=c"));
        QCOMPARE(parse(server.post(QStringLiteral("bus/feed"), form, "application/x-www-form-urlencoded", &status))
                     .value("status").toInt(), 200);
        QVERIFY(server.log().contains(QStringLiteral("feedback from abc123: 车太挤 a&b=c")));

        // Empty content is refused with a non-200 status and a reason.
        const QJsonObject refused = parse(
            server.post(QStringLiteral("bus/feed"), "imei=abc123&content=", "application/x-www-form-urlencoded"));
        QVERIFY(refused.value("status").toInt() != 200);
        QVERIFY(!refused.value("reason").toString().isEmpty());
    }

    void activation()
    {
        const QJsonObject answer = parse(server.get(QStringLiteral("bus/active?imei=abc&mac=&width=640&height=1136")));
        // Activation reports success under "code", not "status".
        QCOMPARE(answer.value("code").toInt(), 200);
        QVERIFY(!answer.value("guid").toString().isEmpty());
        QVERIFY(answer.value("banners").isArray());
    }

    void serviceHoursStopTheBuses()
    {
        // A separate server started with the option, so the shared server's clock and counts are
        // left untouched.
        DevServer hours({ QStringLiteral("--service-hours") });
        QVERIFY(hours.isRunning());
        const QJsonObject l = line(0);
        const QString sid = l.value("stations").toArray().at(8).toString();
        const QString query
            = QStringLiteral("bus/station/query?lid=%1&sid=%2&num=3").arg(l.value("uid").toString(), sid);
        const QString pass = QStringLiteral("bus/station/pass?_en=1&pageNum=1&sid=%1&r=1").arg(sid);

        QVERIFY(hours.setClock(3 * 3600)); // 03:00, every line has stopped
        QVERIFY(parse(hours.get(query)).value("lines").toArray()[0].toObject().value("list").toArray().isEmpty());
        // At that hour every row of the pass answer shows the three closed-service texts.
        for (const QJsonValue& v : parse(hours.get(pass)).value("rows").toArray()) {
            const QJsonObject detail = v.toObject().value("busDetail").toObject();
            QCOMPARE(detail.value("numStr").toString(), QStringLiteral("已收车"));
            QCOMPARE(detail.value("distanceStr").toString(), QStringLiteral("停止运行"));
            QCOMPARE(detail.value("costStr").toString(), QStringLiteral("明天再看"));
        }
        QVERIFY(hours.setClock(12 * 3600));
        // At noon the same query lists buses again.
        QVERIFY(!parse(hours.get(query)).value("lines").toArray()[0].toObject().value("list").toArray().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstBusData)
#include "tst_busdata.moc"
