#include "EngineBackend.h"

#include "EnginePage.h"
#include "platform/network/WebAddress.h"
#include "platform/web/WebEngineBackendClient.h"

#include <QGuiApplication>
#include <QMenu>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

// Qt's global OpenGL share context, which Qt makes at start when asked to and the engine relies on.
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {
// The engine composes its pages over an OpenGL context shared with the application, which Qt
// makes when the application object is created with Qt::AA_ShareOpenGLContexts. The application
// does not ask for it (making it at start would load the OpenGL drivers before the first paint),
// and an engine loaded later does not make it either: it is made here before the first page, as
// Qt would have. Where the platform has no OpenGL (offscreen, no display) the context stays
// invalid and the scene graph draws in software.
//
// The engine's interface language (Chinese) is set by the application before it starts
// (WebEngineLoader::setEngineFlagsBeforeApplication); the language pages are asked for is set here.
//
// Downloads are not offered (the pages hold nothing to keep, and the engine would write into the
// user's Downloads folder, outside the data root): every one the engine asks for is cancelled.
// A service worker would answer the navigations of the pages in its scope itself: their requests
// would never reach the page's interceptor, and the navigation check would not be asked again for
// as long as the process runs. The worker's script is fetched for no page, so only the profile's
// interceptor sees it: it is blocked, and the page's registration fails. Logged once per process
// (a page may try again and again).
class ServiceWorkerRefusal : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeServiceWorker)
            return;
        if (!logged) {
            logged = true;
            qInfo().noquote() << QStringLiteral("web: service worker refused: ")
                    + WebAddress::logged(info.requestUrl());
        }
        info.block(true);
    }

private:
    bool logged = false;
};

void prepareEngine()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    QOpenGLContext* shared = qt_gl_global_share_context();
    if (!shared) {
        shared = new QOpenGLContext(qApp);
        shared->create();
        qt_gl_set_global_share_context(shared);
    }
    if (!shared->isValid())
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    profile->setHttpAcceptLanguage(QStringLiteral("zh-CN,zh"));
    profile->setUrlRequestInterceptor(new ServiceWorkerRefusal(profile));
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile, [](QWebEngineDownloadRequest* download) {
        const QString line = QStringLiteral("web: download refused: ") + WebAddress::logged(download->url());
        // Logged under the bound of the page that asked for it.
        if (auto* page = dynamic_cast<EnginePage*>(download->page()))
            page->logLine(line);
        else
            qInfo().noquote() << line;
        download->cancel();
    });
}

// The page actions that do what they say here. The others need what the application does not
// have: downloads (save link, picture, media or page), other windows (open in a new window or tab,
// page source) or the developer tools.
bool works(QWebEnginePage::WebAction action)
{
    switch (action) {
    case QWebEnginePage::Back:
    case QWebEnginePage::Forward:
    case QWebEnginePage::Stop:
    case QWebEnginePage::Reload:
    case QWebEnginePage::ReloadAndBypassCache:
    case QWebEnginePage::Cut:
    case QWebEnginePage::Copy:
    case QWebEnginePage::Paste:
    case QWebEnginePage::PasteAndMatchStyle:
    case QWebEnginePage::Undo:
    case QWebEnginePage::Redo:
    case QWebEnginePage::SelectAll:
    case QWebEnginePage::Unselect:
    case QWebEnginePage::OpenLinkInThisWindow:
    case QWebEnginePage::CopyLinkToClipboard:
    case QWebEnginePage::CopyImageToClipboard:
    case QWebEnginePage::CopyImageUrlToClipboard:
    case QWebEnginePage::CopyMediaUrlToClipboard:
    case QWebEnginePage::ToggleMediaControls:
    case QWebEnginePage::ToggleMediaLoop:
    case QWebEnginePage::ToggleMediaPlayPause:
    case QWebEnginePage::ToggleMediaMute:
        return true;
    default:
        return false;
    }
}

