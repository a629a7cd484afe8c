// Both web page screens when the web engine module cannot be loaded: the rider sees the same
// notice in place of the page, and nothing crashes.
#include "RootHarness.h"

#include "app/ViewController.h"
#include "platform/kit/Reachability.h"
#include "screens/account/BulletinDetailViewController.h"
#include "screens/account/KSTWebViewController.h"

#include <QLabel>
#include <QtTest>

namespace {
// Installs a check as the shared reachability check for as long as it lives: the default comes
// back when the scope ends, also when a failed check ends a row early.
class SharedReachability {
public:
    explicit SharedReachability(Reachability* check) { Reachability::setShared(check); }
    ~SharedReachability() { Reachability::setShared(nullptr); }
    SharedReachability(const SharedReachability&) = delete;
    SharedReachability& operator=(const SharedReachability&) = delete;
};
} // namespace

class TestWebUnavailable : public QObject {
    Q_OBJECT
private:
    const Reachability* defaultCheck = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        // Read when the first page view is asked for: no module there.
        qputenv("VELTO_MODULE_DIR", "/nonexistent");
        defaultCheck = &Reachability::reachabilityForInternetConnection();
    }
    // No row leaves its check installed, a row that failed half-way included.
    void cleanup() { QCOMPARE(&Reachability::reachabilityForInternetConnection(), defaultCheck); }

    void screenShowsTheNotice_data()
    {
        QTest::addColumn<bool>("bulletin");
        QTest::newRow("business page") << false;
        QTest::newRow("bulletin page") << true;
    }

    void screenShowsTheNotice()
    {
        QFETCH(bool, bulletin);
        FixedReachability online { 1 };
        const SharedReachability installed(&online);
        RootHarness app;
        BaseViewController* screen = nullptr;
        if (bulletin) {
            auto filter = std::make_shared<FilterObj>();
            filter->mTag = QStringLiteral("http://127.0.0.1:1/page/1");
            filter->mKey = QStringLiteral("线路调整");
            filter->mFlag = 17;
            screen = new BulletinDetailViewController;
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^web: cannot load the web engine")));
            app.root()->showPage(app.top(), screen, filter);
        } else {
            auto* page = new KSTWebViewController;
            page->setViewPosition(32);
            page->setUrl(QStringLiteral("http://127.0.0.1:1/"));
            screen = page;
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^web: cannot load the web engine")));
            app.root()->showPage(app.top(), screen);
        }
        app.settle();
        QCOMPARE(app.top(), screen);
        auto* notice = screen->findChild<QLabel*>(QStringLiteral("webUnavailable"));
        QVERIFY(notice);
        QCOMPARE(notice->text(), QStringLiteral("网页无法打开"));
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->geometry(), screen->rect());
    }
};

QTEST_MAIN(TestWebUnavailable)
#include "tst_webunavailable.moc"
