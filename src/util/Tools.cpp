/*
 * Helpers over Qt types. Colours and images are painted with QPainter onto transparent
 * premultiplied ARGB images. Text fitting shrinks a font one pixel at a time through fittingFont,
 * and the checks wrap QRegularExpression. The display texts build Chinese strings from numbers and
 * local dates. Nothing is kept between calls besides two function-local constant tables, and
 * deviceString and getScalingContrast read the application's configuration through AppConfig.
 */
#include "util/Tools.h"

#include "config/AppConfig.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QWidget>

#include <sys/utsname.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double minimumFontSize = 5.0;

// A font set in points has no pixel size, so its line height, rounded and at least 1, is used as
// the starting pixel size.
int pixelSizeOf(const QFont& font)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return std::max(1, static_cast<int>(std::lround(QFontMetricsF(font).height())));
}

// The largest size, from the font's own down to the minimum, at which the text fits the width on
// one line; the minimum when none does.
QFont fittingFont(const QFont& font, const QString& text, double width)
{
    QFont candidate = font;
    // Tries each whole pixel size downward: a 17-pixel font is measured at most 13 times, from 17
    // to 5.
    for (int size = pixelSizeOf(font); size >= static_cast<int>(minimumFontSize); --size) {
        candidate.setPixelSize(size);
        if (QFontMetricsF(candidate).horizontalAdvance(text) <= width)
            return candidate;
    }
    // This also covers a starting size already below 5, where the loop never runs: a 3-pixel font
    // comes back at 5.
    candidate.setPixelSize(static_cast<int>(minimumFontSize));
    return candidate;
}

QString machineIdentifier()
{
    struct utsname info {};
    // On failure the identifier is empty, and deviceString then returns that empty text unchanged.
    if (uname(&info) != 0)
        return QString();
    return QString::fromUtf8(info.machine);
}

} // namespace

QColor Tools::colorWithHex(quint32 hex, double alpha)
{
    // Each byte of 0xRRGGBB is shifted out and divided by 255: 0xFF8000 gives red 1.0, green about
    // 0.502 and blue 0.
    return QColor::fromRgbF(((hex >> 16) & 0xFF) / 255.0f, ((hex >> 8) & 0xFF) / 255.0f, (hex & 0xFF) / 255.0f,
        static_cast<float>(alpha));
}

QColor Tools::colorcolorWithRed(double red, double green, double blue, double alpha)
{
    // Components are divided by 255 and alpha is taken as it is, so (255, 128, 0, 0.5) equals
    // colorWithHex(0xFF8000, 0.5).
    return QColor::fromRgbF(static_cast<float>(red / 255.0), static_cast<float>(green / 255.0),
        static_cast<float>(blue / 255.0), static_cast<float>(alpha));
}

void Tools::setTextColor(QWidget* widget, const QColor& color)
{
    // Both roles are set because a label draws its text with WindowText and a line edit with Text.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

QImage Tools::imageWithColor(const QColor& color)
{
    return colorToImage(QRectF(0, 0, 1, 1), color);
}

QImage Tools::colorToImage(const QRectF& rect, const QColor& color)
{
    // Fractional sizes round up and each side is at least 1 pixel, so a 2.3 by 0 rect gives a 3 by
    // 1 image; the colour is painted over the rect's own size on a transparent background.
    const QSize size(std::max(1, static_cast<int>(std::ceil(rect.width()))),
        std::max(1, static_cast<int>(std::ceil(rect.height()))));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(QRectF(QPointF(0, 0), rect.size()), color);
    return image;
}

QImage Tools::imageWithImageSimple(const QImage& image, const QSizeF& size)
{
    // Rounds to the nearest pixel, at least 1 on each side; the image is stretched to the
    // requested size without keeping its aspect ratio.
    const QSize target(std::max(1, static_cast<int>(std::lround(size.width()))),
        std::max(1, static_cast<int>(std::lround(size.height()))));
    QImage result(target, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), size), image);
    return result;
}

QImage Tools::convertViewToImage(QWidget* view)
{
    if (!view)
        return QImage();
    return view->grab().toImage();
}

