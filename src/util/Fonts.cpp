/*
 * Builds every QFont the screens use from one family chosen once per process: sansFamily caches
 * the first of its listed families that is installed, and each public method hands a size and a
 * bold flag to sized. sized turns the size into a whole pixel size and switches hinting off.
 */
#include "util/Fonts.h"

#include <QFontDatabase>
#include <QStringList>

#include <cmath>

namespace {

QFont sized(double size, bool bold)
{
    QFont font(Fonts::sansFamily());
    font.setStyleHint(QFont::SansSerif);
    // Rounds to the nearest pixel and never below 1: 12.6 gives 13, and 0.3 gives 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace

QString Fonts::sansFamily()
{
    static const QString family = [] {
        // Chinese texts need a CJK family; offscreen renders depend on a fixed choice.
        const QStringList installed = QFontDatabase::families();
        for (const QString& wanted : { QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                 QStringLiteral("DejaVu Sans") }) {
            if (installed.contains(wanted))
                return wanted;
        }
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return family;
}

QFont Fonts::fontWithName(const QString& name, double size)
{
    return sized(size, name.endsWith(QStringLiteral("-Bold"), Qt::CaseInsensitive));
}

QFont Fonts::systemFontOfSize(double size)
{
    return sized(size, false);
}

QFont Fonts::boldSystemFontOfSize(double size)
{
    return sized(size, true);
}
