#include "platform/share/ShareSheet.h"

#include "platform/kit/KitButton.h"
#include "platform/kit/KitView.h"
#include "util/Tools.h"

#include <QFont>
#include <QLabel>
#include <QWidget>

ShareSheet& ShareSheet::shared()
{
    static ShareSheet sheet;
    return sheet;
}

void ShareSheet::setWXAppId(const QString& appId, const QString& appSecret, const QString& url)
{
    weChat = Handler { appId, appSecret, url };
}

void ShareSheet::setQQAppId(const QString& appId, const QString& appKey, const QString& url)
{
    qq = Handler { appId, appKey, url };
}

QString ShareSheet::platformName(Platform platform)
{
    switch (platform) {
    case WechatSession:
        return QStringLiteral("微信好友");
    case WechatTimeline:
        return QStringLiteral("微信朋友圈");
    case QQ:
        return QStringLiteral("QQ");
    case Qzone:
        return QStringLiteral("QQ空间");
    case Sms:
        return QStringLiteral("短信");
    }
    return QString();
}

void ShareSheet::presentSnsIconSheetView(QWidget* over, const Presentation& presentation)
{
    last = presentation;
    delete shown;
    QWidget* window = over ? over->window() : nullptr;
    if (!window)
        return;
    // A dimmed backdrop over the whole window; the panel at its foot.
    auto* backdrop = new KitView(window->rect(), QColor(0, 0, 0, 110), 0, window);
    backdrop->setObjectName(QStringLiteral("shareSheet"));
    const int w = window->width();
    const int rows = int((presentation.platforms.size() + 2) / 3);
    const int panelHeight = 40 + rows * 50 + 56;
    auto* panel = new KitView(QRect(0, window->height() - panelHeight, w, panelHeight), QColor(0xF4, 0xF4, 0xF4), 0, backdrop);
    auto* heading = new QLabel(QStringLiteral("分享到"), panel);
    heading->setGeometry(0, 8, w, 24);
    heading->setAlignment(Qt::AlignCenter);
    Tools::setTextColor(heading, Tools::colorWithHex(0x666666));
    QFont font = heading->font();
    font.setPixelSize(14);
    const int cell = (w - 20) / 3;
    for (int i = 0; i < presentation.platforms.size(); ++i) {
        auto* button = new KitButton(QRect(10 + (i % 3) * cell + 4, 40 + (i / 3) * 50, cell - 8, 40), panel);
        button->setTitle(platformName(presentation.platforms.at(i)));
        button->setTitleColor(QColor(0x33, 0x33, 0x33));
        button->setTitleFont(font);
        button->setBackgroundColor(Qt::white);
        QObject::connect(button, &QAbstractButton::clicked, backdrop, &QObject::deleteLater);
    }
    auto* cancel = new KitButton(QRect(10, panelHeight - 50, w - 20, 40), panel);
    cancel->setTitle(QStringLiteral("取消"));
    cancel->setTitleColor(QColor(0x33, 0x33, 0x33));
    cancel->setTitleFont(font);
    cancel->setBackgroundColor(Qt::white);
    QObject::connect(cancel, &QAbstractButton::clicked, backdrop, &QObject::deleteLater);
    backdrop->show();
    backdrop->raise();
    shown = backdrop;
}
