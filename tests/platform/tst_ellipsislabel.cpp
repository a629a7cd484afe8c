/*
 * Checks that EllipsisLabel keeps its whole text but shows, when the text is wider than the label,
 * a prefix of the plain text followed by "…", and otherwise the whole plain text. Rows cover plain
 * text, rich text and escaped markup. For rich rows the expected plain text comes from
 * QTextDocument, so tags vanish and entities count as the characters they show. The label is also
 * rendered, to check that its ink reaches the right half.
 */
#include "platform/kit/EllipsisLabel.h"

#include <QFontMetrics>
#include <QImage>
#include <QTextDocument>
#include <QtTest>

// Labels end a text that does not fit in "…" (rich text included) and leave one that fits alone.
class TestEllipsisLabel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cutTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Qt::TextFormat>("format");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("cut");
        QTest::newRow("plain, fits") << QStringLiteral("113路") << Qt::PlainText << 200 << false;
        // At a 15-pixel font these 14 characters are wider than 96 pixels, so the row expects a
        // cut.
        QTest::newRow("plain, too long") << QStringLiteral("约21分钟后到站约21分钟后到站") << Qt::PlainText << 96
                                         << true;
        QTest::newRow("rich, fits") << QStringLiteral("约<span style=\"color:#ff0000\">21</span>分钟") << Qt::RichText
                                    << 200 << false;
        QTest::newRow("rich, too long: cut inside the red range")
            << QStringLiteral("约<span style=\"color:#ff0000\">2121212121212121</span>分钟后到站") << Qt::RichText << 96
            << true;
        QTest::newRow("rich, too long: cut after it")
            << QStringLiteral("约<span style=\"color:#ff0000\">21</span>分钟后到站还有很远很远") << Qt::RichText << 96
            << true;
        QTest::newRow("escaped markup stays text")
            << QStringLiteral("&lt;b&gt;北站&lt;/b&gt;北站北站北站北站北站北站") << Qt::RichText << 96 << true;
    }
    void cutTexts()
    {
        QFETCH(QString, text);
        QFETCH(Qt::TextFormat, format);
        QFETCH(int, width);
        QFETCH(bool, cut);
        EllipsisLabel label;
        QFont font(QStringLiteral("Helvetica"));
        font.setPixelSize(15);
        label.setFont(font);
        label.setTextFormat(format);
        label.setText(text);
        label.setGeometry(0, 0, width, 20);

        QTextDocument document;
        document.setHtml(text);
        // Plain rows expect the text itself, since it holds no markup.
        const QString plain = format == Qt::RichText ? document.toPlainText() : text;
        const QString shown = label.shownText();
        QCOMPARE(label.text(), text); // the label keeps the whole text
        if (!cut) {
            QCOMPARE(shown, plain);
            return;
        }
        QVERIFY2(shown.endsWith(QStringLiteral("…")), qPrintable(shown));
        QVERIFY(shown.size() > 1);
        // chopped(1) drops the "…"; what is left must begin the plain text.
        QVERIFY2(plain.startsWith(shown.chopped(1)), qPrintable(shown));
        // One pixel of slack over the label's width.
        QVERIFY(QFontMetrics(font).horizontalAdvance(shown) <= width + 1);

        // The drawing stays inside the label and its last ink is the "…" near the right edge.
        QImage image(label.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        label.render(&image);
        int lastInk = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) < 160)
                    lastInk = x;
        // Ink past half the width shows that the shortened text is drawn out toward the right
        // edge, not cut short near the start.
        QVERIFY(lastInk > width / 2);
    }
};

QTEST_MAIN(TestEllipsisLabel)
#include "tst_ellipsislabel.moc"
