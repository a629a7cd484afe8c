#include "pay/RSADataVerifier.h"

#include "config/AppConfig.h"
#include "pay/Base64.h"
#include "platform/crypto/Crypto.h"
#include "platform/crypto/CryptoBackend.h"
#include "util/PrivateFile.h"

#include <QCryptographicHash>
#include <QFile>


RSADataVerifier::RSADataVerifier(const QString& publicKey)
    : publicKey(publicKey)
{
}

QString RSADataVerifier::formatPublicKey(const QString& publicKey)
{
    QString body = publicKey;
    body.remove(QLatin1Char('\r'));
    body.remove(QLatin1Char('\n'));
    QString pem = QStringLiteral("-----BEGIN PUBLIC KEY-----\n");
    for (qsizetype at = 0; at < body.size(); at += 76) {
        if (at > 0)
            pem += QLatin1Char('\n');
        pem += body.mid(at, 76);
    }
    pem += QStringLiteral("\n-----END PUBLIC KEY-----\n");
    return pem;
}

bool RSADataVerifier::verifyString(const QString& text, const QString& signString)
{
    const QString path = AppConfig::documentsDir() + QStringLiteral("/AlixPay-RSAPublicKey");
    if (!PrivateFile::writeAtomically(path, formatPublicKey(publicKey).toUtf8()))
        return false;
    const QByteArray signature = Base64::decodeString(signString);
    if (signature.isEmpty())
        return false;
    CryptoBackend* crypto = Crypto::backend();
    if (!crypto)
        return false;
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1);
    return crypto->rsaVerifySha1(path, digest, signature);
}
