#pragma once

#include <QString>
#include <QUrl>

// The proof that a payment's result comes from the payment window the rider answered. Any program
// can open a URL of the application's scheme (another start, the desktop's URL opener on behalf of
// a page), so a payment component makes a token of its own for each payment it opens, carries it
// inside the result URL it sends back (the query item "paymentToken", beside what the payment
// service itself returns) and takes a result only with that token. The token never leaves the
// process and is not logged.
class PaymentToken {
public:
    // The query item that carries it.
    static const QString queryItem;

    // A new token: 128 random bits from the system's generator, as hexadecimal text.
    [[nodiscard]] static QString make();
    // The URL with the token added to its query.
    [[nodiscard]] static QUrl added(const QUrl& url, const QString& token);
    // Whether the URL carries the token; a null or empty token matches nothing.
    [[nodiscard]] static bool carries(const QUrl& url, const QString& token);
};
