#pragma once

#include "LoopbackHttpServer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

// A business server on the loopback for screen tests: answers each function with the reply text set
// for it (in the envelope), drops the connection for a function set to drop, answers an unknown
// function {"result":1}, and reads back the parameters each call carried. Form posts to bus/...
// get the bus-data answer set for their path.
class EnvelopeServer {
public:
    EnvelopeServer();

    [[nodiscard]] QString baseUrl() const { return http.baseUrl(); }
    // The settings that point both servers here.
    [[nodiscard]] QByteArray iniText() const;

    // The reply object's JSON text for a function ("automaticLogin"); a null text drops the call.
    void setAnswer(const QString& function, const QByteArray& replyJson);
    void dropAnswer(const QString& function);
    // A bus-data path's answer ("bus/feed").
    void setBusAnswer(const QString& path, const LoopbackHttpServer::Reply& reply);

    // The parameters of every call of a function so far, oldest first.
    [[nodiscard]] QList<QVariantMap> calls(const QString& function) const;
    // The account functions called so far, in order (the home screen's own calls left out).
    [[nodiscard]] QStringList functions() const;
    // Bus-data requests to that path so far.
    [[nodiscard]] QList<LoopbackHttpServer::Request> busRequests(const QString& path) const;

    // The answer envelope of a reply text.
    [[nodiscard]] static QByteArray envelope(const QByteArray& replyJson);

    LoopbackHttpServer http;

private:
    QHash<QString, QByteArray> answers;
    QHash<QString, LoopbackHttpServer::Reply> busAnswers;
};
