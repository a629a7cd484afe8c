/*
 * Checks the About, Help and terms screens by pushing each onto a fresh RootHarness and comparing
 * geometry, texts and analytics calls with fixed numbers for a 320 x 504 area under the title bar.
 * Heights of wrapped text are measured with each label's own font metrics and a 280 or 300 wide
 * rectangle, so the checks follow the font in use. The terms test also drags the scroll view with
 * the mouse until it stops and checks where the text ends.
 */
#include "RootHarness.h"
#include "ScreenProbe.h"

#include "app/ViewController.h"
#include "platform/kit/ImageView.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitView.h"
#include "platform/kit/KitWindow.h"
#include "platform/kit/NavigationItem.h"
#include "platform/kit/ScrollView.h"
#include "screens/account/AboutViewController.h"
#include "screens/account/ClauseViewController.h"
#include "screens/account/HelpViewController.h"

#include <QLabel>
#include <QRegularExpression>
#include <QtTest>

class TestInformationScreens : public QObject {
    Q_OBJECT
private:
    // Created in init and destroyed in cleanup, so every test starts from an empty root.
    std::unique_ptr<RootHarness> app;

    // Pushes a new Screen over the current top and settles. Returns nullptr if that screen did not
    // end up on top, which each test QVERIFYs.
    template <typename Screen>
    Screen* open()
    {
        app->root()->showPage(app->top(), new Screen);
        app->settle();
        return qobject_cast<Screen*>(app->top());
    }

private Q_SLOTS:
    void init() { app = std::make_unique<RootHarness>(); }
    void cleanup() { app.reset(); }

    // 320 x 504 under the title bar.
    void aboutLayout()
    {
        auto* about = open<AboutViewController>();
        QVERIFY(about);
        QCOMPARE(about->card()->geometry(), QRect(10, 10, 300, 464));
        const QSize logo = about->logo()->image().size();
        QVERIFY(!logo.isEmpty());
        // The logo is centred in the 300-wide card 10 from its top: a 100-wide image sits at x
        // 100.
        QCOMPARE(about->logo()->geometry(), QRect(QPoint((300 - logo.width()) / 2, 10), logo));
        // A 10 gap, the logo's height, then another 10: an 80-high logo puts the name at 100, the
        // description at 150 and the button at 260.
        const int nameTop = 10 + logo.height() + 10;
        QCOMPARE(about->nameLabel()->geometry(), QRect(0, nameTop, 300, 45));
        QCOMPARE(about->descriptionLabel()->geometry(), QRect(10, nameTop + 50, 280, 100));
        // x 70 with width 160 leaves 70 on each side of the 300-wide card.
        QCOMPARE(about->clauseButton()->geometry(), QRect(70, nameTop + 160, 160, 25));
        QCOMPARE(about->clauseButton()->title(), QStringLiteral("使用条款和隐私政策"));
        // The name spelled out, and the running build's version under it.
        const QStringList nameLines = about->nameLabel()->text().split(QLatin1Char('\n'));
        QCOMPARE(nameLines, QStringList({ QStringLiteral("V  e  l  t  o"), QStringLiteral(VELTO_VERSION) }));
        QVERIFY(about->descriptionLabel()->text().startsWith(QStringLiteral("        本软件可以查询公交线路")));
        // The description's lines fit its frame: no line is cut off.
        const QFontMetrics metrics = about->descriptionLabel()->fontMetrics();
        const QRect needed
            = metrics.boundingRect(QRect(0, 0, 280, 10000), Qt::TextWordWrap, about->descriptionLabel()->text());
        // The measured height must stay under 100 plus half a line. Text needing a whole further
        // line fails, while rounding of less than that passes. On failure the height is printed.
        QVERIFY2(needed.height() < 100 + metrics.height() / 2, qPrintable(QString::number(needed.height())));
    }

    // About opens the terms; the terms' back button returns to about; the page view of about runs
    // while it is on screen.
    void aboutOpensTerms()
    {
        auto* about = open<AboutViewController>();
        QVERIFY(about);
        // Analytics calls are recorded as "pageBegin" or "pageEnd", a tab, and the page name.
        // Leaving for the terms ends the page, and coming back begins it again, hence the count of
        // 2 later.
        QVERIFY(ScreenProbe::analyticsCalls().contains(QStringLiteral("pageBegin\t关于")));
        QTest::mouseClick(about->clauseButton(), Qt::LeftButton);
        app->settle();
        auto* terms = qobject_cast<ClauseViewController*>(app->top());
        QVERIFY(terms);
        QCOMPARE(terms->getFromFlag(), 23);
        QVERIFY(ScreenProbe::analyticsCalls().contains(QStringLiteral("pageEnd\t关于")));
        // Null unless the left bar view is a KitButton, so the check covers both the type and the
        // visibility.
        auto* backButton = qobject_cast<KitButton*>(terms->navigationItem()->leftBarButtonView());
        QVERIFY(backButton && backButton->isVisible());
        QCOMPARE(backButton->title(), QStringLiteral("使用条款和隐私政策"));
        QTest::mouseClick(backButton, Qt::LeftButton);
        app->settle();
        QCOMPARE(app->top(), about);
        QCOMPARE(ScreenProbe::analyticsCalls().filter(QStringLiteral("pageBegin\t关于")).size(), 2);
    }

