// The baselines of the start-up benchmark: a bare Qt Widgets program showing one empty 320 x 568
// window, or with --cjk the same window with one Chinese label (so it reads the font configuration
// and shapes CJK text, as any screen of the application does). It prints the same lines as velto
// with VELTO_EXIT_AFTER_FIRST_PAINT and quits after its first paint.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace {
class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        if (painted)
            return;
        painted = true;
        QTimer::singleShot(0, qApp, []() {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::printf("first_paint_ns: %lld\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            QFile status(QStringLiteral("/proc/self/status"));
            if (status.open(QIODevice::ReadOnly))
                for (const QByteArray& line : status.readAll().split('\n'))
                    if (line.startsWith("VmHWM:"))
                        std::printf("peak_rss_kb: %s\n", line.mid(6).trimmed().split(' ').first().constData());
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }
    bool painted = false;
};
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    Window window;
    window.resize(320, 568);
    window.setAutoFillBackground(true);
    if (app.arguments().contains(QStringLiteral("--cjk"))) {
        auto* label = new QLabel(QStringLiteral("实时公交"), &window);
        label->setGeometry(20, 20, 280, 30);
    }
    window.show();
    return app.exec();
}
