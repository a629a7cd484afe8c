/*
 * Builds the about screen once, in viewDidLoad: a bordered card inset 10 from the screen's left,
 * top and right and 30 short of its bottom, and on it the logo, name and version, description and
 * terms button, stacked down a running y. The analytics page view opens in viewWillAppear and
 * closes in viewWillDisappear under the same name, and the terms button pushes a clause screen
 * through the root controller.
 */
#include "screens/account/AboutViewController.h"

#include "app/ViewController.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/kit/ImageView.h"
#include "platform/kit/KitButton.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/KitView.h"
#include "screens/account/ClauseViewController.h"
#include "util/Fonts.h"
#include "util/Tools.h"

#include <QLabel>

namespace {
const QString pageName = QStringLiteral("关于");
const QString description = QStringLiteral(
    "        本软件可以查询公交线路即将到达指定站点的最近几部车辆当前位置，并根据实时公交位置信息对到达时间进行估算。"
    "通过本软件，用户可以更好的规划自己的出行时间、出行线路，减少等车时间。\n"
    "        数据试运营中，正在完善，敬请期待...");
} // namespace

AboutViewController::AboutViewController(QWidget* parent)
    : BaseViewController(parent)
{
}

QString AboutViewController::nameText(const QString& name, const QString& version)
{
    QStringList letters;
    // Each QChar becomes its own item, so "Velto" with a version text v gives "V  e  l  t  o", a
    // line feed, then v.
    for (const QChar letter : name)
        letters << QString(letter);
    return letters.join(QStringLiteral("  ")) + QLatin1Char('\n') + version;
}

void AboutViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    const double w = getMyWidth();
    const double h = getMyHeight();

    // 1. The card everything sits on; y runs down it.
    cardView = new KitView(QRectF(10, 10, w - 20, h - 40).toRect(), Tools::colorWithHex(0xF6F9FD), 3, this);
    cardView->setBorder(0.5, Tools::colorWithHex(0xCDCED1));
    // The card's children are placed in the card's own coordinates, so centring uses its width cw
    // rather than the screen's.
    const double cw = cardView->width();

    // 2. The logo at its own size (none: an empty view of no size).
    const KitImage logoImage = KitImage::named(QStringLiteral("ic_logo"));
    const QSizeF logoSize = logoImage.size();
    logoView = new ImageView(logoImage, cardView);
    logoView->setGeometry(QRectF((cw - logoSize.width()) / 2, 10, logoSize.width(), logoSize.height()).toRect());
    // y is the first free row below the logo, after a gap of 10: for a logo 60 high it is 80, and
    // for a missing logo of no size it is 20.
    double y = 10 + logoSize.height() + 10;

    // 3. Name and version.
    nameView = new QLabel(nameText(QStringLiteral("Velto"), QStringLiteral(VELTO_VERSION)), cardView);
    nameView->setGeometry(QRectF(0, y, cw, 45).toRect());
    nameView->setTextFormat(Qt::PlainText);
    nameView->setFont(Fonts::fontWithName(QStringLiteral("Helvetica"), 18));
    nameView->setStyleSheet(QStringLiteral("color: #333333; background: transparent;"));
    nameView->setWordWrap(true);
    nameView->setAlignment(Qt::AlignCenter);
    // The name takes 45 and a gap of 5, so with y at 80 the description starts at 130 and, after
    // its 100 and a gap of 10, the button sits at 240.
    y += 45 + 5;

    // 4. What the application does.
    descriptionView = new QLabel(description, cardView);
    descriptionView->setGeometry(QRectF(10, y, cw - 20, 100).toRect());
    descriptionView->setTextFormat(Qt::PlainText);
    descriptionView->setFont(Fonts::fontWithName(QStringLiteral("Helvetica"), 14));
    descriptionView->setStyleSheet(QStringLiteral("color: #666666; background: transparent;"));
    descriptionView->setWordWrap(true);
    descriptionView->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    y += 100 + 10;

    // 5. The terms button.
    clauseBtn = new KitButton(QRectF((cw - 160) / 2, y, 160, 25).toRect(), cardView);
    clauseBtn->setTitle(QStringLiteral("使用条款和隐私政策"));
    clauseBtn->setTitleColor(Tools::colorWithHex(0xF8A029));
    clauseBtn->setTitleColor(Qt::gray, KitButton::Highlighted);
    clauseBtn->setTitleFont(Fonts::fontWithName(QStringLiteral("Helvetica-Bold"), 16));
    clauseBtn->setTitleShadowColor(Qt::lightGray, QPointF(0, 1));
    connect(clauseBtn, &QAbstractButton::clicked, this, &AboutViewController::showClause);
}

void AboutViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    AnalyticsClient::beginLogPageView(pageName);
}

void AboutViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    AnalyticsClient::endLogPageView(pageName);
}

void AboutViewController::showClause()
{
    // Without a root controller the tap does nothing.
    if (ViewController* root = getMyViewController())
        root->showPage(this, new ClauseViewController);
}
