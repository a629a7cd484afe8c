// Every bus-data parser on arbitrary bytes: none may crash, hang or read out of bounds.
#include "config/AppConfig.h"
#include "data/ResultParse.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // parseNotices stores the bulletin time stamp in the user defaults: keep them in a temp folder.
    static QTemporaryDir home;
    qputenv("VELTO_HOME", home.path().toUtf8());
    qputenv("VELTO_PASTEBOARDS", (home.path() + QStringLiteral("/pb")).toUtf8());
    AppConfig::reload();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)ResultParse::parseBusTrack(body);
    (void)ResultParse::parsePois(body);
    (void)ResultParse::parseStationBus(body);
    (void)ResultParse::parseNotices(body);
    (void)ResultParse::parseStatus(body);
    (void)ResultParse::parseActive(body);
    (void)ResultParse::parseSummaryInfo(body, size % 2 == 0, QStringLiteral("http://127.0.0.1/bus/summary"));
    (void)ResultParse::parseNoticeCheckInfo(body);
    return 0;
}
