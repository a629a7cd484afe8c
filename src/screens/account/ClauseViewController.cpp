/*
 * Reads the bundled terms text from the application's resources on each load and shows it as one
 * plain-text label inside a scroll view that covers the screen. The label and the scrollable
 * content area are both sized to the text's wrapped height, so the whole text can be scrolled.
 * Nothing else is stored.
 */
#include "screens/account/ClauseViewController.h"

#include "platform/kit/ScrollView.h"
#include "util/Fonts.h"

#include <QFile>
#include <QFontMetricsF>
#include <QLabel>

#include <cmath>
#include <limits>

ClauseViewController::ClauseViewController(QWidget* parent)
    : BaseViewController(parent)
{
}

QString ClauseViewController::clauseText()
{
    QFile file(QStringLiteral(":/texts/clause.txt"));
    // A resource that cannot be opened gives an empty string, so the screen shows an empty label
    // of zero height instead of failing.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void ClauseViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    const double w = getMyWidth();
    const double h = getMyHeight();

    // 1. The scroll view over the whole screen.
    scroll = new ScrollView(this);
    scroll->setGeometry(QRectF(0, 0, w, h).toRect());
    scroll->setScrollEnabled(true);
    const double sw = scroll->width();

    // 2. The text, as high as it needs at the width sw - 20.
    const QString text = clauseText();
    const QFont font = Fonts::fontWithName(QStringLiteral("Helvetica"), 14);
    // The int maximum as the height limit lets the text wrap downward without bound. Rounding up
    // with ceil keeps a fractional last line from being cut off; for example, a measured 301.4
    // becomes 302.
    const double textHeight = std::ceil(QFontMetricsF(font)
                                            .boundingRect(QRectF(0, 0, sw - 20, std::numeric_limits<int>::max()),
                                                Qt::TextWordWrap, text)
                                            .height());
    label = new QLabel(text, scroll->contentView());
    label->setGeometry(QRectF(10, 15, sw - 20, textHeight).toRect());
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #666666; background: transparent;"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // 3. Room for the text and its margins above and below.
    scroll->setContentSize(QSizeF(sw, textHeight + 10 + 15));
}

void ClauseViewController::doAccept() { }

void ClauseViewController::doNoAccept() { }
