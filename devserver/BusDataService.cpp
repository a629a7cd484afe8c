/*
 * Answers the application's bus-data requests. handle maps each path to one method, which reads
 * the query or form, asks the city, the bus simulator and the clock, and returns a JSON, HTML, PNG
 * or text Reply. handle first records the caller as currentClient, so every hit that count()
 * appends carries it, and summary later reads that ten-minute window of hits. The notice methods
 * all read the fixed list built in the constructor. Registration takes two posts: one without a
 * password stores a verification code in formCodes, and the next, carrying the password and code,
 * creates the account in the AccountStore.
 */
#include "BusDataService.h"

#include "EnvelopeCipher.h"
#include "Log.h"
#include "Pictures.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace {

// Ten minutes, or 600000 ms: the span of hits that count keeps and summary reports on.
constexpr qint64 kSummaryWindowMs = 10 * 60 * 1000;

QJsonObject status(int code, const QString& reason = QString())
{
    // reason is left out when empty, so a bare success carries only status.
    QJsonObject o{ { QStringLiteral("status"), code } };
    if (!reason.isEmpty())
        o.insert(QStringLiteral("reason"), reason);
    return o;
}

QString value(const QUrlQuery& query, const char* key)
{
    // FullyDecoded turns percent escapes back into characters before the value is compared or
    // parsed.
    return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

double rounded(double v, int decimals)
{
    // Example: rounded(41.80123456, 6) scales to 41801234.56, rounds to 41801235 and gives
    // 41.801235.
    const double f = std::pow(10.0, decimals);
    return std::round(v * f) / f;
}

QString md5Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

bool validPhone(const QString& phone)
{
    // Eleven digits, with a leading 1 and a second digit from 3 to 9: 13800000000 passes, while
    // 12800000000 and 1380000000 do not.
    static const QRegularExpression pattern(QStringLiteral("^1[3-9][0-9]{9}$"));
    return pattern.match(phone).hasMatch();
}

qint64 msOf(int y, int m, int d, int h, int min)
{
    // Uses a fixed offset eight hours east of UTC, so the result does not depend on the host's
    // time zone.
    return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone(8 * 3600)).toMSecsSinceEpoch();
}

QByteArray escapeHtml(const QString& text)
{
    // Escapes the markup characters in titles, dates and texts before noticePage pastes them into
    // its HTML.
    return text.toHtmlEscaped().toUtf8();
}

} // namespace

BusDataService::BusDataService(const City& city, const BusSimulator& buses, const SimClock& clock,
                               AccountStore& accounts)
    : city(city), buses(buses), clock(clock), accounts(accounts)
{
    uptime.start();
    // These are the only notices served. Their ids are what the id queries of noticePage and
    // noticeImage match against.
    noticeList = {
        { 1, 0, QStringLiteral("关于113路临时改道的通知"), QStringLiteral("因市府路施工，113路部分站点临时调整。"),
          QStringLiteral("自12月1日起，因市府路施工，113路在青年大街市府路站前后临时改道，恢复时间另行通知。"),
          msOf(2026, 11, 28, 9, 0), true, true },
        { 2, 0, QStringLiteral("冬季运营时间调整"), QStringLiteral("部分线路末班车时间提前。"),
          QStringLiteral("入冬后，118路、131路末班车时间提前三十分钟，请乘客合理安排出行。"),
          msOf(2026, 11, 15, 14, 30), false, false },
        { 3, 1, QStringLiteral("新开201路环线"), QStringLiteral("皇姑屯至大东门，途经五爱市场。"),
          QStringLiteral("201路于本月开通，首班05:30，末班23:00，欢迎乘坐。"),
          msOf(2026, 10, 20, 8, 0), true, false },
        { 4, 1, QStringLiteral("实时公交服务说明"), QStringLiteral("到站时间为估算值，仅供参考。"),
          QStringLiteral("车辆到站时间根据实时位置估算，受路况影响可能有偏差。"),
          msOf(2026, 9, 1, 10, 0), false, false },
    };
}

qint64 BusDataService::latestNoticeTime() const
{
    // Stays 0 when the list is empty.
    qint64 latest = 0;
    for (const Notice& n : noticeList)
        latest = std::max(latest, n.pubTime);
    return latest;
}

