#pragma once

#include <QString>

// A status answer of the bus-data server.
class BaseResult {
public:
    bool isOk = false;
    QString reason; // the server's explanation of a failure
};
