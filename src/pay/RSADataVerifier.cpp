#include "pay/RSADataVerifier.h"

#include "config/AppConfig.h"
#include "pay/Base64.h"
#include "platform/crypto/Crypto.h"
#include "platform/crypto/CryptoBackend.h"

#include <QCryptographicHash>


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
    // The key file in the data root's Documents, written and read back through the folder held open.
    const QString keyFileName = QStringLiteral("AlixPay-RSAPublicKey");
    const OwnerOnly::Folder& documents = AppConfig::documentsFolder();
    if (OwnerOnly::writeFile(documents, keyFileName, formatPublicKey(publicKey).toUtf8()) != 0)
        return false;
    const std::optional<QByteArray> pem = OwnerOnly::readFile(documents, keyFileName, 64 * 1024);
    if (!pem)
        return false;
    const QByteArray signature = Base64::decodeString(signString);
    if (signature.isEmpty())
        return false;
    CryptoBackend* crypto = Crypto::backend();
    if (!crypto)
        return false;
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1);
    return crypto->rsaVerifySha1(*pem, digest, signature);
}
