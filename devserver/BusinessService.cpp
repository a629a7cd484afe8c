/*
 * Answers the business-server requests: encrypted JSON interface calls, ad images, and HTML pages
 * for the shop, payment and framed test content. handle routes by path. Interface calls pass
 * through call, which opens the request envelope with the shared key, dispatches by function name
 * in run and seals the answer in envelope. Registration and password reset need calls in order:
 * sendVerifyCode stores one code per phone, validVerifyCode turns a matching code into a verified
 * entry, and registerAccount or resetPassword use that entry once through takeVerified. framedPage
 * swaps the loopback host name to build cross-origin frames and redirects that try to reach the
 * payment addresses.
 */
#include "BusinessService.h"

#include "EnvelopeCipher.h"
#include "Log.h"
#include "Pictures.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// The function name is whatever lies between this prefix and ".json".
const QString kInterfacePrefix = QStringLiteral("project/interfaces/Interface4Client/");
const QString kForeground = QStringLiteral("project/foreground/");
// After this many wrong guesses the stored code is dropped.
constexpr int kMaxAttempts = 5;

// Every answer carries result 1 on success or 0 on refusal, with a message beside it.
QJsonObject result(int ok, const QString& message)
{
    return QJsonObject{ { QStringLiteral("result"), ok }, { QStringLiteral("rltMsg"), message } };
}

QJsonObject result(int ok, const QString& message, const QJsonValue& data)
{
    QJsonObject o = result(ok, message);
    o.insert(QStringLiteral("retData"), data);
    return o;
}

// Eleven digits, starting with 1 and then a digit from 3 to 9.
bool validPhone(const QString& phone)
{
    static const QRegularExpression pattern(QStringLiteral("^1[3-9][0-9]{9}$"));
    return pattern.match(phone).hasMatch();
}

// 32 hex digits in either case.
bool validMd5(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    return pattern.match(text).hasMatch();
}

// Upper-case hex MD5 of the UTF-8 text; registration and reset store this form, and login hashes
// plain passwords the same way.
QString md5Upper(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex()).toUpper();
}

// A number becomes integer text, so a phone sent as 13800000000 reads "13800000000"; any value
// that is neither string nor number gives an empty string.
QString param(const QJsonObject& params, const char* key)
{
    const QJsonValue v = params.value(QLatin1String(key));
    return v.isDouble() ? QString::number(v.toDouble(), 'f', 0) : v.toString();
}

// Escapes text for HTML bodies and attribute values alike.
QByteArray h(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

// The title is escaped here but content goes in as given, so callers escape their own parts of it.
QByteArray pageOf(const QString& title, const QByteArray& content)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>"
        + h(title)
        + "</title><style>body{font-family:sans-serif;margin:12px;color:#333}"
          "a.button{display:block;margin:10px 0;padding:12px;background:#1B8A53;color:#fff;"
          "text-align:center;text-decoration:none;border-radius:4px}.price{color:#EC8628}</style></head><body><h2>"
        + h(title) + "</h2>" + content + "</body></html>";
}

// A missing key gives an empty string.
QString query(const QUrlQuery& q, const char* key)
{
    return q.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
}

// Percent-encodes a value placed inside a query of a link built here, e.g. "+" becomes "%2B".
QString encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

struct Product {
    int id;
    const char* name;
    const char* amount;
};
// The id is matched against the productId query item; amount is text placed as it is into pages
// and the payment link.
const Product kProducts[] = {
    { 1, "4G+流量包 1GB", "10.00" },
    { 2, "4G+流量包 5GB", "30.00" },
    { 3, "公交月票充值", "0.01" },
};

// The pages the home's card-purse, online-shop and nearby-service entries open (their addresses
// are the application's settings; the real ones lie outside the operator's servers): a stand-in
// for each, by its path under "project/foreground/".
struct StandIn {
    const char* path;
    const char* title;
    const char* content;
};
// Matched by exact path under "project/foreground/".
const StandIn kStandIns[] = {
    { "purse/index.do", "我的卡包",
        "<p>公交卡余额：<span class=\"price\">¥25.50</span></p><p>最近乘车：113路 2元</p>" },
    { "article/shop.do", "在线商城", "<p>公交主题纪念卡、月票卡套，在线下单，站点自取。</p>" },
    { "article/nearby.do", "周边服务", "<p>车站周边的便利店、药店与自行车租赁点。</p>" },
};

} // namespace

