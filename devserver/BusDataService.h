#pragma once

#include "AccountStore.h"
#include "BusSimulator.h"
#include "City.h"
#include "Reply.h"
#include "SimClock.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QUrlQuery>

// The bus-data server's requests ("bus/..."): real-time buses, lines at a station, station and line
// search, nearby stations, bulletins and their check, usage summary, feedback, device activation and
// the old registration form. Answers follow the shapes the application parses.
class BusDataService {
public:
    BusDataService(const City& city, const BusSimulator& buses, const SimClock& clock, AccountStore& accounts);

    // path without the leading "bus/" ("station/query"); base = "http://HOST:PORT/"; client = the
    // address the request came from (one client, one user of the summary).
    // Returns false when the path is not a bus-data request.
    bool handle(const QString& path, bool isPost, const QUrlQuery& query, const QByteArray& body,
                const QString& base, const QString& host, const QString& client, Reply* reply);

    // Latest bulletin time, milliseconds since 1970.
    qint64 latestNoticeTime() const;

private:
    struct Notice {
        int id;
        int type;
        QString title;
        QString summary;
        QString text;
        qint64 pubTime;
        bool hot;
        bool head;
    };
    struct Hit {
        qint64 at;
        QString lineUid; // real-time requests only
        QString key;     // line + station of a real-time request
        QString client;  // who asked
    };

    Reply realtime(const QUrlQuery& query);
    Reply stationLines(const QUrlQuery& query);
    Reply searchStations(const QUrlQuery& query);
    Reply searchLines(const QUrlQuery& query);
    Reply nearby(const QUrlQuery& query);
    Reply notices(const QUrlQuery& query, const QString& base);
    Reply noticeCheck(const QUrlQuery& query);
    Reply noticePage(const QUrlQuery& query);
    Reply noticeImage(const QUrlQuery& query);
    Reply summary(const QUrlQuery& query);
    Reply feedback(const QByteArray& body);
    Reply activate(const QUrlQuery& query);
    Reply registerForm(const QByteArray& body, const QString& host);

    QString lineNamesAt(int station) const;
    void count(const QString& lineUid, const QString& key);

    const City& city;
    const BusSimulator& buses;
    const SimClock& clock;
    AccountStore& accounts;
    QHash<QString, QString> formCodes; // phone -> code of the old registration form
    QList<Notice> noticeList;
    QList<Hit> hits;
    QString currentClient; // the client of the request being handled
    QElapsedTimer uptime;
};
