// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

class QDBusPendingCallWatcher;

namespace velmora {

class KeptNotifications;
class SoundPlayer;

// The program's balloon as a desktop notification (the freedesktop
// org.freedesktop.Notifications service on the session bus). Calls never
// wait for the notification service; while one is on its way the requests
// behind it wait for its answer, so that a replacement knows what to
// replace. A balloon the service does not take is reported (refused), so
// that it can be shown another way.
//
// Where the service keeps a list of notifications for the user who was away
// (it announces "persistence": GNOME, KDE), each balloon stays in that list
// until the user dismisses it: an empty text takes nothing away, and a new
// balloon is a new notification beside the one before, unless it has
// exactly the lines of the one before, which it then replaces. Where the
// service keeps no list there is at most one balloon on screen: a new one
// replaces it, an empty text takes it away.
//
// Every balloon offers its click (the default action); where the service
// shows actions, also the snooze action, whose choice comes back as snoozed
// with the balloon's lines (a balloon that opens the journal offers only its
// click, which comes back as journalAsked). Each balloon names the program's launcher
// ("desktop-entry" velmora) and carries its icon: an icon name or file
// (appIcon), else the picture given by setImage.
//
// A balloon with sound asks for the reminder's sound by the "sound-name"
// hint where the service announces "sound"; elsewhere the notifier plays it
// itself through its player, once, as the balloon is sent. A balloon
// without sound asks such a service to play none ("suppress-sound").
class FreedesktopNotifier final : public QObject {
    Q_OBJECT

  public:
    // The keys and the labels of the snooze actions: ten minutes, an hour.
    static const QString SnoozeAction;
    static const QString SnoozeLabel;
    static const QString SnoozeHourAction;
    static const QString SnoozeHourLabel;
    // The key and the label of the action that marks a balloon's reminders
    // done, offered on balloons whose reminders come back until then.
    static const QString DoneAction;
    static const QString DoneLabel;

    // What a balloon asks of the service beside its text.
    struct Kind {
        // Plays the reminder's sound.
        bool withSound = false;
        // Sent with urgency critical: shown over «do not disturb» and kept
        // until closed.
        bool important = false;
        // Offers «Готово» where the service shows actions.
        bool offerDone = false;
        // Tells about the journal: its click comes back as journalAsked,
        // and it offers no snooze (it is no reminder).
        bool opensJournal = false;
        bool operator==(const Kind&) const = default;
    };

    // appIcon: a file path or an icon name for the notification, or empty.
    // sound: plays the balloons' sound where the service does not; without
    // one the notifier plays nothing itself.
    explicit FreedesktopNotifier(const QString& appIcon = QString(), SoundPlayer* sound = nullptr,
                                 QObject* parent = nullptr);
    FreedesktopNotifier(const QDBusConnection& bus, const QString& appIcon,
                        SoundPlayer* sound = nullptr, QObject* parent = nullptr);
    ~FreedesktopNotifier() override;
    FreedesktopNotifier(const FreedesktopNotifier&) = delete;
    FreedesktopNotifier& operator=(const FreedesktopNotifier&) = delete;

    // The picture sent with balloons when there is no appIcon.
    void setImage(const QImage& image);
    // Where the balloons the service may still show are kept across
    // restarts (their lines, by the service's bus name), so that the click
    // and the snooze of one left in the desktop's list from before a restart
    // still work; none, they are known only while the program runs. A
    // failure of the store costs only the keeping.
    void keepIn(KeptNotifications* kept);

    // Shows the balloon (replacing ours where it should, see above). Line
    // breaks may be "\r\n"; trailing ones are not shown. An empty text is
    // the same as close(). withSound: the balloon plays the reminder's sound.
    void show(const QString& title, const QString& text, bool withSound = false);
    void show(const QString& title, const QString& text, const Kind& kind);
    // Takes our balloon away, if one is shown and the service keeps no list.
    void close();
    // The same, done before it returns (a balloon still on its way is
    // waited for, at most about a second each): for a program about to end,
    // whose queued calls would never be sent.
    void closeNow();

    // The service's id of our newest balloon; 0 when none.
    std::uint32_t currentId() const { return id_; }
    // The service has gone, and our balloons with it: nothing is on screen,
    // and what the next service can do is asked anew.
    void forget();

  signals:
    // The user clicked one of our balloons.
    void clicked();
    // The user clicked one of our balloons that opens the journal (while
    // the program that showed it runs).
    void journalAsked();
    // The user chose a snooze action of one of our balloons; lines are
    // that balloon's text as show() was given it, with "\n" line breaks, and
    // minutes how long it is put off.
    void snoozed(const QString& lines, int minutes);
    // The user chose «Готово» on one of our balloons; lines as for snoozed.
    void done(const QString& lines);
    // The service answered a balloon with an error (or none could be
    // started). title and text are the newest balloon asked for since (an
    // empty text: it was taken away); requests still waiting are dropped.
    // soundOwed: that balloon asked for its sound and has not played it
    // (the service was to play it, or it was never sent).
    void refused(const QString& title, const QString& text, bool soundOwed);

  private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

  private:
    struct Request {
        QString title, text;  // an empty text: close
        bool withSound = false;
        bool important = false;
        bool offerDone = false;
        bool opensJournal = false;
    };
    void send(const Request& r);
    void notify(const Request& r, std::uint32_t replaces);
    void onNotifyFinished(QDBusPendingCallWatcher* call);
    const QStringList& capabilities();
    bool keepsList();
    bool offersSnooze();
    bool playsSound();
    // The kept balloons of this service, read once per service.
    void readKept();
    template <typename F>
    void keeping(F&& f);

    QDBusConnection bus_;
    QString appIcon_;
    SoundPlayer* sound_;
    QImage image_;
    std::uint32_t id_ = 0;
    // The lines of the newest balloon sent (or asked for behind a pending one).
    QString lastText_;
    bool pending_ = false;  // a Notify call waits for its answer
    QDBusPendingCallWatcher* pendingCall_ = nullptr;
    Request inFlight_;  // what the pending call asked for
    std::uint32_t inFlightReplaces_ = 0;
    bool inFlightSoundOwed_ = false;  // its sound left to the service
    std::vector<Request> queued_;     // behind it, oldest first
    // The service's capabilities, once known.
    std::optional<QStringList> capabilities_;
    // Our balloons the service may still show, by id, with their lines.
    std::map<std::uint32_t, QString> shown_;
    // Those of them that open the journal.
    std::set<std::uint32_t> journalIds_;
    KeptNotifications* kept_ = nullptr;
    bool keptRead_ = false;
    QString service_;  // the service's unique bus name, once read
};

}  // namespace velmora
