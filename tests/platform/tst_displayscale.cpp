#include "RootHarness.h"

#include "app/ViewController.h"
#include "app/BaseViewController.h"
#include "config/AppConfig.h"
#include "platform/kit/DisplayScale.h"
#include "platform/kit/KitWindow.h"

#include <QApplication>
#include <QFile>
#include <QtTest>

// Runs as the application does with "display/scale=2" in velto.ini: the setting, fitted to the
// screen, is handed to Qt before the application object exists (see main below).
class TestDisplayScale : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void settingIsRead_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<double>("scale");
        QTest::newRow("absent") << QByteArray() << 1.0;
        QTest::newRow("two") << QByteArray("[display]\nscale=2\n") << 2.0;
        QTest::newRow("one and a half") << QByteArray("[display]\nscale=1.5\n") << 1.5;
        QTest::newRow("not a number") << QByteArray("[display]\nscale=big\n") << 1.0;
        QTest::newRow("zero") << QByteArray("[display]\nscale=0\n") << 1.0;
        QTest::newRow("negative") << QByteArray("[display]\nscale=-2\n") << 1.0;
        QTest::newRow("beyond the largest") << QByteArray("[display]\nscale=50\n") << 1.0;
    }
    void settingIsRead()
    {
        QFETCH(QByteArray, ini);
        QFETCH(double, scale);
        TestHome home;
        home.writeConfig(ini);
        QCOMPARE(DisplayScale::configured(), scale);
    }

    // A scale that would make the window (and its title bar) larger than the screen's available
    // area is lowered to fit, in hundredths; a scale that fits stays, and none goes below 1.
    void scaleFitsTheScreen_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("available");
        QTest::addColumn<double>("fitted");
        QTest::newRow("2 on a 1024-high screen") << 2.0 << QSize(320, 568) << QSize(1280, 1024) << 1.71;
        QTest::newRow("2 where it fits") << 2.0 << QSize(320, 568) << QSize(1920, 1200) << 2.0;
        QTest::newRow("2 exactly fitting") << 2.0 << QSize(320, 568) << QSize(700, 1136 + 48) << 2.0;
        QTest::newRow("fractional, fits") << 1.5 << QSize(320, 568) << QSize(1280, 1024) << 1.5;
        QTest::newRow("the larger device") << 2.0 << QSize(375, 667) << QSize(1920, 1080) << 1.54;
        QTest::newRow("a narrow screen") << 3.0 << QSize(320, 568) << QSize(800, 2400) << 2.5;
        QTest::newRow("never below 1") << 2.0 << QSize(320, 568) << QSize(800, 600) << 1.0;
        QTest::newRow("a smaller scale stays") << 0.8 << QSize(320, 568) << QSize(800, 600) << 0.8;
        QTest::newRow("no screen") << 2.0 << QSize(320, 568) << QSize() << 2.0;
    }
    void scaleFitsTheScreen()
    {
        QFETCH(double, scale);
        QFETCH(QSize, window);
        QFETCH(QSize, available);
        QFETCH(double, fitted);
        QCOMPARE(DisplayScale::fitting(scale, window, available), fitted);
    }

    // Started with scale 2 on a 1280 x 1024 screen (see main below), the window keeps its 320 x 568
    // points and every frame inside it, and is drawn at the fitted scale, short enough for the
    // screen: text and lines are drawn at that resolution, not magnified afterwards.
    void scaledWindowKeepsLayout()
    {
        QCOMPARE(qgetenv("QT_SCALE_FACTOR"), QByteArray("1.71"));
        RootHarness app;
        KitWindow* window = app.window();
        QCOMPARE(window->size(), QSize(320, 568));
        QVERIFY(qAbs(window->devicePixelRatioF() - 1.71) < 1e-3); // Qt keeps the factor as a float
        QCOMPARE(app.root()->geometry(), QRect(0, 0, 320, 568));
        QCOMPARE(app.top()->mapTo(window, QPoint(0, 0)), QPoint(0, 64));
        QCOMPARE(app.top()->size(), QSize(320, 504));
        const QPixmap drawn = window->grab();
        QVERIFY2(qAbs(drawn.height() - 568 * 1.71) <= 1, qPrintable(QString::number(drawn.height())));
        QVERIFY(drawn.height() <= 1024 - DisplayScale::titleBarAllowance);
        QVERIFY(qAbs(drawn.devicePixelRatio() - 1.71) < 1e-3);
    }
};

int main(int argc, char** argv)
{
    QTemporaryDir home;
    QFile ini(home.filePath(QStringLiteral("velto.ini")));
    if (!home.isValid() || !ini.open(QIODevice::WriteOnly) || ini.write("[display]\nscale=2\n") < 0)
        return 1;
    ini.close();
    // A 1280 x 1024 screen, on which scale 2 would make the window too tall.
    QFile screens(home.filePath(QStringLiteral("screens.json")));
    if (!screens.open(QIODevice::WriteOnly)
        || screens.write(R"({"screens": [{"name": "tall", "x": 0, "y": 0, "width": 1280, "height": 1024,
                         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
            < 0)
        return 1;
    screens.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toUtf8());
    qputenv("VELTO_HOME", home.path().toUtf8());
    qunsetenv("QT_SCALE_FACTOR");
    AppConfig::reload();
    DisplayScale::applyBeforeApplication(argc, argv);
    QApplication app(argc, argv);
    TestDisplayScale test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_displayscale.moc"
