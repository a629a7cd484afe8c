/*
 * Builds and signs WeChat Pay unified-order requests. init stores the ids and the order address,
 * and setKey stores the merchant key; createMd5Sign turns a dictionary into the signed text and
 * its MD5. genPackage wraps a dictionary and its signature in XML, sendPrepay posts it and parses
 * the reply, and it checks the reply's own signature with the same createMd5Sign. sendPay_demo
 * chains a sample order into a signed client dictionary. Each step appends to debugInfo, which
 * getDebugifo hands out and empties; init must come before sendPrepay, and setKey before any
 * signing, since spkey ends every signed text.
 */
#include "pay/payRequsestHandler.h"

#include "config/AppConfig.h"
#include "net/BlockingRequest.h"
#include "pay/XMLHelper.h"
#include "pay/ZhifuHelper.h"
#include "util/WXUtil.h"

#include <QDateTime>
#include <QList>

#include <algorithm>

bool payRequsestHandler::init(const QString& appId, const QString& mchId)
{
    appid = appId;
    mchid = mchId;
    // The order address is read once here; sendPrepay posts to whatever init last stored.
    payUrlText = AppConfig::text(QStringLiteral("pay/weChatUnifiedOrderUrl"));
    debugInfo.clear();
    return true;
}

bool payRequsestHandler::keyLess(const QString& a, const QString& b)
{
    // i and j advance separately because a digit run moves each index by its own run length; for
    // example, "a10" against "a9" compares 'a', then the runs "10" and "9", and the shorter run
    // makes "a9" sort first.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a.at(ei).isDigit())
                ++ei;
            while (ej < b.size() && b.at(ej).isDigit())
                ++ej;
            // Compare the runs as numbers: leading zeros dropped, then length, then digits.
            QStringView da = QStringView(a).mid(i, ei - i), db = QStringView(b).mid(j, ej - j);
            // Trimming stops at one character, so "000" becomes "0" rather than empty; "007" and
            // "7" compare equal here and the scan moves past both runs.
            while (da.size() > 1 && da.front() == QLatin1Char('0'))
                da = da.mid(1);
            while (db.size() > 1 && db.front() == QLatin1Char('0'))
                db = db.mid(1);
            if (da.size() != db.size())
                return da.size() < db.size();
            if (const int c = da.compare(db); c != 0)
                return c < 0;
            i = ei;
            j = ej;
            continue;
        }
        if (a.at(i) != b.at(j))
            return a.at(i) < b.at(j);
        ++i;
        ++j;
    }
    // One string has been used up: the one with fewer characters left sorts first, so "ab" comes
    // before "abc" (0 < 1), and two equal keys are never less than each other.
    return a.size() - i < b.size() - j;
}

QString payRequsestHandler::createMd5Sign(const Dictionary& dict)
{
    QList<QString> keys = dict.keys();
    // QMap keys are unique, but keyLess can call two of them equal (such as "k01" and "k1"); the
    // stable sort keeps QMap's order for those.
    std::stable_sort(keys.begin(), keys.end(), keyLess);
    QString contentString;
    for (const QString& key : keys) {
        const QString value = dict.value(key);
        // Skipping "sign" lets a reply be checked by signing its own dictionary again; empty
        // values and a "key" entry never enter the signed text.
        if (value.isEmpty() || key == QLatin1String("sign") || key == QLatin1String("key"))
            continue;
        // For {"b":"2","a":"1"} this gives "a=1&b=2&", and then "key=" plus the merchant key is
        // added.
        contentString += key + QLatin1Char('=') + value + QLatin1Char('&');
    }
    // The signed text holds the merchant key: the log shows it masked.
    debugInfo += QStringLiteral("MD5签名字符串：\n%1key=********\n\n").arg(contentString);
    // The key is added only after the log line, so the log never holds it.
    contentString += QStringLiteral("key=") + spkey;
    return WXUtil::md5(contentString);
}

QString payRequsestHandler::getDebugifo()
{
    // Copy then clear: each call returns only what was logged since the previous call.
    const QString copy = debugInfo;
    debugInfo.clear();
    return copy;
}