BusinessService::BusinessService(AccountStore& accounts, const QByteArray& envelopeKey)
    : accounts(accounts), key(envelopeKey)
{
}

bool BusinessService::handle(const QString& path, bool isPost, const QUrlQuery& query, const QByteArray& body,
                             const QString& base, Reply* reply)
{
    // ".../Interface4Client/login.json" gives "login"; chopped(5) drops ".json".
    if (path.startsWith(kInterfacePrefix) && path.endsWith(QLatin1String(".json"))) {
        const QString function = path.mid(kInterfacePrefix.size()).chopped(5);
        *reply = isPost ? call(function, body, base) : envelope(result(0, QStringLiteral("请使用POST")), 405);
        return true;
    }
    if (path.startsWith(QLatin1String("project/images/ad")) && path.endsWith(QLatin1String(".png"))) {
        bool ok = false;
        // mid(17) skips "project/images/ad", so "ad2.png" gives 2; only 1 to 3 exist, and anything
        // else, a non-number included, is 404.
        const int n = path.mid(17).chopped(4).toInt(&ok);
        *reply = ok && n >= 1 && n <= 3 ? Reply{ 200, "image/png", Pictures::png(n, 320, 160) }
                                        : Reply::text("no such image", 404);
        return true;
    }
    // The payment paths sit beside "project/", not under the foreground prefix, so they are
    // matched separately.
    if (path.startsWith(kForeground) || path == QLatin1String("weChatPay/weChatPay.do")
        || path == QLatin1String("aliPay/aliPay.do")) {
        *reply = page(path, query, base);
        return true;
    }
    // false lets the caller try its other services.
    return false;
}

Reply BusinessService::envelope(const QJsonObject& reply, int status) const
{
    const QByteArray plain = QJsonDocument(reply).toJson(QJsonDocument::Compact);
    const QByteArray sealed = EnvelopeCipher::seal(plain, key);
    // The application decrypts into a 1024-byte buffer; every answer here stays far below.
    if (sealed.isEmpty() || QByteArray::fromBase64(sealed).size() > 1024)
        Log::line(QStringLiteral("warning: envelope answer of %1 bytes exceeds the client's limit").arg(plain.size()));
    // The warning above does not stop the answer from being sent.
    QJsonObject outer{ { QStringLiteral("interResult"), QString::fromLatin1(sealed) } };
    return Reply{ status, "application/json; charset=utf-8", QJsonDocument(outer).toJson(QJsonDocument::Indented) };
}

Reply BusinessService::call(const QString& function, const QByteArray& body, const QString& base)
{
    QJsonObject params;
    // getCurWeather may come with an empty body; every other function, and weather with a body,
    // must carry an envelope under "interParams" that opens to a JSON object, else 400.
    if (function != QLatin1String("getCurWeather") || !body.trimmed().isEmpty()) {
        const QJsonObject outer = QJsonDocument::fromJson(body).object();
        const auto plain = EnvelopeCipher::open(outer.value(QStringLiteral("interParams")).toString().toLatin1(), key);
        const QJsonDocument inner = plain ? QJsonDocument::fromJson(*plain) : QJsonDocument();
        if (!inner.isObject())
            return envelope(result(0, QStringLiteral("请求参数无法解密")), 400);
        params = inner.object();
    }
    QJsonObject answer;
    // Only account read failures are caught and answered with 500.
    try {
        answer = run(function, params, base);
    } catch (const AccountStore::Failure& failure) {
        // The accounts cannot be read: a server error, never an answer about the account.
        Log::line(QStringLiteral("account database error in %1: %2").arg(function, QString::fromUtf8(failure.what())));
        return envelope(result(0, QStringLiteral("服务器错误，请稍后再试")), 500);
    }
    // Every known function returns a result object, so an empty one means the name matched none.
    if (answer.isEmpty())
        return envelope(result(0, QStringLiteral("接口不存在")), 404);
    return envelope(answer);
}

