#pragma once

#include <QString>
#include <QStringList>

// The social-sharing sheet's configuration, set once at launch: the service key, the platforms
// to hide when their apps are absent, and the WeChat and QQ handlers' identifiers. Presenting the
// sheet (the home screen's share entry) builds on this.
class ShareSheet {
public:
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

private:
    QString appKey;
    QStringList hidden;
    Handler weChat;
    Handler qq;
};