void BusDataService::count(const QString& lineUid, const QString& key)
{
    // Milliseconds since construction, so the window follows real elapsed time, not the simulated
    // clock.
    const qint64 now = uptime.elapsed();
    hits.append(Hit{ now, lineUid, key, currentClient });
    // Hits are appended in time order, so all the old ones sit at the front. Example: at now =
    // 700000 a hit at 90000 is removed and one at 100000 stays.
    while (!hits.isEmpty() && hits.first().at < now - kSummaryWindowMs)
        hits.removeFirst();
}

bool BusDataService::handle(const QString& path, bool isPost, const QUrlQuery& query, const QByteArray& body,
                            const QString& base, const QString& host, const QString& client, Reply* reply)
{
    // Set before any count() call, so each hit is tagged with this request's client.
    currentClient = client;
    if (path == QLatin1String("station/query")) {
        *reply = realtime(query);
    } else if (path == QLatin1String("station/pass")) {
        // Counted with no line and no key, so these requests add to the all-lines total and user
        // set but to no single line.
        count(QString(), QString());
        *reply = stationLines(query);
    } else if (path == QLatin1String("station")) {
        count(QString(), QString());
        *reply = searchStations(query);
    } else if (path == QLatin1String("line")) {
        count(QString(), QString());
        *reply = searchLines(query);
    } else if (path == QLatin1String("station/nearby")) {
        count(QString(), QString());
        *reply = nearby(query);
    } else if (path == QLatin1String("notice")) {
        *reply = notices(query, base);
    } else if (path == QLatin1String("notice/check")) {
        *reply = noticeCheck(query);
    } else if (path == QLatin1String("notice/page")) {
        *reply = noticePage(query);
    } else if (path == QLatin1String("notice/image")) {
        *reply = noticeImage(query);
    } else if (path == QLatin1String("summary")) {
        *reply = summary(query);
    } else if (path == QLatin1String("feed")) {
        *reply = isPost ? feedback(body) : Reply::json(status(405, QStringLiteral("请使用POST")), 405);
    } else if (path == QLatin1String("active")) {
        *reply = activate(query);
    } else if (path == QLatin1String("register")) {
        // Only register reaches the AccountStore, so only it catches Failure. The database message
        // goes to the log and the client gets a generic 500.
        try {
            *reply = isPost ? registerForm(body, host) : Reply::json(status(405, QStringLiteral("请使用POST")), 405);
        } catch (const AccountStore::Failure& failure) {
            Log::line(
                QStringLiteral("account database error in bus/register: %1").arg(QString::fromUtf8(failure.what())));
            *reply = Reply::json(status(500, QStringLiteral("服务器错误，请稍后再试")), 500);
        }
    } else {
        // Unknown path: nothing is written to reply.
        return false;
    }
    return true;
}

Reply BusDataService::realtime(const QUrlQuery& query)
{
    const QString lid = value(query, "lid"), sid = value(query, "sid");
    if (lid.isEmpty() || sid.isEmpty())
        return Reply::json(status(400, QStringLiteral("缺少线路或站点")));
    const int line = city.lineIndex(lid);
    if (line < 0)
        return Reply::json(status(404, QStringLiteral("线路不存在")));
    const int stop = city.lines()[line].stations.indexOf(city.stationIndex(sid));
    if (stop < 0)
        return Reply::json(status(404, QStringLiteral("该线路不经过此站点")));
    // Counted only after the line and the station are known to match: the line feeds per-line
    // users, and "lid/sid" feeds the followed pairs.
    count(lid, lid + QLatin1Char('/') + sid);
    bool okNum = false;
    int num = value(query, "num").toInt(&okNum);
    // A missing, unparsable or non-positive num gives 3, and at most 10 buses are asked for, so
    // num=25 gives 10.
    if (!okNum || num <= 0)
        num = 3;
    num = std::min(num, 10);

    QJsonArray list;
    for (const BusSimulator::Bus& bus : buses.approaching(line, stop, clock.now(), num)) {
        list.append(QJsonObject{
            { QStringLiteral("busId"), bus.busId },
            { QStringLiteral("cost"), bus.cost },
            { QStringLiteral("distance"), int(std::lround(bus.distance)) },
            { QStringLiteral("scale"), rounded(bus.scale, 4) },
            { QStringLiteral("lonlat"), QJsonArray{ rounded(bus.pos.lng, 6), rounded(bus.pos.lat, 6) } },
            { QStringLiteral("num"), bus.num },
        });
    }
    QJsonObject answer = status(200);
    // A single line object, whose rid is the line's pairUid, wrapped in an array.
    answer.insert(QStringLiteral("lines"),
                  QJsonArray{ QJsonObject{ { QStringLiteral("uid"), lid },
                                           { QStringLiteral("rid"), city.lines()[line].pairUid },
                                           { QStringLiteral("list"), list } } });
    return Reply::json(answer);
}

