#include "controls/Toast.h"

#include "util/Fonts.h"
#include "util/Tools.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

constexpr int fadeMs = 400;
constexpr double stripHeight = 30;
constexpr double bottomGap = 50;

// The class or object names of an on-screen keyboard view.
bool isKeyboardView(const QObject* child)
{
    for (const char* name : { "UIPeripheralHostView", "UIKeyboard" }) {
        if (child->objectName() == QLatin1String(name) || child->inherits(name))
            return true;
    }
    return false;
}

} // namespace

Toast* Toast::makeText(const QString& text, qint64 /*duration*/, QWidget* rootView)
{
    return new Toast(text, rootView);
}

Toast::Toast(const QString& text, QWidget* rootView)
    : QObject(rootView)
    , rootView(rootView)
{
    const double rootWidth = rootView ? rootView->width() : 320;
    const double rootHeight = rootView ? rootView->height() : 568;

    // 1. Width from the text measured in Helvetica 16, capped at the root's width less 20.
    const QFont font = Fonts::fontWithName(QStringLiteral("Helvetica"), 16);
    double w = QFontMetricsF(font).horizontalAdvance(text) + 20;
    w = std::min(w, rootWidth - 20);

    // 3. A read-only, centred text field on a half-transparent black ground, invisible at first.
    auto* strip = new QLineEdit;
    strip->setFont(font);
    strip->setText(text);
    strip->setAlignment(Qt::AlignCenter);
    strip->setEnabled(false);
    strip->setFrame(false);
    strip->setStyleSheet(QStringLiteral("QLineEdit { background-color: rgba(0, 0, 0, 128); color: white; "
                                        "border: none; border-radius: 3px; padding: 0px; }"));
    // 2. Centred horizontally, its foot 50 above the root's bottom.
    strip->setGeometry(static_cast<int>(std::lround((rootWidth - w) * 0.5)),
        static_cast<int>(std::lround(rootHeight - stripHeight - bottomGap)), static_cast<int>(std::lround(w)),
        static_cast<int>(stripHeight));
    auto* opacity = new QGraphicsOpacityEffect(strip);
    opacity->setOpacity(0.0);
    strip->setGraphicsEffect(opacity);
    _toastLabel = strip;

    // 4. Font shrunk until the text fits, the strip narrowed around it.
    Tools::fitWithTextField(strip, rootWidth, 10);
    // 5.
    _duration = 2000;
}

Toast::~Toast()
{
    // A strip that never found a host has no parent to delete it.
    if (_toastLabel && !_toastLabel->parentWidget())
        delete _toastLabel;
}

QWidget* Toast::keyboardHost() const
{
    QWidget* host = nullptr;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        for (QObject* child : (*it)->children()) {
            if (child->isWidgetType() && isKeyboardView(child))
                host = static_cast<QWidget*>(child)->parentWidget();
        }
    }
    return host;
}

void Toast::show()
{
    if (!_toastLabel || _toastLabel->parentWidget())
        return;

    if (QWidget* host = keyboardHost()) {
        _toastLabel->setParent(host);
    } else {
        if (!rootView)
            return;
        // No keyboard: end editing in the root view, then show the strip over it. Only a widget
        // that takes text is editing; a view that holds the focus for its keys (a paging view's
        // arrows) keeps it, so the window's focus goes on to the next screen as usual.
        QWidget* focused = QApplication::focusWidget();
        if (focused && rootView->isAncestorOf(focused) && focused->testAttribute(Qt::WA_InputMethodEnabled))
            focused->clearFocus();
        _toastLabel->setParent(rootView);
    }
    _toastLabel->show();
    _toastLabel->raise();

    animateAlpha(1.0, [this] {
        // Whole seconds: the duration is divided as an integer.
        QTimer::singleShot(static_cast<int>(_duration / 1000) * 1000, Qt::PreciseTimer, this, &Toast::dismiss);
    });
}

void Toast::dismiss()
{
    if (!_toastLabel || dismissing)
        return;
    dismissing = true;
    animateAlpha(0.0, [this] {
        if (_toastLabel)
            _toastLabel->deleteLater();
        _toastLabel = nullptr;
        deleteLater();
    });
}

void Toast::animateAlpha(double to, std::function<void()> done)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(_toastLabel->graphicsEffect());
    if (fade)
        fade->stop();
    auto* animation = new QPropertyAnimation(effect, "opacity", this);
    animation->setDuration(fadeMs);
    animation->setEndValue(to);
    connect(animation, &QPropertyAnimation::finished, this, std::move(done));
    fade = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
