#pragma once

#include "net/PictureBackOff.h"
#include "net/PictureCache.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>

class ImageView;
class KitImage;
class QUrl;
class QWidget;

// The application's image loader with a cache: a picture is fetched from its address once, decoded
// off the main thread no larger than it is drawn (KitImage::decodeServerPicture) and kept in memory
// (up to 32 MB of pixels, a PictureCache: pictures asked for in turn keep those already decoded), so
// views that show the same address again at the same size, or redraw, never fetch it a second time.
// Requests for an address and size already on their way wait for that one fetch. A fetch that fails
// or brings no image is not cached, and its address is not fetched again for a while
// (PictureBackOff): requests meanwhile get a null image at once.
// Only http and https addresses are fetched; any other (file:, data:, qrc:, javascript:...) is a
// failed picture and nothing is read. Only fetchesAtOnce pictures are fetched and not yet decoded
// at any time, so that however many pictures a screen asks for, few bodies are held: the others
// wait, unfetched, in the order they were asked for, and one whose views are all gone by its turn
// is not fetched. A caller takes its waits back with cancel(): a picture nobody waits for any more
// is never fetched, and its fetch under way ends, so that the pictures still wanted go first.
class ImageLoader : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const QImage& image)>;

    static ImageLoader& shared();

    // Calls done on the main thread with the picture at the address, decoded for drawing at drawn
    // (device pixels; empty when not known): at once when it is cached, else once the fetch has
    // ended, with a null image when it failed. Nothing is called when context is gone.
    void loadImage(const QString& url, const QSize& drawn, QObject* context, Done done);
    // Shows the picture at the address in the view, decoded at the view's size, the placeholder
    // (when not null) until then; a failed fetch leaves the view as it is. The view's waits for other
    // pictures are cancelled, so that a view given a new address never shows the older one.
    void setImage(ImageView* view, const QString& url, const KitImage& placeholder);
    // Takes back every wait of context: none of its done calls is made.
    void cancel(QObject* context);

    // The size in device pixels at which a picture fills the widget.
    [[nodiscard]] static QSize drawnSize(const QWidget* widget);
    // Decodes a fetched picture on a thread of its own pool, at most decodesAtOnce at a time (the
    // others wait their turn), and calls done with it (null when it is none) on the main thread,
    // unless context is gone by then.
    static void decode(const QByteArray& bytes, const QSize& drawn, QObject* context, Done done);
    static constexpr int decodesAtOnce = 2;
    // Pictures fetched or being fetched and not yet decoded: those decoding and as many again
    // fetching or waiting for a decoder, so that a decoder rarely waits for a fetch.
    static constexpr int fetchesAtOnce = 2 * decodesAtOnce;
    // Ends the decodings under way where their budget is next asked (a PNG's next row, the next
    // piece of the file a reader takes) and drops those waiting; their pictures come back null.
    // Runs when the application ends. No decoding is waited for: the process ends while it runs.
    static void stopDecoding();
    // What decode() runs on the decoding threads: KitImage::decodeServerPicture, or another that a
    // test sets (an empty one puts it back). Set on the main thread.
    using Decoder
        = std::function<QImage(const QByteArray& bytes, const QSize& drawn, const std::function<bool()>& stopped)>;
    static void setDecoder(Decoder decoder);
    // The most pictures decoded at one time since the process began or the last reset, for tests.
    [[nodiscard]] static int decodingPeak();
    static void resetDecodingPeak();

    // The cached picture for the address at that size, or a null image.
    [[nodiscard]] QImage cachedImage(const QString& url, const QSize& drawn) const;
    // Fetches started since the process began (or the last clear), for tests and benchmarks.
    [[nodiscard]] int fetchCount() const { return fetches; }
    // Whether no picture is asked for and not yet answered, for tests.
    [[nodiscard]] bool isIdle() const { return pending.isEmpty(); }
    // Empties the cache and forgets the failed addresses.
    void clear();

private:
    ImageLoader();

    struct Waiter {
        QPointer<QObject> context;
        Done done;
    };
    struct Queued {
        QString key;
        QString url;
        QSize drawn;
    };
    // Starts the fetches waiting for their turn while fewer than fetchesAtOnce are held.
    void startFetches();
    void fetch(const Queued& picture);
    // Ends the fetch of the picture: keeps it, or notes the failure of its address.
    void fetched(const Queued& picture, const QImage& image);
    void finish(const QString& key, const QImage& image);
    // Cancels context's waits except the one for the key kept.
    void cancel(QObject* context, const QString& kept);

    PictureCache cache;
    PictureBackOff backOff;
    QElapsedTimer clock;
    QHash<QString, QList<Waiter>> pending;
    QList<Queued> queued;
    // The exchanges open, by key.
    QHash<QString, quint64> exchanges;
    int held = 0;
    int fetches = 0;
};
