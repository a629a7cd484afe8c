/*
 * Keeps the app's sharing setup in one static instance and shows its sheet over a window.
 * presentSnsIconSheetView stores the presentation in last and builds a backdrop, a panel and one
 * button per offered platform, with email always last. A button click closes the sheet first, then
 * calls share, which reads last when the click comes. share either opens a mailto: address or
 * copies the text to the clipboard, and returns a notice that the presentation's finished callback
 * gets.
 */
#include "platform/share/ShareSheet.h"

#include "platform/kit/KeyGuard.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitView.h"
#include "util/Tools.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QUrl>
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
    case Email:
        return QStringLiteral("邮件");
    }
    return QString();
}

void ShareSheet::presentSnsIconSheetView(QWidget* over, const Presentation& presentation)
{
    // Stored before the window check, so share still works from this presentation when there is no
    // window to show over.
    last = presentation;
    // Replaces any sheet still showing. The QPointer reads null once an earlier sheet has deleted
    // itself.
    delete shown;
    QWidget* window = over ? over->window() : nullptr;
    if (!window)
        return;
    // A dimmed backdrop over the whole window; the panel at its foot.
    auto* backdrop = new KitView(window->rect(), QColor(0, 0, 0, 110), 0, window);
    backdrop->setObjectName(QStringLiteral("shareSheet"));
    const int w = window->width();
    // Rounds up to whole rows of three, counting the email button that is always added. Example: 4
    // platforms give 5 buttons, so (5 + 2) / 3 = 2 rows and panelHeight = 40 + 100 + 56 = 196.
    const int rows = int((presentation.platforms.size() + 1 + 2) / 3);
    const int panelHeight = 40 + rows * 50 + 56;
    auto* panel = new KitView(
        QRect(0, window->height() - panelHeight, w, panelHeight), QColor(0xF4, 0xF4, 0xF4), 0, backdrop);
    auto* heading = new QLabel(QStringLiteral("分享到"), panel);
    heading->setGeometry(0, 8, w, 24);
    heading->setAlignment(Qt::AlignCenter);
    Tools::setTextColor(heading, Tools::colorWithHex(0x666666));
    QFont font = heading->font();
    font.setPixelSize(14);
    // While it shows, the sheet takes the keys: none reaches the screen under it, and Escape is its
    // cancel button. Closing gives them back before the sheet hides.
    auto* keys = new KeyGuard(backdrop);
    const auto close = [backdrop, keys] {
        keys->release();
        backdrop->hide();
        backdrop->deleteLater();
    };
    const int cell = (w - 20) / 3;
    const QList<Platform> offered = presentation.platforms + QList<Platform> { Email };
    for (int i = 0; i < offered.size(); ++i) {
        const Platform platform = offered.at(i);
        // Three columns, 50 pixels per row below the 40-pixel heading, inset 4 pixels in each
        // cell. Example: w = 390 gives cell 123, so button 4 sits at x 137, y 90, size 115 by 40.
        auto* button = new KitButton(QRect(10 + (i % 3) * cell + 4, 40 + (i / 3) * 50, cell - 8, 40), panel);
        button->setTitle(platformName(platform));
        button->setTitleColor(QColor(0x33, 0x33, 0x33));
        button->setTitleFont(font);
        button->setBackgroundColor(Qt::white);
        // The backdrop is the context, so the connection ends when the sheet is deleted.
        QObject::connect(button, &QAbstractButton::clicked, backdrop, [this, platform, close] {
            close();
            const QString notice = share(platform);
            // Reads last at click time, not the presentation the button was built from.
            if (const auto finished = last ? last->finished : nullptr)
                finished(platform, notice);
        });
    }
    // Sits 6 pixels under the last row of platform buttons, because panelHeight leaves 56 pixels
    // beneath them.
    auto* cancel = new KitButton(QRect(10, panelHeight - 50, w - 20, 40), panel);
    cancel->setTitle(QStringLiteral("取消"));
    cancel->setTitleColor(QColor(0x33, 0x33, 0x33));
    cancel->setTitleFont(font);
    cancel->setBackgroundColor(Qt::white);
    QObject::connect(cancel, &QAbstractButton::clicked, backdrop, close);
    keys->setEscapeButton(cancel);
    backdrop->setFocusPolicy(Qt::StrongFocus);
    backdrop->show();
    backdrop->raise();
    keys->engage();
    shown = backdrop;
}

QString ShareSheet::shareAddress(Platform platform) const
{
    return platform == QQ || platform == Qzone ? qq.url : weChat.url;
}

QString ShareSheet::share(Platform platform)
{
    if (!last)
        return QString();
    const Presentation& shown = *last;
    // E-mail takes the title the presentation gives its platforms (one title for them all).
    QString title = shown.titles.value(platform);
    // The first non-empty title among the presentation's platforms, in their order, wins.
    if (platform == Email)
        for (Platform titled : shown.platforms)
            if (title.isEmpty())
                title = shown.titles.value(titled);
    QStringList body { shown.shareText };
    if (const QString address = shareAddress(platform); !address.isEmpty())
        body.append(address);
    if (platform == Email) {
        QByteArray query;
        if (!title.isEmpty())
            query = "subject=" + QUrl::toPercentEncoding(title) + '&';
        query += "body=" + QUrl::toPercentEncoding(body.join(QLatin1Char('\n')));
        QUrl mail(QStringLiteral("mailto:"));
        mail.setQuery(QString::fromLatin1(query));
        // When no mail program takes the address, control falls through and the content is copied
        // instead, as for the other platforms.
        if (QDesktopServices::openUrl(mail))
            return QString();
    }
    // The title goes first only in the copied text; the mail form carries it as the subject.
    if (!title.isEmpty())
        body.prepend(title);
    QGuiApplication::clipboard()->setText(body.join(QLatin1Char('\n')));
    return platform == Email ? QStringLiteral("没有找到邮件程序，分享内容已复制")
                             : QStringLiteral("分享内容已复制，请粘贴到%1").arg(platformName(platform));
}
