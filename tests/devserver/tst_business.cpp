// The business server of velto-devserver as the application's own envelope code speaks to it:
// functions answered in the DES envelope, the account flows with verification codes from the log,
// carousel pictures, and the web pages with their payment links.
#include "DevServer.h"
#include "FileModes.h"
#include "TestHome.h"

#include "config/AppConfig.h"
#include "net/BusinessEnvelope.h"
#include "net/DesCipher.h"

#include <QCryptographicHash>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QTemporaryDir>
#include <QFile>
#include <QtTest>

namespace {

// Prefix that callOn puts before every business function's name: "automaticLogin" is posted to
// kInterface + "automaticLogin.json". It has no leading slash because server paths are given
// relative to the server's base address.
const QString kInterface = QStringLiteral("vltBusinessServer/project/interfaces/Interface4Client/");

// Returns the MD5 of the UTF-8 text as 32 uppercase hex digits. Login sends the password in this
// form, and the old registration form takes the first 24 characters as its 3DES key.
QString md5Upper(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex()).toUpper();
}

} // namespace

// All slots share one TestHome and one DevServer, so an account registered in one slot stays
// registered for the later ones. Most slots therefore use a phone number of their own. home is
// declared before server, so it is constructed first and destroyed last.
class TstBusiness : public QObject {
    Q_OBJECT

    TestHome home;
    // initTestCase checks that this server is running before any other slot posts to it.
    DevServer server;

    // Sends a function as the application does and reads the reply object; an empty map when the
    // answer could not be read. *cipherBytes gets the size of the answer's cipher.
    QVariantMap call(const QString& function, const QVariantMap& params, int* cipherBytes = nullptr)
    {
        return callOn(server, function, params, cipherBytes);
    }
    // The same, to another server; *status gets the HTTP status.
    static QVariantMap callOn(const DevServer& server, const QString& function, const QVariantMap& params,
        int* cipherBytes = nullptr, int* status = nullptr)
    {
        // The body stays empty only for getCurWeather, which the weather data row sends with no
        // body. Every other function gets an envelope built from params as a JSON string under the
        // shared key text.
        QByteArray body;
        if (function != QLatin1String("getCurWeather")) {
            const auto built = BusinessEnvelope::requestBody(BusinessEnvelope::dictionaryTOjsonString(params),
                                                             BusinessEnvelope::keyText());
            // If the envelope cannot be built, nothing is sent. The empty map then makes
            // value("result").toInt() read 0, as a refusal does.
            if (!built)
                return {};
            body = *built;
        }
        // The answer is the raw HTTP body. status, when given, receives the HTTP status code,
        // which damagedAccountDatabaseIsAServerError and requestsItRefuses need.
        const QByteArray answer
            = server.post(kInterface + function + ".json", body, "application/json; charset=utf-8", status);
        // Reads the interResult string from the answer's JSON and decodes it from Base64. The
        // result is the size of the raw cipher, not of its Base64 text, and contentFunctions
        // compares it with 1024.
        if (cipherBytes)
            *cipherBytes = int(QByteArray::fromBase64(
                                   QJsonDocument::fromJson(answer).object().value("interResult").toString().toLatin1())
                                   .size());
        // An answer that readReply cannot decrypt or parse becomes an empty map. To a caller this
        // looks like a reply with result 0, so slots that must tell the two apart also check
        // status or rltMsg.
        return BusinessEnvelope::readReply(answer, BusinessEnvelope::keyText()).value_or(QVariantMap());
    }
    QVariantMap sendCode(const QString& phone, const char* purpose)
    {
        // The slots use "ADD_ASSOCIATOR" before registration and "RESET_PASSWORD" before a
        // password reset.
        return call("sendVerifyCode", { { "phone", phone }, { "verifyType", QString::fromLatin1(purpose) } });
    }
    QVariantMap checkCode(const QString& phone, const QString& code)
    {
        // A match answers verifyResult 1. The slots show that register and resetPassword are
        // refused until such a passed check has been made.
        return call("validVerifyCode", { { "phone", phone }, { "inputVerifyCode", code } });
    }
    QVariantMap autoLogin(const QString& phone, const QString& password)
    {
        // The password goes out as its uppercase MD5, while register sends it as given. Logging in
        // with "secret1" therefore matches an account registered with "secret1".
        return call("automaticLogin", { { "phone", phone }, { "pwd", md5Upper(password) }, { "version", "1.0.0" },
                                        { "imei", "0123456789abcdef0123456789abcdef01234567" }, { "model", "PC" } });
    }
    // Runs the whole registration flow. The code is read from the server through verificationCode,
    // not from any reply. A failing QCOMPARE returns from this helper only, and the calling slot
    // carries on already marked as failed.
    void registerAccount(const QString& phone, const QString& password)
    {
        QCOMPARE(sendCode(phone, "ADD_ASSOCIATOR").value("result").toInt(), 1);
        const QString code = server.verificationCode(phone);
        QCOMPARE(code.size(), 6);
        QCOMPARE(checkCode(phone, code).value("verifyResult").toInt(), 1);
        QCOMPARE(call("register", { { "phone", phone }, { "pwd", password }, { "imei", "x" }, { "version", "1.0.0" },
                                    { "model", "PC" } })
                     .value("result").toInt(),
                 1);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Every slot that talks to the server needs it up. Checking here fails the run once
        // instead of in each slot.
        QVERIFY(server.isRunning());
        // The envelope helpers and tripleDesCbcEncrypt depend on the DES providers, so they are
        // loaded before any slot calls them.
        QVERIFY(DesCipher::loadProviders());
    }

