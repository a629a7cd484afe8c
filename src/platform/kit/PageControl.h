#pragma once

#include "platform/kit/KitImage.h"

#include <QColor>
#include <QWidget>

// A row of dots, one per page, the current one marked; dot images may replace the drawn dots.
class PageControl : public QWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent = nullptr);

    void setNumberOfPages(qint64 pages);
    [[nodiscard]] qint64 numberOfPages() const { return pages; }
    void setCurrentPage(qint64 page);
    [[nodiscard]] qint64 currentPage() const { return current; }
    void setDotImages(const KitImage& normal, const KitImage& current);
    void setPageIndicatorTintColor(const QColor& color) { dotColor = color; update(); }
    void setCurrentPageIndicatorTintColor(const QColor& color) { currentColor = color; update(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint64 pages = 0;
    qint64 current = 0;
    KitImage normalDot;
    KitImage currentDot;
    QColor dotColor = QColor(255, 255, 255, 110);
    QColor currentColor = Qt::white;
};
