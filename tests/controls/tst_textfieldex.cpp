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
        field.setPadding(enable, 3, 5, 3, 5);
        QCOMPARE(field.textRectForBounds(QRect(0, 0, 200, 40)), expected);
        QCOMPARE(field.editingRectForBounds(QRect(0, 0, 200, 40)), expected);
        QCOMPARE(field.textMargins(), enable ? QMargins(5, 3, 5, 3) : QMargins());
    }
};

QTEST_MAIN(TestTextFieldEx)
#include "tst_textfieldex.moc"