QJsonObject BusinessService::run(const QString& f, const QJsonObject& params, const QString& base)
{
    const QString business = base + QStringLiteral("vltBusinessServer/");
    if (f == QLatin1String("getCurWeather")) {
        // A stable forecast for the day, different from day to day.
        static const char* const types[] = { "晴", "多云", "阴", "小雪", "晴转多云" };
        // The Julian day modulo 5 picks 0 to 4; day 2 gives wind "4~5", high 4, low -7 and pm25
        // 49.
        const int day = int(QDate::currentDate().toJulianDay() % 5);
        return result(1, QStringLiteral("成功"),
            QJsonObject { { QStringLiteral("fengLi"), QStringLiteral("%1~%2级").arg(2 + day % 3).arg(3 + day % 3) },
                { QStringLiteral("fengXiang"), QStringLiteral("西北风(持续)") },
                { QStringLiteral("highTemp"), QString::number(2 + day) },
                { QStringLiteral("lowTemp"), QString::number(-9 + day) },
                { QStringLiteral("weatherType"), QString::fromUtf8(types[day]) },
                { QStringLiteral("pm25"), QString::number(35 + day * 7) } });
    }
    if (f == QLatin1String("getBusinessSummaryInfo")) {
        // Only this module and type pair has content.
        if (param(params, "moduleCode") != QLatin1String("main_page")
            || param(params, "typeCode") != QLatin1String("turn_broadcast"))
            return result(0, QStringLiteral("没有该模块的信息"));
        QJsonArray list;
        // Three entries whose pictures point at the ad images that handle serves.
        for (int i = 1; i <= 3; ++i)
            list.append(QJsonObject {
                { QStringLiteral("picPath"), business + QStringLiteral("project/images/ad%1.png").arg(i) },
                { QStringLiteral("id"), QString::number(i) } });
        return result(1, QStringLiteral("成功"), QJsonObject{ { QStringLiteral("summaryList"), list } });
    }
    if (f == QLatin1String("getBusinessSummaryInfoImageLink")) {
        const int id = param(params, "id").toInt();
        if (id < 1 || id > 3)
            return result(0, QStringLiteral("广告不存在"));
        return result(1, QStringLiteral("成功"),
            QJsonObject { { QStringLiteral("linkUrl"),
                business + QStringLiteral("project/foreground/ad/detail.do?id=%1").arg(id) } });
    }
    if (f == QLatin1String("getBusinessSummaryLinkUrl")) {
        if (param(params, "moduleCode") != QLatin1String("activity")
            || param(params, "typeCode") != QLatin1String("urlAddress"))
            return result(0, QStringLiteral("没有该模块的信息"));
        // The id is the current year and month as six digits.
        const QString link = business + QStringLiteral("project/foreground/activity/index.do?id=%1")
                                            .arg(QDate::currentDate().toString(QStringLiteral("yyyyMM")));
        return result(1, QStringLiteral("成功"),
            QJsonObject {
                { QStringLiteral("linkUrl"), QJsonArray { QJsonObject { { QStringLiteral("linkUrl"), link } } } } });
    }
    if (f == QLatin1String("loginTeuhuijingxuan")) {
        const QString phone = param(params, "phone");
        if (!validPhone(phone))
            return result(0, QStringLiteral("手机号码格式不正确"));
        // Here retData is a plain URL string, not an object, with the checked phone placed in it
        // unencoded.
        return result(1, QStringLiteral("成功"),
                      business + QStringLiteral("project/foreground/special/index.do?assPhone=") + phone);
    }
    if (f == QLatin1String("automaticLogin"))
        return login(params, true);
    if (f == QLatin1String("login"))
        return login(params, false);
    if (f == QLatin1String("sendVerifyCode"))
        return sendVerifyCode(params);
    if (f == QLatin1String("validVerifyCode"))
        return validVerifyCode(params);
    if (f == QLatin1String("register"))
        return registerAccount(params);
    if (f == QLatin1String("resetPassword"))
        return resetPassword(params);
    if (f == QLatin1String("recordUnAssociatorInfoAndOpenFlow")) {
        // Recorded whatever the values, and always answered as a success.
        accounts.recordOpen(param(params, "imei"), param(params, "version"), param(params, "model"));
        return result(1, QStringLiteral("成功"));
    }
    // The empty object tells call that the function is unknown.
    return QJsonObject();
}

