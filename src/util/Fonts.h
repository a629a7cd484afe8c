#pragma once

#include <QFont>
#include <QString>

// The fonts the screens name ("Helvetica", "Helvetica-Bold", the system font) mapped onto what this
// machine has. Sizes are given in points and become pixel sizes one to one, so that a layout written
// in points measures the same here. Glyphs are drawn unhinted, as a phone draws them: this also
// spares the auto-hinter's pass over the whole CJK font when the first text is drawn.
class Fonts {
public:
    // "Helvetica" and any other family name give the machine's sans font; a name ending in "-Bold"
    // gives its bold weight.
    static QFont fontWithName(const QString& name, double size);
    static QFont systemFontOfSize(double size);
    static QFont boldSystemFontOfSize(double size);
    // The family used for every named font: a CJK-capable sans family when one is installed.
    static QString sansFamily();
};
