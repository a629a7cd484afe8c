/*
 * Implements the crypto backend on OpenSSL 3: a one-pass block cipher with PKCS#7 padding, and RSA
 * PKCS#1 v1.5 signing and verifying of SHA-1 digests with PEM keys. Small deleter structs give
 * each OpenSSL object a unique_ptr, so every early return frees what was already made. The cipher
 * path loads the legacy and default providers once per process and then fetches the named cipher.
 * The RSA paths read the key with readRsaKey and set the padding and digest with usePkcs1Sha1.
 * velto_crypto_create is the exported entry and returns one static backend when the interface
 * version matches.
 */
#include "OpenSslCrypto.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/provider.h>
#include <openssl/rsa.h>

#include <memory>
#include <mutex>

namespace {

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct CipherFree {
    void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;
using CipherPtr = std::unique_ptr<EVP_CIPHER, CipherFree>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

enum class KeyKind { Private, Public };

// The RSA key in a PEM file, or null when the file cannot be read or holds no RSA key.
PkeyPtr readRsaKey(const QByteArray& pem, KeyKind kind)
{
    // The BIO reads the QByteArray's bytes in place and lives only inside this function.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (!bio)
        return nullptr;
    // An empty pass phrase: a key file with one is not ours.
    PkeyPtr key(kind == KeyKind::Private
            ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, const_cast<char*>(""))
            : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // A readable key of another type, such as EC, counts as no key.
    if (!key || !EVP_PKEY_is_a(key.get(), "RSA"))
        return nullptr;
    return key;
}

// PKCS#1 v1.5 padding with the SHA-1 algorithm identifier.
bool usePkcs1Sha1(EVP_PKEY_CTX* ctx)
{
    // Both settings must succeed; the first failure makes signing or verifying give up.
    return EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1
        && EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha1()) == 1;
}

const unsigned char* bytesOf(const QByteArray& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

} // namespace

bool OpenSslCrypto::loadProviders()
{
    // Loaded for the life of the process and kept here, never unloaded.
    static OSSL_PROVIDER* legacy = nullptr;
    static OSSL_PROVIDER* standard = nullptr;
    static std::once_flag once;
    // call_once loads the providers once, even with concurrent callers; a failed load is never
    // retried and keeps this returning false.
    std::call_once(once, [] {
        legacy = OSSL_PROVIDER_load(nullptr, "legacy");
        // Once any provider is loaded explicitly, OpenSSL stops loading the default one by itself,
        // so it is loaded here next to legacy.
        standard = OSSL_PROVIDER_load(nullptr, "default");
    });
    return legacy && standard;
}

std::optional<QByteArray> OpenSslCrypto::cipher(
    const char* algorithm, bool encrypt, const QByteArray& input, const QByteArray& key, const QByteArray& iv)
{
    if (!loadProviders())
        return std::nullopt;
    // Fetching an unknown cipher name yields null, which ends the call with nullopt.
    const CipherPtr cipher(EVP_CIPHER_fetch(nullptr, algorithm, nullptr));
    const CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    if (!cipher || !ctx)
        return std::nullopt;
    // An empty iv is passed as null, as ECB expects.
    const auto* ivBytes = iv.isEmpty() ? nullptr : bytesOf(iv);
    if (EVP_CipherInit_ex2(ctx.get(), cipher.get(), bytesOf(key), ivBytes, encrypt ? 1 : 0, nullptr) != 1)
        return std::nullopt;
    // Padding on: encryption always adds a padding block of 1 to 8 bytes for DES, and decryption
    // checks and strips it in the final step.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 1);

    // The output is as long as the input plus one block: no fixed-size buffer.
    QByteArray output(input.size() + EVP_CIPHER_CTX_get_block_size(ctx.get()), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    int written = 0;
    int last = 0;
    if (EVP_CipherUpdate(ctx.get(), out, &written, bytesOf(input), static_cast<int>(input.size())) != 1)
        return std::nullopt;
    // Decrypting with a wrong key or corrupt data usually fails here at the padding check.
    if (EVP_CipherFinal_ex(ctx.get(), out + written, &last) != 1)
        return std::nullopt;
    output.truncate(written + last);
    return output;
}

CryptoBackend::Signature OpenSslCrypto::rsaSignSha1(const QByteArray& pem, const QByteArray& digest)
{
    Signature result;
    const PkeyPtr key = readRsaKey(pem, KeyKind::Private);
    if (!key)
        return result;
    // keyRead stays true from here even if signing fails, which tells a bad key file apart from a
    // failed signature.
    result.keyRead = true;

    // The key is checked before it signs; then the buffer is as large as the key asks.
    const PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    // EVP_PKEY_check tests that the private key's parts are consistent before it is used.
    if (!ctx || EVP_PKEY_check(ctx.get()) != 1)
        return result;
    if (EVP_PKEY_sign_init(ctx.get()) != 1 || !usePkcs1Sha1(ctx.get()))
        return result;
    size_t length = 0;
    // The first call, with no buffer, only reports the largest signature length.
    if (EVP_PKEY_sign(ctx.get(), nullptr, &length, bytesOf(digest), static_cast<size_t>(digest.size())) != 1)
        return result;
    QByteArray signature(static_cast<qsizetype>(length), Qt::Uninitialized);
    if (EVP_PKEY_sign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, bytesOf(digest),
            static_cast<size_t>(digest.size()))
        != 1)
        return result;
    // The second call sets length to the bytes actually written.
    signature.truncate(static_cast<qsizetype>(length));
    result.bytes = signature;
    return result;
}

bool OpenSslCrypto::rsaVerifySha1(const QByteArray& pem, const QByteArray& digest, const QByteArray& signature)
{
    const PkeyPtr key = readRsaKey(pem, KeyKind::Public);
    if (!key)
        return false;
    const PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    if (!ctx || EVP_PKEY_verify_init(ctx.get()) != 1 || !usePkcs1Sha1(ctx.get()))
        return false;
    // OpenSSL returns 1 only for a valid signature; a mismatch (0) and an error (negative) both
    // give false.
    return EVP_PKEY_verify(ctx.get(), bytesOf(signature), static_cast<size_t>(signature.size()), bytesOf(digest),
               static_cast<size_t>(digest.size()))
        == 1;
}

extern "C" Q_DECL_EXPORT CryptoBackend* velto_crypto_create(int version)
{
    // An interface version mismatch gives nullptr, so the loader never uses a backend built for
    // another interface.
    if (version != CryptoBackend::interfaceVersion)
        return nullptr;
    // A function-local static: one backend for the whole process, built on the first matching
    // call.
    static OpenSslCrypto backend;
    return &backend;
}