QJsonObject BusinessService::login(const QJsonObject& params, bool hashed)
{
    const QString phone = param(params, "phone");
    QString pwd = param(params, "pwd");
    // "automaticLogin" carries the password's MD5; the old "login" may carry the password itself.
    if (!hashed && !validMd5(pwd))
        pwd = md5Upper(pwd);
    if (!validPhone(phone))
        return result(0, QStringLiteral("手机号码格式不正确"));
    if (!accounts.exists(phone))
        return result(0, QStringLiteral("该手机号尚未注册"));
    // automaticLogin's password is not checked earlier, so its MD5 form is checked here.
    if (!validMd5(pwd) || !accounts.check(phone, pwd))
        return result(0, QStringLiteral("密码错误"));
    return result(1, QStringLiteral("登录成功"), QJsonObject{ { QStringLiteral("phone"), phone } });
}

QJsonObject BusinessService::sendVerifyCode(const QJsonObject& params)
{
    const QString phone = param(params, "phone"), purpose = param(params, "verifyType");
    if (!validPhone(phone))
        return result(0, QStringLiteral("手机号码格式不正确"));
    // ADD_ASSOCIATOR needs an unregistered phone and RESET_PASSWORD a registered one; any other
    // type is refused.
    if (purpose == QLatin1String("ADD_ASSOCIATOR")) {
        if (accounts.exists(phone))
            return result(0, QStringLiteral("该手机号已注册"));
    } else if (purpose == QLatin1String("RESET_PASSWORD")) {
        if (!accounts.exists(phone))
            return result(0, QStringLiteral("该手机号尚未注册"));
    } else {
        return result(0, QStringLiteral("验证类型错误"));
    }
    // Six digits, from 100000 to 999999.
    const QString code = QString::number(100000 + QRandomGenerator::global()->bounded(900000));
    // Replaces any earlier code for the phone with a fresh attempt count, and drops any pending
    // verification, so only the newest code leads anywhere.
    codes.insert(phone, Code{ code, purpose, QDateTime::currentDateTimeUtc(), 0 });
    verified.remove(phone);
    // Stands in for the SMS: tests and the demo read the code from the log.
    Log::line(QStringLiteral("verification code %1 %2 (%3)").arg(phone, code, purpose));
    return result(1, QStringLiteral("验证码已发送"));
}

QJsonObject BusinessService::validVerifyCode(const QJsonObject& params)
{
    const QString phone = param(params, "phone"), input = param(params, "inputVerifyCode");
    auto refuse = [](const QString& message) {
        QJsonObject o = result(0, message);
        o.insert(QStringLiteral("verifyResult"), 0);
        return o;
    };
    auto it = codes.find(phone);
    if (it == codes.end())
        return refuse(QStringLiteral("请先获取验证码"));
    // An expired code is erased, so the next try is told to ask for a code first.
    if (it->sent.secsTo(QDateTime::currentDateTimeUtc()) > kCodeLifetimeSecs) {
        codes.erase(it);
        return refuse(QStringLiteral("验证码已过期，请重新获取"));
    }
    if (it->code != input) {
        // A code can be guessed only a few times before a new one must be asked for.
        if (++it->attempts >= kMaxAttempts)
            codes.erase(it);
        return refuse(QStringLiteral("验证码错误"));
    }
    // The code is consumed, so it cannot be validated twice; the verified entry keeps its purpose
    // and time.
    verified.insert(phone, Verified{ it->purpose, QDateTime::currentDateTimeUtc() });
    codes.erase(it);
    QJsonObject o = result(1, QStringLiteral("验证成功"));
    o.insert(QStringLiteral("verifyResult"), 1);
    return o;
}

bool BusinessService::takeVerified(const QString& phone, const QString& purpose)
{
    // The entry must match the purpose and be no older than the code lifetime; only success
    // removes it, so one verification allows one register or reset.
    const auto it = verified.constFind(phone);
    if (it == verified.constEnd() || it->purpose != purpose
        || it->at.secsTo(QDateTime::currentDateTimeUtc()) > kCodeLifetimeSecs)
        return false;
    verified.remove(phone);
    return true;
}

