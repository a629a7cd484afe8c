#pragma once

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QWidget;

// Stateless helpers used across the application: colours and small images, input checks, text
// sizing and clean-up, and the display texts of distances, durations and dates.
class Tools {
public:
    // Colours: 0xRRGGBB, or components 0-255 with alpha 0-1.
    static QColor colorWithHex(quint32 hex, double alpha = 1.0);
    static QColor colorcolorWithRed(double red, double green, double blue, double alpha);
    // A label's (or any widget's) text colour, through its palette: no style sheet.
    static void setTextColor(QWidget* widget, const QColor& color);

    // Small images.
    static QImage imageWithColor(const QColor& color);
    static QImage colorToImage(const QRectF& rect, const QColor& color);
    static QImage imageWithImageSimple(const QImage& image, const QSizeF& size);
    static QImage convertViewToImage(QWidget* view);
    static QImage createHeadImg(const QImage& image, const QRectF& frame);

    // Input checks.
    static bool isNumber(const QString& text);
    // Case-insensitive; true when the pattern matches anywhere; false when it does not compile.
    static bool match(const QString& text, const QString& expression);
    // Mainland mobile numbers, optionally with "+86", "086" or "86" in front.
    static bool checkPhoneNumberValid(const QString& text);
    static bool checkPasswordValid(const QString& text);

    // Text sizing: the one-line size of the text fitted into maxWidth - 2 * padding, the font
    // shrinking down to 5 points when needed.
    static QSizeF stringWithFont(const QFont& font, const QString& text, double maxWidth, double padding);
    // Shrinks the font of a QLineEdit or QLabel until its text fits into maxWidth - 2 * padding and
    // narrows the view around its text, keeping its centre. Other views are left alone.
    static void fitWithTextField(QWidget* view, double maxWidth, double padding);

    // Text clean-up.
    static QString flattenHTML(const QString& html, const QString& replace = QString());
    // The text between the (one-character) start marker and the end marker, or a null text.
    static QString cutString(const QString& text, const QString& start, const QString& end);
    // A server's text as the screens show it: without the characters that override, embed or
    // isolate a direction (U+202A-U+202E, U+2066-U+2069), with which a name reads other than it is
    // ("gnp.exe" shown as "exe.png"). The marks U+200E, U+200F and U+061C stay: they only settle
    // the side of neutral characters next to them, as right-to-left texts need.
    static QString withoutDirectionControls(const QString& text);

    // Display texts.
    static QString formatSecondStr(int seconds);
    // "%d米" up to 1000 metres, "%.1f公里" above; with a colour, the number wrapped in a font tag.
    static QString formatKmStr(int metres, const QString& color = QString());
    // "今天", "昨天", a weekday name or a date, relative to now (or to the given now). A time before
    // 1970-01-01 00:00:00.001 UTC or after the year 9999 is no time: an empty text.
    static QString formatTime(qint64 millis);
    static QString formatTime(qint64 millis, const QDateTime& now);

    // The device's model name, sent as "model": the configured identifier ("device/model"), else the
    // machine's own, with known phone identifiers turned into their names.
    static QString deviceString();
    // The configured screen width / 320.
    static double getScalingContrast();
};
