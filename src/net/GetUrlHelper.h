#pragma once

#include <QString>
#include <QVariant>

#include <functional>

// One business-server call in the envelope, answered to a block with the reply's "retData" (nil
// when the reply is unreadable). The block is not called when the exchange failed (no data).
//
// The helper may be released right after the call: the request carries the block. The block runs
// on the main thread, once the answer is in.
class GetUrlHelper {
public:
    using Block = std::function<void(const QVariant& retData)>;

    GetUrlHelper();

    void giveMeDict(const QVariant& params, const QString& functionName, Block block);

    // Bounds of the call: a reply larger than maxBytes, or a call still open after deadlineMs,
    // fails (the block is not called). Tests lower them.
    void setLimits(qint64 maxBytes, int deadlineMs)
    {
        this->maxBytes = maxBytes;
        this->deadlineMs = deadlineMs;
    }

    [[nodiscard]] static QString dictionaryTOjsonString(const QVariant& object);
    [[nodiscard]] static QVariant dictionaryWithJsonString(const QString& text);
    [[nodiscard]] static QString encryptUseDES(const QString& plainText, const QString& key);
    [[nodiscard]] static QString decryptUseDES(const QString& cipherText, const QString& key);

private:
    qint64 maxBytes;
    int deadlineMs;
};
