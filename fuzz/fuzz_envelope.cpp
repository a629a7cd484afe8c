// The business envelope's decoder on arbitrary answers: the outer JSON, Base64, DES and the reply
// JSON. Half of the inputs are wrapped as a valid cipher so the inner steps are reached too.
#include "net/BusinessEnvelope.h"
#include "net/DesCipher.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The ciphers are in the crypto module, built beside the fuzz targets.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("VELTO_MODULE_DIR", VELTO_MODULE_DIR, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString key = QStringLiteral("kpt-transfer-routine");
    const QByteArray input = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)BusinessEnvelope::readReply(input, key);
    (void)BusinessEnvelope::decryptUseDES(QString::fromLatin1(input), key);
    if (size > 0 && data[0] % 2 == 0) {
        const auto cipher = DesCipher::desEcbEncrypt(input.mid(1), key.toUtf8());
        if (cipher)
            (void)BusinessEnvelope::readReply("{\"interResult\":\"" + cipher->toBase64() + "\"}", key);
    }
    return 0;
}