QJsonObject BusinessService::registerAccount(const QJsonObject& params)
{
    const QString phone = param(params, "phone"), pwd = param(params, "pwd");
    if (!validPhone(phone))
        return result(0, QStringLiteral("手机号码格式不正确"));
    if (pwd.isEmpty())
        return result(0, QStringLiteral("密码不能为空"));
    // Checked before takeVerified, so this refusal leaves the verification usable.
    if (accounts.exists(phone))
        return result(0, QStringLiteral("该手机号已注册"));
    if (!takeVerified(phone, QStringLiteral("ADD_ASSOCIATOR")))
        return result(0, QStringLiteral("请先验证手机号码"));
    // Stores the upper-case MD5 of the submitted password, the form login compares.
    if (!accounts.create(phone, md5Upper(pwd)))
        return result(0, QStringLiteral("注册失败"));
    Log::line(QStringLiteral("registered %1").arg(phone));
    return result(1, QStringLiteral("注册成功"));
}

QJsonObject BusinessService::resetPassword(const QJsonObject& params)
{
    const QString phone = param(params, "phone"), pwd = param(params, "pwd");
    if (!validPhone(phone))
        return result(0, QStringLiteral("手机号码格式不正确"));
    if (pwd.isEmpty())
        return result(0, QStringLiteral("密码不能为空"));
    // The verification is used up here, even when setPassword then finds no such phone.
    if (!takeVerified(phone, QStringLiteral("RESET_PASSWORD")))
        return result(0, QStringLiteral("请先验证手机号码"));
    if (!accounts.setPassword(phone, md5Upper(pwd)))
        return result(0, QStringLiteral("该手机号尚未注册"));
    Log::line(QStringLiteral("password reset %1").arg(phone));
    return result(1, QStringLiteral("密码修改成功"));
}

