#include "TestHome.h"

#include "platform/mapkit/MapLocationService.h"
#include "platform/mapkit/MapManager.h"

#include <QFile>
#include <QNmeaPositionInfoSource>
#include <QtTest>

namespace {

class Listener : public MapLocationServiceDelegate {
public:
    QList<MapCoordinate> seen;
    MapUserLocationPtr last;
    void didUpdateUserLocation(const MapUserLocationPtr& location) override
    {
        seen.append(location->coordinate);
        last = location;
    }
};

QGeoPositionInfoSource* replay(const QString& path, QObject* parent)
{
    auto* file = new QFile(path);
    file->open(QIODevice::ReadOnly);
    auto* source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode, parent);
    file->setParent(source);
    source->setDevice(file);
    return source;
}

} // namespace

class TestLocationService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { MapLocationService::setSourceFactory(nullptr); }

    void replaysAnNmeaWalk()
    {
        TestHome home;
        MapLocationService::setSourceFactory(
            [](QObject* parent) { return replay(QStringLiteral(VELTO_TEST_DATA "/city/short.nmea"), parent); });
        MapLocationService service;
        Listener listener;
        service.setDelegate(&listener);
        QVERIFY(!service.userLocation()->hasFix());
        service.startUserLocationService();
        QTRY_COMPARE(listener.seen.size(), 4);
        QVERIFY(qAbs(listener.seen[0].latitude - (41 + 43.5 / 60)) < 1e-6);
        QVERIFY(qAbs(listener.seen[0].longitude - (123 + 28.6 / 60)) < 1e-6);
        QVERIFY(qAbs(listener.seen[3].latitude - (41 + 43.53 / 60)) < 1e-6);
        QCOMPARE(listener.last, service.userLocation()); // one object, updated in place
        QVERIFY(service.userLocation()->updating);
    }

    void stopEndsTheUpdates()
    {
        TestHome home;
        MapLocationService::setSourceFactory(
            [](QObject* parent) { return replay(QStringLiteral(VELTO_TEST_DATA "/city/short.nmea"), parent); });
        MapLocationService service;
        Listener listener;
        service.setDelegate(&listener);
        service.startUserLocationService();
        QTRY_VERIFY(!listener.seen.isEmpty());
        service.stopUserLocationService();
        const auto count = listener.seen.size();
        QTest::qWait(400);
        QCOMPARE(listener.seen.size(), count);
        QVERIFY(!service.userLocation()->updating);
    }

    void theDemoWalkStartsNearTheCentre()
    {
        TestHome home;
        MapLocationService service;
        Listener listener;
        service.setDelegate(&listener);
        service.startUserLocationService();
        QTRY_VERIFY(!listener.seen.isEmpty());
        // 200 m south of the default centre, on its street.
        QVERIFY(qAbs(listener.seen[0].latitude - (41.725297 - 0.2 / 111.32)) < 1e-4);
        QVERIFY(qAbs(listener.seen[0].longitude - 123.476675) < 1e-4);
    }

    void withoutASourceTheRiderStandsAtTheDefaultCentre_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::newRow("no source") << QByteArray("[location]\nsource=none\n");
        QTest::newRow("missing NMEA file") << QByteArray("[location]\nsource=/nonexistent/walk.nmea\n");
    }

    void withoutASourceTheRiderStandsAtTheDefaultCentre()
    {
        QFETCH(QByteArray, ini);
        TestHome home;
        home.writeConfig(ini + "[city]\ncenterLat=41.8\ncenterLng=123.4\n");
        MapLocationService service;
        Listener listener;
        service.setDelegate(&listener);
        service.startUserLocationService();
        QCOMPARE(listener.seen.size(), 0); // answered on the loop, not inside the start
        QTRY_COMPARE(listener.seen.size(), 1);
        QCOMPARE(listener.seen[0], (MapCoordinate { 41.8, 123.4 }));
        QTest::qWait(50);
        QCOMPARE(listener.seen.size(), 1);
    }

    void accessKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("24 letters and digits") << "V7rQ2mK9xT4bN8pL3wZ6cH1d" << true;
        QTest::newRow("23") << "V7rQ2mK9xT4bN8pL3wZ6cH1" << false;
        QTest::newRow("25") << "V7rQ2mK9xT4bN8pL3wZ6cH1dd" << false;
        QTest::newRow("a hyphen") << "V7rQ2mK9xT4b-8pL3wZ6cH1d" << false;
        QTest::newRow("non-ASCII letter") << "V7rQ2mK9xT4bN8pL3wZ6cH1é" << false;
        QTest::newRow("empty") << "" << false;
    }

    void accessKey()
    {
        QFETCH(QString, key);
        QFETCH(bool, accepted);
        MapManager manager;
        QCOMPARE(manager.start(key), accepted);
        QCOMPARE(manager.isStarted(), accepted);
    }
};

QTEST_GUILESS_MAIN(TestLocationService)
#include "tst_locationservice.moc"
