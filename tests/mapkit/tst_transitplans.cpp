#include "platform/mapkit/MapCityData.h"
#include "platform/mapkit/MapTransitPlanner.h"

#include <QtTest>

// The planner's plans for a fixed set of trips, compared with those recorded in tests/data/city/plans-*.txt:
// over the demo city and over the demo city tiled 3 x 3 (tests/data/city/tiled-3x3.json, made by
// devserver/tools/make_tiled_city.py). Every plan with its total time and length, its rides (line, boarding
// and alighting stop, stops passed) and its order must be the same, ties included.
//
// VELTO_RECORD_PLANS=1 writes the files anew from the planner as it is (then commit them on purpose).
class TestTransitPlans : public QObject {
    Q_OBJECT

    struct Trip {
        QString from;
        QString to;
    };

    static MapPlanNode end(const MapCityData& city, const QString& name)
    {
        for (const auto& station : city.stations)
            if (station.name == name)
                return { station.pt, name, city.city };
        for (const auto& place : city.places)
            if (place.name == name)
                return { place.pt, name, city.city };
        return {};
    }

    // One line per plan: "total seconds, metres: line:board>alight/stops passed ..."; a plan of walking alone
    // has no rides.
    static QStringList describe(const MapTransitRouteResult& result)
    {
        QStringList plans;
        for (const auto& route : result.routes) {
            QString text = QStringLiteral("%1s %2m:").arg(route->duration.totalSeconds()).arg(route->distance);
            for (const auto& step : route->steps)
                if (step->vehicleInfo)
                    text += QStringLiteral(" %1:%2>%3/%4")
                                .arg(step->vehicleInfo->title, step->entrance->title, step->exit->title)
                                .arg(step->vehicleInfo->passStationNum);
            plans << text;
        }
        return plans;
    }

    // The trips recorded: a spread of station pairs across the city, neighbouring stations (short trips,
    // walks), and places (ends off the stations).
    static QList<Trip> tripsOver(const MapCityData& city)
    {
        QList<Trip> trips;
        const int stations = int(city.stations.size());
        const int across = stations > 500 ? 79 : 9;
        for (int i = 0; i < stations; i += across)
            for (int j = 4; j < stations; j += across + 4)
                if (i != j)
                    trips.append({ city.stations[i].name, city.stations[j].name });
        for (int i = 0; i + 1 < stations; i += across / 2 + 1)
            trips.append({ city.stations[i].name, city.stations[i + 1].name });
        const int places = int(city.places.size());
        for (int i = 0; i < places; i += places > 40 ? 5 : 1)
            trips.append({ city.places[i].name, city.places[(i * 7 + 3) % places].name });
        return trips;
    }

private Q_SLOTS:
    void samePlans_data()
    {
        QTest::addColumn<QString>("cityFile");
        QTest::addColumn<QString>("plansFile");
        QTest::newRow("demo city") << ":/city/shenyang.json" << VELTO_TEST_DATA "/city/plans-demo.txt";
        QTest::newRow("demo city tiled 3 x 3")
            << VELTO_TEST_DATA "/city/tiled-3x3.json" << VELTO_TEST_DATA "/city/plans-tiled-3x3.txt";
    }

    void samePlans()
    {
        QFETCH(QString, cityFile);
        QFETCH(QString, plansFile);
        QString error;
        const auto city = MapCityData::fromFile(cityFile, &error);
        QVERIFY2(city, qPrintable(error));
        const MapTransitPlanner planner(city);

        if (qEnvironmentVariableIsSet("VELTO_RECORD_PLANS")) {
            QFile out(plansFile);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QTextStream stream(&out);
            for (const Trip& trip : tripsOver(*city)) {
                stream << "> " << trip.from << " | " << trip.to << '\n';
                for (const QString& plan : describe(planner.plan(end(*city, trip.from), end(*city, trip.to))))
                    stream << "  " << plan << '\n';
            }
            QSKIP("plans recorded");
        }

        QFile in(plansFile);
        QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(plansFile));
        const QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        int trips = 0;
        int plans = 0;
        for (int at = 0; at < lines.size();) {
            const QStringList ends = lines[at].mid(2).split(QStringLiteral(" | "));
            QVERIFY2(lines[at].startsWith(QStringLiteral("> ")) && ends.size() == 2, qPrintable(lines[at]));
            QStringList expected;
            for (++at; at < lines.size() && lines[at].startsWith(QStringLiteral("  ")); ++at)
                expected << lines[at].mid(2);
            const MapPlanNode from = end(*city, ends[0]);
            const MapPlanNode to = end(*city, ends[1]);
            QVERIFY2(from.pt.latitude != 0 && to.pt.latitude != 0, qPrintable(ends.join(" | ")));
            const QStringList actual = describe(planner.plan(from, to));
            QVERIFY2(actual == expected,
                qPrintable(QStringLiteral("%1 to %2\nplanned:\n  %3\nrecorded:\n  %4")
                        .arg(ends[0], ends[1], actual.join("\n  "), expected.join("\n  "))));
            ++trips;
            plans += int(actual.size());
        }
        // The files hold a spread of trips, most of them planned.
        QVERIFY(trips > 100);
        QVERIFY(plans > trips);
    }
};

QTEST_GUILESS_MAIN(TestTransitPlans)
#include "tst_transitplans.moc"
