#pragma once

#include <QObject>

// The application's state as the application delegate and the arrival alarm see it: active
// (the window is in front and takes input), inactive, or in the background. It follows the
// desktop's application state; tests set it directly. Also holds the network-activity mark and
// the status-bar style that the screens ask for.
class AppState : public QObject {
    Q_OBJECT
public:
    enum State { Active = 0, Inactive = 1, Background = 2 };

    static AppState& shared();

    [[nodiscard]] State applicationState() const { return state; }
    // Moves to a new state. Coming back to Active from any other state counts as entering the
    // foreground (willEnterForeground, then didBecomeActive).
    void setApplicationState(State next);

    [[nodiscard]] bool networkActivityIndicatorVisible() const { return networkActivity; }
    void setNetworkActivityIndicatorVisible(bool visible);

    [[nodiscard]] int statusBarStyle() const { return barStyle; }
    void setStatusBarStyle(int style) { barStyle = style; }

    // Follows QGuiApplication's state from now on (the running application; tests do not).
    void followGuiApplication();

Q_SIGNALS:
    void willResignActive();
    void didEnterBackground();
    void willEnterForeground();
    void didBecomeActive();
    void networkActivityChanged(bool visible);

private:
    State state = Active;
    bool networkActivity = false;
    int barStyle = 0;
};
