#pragma once

#include <QString>
#include <QVariantList>

// A device-activation answer.
class ActiveInfo {
public:
    QString guid; // the id the server gives the device
    QVariantList banners; // handed on as they come
};
