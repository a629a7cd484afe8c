/*
 * Draws a one-line label's text cut to its width and ended in "…". Plain text is cut with
 * QFontMetrics::elidedText and drawn through the style. Rich text is parsed into an unwrapped
 * QTextDocument, and a binary search finds the longest beginning that fits with the ellipsis; the
 * cut document is then painted at the label's alignment. shownText() makes the same choices as
 * paintEvent(), so it reports what is on screen, apart from pixmaps, which paintEvent() leaves to
 * QLabel.
 */
#include "platform/kit/EllipsisLabel.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

namespace {

const QString kEllipsis = QStringLiteral("…");

std::unique_ptr<QTextDocument> documentOf(const QString& html, const QFont& font)
{
    auto document = std::make_unique<QTextDocument>();
    // With no margin and no wrapping, idealWidth() is the width of the single line itself and can
    // be compared directly with the label's width.
    document->setDocumentMargin(0);
    document->setDefaultFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    document->setDefaultTextOption(option);
    document->setHtml(html);
    return document;
}

// The document's first `keep` characters followed by "…" in the last kept character's format.
std::unique_ptr<QTextDocument> cutDocument(const QTextDocument& whole, int keep, const QFont& font)
{
    // Built again from the whole document's HTML so the kept part keeps its formatting. The
    // inserted "…" takes the format of the character before the cursor.
    auto cut = documentOf(whole.toHtml(), font);
    QTextCursor cursor(cut.get());
    cursor.setPosition(keep);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.insertText(kEllipsis);
    return cut;
}

} // namespace

EllipsisLabel::EllipsisLabel(QWidget* parent)
    : QLabel(parent)
{
}

bool EllipsisLabel::isRich() const
{
    return textFormat() == Qt::RichText || (textFormat() == Qt::AutoText && Qt::mightBeRichText(text()));
}

std::unique_ptr<QTextDocument> EllipsisLabel::elidedDocument(int width) const
{
    const auto whole = documentOf(text(), font());
    if (whole->idealWidth() <= width)
        return nullptr;
    // The longest beginning that fits with the "…" after it.
    const int length = whole->characterCount() - 1;
    int low = 0;
    int high = length;
    while (low < high) {
        // Rounding the middle up keeps low moving, so the loop ends. For example, with length 10
        // and prefixes fitting up to 6 characters, the middles are 5, 8, 6 and 7, and the search
        // ends at 6. Each probe parses a new document.
        const int middle = (low + high + 1) / 2;
        if (cutDocument(*whole, middle, font())->idealWidth() <= width)
            low = middle;
        else
            high = middle - 1;
    }
    // When not even one character fits beside the ellipsis, low stays 0 and only "…" is left.
    return cutDocument(*whole, low, font());
}

QString EllipsisLabel::shownText() const
{
    const int width = contentsRect().width();
    // Wrapping labels and multi-line texts are drawn whole by QLabel, so they are reported whole
    // too.
    if (wordWrap() || text().contains(QLatin1Char('\n')))
        return text();
    if (isRich()) {
        const auto cut = elidedDocument(width);
        return cut ? cut->toPlainText() : documentOf(text(), font())->toPlainText();
    }
    return QFontMetrics(font()).elidedText(text(), Qt::ElideRight, width);
}

void EllipsisLabel::paintEvent(QPaintEvent* event)
{
    const QRect area = contentsRect();
    if (wordWrap() || text().contains(QLatin1Char('\n')) || !pixmap().isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    if (!isRich()) {
        const QFontMetrics metrics(font());
        if (metrics.horizontalAdvance(text()) <= area.width()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        // The text is drawn through the style, as QLabel draws it, but cut at the right end to the
        // area's width.
        style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(),
            metrics.elidedText(text(), Qt::ElideRight, area.width()), foregroundRole());
        return;
    }
    const auto cut = elidedDocument(area.width());
    if (!cut) {
        QLabel::paintEvent(event);
        return;
    }
    // Placed as the label places its text: by its alignment, across and down.
    const QSizeF size(cut->idealWidth(), cut->size().height());
    double x = area.left();
    if (alignment() & Qt::AlignRight)
        x = area.right() + 1 - size.width();
    else if (alignment() & Qt::AlignHCenter)
        x = area.left() + (area.width() - size.width()) / 2;
    double y = area.top();
    if (alignment() & Qt::AlignBottom)
        y = area.bottom() + 1 - size.height();
    else if (alignment() & Qt::AlignVCenter)
        y = area.top() + (area.height() - size.height()) / 2;
    QPainter painter(this);
    painter.translate(x, y);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    // The layout draws text in the palette's Text colour. Setting that colour to the label's
    // foreground role makes a cut text look like an uncut one.
    context.palette.setColor(QPalette::Text, palette().color(foregroundRole()));
    context.clip = QRectF(0, 0, size.width(), size.height());
    cut->documentLayout()->draw(&painter, context);
}
