#include "pay/RSADataSigner.h"

#include "config/AppConfig.h"
#include "platform/crypto/Crypto.h"
#include "platform/crypto/CryptoBackend.h"
#include "util/MExtens.h"

#include <QCryptographicHash>

#include <memory>

namespace {

// The key file, in the data root's Documents.
const QString keyFileName = QStringLiteral("AlixPay-RSAPrivateKey");
// Far more than any RSA key's PEM text.
constexpr qint64 keyFileLimit = 64 * 1024;

QString withoutLineBreaks(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

} // namespace

RSADataSigner::RSADataSigner(const QString& privateKey)
    : privateKey(privateKey)
{
}

QString RSADataSigner::keyFilePath()
{
    return AppConfig::documentsFolder().filePath(keyFileName);
}

QString RSADataSigner::formatPrivateKey(const QString& privateKey)
{
    const QString body = withoutLineBreaks(privateKey);
    QString pem = QStringLiteral("-----BEGIN PRIVATE KEY-----\n");
    for (qsizetype at = 0; at < body.size(); at += 79) {
        if (at > 0)
            pem += QLatin1Char('\n');
        pem += body.mid(at, 79);
    }
    pem += QStringLiteral("\n-----END PRIVATE KEY-----");
    return pem;
}

QString RSADataSigner::urlEncodedString(const QString& text)
{
    return MExtens::URLEncoding(text);
}

QString RSADataSigner::signString(const QString& text)
{
    // 1. The key file, rewritten from this signer's key. A file that cannot be written is not read
    // either: it could still hold another key.
    const OwnerOnly::Folder& documents = AppConfig::documentsFolder();
    if (OwnerOnly::writeFile(documents, keyFileName, formatPrivateKey(privateKey).toUtf8()) != 0) {
        qWarning("rsa_private write error : key file not written");
        return QString();
    }

    // 2. The digest.
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1);

    // 3. The key, read back as a PEM private key with an empty pass phrase and checked, signs:
    // PKCS#1 v1.5 with the SHA-1 algorithm identifier.
    CryptoBackend* crypto = Crypto::backend();
    if (!crypto)
        return QString();
    const std::optional<QByteArray> pem = OwnerOnly::readFile(documents, keyFileName, keyFileLimit);
    const CryptoBackend::Signature signature
        = pem ? crypto->rsaSignSha1(*pem, digest) : CryptoBackend::Signature();
    if (!signature.keyRead) {
        qWarning("rsa_private read error : private key is NULL");
        return QString();
    }
    if (!signature.bytes)
        return QString();

    // 4. Base64, then percent-encoded.
    const QByteArray encoded = signature.bytes->toBase64();
    return urlEncodedString(QString::fromLatin1(encoded));
}

std::unique_ptr<DataSigner> orderSignerWithKey(const QString& privateKey)
{
    return std::make_unique<RSADataSigner>(privateKey);
}