// The engine's menu for the place clicked, keeping only the actions that work (in the language of
// the application's translators) and no separator at an end or beside another.
QMenu* workingMenu(QWebEngineView* view)
{
    QMenu* menu = view->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QList<QAction*> kept;
    for (int action = 0; action < QWebEnginePage::WebActionCount; ++action) {
        const auto webAction = static_cast<QWebEnginePage::WebAction>(action);
        if (works(webAction))
            kept << view->pageAction(webAction);
    }
    bool afterItem = false;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() ? !afterItem : !kept.contains(action)) {
            menu->removeAction(action);
            continue;
        }
        afterItem = !action->isSeparator();
    }
    while (!menu->actions().isEmpty() && menu->actions().last()->isSeparator())
        menu->removeAction(menu->actions().last());
    return menu;
}

// The error of a failed load: the engine's error name, or the server's HTTP status.
QString errorOf(const QWebEngineLoadingInfo& info)
{
    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
        return QStringLiteral("HTTP %1").arg(info.errorCode());
    return QStringLiteral("%1 (%2)").arg(info.errorString(), QString::number(info.errorCode()));
}

// The error of a page whose renderer ended (ran out of memory, crashed, was killed).
QString errorOf(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode)
{
    const char* how = status == QWebEnginePage::CrashedTerminationStatus ? "crashed"
        : status == QWebEnginePage::KilledTerminationStatus              ? "killed"
                                                                          : "ended";
    return QStringLiteral("renderer %1 (exit code %2)").arg(QLatin1String(how), QString::number(exitCode));
}
} // namespace

EngineBackend::EngineBackend(QWidget* parent, WebEngineBackendClient* client)
    : view(new QWebEngineView(parent))
    , page(new EnginePage(client, view))
{
    view->setPage(page);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QWebEngineView* shownIn = view;
    connections << QObject::connect(view, &QWidget::customContextMenuRequested, [shownIn](const QPoint& pos) {
        QMenu* menu = workingMenu(shownIn);
        if (menu->isEmpty()) {
            delete menu;
            return;
        }
        menu->popup(shownIn->mapToGlobal(pos));
    });
    connections << QObject::connect(page, &QWebEnginePage::loadStarted, [client]() { client->backendLoadStarted(); })
                << QObject::connect(
                       page, &QWebEnginePage::loadFinished, [client](bool ok) { client->backendLoadFinished(ok); })
                << QObject::connect(page, &QWebEnginePage::loadingChanged,
                       [client](const QWebEngineLoadingInfo& info) {
                           if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
                               client->backendLoadFailed(errorOf(info),
                                   info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain);
                       })
                << QObject::connect(page, &QWebEnginePage::renderProcessTerminated,
                       [client](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                           // The page is gone (black): shown as a page that could not be fetched.
                           client->backendLoadFailed(errorOf(status, exitCode), false);
                       })
                << QObject::connect(page, &QWebEnginePage::titleChanged,
                       [client](const QString& title) { client->backendTitleChanged(title); })
                << QObject::connect(page, &QWebEnginePage::urlChanged,
                       [client](const QUrl& url) { client->backendUrlChanged(url); });
}

// Nothing reaches the client once the backend goes; the page goes before its view, and not under
// a dialog of the page that is open now (they go once it has returned).
EngineBackend::~EngineBackend()
{
    for (const QMetaObject::Connection& connection : std::as_const(connections))
        QObject::disconnect(connection);
    if (page->releaseAfterDialog(view))
        return;
    delete page;
    delete view;
}

QWidget* EngineBackend::widget() const
{
    return view;
}

void EngineBackend::loadUrl(const QUrl& url)
{
    page->loadByApplication(url);
}

void EngineBackend::loadHtml(const QString& html, const QUrl& baseUrl)
{
    page->setHtml(html, baseUrl);
}

QUrl EngineBackend::url() const
{
    return page->url();
}

QString EngineBackend::title() const
{
    return page->title();
}

extern "C" Q_DECL_EXPORT WebEngineBackend* velto_webengine_create(
    int version, QWidget* parent, WebEngineBackendClient* client)
{
    if (version != WebEngineBackend::interfaceVersion || !client)
        return nullptr;
    prepareEngine();
    return new EngineBackend(parent, client);
}
