#include "RootHarness.h"

#include "app/AppDelegate.h"
#include "app/BaseViewController.h"
#include "app/ViewController.h"
#include "platform/kit/KitWindow.h"
#include "platform/kit/NavigationController.h"
#include "platform/kit/UserDefaults.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

RootHarness::RootHarness(Launch launch, const QByteArray& iniText)
{
    // The launch record and any other request stay on the loopback: port 9 answers nothing.
    home.writeConfig(iniText.isEmpty()
            ? QByteArray("[servers]\nbusDataBase=http://127.0.0.1:9/\nbusinessBase=http://127.0.0.1:9/\n")
            : iniText);
    if (launch == SecondLaunch) {
        auto& defaults = UserDefaults::standardUserDefaults();
        defaults.setBool(true, QStringLiteral("notFirstLaunch"));
        defaults.setObject(AppDelegate::guideVersion(), QStringLiteral("Version"));
        defaults.synchronize();
    }
    start();
}

void RootHarness::relaunch()
{
    delegate.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    home.reloadAll();
    start();
}

void RootHarness::start()
{
    delegate = std::make_unique<AppDelegate>();
    delegate->didFinishLaunchingWithOptions({});
    // Started: the first view has painted and the work that waited for it (the launch record, the
    // first summary request) has gone out, still to the servers of the launch's own settings.
    if (!QTest::qWaitFor([this]() { return !delegate->window || delegate->window->isPastFirstPaint(); },
            KitWindow::firstPaintWaitMs * 2))
        qWarning("RootHarness: the launch's deferred work did not run");
    settle();
}

RootHarness::~RootHarness()
{
    delegate.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

KitWindow* RootHarness::window() const
{
    return delegate->window;
}

ViewController* RootHarness::root() const
{
    return delegate->viewController;
}

BaseViewController* RootHarness::top() const
{
    if (!root())
        return nullptr;
    const auto stack = root()->getControllers();
    return stack.isEmpty() ? nullptr : qobject_cast<BaseViewController*>(stack.last());
}

void RootHarness::settle()
{
    if (root())
        if (auto* nav = qobject_cast<NavigationController*>(root()->mainViewController()))
            nav->finishTransition();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