QImage Tools::createHeadImg(const QImage& image, const QRectF& frame)
{
    // A round head picture: the image filling the circle (aspect fill) inside a 3-point white ring.
    // The picture is clipped to its frame, so no shadow shows outside it.
    QImage result = colorToImage(QRectF(QPointF(0, 0), frame.size()), Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds(QPointF(0, 0), frame.size());
    QPainterPath circle;
    circle.addEllipse(bounds);
    painter.setClipPath(circle);
    if (!image.isNull()) {
        // The image is scaled to cover the circle: a 200 by 100 image in a 50 by 50 frame becomes
        // 100 by 50 and is centred, so 25 pixels on each side fall outside the clip.
        const QSizeF filled = QSizeF(image.size()).scaled(bounds.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(bounds.center().x() - filled.width() / 2, bounds.center().y() - filled.height() / 2,
            filled.width(), filled.height());
        painter.drawImage(target, image);
    }
    painter.setPen(QPen(Qt::white, 3.0 * 2)); // half of the stroke lies outside the clip
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(bounds);
    return result;
}

// An empty text passes, and so does a newline; any other character, such as a sign or a decimal
// point, fails.
bool Tools::isNumber(const QString& text)
{
    return std::all_of(text.begin(), text.end(),
        [](QChar c) { return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('\n'); });
}

bool Tools::match(const QString& text, const QString& expression)
{
    // The pattern is not anchored here: the two checks below write ^ and $ themselves so that the
    // whole text must match.
    const QRegularExpression pattern(expression, QRegularExpression::CaseInsensitiveOption);
    if (!pattern.isValid())
        return false;
    return pattern.match(text).hasMatch();
}

bool Tools::checkPhoneNumberValid(const QString& text)
{
    QString number = text;
    // The length decides which prefix to strip. "+8613812345678" has 14 characters and leaves
    // "13812345678", which passes as 1, 3 and nine more digits.
    switch (text.length()) {
    case 14:
        if (!text.startsWith(QStringLiteral("+86")) && !text.startsWith(QStringLiteral("086")))
            return false;
        number = text.mid(3);
        break;
    case 13:
        if (!text.startsWith(QStringLiteral("86")))
            return false;
        number = text.mid(2);
        break;
    case 11:
        break;
    default:
        return false;
    }
    return match(number, QStringLiteral("^(1[358])[0-9]{9}$"));
}

bool Tools::checkPasswordValid(const QString& text)
{
    // Six to twenty letters, digits or underscores: the first class plus 5 to 19 more.
    // Case-insensitivity changes nothing for these classes.
    return match(text, QStringLiteral("^[a-zA-Z0-9_][a-zA-Z0-9_]{5,19}$"));
}

QSizeF Tools::stringWithFont(const QFont& font, const QString& text, double maxWidth, double padding)
{
    // When the padding exceeds half of maxWidth, available is negative and no size fits. The width
    // returned is then 0, with the height of the 5-pixel font.
    const double available = maxWidth - 2 * padding;
    const QFont fitted = fittingFont(font, text, available);
    const QFontMetricsF metrics(fitted);
    return QSizeF(std::min(metrics.horizontalAdvance(text), std::max(0.0, available)), metrics.height());
}

void Tools::fitWithTextField(QWidget* view, double maxWidth, double padding)
{
    QString text;
    // Only a QLineEdit or a QLabel supplies text; any other widget returns before its font or
    // geometry is touched.
    if (auto* field = qobject_cast<QLineEdit*>(view))
        text = field->text();
    else if (auto* label = qobject_cast<QLabel*>(view))
        text = label->text();
    else
        return;

    const double available = maxWidth - 2 * padding;
    const QFont fitted = fittingFont(view->font(), text, available);
    // The view keeps the fitted font, so a later call starts shrinking from this smaller size and
    // not from the original one.
    view->setFont(fitted);
    // Measured for one line of the available width, as stringWithFont measures: a text too long even
    // at the smallest size is held to that width instead of pushing the view off the screen.
    const double textWidth = std::min(QFontMetricsF(fitted).horizontalAdvance(text), std::max(0.0, available));

    const QRect old = view->geometry();
    // Centres the new width on the old centre: old x 10, width 200, text 100 and padding 20 give x
    // = 10 + 50 - 10 = 50 and width 120, so the centre stays at 110.
    const double x = old.x() + (old.width() - textWidth) * 0.5 - padding * 0.5;
    view->setGeometry(static_cast<int>(std::lround(x)), old.y(), static_cast<int>(std::lround(textWidth + padding)),
        old.height());
}

QString Tools::withoutDirectionControls(const QString& text)
{
    const auto isControl = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
    };
    // A first scan returns the text unchanged when none of these characters occur, so the common
    // case builds no modified copy.
    if (std::none_of(text.begin(), text.end(), isControl))
        return text;
    QString shown = text;
    shown.removeIf(isControl);
    return shown;
}

QString Tools::flattenHTML(const QString& html, const QString& replace)
{
    // Every "<...>" met while walking the original text is removed everywhere from the result.
    QString result = html;
    qsizetype position = 0;
    while (position < html.length()) {
        const qsizetype open = html.indexOf(QLatin1Char('<'), position);
        if (open < 0)
            break;
        // Each tag is cut from the original text from "<" up to, but not including, ">", and the
        // ">" is added back before removal. "<b>x</b>" thus loses "<b>" and "</b>" and keeps "x".
        // When no ">" follows, the walk ends after that search.
        const qsizetype close = html.indexOf(QLatin1Char('>'), open);
        const QString tag = html.mid(open, close < 0 ? -1 : close - open);
        result.replace(tag + QLatin1Char('>'), QString());
        position = close < 0 ? html.length() : close + 1;
    }
    // replace is a further text removed everywhere after the tags, not a text put in their place.
    if (!replace.isEmpty())
        result.replace(replace, QString());
    return result;
}

QString Tools::cutString(const QString& text, const QString& start, const QString& end)
{
    // The first end marker and the first start marker are found separately, so an end before the
    // start gives a null text. The result begins one character after the start: "a[bc]d" with "["
    // and "]" gives "bc".
    const qsizetype endAt = text.indexOf(end);
    if (end.isEmpty() || endAt < 0)
        return QString();
    const qsizetype startAt = text.indexOf(start);
    if (start.isEmpty() || startAt < 0)
        return QString();
    const qsizetype from = startAt + 1;
    if (endAt - from <= 0)
        return QString();
    return text.mid(from, endAt - from);
}

QString Tools::formatSecondStr(int seconds)
{
    const int s = seconds;
    // Within a minute either side this gives the fixed text; below an hour, whole minutes (150
    // gives "2"); below a day, hours and minutes (3725 gives "1小时2"); from then on, days, hours
    // and minutes (90061 gives "1天1小时1").
    if (s >= -59 && s <= 59)
        return QStringLiteral("小于1");
    if (s <= 3599)
        return QString::number(s / 60);
    if (s <= 86399)
        return QStringLiteral("%1小时%2").arg(s / 3600).arg((s / 60) % 60);
    const int minutesOfDay = (s / 60) % 1440;
    return QStringLiteral("%1天%2小时%3").arg(s / 86400).arg(minutesOfDay / 60).arg(minutesOfDay % 60);
}

QString Tools::formatKmStr(int metres, const QString& color)
{
    // 1000 metres still shows in metres; above that the value is in kilometres with one decimal,
    // so 1500 gives "1.5". Only a null colour gives plain text: an empty but non-null colour still
    // adds the tag.
    if (metres <= 1000) {
        if (color.isNull())
            return QStringLiteral("%1米").arg(metres);
        return QStringLiteral("<font color=\"%1\">%2</font>米").arg(color).arg(metres);
    }
    const QString km = QString::number(metres / 1000.0, 'f', 1);
    if (color.isNull())
        return km + QStringLiteral("公里");
    return QStringLiteral("<font color=\"%1\">%2</font>公里").arg(color, km);
}

QString Tools::formatTime(qint64 millis)
{
    return formatTime(millis, QDateTime::currentDateTime());
}

QString Tools::formatTime(qint64 millis, const QDateTime& now)
{
    constexpr qint64 lastMillisOf9999 = 253402300799999;
    if (millis <= 0 || millis > lastMillisOf9999)
        return QString();
    // Only whole seconds are used, and both dates are read in local time, so the day a time falls
    // on follows the machine's time zone.
    const QDate date = QDateTime::fromSecsSinceEpoch(millis / 1000).toLocalTime().date();
    const QDate today = now.toLocalTime().date();

    // Checks go from coarsest to finest: another year, then another month of this year, then the
    // same day, then the day before. The day before is only recognised within the same month.
    if (date.year() != today.year())
        return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
    if (date.month() != today.month())
        return QStringLiteral("%1月%2日").arg(date.month()).arg(date.day());
    if (date.day() == today.day())
        return QStringLiteral("今天");
    if (today.day() == date.day() + 1)
        return QStringLiteral("昨天");

    // Weeks begin on Sunday; within one year, two days share a week of the year exactly when they
    // share the Sunday that begins it.
    const int weekday = date.dayOfWeek() % 7 + 1; // 1 = Sunday ... 7 = Saturday
    const QDate weekStart = date.addDays(-(weekday - 1));
    // Both subtractions reach the same Sunday: for a Wednesday, dayOfWeek 3 gives weekday 4 and
    // steps back 3 days, just as today's dayOfWeek % 7 steps back 3 when today is a Wednesday.
    const QDate todayWeekStart = today.addDays(-(today.dayOfWeek() % 7));
    if (weekStart == todayWeekStart) {
        static const char* const names[] = { "周日", "周一", "周二", "周三", "周四", "周五", "周六" };
        // names is ordered from Sunday, so weekday 1 picks its first entry.
        return QString::fromUtf8(names[std::max(0, weekday - 1)]);
    }
    return QStringLiteral("%1月%2日").arg(date.month()).arg(date.day());
}

QString Tools::deviceString()
{
    static const QHash<QString, QString> names {
        { QStringLiteral("iPhone1,1"), QStringLiteral("iPhone 2G") },
        { QStringLiteral("iPhone1,2"), QStringLiteral("iPhone 3G") },
        { QStringLiteral("iPhone2,1"), QStringLiteral("iPhone 3GS") },
        { QStringLiteral("iPhone3,1"), QStringLiteral("iPhone 4") },
        { QStringLiteral("iPhone3,2"), QStringLiteral("iPhone 4") },
        { QStringLiteral("iPhone3,3"), QStringLiteral("iPhone 4") },
        { QStringLiteral("iPhone4,1"), QStringLiteral("iPhone 4S") },
        { QStringLiteral("iPhone5,1"), QStringLiteral("iPhone 5") },
        { QStringLiteral("iPhone5,2"), QStringLiteral("iPhone 5") },
        { QStringLiteral("iPhone5,3"), QStringLiteral("iPhone 5c") },
        { QStringLiteral("iPhone5,4"), QStringLiteral("iPhone 5c") },
        { QStringLiteral("iPhone6,1"), QStringLiteral("iPhone 5s") },
        { QStringLiteral("iPhone6,2"), QStringLiteral("iPhone 5s") },
        { QStringLiteral("iPhone7,1"), QStringLiteral("iPhone 6 Plus") },
        { QStringLiteral("iPhone7,2"), QStringLiteral("iPhone 6") },
        { QStringLiteral("iPhone8,1"), QStringLiteral("iPhone 6s") },
        { QStringLiteral("iPhone8,2"), QStringLiteral("iPhone 6s Plus") },
    };
    QString identifier = AppConfig::text(QStringLiteral("device/model")).trimmed();
    if (identifier.isEmpty())
        identifier = machineIdentifier();
    // An identifier missing from the table is returned unchanged, as the lookup's default value.
    return names.value(identifier, identifier);
}

double Tools::getScalingContrast()
{
    const double width = AppConfig::number(QStringLiteral("device/screenWidth"));
    // A width that is not above 0 counts as 320 and gives 1.0; a width of 375 gives 1.171875.
    return (width > 0 ? width : 320.0) / 320.0;
}
