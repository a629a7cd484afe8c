/*
 * Wraps the crypto backend's DES ciphers, fitting keys and IVs to the sizes each algorithm takes
 * before every call.
 */
#include "net/DesCipher.h"

#include "platform/crypto/Crypto.h"
#include "platform/crypto/CryptoBackend.h"

namespace {

// Cuts or zero-pads to exactly size bytes: the key "abc" with size 8 becomes "abc" and five zero
// bytes.
QByteArray sized(const QByteArray& bytes, int size)
{
    QByteArray out = bytes.left(size);
    out.append(QByteArray(size - out.size(), '\0'));
    return out;
}

std::optional<QByteArray> run(const char* algorithm, bool encrypt, const QByteArray& input, const QByteArray& key,
    const QByteArray& iv)
{
    CryptoBackend* crypto = Crypto::backend();
    // Without a backend every cipher call gives nothing.
    if (!crypto)
        return std::nullopt;
    return crypto->cipher(algorithm, encrypt, input, key, iv);
}

} // namespace

bool DesCipher::loadProviders()
{
    CryptoBackend* crypto = Crypto::backend();
    return crypto && crypto->loadProviders();
}

std::optional<QByteArray> DesCipher::desEcbEncrypt(const QByteArray& plain, const QByteArray& key)
{
    return run("DES-ECB", true, plain, sized(key, 8), QByteArray());
}

std::optional<QByteArray> DesCipher::desEcbDecrypt(const QByteArray& cipher, const QByteArray& key)
{
    // DES cipher text is whole 8-byte blocks, so empty or partial input is refused before the
    // backend sees it.
    if (cipher.isEmpty() || cipher.size() % 8 != 0)
        return std::nullopt;
    return run("DES-ECB", false, cipher, sized(key, 8), QByteArray());
}

std::optional<QByteArray> DesCipher::tripleDesCbcEncrypt(
    const QByteArray& plain, const QByteArray& key, const QByteArray& iv)
{
    return run("DES-EDE3-CBC", true, plain, sized(key, 24), sized(iv, 8));
}
