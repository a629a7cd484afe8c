// Renders each screen built so far to build/screens/NAME.png, for people to look at.
#include "RootHarness.h"

#include "app/AppDelegate.h"
#include "app/BaseViewController.h"
#include "app/GuideViewController.h"
#include "app/ViewController.h"
#include "platform/kit/KitWindow.h"
#include "platform/kit/ScrollView.h"

#include <QDir>
#include <QtTest>

namespace {
// A plain screen with a title from the screen-id table and a right-hand button.
class TitledScreen : public BaseViewController {
public:
    explicit TitledScreen(qint64 pos, QString backTitle = QString())
        : pos(pos)
        , backTitle(std::move(backTitle))
    {
    }
    qint64 getMyViewPosition() const override { return pos; }
    QString getBackTitle() override { return backTitle; }

private:
    qint64 pos;
    QString backTitle;
};
} // namespace

class TestScreens : public QObject {
    Q_OBJECT
private:
    QString outDir = QStringLiteral(VELTO_BINARY_DIR "/screens");

    void save(QWidget* window, const QString& name)
    {
        QCoreApplication::processEvents();
        QVERIFY(window->grab().save(outDir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

private Q_SLOTS:
    void initTestCase() { QDir().mkpath(outDir); }

    void guidePages()
    {
        RootHarness app(RootHarness::FirstLaunch);
        auto* guide = qobject_cast<GuideViewController*>(app.window()->rootViewController());
        QVERIFY(guide);
        save(app.window(), QStringLiteral("guide-1"));
        guide->myscrollview()->setContentOffset(QPointF(2 * 320, 0));
        guide->scrollViewDidEndDecelerating(guide->myscrollview());
        save(app.window(), QStringLiteral("guide-3"));
    }

    void mainView()
    {
        RootHarness app;
        save(app.window(), QStringLiteral("home"));
        app.root()->showPage(app.top(), new TitledScreen(17));
        app.settle();
        save(app.window(), QStringLiteral("bulletins-title-bar"));
        app.root()->showPage(app.top(), new TitledScreen(24));
        app.settle();
        save(app.window(), QStringLiteral("long-title-bar"));
        app.root()->showDialog(QStringLiteral("设置到站提醒？"), true, nullptr, QStringLiteral("设置提醒"),
            QStringLiteral("取消设置"));
        save(app.window(), QStringLiteral("alert"));
    }

    void busyIndicator()
    {
        RootHarness app;
        app.root()->showProgress(QStringLiteral("正在搜索中..."));
        save(app.window(), QStringLiteral("busy"));
        app.root()->hideProgress();
    }
};

QTEST_MAIN(TestScreens)
#include "tst_screens.moc"
