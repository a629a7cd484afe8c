#include "pay/RSADataSigner.h"

#include "config/AppConfig.h"
#include "util/MExtens.h"
#include "util/PrivateFile.h"

#include <QCryptographicHash>
#include <QFile>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>
#include <vector>

namespace {

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};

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
    return AppConfig::documentsDir() + QStringLiteral("/AlixPay-RSAPrivateKey");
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
    const QString path = keyFilePath();
    if (!PrivateFile::writeAtomically(path, formatPrivateKey(privateKey).toUtf8())) {
        qWarning("rsa_private write error : key file not written");
        return QString();
    }

    // 2. The digest.
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1);

    // 3. The key, read back as a PEM private key with an empty pass phrase.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_file(QFile::encodeName(path).constData(), "r"));
    std::unique_ptr<EVP_PKEY, PkeyFree> key;
    if (bio)
        key.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, const_cast<char*>("")));
    if (!key || !EVP_PKEY_is_a(key.get(), "RSA")) {
        qWarning("rsa_private read error : private key is NULL");
        return QString();
    }

    // 4. The key check.
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    if (!ctx || EVP_PKEY_check(ctx.get()) != 1)
        return QString();

    // 5. PKCS#1 v1.5 with the SHA-1 algorithm identifier, into a buffer as large as the key asks.
    if (EVP_PKEY_sign_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1
        || EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha1()) != 1)
        return QString();
    const auto* digestBytes = reinterpret_cast<const unsigned char*>(digest.constData());
    size_t length = 0;
    if (EVP_PKEY_sign(ctx.get(), nullptr, &length, digestBytes, static_cast<size_t>(digest.size())) != 1)
        return QString();
    std::vector<unsigned char> signature(length);
    if (EVP_PKEY_sign(ctx.get(), signature.data(), &length, digestBytes, static_cast<size_t>(digest.size())) != 1)
        return QString();

    // 6. Base64, then percent-encoded.
    const QByteArray encoded
        = QByteArray(reinterpret_cast<const char*>(signature.data()), static_cast<qsizetype>(length)).toBase64();
    return urlEncodedString(QString::fromLatin1(encoded));
}

std::unique_ptr<DataSigner> orderSignerWithKey(const QString& privateKey)
{
    return std::make_unique<RSADataSigner>(privateKey);
}
