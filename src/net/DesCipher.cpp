#include "net/DesCipher.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <memory>
#include <mutex>

namespace {

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct CipherFree {
    void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;
using CipherPtr = std::unique_ptr<EVP_CIPHER, CipherFree>;

QByteArray sized(const QByteArray& bytes, int size)
{
    QByteArray out = bytes.left(size);
    out.append(QByteArray(size - out.size(), '\0'));
    return out;
}

std::optional<QByteArray> run(const char* algorithm, bool encrypt, const QByteArray& input, const QByteArray& key,
    const QByteArray& iv)
{
    if (!DesCipher::loadProviders())
        return std::nullopt;
    const CipherPtr cipher(EVP_CIPHER_fetch(nullptr, algorithm, nullptr));
    const CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    if (!cipher || !ctx)
        return std::nullopt;
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* ivBytes = iv.isEmpty() ? nullptr : reinterpret_cast<const unsigned char*>(iv.constData());
    if (EVP_CipherInit_ex2(ctx.get(), cipher.get(), keyBytes, ivBytes, encrypt ? 1 : 0, nullptr) != 1)
        return std::nullopt;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 1);

    // The output is as long as the input plus one block: no fixed-size buffer.
    QByteArray output(input.size() + EVP_CIPHER_CTX_get_block_size(ctx.get()), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    int written = 0;
    int last = 0;
    if (EVP_CipherUpdate(ctx.get(), out, &written, reinterpret_cast<const unsigned char*>(input.constData()),
            static_cast<int>(input.size()))
        != 1)
        return std::nullopt;
    if (EVP_CipherFinal_ex(ctx.get(), out + written, &last) != 1)
        return std::nullopt;
    output.truncate(written + last);
    return output;
}

} // namespace

bool DesCipher::loadProviders()
{
    // Loaded for the life of the process and kept here, never unloaded.
    static OSSL_PROVIDER* legacy = nullptr;
    static OSSL_PROVIDER* standard = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        legacy = OSSL_PROVIDER_load(nullptr, "legacy");
        standard = OSSL_PROVIDER_load(nullptr, "default");
    });
    return legacy && standard;
}

std::optional<QByteArray> DesCipher::desEcbEncrypt(const QByteArray& plain, const QByteArray& key)
{
    return run("DES-ECB", true, plain, sized(key, 8), QByteArray());
}

std::optional<QByteArray> DesCipher::desEcbDecrypt(const QByteArray& cipher, const QByteArray& key)
{
    if (cipher.isEmpty() || cipher.size() % 8 != 0)
        return std::nullopt;
    return run("DES-ECB", false, cipher, sized(key, 8), QByteArray());
}

std::optional<QByteArray> DesCipher::tripleDesCbcEncrypt(
    const QByteArray& plain, const QByteArray& key, const QByteArray& iv)
{
    return run("DES-EDE3-CBC", true, plain, sized(key, 24), sized(iv, 8));
}
