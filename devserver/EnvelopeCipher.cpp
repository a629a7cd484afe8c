/*
 * Wraps OpenSSL's EVP interface for the single-DES business envelope and the triple-DES form
 * fields. Every cipher call goes through run(). run() returns nothing when the cipher is absent or
 * any OpenSSL step fails, including bad padding on decryption. seal and open add Base64 around
 * DES, and single DES needs the legacy provider that loadProviders loads.
 */
#include "EnvelopeCipher.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <memory>

namespace {

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// The output buffer allows the input plus one block and 8 spare bytes for the padding added on
// encryption. It is then cut to what update and final actually wrote, so 13 plain bytes under DES
// come out as 16.
std::optional<QByteArray> run(const EVP_CIPHER* cipher, const QByteArray& key, const unsigned char* iv,
                              const QByteArray& input, bool encrypt)
{
    if (!cipher)
        return std::nullopt;
    // The unique_ptr with CtxFree frees the context on every return path, including the early
    // failures.
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx
        || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                             iv, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    QByteArray out(input.size() + EVP_CIPHER_block_size(cipher) + 8, Qt::Uninitialized);
    int written = 0, last = 0;
    auto* outData = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), outData, &written, reinterpret_cast<const unsigned char*>(input.constData()),
                         int(input.size())) != 1
        || EVP_CipherFinal_ex(ctx.get(), outData + written, &last) != 1)
        return std::nullopt;
    out.resize(written + last);
    return out;
}

const unsigned char kTripleDesIv[] = { '9', '3', '8', '5', '1', '2', '7', '4' };

} // namespace

bool EnvelopeCipher::loadProviders()
{
    // Loaded once and held here for the life of the process: dropping the handles would leave
    // the providers' memory unowned.
    static OSSL_PROVIDER* const legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    static OSSL_PROVIDER* const base = OSSL_PROVIDER_load(nullptr, "default");
    return legacy != nullptr && base != nullptr;
}

std::optional<QByteArray> EnvelopeCipher::desEncrypt(const QByteArray& plain, const QByteArray& keyText)
{
    // Only the first 8 bytes of the key text form the key, and a shorter key text yields nothing.
    if (keyText.size() < 8)
        return std::nullopt;
    return run(EVP_des_ecb(), keyText.left(8), nullptr, plain, true);
}

std::optional<QByteArray> EnvelopeCipher::desDecrypt(const QByteArray& cipher, const QByteArray& keyText)
{
    if (keyText.size() < 8)
        return std::nullopt;
    return run(EVP_des_ecb(), keyText.left(8), nullptr, cipher, false);
}

std::optional<QByteArray> EnvelopeCipher::tripleDesDecrypt(const QByteArray& cipher, const QByteArray& key)
{
    // Any key that is not exactly 24 bytes yields nothing, with no truncation.
    if (key.size() != 24)
        return std::nullopt;
    return run(EVP_des_ede3_cbc(), key, kTripleDesIv, cipher, false);
}

QByteArray EnvelopeCipher::seal(const QByteArray& plain, const QByteArray& keyText)
{
    const auto cipher = desEncrypt(plain, keyText);
    // Callers cannot tell a failed encryption from an empty result except by the empty return.
    return cipher ? cipher->toBase64() : QByteArray();
}

std::optional<QByteArray> EnvelopeCipher::open(const QByteArray& base64, const QByteArray& keyText)
{
    // AbortOnBase64DecodingErrors makes malformed Base64 fail instead of decoding part of it.
    // Input that decodes to nothing is refused as well.
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    return desDecrypt(decoded.decoded, keyText);
}
