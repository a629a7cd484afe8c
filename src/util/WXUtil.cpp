/*
 * Hex digests of a string's UTF-8 bytes through QCryptographicHash: MD5 is upper-cased, while
 * SHA-1 is left in lower case.
 */
#include "util/WXUtil.h"

#include <QCryptographicHash>

QString WXUtil::md5(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

QString WXUtil::sha1(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}
