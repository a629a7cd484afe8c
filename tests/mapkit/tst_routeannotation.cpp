/*
 * Checks how route markers on the bus screens get their map views: a table from marker type to
 * reuse identifier, image and vertical offset; no view for types outside that table or for plain
 * annotations; reuse of views through the map's delegate; rotation of a marker's image by its
 * degree; and the style of route polylines. MarkerTable passes the map view's requests to
 * RouteAnnotationViews, so tests that add annotations to a MapView get the same views the map
 * screen shows. The last test plans a two-ride trip over the shared city data, draws it with its
 * markers and a user location, saves a screenshot and checks its pixels.
 */
#include "platform/mapkit/MapCityData.h"
#include "platform/mapkit/MapPolyline.h"
#include "platform/mapkit/MapPolylineView.h"
#include "platform/mapkit/MapTransitPlanner.h"
#include "platform/mapkit/MapView.h"
#include "screens/bus/RouteAnnotation.h"
#include "screens/bus/RouteAnnotationViews.h"

#include <QtTest>

#include <limits>

namespace {

// Answers the map view as the map screen does.
class MarkerTable : public MapViewDelegate {
public:
    // Returns whatever the route factory gives, including a null pointer for annotations outside
    // its table, which noViewOutsideTheTable and riderPositionAndPlainMarkersKeepTheKitsView
    // check.
    MapAnnotationViewPtr viewForAnnotation(MapView* map, const MapPointAnnotationPtr& annotation) override
    {
        return RouteAnnotationViews::getRouteAnnotationView(map, annotation);
    }
    // Returns a styled polyline view for polylines and a null pointer for other overlays, as
    // polylineStyle checks.
    MapOverlayViewPtr viewForOverlay(MapView* map, const MapOverlayPtr& overlay) override
    {
        return RouteAnnotationViews::viewForOverlay(map, overlay);
    }
};

// Builds a route marker of a raw type. The coordinate and title default to empty, which is enough
// for the table tests because they look only at the type.
RouteAnnotationPtr marker(int type, const MapCoordinate& at = {}, const QString& title = QString())
{
    auto annotation = std::make_shared<RouteAnnotation>();
    annotation->setType(type);
    annotation->coordinate = at;
    annotation->title = title;
    return annotation;
}

} // namespace

