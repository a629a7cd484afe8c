#include "util/MExtens.h"

#include "util/WXUtil.h"

#include <QByteArray>

QString MExtens::MD5(const QString& text)
{
    return WXUtil::md5(text);
}

QString MExtens::URLEncoding(const QString& text)
{
    // QByteArray's unreserved set is exactly letters, digits and "-._~".
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}
