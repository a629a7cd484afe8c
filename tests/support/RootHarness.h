#pragma once

#include "TestHome.h"

#include <QByteArray>

#include <memory>

class AppDelegate;
class BaseViewController;
class KitWindow;
class ViewController;

// The application started in a fresh data root: as a second launch (the main view at once) or as
// a first launch (the guide pages), its first view painted. Screens are opened through root() as the application opens
// them.
class RootHarness {
public:
    enum Launch { SecondLaunch, FirstLaunch };
    // iniText: the velto.ini to start with (by default both servers on an unused loopback port).
    explicit RootHarness(Launch launch = SecondLaunch, const QByteArray& iniText = QByteArray());
    ~RootHarness();

    AppDelegate& app() { return *delegate; }
    KitWindow* window() const;
    ViewController* root() const;
    BaseViewController* top() const;
    // Ends this process's application and starts the next one in the same data root (a second
    // launch), as a rider opening the application again.
    void relaunch();
    // Ends running page slides and handles pending events (deferred deletes included).
    void settle();

    TestHome home;

private:
    void start();
    std::unique_ptr<AppDelegate> delegate;
};
