#pragma once

#include <QString>

#include <any>
#include <memory>

// One request of the HTTP client (or one map search), handed back unchanged with its answer.
class NetRequestObj {
public:
    qint64 requestCode = 0; // the caller's code
    qint64 requestType = 0; // kind of request, chosen by the provider that built it
    QString url;
    std::any obj; // carried along (the UserInfo of an account request, as std::shared_ptr<UserInfo>)
    QString err; // error text of a failed answer
    QString bUid; // line id of a real-time request
    QString sUid; // station id of a real-time request
    bool isPostRequest = false; // business call: POST with the JSON headers
    QString functionName; // business function; routes the answer
};

using NetRequestPtr = std::shared_ptr<NetRequestObj>;
