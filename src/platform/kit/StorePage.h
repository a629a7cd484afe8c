#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// The application's page in the store, opened in the desktop's browser.
class StorePage {
public:
    using Opener = std::function<bool(const QUrl& url)>;

    // The product page of a store item: https://HOST/app/idITEM (host and item are settings).
    static QUrl productUrl(const QString& itemId);
    // The user-review page of older systems.
    static QUrl reviewUrl(const QString& itemId);

    // Loads the product page, then calls done with an empty error text, or with the error.
    // The call comes back on the event loop, never inside loadProduct.
    static void loadProduct(const QString& itemId, std::function<void(const QString& error)> done);

    // Opens an address with the opener; answers whether it could.
    static bool openUrl(const QUrl& url);

    // Replaces what opens the address (QDesktopServices by default); tests record instead.
    static void setOpener(Opener opener);
};
