#pragma once

#include <QString>

// Qt's own texts in Chinese, as the application's are: the toolkit's (a text field's context
// menu, the buttons of Qt's dialogs) and the web engine's (a page's context menu). The catalogues
// are those Qt ships for zh_CN, read from Qt's translations folder; each is installed once and
// stays for the life of the application object. Without a catalogue (its package missing) Qt's
// English texts stay and one line is logged.
class QtTranslations {
public:
    // The toolkit's catalogue (qtbase). The first screen shows none of its texts, so the start
    // installs it once that screen has painted.
    static bool installToolkit();
    // The web engine's catalogue (qtwebengine), installed when the engine's module loads.
    static bool installWebEngine();
    // Where the catalogues are read from: Qt's translations folder.
    [[nodiscard]] static QString folder();

private:
    static bool install(const QString& catalogue);
};
