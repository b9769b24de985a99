// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/qthttpclient.h"

#include "sync/multistatus.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QStringBuilder>

#include <memory>

namespace velmora {

namespace {

QString transportError(QNetworkReply* reply, bool tooLarge, bool timedOut, int timeoutMs) {
    if (tooLarge)
        return QStringLiteral("ответ сервера больше %1 МБ").arg(MaxReplyBytes / 1024 / 1024);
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

}  // namespace

QtHttpClient::QtHttpClient(QString user, QString password, int timeoutMs, QObject* parent)
    : QObject(parent),
      authorization_("Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64()),
      timeoutMs_(timeoutMs) {
    manager_.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

void QtHttpClient::send(const HttpRequest& request, std::function<void(HttpReply)> done) {
    QNetworkRequest r(request.url);
    r.setMaximumRedirectsAllowed(MaxRedirects);
    r.setTransferTimeout(timeoutMs_);
    r.setRawHeader("Authorization", authorization_);
    r.setRawHeader("User-Agent", "Velmora");
    for (const auto& [name, value] : request.headers) r.setRawHeader(name, value);
    if (!request.body.isEmpty() && !r.hasRawHeader("Content-Type"))
        r.setRawHeader("Content-Type", "application/xml; charset=utf-8");
    QNetworkReply* reply = manager_.sendCustomRequest(r, request.verb, request.body);
    struct State {
        bool tooLarge = false;
        QByteArray body;
    };
    auto state = std::make_shared<State>();
    connect(reply, &QNetworkReply::readyRead, this, [reply, state] {
        state->body += reply->readAll();
        if (state->body.size() > MaxReplyBytes) {
            state->tooLarge = true;
            state->body.clear();
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, state, done = std::move(done)] {
        reply->deleteLater();
        HttpReply out;
        if (!state->tooLarge && reply->isOpen()) state->body += reply->readAll();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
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
        for (const auto& [name, value] : reply->rawHeaderPairs())
            out.headers.insert(name.toLower(), value);
        done(std::move(out));
    });
}

}  // namespace velmora
