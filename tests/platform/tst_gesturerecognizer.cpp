/*
 * Tests gesture recognizers on real Qt widgets by sending synthesized mouse events straight to the
 * widget through the local send helper. Each test attaches a recognizer with a callback that
 * records states or counts, then checks the result. Long press is checked for its Began, Changed
 * and Ended order, for swallowing the button's click, for tolerance of small moves, and tap for
 * being counted only on a release inside the widget.
 */
#include "platform/kit/LongPressGestureRecognizer.h"
#include "platform/kit/TapGestureRecognizer.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

void send(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    // Press and release name the left button, while a move names none and relies on the held
    // buttons; a release therefore passes Qt::NoButton as what is still held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // The global position is mapped from the same local point, so a recognizer reading either
    // coordinate sees the same spot.
    QMouseEvent event(type, QPointF(pos), widget->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

class TestGestureRecognizer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A held press reports Began once, each move while held, Ended on release, and the button under
    // it gives no click; a short press stays a click.
    void longPressOnAButton()
    {
        QPushButton button(QStringLiteral("站"));
        button.resize(80, 25);
        button.show();
        QList<GestureRecognizer::State> states;
        auto* recognizer = new LongPressGestureRecognizer(&button, [&](GestureRecognizer* r) {
            QCOMPARE(r->view(), &button);
            states << r->state();
        });
        // A 50 ms hold is enough here, so QTRY_COMPARE below only has to wait for the timer to
        // report Began while the press is still held.
        recognizer->setMinimumPressDuration(0.05);
        QSignalSpy clicks(&button, &QPushButton::clicked);

        send(&button, QEvent::MouseButtonPress, { 10, 10 }, Qt::LeftButton);
        QTRY_COMPARE(states.size(), 1);
        send(&button, QEvent::MouseMove, { 12, 10 }, Qt::LeftButton);
        send(&button, QEvent::MouseMove, { 14, 11 }, Qt::LeftButton);
        send(&button, QEvent::MouseButtonRelease, { 14, 11 }, Qt::NoButton);
        QCOMPARE(states,
            (QList<GestureRecognizer::State> { GestureRecognizer::Began, GestureRecognizer::Changed,
                GestureRecognizer::Changed, GestureRecognizer::Ended }));
        QCOMPARE(clicks.size(), 0);

        states.clear();
        send(&button, QEvent::MouseButtonPress, { 10, 10 }, Qt::LeftButton);
        send(&button, QEvent::MouseButtonRelease, { 10, 10 }, Qt::NoButton);
        // Waits 100 ms, twice the minimum duration, so a timer left running after the short press
        // would have fired by now.
        QTest::qWait(100);
        QVERIFY(states.isEmpty());
        QCOMPARE(clicks.size(), 1);
    }

    // A press that wanders further than a finger held still before the time is up is a drag, not a
    // long press; small jitter is still a long press.
    void longPressNeedsAStillPointer_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<bool>("recognised");
        QTest::newRow("jitter within the allowance") << 6 << true;
        QTest::newRow("moved away") << 30 << false;
    }
    void longPressNeedsAStillPointer()
    {
        QFETCH(int, dx);
        QFETCH(bool, recognised);
        QPushButton button(QStringLiteral("站"));
        button.resize(80, 25);
        button.show();
        int began = 0;
        auto* recognizer = new LongPressGestureRecognizer(&button, [&](GestureRecognizer* r) {
            began += r->state() == GestureRecognizer::Began;
        });
        recognizer->setMinimumPressDuration(0.05);
        send(&button, QEvent::MouseButtonPress, { 10, 10 }, Qt::LeftButton);
        send(&button, QEvent::MouseMove, { 10 + dx, 10 }, Qt::LeftButton);
        // 150 ms is three times the 50 ms minimum, so an unmoved press would have begun before
        // this release.
        QTest::qWait(150);
        send(&button, QEvent::MouseButtonRelease, { 10 + dx, 10 }, Qt::NoButton);
        QCOMPARE(began, recognised ? 1 : 0);
    }

    void tapInsideOnly()
    {
        QLabel label(QStringLiteral("bus"));
        label.resize(40, 20);
        label.show();
        int taps = 0;
        new TapGestureRecognizer(&label, [&](GestureRecognizer*) { ++taps; });
        send(&label, QEvent::MouseButtonPress, { 5, 5 }, Qt::LeftButton);
        send(&label, QEvent::MouseButtonRelease, { 6, 5 }, Qt::NoButton);
        QCOMPARE(taps, 1);
        send(&label, QEvent::MouseButtonPress, { 5, 5 }, Qt::LeftButton);
        // x = 100 lies outside the 40-pixel-wide label, so this press and release must not count
        // as a tap.
        send(&label, QEvent::MouseButtonRelease, { 100, 5 }, Qt::NoButton);
        QCOMPARE(taps, 1);
    }
};

QTEST_MAIN(TestGestureRecognizer)
#include "tst_gesturerecognizer.moc"
