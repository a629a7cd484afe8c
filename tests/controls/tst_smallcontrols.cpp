/*
 * Tests CheckBox, UILabelEx and NetUIImageView. The check-box tests run inside a TestHome, read
 * and write the box's state through UserDefaults under the box's title, and reload to prove the
 * stored value lasts. The label test renders the widget and finds the first column holding dark
 * pixels, to show that insets move the text. The image-view tests serve PNG bytes or failures from
 * a LoopbackHttpServer and count its requests, to show a view fetches only once whether its first
 * load succeeded or failed.
 */
#include "LoopbackHttpServer.h"
#include "TestHome.h"

#include "controls/CheckBox.h"
#include "controls/NetUIImageView.h"
#include "controls/UILabelEx.h"
#include "platform/kit/UserDefaults.h"

#include <QBuffer>
#include <QtTest>

namespace {

// Loads a bundled resource image as a QImage so it can be compared with the box's pixmap; a
// missing resource gives a null image.
QImage imageNamed(const char* name)
{
    return QPixmap(QStringLiteral(":/images/%1.png").arg(QLatin1String(name))).toImage();
}

// Encodes a single-colour 4x3 PNG in memory for the server's reply body; the odd size lets the
// test check the decoded dimensions.
QByteArray pngBytes(const QColor& color)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestSmallControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checkBoxReadsAndStoresItsState_data()
    {
        QTest::addColumn<QVariant>("stored"); // invalid: nothing stored
        QTest::addColumn<bool>("chosenAtStart");
        QTest::addColumn<QString>("storedAfterTap");
        // Only the exact stored chosen string starts the box chosen; any other value, as in the
        // YES row, or no value starts it unchosen, and the tap stores the opposite state's string.
        QTest::newRow("chosen") << QVariant(QStringLiteral("选中")) << true << "未选中";
        QTest::newRow("not chosen") << QVariant(QStringLiteral("未选中")) << false << "选中";
        QTest::newRow("nothing stored") << QVariant() << false << "选中";
        QTest::newRow("other value") << QVariant(QStringLiteral("YES")) << false << "选中";
    }
    void checkBoxReadsAndStoresItsState()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, chosenAtStart);
        QFETCH(QString, storedAfterTap);
        TestHome home;
        const QString title = QStringLiteral("自动登录");
        // Nothing is written for the invalid-variant row, so the box reads a key that was never
        // set.
        if (stored.isValid())
            UserDefaults::standardUserDefaults().setObject(stored, title);

        CheckBox box(QRect(20, 200, 80, 15), title);
        QCOMPARE(box.choose(), chosenAtStart);
        // The 15 px height gives a square 15x15 icon, and the text takes the remaining 80 - 15 =
        // 65 px.
        QCOMPARE(box.imgView()->geometry(), QRect(0, 0, 15, 15));
        QCOMPARE(box.textLabel()->geometry(), QRect(15, 0, 65, 15));
        QCOMPARE(box.textLabel()->text(), title);
        QCOMPARE(box.imgView()->pixmap().toImage(), imageNamed(chosenAtStart ? "ic_selected" : "ic_noselected"));

        // A tap on the title (or anywhere on the box) flips it.
        box.show();
        QTest::mouseClick(box.textLabel(), Qt::LeftButton);
        QCOMPARE(box.choose(), !chosenAtStart);
        QCOMPARE(box.imgView()->pixmap().toImage(), imageNamed(chosenAtStart ? "ic_noselected" : "ic_selected"));
        // Each tap writes the new state under the title key at once.
        QCOMPARE(UserDefaults::standardUserDefaults().stringForKey(title), storedAfterTap);

        // The stored value survives a restart.
        QVERIFY(UserDefaults::standardUserDefaults().synchronize());
        home.reloadAll();
        CheckBox again(QRect(0, 0, 80, 15), title);
        QCOMPARE(again.choose(), !chosenAtStart);
    }

    void checkBoxSetChooseOnlySetsTheField()
    {
        TestHome home;
        const QString title = QStringLiteral("保存密码");
        CheckBox box(QRect(0, 0, 80, 15), title);
        // setChoose changes only the field: the icon stays unselected and nothing is stored under
        // the title.
        box.setChoose(true);
        QVERIFY(box.choose());
        QCOMPARE(box.imgView()->pixmap().toImage(), imageNamed("ic_noselected"));
        QVERIFY(!UserDefaults::standardUserDefaults().contains(title));
        // The next tap flips from the field's value.
        box.changeChoose();
        // Because the field was true, changeChoose flips to false and stores the unchosen string,
        // even though the icon showed unselected.
        QCOMPARE(UserDefaults::standardUserDefaults().stringForKey(title), QStringLiteral("未选中"));
    }

    void labelDrawsInsideItsInsets()
    {
        UILabelEx label(QRect(0, 0, 200, 40), QMarginsF(0, 0, 0, 0));
        label.setText(QStringLiteral("北陵公园"));
        label.setStyleSheet(QStringLiteral("background: white; color: black;"));
        label.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Scans column by column, top to bottom, for the first pixel darker than mid-grey (qGray
        // below 128) on the white background; -1 means no text was drawn.
        const auto firstInkColumn = [&label] {
            const QImage image = label.grab().toImage();
            for (int x = 0; x < image.width(); ++x)
                for (int y = 0; y < image.height(); ++y)
                    if (qGray(image.pixel(x, y)) < 128)
                        return x;
            return -1;
        };
        const int plain = firstInkColumn();
        QVERIFY(plain >= 0);
        label.setInsets(QMarginsF(30, 0, 8, 0)); // left 30, right 8 (transit detail rows use 6 / 8)
        // Bounds of 200x40 less left 30 and right 8 give x 30 and width 200 - 38 = 162; the height
        // stays 40.
        QCOMPARE(label.textRectForBounds(QRectF(label.rect())), QRectF(30, 0, 162, 40));
        // With left-aligned text, the first ink moves right by exactly the left inset.
        QCOMPARE(firstInkColumn(), plain + 30);
    }

    void imageViewLoadsOnce()
    {
        LoopbackHttpServer server;
        LoopbackHttpServer::Reply reply;
        reply.body = pngBytes(Qt::red);
        reply.contentType = "image/png";
        server.setReply(reply);

        NetUIImageView view(QRect(10, 0, 300, 150));
        // isLoadDone is already true right after setImageUrl, before any reply arrives, so it
        // marks a started load rather than a decoded image.
        QVERIFY(!view.isLoadDone());
        view.setImageUrl(server.baseUrl() + QStringLiteral("ad/1.png"));
        QVERIFY(view.isLoadDone());
        // The image decodes asynchronously, hence the retrying wait.
        QTRY_VERIFY(!view.image().isNull());
        QCOMPARE(view.image().size(), QSize(4, 3));
        QCOMPARE(QColor(view.image().pixel(0, 0)), QColor(Qt::red));
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests[0].target, QByteArray("/ad/1.png"));

        // A second URL on the same view is ignored: no new request within 200 ms, and the red
        // image stays.
        view.setImageUrl(server.baseUrl() + QStringLiteral("ad/2.png"));
        QTest::qWait(200);
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(QColor(view.image().pixel(0, 0)), QColor(Qt::red));
    }

    void failedLoadIsNotRetried_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Both an HTTP error and a 200 reply whose body is not an image must leave the view empty.
        QTest::newRow("server error") << 500 << QByteArray("oops");
        QTest::newRow("not an image") << 200 << QByteArray("{\"status\":200}");
    }
    void failedLoadIsNotRetried()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        LoopbackHttpServer server;
        LoopbackHttpServer::Reply reply;
        reply.status = status;
        reply.body = body;
        server.setReply(reply);

        NetUIImageView view(QRect(0, 0, 100, 50));
        view.setImageUrl(server.baseUrl() + QStringLiteral("broken.png"));
        QTRY_COMPARE(server.requests.size(), 1);
        QTest::qWait(200);
        QVERIFY(view.image().isNull());

        // Even once the server would return a valid blue PNG, setting the URL again sends no
        // request and the view stays empty.
        reply.status = 200;
        reply.body = pngBytes(Qt::blue);
        server.setReply(reply);
        view.setImageUrl(server.baseUrl() + QStringLiteral("broken.png"));
        QTest::qWait(200);
        QCOMPARE(server.requests.size(), 1);
        QVERIFY(view.image().isNull());
    }
};

QTEST_MAIN(TestSmallControls)
#include "tst_smallcontrols.moc"