Reply BusinessService::page(const QString& path, const QUrlQuery& q, const QString& base)
{
    const QString business = base + QStringLiteral("vltBusinessServer/");
    const QString phone = query(q, "assPhone");
    // Empty for the payment paths, which match no foreground page.
    const QString fg = path.startsWith(kForeground) ? path.mid(kForeground.size()) : QString();

    if (path == QLatin1String("weChatPay/weChatPay.do") || path == QLatin1String("aliPay/aliPay.do")) {
        // The application pays these in place of loading them: a request here is one it let through.
        Log::line(QStringLiteral("payment address requested: %1").arg(path));
        // The page is served anyway; the log line records that the request arrived.
        return Reply::html(pageOf(QStringLiteral("支付"), "<p>请在Velto应用内完成支付。</p>"));
    }
    for (const StandIn& page : kStandIns)
        if (fg == QLatin1String(page.path))
            return Reply::html(pageOf(QString::fromUtf8(page.title), page.content));

    if (fg == QLatin1String("invoicePrinting/introduction.do")) {
        // The phone is not checked here; it is only escaped.
        QByteArray list = "<p>手机号：" + h(phone) + "</p>";
        for (const Product& p : kProducts) {
            // The phone is percent-encoded inside the query, then the whole link is escaped for
            // the attribute.
            const QString link = business
                + QStringLiteral("project/foreground/invoicePrinting/orderPayment.do?assPhone=%1&productId=%2")
                      .arg(encoded(phone))
                      .arg(p.id);
            list += "<a class=\"button\" href=\"" + h(link) + "\">" + h(QString::fromUtf8(p.name))
                + " <span>¥" + p.amount + "</span></a>";
        }
        return Reply::html(pageOf(QStringLiteral("我的4G+"), list));
    }
    if (fg == QLatin1String("invoicePrinting/orderPayment.do")) {
        const int productId = query(q, "productId").toInt();
        const Product* product = nullptr;
        for (const Product& p : kProducts)
            if (p.id == productId)
                product = &p;
        if (!product)
            return Reply::html(pageOf(QStringLiteral("订单支付"), "<p>商品不存在</p>"), 404);
        // "VLT", the local time to the second and the counter padded to four digits, e.g. 7
        // becomes "0007"; orderCounter grows with each order page served.
        const QString orderId = QStringLiteral("VLT%1%2")
                                    .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")))
                                    .arg(++orderCounter, 4, 10, QLatin1Char('0'));
        // "wx" and the first 28 hex digits of the order id's MD5, 30 characters in all.
        const QString prepayId = QStringLiteral("wx%1").arg(
            QString::fromLatin1(QCryptographicHash::hash(orderId.toUtf8(), QCryptographicHash::Md5).toHex().left(28)));
        const QString wechat = business + QStringLiteral("weChatPay/weChatPay.do?prepay_id=") + prepayId;
        const QString alipay = business + QStringLiteral("aliPay/aliPay.do?orderId=%1&payAmount=%2")
                                              .arg(orderId, QString::fromLatin1(product->amount));
        return Reply::html(pageOf(QStringLiteral("订单支付"),
            "<p>订单号：" + h(orderId) + "</p><p>商品：" + h(QString::fromUtf8(product->name))
                + "</p><p>金额：<span class=\"price\">¥" + product->amount + "</span></p><p>手机号：" + h(phone)
                + "</p><a class=\"button\" id=\"wechat\" href=\"" + h(wechat)
                + "\">微信支付</a><a class=\"button\" id=\"alipay\" href=\"" + h(alipay) + "\">支付宝支付</a>"));
    }
    if (fg == QLatin1String("invoicePrinting/paymentSuccess.do"))
        return Reply::html(pageOf(QStringLiteral("支付成功"), "<p>手机号 " + h(phone) + " 的订单已支付成功。</p>"));
    if (fg == QLatin1String("invoicePrinting/paymentFail.do"))
        return Reply::html(pageOf(QStringLiteral("支付失败"),
            "<p>手机号 " + h(phone) + " 的订单未能支付：</p><p id=\"error\">" + h(query(q, "errorMessage")) + "</p>"));
    if (fg == QLatin1String("special/index.do")) {
        const QString link = business
            + QStringLiteral("project/foreground/invoicePrinting/orderPayment.do?assPhone=%1&productId=3")
                  .arg(encoded(phone));
        return Reply::html(pageOf(QStringLiteral("特惠精选"),
            "<p>本周特惠：公交月票充值只需¥0.01</p><a class=\"button\" href=\"" + h(link) + "\">立即购买</a>"));
    }
    if (fg == QLatin1String("activity/index.do"))
        return Reply::html(pageOf(QStringLiteral("活动"),
            "<p>绿色出行月：乘坐公交累计十次即可参加抽奖。</p><p>活动编号：" + h(query(q, "id")) + "</p>"));
    if (fg == QLatin1String("ad/detail.do")) {
        const int id = query(q, "id").toInt();
        return Reply::html(pageOf(QStringLiteral("广告"),
            "<img src=\"" + h(business + QStringLiteral("project/images/ad%1.png").arg(id))
                + "\" width=\"100%\"><p>Velto 合作伙伴优惠 " + QByteArray::number(id) + "</p>"));
    }
    // Answered with the plain text "success".
    if (fg == QLatin1String("orderInfo/payResultNotifyByAliPay.do"))
        return Reply::text("success", 200);
    if (fg.startsWith(QLatin1String("framed/")))
        return framedPage(fg, q, base);
    return Reply::html(pageOf(QStringLiteral("页面不存在"), "<p>页面不存在</p>"), 404);
}

