#include "platform/kit/PaymentToken.h"

#include <QRandomGenerator>
#include <QUrlQuery>

const QString PaymentToken::queryItem = QStringLiteral("paymentToken");

QString PaymentToken::make()
{
    QRandomGenerator* random = QRandomGenerator::system();
    QString token;
    for (int i = 0; i < 2; ++i)
        token += QStringLiteral("%1").arg(random->generate64(), 16, 16, QLatin1Char('0'));
    return token;
}

QUrl PaymentToken::added(const QUrl& url, const QString& token)
{
    QUrlQuery query(url);
    query.addQueryItem(queryItem, token);
    QUrl result = url;
    result.setQuery(query);
    return result;
}

bool PaymentToken::carries(const QUrl& url, const QString& token)
{
    if (token.isEmpty())
        return false;
    const QUrlQuery query(url);
    // One item only: a URL that names several tokens proves nothing.
    const QStringList given = query.allQueryItemValues(queryItem);
    if (given.size() != 1)
        return false;
    // Compared in full whatever differs first: how long a comparison takes tells nothing.
    const QByteArray a = given.first().toLatin1();
    const QByteArray b = token.toLatin1();
    if (a.size() != b.size())
        return false;
    char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff = char(diff | (a[i] ^ b[i]));
    return diff == 0;
}
