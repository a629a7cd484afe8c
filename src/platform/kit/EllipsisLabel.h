#pragma once

#include <QLabel>
#include <QString>

class QTextDocument;

// A one-line label that, like the platform's labels, ends a text that does not fit its width in
// "…" instead of cutting it mid-character. Rich text keeps its formatting up to the cut. Labels
// that wrap, and texts with line breaks, are drawn as QLabel draws them.
class EllipsisLabel : public QLabel {
    Q_OBJECT
public:
    explicit EllipsisLabel(QWidget* parent = nullptr);

    // The text as drawn now, in plain characters: the whole text when it fits.
    [[nodiscard]] QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] bool isRich() const;
    // The rich text as drawn in this width: cut and ended in "…" when it does not fit; null when
    // it fits whole.
    [[nodiscard]] std::unique_ptr<QTextDocument> elidedDocument(int width) const;
};
