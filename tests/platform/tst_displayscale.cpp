#include "RootHarness.h"

#include "app/ViewController.h"
#include "app/BaseViewController.h"
#include "config/AppConfig.h"
#include "platform/kit/DisplayScale.h"
#include "platform/kit/KitWindow.h"

#include <QApplication>
#include <QFile>
#include <QtTest>

// Runs as the application does with "display/scale=2" in velto.ini: the setting is handed to Qt
// before the application object exists (see main below).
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

    // The window keeps its 320 x 568 points and every frame inside it, and is drawn at twice the
    // pixels: text and lines are drawn at that resolution, not magnified afterwards.
    void scaledWindowKeepsLayout()
    {
        QCOMPARE(qgetenv("QT_SCALE_FACTOR"), QByteArray("2"));
        RootHarness app;
        KitWindow* window = app.window();
        QCOMPARE(window->size(), QSize(320, 568));
        QCOMPARE(window->devicePixelRatioF(), 2.0);
        QCOMPARE(app.root()->geometry(), QRect(0, 0, 320, 568));
        QCOMPARE(app.top()->mapTo(window, QPoint(0, 0)), QPoint(0, 64));
        QCOMPARE(app.top()->size(), QSize(320, 504));
        const QPixmap drawn = window->grab();
        QCOMPARE(drawn.size(), QSize(640, 1136));
        QCOMPARE(drawn.devicePixelRatio(), 2.0);
    }
};

int main(int argc, char** argv)
{
    QTemporaryDir home;
    QFile ini(home.filePath(QStringLiteral("velto.ini")));
    if (!home.isValid() || !ini.open(QIODevice::WriteOnly) || ini.write("[display]\nscale=2\n") < 0)
        return 1;
    ini.close();
    qputenv("VELTO_HOME", home.path().toUtf8());
    qunsetenv("QT_SCALE_FACTOR");
    AppConfig::reload();
    DisplayScale::applyBeforeApplication();
    QApplication app(argc, argv);
    TestDisplayScale test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_displayscale.moc"
