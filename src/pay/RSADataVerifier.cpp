#include "pay/RSADataVerifier.h"

#include "config/AppConfig.h"
#include "pay/Base64.h"
#include "util/PrivateFile.h"

#include <QCryptographicHash>
#include <QFile>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>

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
} // namespace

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
    std::unique_ptr<BIO, BioFree> bio(BIO_new_file(QFile::encodeName(path).constData(), "r"));
    std::unique_ptr<EVP_PKEY, PkeyFree> key;
    if (bio)
        key.reset(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!key || !EVP_PKEY_is_a(key.get(), "RSA"))
        return false;
    const QByteArray signature = Base64::decodeString(signString);
    if (signature.isEmpty())
        return false;
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1);
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    if (!ctx || EVP_PKEY_verify_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1
        || EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha1()) != 1)
        return false;
    return EVP_PKEY_verify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
               static_cast<size_t>(signature.size()), reinterpret_cast<const unsigned char*>(digest.constData()),
               static_cast<size_t>(digest.size()))
        == 1;
}
