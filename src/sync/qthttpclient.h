// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sync/httpclient.h"

#include <QNetworkAccessManager>
#include <QObject>

namespace velmora {

// The real client: Qt Network's QNetworkAccessManager in the caller's event
// loop, never blocking it. Each request carries the user's name and
// password as Basic authentication (the address was checked to be HTTPS or
// loopback before), gives up after timeoutMs without progress, follows at
// most a few redirects and only to the same server, reads at most
// MaxReplyBytes, and trusts only certificates the system trusts. The
// password is never part of an error text.
class QtHttpClient : public QObject, public HttpClient {
    Q_OBJECT
  public:
    static constexpr int DefaultTimeoutMs = 30000;
    static constexpr int MaxRedirects = 5;

    QtHttpClient(QString user, QString password, int timeoutMs = DefaultTimeoutMs,
                 QObject* parent = nullptr);
    void send(const HttpRequest& request, std::function<void(HttpReply)> done) override;

  private:
    QNetworkAccessManager manager_;
    QByteArray authorization_;
    int timeoutMs_;
};

}  // namespace velmora