    // The account database is the owner's only; once it is damaged, account questions are answered
    // as server errors, never as "no such account".
    void damagedAccountDatabaseIsAServerError()
    {
        // Uses its own database in a temporary directory and its own server. Damaging that file
        // leaves the shared server's accounts untouched.
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("accounts.sqlite"));
        DevServer own({ QStringLiteral("--db"), db });
        QVERIFY(own.isRunning());
        // The database file is created readable and writable by its owner only.
        QCOMPARE(FileModes::mode(db), 0600);

        const QVariantMap login { { "phone", "13800000077" }, { "pwd", md5Upper(QStringLiteral("secret")) },
            { "version", "1.0.0" }, { "imei", "x" }, { "model", "PC" } };
        int status = 0;
        // While the database is intact, an unknown number is an ordinary answer: HTTP 200 carrying
        // the not-registered message.
        QVariantMap reply = callOn(own, QStringLiteral("automaticLogin"), login, nullptr, &status);
        QCOMPARE(status, 200);
        QCOMPARE(reply.value("rltMsg").toString(), QStringLiteral("该手机号尚未注册"));

        // Overwrites every byte with 'x' while keeping the size. The file still exists and is not
        // empty, but it no longer holds a database.
        QFile file(db);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        QVERIFY(size > 0);
        file.write(QByteArray(size, 'x'));
        file.close();