Reply BusDataService::stationLines(const QUrlQuery& query)
{
    const QString sid = value(query, "sid");
    const int station = city.stationIndex(sid);
    // An empty sid is answered with 400 even though its lookup ran first; an unknown sid gets 404.
    if (sid.isEmpty())
        return Reply::json(status(400, QStringLiteral("缺少站点")));
    if (station < 0)
        return Reply::json(status(404, QStringLiteral("站点不存在")));
    const double now = clock.now();
    QJsonArray rows;
    for (int line : city.linesAt(station)) {
        const City::Line& l = city.lines()[line];
        const int stop = l.stations.indexOf(station);
        // Only the nearest bus on each line is asked for.
        const QList<BusSimulator::Bus> next = buses.approaching(line, stop, now, 1);
        QJsonObject row{ { QStringLiteral("name"), l.name },
                         { QStringLiteral("uid"), l.uid },
                         { QStringLiteral("rid"), l.pairUid } };
        if (!next.isEmpty()) {
            const BusSimulator::Bus& bus = next.first();
            row.insert(QStringLiteral("bus"),
                QJsonObject { { QStringLiteral("busId"), bus.busId }, { QStringLiteral("cost"), bus.cost },
                    { QStringLiteral("distance"), int(std::lround(bus.distance)) },
                    { QStringLiteral("num"), bus.num } });
        } else {
            // No bus on the way: either the line has stopped for the day or the next bus has not
            // left its first station yet. The numbers stay 0 and the texts say why.
            const bool closed = !buses.inService(line, now);
            // Zeroed fields keep the same shape as a real bus, and busDetail tells the closed and
            // not-yet-departed cases apart.
            row.insert(QStringLiteral("bus"), QJsonObject{ { QStringLiteral("busId"), QString() },
                                                           { QStringLiteral("cost"), 0 },
                                                           { QStringLiteral("distance"), 0 },
                                                           { QStringLiteral("num"), 0 } });
            row.insert(QStringLiteral("busDetail"),
                       closed ? QJsonObject{ { QStringLiteral("costStr"), QStringLiteral("明天再看") },
                                             { QStringLiteral("distanceStr"), QStringLiteral("停止运行") },
                                             { QStringLiteral("numStr"), QStringLiteral("已收车") } }
                              : QJsonObject{ { QStringLiteral("costStr"), QStringLiteral("约?分钟") },
                                             { QStringLiteral("distanceStr"), QStringLiteral("距?米") },
                                             { QStringLiteral("numStr"), QStringLiteral("待发车") } });
        }
        rows.append(row);
    }
    QJsonObject answer = status(200);
    answer.insert(QStringLiteral("rows"), rows);
    return Reply::json(answer);
}

QString BusDataService::lineNamesAt(int station) const
{
    QStringList names;
    for (int line : city.linesAt(station)) {
        // Each short name is kept once, in first-seen order, so two lines with the same short name
        // give one entry.
        const QString shortName = city.lines()[line].shortName();
        if (!names.contains(shortName))
            names.append(shortName);
    }
    return names.join(QLatin1Char(','));
}

