/*
 * A text pop-up that fades and scales in over a dimming layer on the key window, then fades out
 * again. defalutInit builds the label, the parentless overlay button and the two tap handlers.
 * show moves both into the window, centres the pop-up, starts fadeIn and arms the auto-dismiss
 * timer. fadeIn and fadeOut both go through animate, which stops any running group and animates
 * the two opacities and the scale together. setScale resizes around the centre of baseGeometry,
 * which holds the full-size frame.
 */
#include "controls/TSPopoverTextProgress.h"

#include "platform/kit/KitWindow.h"
#include "platform/kit/TapGestureRecognizer.h"
#include "util/Fonts.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr int fadeMs = 160;
constexpr double shrunkScale = 0.95;

// Reuses the widget's opacity effect once one is installed, so each fade works on the same effect.
QGraphicsOpacityEffect* opacityOf(QWidget* widget)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    return effect;
}

} // namespace

TSPopoverTextProgress::TSPopoverTextProgress(const QRect& frame, QWidget* parent)
    : QWidget(parent)
{
    setGeometry(frame);
    // baseGeometry is the full-size frame that every scale is measured against.
    baseGeometry = frame;
    defalutInit();
}

TSPopoverTextProgress::~TSPopoverTextProgress()
{
    // The overlay is never a child of the pop-up, so the pop-up deletes it itself; once the window
    // has deleted it, the QPointer is null and this does nothing.
    delete _overlayView;
}

void TSPopoverTextProgress::defalutInit()
{
    const int W = width();
    const int H = height();

    // 1. Black, square, clipped; not shown.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("TSPopoverTextProgress { background-color: black; border: 0px; }"));
    isShow = false;

    // 2. The text: system font 28, white, centred, any number of lines.
    auto* label = new QLabel(this);
    label->setFont(Fonts::systemFontOfSize(28));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // Inset 8 left and right and 12 top and bottom: a 200x100 frame gives a 184x76 label.
    label->setGeometry(8, 12, W - 16, H - 24);
    _indicatorLabel = label;

    // 3. The dimming layer; a tap on it closes the pop-up.
    auto* overlay = new QPushButton;
    overlay->setFlat(true);
    overlay->setFocusPolicy(Qt::NoFocus);
    overlay->setStyleSheet(QStringLiteral("QPushButton { background-color: rgba(0, 0, 0, 128); border: none; }"));
    connect(overlay, &QPushButton::clicked, this, &TSPopoverTextProgress::dismiss);
    _overlayView = overlay;

    // 4. A tap on the pop-up itself closes it too.
    new TapGestureRecognizer(this, [this](GestureRecognizer*) { dismiss(); });
}

QWidget* TSPopoverTextProgress::overlayView() const
{
    return _overlayView;
}

void TSPopoverTextProgress::setIndicatorLabel(QLabel* label)
{
    _indicatorLabel = label;
}

QWidget* TSPopoverTextProgress::keyWindow()
{
    if (QWidget* window = KitWindow::keyWindow(); window && window->isVisible())
        return window;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Searches from the end of the top-level list, skipping hidden widgets, non-windows and pop-up
    // menus.
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if ((*it)->isVisible() && (*it)->isWindow() && !(*it)->windowFlags().testFlag(Qt::Popup))
            return *it;
    }
    return nullptr;
}

void TSPopoverTextProgress::show()
{
    // 1.
    isShow = true;
    QWidget* window = keyWindow();
    if (!window || !_overlayView)
        return;

    // 2. The dimming layer over the whole window, then the pop-up centred on it.
    opacityOf(_overlayView)->setOpacity(0.0);
    _overlayView->setParent(window);
    _overlayView->setGeometry(window->rect());
    _overlayView->show();
    _overlayView->raise();
    setParent(window);
    // The full size, also when an earlier fade-out left the pop-up shrunk.
    QRect centred(QPoint(0, 0), baseGeometry.isNull() ? size() : baseGeometry.size());
    centred.moveCenter(window->rect().center());
    // Storing the centred rectangle makes later scaling shrink and grow about the window's centre.
    baseGeometry = centred;
    setGeometry(centred);
    QWidget::show();
    raise();

    // 3.
    fadeIn();

    // 4. Closes it six seconds later if still shown. Not cancelled by a dismissal, so a second
    // showing within the six seconds ends with the first timer.
    QTimer::singleShot(autoDismissMs, Qt::PreciseTimer, this, [this] {
        if (isShow)
            dismiss();
    });
}

void TSPopoverTextProgress::dismiss()
{
    // Cleared first, so the pending auto-dismiss timer finds nothing to close.
    isShow = false;
    fadeOut();
}

void TSPopoverTextProgress::fadeIn()
{
    // Starts at 95% size and fully transparent; animate then brings the scale to 1, the pop-up's
    // opacity to 0.7 and the overlay's to 1.
    setScale(shrunkScale);
    opacityOf(this)->setOpacity(0.0);
    if (_overlayView)
        opacityOf(_overlayView)->setOpacity(0.0);
    animate(1.0, 0.7, 1.0, nullptr);
}

void TSPopoverTextProgress::fadeOut()
{
    animate(shrunkScale, 0.0, 0.0, [this] {
        // Only a fade-out that ran to its end removes the views; an interrupted one does not.
        if (_overlayView)
            _overlayView->hide();
        hide();
    });
}

void TSPopoverTextProgress::animate(double scale, double popupAlpha, double overlayAlpha,
    std::function<void()> finished)
{
    // A stopped group deletes itself (DeleteWhenStopped), so only one group ever drives the
    // effects.
    if (running)
        running->stop();
    if (baseGeometry.isNull())
        baseGeometry = geometry();

    auto* group = new QParallelAnimationGroup(this);
    // No start value is set, so an interrupted fade carries on from the opacity it had reached.
    auto* popupFade = new QPropertyAnimation(opacityOf(this), "opacity", group);
    popupFade->setDuration(fadeMs);
    popupFade->setEndValue(popupAlpha);
    if (_overlayView) {
        auto* overlayFade = new QPropertyAnimation(opacityOf(_overlayView), "opacity", group);
        overlayFade->setDuration(fadeMs);
        overlayFade->setEndValue(overlayAlpha);
    }
    auto* scaling = new QVariantAnimation(group);
    scaling->setDuration(fadeMs);
    // Starts from the current relative size, e.g. 190 / 200 = 0.95; max(1, …) avoids dividing by
    // zero when the base width is 0.
    scaling->setStartValue(static_cast<double>(width()) / std::max(1, baseGeometry.width()));
    scaling->setEndValue(scale);
    connect(
        scaling, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { setScale(value.toDouble()); });
    if (finished)
        connect(group, &QAbstractAnimation::finished, this, std::move(finished));
    running = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void TSPopoverTextProgress::setScale(double scale)
{
    if (baseGeometry.isNull())
        baseGeometry = geometry();
    // With base (100, 50, 200, 100) and scale 0.95, the centre (200, 100) gives (105, 52.5, 190,
    // 95) before rounding to whole pixels.
    const QPointF centre = QRectF(baseGeometry).center();
    const double w = baseGeometry.width() * scale;
    const double h = baseGeometry.height() * scale;
    setGeometry(QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h).toRect());
}
