#include "pay/MD5DataSigner.h"

QString MD5DataSigner::signString(const QString& text)
{
    Q_UNUSED(text)
    return QStringLiteral("");
}
