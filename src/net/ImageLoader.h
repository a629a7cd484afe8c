#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class ImageView;
class KitImage;

// The application's image loader with a cache: a picture is fetched from its address once, decoded
// off the main thread and kept in memory (up to 32 MB of pixels), so views that show the same
// address again, or redraw, never fetch it a second time. Requests for an address already on its
// way wait for that one fetch. A fetch that fails or brings no image is not cached, so a later
// request tries again.
class ImageLoader : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const QImage& image)>;

    static ImageLoader& shared();

    // Calls done on the main thread with the picture at the address: at once when it is cached,
    // else once the fetch has ended, with a null image when it failed. Nothing is called when
    // context is gone.
    void loadImage(const QString& url, QObject* context, Done done);
    // Shows the picture at the address in the view, the placeholder (when not null) until then; a
    // failed fetch leaves the view as it is.
    void setImage(ImageView* view, const QString& url, const KitImage& placeholder);

    // The cached picture, or a null image.
    [[nodiscard]] QImage cachedImage(const QString& url) const;
    // Fetches started since the process began (or the last clear), for tests and benchmarks.
    [[nodiscard]] int fetchCount() const { return fetches; }
    // Empties the cache.
    void clear();

private:
    ImageLoader();

    struct Waiter {
        QPointer<QObject> context;
        Done done;
    };
    void finish(const QString& url, const QImage& image);

    QCache<QString, QImage> cache;
    QHash<QString, QList<Waiter>> pending;
    int fetches = 0;
};