Reply BusDataService::searchStations(const QUrlQuery& query)
{
    const QString q = value(query, "q").trimmed();
    QJsonArray rows;
    // An empty or blank query gives no rows rather than every station.
    if (!q.isEmpty()) {
        for (int i = 0; i < city.stations().size(); ++i) {
            const City::Station& s = city.stations()[i];
            if (!s.name.contains(q, Qt::CaseInsensitive))
                continue;
            // distance and rid are filled with 0 and an empty string, the same row fields nearby
            // uses.
            rows.append(QJsonObject{ { QStringLiteral("name"), s.name },
                                     { QStringLiteral("uid"), s.uid },
                                     { QStringLiteral("lineNames"), lineNamesAt(i) },
                                     { QStringLiteral("distance"), 0 },
                                     { QStringLiteral("rid"), QString() } });
        }
    }
    QJsonObject answer = status(200);
    answer.insert(QStringLiteral("rows"), rows);
    return Reply::json(answer);
}

Reply BusDataService::searchLines(const QUrlQuery& query)
{
    const QString q = value(query, "q").trimmed();
    QJsonArray rows;
    if (!q.isEmpty()) {
        for (const City::Line& l : city.lines()) {
            if (!l.name.contains(q, Qt::CaseInsensitive))
                continue;
            rows.append(QJsonObject{ { QStringLiteral("name"), l.name },
                                     { QStringLiteral("uid"), l.uid },
                                     { QStringLiteral("lineNames"), QString() },
                                     { QStringLiteral("distance"), 0 },
                                     { QStringLiteral("rid"), l.pairUid } });
        }
    }
    QJsonObject answer = status(200);
    answer.insert(QStringLiteral("rows"), rows);
    return Reply::json(answer);
}

Reply BusDataService::nearby(const QUrlQuery& query)
{
    const QStringList mc = value(query, "mc").split(QLatin1Char(','));
    bool okLng = false, okLat = false, okRange = false;
    // mc is "lng,lat". lat is read only when there are exactly two parts, so one part or three
    // leave okLat false and the request gets a 400.
    const double lng = mc.value(0).toDouble(&okLng), lat = mc.size() == 2 ? mc[1].toDouble(&okLat) : 0;
    double range = value(query, "range").toDouble(&okRange);
    if (!okLng || !okLat)
        return Reply::json(status(400, QStringLiteral("缺少位置")));
    // A missing or non-positive range falls back to 1200, in the units City::distance returns.
    if (!okRange || range <= 0)
        range = 1200;
    // Point takes latitude first, the reverse of the order in mc.
    const City::Point centre{ lat, lng };
    QList<QPair<double, int>> found;
    for (int i = 0; i < city.stations().size(); ++i) {
        const double d = City::distance(centre, city.stations()[i].pos);
        if (d <= range)
            found.append({ d, i });
    }
    // Pairs sort by distance and then by station index, so the nearest stations come first.
    std::sort(found.begin(), found.end());
    QJsonArray rows;
    for (const auto& [d, i] : found) {
        rows.append(QJsonObject{ { QStringLiteral("name"), city.stations()[i].name },
                                 { QStringLiteral("uid"), city.stations()[i].uid },
                                 { QStringLiteral("lineNames"), lineNamesAt(i) },
                                 { QStringLiteral("distance"), int(std::lround(d)) },
                                 { QStringLiteral("rid"), QString() } });
    }
    QJsonObject answer = status(200);
    answer.insert(QStringLiteral("rows"), rows);
    return Reply::json(answer);
}

Reply BusDataService::notices(const QUrlQuery& query, const QString& base)
{
    bool okType = false;
    const int type = value(query, "type").toInt(&okType);
    QList<Notice> chosen;
    // A missing, unparsable or negative type selects every notice; otherwise only notices of that
    // type are kept.
    for (const Notice& n : noticeList)
        if (!okType || type < 0 || n.type == type)
            chosen.append(n);
    // Newest first by pubTime.
    std::sort(chosen.begin(), chosen.end(), [](const Notice& a, const Notice& b) { return a.pubTime > b.pubTime; });
    QJsonArray rows;
    for (const Notice& n : chosen) {
        // url and image are absolute, built on base, and point back at this service's notice/page
        // and notice/image.
        rows.append(QJsonObject{
            { QStringLiteral("id"), QString::number(n.id) },
            { QStringLiteral("title"), n.title },
            { QStringLiteral("url"), base + QStringLiteral("bus/notice/page?id=%1").arg(n.id) },
            { QStringLiteral("head"), n.head ? 1 : 0 },
            { QStringLiteral("hot"), n.hot ? 1 : 0 },
            { QStringLiteral("image"), base + QStringLiteral("bus/notice/image?id=%1").arg(n.id) },
            { QStringLiteral("pubTime"), n.pubTime },
            { QStringLiteral("summary"), n.summary },
        });
    }
    QJsonObject answer = status(200);
    // timeStamp is the newest time across all notices, not only the chosen ones; it is the same
    // value noticeCheck compares against.
    answer.insert(QStringLiteral("timeStamp"), latestNoticeTime());
    answer.insert(QStringLiteral("rows"), rows);
    return Reply::json(answer);
}

