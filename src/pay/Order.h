#pragma once

#include <QList>
#include <QPair>
#include <QString>

// An Alipay order and its order text: the fields that are set, in a fixed order, each as
// key="value" joined by "&". A null field is left out with its "&". Values are written as they are:
// callers that take values from outside check them with isSafeValue() first.
class Order {
public:
    QString partner;
    QString sellerID;
    QString outTradeNO;
    QString subject;
    QString body;
    QString totalFee;
    QString notifyURL;
    QString service;
    QString paymentType;
    QString inputCharset;
    QString itBPay;
    QString showURL;
    QString appID;
    // Carried but never written into the order text.
    QString goodsType;
    QString rnCheck;
    QString appenv;
    // Further pairs, written after the fixed fields in this order.
    QList<QPair<QString, QString>> outContext;

    // The order text.
    [[nodiscard]] QString description() const;

    // A value that cannot change the shape of the order text: it holds none of its separators
    // (the double quote that closes a value, the "&" that starts the next pair) and no line break.
    [[nodiscard]] static bool isSafeValue(const QString& value);
};
