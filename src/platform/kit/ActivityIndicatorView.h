#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// A spinning busy mark (the large white style) on an optional rounded background; hidden while
// stopped.
class ActivityIndicatorView : public QWidget {
    Q_OBJECT
public:
    explicit ActivityIndicatorView(QWidget* parent = nullptr);

    void startAnimating();
    void stopAnimating();
    [[nodiscard]] bool isAnimating() const { return spinning.isActive(); }

    void setBackgroundColor(const QColor& color) { fill = color; update(); }
    void setCornerRadius(double radius) { corner = radius; update(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer spinning;
    int step = 0;
    QColor fill;
    double corner = 0;
};