class TestRouteAnnotation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One row for each marker type from 0 to 10. Each row gives the identifier the view is reused
    // under, the image resource it shows, and whether it stands on its point (its bottom edge at
    // the coordinate) rather than being centred on it. Types 0 to 5 load from the map bundle;
    // types 6 to 10 load from the app's own images.
    void markerTable_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("imagePath");
        QTest::addColumn<bool>("standsOnPoint");

        const QString bundle = ":/mapapi.bundle/images/";
        QTest::newRow("0 start") << 0 << "start_node" << bundle + "icon_nav_start.png" << true;
        QTest::newRow("1 end") << 1 << "end_node" << bundle + "icon_nav_end.png" << true;
        QTest::newRow("2 bus or walk entrance") << 2 << "bus_node" << bundle + "icon_nav_bus.png" << false;
        QTest::newRow("3 rail entrance") << 3 << "rail_node" << bundle + "icon_nav_rail.png" << false;
        QTest::newRow("4 direction") << 4 << "route_node" << bundle + "icon_direction.png" << false;
        QTest::newRow("5 waypoint") << 5 << "waypoint_node" << bundle + "icon_nav_waypoint.png" << false;
        QTest::newRow("6 station") << 6 << "bus_station" << ":/images/icon_station.png" << false;
        QTest::newRow("7 selected station") << 7 << "ic_mystation" << ":/images/ic_mystation.png" << false;
        QTest::newRow("8 first bus") << 8 << "first_bus" << ":/images/first_bus.png" << true;
        QTest::newRow("9 second bus") << 9 << "second_bus" << ":/images/second_bus.png" << true;
        QTest::newRow("10 third bus") << 10 << "third_bus" << ":/images/third_bus.png" << true;
    }

    void markerTable()
    {
        QFETCH(int, type);
        QFETCH(QString, identifier);
        QFETCH(QString, imagePath);
        QFETCH(bool, standsOnPoint);
        MapView map(QRect(0, 0, 320, 480));
        const auto annotation = marker(type);
        const auto view = RouteAnnotationViews::getRouteAnnotationView(&map, annotation);
        QVERIFY(view);
        QCOMPARE(view->reuseIdentifier, identifier);
        QCOMPARE(view->annotation, annotation);
        QVERIFY(view->canShowCallout);
        // The expected size comes from loading the same resource, so a null image here means the
        // row's path is wrong, not that the view is wrong.
        const QImage expected(imagePath);
        QVERIFY2(!expected.isNull(), qPrintable(imagePath));
        QCOMPARE(view->image.size(), expected.size());
        // Markers that stand on their point move up by half their height. For example, a 40 px
        // tall image gets offset (0, -20), which puts its bottom edge on the coordinate. The other
        // markers keep a zero offset.
        QCOMPARE(view->centerOffset, standsOnPoint ? QPointF(0, -expected.height() / 2.0) : QPointF(0, 0));
    }

    // Types just past each end of the table must get no view.
    void noViewOutsideTheTable_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("11") << 11;
        QTest::newRow("-1") << -1;
    }

    void noViewOutsideTheTable()
    {
        QFETCH(int, type);
        MapView map(QRect(0, 0, 320, 480));
        QVERIFY(!RouteAnnotationViews::getRouteAnnotationView(&map, marker(type)));
    }

    void riderPositionAndPlainMarkersKeepTheKitsView()
    {
        MapView map(QRect(0, 0, 320, 480));
        // A plain MapPointAnnotation, not a RouteAnnotation, gets no view from the route factory.
        QVERIFY(!RouteAnnotationViews::getRouteAnnotationView(&map, std::make_shared<MapPointAnnotation>()));
    }

    void reusedViewKeepsItsImageAndOffset()
    {
        MapView map(QRect(0, 0, 320, 480));
        MarkerTable table;
        map.setDelegate(&table);
        const auto first = marker(RouteAnnotation::FirstBus);
        map.addAnnotation(first);
        const auto view = map.viewForAnnotation(first);
        QVERIFY(view);
        // This offset is set after creation so the checks below can tell a reused view from a new
        // one, because a new view would carry the table's offset again.
        view->centerOffset = QPointF(3, -4); // whatever it was made with stays
        map.removeAnnotation(first);

        const auto next = marker(RouteAnnotation::FirstBus);
        map.addAnnotation(next);
        const auto reused = map.viewForAnnotation(next);
        // The same object comes back for the next FirstBus marker. It is now bound to the new
        // annotation, and its offset is not reset.
        QCOMPARE(reused, view);
        QCOMPARE(reused->annotation, MapPointAnnotationPtr(next));
        QCOMPARE(reused->centerOffset, QPointF(3, -4));

        // Another type does not take it.
        const auto second = marker(RouteAnnotation::SecondBus);
        map.addAnnotation(second);
        // SecondBus has its own reuse identifier, so the freed FirstBus view is not handed to it.
        QVERIFY(map.viewForAnnotation(second) != view);
    }

    void rotatedMarkersTurnWithTheirDegree()
    {
        MapView map(QRect(0, 0, 320, 480));
        const auto direction = marker(RouteAnnotation::Direction);
        const auto upright = RouteAnnotationViews::getRouteAnnotationView(&map, direction);
        const QImage source(":/mapapi.bundle/images/icon_direction.png");
        QCOMPARE(upright->image.size(), source.size());
        // Both images are converted to one format, so only their pixels are compared and not how
        // they are stored.
        QCOMPARE(upright->image.convertToFormat(QImage::Format_ARGB32), source.convertToFormat(QImage::Format_ARGB32));
        direction->setDegree(90);
        const auto turned = RouteAnnotationViews::getRouteAnnotationView(&map, direction);
        // After setDegree(90), a new request produces a turned image rather than the bundle icon.
        QVERIFY(turned->image != upright->image);
    }

    // Each row gives a pixel that must be red and a pixel that must be clear after turning an
    // image whose top-left quarter is red. Positive degrees turn the image clockwise.
    void rotation_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<QPoint>("red");
        QTest::addColumn<QPoint>("clear");
        QTest::newRow("0: upright copy") << 0.0 << QPoint(0, 0) << QPoint(7, 0);
        // Turning 90 degrees clockwise moves the top-left quarter to the top right, so (7, 0)
        // becomes red and (0, 0) becomes clear. Turning 180 degrees sends it to the bottom right,
        // and turning -90 degrees sends it to the bottom left.
        QTest::newRow("90: clockwise") << 90.0 << QPoint(7, 0) << QPoint(0, 0);
        QTest::newRow("180") << 180.0 << QPoint(7, 7) << QPoint(0, 0);
        QTest::newRow("-90: anticlockwise") << -90.0 << QPoint(0, 7) << QPoint(0, 0);
    }

    void rotation()
    {
        QFETCH(double, degrees);
        QFETCH(QPoint, red);
        QFETCH(QPoint, clear);
        // 8 x 8 with its top-left quarter red; a device pixel ratio of 2 (8 x 8 pixels, 4 x 4 points).
        QImage source(8, 8, QImage::Format_ARGB32);
        source.fill(Qt::transparent);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                source.setPixelColor(x, y, Qt::red);
        // A device pixel ratio of 2 makes the size check below show that the result keeps the 8 x
        // 8 pixel size, not the 4 x 4 point size, and that the returned image has a ratio of 1.
        source.setDevicePixelRatio(2);
        const QImage turned = RouteAnnotationViews::imageRotatedByDegrees(source, degrees);
        QCOMPARE(turned.size(), QSize(8, 8));
        QCOMPARE(turned.devicePixelRatio(), 1.0);
        QCOMPARE(turned.pixelColor(red).red(), 255);
        QCOMPARE(turned.pixelColor(red).alpha(), 255);
        QCOMPARE(turned.pixelColor(clear).alpha(), 0);
    }

    void bundlePath()
    {
        QCOMPARE(RouteAnnotationViews::getMyBundlePath1("images/icon_nav_end.png"),
            QStringLiteral(":/mapapi.bundle/images/icon_nav_end.png"));
        // A null path yields a null string, not the bare bundle prefix.
        QVERIFY(RouteAnnotationViews::getMyBundlePath1(QString()).isNull());
    }

    void polylineStyle()
    {
        MapView map(QRect(0, 0, 320, 480));
        const MapPoint points[] = { { 0, 0 }, { 10, 10 } };
        const auto view = std::dynamic_pointer_cast<MapPolylineView>(
            RouteAnnotationViews::viewForOverlay(&map, MapPolyline::polylineWithPoints(points, 2)));
        QVERIFY(view);
        // The fill is opaque cyan and the stroke is blue at 70% alpha, six units wide. The
        // screenshot test below counts this cyan.
        QCOMPARE(view->fillColor, QColor::fromRgbF(0, 1, 1, 1));
        QCOMPARE(view->strokeColor, QColor::fromRgbF(0, 0, 1, 0.7));
        QCOMPARE(view->lineWidth, 6.0);
        // A bare MapOverlay is not a polyline, so it gets no view.
        QVERIFY(!RouteAnnotationViews::viewForOverlay(&map, std::make_shared<MapOverlay>()));
    }

    // One transit route of the demo city drawn as the map screen draws it, written under the build
    // folder for people to look at; the test checks that the route and its markers are on it.
    void renderRoute()
    {
        const auto city = MapCityData::shared();
        QVERIFY(city);
        // A trip between two named places whose best plan rides two lines: walks, two rides, markers.
        MapTransitPlanner planner(city);
        MapTransitRouteLinePtr route;
        // Tries every ordered pair of named places and keeps the first pair whose best plan has
        // exactly two rides and at least four steps. After a match is found, later pairs are still
        // planned but not kept.
        for (const auto& from : city->places) {
            for (const auto& to : city->places) {
                const auto routes = planner.plan({ from.pt, from.name, "沈阳" }, { to.pt, to.name, "沈阳" }).routes;
                int rides = 0;
                // routes.value(0) is null when a pair has no plan; an empty step list is then
                // iterated instead of calling first() on an empty list.
                for (const auto& step : routes.value(0) ? routes.first()->steps : QList<MapTransitStepPtr>())
                    rides += step->vehicleInfo ? 1 : 0;
                if (rides == 2 && routes.first()->steps.size() >= 4 && !route)
                    route = routes.first();
            }
        }
        QVERIFY(route);

        MapView map(QRect(0, 0, 320, 568));
        MarkerTable table;
        map.setDelegate(&table);
        map.setShowsUserLocation(true);
        MapUserLocation user;
        // Places the rider 0.002 degrees of latitude and 0.003 degrees of longitude from the
        // start, with a 60 m accuracy circle, so the user location is drawn near the route.
        user.coordinate = { route->starting->location.latitude + 0.002, route->starting->location.longitude + 0.003 };
        user.horizontalAccuracy = 60;
        map.updateLocationData(user);

        // The start marker is added first. Then each step after the first adds a marker at its
        // entrance, a rail marker for subway steps and a bus marker for other steps. The whole
        // course is joined into one polyline.
        map.addAnnotation(marker(RouteAnnotation::Start, route->starting->location, route->steps.first()->instruction));
        QList<MapPoint> course;
        for (int k = 0; k < route->steps.size(); ++k) {
            const auto& step = route->steps[k];
            if (k > 0)
                map.addAnnotation(marker(step->stepType == MapTransitStep::Subway ? RouteAnnotation::RailNode
                                                                                   : RouteAnnotation::BusNode,
                    step->entrance->location, step->instruction));
            course += step->points;
        }
        const auto end = marker(RouteAnnotation::End, route->terminal->location);
        map.addAnnotation(end);
        map.addOverlay(MapPolyline::polylineWithPoints(course.constData(), course.size()));

        // Finds the bounding box of the course in coordinates. Its centre becomes the centre of
        // the region.
        double minLat = std::numeric_limits<float>::max(), minLng = minLat, maxLat = 0, maxLng = 0;
        for (const MapPoint& point : std::as_const(course)) {
            const MapCoordinate c = MapGeometry::coordinateForMapPoint(point);
            minLat = std::min(minLat, c.latitude);
            maxLat = std::max(maxLat, c.latitude);
            minLng = std::min(minLng, c.longitude);
            maxLng = std::max(maxLng, c.longitude);
        }
        const MapCoordinate middle { (minLat + maxLat) / 2, (minLng + maxLng) / 2 };
        // The whole course with a margin (twice the half extent: the region's span is its full size).
        const double span = 2 * std::max(maxLat - middle.latitude, maxLng - middle.longitude) + 0.01;
        map.setRegion(map.regionThatFits({ middle, { span, span } }), false);
        map.selectAnnotation(map.annotations().at(1)); // the first boarding stop's callout

        // Converting to RGB32 lets every pixel be read in one opaque format.
        const QImage shot = map.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QDir().mkpath(VELTO_BINARY_DIR "/screens");
        QVERIFY(shot.save(VELTO_BINARY_DIR "/screens/mapview_route.png"));

        // The route's core colour runs along its course, and the end marker's red stands above its point.
        int cyan = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // Counts strongly cyan pixels (low red, high green and blue), which match the
                // polyline's fill. More than 300 of them means a drawn stretch of route, not a few
                // stray pixels.
                if (c.red() < 60 && c.green() > 200 && c.blue() > 200)
                    ++cyan;
            }
        QVERIFY2(cyan > 300, qPrintable(QString::number(cyan)));
        const QPointF endAt = map.convertCoordinate(route->terminal->location);
        // Samples 8 px left of and 20 px above the end point's screen position. That spot is
        // inside a pin that stands on its point, so red there shows the pin is drawn upward from
        // its coordinate.
        const QColor pin = shot.pixelColor(endAt.toPoint() + QPoint(-8, -20));
        QVERIFY2(pin.red() > 180 && pin.green() < 120, qPrintable(pin.name()));
    }
};

// The full application form is used because this test builds map views and grabs them as images.
// The planner test below uses the GUI-less form.
QTEST_MAIN(TestRouteAnnotation)
#include "tst_routeannotation.moc"