Reply BusDataService::noticeCheck(const QUrlQuery& query)
{
    // The application sends "t,t" with the time stamp of the list it saw last (0 when none).
    qint64 seen = 0;
    // Every comma-separated part is read and the largest wins; a part that is not a number counts
    // as 0. Example: "5,7" gives 7, and hasNew is then true only when a notice is newer than 7.
    for (const QString& part : value(query, "time").split(QLatin1Char(',')))
        seen = std::max(seen, part.trimmed().toLongLong());
    return Reply::json(QJsonObject{ { QStringLiteral("hasNew"), latestNoticeTime() > seen } });
}

Reply BusDataService::noticePage(const QUrlQuery& query)
{
    // A missing or unparsable id becomes 0 and matches only a notice whose id is 0.
    const int id = value(query, "id").toInt();
    for (const Notice& n : noticeList) {
        if (n.id != id)
            continue;
        const QString when = QDateTime::fromMSecsSinceEpoch(n.pubTime, QTimeZone(8 * 3600))
                                 .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        // The image URL is relative: from .../notice/page it resolves to .../notice/image with the
        // same id.
        return Reply::html("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                           "<meta name=\"viewport\" content=\"width=device-width\"><title>"
                           + escapeHtml(n.title) + "</title></head><body><h2>" + escapeHtml(n.title) + "</h2><p>"
                           + escapeHtml(when) + "</p><img src=\"image?id=" + QByteArray::number(n.id)
                           + "\" width=\"300\"><p>" + escapeHtml(n.text) + "</p></body></html>");
    }
    // An unknown id gets an HTML page with status 404.
    return Reply::html("<!DOCTYPE html><html><body><p>公告不存在</p></body></html>", 404);
}

Reply BusDataService::noticeImage(const QUrlQuery& query)
{
    const int id = value(query, "id").toInt();
    for (const Notice& n : noticeList)
        if (n.id == id)
            return Reply{ 200, "image/png", Pictures::png(id + 2, 160, 100) };
    return Reply::text("no such image", 404);
}

Reply BusDataService::summary(const QUrlQuery& query)
{
    // This request is counted before the hits are read, so the all-lines access is at least 1.
    count(QString(), QString());
    const QString lid = value(query, "lid");
    QSet<QString> clients;
    if (!lid.isEmpty()) {
        // One line: "access" is its users, the clients that asked for its buses in the last ten
        // minutes; "active" the line/station pairs followed in that time.
        QSet<QString> followed;
        // followed takes the keys from all lines' hits, not only this line's, while clients keeps
        // only hits whose line is lid. Example: if A polls 113/s1 twice and B polls 113/s2 once,
        // lid=113 gives access 2 and active 2.
        for (const Hit& hit : std::as_const(hits)) {
            if (!hit.key.isEmpty())
                followed.insert(hit.key);
            if (hit.lineUid == lid)
                clients.insert(hit.client);
        }
        return Reply::json(QJsonObject{ { QStringLiteral("access"), int(clients.size()) },
                                        { QStringLiteral("active"), int(followed.size()) } });
    }
    // All lines: "access" is the requests handled in the last ten minutes (this one included),
    // "active" the current users, each client once however often it polls.
    for (const Hit& hit : std::as_const(hits))
        clients.insert(hit.client);
    // access counts hits with repeats included, while active counts distinct clients.
    return Reply::json(QJsonObject{ { QStringLiteral("access"), int(hits.size()) },
                                    { QStringLiteral("active"), int(clients.size()) } });
}

