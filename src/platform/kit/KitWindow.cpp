#include "platform/kit/KitWindow.h"

#include "platform/kit/KitViewController.h"
#include "platform/kit/MainScreen.h"
#include "platform/kit/PaySheet.h"
#include "platform/kit/ShakeShortcut.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QMoveEvent>
#include <QTimer>

#include <utility>

namespace {
QPointer<KitWindow>& keySlot()
{
    static QPointer<KitWindow> key;
    return key;
}
} // namespace

KitWindow::KitWindow(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(MainScreen::size());
    setWindowTitle(QStringLiteral("Velto"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    deferredLimit.setSingleShot(true);
    deferredLimit.setInterval(firstPaintWaitMs);
    connect(&deferredLimit, &QTimer::timeout, this, &KitWindow::runDeferred);
    new ShakeShortcut(this);
}

KitWindow::~KitWindow() = default;

void KitWindow::setRootViewController(KitViewController* controller)
{
    if (controller == root)
        return;
    QPointer<KitViewController> old = root;
    root = controller;
    rootPaintSeen = false;
    if (old) {
        old->viewWillDisappear(false);
        old->hide();
        old->viewDidDisappear(false);
        old->deleteLater();
    }
    if (!controller)
        return;
    controller->setParent(this);
    controller->setGeometry(rect());
    // Watches the paints of the controller and all it holds until the first one is seen.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    controller->loadViewIfNeeded();
    controller->viewWillAppear(false);
    controller->show();
    controller->viewDidAppear(false);
}

void KitWindow::makeKeyAndVisible()
{
    keySlot() = this;
    show();
}

KitWindow* KitWindow::keyWindow()
{
    return keySlot();
}

void KitWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (root)
        root->setGeometry(rect());
}

void KitWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Once the window manager has placed the window, that place counts as chosen. The first web page
    // makes the window anew (its engine draws on another kind of surface), and a window made anew with
    // no chosen place is placed again by the manager, elsewhere: the rider's next click would land on
    // whatever now lies under the pointer.
    if (isVisible() && !testAttribute(Qt::WA_Moved))
        move(pos());
}

void KitWindow::closeEvent(QCloseEvent* event)
{
    // Closed now, the window would hide and leave the payment window alone, and its result (an
    // alert here) would never be seen; the program would quit as that window closes.
    if (PaySheet* sheet = PaySheet::current(); sheet && sheet->isVisible()) {
        event->ignore();
        sheet->bringForward();
        return;
    }
    QWidget::closeEvent(event);
}

bool KitWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && !rootPaintSeen && root && watched->isWidgetType()
        && (watched == root || root->isAncestorOf(static_cast<QWidget*>(watched)))) {
        rootPaintSeen = true;
        QCoreApplication::instance()->removeEventFilter(this);
        // The children paint in the same pass; tell once that pass is over.
        QTimer::singleShot(0, this, [this, paintedRoot = root]() {
            if (!paintedRoot || paintedRoot != root)
                return;
            Q_EMIT rootPainted(paintedRoot);
            runDeferred();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void KitWindow::afterFirstPaint(QObject* context, std::function<void()> work)
{
    if (!work || !context)
        return;
    if (deferralOver) {
        work();
        return;
    }
    deferred.push_back({ context, std::move(work) });
    if (!deferredLimit.isActive())
        deferredLimit.start();
}

void KitWindow::runDeferred()
{
    deferralOver = true;
    deferredLimit.stop();
    // Work may defer more work; that runs at once now, after what was already waiting.
    const std::vector<Deferred> waiting = std::exchange(deferred, {});
    for (const Deferred& item : waiting)
        if (item.context)
            item.work();
}
