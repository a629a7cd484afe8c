// The floor of bench_web: a bare QWebEngineView in a 320 x 504 window loading the page given on
// the command line, opened anew COUNT + 1 times; the first open (the engine's start) is not
// reported, the others print "open_ms: N" from the view's creation to the page loaded and the
// window painted.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3)
        return 2;
    const QUrl page(args.at(1));
    const int count = args.at(2).toInt();
    QWidget window;
    window.resize(320, 568);
    window.show();
    for (int i = 0; i <= count; ++i) {
        QElapsedTimer timer;
        timer.start();
        auto* view = new QWebEngineView(&window);
        view->setGeometry(0, 64, 320, 504);
        view->show();
        QEventLoop loop;
        bool ok = false;
        QObject::connect(view, &QWebEngineView::loadFinished, &loop, [&](bool finished) {
            ok = finished;
            loop.quit();
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        view->load(page);
        loop.exec();
        if (!ok)
            return 1;
        window.repaint();
        const double ms = timer.nsecsElapsed() / 1e6;
        if (i > 0) {
            std::printf("open_ms: %.3f\n", ms);
            std::fflush(stdout);
        }
        delete view;
        QEventLoop settle;
        QTimer::singleShot(400, &settle, &QEventLoop::quit);
        settle.exec();
    }
    return 0;
}
