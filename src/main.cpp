#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "platform/kit/AppState.h"
#include "platform/kit/KitWindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velto"));
    QApplication::setApplicationVersion(QStringLiteral(VELTO_VERSION));

    AppDelegate delegate;
    AppState::shared().followGuiApplication();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    delegate.didFinishLaunchingWithOptions({});

    // For the start-up benchmark: quit once the main view has painted for the first time.
    if (qEnvironmentVariableIsSet("VELTO_EXIT_AFTER_FIRST_PAINT")) {
        QObject::connect(delegate.window, &KitWindow::rootPainted, &app, [](KitViewController* root) {
            if (qobject_cast<ViewController*>(root))
                QCoreApplication::quit();
        });
    }
    return app.exec();
}
