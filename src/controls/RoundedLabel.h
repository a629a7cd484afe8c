#pragma once

#include <QColor>
#include <QLabel>

// A label on a rounded background of one colour, drawn by the label itself rather than through a
// style sheet (a style sheet costs the first screen its style machinery before the first paint).
class RoundedLabel : public QLabel {
    Q_OBJECT
public:
    RoundedLabel(const QColor& background, double cornerRadius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor background;
    double cornerRadius;
};
