#pragma once

#include "AccountStore.h"
#include "Reply.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QUrlQuery>

// The business server ("vltBusinessServer/..."): the functions of the DES envelope (accounts,
// verification codes, weather, carousel, activity and special-offer links, launch records), the
// operator's web pages with their payment links, and the carousel pictures.
class BusinessService {
public:
    BusinessService(AccountStore& accounts, const QByteArray& envelopeKey);

    // path after "vltBusinessServer/"; base = "http://HOST:PORT/". False when not handled.
    bool handle(const QString& path, bool isPost, const QUrlQuery& query, const QByteArray& body,
                const QString& base, Reply* reply);

    // How long a verification code and a passed check stay valid.
    static constexpr qint64 kCodeLifetimeSecs = 10 * 60;

private:
    struct Code {
        QString code;
        QString purpose; // "ADD_ASSOCIATOR" or "RESET_PASSWORD"
        QDateTime sent;
        int attempts = 0;
    };
    struct Verified {
        QString purpose;
        QDateTime at;
    };

    Reply call(const QString& function, const QByteArray& body, const QString& base);
    QJsonObject run(const QString& function, const QJsonObject& params, const QString& base);
    Reply envelope(const QJsonObject& reply, int status = 200) const;
    Reply page(const QString& path, const QUrlQuery& query, const QString& base);
    Reply framedPage(const QString& fg, const QUrlQuery& query, const QString& base);

    QJsonObject sendVerifyCode(const QJsonObject& params);
    QJsonObject validVerifyCode(const QJsonObject& params);
    QJsonObject registerAccount(const QJsonObject& params);
    QJsonObject resetPassword(const QJsonObject& params);
    QJsonObject login(const QJsonObject& params, bool hashed);
    // Takes a passed code check of that purpose for the phone, if one is still valid.
    bool takeVerified(const QString& phone, const QString& purpose);

    AccountStore& accounts;
    QByteArray key;
    QHash<QString, Code> codes;        // phone -> last code sent
    QHash<QString, Verified> verified; // phone -> passed check
    int orderCounter = 0;
};
