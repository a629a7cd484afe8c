/*
 * Renders a PNG that depends only on number and size: a colour pair picked by the number, blended
 * along the diagonal, with white stripes whose offset shifts with the number.
 */
#include "Pictures.h"

#include <QBuffer>
#include <QImage>

QByteArray Pictures::png(int number, int width, int height)
{
    static const QRgb palette[][2] = {
        { qRgb(236, 134, 40), qRgb(250, 210, 120) },
        { qRgb(69, 139, 0), qRgb(170, 220, 110) },
        { qRgb(27, 138, 83), qRgb(120, 200, 230) },
        { qRgb(61, 179, 205), qRgb(20, 60, 140) },
        { qRgb(207, 158, 162), qRgb(120, 40, 80) },
    };
    // The double modulo keeps negative numbers inside the palette, so -2 gives -2 % 5 = -2, then
    // +5 = 3, picking entry 3.
    const auto& colours = palette[(number % 5 + 5) % 5];
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double f = double(x + y) / double(width + height);
            // C++ % keeps the sign, so pixels where x − 2y + 17·number is negative are never white
            // and stay on the gradient.
            const int stripe = (x - y * 2 + number * 17) % 60;
            if (stripe >= 0 && stripe < 6) {
                row[x] = qRgb(255, 255, 255);
                continue;
            }
            row[x] = qRgb(int(qRed(colours[0]) * (1 - f) + qRed(colours[1]) * f),
                          int(qGreen(colours[0]) * (1 - f) + qGreen(colours[1]) * f),
                          int(qBlue(colours[0]) * (1 - f) + qBlue(colours[1]) * f));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