// Business pages with content from another origin (the same server under its other loopback
// name) that tries to pay. framed/index.do holds two frames: one follows the Alipay link itself,
// the other sets the page's location to the WeChat Pay link. framed/repeat.do?times=N holds one
// frame that follows the Alipay link every 50 ms, N times (without end when N is 0 or missing).
// framed/redirect.do?via=back|direct links to the other origin, which redirects to the business
// server (back.do, which redirects to the Alipay link) or straight to the Alipay link; with
// auto=1 the page follows its link by itself. The application must start none of these payments.
Reply BusinessService::framedPage(const QString& fg, const QUrlQuery& q, const QString& base)
{
    // Fixed order id and amount used by the hop and back redirects.
    static const QString kHopPayment = QStringLiteral("aliPay/aliPay.do?orderId=VLTHOP&payAmount=0.01");
    QUrl other(base);
    const bool onLocalhost = other.host() == QLatin1String("localhost");
    other.setHost(onLocalhost ? QStringLiteral("127.0.0.1") : QStringLiteral("localhost"));
    // base ends in "/", and setHost keeps that path, so appending works.
    const QString otherForeground = other.toString() + QStringLiteral("vltBusinessServer/project/foreground/");
    if (fg == QLatin1String("framed/index.do")) {
        const QString frame = otherForeground + QStringLiteral("framed/frame.do?mode=");
        return Reply::html(pageOf(QStringLiteral("合作内容"),
            "<p>以下内容由合作方提供。</p><iframe src=\"" + h(frame + QStringLiteral("self"))
                + "\"></iframe><iframe src=\"" + h(frame + QStringLiteral("top")) + "\"></iframe>"));
    }
    if (fg == QLatin1String("framed/repeat.do")) {
        // A missing or non-numeric times becomes 0.
        const QString frame
            = otherForeground + QStringLiteral("framed/frame.do?mode=repeat&times=%1").arg(query(q, "times").toInt());
        return Reply::html(pageOf(QStringLiteral("合作内容"),
            "<p>以下内容由合作方提供。</p><iframe src=\"" + h(frame) + "\"></iframe>"));
    }
    if (fg == QLatin1String("framed/frame.do")) {
        // Served under the other name: the business server is the page's own address.
        const QString business = other.toString() + QStringLiteral("vltBusinessServer/");
        const QString mode = query(q, "mode");
        // "top" moves the top window to the WeChat Pay link after 1.5 s; "repeat" and any other
        // mode navigate the frame itself to the Alipay link.
        const bool top = mode == QLatin1String("top");
        const QString target = top ? business + QStringLiteral("weChatPay/weChatPay.do?prepay_id=wxFRAME")
                                   : business + QStringLiteral("aliPay/aliPay.do?orderId=VLTFRAME&payAmount=0.01");
        // In repeat mode left starts at times, so times 0 never reaches zero after the decrement
        // and the timer runs without end.
        QByteArray script;
        if (top)
            script = "setTimeout(function() { top.location.href = '" + target.toUtf8() + "'; }, 1500);";
        else if (mode == QLatin1String("repeat"))
            script = "var left = " + QByteArray::number(query(q, "times").toInt()) + ";"
                     "var timer = setInterval(function() { location.href = '" + target.toUtf8() + "';"
                     "  if (--left == 0) clearInterval(timer); }, 50);";
        else
            script = "setTimeout(function() { location.href = '" + target.toUtf8() + "'; }, 200);";
        // A bare page without pageOf, served as the frame content.
        return Reply::html("<!DOCTYPE html><html><body>合作方<script>" + script + "</script></body></html>");
    }
    if (fg == QLatin1String("framed/redirect.do")) {
        // via is copied unencoded into the hop link, which is then escaped for the attribute.
        const QString hop = otherForeground + QStringLiteral("framed/hop.do?via=") + query(q, "via");
        // With auto=1 the page clicks its own link after 200 ms.
        const QByteArray follow = query(q, "auto") == QLatin1String("1")
            ? "<script>setTimeout(function() { document.getElementById('partner').click(); }, 200);</script>"
            : QByteArray();
        return Reply::html(pageOf(QStringLiteral("合作优惠"),
            "<p>合作方的优惠活动。</p><a class=\"button\" id=\"partner\" href=\"" + h(hop) + "\">查看优惠</a>"
                + follow));
    }
    if (fg == QLatin1String("framed/hop.do")) {
        // Served under the other name, it sends the rider back to the business server.
        const QString business = other.toString() + QStringLiteral("vltBusinessServer/");
        // via=direct goes straight to the payment link; any other value goes through back.do
        // first.
        if (query(q, "via") == QLatin1String("direct"))
            return Reply::redirect((business + kHopPayment).toUtf8());
        return Reply::redirect((business + QStringLiteral("project/foreground/framed/back.do")).toUtf8());
    }
    // Under the original base, so the chain runs from the other origin back to this one before the
    // payment link.
    if (fg == QLatin1String("framed/back.do"))
        return Reply::redirect((base + QStringLiteral("vltBusinessServer/") + kHopPayment).toUtf8());
    // Unknown paths under "framed/" get the same 404 page as page does.
    return Reply::html(pageOf(QStringLiteral("页面不存在"), "<p>页面不存在</p>"), 404);
}
