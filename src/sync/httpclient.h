// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>

namespace velmora {

// One request to the calendar server: a WebDAV or HTTP verb, its address,
// its headers (besides authentication, which the client adds) and body.
struct HttpRequest {
    QByteArray verb;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

// A server's certificate as the user is shown it before accepting it.
struct ServerCertificate {
    QString subject;
    QString issuer;
    QString fingerprint;  // SHA-256, upper-case hex pairs joined by ':'
    QString reason;       // why the system refused it, in Russian
};

// What came back. status 0: no answer at all, error says why in Russian
// (no connection, the timeout, a refused certificate, a redirect loop, a
// reply larger than the client takes). Header names are lower case.
struct HttpReply {
    int status = 0;
    QByteArray body;
    QHash<QByteArray, QByteArray> headers;
    QString error;
    QByteArray header(const QByteArray& lowerName) const { return headers.value(lowerName); }
};

// The seam between the sync and the network: send hands the request over
// and returns at once; done runs later, from the event loop, exactly once.
// Tests answer from a script instead of a server.
class HttpClient {
  public:
    virtual ~HttpClient() = default;
    virtual void send(const HttpRequest& request, std::function<void(HttpReply)> done) = 0;
};

}  // namespace velmora
