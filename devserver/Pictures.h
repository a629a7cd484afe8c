#pragma once

#include <QByteArray>

// Small PNG pictures for carousel items and bulletins, drawn pixel by pixel (no fonts needed):
// a diagonal two-colour gradient with a few white stripes, different for each number.
namespace Pictures {
QByteArray png(int number, int width, int height);
}
