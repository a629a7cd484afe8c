/*
 * Tests the map view and its geometry helpers. It covers the round trip between coordinates and
 * world map points, fitting a region to the view's proportions, and immediate and animated region
 * changes. It also covers gestures reported to a delegate, wheel zoom, the scale bar, and
 * annotation and overlay bookkeeping. A Recorder delegate logs each reported gesture as a short
 * tag together with its coordinate. The send helper delivers raw mouse events so the order and
 * timing of press, move and release can be controlled.
 */
#include "platform/mapkit/MapCityData.h"
#include "platform/mapkit/MapGeometry.h"
#include "platform/mapkit/MapPolyline.h"
#include "platform/mapkit/MapPolylineView.h"
#include "platform/mapkit/MapView.h"

#include <QtTest>

// Lets MapCoordinateRegion serve as a column type in the data-driven regionFitting test.
Q_DECLARE_METATYPE(MapCoordinateRegion)

namespace {

// Records what the map view reports.
class Recorder : public MapViewDelegate {
public:
    QStringList events;
    MapCoordinate last;

    void onClickedMapPoi(MapView*, const MapPoi& poi) override { events << "poi:" + poi.text; last = poi.pt; }
    void onClickedMapBlank(MapView*, const MapCoordinate& at) override { events << "blank"; last = at; }
    void onDoubleClick(MapView*, const MapCoordinate& at) override { events << "double"; last = at; }
    void onLongClick(MapView*, const MapCoordinate& at) override { events << "long"; last = at; }
};

// Sends a synthetic mouse event straight to the widget; the causing button is always left, while
// buttons is the held state, NoButton on release.
void send(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestMapView : public QObject {
    Q_OBJECT

    std::shared_ptr<const MapCityData> city;

private Q_SLOTS:
    void initTestCase()
    {
        city = MapCityData::fromFile(QStringLiteral(VELTO_TEST_DATA "/city/grid.json"));
        QVERIFY(city);
    }

    void mapPointRoundTrip_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::newRow("demo centre") << 41.725297 << 123.476675;
        // Rows cover the demo centre, the origin, negative latitude and longitude, and a point
        // near 180 degrees east at high latitude.
        QTest::newRow("origin") << 0.0 << 0.0;
        QTest::newRow("south-west") << -33.86 << -70.65;
        QTest::newRow("far north") << 80.0 << 179.9;
    }

    void mapPointRoundTrip()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        const MapPoint point = MapGeometry::mapPointForCoordinate({ latitude, longitude });
        const MapCoordinate back = MapGeometry::coordinateForMapPoint(point);
        // A tolerance of 1e-9 degrees is about a tenth of a millimetre of latitude on the ground.
        QVERIFY(qAbs(back.latitude - latitude) < 1e-9);
        QVERIFY(qAbs(back.longitude - longitude) < 1e-9);
        // North is up: a point a little further north has a smaller y.
        QVERIFY(MapGeometry::mapPointForCoordinate({ latitude + 0.001, longitude }).y < point.y);
    }

    void mapPointScale()
    {
        const MapPoint origin = MapGeometry::mapPointForCoordinate({ 0, 0 });
        // Coordinate 0, 0 maps to the middle of the square world.
        QCOMPARE(origin.x, MapGeometry::worldSize / 2);
        QCOMPARE(origin.y, MapGeometry::worldSize / 2);
        // One kilometre north of the demo centre, in map points, times metres per map point.
        const MapCoordinate a { 41.725297, 123.476675 };
        // One degree of latitude spans about 111.32 km, so 1 / 111.32 degrees is about one
        // kilometre.
        const MapCoordinate b { 41.725297 + 1 / 111.32, 123.476675 };
        const double points = MapGeometry::mapPointForCoordinate(a).y - MapGeometry::mapPointForCoordinate(b).y;
        // Both the projection's local scale and the direct distance must agree with 1000 m to
        // within 2 m.
        QVERIFY(qAbs(points * MapGeometry::metersPerMapPoint(a.latitude) - 1000) < 2);
        QVERIFY(qAbs(MapGeometry::metersBetween(a, b) - 1000) < 2);
    }

    void regionFitting_data()
    {
        QTest::addColumn<MapCoordinateRegion>("wanted");
        QTest::newRow("wider than the view") << MapCoordinateRegion { { 41.72, 123.47 }, { 0.01, 0.08 } };
        QTest::newRow("taller than the view") << MapCoordinateRegion { { 41.72, 123.47 }, { 0.09, 0.01 } };
        QTest::newRow("square") << MapCoordinateRegion { { 41.70, 123.40 }, { 0.03, 0.03 } };
    }