Reply BusDataService::feedback(const QByteArray& body)
{
    // The body is parsed as a URL-encoded form.
    const QUrlQuery form(QString::fromUtf8(body));
    const QString imei = value(form, "imei"), content = value(form, "content");
    if (content.trimmed().isEmpty())
        return Reply::json(status(400, QStringLiteral("反馈内容不能为空")));
    // Content longer than 2000 UTF-16 units is refused.
    if (content.size() > 2000)
        return Reply::json(status(400, QStringLiteral("反馈内容过长")));
    // simplified folds line breaks and runs of spaces, so each piece of feedback stays on one log
    // line.
    Log::line(QStringLiteral("feedback from %1: %2").arg(imei, content.simplified()));
    return Reply::json(status(200));
}

Reply BusDataService::activate(const QUrlQuery& query)
{
    const QString imei = value(query, "imei");
    if (imei.isEmpty())
        return Reply::json(QJsonObject{ { QStringLiteral("code"), 400 } });
    // guid is the first 16 hex digits of the MD5 of "guid:" followed by the imei, so the same imei
    // always gets the same guid.
    return Reply::json(QJsonObject{ { QStringLiteral("code"), 200 },
                                    { QStringLiteral("guid"), md5Hex("guid:" + imei.toUtf8()).left(16) },
                                    { QStringLiteral("banners"), QJsonArray() } });
}

Reply BusDataService::registerForm(const QByteArray& body, const QString& host)
{
    // Fields "phone" and "pwd" are 3DES-CBC ciphers in Base64 under the key made from the MD5 of
    // the device id followed by this server's host name.
    const QUrlQuery form(QString::fromUtf8(body));
    const QString imei = value(form, "imei");
    // The key is the upper-case hex MD5 of imei followed by host, cut to 24 characters; those 24
    // bytes are the 3DES key. A different imei or host gives a different key.
    const QByteArray key = md5Hex((imei + host).toUtf8()).toUpper().left(24).toLatin1();
    auto decrypt = [&key](const QString& field) -> QString {
        const auto decoded = QByteArray::fromBase64Encoding(field.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // Bad Base64 and a failed decryption both give an empty string, which validPhone or the
        // empty-password check then rejects.
        if (!decoded)
            return QString();
        const auto plain = EnvelopeCipher::tripleDesDecrypt(decoded.decoded, key);
        return plain ? QString::fromUtf8(*plain) : QString();
    };
    const QString phone = decrypt(value(form, "phone"));
    if (!validPhone(phone))
        return Reply::json(status(400, QStringLiteral("手机号码格式不正确")));
    // First post, sent without pwd: a phone that is already registered is refused; otherwise a
    // six-digit code from 100000 to 999999 is issued, replacing any earlier code for that phone.
    if (!form.hasQueryItem(QStringLiteral("pwd"))) {
        if (accounts.exists(phone))
            return Reply::json(status(400, QStringLiteral("该手机号已注册")));
        const QString code = QString::number(100000 + QRandomGenerator::global()->bounded(900000));
        formCodes.insert(phone, code);
        // Logging is the only place this method sends the code.
        Log::line(QStringLiteral("verification code %1 %2 (bus/register)").arg(phone, code));
        return Reply::json(status(200));
    }
    const QString pwd = decrypt(value(form, "pwd"));
    if (pwd.isEmpty())
        return Reply::json(status(400, QStringLiteral("密码不能为空")));
    // A phone with no stored code looks up an empty string, and an empty code is refused as well,
    // so the stored code and the sent code must both be present and equal.
    if (formCodes.value(phone) != value(form, "code") || value(form, "code").isEmpty())
        return Reply::json(status(400, QStringLiteral("验证码错误")));
    // The code is used up before create, so a refused create needs a new first post.
    formCodes.remove(phone);
    // The account is created from the upper-case hex MD5 of the decrypted password. A phone taken
    // since the first post makes create return false.
    if (!accounts.create(phone, md5Hex(pwd.toUtf8()).toUpper()))
        return Reply::json(status(400, QStringLiteral("该手机号已注册")));
    Log::line(QStringLiteral("registered %1 (bus/register)").arg(phone));
    return Reply::json(status(200));
}
