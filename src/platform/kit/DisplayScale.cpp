#include "platform/kit/DisplayScale.h"

#include "config/AppConfig.h"

#include <QByteArray>

double DisplayScale::configured()
{
    bool ok = false;
    const double scale = AppConfig::text(QStringLiteral("display/scale")).toDouble(&ok);
    return ok && scale > 0 && scale <= largest ? scale : 1;
}

void DisplayScale::applyBeforeApplication()
{
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        return;
    const double scale = configured();
    if (scale == 1)
        return;
    qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
}
