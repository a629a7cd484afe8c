/*
 * Checks UITextFieldEx's padding and clear-button behaviour. The margins given to setPadding feed
 * textRectForBounds, editingRectForBounds and the line edit's text margins alike, and disabling
 * padding falls back to the full bounds. The clear-button test moves focus between the field and a
 * plain QLineEdit to see the button follow the chosen mode.
 */
#include "controls/UITextFieldEx.h"

#include <QtTest>

class TestTextFieldEx : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textRect_data()
    {
        QTest::addColumn<bool>("enable");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("padding off uses the whole bounds") << false << QRect(0, 0, 200, 40);
        QTest::newRow("padding on moves the text in") << true << QRect(5, 3, 190, 34);
    }
    void textRect()
    {
        QFETCH(bool, enable);
        QFETCH(QRect, expected);
        UITextFieldEx field;
        // The 3s land on top and bottom and the 5s on left and right, so 200x40 shrinks to 190x34
        // at (5, 3).
        field.setPadding(enable, 3, 5, 3, 5);
        QCOMPARE(field.textRectForBounds(QRect(0, 0, 200, 40)), expected);
        QCOMPARE(field.editingRectForBounds(QRect(0, 0, 200, 40)), expected);
        QCOMPARE(field.textMargins(), enable ? QMargins(5, 3, 5, 3) : QMargins());
    }

    // The clear button shows over a field with text only as its mode says: while editing means
    // while the field has the focus.
    void clearButtonMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("shownIdle");
        QTest::addColumn<bool>("shownEditing");
        // Modes are stored as int and cast back to ClearButtonMode in the test.
        QTest::newRow("never") << int(UITextFieldEx::ClearButtonNever) << false << false;
        QTest::newRow("while editing") << int(UITextFieldEx::ClearButtonWhileEditing) << false << true;
        QTest::newRow("always") << int(UITextFieldEx::ClearButtonAlways) << true << true;
    }
    void clearButtonMode()
    {
        QFETCH(int, mode);
        QFETCH(bool, shownIdle);
        QFETCH(bool, shownEditing);
        QWidget window;
        auto* field = new UITextFieldEx(&window);
        auto* other = new QLineEdit(&window);
        other->move(0, 50);
        field->setText(QStringLiteral("113"));
        field->setClearButtonMode(UITextFieldEx::ClearButtonMode(mode));
        window.show();
        window.activateWindow();
        // Focus only moves within an active window, so without this the idle and editing cases
        // could not be told apart.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        other->setFocus();
        // Focus changes are awaited with QTRY because focus events may arrive after setFocus
        // returns.
        QTRY_VERIFY(other->hasFocus());
        QCOMPARE(field->isClearButtonEnabled(), shownIdle);
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(field->isClearButtonEnabled(), shownEditing);
        other->setFocus();
        QTRY_VERIFY(!field->hasFocus());
        // Losing focus again must restore the idle state, so the mode is applied on every focus
        // change, not only the first.
        QCOMPARE(field->isClearButtonEnabled(), shownIdle);
    }
};

QTEST_MAIN(TestTextFieldEx)
#include "tst_textfieldex.moc"