QString payRequsestHandler::genPackage(const Dictionary& packageParams)
{
    QString xml = QStringLiteral("<xml>\n");
    for (auto it = packageParams.cbegin(); it != packageParams.cend(); ++it)
        xml += QStringLiteral("<%1>%2</%1>\n").arg(it.key(), it.value().toHtmlEscaped());
    xml += QStringLiteral("<sign>%1</sign>\n</xml>").arg(createMd5Sign(packageParams));
    return xml;
}

std::optional<QString> payRequsestHandler::sendPrepay(const Dictionary& prepayParams)
{
    const QString send = genPackage(prepayParams);
    debugInfo += QStringLiteral("API链接:%1\n").arg(payUrlText);
    const QByteArray answer = BlockingRequest::httpSend(payUrlText, QStringLiteral("POST"), send);
    XMLHelper xml;
    xml.startParse(answer);
    const Dictionary result = xml.getDict();
    // return_code is checked first; a reply without SUCCESS here never reaches the signature
    // check.
    if (result.value(QStringLiteral("return_code")) != QLatin1String("SUCCESS")) {
        last_errcode = 2;
        debugInfo += QStringLiteral("接口返回错误！！！\n");
        return std::nullopt;
    }
    // The parsed reply is signed again with the merchant key and compared with its "sign" field;
    // createMd5Sign leaves "sign" out of its own input.
    if (result.value(QStringLiteral("sign")) != createMd5Sign(result)) {
        last_errcode = 1;
        debugInfo += QStringLiteral("服务器返回签名验证错误！！！\n");
        return std::nullopt;
    }
    // A business failure sets no error code, so last_errcode keeps whatever it held before.
    if (result.value(QStringLiteral("result_code")) != QLatin1String("SUCCESS")) {
        debugInfo += QStringLiteral("获取prepayid失败！\n");
        return std::nullopt;
    }
    debugInfo += QStringLiteral("获取prepayid成功\n");
    // A SUCCESS reply with no prepay_id yields an empty string rather than nullopt.
    return result.value(QStringLiteral("prepay_id"));
}

std::optional<payRequsestHandler::Dictionary> payRequsestHandler::sendPay_demo()
{
    // The same nonce and time go into both dictionaries, so the client's noncestr and timestamp
    // match the order.
    const QString nonce = ZhifuHelper::getNonceStr();
    // Seconds since the epoch serve as both the trade number and the timestamp; two calls in the
    // same second reuse a trade number.
    const QString now = QString::number(QDateTime::currentSecsSinceEpoch());
    Dictionary order {
        { QStringLiteral("appid"), appid },
        { QStringLiteral("mch_id"), mchid },
        { QStringLiteral("device_info"), QStringLiteral("APP-001") },
        { QStringLiteral("nonce_str"), nonce },
        { QStringLiteral("trade_type"), QStringLiteral("APP") },
        { QStringLiteral("body"), QStringLiteral("V3支付测试") },
        { QStringLiteral("notify_url"), AppConfig::businessBase() + QStringLiteral("weChatPay/notify.do") },
        { QStringLiteral("out_trade_no"), now },
        { QStringLiteral("spbill_create_ip"), QStringLiteral("127.0.0.1") },
        { QStringLiteral("total_fee"), QStringLiteral("1") },
    };
    const std::optional<QString> prepayId = sendPrepay(order);
    if (!prepayId)
        return std::nullopt;
    Dictionary pay {
        { QStringLiteral("appid"), appid },
        { QStringLiteral("noncestr"), nonce },
        { QStringLiteral("package"), QStringLiteral("Sign=WXPay") },
        { QStringLiteral("partnerid"), mchid },
        { QStringLiteral("prepayid"), *prepayId },
        { QStringLiteral("timestamp"), now },
    };
    // The signature is computed before "sign" is inserted, over the six client fields only.
    pay.insert(QStringLiteral("sign"), createMd5Sign(pay));
    return pay;
}