    void regionFitting()
    {
        QFETCH(MapCoordinateRegion, wanted);
        MapView map(QRect(0, 0, 320, 480));
        map.setCityData(city);

        // The fitted region has the view's proportions and holds the wanted one.
        const MapCoordinateRegion fits = map.regionThatFits(wanted);
        const MapPoint topLeft
            = MapGeometry::mapPointForCoordinate({ fits.center.latitude + fits.span.latitudeDelta / 2,
                fits.center.longitude - fits.span.longitudeDelta / 2 });
        const MapPoint bottomRight
            = MapGeometry::mapPointForCoordinate({ fits.center.latitude - fits.span.latitudeDelta / 2,
                fits.center.longitude + fits.span.longitudeDelta / 2 });
        // Width over height of the fitted region in map points must equal 320 / 480 ≈ 0.667 within
        // 0.01.
        QVERIFY(qAbs((bottomRight.x - topLeft.x) / (bottomRight.y - topLeft.y) - 320.0 / 480.0) < 0.01);
        // Allowing 0.1% rounding, the fitted region may grow but never shrink either span. At
        // least one span keeps the wanted size, which makes it the smallest fitting region.
        QVERIFY(fits.span.latitudeDelta >= wanted.span.latitudeDelta * 0.999);
        QVERIFY(fits.span.longitudeDelta >= wanted.span.longitudeDelta * 0.999);
        QVERIFY(fits.span.latitudeDelta <= wanted.span.latitudeDelta * 1.001
            || fits.span.longitudeDelta <= wanted.span.longitudeDelta * 1.001);

        // Setting it shows that region: same centre, same spans.
        map.setRegion(fits, false);
        const MapCoordinateRegion shown = map.region();
        QVERIFY(qAbs(shown.center.latitude - wanted.center.latitude) < 1e-7);
        QVERIFY(qAbs(shown.center.longitude - wanted.center.longitude) < 1e-7);
        // Spans are compared as ratios because their sizes differ from row to row.
        QVERIFY(qAbs(shown.span.latitudeDelta / fits.span.latitudeDelta - 1) < 0.01);
        QVERIFY(qAbs(shown.span.longitudeDelta / fits.span.longitudeDelta - 1) < 0.01);
    }

    void regionAnimatesThere()
    {
        MapView map(QRect(0, 0, 320, 480));
        map.setCityData(city);
        map.setZoomLevel(12);
        const MapCoordinateRegion wanted { { 41.70, 123.42 }, { 0.02, 0.02 } };
        map.setRegion(map.regionThatFits(wanted), true);
        // An animated change leaves the zoom at 12 right after the call; QTRY_VERIFY then waits
        // for the centre to arrive and the zoom to pass 14.
        QVERIFY(qAbs(map.zoomLevel() - 12) < 0.01); // not there at once
        QTRY_VERIFY(qAbs(map.region().center.latitude - 41.70) < 1e-7 && map.zoomLevel() > 14);
        QVERIFY(map.region().span.longitudeDelta >= 0.0199);
    }

    void singlePointRegionZoomsAllTheWayIn()
    {
        MapView map(QRect(0, 0, 320, 480));
        map.setRegion({ { 41.7, 123.4 }, { 0, 0 } });
        // A zero span gives nothing to fit, so the zoom ends at maxZoomLevel.
        QCOMPARE(map.zoomLevel(), MapView::maxZoomLevel);
    }

