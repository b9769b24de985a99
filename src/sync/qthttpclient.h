// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sync/httpclient.h"

#include <QNetworkAccessManager>
#include <QObject>

#include <optional>

namespace velmora {

// A certificate's SHA-256 digest as the user is shown it (upper-case hex
// pairs joined by ':'), and such a text (also plain hex, any case) back;
// an empty digest for a text that is no SHA-256 fingerprint.
QString certificateFingerprint(const QByteArray& digest);
QByteArray fingerprintDigest(const QString& fingerprint);

// The real client: Qt Network's QNetworkAccessManager in the caller's event
// loop, never blocking it. Each request carries the user's name and
// password as Basic authentication (the address was checked to be HTTPS or
// loopback before), gives up after timeoutMs without progress, follows at
// most a few redirects and only to the same server, reads at most
// MaxReplyBytes, and trusts only certificates the system trusts, or the one
// certificate whose SHA-256 fingerprint the user accepted for the account.
// The password is never part of an error text.
class QtHttpClient : public QObject, public HttpClient {
    Q_OBJECT
  public:
    static constexpr int DefaultTimeoutMs = 30000;
    static constexpr int MaxRedirects = 5;

    QtHttpClient(QString user, QString password, int timeoutMs = DefaultTimeoutMs,
                 QObject* parent = nullptr);
    void send(const HttpRequest& request, std::function<void(HttpReply)> done) override;

    // The fingerprint (certificateFingerprint's form, or plain hex) of the
    // one certificate the system does not trust that is taken for the
    // account's server; empty: the system's trust only. With one set, only
    // a certificate of that fingerprint is taken (also one the system
    // trusts), and only when its sole fault is that nobody vouches for it:
    // an expired one or one for another host is still refused.
    void setAcceptedCertificate(const QString& fingerprint);
    // The certificate of the last request refused only because the system
    // does not trust it (one the user may accept); nothing when none was.
    std::optional<ServerCertificate> refusedCertificate() const { return refused_; }

  private:
    QNetworkAccessManager manager_;
    QByteArray authorization_;
    int timeoutMs_;
    QByteArray accepted_;  // the SHA-256 digest taken beside the system's trust
    std::optional<ServerCertificate> refused_;
};

}  // namespace velmora
