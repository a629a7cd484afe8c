/*
 * Keeps a single process-wide state object. It emits lifecycle signals when the state changes and
 * a signal when the network mark flips, and it can relay QGuiApplication's state changes into
 * itself.
 */
#include "platform/kit/AppState.h"

#include <QGuiApplication>

AppState& AppState::shared()
{
    static AppState instance;
    return instance;
}

void AppState::setApplicationState(State next)
{
    if (next == state)
        return;
    // state is set before any signal, so slots read the new state. Active → Background emits
    // willResignActive, then didEnterBackground. Background → Inactive emits nothing.
    const State previous = state;
    state = next;
    if (previous == Active)
        Q_EMIT willResignActive();
    if (next == Background)
        Q_EMIT didEnterBackground();
    if (next == Active) {
        Q_EMIT willEnterForeground();
        Q_EMIT didBecomeActive();
    }
}

void AppState::setNetworkActivityIndicatorVisible(bool visible)
{
    if (visible == networkActivity)
        return;
    networkActivity = visible;
    Q_EMIT networkActivityChanged(visible);
}

void AppState::followGuiApplication()
{
    // Without a QGuiApplication, for example under a plain QCoreApplication, nothing is followed.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState qtState) {
        switch (qtState) {
        case Qt::ApplicationActive:
            setApplicationState(Active);
            break;
        case Qt::ApplicationInactive:
            setApplicationState(Inactive);
            break;
        // Hidden and suspended both count as background.
        default:
            setApplicationState(Background);
            break;
        }
    });
}