    void helpLayout()
    {
        auto* help = open<HelpViewController>();
        QVERIFY(help);
        QLabel* introduction = help->introductionLabel();
        QVERIFY(introduction->text().startsWith(QStringLiteral("\"Orvanta.Velto\"是由沈阳Brevon科技有限公司")));
        QCOMPARE(introduction->x(), 20);
        QCOMPARE(introduction->y(), 20);
        QCOMPARE(introduction->width(), 280);
        // As high as its wrapped text: several lines, none cut.
        const int needed = introduction->fontMetrics()
                               .boundingRect(QRect(0, 0, 280, 10000), Qt::TextWordWrap, introduction->text())
                               .height();
        // The label is within one point of its text's wrapped height, and more than three lines
        // high, so a label clipped to a few lines fails.
        QVERIFY(qAbs(introduction->height() - needed) <= 1);
        QVERIFY(needed > 3 * introduction->fontMetrics().height());
        // 20 above the introduction and 20 below it give y = height + 40. x 60 centres the
        // 200-wide view in 320.
        QCOMPARE(help->codeView()->geometry(), QRect(60, introduction->height() + 40, 200, 200));
        QVERIFY(!help->codeView()->image().isNull());
        // QRect::bottom() is top + height - 1, so + 1 is the first row below the code view. A view
        // at y 200 with height 200 puts the label at 399 + 1 + 20 = 420.
        QCOMPARE(help->companyLabel()->geometry(), QRect(0, help->codeView()->geometry().bottom() + 1 + 20, 320, 20));
        QCOMPARE(help->companyLabel()->text(), QStringLiteral("沈阳Brevon科技有限公司"));
    }

    // The terms: the shipped text's shape, and a scroll that reaches its end.
    void termsText()
    {
        const QString text = ClauseViewController::clauseText();
        QVERIFY(text.startsWith(QStringLiteral("Pellium\n\n服务使用协议及法律声明\n\n")));
        QVERIFY(text.endsWith(QStringLiteral("\n\n")) && !text.endsWith(QStringLiteral("\n\n\n")));
        // Length between 2200 and 2300 characters, printed on failure.
        QVERIFY2(qAbs(text.size() - 2250) <= 50, qPrintable(QString::number(text.size())));
        // Nine sections in order, each heading on a line of its own after an empty line.
        const QStringList headings { QStringLiteral("1. 特别提示"), QStringLiteral("2. 服务内容"),
            QStringLiteral("3. 隐私保护"), QStringLiteral("4. 免责声明"), QStringLiteral("5. 违约赔偿"),
            QStringLiteral("6. 修改协议"), QStringLiteral("7. 法律管辖"), QStringLiteral("8. 通知和送达"),
            QStringLiteral("9. 其他规定") };
        // Each search starts at the previous heading's position, and found > at rejects both -1
        // and a match at the same place, so the nine headings must appear in this order.
        qsizetype at = 0;
        for (const QString& heading : headings) {
            const qsizetype found = text.indexOf(QStringLiteral("\n\n") + heading + QLatin1Char('\n'), at);
            QVERIFY2(found > at, qPrintable(heading));
            at = found;
        }
        // Spot checks that some numbered and lettered sub-clauses start on lines of their own.
        for (const QString& clause : { QStringLiteral("\n1.2 "), QStringLiteral("\n3.5 "), QStringLiteral("\ne) "),
                 QStringLiteral("\n4.3 关于法律责任\n"), QStringLiteral("\n9.2 ") })
            QVERIFY2(text.contains(clause), qPrintable(clause));
    }

    void termsScrollToTheEnd()
    {
        auto* terms = open<ClauseViewController>();
        QVERIFY(terms);
        ScrollView* scroll = terms->scrollView();
        QLabel* label = terms->clauseLabel();
        QCOMPARE(scroll->geometry(), QRect(0, 0, 320, 504));
        QCOMPARE(label->text(), ClauseViewController::clauseText());
        QCOMPARE(label->geometry().topLeft(), QPoint(10, 15));
        QCOMPARE(label->width(), 300);
        // The content is 15 above the label and 10 below it; that 10 is the gap checked at the
        // end.
        QCOMPARE(scroll->contentSize(), QSizeF(320, label->height() + 25));
        // The label holds the whole wrapped text.
        const int needed = label->fontMetrics()
                               .boundingRect(QRect(0, 0, 300, 100000), Qt::TextWordWrap, label->text())
                               .height();
        QVERIFY(qAbs(label->height() - needed) <= 1);

        // Dragged up until it stops: the last lines are on screen, 10 points above the foot.
        const double end = scroll->contentSize().height() - 504;
        QVERIFY(end > 504);
        // Each drag presses at y 480, moves 400 up in 40 steps of 10 and releases. The 500 ms wait
        // lets any movement after release settle.
        const auto dragUp = [scroll] {
            const QPoint from(160, 480);
            QTest::mousePress(scroll, Qt::LeftButton, {}, from);
            for (int step = 1; step <= 40; ++step)
                QTest::mouseMove(scroll, from - QPoint(0, step * 10), 5);
            QTest::mouseRelease(scroll, Qt::LeftButton, {}, from - QPoint(0, 400), 5);
            QTest::qWait(500);
        };
        // Up to 30 drags until within half a point of the end, then one more. The extra drag must
        // leave the offset at the end and not beyond it.
        for (int drag = 0; drag < 30 && scroll->contentOffset().y() < end - 0.5; ++drag)
            dragUp();
        dragUp();
        QTRY_COMPARE(scroll->contentOffset().y(), end);
        const QPoint labelBottomOnScreen = label->mapTo(scroll, QPoint(0, label->height()));
        QVERIFY(labelBottomOnScreen.y() <= 504 - 10);
        // The label's bottom, mapped into the scroll view, lies 10 to 11 points above its foot at
        // 504; the extra point allows for rounding.
        QVERIFY(labelBottomOnScreen.y() >= 504 - 11);
    }
};

QTEST_MAIN(TestInformationScreens)
#include "tst_informationscreens.moc"
