#pragma once

#include "platform/kit/KitImage.h"

#include <QWidget>

// A view showing one image over its whole frame, stretched by the image's caps. It takes no touches
// unless a recogniser is added to it.
class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(const KitImage& image = KitImage(), QWidget* parent = nullptr);

    [[nodiscard]] const KitImage& image() const { return shown; }
    void setImage(const KitImage& image);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KitImage shown;
};
