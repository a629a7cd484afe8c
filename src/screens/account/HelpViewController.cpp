/*
 * Lays out the help screen once, from top to bottom: a wrapped introduction label sized to its
 * text, a square image below it, and a centred name label under the image. Each element's top is
 * derived from the one above it, so only the introduction's text height changes the layout.
 */
#include "screens/account/HelpViewController.h"

#include "platform/kit/ImageView.h"
#include "platform/kit/KitImage.h"
#include "util/Fonts.h"

#include <QFontMetricsF>
#include <QLabel>

#include <cmath>
#include <limits>

namespace {
const QString introductionText = QStringLiteral(
    "\"Orvanta.Velto\"是由沈阳Brevon科技有限公司精心运营的本地化交通便民综合服务平台,"
    "致力于沈阳日320万人次公交出行,更在生活的方方面面提供更为优质的服务。");
const QString companyName = QStringLiteral("沈阳Brevon科技有限公司");
// A label's font when the layout names none.
constexpr double defaultFontSize = 17;
} // namespace

HelpViewController::HelpViewController(QWidget* parent)
    : BaseViewController(parent)
{
}

void HelpViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    const double w = getMyWidth();
    const QFont font = Fonts::systemFontOfSize(defaultFontSize);

    // 1. The introduction, as high as its text needs at the width w - 40.
    const double textWidth = w - 40;
    // Wrapped height at the label width, rounded up. It also places the image, whose top is 20 +
    // lh + 20.
    const double lh = std::ceil(QFontMetricsF(font)
                                    .boundingRect(QRectF(0, 0, textWidth, std::numeric_limits<int>::max()),
                                        Qt::TextWordWrap, introductionText)
                                    .height());
    introduction = new QLabel(introductionText, this);
    introduction->setTextFormat(Qt::PlainText);
    introduction->setFont(font);
    introduction->setWordWrap(true);
    introduction->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    introduction->setGeometry(QRectF(20, 20, textWidth, lh).toRect());

    // 2. The QR code, a square.
    code = new ImageView(KitImage::named(QStringLiteral("二维码")), this);
    // The square's side is w - 120 and the 60 margins centre it; for example, on a 320-wide screen
    // it is 200 by 200 at x 60.
    const QRectF codeFrame(60, 20 + lh + 20, w - 120, w - 120);
    code->setGeometry(codeFrame.toRect());

    // 3. The company's name under it.
    company = new QLabel(companyName, this);
    company->setTextFormat(Qt::PlainText);
    company->setFont(font);
    company->setAlignment(Qt::AlignCenter);
    company->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    // QRectF::bottom is top plus height, so the name sits 20 below the image's lower edge and
    // spans the full width for centring.
    company->setGeometry(QRectF(0, codeFrame.bottom() + 20, w, 20).toRect());
}