        // Each of these three functions looks up accounts. One parameter map serves all of them,
        // and each function takes the fields it needs from it.
        const QStringList functions { "automaticLogin", "sendVerifyCode", "recordUnAssociatorInfoAndOpenFlow" };
        for (const QString& function : functions) {
            reply = callOn(own, function,
                { { "phone", "13800000077" }, { "pwd", md5Upper(QStringLiteral("secret")) },
                    { "verifyType", "RESET_PASSWORD" }, { "version", "1.0.0" }, { "imei", "x" }, { "model", "PC" } },
                nullptr, &status);
            // Each function must answer HTTP 500 with result 0. The reply must not carry the
            // not-registered message, which would claim the number is unknown.
            QCOMPARE(status, 500);
            QCOMPARE(reply.value("result").toInt(), 0);
            QVERIFY(reply.value("rltMsg").toString() != QStringLiteral("该手机号尚未注册"));
        }
        // The server's log must name the cause of the failure.
        QVERIFY(own.log().join('\n').contains(QStringLiteral("account database error")));
    }

    // Each row gives a function, its parameters, and the keys its retData must contain.
    void contentFunctions_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QStringList>("retDataKeys");
        // Empty parameters here, and callOn sends getCurWeather with no body at all.
        QTest::newRow("weather, no body")
            << "getCurWeather" << QVariantMap()
            << QStringList { "fengLi", "fengXiang", "highTemp", "lowTemp", "weatherType", "pm25" };
        QTest::newRow("carousel") << "getBusinessSummaryInfo"
                                  << QVariantMap{ { "moduleCode", "main_page" }, { "typeCode", "turn_broadcast" } }
                                  << QStringList{ "summaryList" };
        QTest::newRow("carousel link") << "getBusinessSummaryInfoImageLink" << QVariantMap{ { "id", "2" } }
                                       << QStringList{ "linkUrl" };
        QTest::newRow("activity link") << "getBusinessSummaryLinkUrl"
                                       << QVariantMap{ { "moduleCode", "activity" }, { "typeCode", "urlAddress" } }
                                       << QStringList{ "linkUrl" };
    }
    // Every content function must answer result 1 with an rltMsg. The raw cipher must be at most
    // 1024 bytes, the size of the client's decryption buffer, and retData must contain each listed
    // key.
    void contentFunctions()
    {
        QFETCH(QString, function);
        QFETCH(QVariantMap, params);
        QFETCH(QStringList, retDataKeys);
        int cipherBytes = 0;
        const QVariantMap reply = call(function, params, &cipherBytes);
        QCOMPARE(reply.value("result").toInt(), 1);
        QVERIFY(reply.contains("rltMsg"));
        QVERIFY2(cipherBytes <= 1024, "the client decrypts into 1024 bytes");
        const QVariantMap data = reply.value("retData").toMap();
        for (const QString& key : retDataKeys)
            QVERIFY2(data.contains(key), qPrintable(key));
    }

    // Checks each of the three carousel items end to end. The picture must come from this server
    // and decode as a PNG, and the item's link must be a page this server serves.
    void carouselPicturesAndLinksResolve()
    {
        const QVariantList items =
            call("getBusinessSummaryInfo", { { "moduleCode", "main_page" }, { "typeCode", "turn_broadcast" } })
                .value("retData").toMap().value("summaryList").toList();
        // The carousel's summaryList holds exactly three items.
        QCOMPARE(items.size(), 3);
        for (const QVariant& item : items) {
            const QUrl picture(item.toMap().value("picPath").toString());
            QVERIFY(picture.toString().startsWith(server.baseUrl()));
            int status = 0;
            // The URL's path starts with '/'. mid(1) drops it because get takes paths relative to
            // the base address.
            const QImage image = QImage::fromData(server.get(picture.path().mid(1), &status), "PNG");
            QCOMPARE(status, 200);
            QVERIFY(!image.isNull());

            const QString link = call("getBusinessSummaryInfoImageLink", { { "id", item.toMap().value("id") } })
                                     .value("retData").toMap().value("linkUrl").toString();
            // Each link must be a page under this server's foreground pages.
            QVERIFY(link.startsWith(server.baseUrl() + "vltBusinessServer/project/foreground/"));
            // Cuts the base address off the absolute link to get the relative path that get
            // expects.
            server.get(link.mid(server.baseUrl().size()), &status);
            QCOMPARE(status, 200);
        }
        // An id with no carousel item behind it is refused with result 0.
        QCOMPARE(call("getBusinessSummaryInfoImageLink", { { "id", "99" } }).value("result").toInt(), 0);

        // Here retData's linkUrl is a list. The address sits in the linkUrl field of that list's
        // first entry.
        const QString activity
            = call("getBusinessSummaryLinkUrl", { { "moduleCode", "activity" }, { "typeCode", "urlAddress" } })
                  .value("retData")
                  .toMap()
                  .value("linkUrl")
                  .toList()
                  .value(0)
                  .toMap()
                  .value("linkUrl")
                  .toString();
        QVERIFY(activity.startsWith(server.baseUrl() + "vltBusinessServer/project/foreground/"));
    }

    // Covers the login paths for one account: the right password, a wrong one, an unregistered
    // number, and a second registration code for a number already taken.
    void registrationThenLogin()
    {
        const QString phone = QStringLiteral("13800000001");
        registerAccount(phone, QStringLiteral("secret1"));
        QCOMPARE(autoLogin(phone, "secret1").value("result").toInt(), 1);

        // A wrong password is refused with result 0 and a non-empty message.
        const QVariantMap wrong = autoLogin(phone, "secret2");
        QCOMPARE(wrong.value("result").toInt(), 0);
        QVERIFY(!wrong.value("rltMsg").toString().isEmpty());
        // A number that was never registered cannot log in, even with a password that belongs to
        // another account.
        QCOMPARE(autoLogin("13800000099", "secret1").value("result").toInt(), 0);
        // A registered number cannot ask for a registration code again.
        QCOMPARE(sendCode(phone, "ADD_ASSOCIATOR").value("result").toInt(), 0);
    }

    // Registration is refused before any code check and after a failed one. It is accepted once
    // the right code has passed.
    void registrationNeedsAPassedCodeCheck()
    {
        const QString phone = QStringLiteral("13800000002");
        const QVariantMap params { { "phone", phone }, { "pwd", "pw" }, { "imei", "x" }, { "version", "1" },
            { "model", "PC" } };
        QCOMPARE(call("register", params).value("result").toInt(), 0);

        QCOMPARE(sendCode(phone, "ADD_ASSOCIATOR").value("result").toInt(), 1);
        const QString code = server.verificationCode(phone);
        // Picks a six-digit string that differs from the real code: for a code of 111111 it is
        // 222222, otherwise 111111.
        const QString wrongCode = code == QLatin1String("111111") ? QStringLiteral("222222") : QStringLiteral("111111");
        const QVariantMap refused = checkCode(phone, wrongCode);
        QCOMPARE(refused.value("result").toInt(), 0);
        QCOMPARE(refused.value("verifyResult").toInt(), 0);
        QCOMPARE(call("register", params).value("result").toInt(), 0);

        QCOMPARE(checkCode(phone, code).value("result").toInt(), 1);
        QCOMPARE(call("register", params).value("result").toInt(), 1);
        // The passed check is used up by the registration.
        QCOMPARE(checkCode(phone, code).value("result").toInt(), 0);
    }

    // After five wrong guesses, even the right code no longer passes.
    void guessingACodeEndsIt()
    {
        const QString phone = QStringLiteral("13800000003");
        QCOMPARE(sendCode(phone, "ADD_ASSOCIATOR").value("result").toInt(), 1);
        const QString code = server.verificationCode(phone);
        const QString wrongCode = code == QLatin1String("111111") ? QStringLiteral("222222") : QStringLiteral("111111");
        for (int i = 0; i < 5; ++i)
            QCOMPARE(checkCode(phone, wrongCode).value("result").toInt(), 0);
        QCOMPARE(checkCode(phone, code).value("verifyResult").toInt(), 0);
    }

    // A password reset needs a registered number and a passed RESET_PASSWORD code check. After the
    // reset only the new password logs in.
    void passwordReset()
    {
        const QString phone = QStringLiteral("13800000004");
        QCOMPARE(sendCode(phone, "RESET_PASSWORD").value("result").toInt(), 0); // not registered yet
        registerAccount(phone, QStringLiteral("old"));

        const QVariantMap reset{ { "phone", phone }, { "pwd", "new" } };
        QCOMPARE(call("resetPassword", reset).value("result").toInt(), 0); // no code check yet
        QCOMPARE(sendCode(phone, "RESET_PASSWORD").value("result").toInt(), 1);
        // The code is read from the server and checked at once, which gives resetPassword the
        // passed check it needs.
        QCOMPARE(checkCode(phone, server.verificationCode(phone)).value("verifyResult").toInt(), 1);
        QCOMPARE(call("resetPassword", reset).value("result").toInt(), 1);
        // After the reset the new password logs in and the old one is refused.
        QCOMPARE(autoLogin(phone, "new").value("result").toInt(), 1);
        QCOMPARE(autoLogin(phone, "old").value("result").toInt(), 0);
    }

    // Gathers single requests with fixed outcomes. An unknown function is refused, and so is a
    // five-digit number asking for a code. recordUnAssociatorInfoAndOpenFlow with no phone is
    // accepted. loginTeuhuijingxuan returns a page address carrying the phone as assPhone.
    void requestsItRefuses()
    {
        QCOMPARE(call("noSuchFunction", { { "phone", "13800000001" } }).value("result").toInt(), 0);
        QCOMPARE(sendCode("12345", "ADD_ASSOCIATOR").value("result").toInt(), 0);
        QCOMPARE(call("recordUnAssociatorInfoAndOpenFlow", { { "imei", "x" }, { "version", "1" }, { "model", "PC" } })
                     .value("result").toInt(), 1);
        QCOMPARE(call("loginTeuhuijingxuan", { { "phone", "13800000001" } }).value("retData").toString(),
                 server.baseUrl() + "vltBusinessServer/project/foreground/special/index.do?assPhone=13800000001");

        // A body that is not an envelope: an envelope that says so.
        int status = 0;
        // The body is JSON with an interParams field, but it is not an envelope the server can
        // read.
        const QByteArray answer = server.post(kInterface + "automaticLogin.json", "{\"interParams\":\"bm9wZQ==\"}",
                                              "application/json; charset=utf-8", &status);
        // The server answers with HTTP 400, and its body is still an envelope that readReply
        // opens, with result 0.
        QCOMPARE(status, 400);
        QCOMPARE(BusinessEnvelope::readReply(answer, BusinessEnvelope::keyText())->value("result").toInt(), 0);
    }

    void oldRegistrationFormWithEncryptedFields()
    {
        // "bus/register" on the bus-data side: fields in 3DES-CBC under the MD5 of the device id and
        // the server's host name, Base64, percent-encoded.
        const QString imei = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
        const QByteArray key = md5Upper(imei + QStringLiteral("127.0.0.1")).left(24).toLatin1();
        // Encrypts a field, encodes it in Base64, then percent-encodes it, because '+', '/' and
        // '=' would otherwise change meaning in a form body.
        auto field = [&key](const QString& plain) {
            return QUrl::toPercentEncoding(QString::fromLatin1(
                DesCipher::tripleDesCbcEncrypt(plain.toUtf8(), key, "93851274").value().toBase64()));
        };
        const QString phone = QStringLiteral("13800000005");
        // The first post carries no code, so it asks for one. The server answers JSON with status
        // 200 and logs the code for verificationCode.
        const QByteArray ask = "phone=" + field(phone) + "&version=2.0&imei=" + imei.toLatin1();
        QCOMPARE(QJsonDocument::fromJson(server.post("bus/register", ask, "application/x-www-form-urlencoded"))
                     .object().value("status").toInt(), 200);
        const QString code = server.verificationCode(phone);
        QCOMPARE(code.size(), 6);
        // The second post carries the logged code, the password field, and the same imei, so the
        // key matches.
        const QByteArray form = "phone=" + field(phone) + "&pwd=" + field("pw5") + "&code=" + code.toLatin1()
            + "&version=2.0&imei=" + imei.toLatin1();
        QCOMPARE(QJsonDocument::fromJson(server.post("bus/register", form, "application/x-www-form-urlencoded"))
                     .object().value("status").toInt(), 200);
        // An account made through the old form logs in through the envelope functions.
        QCOMPARE(autoLogin(phone, "pw5").value("result").toInt(), 1);

        // The same fields under another device's key do not decrypt.
        const QJsonObject refused
            = QJsonDocument::fromJson(server.post("bus/register", "phone=" + field(phone) + "&version=2.0&imei=other",
                                          "application/x-www-form-urlencoded"))
                  .object();
        // imei "other" gives another MD5 key, so the phone field fails to decrypt and the form is
        // answered with status 400.
        QCOMPARE(refused.value("status").toInt(), 400);
    }

    // Reads the links the application watches for on the payment pages: a WeChat Pay link with a
    // prepay_id, and an Alipay link whose query carries the order.
    void paymentPagesCarryTheLinksTheAppCatches()
    {
        int status = 0;
        const QString order = QString::fromUtf8(server.get(
            "vltBusinessServer/project/foreground/invoicePrinting/orderPayment.do?assPhone=13800000001&productId=2",
            &status));
        QCOMPARE(status, 200);
        // Matches a href to weChatPay.do whose prepay_id is "wx" followed by lowercase hex. The
        // base address is regex-escaped so its dots and slashes match literally.
        const QRegularExpression wechat(
            QStringLiteral("href=\"(%1vltBusinessServer/weChatPay/weChatPay\\.do\\?prepay_id=wx[0-9a-f]+)\"")
                .arg(QRegularExpression::escape(server.baseUrl())));
        // Captures the whole query string of the aliPay.do link, up to the closing quote.
        const QRegularExpression alipay(QStringLiteral("href=\"%1vltBusinessServer/aliPay/aliPay\\.do\\?([^\"]+)\"")
                                            .arg(QRegularExpression::escape(server.baseUrl())));
        QVERIFY2(wechat.match(order).hasMatch(), qPrintable(order));
        const auto pay = alipay.match(order);
        QVERIFY(pay.hasMatch());
        // Inside the HTML attribute the ampersands are written as &amp;. They are turned back into
        // '&' so that QUrlQuery splits the fields.
        const QUrlQuery query(pay.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")));
        QVERIFY(query.queryItemValue("orderId").startsWith("VLT"));
        // productId 2 is priced at 30.00 in the link.
        QCOMPARE(query.queryItemValue("payAmount"), QStringLiteral("30.00"));

        const QString introduction = QString::fromUtf8(server.get(
            "vltBusinessServer/project/foreground/invoicePrinting/introduction.do?assPhone=13800000001", &status));
        QCOMPARE(status, 200);
        // The introduction page must lead on to the order payment page.
        QVERIFY(introduction.contains("invoicePrinting/orderPayment.do?"));
    }

    // The home's entries whose pages lie outside the operator's servers open stand-ins here, at the
    // addresses the application is set to by default.
    void homeEntryPagesAreServed_data()
    {
        // Each row gives a setting name and the page title expected at the address that setting
        // holds.
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("title");
        QTest::newRow("card purse") << "pages/purse" << "我的卡包";
        QTest::newRow("online shop") << "pages/onlineShop" << "在线商城";
        QTest::newRow("nearby services") << "pages/nearbyService" << "周边服务";
    }
    void homeEntryPagesAreServed()
    {
        QFETCH(QString, setting);
        QFETCH(QString, title);
        int status = 0;
        // The setting's value is used directly as the request path. This relies on the default
        // configuration naming paths that this server answers.
        const QString page = QString::fromUtf8(server.get(AppConfig::text(setting), &status));
        QCOMPARE(status, 200);
        QVERIFY2(page.contains(QStringLiteral("<title>") + title + QStringLiteral("</title>")), qPrintable(page));
    }

    // The payment result pages echo their query fields back. Markup in errorMessage must come back
    // as text, while plain values such as "(null)" and the phone number appear unchanged.
    void resultPagesEscapeWhatTheyEcho()
    {
        int status = 0;
        const QString fail = QString::fromUtf8(server.get(
            "vltBusinessServer/project/foreground/invoicePrinting/paymentFail.do?assPhone=(null)&errorMessage="
                + QUrl::toPercentEncoding(QStringLiteral("用户中途取消<script>alert(1)</script>")),
            &status));
        QCOMPARE(status, 200);
        // The angle brackets are escaped as &lt; and &gt;, and no literal script tag remains
        // anywhere on the page.
        QVERIFY(fail.contains(QStringLiteral("用户中途取消&lt;script&gt;")));
        QVERIFY(!fail.contains("<script>"));
        QVERIFY(fail.contains("(null)"));
        const QString success = QString::fromUtf8(server.get(
            "vltBusinessServer/project/foreground/invoicePrinting/paymentSuccess.do?assPhone=13800000001", &status));
        QCOMPARE(status, 200);
        QVERIFY(success.contains("13800000001"));
    }
};

QTEST_GUILESS_MAIN(TstBusiness)
#include "tst_business.moc"