    void taps()
    {
        MapView map(QRect(0, 0, 320, 480));
        map.setCityData(city);
        Recorder recorder;
        map.setDelegate(&recorder);
        map.setCenterCoordinate(city->stations[0].pt); // 西门 in the middle
        map.setZoomLevel(16);
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        const QPointF station = map.convertCoordinate(city->stations[0].pt);
        // An offset of 60 by 80 pixels at zoom 16 is expected to land clear of any station.
        const QPointF blank = station + QPointF(60, 80);

        QTest::mouseClick(&map, Qt::LeftButton, {}, station.toPoint());
        QCOMPARE(recorder.events, QStringList { "poi:西门" });

        recorder.events.clear();
        QTest::mouseClick(&map, Qt::LeftButton, {}, blank.toPoint());
        QCOMPARE(recorder.events, QStringList { "blank" });
        // The blank tap reports the coordinate under the tapped pixel, to within a metre.
        QVERIFY(MapGeometry::metersBetween(recorder.last, map.convertPoint(blank)) < 1);

        recorder.events.clear();
        send(&map, QEvent::MouseButtonPress, blank, Qt::LeftButton);
        // Holding the press for 700 ms makes it a long press: only long is reported, with no blank
        // tap on release.
        QTest::qWait(700);
        send(&map, QEvent::MouseButtonRelease, blank, Qt::NoButton);
        QCOMPARE(recorder.events, QStringList { "long" });

        recorder.events.clear();
        const double zoom = map.zoomLevel();
        send(&map, QEvent::MouseButtonPress, blank, Qt::LeftButton);
        send(&map, QEvent::MouseButtonRelease, blank, Qt::NoButton);
        // A double click arrives as press, release, double-click, release. The first release
        // reports blank, and the double click zooms in by exactly one level, which QTRY_COMPARE
        // waits for.
        send(&map, QEvent::MouseButtonDblClick, blank, Qt::LeftButton);
        send(&map, QEvent::MouseButtonRelease, blank, Qt::NoButton);
        QCOMPARE(recorder.events, (QStringList { "blank", "double" }));
        QTRY_COMPARE(map.zoomLevel(), zoom + 1);

        // A drag pans and is no tap.
        recorder.events.clear();
        const MapCoordinate before = map.centerCoordinate();
        // A 60 px horizontal drag in two moves; no tap, long press or double click may be
        // reported.
        send(&map, QEvent::MouseButtonPress, QPointF(100, 100), Qt::LeftButton);
        send(&map, QEvent::MouseMove, QPointF(120, 100), Qt::LeftButton);
        send(&map, QEvent::MouseMove, QPointF(160, 100), Qt::LeftButton);
        send(&map, QEvent::MouseButtonRelease, QPointF(160, 100), Qt::NoButton);
        QVERIFY(recorder.events.isEmpty());
        QVERIFY(map.centerCoordinate().longitude < before.longitude); // dragged east: the map moves west
        QVERIFY(qAbs(map.centerCoordinate().latitude - before.latitude) < 1e-9);

        // A tap on a marker opens its callout and reports nothing.
        auto marker = std::make_shared<MapPointAnnotation>();
        marker->coordinate = map.convertPoint(QPointF(200, 300));
        marker->title = "终点";
        map.addAnnotation(marker);
        // The tap lands 10 px above the marker's coordinate, on the drawn marker, so it selects
        // the marker instead of reaching the delegate.
        QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(200, 290));
        QCOMPARE(map.selectedAnnotation(), marker);
        QVERIFY(recorder.events.isEmpty());
        // A tap elsewhere clears the selection.
        QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(40, 60));
        QVERIFY(!map.selectedAnnotation());
    }

    void wheelZoomsAroundTheCursor()
    {
        MapView map(QRect(0, 0, 320, 480));
        map.setCityData(city);
        map.setZoomLevel(15);
        const QPointF cursor(60, 90);
        const MapCoordinate under = map.convertPoint(cursor);
        // An angle delta of 240 is two standard wheel notches of 120, and it raises the zoom by
        // exactly one level, from 15 to 16.
        QWheelEvent wheel(cursor, map.mapToGlobal(cursor), {}, QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(&map, &wheel);
        QCOMPARE(map.zoomLevel(), 16.0);
        // The coordinate under the cursor must stay within half a metre, so the zoom pivots on the
        // cursor, not on the centre.
        QVERIFY(MapGeometry::metersBetween(map.convertPoint(cursor), under) < 0.5);
    }

    void scaleBarFitsAndRounds()
    {
        MapView map(QRect(0, 0, 320, 480));
        map.setCenterCoordinate({ 41.725297, 123.476675 });
        map.setZoomLevel(16);
        const auto [meters, pixels] = map.scaleBar();
        // At about 1.8 m per pixel, 100 m spans about 55 px, inside the accepted range of 40 to 90
        // px.
        QCOMPARE(meters, 100); // about 1.8 m per pixel at zoom 16 here
        QVERIFY(pixels > 40 && pixels <= 90);
    }

    void reusedViewsAndRemoval()
    {
        MapView map(QRect(0, 0, 320, 480));
        auto first = std::make_shared<MapPointAnnotation>();
        map.addAnnotation(first);
        // Adding the same annotation twice keeps a single entry.
        map.addAnnotation(first);
        QCOMPARE(map.annotations().size(), 1);
        // Nothing has been queued for reuse yet, so dequeuing finds no view.
        QVERIFY(!map.dequeueReusableAnnotationViewWithIdentifier("pin"));

        // Without a delegate there is no view (the plain pin is drawn).
        QVERIFY(!map.viewForAnnotation(first));
        map.removeAnnotation(first);
        QVERIFY(map.annotations().isEmpty());

        // A null pointer with zero points gives an empty polyline.
        auto line = MapPolyline::polylineWithPoints(nullptr, 0);
        QCOMPARE(line->pointCount(), 0);
        const MapPoint points[] = { { 10, 40 }, { 30, 20 }, { 20, 50 } };
        line = MapPolyline::polylineWithPoints(points, 3);
        // The bounding rectangle spans the minimum to maximum of x (10 to 30) and y (20 to 50),
        // whatever the point order.
        QCOMPARE(line->boundingMapRect(), QRectF(QPointF(10, 20), QPointF(30, 50)));
        map.addOverlay(line);
        // Removing by list clears the overlay again.
        map.removeOverlays({ line });
        QVERIFY(map.overlays().isEmpty());
    }
};

QTEST_MAIN(TestMapView)
#include "tst_mapview.moc"
