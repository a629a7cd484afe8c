/*
 * Checks the behaviour shared by the app's screens through BaseViewController and its helpers: the
 * title for each position id, the transition for each animation type, the title-bar offset and
 * content geometry for each system version, the home title font size, and the cell separator.
 * PlainScreen is a minimal screen whose position id and title-bar choice the constructor fixes, so
 * layout can be driven without a real page. RootHarness provides the root navigation stack and
 * window that the layout tests push onto and then let settle.
 */
#include "RootHarness.h"

#include "app/BaseViewController.h"
#include "app/Configs.h"
#include "app/ViewController.h"
#include "platform/kit/MAnimation.h"
#include "platform/kit/NavigationBar.h"
#include "platform/kit/NavigationController.h"
#include "platform/kit/NavigationItem.h"

#include <QLabel>
#include <QtTest>

namespace {
// Position id and title-bar visibility come straight from the constructor arguments and stay
// public, so each test picks the layout case it needs.
class PlainScreen : public BaseViewController {
public:
    PlainScreen(qint64 pos, bool hideBar)
        : pos(pos)
        , hideBar(hideBar)
    {
    }
    qint64 getMyViewPosition() const override { return pos; }
    bool mustHiddenTitleBar() const override { return hideBar; }
    qint64 pos;
    bool hideBar;
};
} // namespace

class TestBaseScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void titles_data()
    {
        QTest::addColumn<qint64>("pos");
        QTest::addColumn<QString>("title");
        QTest::newRow("home") << qint64(1) << QStringLiteral("Velto");
        QTest::newRow("more") << qint64(2) << QStringLiteral("个人中心");
        QTest::newRow("terms") << qint64(24) << QStringLiteral("使用条款和隐私政策");
        QTest::newRow("web page 32") << qint64(32) << QStringLiteral("我的4G+");
        QTest::newRow("advert") << qint64(49) << QStringLiteral("广告");
        QTest::newRow("password recovery") << qint64(50) << QStringLiteral("忘记密码");
        QTest::newRow("former home") << qint64(273) << QStringLiteral("实时公交");
        // A null QString marks ids with no title, including 38, which lies between ids that do
        // have titles.
        QTest::newRow("real-time bus: none") << qint64(7) << QString();
        QTest::newRow("base: none") << qint64(0) << QString();
        QTest::newRow("unknown id") << qint64(100) << QString();
        QTest::newRow("between web ids") << qint64(38) << QString();
    }

    void titles()
    {
        QFETCH(qint64, pos);
        QFETCH(QString, title);
        QCOMPARE(Configs::getTitleByPos(pos), title);
        // QString equality treats null and empty as equal, so this second compare is what tells
        // "no title" (null) apart from an empty title.
        QCOMPARE(Configs::getTitleByPos(pos).isNull(), title.isNull());
    }

    void animations_data()
    {
        QTest::addColumn<unsigned>("type");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("from");
        QTest::addColumn<double>("duration");
        // Types 0 and 5 bracket the four types that give a transition, and both must yield no
        // animation.
        QTest::newRow("0: none") << 0u << false << 0 << 0 << 0.0;
        QTest::newRow("1: push from the bottom")
            << 1u << true << int(Transition::Push) << int(Transition::FromBottom) << 0.4;
        QTest::newRow("2: push from the top") << 2u << true << int(Transition::Push) << int(Transition::FromTop) << 0.4;
        QTest::newRow("3: flip from the left")
            << 3u << true << int(Transition::Flip) << int(Transition::FromLeft) << 0.5;
        QTest::newRow("4: flip from the right")
            << 4u << true << int(Transition::Flip) << int(Transition::FromRight) << 0.5;
        QTest::newRow("5: none") << 5u << false << 0 << 0 << 0.0;
    }

    void animations()
    {
        QFETCH(unsigned, type);
        QFETCH(bool, exists);
        QFETCH(int, kind);
        QFETCH(int, from);
        QFETCH(double, duration);
        const auto animation = MAnimation::getAnimation(type);
        // Rows without an animation end here, because there are no fields to check.
        QCOMPARE(bool(animation), exists);
        if (!animation)
            return;
        QCOMPARE(int(animation->type), kind);
        QCOMPARE(int(animation->subtype), from);
        QCOMPARE(animation->duration, duration);
        // Each animation from this lookup keeps its final state once it ends.
        QVERIFY(animation->fillForwards);
    }

    void pushWithAnimationTypeLandsOnTop()
    {
        RootHarness app;
        auto* screen = new PlainScreen(9, false);
        // Type 1 is the push-from-the-bottom transition that animations() checks.
        app.root()->pushViewController(screen, true, 1);
        // The new screen is on top at once, before its animation has settled; only its geometry
        // waits for settle().
        QCOMPARE(app.top(), screen);
        app.settle();
        // With the bar shown on the default version, 64 + 504 = 568 fills the window height.
        QCOMPARE(screen->geometry(), QRect(0, 64, 320, 504));
    }

    void titleBarOffset_data()
    {
        QTest::addColumn<bool>("hideBar");
        QTest::addColumn<QByteArray>("systemVersion");
        QTest::addColumn<double>("offset");
        // Versions 7 and later give 64 and 6.1 gives 44; a hidden bar gives 0 whatever the
        // version.
        QTest::newRow("version 8") << false << QByteArray("8.0") << 64.0;
        QTest::newRow("version 7") << false << QByteArray("7.0") << 64.0;
        QTest::newRow("version 6.1") << false << QByteArray("6.1") << 44.0;
        QTest::newRow("title bar hidden") << true << QByteArray("8.0") << 0.0;
    }

    void titleBarOffset()
    {
        QFETCH(bool, hideBar);
        QFETCH(QByteArray, systemVersion);
        QFETCH(double, offset);
        RootHarness app;
        // The version goes into the config before the screen is created and shown, the order this
        // test relies on.
        app.home.writeConfig("[device]\nsystemVersion=" + systemVersion + "\n");
        auto* screen = new PlainScreen(9, hideBar);
        app.root()->showPage(app.top(), screen);
        app.settle();
        QCOMPARE(screen->getTopOffsetY(), offset);
        QCOMPARE(screen->getMyWidth(), 320.0);
        // For example, version 6.1 gives a height of 568 − 44 = 524 and the geometry (0, 44, 320,
        // 524).
        QCOMPARE(screen->getMyHeight(), 568.0 - offset);
        // The content area starts right below the title bar (at the top when the bar is hidden).
        QCOMPARE(screen->geometry(), QRect(0, int(offset), 320, 568 - int(offset)));
        NavigationBar* bar = screen->navigationController()->navigationBar();
        QCOMPARE(bar->isVisible(), !hideBar);
    }

    void homeTitleFontSize_data()
    {
        QTest::addColumn<double>("screenWidth");
        QTest::addColumn<double>("size");
        QTest::newRow("320 wide") << 320.0 << 15.84;
        QTest::newRow("375 wide") << 375.0 << 18.93;
    }

    void homeTitleFontSize()
    {
        QFETCH(double, screenWidth);
        QFETCH(double, size);
        // The tolerance lets the two-decimal expected sizes match the computed double.
        QVERIFY(qAbs(BaseViewController::homeTitleFontSize(screenWidth) - size) < 0.005);
    }

    void homeShowsItsTitleView()
    {
        RootHarness app;
        // A default harness has the home screen on top; a title view that is not a QLabel makes
        // qobject_cast return null and fails the QVERIFY.
        auto* title = qobject_cast<QLabel*>(app.top()->navigationItem()->titleView());
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Orvanta"));
        QCOMPARE(title->size(), QSize(200, 44));
        QCOMPARE(title->font().pixelSize(), 16);
        // An x of 60 leaves 60 on each side of the 200-wide label in the 320-wide window.
        QCOMPARE(title->geometry(), QRect(60, 20, 200, 44));
    }

    void cellSeparatorSitsAtTheFoot()
    {
        // The unique_ptr owns the returned widget, so it is deleted when the test ends.
        std::unique_ptr<QWidget> line(BaseViewController::getCellSeparatorWithCellHeight(60, 300));
        // A cell height of 60 puts the 1-pixel line at y 59, the last row inside the cell; the
        // width comes from the second argument.
        QCOMPARE(line->geometry(), QRect(0, 59, 300, 1));
        QCOMPARE(line->palette().color(QPalette::Window), QColor(0xE0, 0xE0, 0xE0));
    }
};

QTEST_MAIN(TestBaseScreen)
#include "tst_basescreen.moc"
