/*
 * Tests Toast, a message shown as a disabled QLineEdit strip placed in a root widget or, when
 * another window holds a widget named UIKeyboard, in that window. The tests check the strip's
 * size, font and position, how a long text shrinks the font, the fade-in, two-second stay and
 * fade-out, and that a toast deletes itself and its strip when done. QPointer detects those
 * deletions, and the strips helper counts only disabled direct children, so toast strips are told
 * apart from editable fields.
 */
#include "controls/Toast.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

namespace {

// With no opacity effect the value is 1.0, so reading 0.0 before show proves an effect is already
// installed.
double opacityOf(QWidget* widget)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

// The toast strips among a view's children (disabled text fields; the screens' own fields edit).
QList<QLineEdit*> strips(QWidget* parent)
{
    // Only direct children count, matching where show() places the strip.
    QList<QLineEdit*> found = parent->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    found.removeIf([](QLineEdit* field) { return field->isEnabled(); });
    return found;
}

} // namespace

class TestToast : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stripSitsCentredNearTheBottom()
    {
        QWidget root;
        root.resize(320, 568);
        root.show();
        Toast* toast = Toast::makeText(QStringLiteral("已成功收藏线路！"), 2000, &root);
        QLineEdit* strip = toast->toastLabel();
        QVERIFY(strip);
        QVERIFY(!strip->parentWidget()); // not shown before show()
        toast->show();
        QCOMPARE(strip->parentWidget(), &root);
        QVERIFY(strip->isVisible());
        QCOMPARE(strip->text(), QStringLiteral("已成功收藏线路！"));
        // The strip's bottom sits 50 px above the root's bottom: y = 568 - 30 - 50 = 488 for a 30
        // px strip.
        QCOMPARE(strip->geometry().y(), 568 - 30 - 50);
        QCOMPARE(strip->height(), 30);
        QCOMPARE(strip->font().pixelSize(), 16);
        const double textWidth = QFontMetricsF(strip->font()).horizontalAdvance(strip->text());
        // Width is the text advance plus 10 px of padding, within 1 px for rounding.
        QVERIFY(qAbs(strip->width() - (textWidth + 10)) <= 1);
        // Centred on x 160, half of the 320 px root.
        QVERIFY(qAbs(strip->geometry().center().x() - 160) <= 1);
        QVERIFY(!strip->isEnabled()); // never edits
    }

    // A long text shrinks the font; a text too long even at the smallest size still gives a strip
    // inside the root, at most its width less 10.
    void longTextShrinksToFitTheRoot_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fitsWhenShrunk");
        QTest::newRow("fits when shrunk")
            << QStringLiteral("当前设备的网络状态不正常，请检查网络设置后再试一次，谢谢您的耐心等待") << true;
        // At the 5 px floor, 120 CJK characters still measure about 600 px, far wider than 320.
        QTest::newRow("120 characters: too long at any size") << QString(120, QChar(0x8DEF)) << false;
    }
    void longTextShrinksToFitTheRoot()
    {
        QFETCH(QString, text);
        QFETCH(bool, fitsWhenShrunk);
        QWidget root;
        root.resize(320, 568);
        root.show();
        Toast* toast = Toast::makeText(text, 2000, &root);
        toast->show();
        QLineEdit* strip = toast->toastLabel();
        // Both rows require some shrinking, so both texts must be too wide at 16 px.
        QVERIFY(strip->font().pixelSize() < 16);
        if (fitsWhenShrunk)
            QVERIFY(QFontMetricsF(strip->font()).horizontalAdvance(text) <= 320 - 20);
        else
            QCOMPARE(strip->font().pixelSize(), 5);
        // Whatever the font, the strip is capped at 310 px, starts at least 5 px from the left and
        // ends before x 316.
        QVERIFY(strip->width() <= 320 - 10);
        QVERIFY(strip->geometry().right() < 320 - 4);
        QVERIFY(strip->x() >= 5);
        QVERIFY(qAbs(strip->geometry().center().x() - 160) <= 1);
    }

    void fadesInStaysTwoSecondsAndGoes()
    {
        // The duration given to makeText is not used: 5000 still stays two seconds.
        QWidget root;
        root.resize(320, 568);
        root.show();
        QPointer<Toast> toast = Toast::makeText(QStringLiteral("没有搜索到相关信息！"), 5000, &root);
        QPointer<QLineEdit> strip = toast->toastLabel();
        // The strip starts transparent before show and must reach full opacity within 2 s.
        QCOMPARE(opacityOf(strip), 0.0);
        QElapsedTimer clock;
        clock.start();
        toast->show();
        QTRY_COMPARE_WITH_TIMEOUT(opacityOf(strip), 1.0, 2000);
        QVERIFY(strip->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!strip, 4500); // 0.4 + 2 + 0.4 s, far from 5.8
        // Not before its two seconds, however late the loop ran (timers never fire early).
        QVERIFY2(clock.elapsed() >= 2000, qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY(!toast); // it deletes itself
        // After the self-deletion, no disabled strip is left among the root's children.
        QVERIFY(strips(&root).isEmpty());
    }

    void showingTwiceShowsOnce()
    {
        QWidget root;
        root.resize(320, 568);
        root.show();
        QPointer<Toast> toast = Toast::makeText(QStringLiteral("请输入起点"), 2000, &root);
        toast->show();
        // A second show on a toast already showing must not add a second strip.
        toast->show();
        QCOMPARE(strips(&root).size(), 1);
        // dismiss ends the toast early; it must delete itself within 2 s, sooner than its normal
        // stay plus fades.
        toast->dismiss();
        QTRY_VERIFY_WITH_TIMEOUT(!toast, 2000);
        QCOMPARE(strips(&root).size(), 0);
    }

    void withoutKeyboardEditingEnds()
    {
        QWidget root;
        root.resize(320, 568);
        auto* field = new QLineEdit(&root);
        field->setGeometry(10, 10, 200, 30);
        root.show();
        QApplication::setActiveWindow(&root);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        // With no keyboard widget present, showing a toast takes focus from the field being
        // edited.
        Toast::makeText(QStringLiteral("请输入终点"), 2000, &root)->show();
        QVERIFY(!field->hasFocus());
    }

    void keyboardWindowHostsTheStrip()
    {
        QWidget root;
        root.resize(320, 568);
        auto* field = new QLineEdit(&root);
        root.show();
        QWidget keyboardWindow;
        keyboardWindow.resize(320, 568);
        auto* keyboard = new QWidget(&keyboardWindow);
        keyboard->setObjectName(QStringLiteral("UIKeyboard"));
        // The keyboard fills the bottom 216 px of a second window; its object name is what marks
        // that window as the keyboard's.
        keyboard->setGeometry(0, 352, 320, 216);
        keyboardWindow.show();
        QApplication::setActiveWindow(&root);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());

        Toast* toast = Toast::makeText(QStringLiteral("请输入验证码"), 2000, &root);
        toast->show();
        QLineEdit* strip = toast->toastLabel();
        // The strip goes to the keyboard's top-level window, not to root and not to the keyboard
        // widget itself.
        QCOMPARE(strip->parentWidget(), &keyboardWindow);
        // Above the keyboard: the last child, drawn on top.
        QCOMPARE(keyboardWindow.children().last(), strip);
        // Nothing is placed in root when the keyboard window hosts the strip.
        QVERIFY(strips(&root).isEmpty());
        QVERIFY(field->hasFocus()); // the keyboard stays
    }
};

QTEST_MAIN(TestToast)
#include "tst_toast.moc"
