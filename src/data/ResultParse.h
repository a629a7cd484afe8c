#pragma once

#include "data/ActiveInfo.h"
#include "data/BaseResult.h"
#include "data/BusInfo.h"
#include "data/NoticeInfo.h"
#include "data/RealbusResult.h"
#include "data/SummaryInfo.h"
#include "platform/mapkit/MapPoiInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Parsers of the bus-data server's answers: bytes in, records out, no state. "status" 200 (a number
// or a numeric text) means success; an empty list counts as no result. A body that is not a JSON
// object, or values of unexpected types, give the failure result, never a crash. The texts the
// screens show (names, titles, addresses, the bus texts, a refusal's reason) come without
// direction controls (Tools::withoutDirectionControls); ids and addresses of pages stay as sent.
class ResultParse {
public:
    // Real-time buses of a line at a station; the first line of the answer only.
    [[nodiscard]] static std::optional<RealbusResult> parseBusTrack(const QByteArray& body);
    // Stations or lines by name, nearby stations: one place record per row.
    [[nodiscard]] static std::optional<QList<MapPoiInfo>> parsePois(const QByteArray& body);
    // Lines at a station with their next bus.
    [[nodiscard]] static std::optional<QList<BusInfo>> parseStationBus(const QByteArray& body);
    // Bulletins. Also stores the answer's "timeStamp" as the user default "key_last_notice_time"
    // (the time the new-bulletin check sends), even when there are no rows; only a whole number
    // (or a text of one) of at most 19 digits: any other value leaves the stored one.
    [[nodiscard]] static std::optional<QList<NoticeInfo>> parseNotices(const QByteArray& body);
    [[nodiscard]] static BaseResult parseStatus(const QByteArray& body);
    [[nodiscard]] static std::optional<ActiveInfo> parseActive(const QByteArray& body);
    [[nodiscard]] static SummaryInfo parseSummaryInfo(const QByteArray& body, bool busAccess, const QString& url);
    [[nodiscard]] static bool parseNoticeCheckInfo(const QByteArray& body);
};
