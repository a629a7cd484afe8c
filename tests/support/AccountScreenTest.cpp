/*
 * Builds and dismantles an account screen test's world. startWorld marks the connection present,
 * then creates the server and an application configured from that server's settings. endWorld
 * closes leftover dialogs, then destroys the application and the server in reverse order.
 */
#include "AccountScreenTest.h"

#include "platform/kit/ActionSheet.h"
#include "platform/kit/AlertView.h"

void AccountScreenTest::startWorld()
{
    online.status = 1;
    Reachability::setShared(&online);
    server = std::make_unique<EnvelopeServer>();
    app = std::make_unique<RootHarness>(RootHarness::SecondLaunch, server->iniText());
}

void AccountScreenTest::endWorld(qint64 alertButton)
{
    for (AlertView* alert : AlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(alertButton, false);
    for (ActionSheet* sheet : ActionSheet::visibleSheets())
        sheet->dismissWithClickedButtonIndex(0, false);
    app.reset();
    server.reset();
    Reachability::setShared(nullptr);
}
