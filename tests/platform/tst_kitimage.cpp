#include "platform/kit/KitImage.h"

#include <QtTest>

// Named images from the resources, read with libpng directly or the decoder their extension names:
// the same pixels as Qt's own reader that looks at the contents.
class TestKitImage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void namedImages_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path"); // empty: no such image
        QTest::newRow("extension added") << QStringLiteral("bg_page_img") << QStringLiteral(":/images/bg_page_img.png");
        QTest::newRow("extension given") << QStringLiteral("titlebar_bg3.png")
                                         << QStringLiteral(":/images/titlebar_bg3.png");
        QTest::newRow("Chinese name") << QStringLiteral("引导页-01(480-800).png")
                                      << QStringLiteral(":/images/引导页-01(480-800).png");
        QTest::newRow("missing") << QStringLiteral("no_such_image") << QString();
    }
    void namedImages()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        const KitImage image = KitImage::named(name);
        if (path.isEmpty()) {
            QVERIFY(image.isNull());
            return;
        }
        const QImage expected(path);
        QVERIFY(!expected.isNull());
        QCOMPARE(image.toPixmap().toImage().convertToFormat(QImage::Format_ARGB32),
            expected.convertToFormat(QImage::Format_ARGB32));
    }
    // Every picture of the application (colour, grey, palette with transparency, with and without
    // alpha) decodes to Qt's pixels.
    void everyPictureReadsAsQtReadsIt()
    {
        int pictures = 0;
        QDirIterator it(QStringLiteral(":/images"), { QStringLiteral("*.png") }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const KitImage image = KitImage::named(path.mid(QStringLiteral(":/images/").size()));
            const QPixmap expected(path);
            QVERIFY2(!image.isNull() && !expected.isNull(), qPrintable(path));
            QVERIFY2(image.toPixmap().toImage() == expected.toImage(), qPrintable(path));
            QCOMPARE(image.toPixmap().hasAlphaChannel(), expected.hasAlphaChannel());
            ++pictures;
        }
        QVERIFY(pictures > 50);
    }
};

QTEST_MAIN(TestKitImage)
#include "tst_kitimage.moc"
