#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

class QDBusPendingCallWatcher;

namespace velmora {

// The program's balloon as a desktop notification (the freedesktop
// org.freedesktop.Notifications service on the session bus). There is at
// most one on screen: a new balloon replaces the one before instead of
// stacking, an empty text takes it away. Calls never wait for the
// notification service; while one is on its way the newest request waits
// for its answer, so the replacement always knows what to replace. A
// balloon the service does not take is reported (refused), so that it can
// be shown another way.
class FreedesktopNotifier final : public QObject {
    Q_OBJECT

  public:
    // appIcon: a file path or an icon name for the notification, or empty.
    explicit FreedesktopNotifier(const QString& appIcon = QString(), QObject* parent = nullptr);
    FreedesktopNotifier(const QDBusConnection& bus, const QString& appIcon,
                        QObject* parent = nullptr);
    ~FreedesktopNotifier() override;
    FreedesktopNotifier(const FreedesktopNotifier&) = delete;
    FreedesktopNotifier& operator=(const FreedesktopNotifier&) = delete;

    // Shows the balloon (replacing ours if one is shown). Line breaks may be
    // "\r\n"; an empty text is the same as close().
    void show(const QString& title, const QString& text);
    // Takes our balloon away, if one is shown.
    void close();
    // The same, done before it returns (a balloon still on its way is
    // waited for, at most about a second each): for a program about to end,
    // whose queued calls would never be sent.
    void closeNow();

    // The service's id of our balloon on screen; 0 when none.
    std::uint32_t currentId() const { return id_; }
    // The service has gone, and our balloon with it: nothing is on screen.
    void forget();

  signals:
    // The user clicked our balloon on screen.
    void clicked();
    // The service answered a balloon with an error (or none could be
    // started). title and text are the newest balloon asked for since (an
    // empty text: it was taken away); requests still waiting are dropped.
    void refused(const QString& title, const QString& text);

  private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

  private:
    struct Request {
        QString title, text;  // an empty text: close
    };
    void send(const Request& r);
    void onNotifyFinished(QDBusPendingCallWatcher* call);
    bool serviceReadsMarkup();

    QDBusConnection bus_;
    QString appIcon_;
    std::uint32_t id_ = 0;
    bool pending_ = false;  // a Notify call waits for its answer
    QDBusPendingCallWatcher* pendingCall_ = nullptr;
    Request inFlight_;                 // what the pending call asked for
    std::optional<Request> queued_;    // the newest request behind it
    std::optional<bool> readsMarkup_;  // the service's "body-markup", once known
};

}  // namespace velmora
