#pragma once

#include <QMap>
#include <QString>

#include <optional>

// WeChat Pay signing: the MD5 signature of a parameter dictionary with the merchant key. It also
// holds a whole unified-order exchange with WeChat Pay (package, prepay request, a sample
// payment), which the application itself does not use.
class payRequsestHandler {
public:
    using Dictionary = QMap<QString, QString>;

    // Keeps the application and merchant ids and the unified-order address (configuration);
    // empties the debug log.
    bool init(const QString& appId, const QString& mchId);
    void setKey(const QString& key) { spkey = key; }

    // The signature: the non-empty pairs but "sign" and "key", in key order, as "k=v&", then
    // "key=" and the merchant key; the MD5 of that, 32 upper-case hexadecimal digits. The debug log
    // records the signed text with the merchant key masked.
    [[nodiscard]] QString createMd5Sign(const Dictionary& dict);

    // The debug log, emptied by the reading.
    QString getDebugifo();
    [[nodiscard]] qint64 getLasterrCode() const { return last_errcode; }

    // The unified-order XML of the dictionary with its signature.
    [[nodiscard]] QString genPackage(const Dictionary& packageParams);
    // Posts the unified order and answers the prepay id, or nothing (last_errcode 2 when WeChat
    // Pay answered an error, 1 when its answer's signature does not match).
    std::optional<QString> sendPrepay(const Dictionary& prepayParams);
    // A sample unified order and the signed client dictionary for its prepay id.
    std::optional<Dictionary> sendPay_demo();

    // Key order of the signature: ascending, runs of digits compared as numbers, no case folding.
    [[nodiscard]] static bool keyLess(const QString& a, const QString& b);

    [[nodiscard]] QString payUrl() const { return payUrlText; }

private:
    QString appid;
    QString mchid;
    QString spkey;
    QString payUrlText;
    QString debugInfo;
    qint64 last_errcode = 0;
};
