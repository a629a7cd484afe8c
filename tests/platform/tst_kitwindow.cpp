#include "platform/kit/KitViewController.h"
#include "platform/kit/KitWindow.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Work that waits for the window's first paint: the launch work that the first screen does not need.
class TestKitWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workRunsAfterTheFirstPaintInOrderAndAtOnceThereafter()
    {
        KitWindow window;
        window.makeKeyAndVisible();
        window.setRootViewController(new KitViewController);
        QSignalSpy painted(&window, &KitWindow::rootPainted);
        QStringList ran;
        QObject owner;
        auto gone = std::make_unique<QObject>();
        window.afterFirstPaint(&owner, [&]() { ran << QStringLiteral("first") << QString::number(painted.size()); });
        window.afterFirstPaint(gone.get(), [&]() { ran << QStringLiteral("gone"); });
        window.afterFirstPaint(&owner, [&]() { ran << QStringLiteral("second"); });
        gone.reset();
        QVERIFY(ran.isEmpty());
        QVERIFY(!window.isPastFirstPaint());

        // After the paint was told, in the order given; the work of a context that went is dropped.
        QTRY_VERIFY(window.isPastFirstPaint());
        QCOMPARE(ran, (QStringList { QStringLiteral("first"), QStringLiteral("1"), QStringLiteral("second") }));

        window.afterFirstPaint(&owner, [&]() { ran << QStringLiteral("later"); });
        QCOMPARE(ran.last(), QStringLiteral("later"));
        // A new root paints again but nothing waits any more.
        window.setRootViewController(new KitViewController);
        QTRY_COMPARE(painted.size(), 2);
        QCOMPARE(ran.size(), 4);
    }

    void aWindowNeverDrawnRunsItAfterTheLongestWait()
    {
        KitWindow window; // never shown: no paint comes
        window.setRootViewController(new KitViewController);
        QObject owner;
        bool ran = false;
        QElapsedTimer sinceAsked;
        sinceAsked.start();
        window.afterFirstPaint(&owner, [&ran]() { ran = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ran, KitWindow::firstPaintWaitMs * 3);
        // Not before the wait, however late the loop ran (a coarse timer fires at most a twentieth
        // early).
        constexpr int waitMs = KitWindow::firstPaintWaitMs;
        QVERIFY2(sinceAsked.elapsed() >= waitMs - waitMs / 20, qPrintable(QString::number(sinceAsked.elapsed())));
        QVERIFY(window.isPastFirstPaint());
    }

    // The first web page makes the window anew on another kind of surface. Qt asks the window manager
    // for the old place only when the place counts as chosen (Qt::WA_Moved); otherwise the manager places
    // the new window where it likes, and the rider's next click lands on another part of the screen.
    void aPlacedWindowKeepsItsPlaceWhenMadeAnew()
    {
        struct RemadeWindow : KitWindow {
            using QWidget::create;
            using QWidget::destroy;
        } window;
        window.setRootViewController(new KitViewController);
        window.makeKeyAndVisible();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The manager's placement reaches the window as a move event (the offscreen platform sends none).
        QMoveEvent placedByTheManager(window.pos(), QPoint());
        QCoreApplication::sendEvent(&window, &placedByTheManager);
        QVERIFY(window.testAttribute(Qt::WA_Moved));
        const QPoint placed = window.pos();

        window.destroy();
        window.create();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.testAttribute(Qt::WA_Moved));
        QCOMPARE(window.pos(), placed);
    }
};

QTEST_MAIN(TestKitWindow)
#include "tst_kitwindow.moc"
