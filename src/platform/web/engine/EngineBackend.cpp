#include "EngineBackend.h"

#include "EnginePage.h"
#include "platform/web/WebEngineBackendClient.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QWebEngineLoadingInfo>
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
}

// The error of a failed load: the engine's error name, or the server's HTTP status.
QString errorOf(const QWebEngineLoadingInfo& info)
{
    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
        return QStringLiteral("HTTP %1").arg(info.errorCode());
    return QStringLiteral("%1 (%2)").arg(info.errorString()).arg(info.errorCode());
}
} // namespace

EngineBackend::EngineBackend(QWidget* parent, WebEngineBackendClient* client)
    : view(new QWebEngineView(parent))
    , page(new EnginePage(client, view))
{
    view->setPage(page);
    connections << QObject::connect(page, &QWebEnginePage::loadStarted, [client]() { client->backendLoadStarted(); })
                << QObject::connect(page, &QWebEnginePage::loadFinished,
                       [client](bool ok) { client->backendLoadFinished(ok); })
                << QObject::connect(page, &QWebEnginePage::loadingChanged,
                       [client](const QWebEngineLoadingInfo& info) {
                           if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
                               client->backendLoadFailed(errorOf(info));
                       })
                << QObject::connect(page, &QWebEnginePage::titleChanged,
                       [client](const QString& title) { client->backendTitleChanged(title); })
                << QObject::connect(
                       page, &QWebEnginePage::urlChanged, [client](const QUrl& url) { client->backendUrlChanged(url); });
}

// Nothing reaches the client once the backend goes; the page goes before its view.
EngineBackend::~EngineBackend()
{
    for (const QMetaObject::Connection& connection : std::as_const(connections))
        QObject::disconnect(connection);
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
