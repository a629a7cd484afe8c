#pragma once

#include "platform/kit/KitImage.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

// The social-sharing sheet's configuration, set once at launch: the service key, the platforms
// to hide when their apps are absent, and the WeChat and QQ handlers' identifiers. Presenting the
// sheet (the home screen's share entry) builds on this: a panel over the window offers the
// platforms in order, then e-mail, and closes on any choice.
// A desktop reaches none of the social platforms nor SMS: their button puts what the platform
// would share (its title, the text and its address) on the clipboard and hands the presenter a
// notice saying so, which it shows. E-mail opens the desktop's mail program with the text
// (QDesktopServices, "mailto:"). While it shows, the sheet holds the keys of its window (KeyGuard)
// and Escape is its cancel button.
class ShareSheet {
public:
    // Email is the desktop's own way, offered after the platforms a presentation names.
    enum Platform { WechatSession, WechatTimeline, QQ, Qzone, Sms, Email };
    // What a presentation hands the sheet.
    struct Presentation {
        QString appKey;
        QString shareText;
        KitImage shareImage;
        QList<Platform> platforms;
        QHash<Platform, QString> titles; // share titles by platform; none for a platform without
        // Called after a platform's button with what the rider is to read: where the text went, or
        // an empty text when the mail program took it. The presenter shows it.
        std::function<void(Platform platform, const QString& notice)> finished;
    };
    // The name a platform's button shows.
    [[nodiscard]] static QString platformName(Platform platform);

    struct Handler {
        QString appId;
        QString appKey;
        QString url;
    };

    static ShareSheet& shared();

    void setAppKey(const QString& key) { appKey = key; }
    [[nodiscard]] QString serviceKey() const { return appKey; }
    void hiddenPlatforms(const QStringList& platforms) { hidden = platforms; }
    [[nodiscard]] QStringList hiddenPlatformList() const { return hidden; }
    void setWXAppId(const QString& appId, const QString& appSecret, const QString& url);
    void setQQAppId(const QString& appId, const QString& appKey, const QString& url);
    [[nodiscard]] const Handler& weChatHandler() const { return weChat; }
    [[nodiscard]] const Handler& qqHandler() const { return qq; }

    // Orientation mask of the sheet (2: portrait only); kept, as the desktop does not turn.
    void setSupportedInterfaceOrientations(int mask) { orientations = mask; }
    [[nodiscard]] int supportedInterfaceOrientations() const { return orientations; }
    // Shows the sheet over the window of the view.
    void presentSnsIconSheetView(QWidget* over, const Presentation& presentation);
    // What a platform's button does with the last presentation; answers the notice for the rider
    // (empty when the mail program opened or nothing was presented).
    QString share(Platform platform);
    // The address shared with the text: the QQ handler's for QQ and Qzone, else the WeChat
    // handler's (the product's download page).
    [[nodiscard]] QString shareAddress(Platform platform) const;
    [[nodiscard]] const std::optional<Presentation>& lastPresentation() const { return last; }
    // The panel being shown, or nullptr.
    [[nodiscard]] QWidget* sheetView() const { return shown; }

private:
    QString appKey;
    int orientations = 0;
    std::optional<Presentation> last;
    QPointer<QWidget> shown;
    QStringList hidden;
    Handler weChat;
    Handler qq;
};
