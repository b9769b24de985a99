// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/qthttpclient.h"

#include "sync/multistatus.h"

#include <QCryptographicHash>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QStringBuilder>

#include <memory>

namespace velmora {

namespace {

// Sends requests through one QNetworkAccessManager and turns each outcome into an HttpReply or an
// error text in Russian. The handlers that send connects to a reply share one State: sslErrors and
// encrypted judge the certificate and note a refusal, readyRead collects the body, and finished
// alone calls done. A refusal noted in State takes precedence over the network error that follows
// from it. The accepted digest and the last refused certificate belong to the client, not to a
// request, so requests running at the same time share them.
QString transportError(QNetworkReply* reply, bool tooLarge, bool timedOut, int timeoutMs) {
    if (tooLarge)
        return QStringLiteral("ответ сервера больше %1 МБ").arg(MaxReplyBytes / 1024 / 1024);
    // Qt ends a transfer timeout by aborting the reply, which shows as OperationCanceledError, so
    // a cancelled reply reads as a timeout. The abort for an oversized body ends the same way and
    // must be ruled out first. With 30000 ms the text says 30.
    if (timedOut || reply->error() == QNetworkReply::OperationCanceledError)
        return QStringLiteral("сервер не ответил за %1 с").arg(timeoutMs / 1000);
    switch (reply->error()) {
        case QNetworkReply::ConnectionRefusedError:
            return QStringLiteral("сервер не принимает соединения (%1)").arg(reply->errorString());
        case QNetworkReply::HostNotFoundError:
            return QStringLiteral("сервер не найден (%1)").arg(reply->errorString());
        case QNetworkReply::TimeoutError:
            return QStringLiteral("сервер не ответил за %1 с").arg(timeoutMs / 1000);
        case QNetworkReply::SslHandshakeFailedError:
            return QStringLiteral("сертификат сервера не принят (%1)").arg(reply->errorString());
        case QNetworkReply::TooManyRedirectsError:
            return QStringLiteral("сервер перенаправляет запрос по кругу");
        case QNetworkReply::InsecureRedirectError:
            return QStringLiteral("сервер перенаправляет на незащищённый адрес");
        default:
            return QStringLiteral("нет связи с сервером (%1)").arg(reply->errorString());
    }
}

// The faults that only say nobody the system trusts vouches for the
// certificate: the ones a user may overrule for one certificate they know.
bool onlyUntrusted(QSslError::SslError e) {
    // Any fault not listed, such as an expired certificate or another host name, falls to false
    // and cannot be overruled.
    switch (e) {
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::CertificateUntrusted:
            return true;
        default:
            return false;
    }
}

QString sslReason(const QSslError& e) {
    switch (e.error()) {
        case QSslError::SelfSignedCertificate:
            return QStringLiteral("сертификат подписан им самим, система ему не доверяет");
        case QSslError::SelfSignedCertificateInChain:
            return QStringLiteral(
                "в цепочке сертификата есть подписанный им самим, система ему не доверяет");
        // These three differ only in where the chain breaks and share one text; send removes the
        // duplicates when several are reported together.
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
            return QStringLiteral("сертификат выдан тем, кого система не знает");
        case QSslError::CertificateUntrusted:
            return QStringLiteral("система не доверяет сертификату");
        case QSslError::CertificateExpired:
            return QStringLiteral("срок действия сертификата истёк");
        case QSslError::CertificateNotYetValid:
            return QStringLiteral("срок действия сертификата ещё не начался");
        case QSslError::CertificateRevoked:
            return QStringLiteral("сертификат отозван");
        case QSslError::HostNameMismatch:
            return QStringLiteral("сертификат выдан другому серверу");
        default:
            return e.errorString();
    }
}

QString names(const QStringList& parts) {
    return parts.isEmpty() ? QStringLiteral("—") : parts.join(QStringLiteral(", "));
}

ServerCertificate describe(const QSslCertificate& c, const QString& reason) {
    ServerCertificate d;
    // Without a display name the common names are used, and names() puts a dash when there are
    // none either, so the user never sees a blank field.
    d.subject = names(c.subjectDisplayName().isEmpty() ? c.subjectInfo(QSslCertificate::CommonName)
                                                       : QStringList{c.subjectDisplayName()});
    d.issuer = names(c.issuerDisplayName().isEmpty() ? c.issuerInfo(QSslCertificate::CommonName)
                                                     : QStringList{c.issuerDisplayName()});
    d.fingerprint = certificateFingerprint(c.digest(QCryptographicHash::Sha256));
    d.reason = reason;
    return d;
}

QString changedText(const QByteArray& accepted, const QByteArray& shown, const QString& reason) {
    // All three values go into one arg call, so a percent sign inside the reason is not taken for
    // a placeholder.
    return QStringLiteral(
               "сертификат сервера изменился: принят отпечаток SHA-256 %1, сервер "
               "показывает %2 (%3)")
        .arg(certificateFingerprint(accepted), certificateFingerprint(shown), reason);
}

}  // namespace

QString certificateFingerprint(const QByteArray& digest) {
    QString out;
    for (qsizetype i = 0; i < digest.size(); ++i) {
        if (i > 0) out += QLatin1Char(':');
        // Each byte gives two digits with its leading zero: the bytes 0A FF become "0A:FF". A
        // SHA-256 digest of 32 bytes becomes 95 characters.
        out += QString::fromLatin1(digest.mid(i, 1).toHex().toUpper());
    }
    return out;
}

QByteArray fingerprintDigest(const QString& fingerprint) {
    QString hex = fingerprint.trimmed();
    hex.remove(QLatin1Char(':'));
    // 32 bytes are 64 hex digits; the displayed form of 95 characters comes down to that once its
    // 31 colons are gone.
    if (hex.size() != 64) return {};
    // fromHex passes over characters it can't read instead of failing, so letters beyond F are
    // turned away before it.
    for (const QChar ch : hex)
        if (!ch.isDigit() && !QStringLiteral("abcdefABCDEF").contains(ch)) return {};
    return QByteArray::fromHex(hex.toLatin1());
}

QtHttpClient::QtHttpClient(QString user, QString password, int timeoutMs, QObject* parent)
    : QObject(parent),
      authorization_("Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64()),
      timeoutMs_(timeoutMs) {
    // A redirect is followed only to the same scheme, host and port, since the Authorization
    // header is set by hand on the request.
    manager_.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

void QtHttpClient::setAcceptedCertificate(const QString& fingerprint) {
    // A text that is no fingerprint gives an empty digest, which the handlers in send take as no
    // accepted certificate. They read accepted_ when they run, so a change also affects requests
    // already under way.
    accepted_ = fingerprintDigest(fingerprint);
}

void QtHttpClient::send(const HttpRequest& request, std::function<void(HttpReply)> done) {
    // refusedCertificate speaks of the latest request only: read it before sending another, which
    // clears it here.
    refused_.reset();
    QNetworkRequest r(request.url);
    r.setMaximumRedirectsAllowed(MaxRedirects);
    r.setTransferTimeout(timeoutMs_);
    r.setRawHeader("Authorization", authorization_);
    r.setRawHeader("User-Agent", "Velmora");
    // Set after the client's own headers, so a caller's header of the same name replaces them.
    for (const auto& [name, value] : request.headers) r.setRawHeader(name, value);
    if (!request.body.isEmpty() && !r.hasRawHeader("Content-Type"))
        r.setRawHeader("Content-Type", "application/xml; charset=utf-8");
    QNetworkReply* reply = manager_.sendCustomRequest(r, request.verb, request.body);
    struct State {
        bool tooLarge = false;
        QByteArray body;
        QString certificateRefused;
    };
    // Shared by the handlers below, since send returns long before they run; it is freed when the
    // last of them is destroyed along with the reply's connections.
    auto state = std::make_shared<State>();
    // A certificate the system does not trust is taken only when its
    // fingerprint is the accepted one and distrust is its only fault.
    connect(
        reply, &QNetworkReply::sslErrors, this,
        [this, reply, state](const QList<QSslError>& errors) {
            QSslCertificate peer = reply->sslConfiguration().peerCertificate();
            // An empty error list must not count as mere distrust, hence the start value. After
            // that a single other fault decides: self-signed together with a wrong host name gives
            // false.
            bool untrustedOnly = !errors.isEmpty();
            QStringList reasons;
            for (const QSslError& e : errors) {
                // The connection may not offer the peer certificate at this point; the first error
                // that carries one then supplies it.
                if (peer.isNull()) peer = e.certificate();
                untrustedOnly = untrustedOnly && onlyUntrusted(e.error());
                reasons.append(sslReason(e));
            }
            reasons.removeDuplicates();
            const QString reason = reasons.join(QStringLiteral("; "));
            const QByteArray digest =
                peer.isNull() ? QByteArray() : peer.digest(QCryptographicHash::Sha256);
            if (!accepted_.isEmpty() && untrustedOnly && digest == accepted_) {
                // Waives only the errors listed here, not whatever else might come up. On the
                // other paths nothing is waived, so Qt itself fails the handshake and finished
                // reports the text noted in state.
                reply->ignoreSslErrors(errors);
                return;
            }
            // A digest that differs from the accepted one is reported as a change with both
            // fingerprints, whatever other faults the certificate has.
            if (!accepted_.isEmpty() && !digest.isEmpty() && digest != accepted_)
                state->certificateRefused = changedText(accepted_, digest, reason);
            else if (untrustedOnly && !digest.isEmpty())
                state->certificateRefused =
                    QStringLiteral("сертификат сервера не принят (%1); его отпечаток SHA-256: %2")
                        .arg(reason, certificateFingerprint(digest));
            else
                state->certificateRefused =
                    QStringLiteral("сертификат сервера не принят (%1)").arg(reason);
            // Offered for acceptance only when distrust is the sole fault; for an expired
            // certificate refused_ stays empty.
            if (untrustedOnly && !peer.isNull()) refused_ = describe(peer, reason);
        });
    // With a certificate accepted, one the system trusts is no substitute:
    // a changed certificate is refused whoever signed it.
    connect(reply, &QNetworkReply::encrypted, this, [this, reply, state] {
        if (accepted_.isEmpty()) return;
        const QSslCertificate peer = reply->sslConfiguration().peerCertificate();
        const QByteArray digest = peer.digest(QCryptographicHash::Sha256);
        if (digest == accepted_) return;
        const QString reason = QStringLiteral("это другой сертификат");
        // Noted before abort, because abort makes the reply emit finished at once and that handler
        // reads it. Qt emits encrypted before it sends any request data, so the password has not
        // gone out on this connection yet.
        state->certificateRefused = changedText(accepted_, digest, reason);
        refused_ = describe(peer, reason);
        reply->abort();
    });
    connect(reply, &QNetworkReply::readyRead, this, [reply, state] {
        state->body += reply->readAll();
        if (state->body.size() > MaxReplyBytes) {
            // The flag has to be set before abort for the same reason: finished tells this case
            // from a timeout by it alone.
            state->tooLarge = true;
            state->body.clear();
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, state, done = std::move(done)] {
        // Deleted later, since the reply is still emitting the signal that runs this handler.
        reply->deleteLater();
        HttpReply out;
        // Picks up bytes that arrived after the last readyRead; an aborted reply is already closed
        // and can't be read.
        if (!state->tooLarge && reply->isOpen()) state->body += reply->readAll();
        if (!state->certificateRefused.isEmpty()) {
            out.error = state->certificateRefused;
            done(std::move(out));
            return;
        }
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Qt also reports an error for HTTP statuses such as 404, but then a status is present and
        // the caller gets it with the body. Cancellation and redirect loops are named separately
        // below because a status may already have arrived with them.
        const bool transport = reply->error() != QNetworkReply::NoError && !status.isValid();
        if (state->tooLarge || transport ||
            reply->error() == QNetworkReply::OperationCanceledError ||
            reply->error() == QNetworkReply::TooManyRedirectsError) {
            out.error = transportError(reply, state->tooLarge, false, timeoutMs_);
            done(std::move(out));
            return;
        }
        out.status = status.toInt();
        out.body = std::move(state->body);
        // Keys are lowered because HttpReply::header looks them up by exact match.
        for (const auto& [name, value] : reply->rawHeaderPairs())
            out.headers.insert(name.toLower(), value);
        done(std::move(out));
    });
}

}  // namespace velmora
