// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/notify/freedesktopnotifier.h"

#include "platform/keptnotifications.h"
#include "platform/linebreaks.h"
#include "platform/notify/busnames.h"
#include "platform/soundplayer.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>
#include <QtDebug>

namespace velmora {

namespace {

// Sends balloons as asynchronous Notify calls, with at most one awaiting its answer. Requests from
// show() and close() meet in send(), which carries them out, queues them or drops them, depending
// on pending_ and on whether the service announces persistence. onNotifyFinished() learns the
// balloon's id from the answer, records its lines in shown_ and the kept store, and sends the next
// queued request. The bus signals are matched against shown_, so that actions become Qt signals
// and closed balloons are forgotten. forget() clears ids and cached capabilities, so the next
// service is asked afresh.
const QString& Service = NotificationsService;
const QString& Path = NotificationsPath;
const QString& Interface = NotificationsInterface;
// A program about to end waits this long for its balloon to go.
constexpr int CloseTimeoutMs = 1000;
// Asked once, before the first balloon.
constexpr int CapabilitiesTimeoutMs = 1000;
// Ids of balloons that may still be in the desktop's list, kept for their
// actions; the oldest are forgotten beyond this.
constexpr std::size_t ShownKept = KeptNotifications::MostKept;

// The "image-data" hint: a raw picture, rows of 8-bit RGBA.
struct ImageData {
    qint32 width = 0, height = 0, rowstride = 0;
    bool hasAlpha = true;
    qint32 bitsPerSample = 8, channels = 4;
    QByteArray data;
};

// The order of the fields is the wire format: the service reads the structure by position, so both
// operators must list them alike.
QDBusArgument& operator<<(QDBusArgument& a, const ImageData& i) {
    a.beginStructure();
    a << i.width << i.height << i.rowstride << i.hasAlpha << i.bitsPerSample << i.channels
      << i.data;
    a.endStructure();
    return a;
}

// Nothing here receives a picture, but qDBusRegisterMetaType needs this operator as well as the
// writing one.
const QDBusArgument& operator>>(const QDBusArgument& a, ImageData& i) {
    a.beginStructure();
    a >> i.width >> i.height >> i.rowstride >> i.hasAlpha >> i.bitsPerSample >> i.channels >>
        i.data;
    a.endStructure();
    return a;
}

QVariant imageHint(const QImage& picture) {
    // The type must be registered before a value of it is put into a message; the static does this
    // once, on the first picture.
    static const QMetaType registered = qDBusRegisterMetaType<ImageData>();
    (void)registered;
    // This format lays the bytes out as R, G, B, A on any machine, which is what the defaults of
    // ImageData (alpha, 8 bits, 4 channels) declare.
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    ImageData i;
    i.width = rgba.width();
    i.height = rgba.height();
    // Bytes per row, not pixels: a 22×22 picture has a rowstride of 88 and 88 × 22 = 1936 bytes of
    // data.
    i.rowstride = static_cast<qint32>(rgba.bytesPerLine());
    // The constructor copies the pixels, so the hint stays valid after rgba is gone.
    i.data = QByteArray(reinterpret_cast<const char*>(rgba.constBits()),
                        static_cast<qsizetype>(rgba.sizeInBytes()));
    return QVariant::fromValue(i);
}

// The body as the service shows it: "\n" line breaks, none at the end.
QString bodyText(const QString& text) {
    return plainLineBreaks(withoutTrailingBreaks(text));
}

}  // namespace

const QString FreedesktopNotifier::SnoozeAction = QStringLiteral("snooze");
const QString FreedesktopNotifier::SnoozeLabel = QStringLiteral("Отложить на 10 минут");
const QString FreedesktopNotifier::SnoozeHourAction = QStringLiteral("snooze-hour");
const QString FreedesktopNotifier::SnoozeHourLabel = QStringLiteral("Отложить на час");
const QString FreedesktopNotifier::DoneAction = QStringLiteral("done");
const QString FreedesktopNotifier::DoneLabel = QStringLiteral("Готово");

FreedesktopNotifier::FreedesktopNotifier(const QString& appIcon, SoundPlayer* sound,
                                         QObject* parent)
    : FreedesktopNotifier(QDBusConnection::sessionBus(), appIcon, sound, parent) {}

FreedesktopNotifier::FreedesktopNotifier(const QDBusConnection& bus, const QString& appIcon,
                                         SoundPlayer* sound, QObject* parent)
    : QObject(parent), bus_(bus), appIcon_(appIcon), sound_(sound) {
    // Without a bus the object still works as a quiet stand-by: send() returns early and no signal
    // arrives.
    if (!bus_.isConnected()) return;
    bus_.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                 SLOT(onActionInvoked(uint, QString)));
    bus_.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
                 SLOT(onNotificationClosed(uint, uint)));
}

FreedesktopNotifier::~FreedesktopNotifier() = default;

void FreedesktopNotifier::setImage(const QImage& image) {
    image_ = image;
}

// Clearing keptRead_ makes the next readKept() load from the new store.
void FreedesktopNotifier::keepIn(KeptNotifications* kept) {
    kept_ = kept;
    keptRead_ = false;
}

// Runs f only when a store is set, so the callers' lambdas may use kept_ unchecked. A standard
// exception from the store ends here as a warning, and the balloon's own handling goes on.
template <typename F>
void FreedesktopNotifier::keeping(F&& f) {
    if (!kept_) return;
    try {
        f();
    } catch (const std::exception& e) {
        qWarning("Velmora: the notifications left in the list are not kept: %s", e.what());
    }
}

void FreedesktopNotifier::readKept() {
    if (!kept_ || keptRead_ || !bus_.isConnected()) return;
    // Set before the lookup, so a failed lookup is not repeated for every signal; keepIn() and
    // forget() allow another try.
    keptRead_ = true;
    const QDBusReply<QString> owner = bus_.interface()->serviceOwner(Service);
    service_ = owner.isValid() ? owner.value() : QString();
    if (service_.isEmpty()) return;
    keeping([this] {
        // try_emplace leaves an id already in shown_ alone: lines recorded in this run win over
        // those from the store.
        for (const auto& [id, lines] : kept_->read(service_)) shown_.try_emplace(id, lines);
    });
}

void FreedesktopNotifier::show(const QString& title, const QString& text, bool withSound) {
    show(title, text, Kind{withSound, false, false});
}

void FreedesktopNotifier::show(const QString& title, const QString& text, const Kind& kind) {
    // An empty text means close, so the title and the kind are dropped here.
    if (text.isEmpty()) {
        close();
        return;
    }
    send({title, text, kind.withSound, kind.important, kind.offerDone, kind.opensJournal});
}

void FreedesktopNotifier::close() {
    send({});
}

void FreedesktopNotifier::closeNow() {
    queued_.clear();
    // The id of a balloon on its way is known only from the answer, so it is waited for before
    // anything can be closed.
    if (pending_ && pendingCall_) {
        QDBusPendingReply<uint> reply = *pendingCall_;
        reply.waitForFinished();
        id_ = reply.isError() ? 0 : reply.value();
        // Deleting the watcher also ends its connection, so onNotifyFinished() does not run for
        // this answer.
        delete pendingCall_;
        pendingCall_ = nullptr;
        pending_ = false;
    }
    // A list keeps our balloons after the program, too.
    if (!bus_.isConnected() || id_ == 0 || keepsList()) return;
    QDBusMessage m = QDBusMessage::createMethodCall(Service, Path, Interface,
                                                    QStringLiteral("CloseNotification"));
    m << id_;
    bus_.call(m, QDBus::Block, CloseTimeoutMs);
    shown_.erase(id_);
    // The lambda reads id_ when it runs, so id_ may be zeroed only afterwards.
    keeping([this] { kept_->drop(id_); });
    id_ = 0;
}

void FreedesktopNotifier::send(const Request& r) {
    if (pending_) {
        // Until the answer names our balloon, a replacement would stack
        // beside it. Where balloons stay, each waits its turn (a close
        // takes nothing away); elsewhere only the newest request counts.
        if (!keepsList()) {
            queued_ = {r};
        } else if (!r.text.isEmpty()) {
            const QString& last = queued_.empty() ? inFlight_.text : queued_.back().text;
            if (!queued_.empty() && last == r.text) {
                // One balloon for both: it sounds when either asked.
                Request both = r;
                both.withSound = queued_.back().withSound || r.withSound;
                both.important = queued_.back().important || r.important;
                both.offerDone = queued_.back().offerDone || r.offerDone;
                // The other wishes add up, but the click opens the journal only when both asked
                // for it: a reminder merged with a journal balloon keeps its snooze and its
                // ordinary click.
                both.opensJournal = queued_.back().opensJournal && r.opensJournal;
                queued_.back() = both;
            } else
                queued_.push_back(r);
        }
        return;
    }
    if (!bus_.isConnected()) return;
    if (r.text.isEmpty()) {
        if (id_ == 0 || keepsList()) return;
        QDBusMessage m = QDBusMessage::createMethodCall(Service, Path, Interface,
                                                        QStringLiteral("CloseNotification"));
        m << id_;
        bus_.asyncCall(m);
        shown_.erase(id_);
        keeping([this] { kept_->drop(id_); });
        id_ = 0;
        return;
    }
    // With id_ 7 and a list, the same text again replaces 7, while another text passes 0, which
    // asks for a new notification. Without a list id_ is passed whatever the text, and is itself 0
    // when nothing is shown.
    notify(r, !keepsList() || r.text == lastText_ ? id_ : 0);
}

void FreedesktopNotifier::notify(const Request& r, std::uint32_t replaces) {
    const QStringList& caps = capabilities();
    QString body = bodyText(r.text);
    // A service that reads markup would take "<" and "&" in a task's
    // message for markup and show something else, or nothing.
    if (caps.contains(QStringLiteral("body-markup"))) body = body.toHtmlEscaped();
    QStringList actions{QStringLiteral("default"), r.opensJournal ? QStringLiteral("Открыть журнал")
                                                                  : QStringLiteral("Открыть")};
    // The list alternates key and label. With offerDone set it has eight entries, the pairs
    // default, done, snooze and snooze-hour; a journal balloon has only the first pair.
    if (offersSnooze() && !r.opensJournal) {
        if (r.offerDone) actions << DoneAction << DoneLabel;
        actions << SnoozeAction << SnoozeLabel << SnoozeHourAction << SnoozeHourLabel;
    }
    QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("velmora")}};
    // Critical urgency gets through the desktop's «do not disturb»; the
    // others keep the service's default.
    if (r.important) hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(2)));
    if (appIcon_.isEmpty() && !image_.isNull())
        hints.insert(QStringLiteral("image-data"), imageHint(image_));
    // The sound goes with the balloon where the service plays sounds (in the
    // desktop's theme and volume); elsewhere we play it as it is sent.
    bool soundOwed = false;
    // Either the service or our player sounds, not both. soundOwed is set only when it is left to
    // the service, so that a refusal can tell whether the sound is still to be played.
    if (playsSound()) {
        if (r.withSound) {
            hints.insert(QStringLiteral("sound-name"), QString::fromLatin1(ReminderSoundName));
            soundOwed = true;
        } else {
            hints.insert(QStringLiteral("suppress-sound"), true);
        }
    } else if (r.withSound && sound_) {
        sound_->playReminder();
    }
    QDBusMessage m =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    // Notify's arguments go by position and exact D-Bus type, hence the unsigned replaces and the
    // qint32; -1 leaves the display time to the service.
    m << QStringLiteral("Velmora") << replaces << appIcon_ << r.title << body << actions << hints
      << qint32(-1);
    pending_ = true;
    inFlight_ = r;
    inFlightReplaces_ = replaces;
    inFlightSoundOwed_ = soundOwed;
    lastText_ = r.text;
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(m), this);
    pendingCall_ = call;
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* c) { onNotifyFinished(c); });
}

// Blocks until the service answers or the timeout passes, then serves the cached list until
// forget(). After a failure the list is empty, so the service counts as having no actions, sound,
// persistence or markup for that call.
const QStringList& FreedesktopNotifier::capabilities() {
    static const QStringList none;
    if (!capabilities_) {
        const QDBusMessage m = QDBusMessage::createMethodCall(Service, Path, Interface,
                                                              QStringLiteral("GetCapabilities"));
        const QDBusReply<QStringList> caps = bus_.call(m, QDBus::Block, CapabilitiesTimeoutMs);
        if (!caps.isValid()) return none;  // asked again next time
        capabilities_ = caps.value();
    }
    return *capabilities_;
}

bool FreedesktopNotifier::offersSnooze() {
    return capabilities().contains(QStringLiteral("actions"));
}

bool FreedesktopNotifier::playsSound() {
    return capabilities().contains(QStringLiteral("sound"));
}

bool FreedesktopNotifier::keepsList() {
    return capabilities().contains(QStringLiteral("persistence"));
}

void FreedesktopNotifier::onNotifyFinished(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    pendingCall_ = nullptr;
    pending_ = false;
    const QDBusPendingReply<uint> reply = *call;
    if (reply.isError()) {
        qWarning("Velmora: the notification service did not take the balloon: %s",
                 qPrintable(reply.error().message()));
        // With the id and the text cleared, the next balloon starts as a new one, even if its
        // lines are the same.
        id_ = 0;
        lastText_.clear();
        // A copy, since queued_ is emptied before the signal is emitted. A queued request was
        // never sent, so its sound is owed whenever it asked for one.
        const Request newest = queued_.empty() ? inFlight_ : queued_.back();
        const bool soundOwed = queued_.empty() ? inFlightSoundOwed_ : newest.withSound;
        queued_.clear();
        emit refused(newest.title, newest.text, soundOwed);
        return;
    }
    id_ = reply.value();
    // Must come before the store is written below: it fills service_, without which the new
    // balloon is not kept.
    readKept();
    // The service may answer with another id than the one to be replaced. If 7 was to be replaced
    // and the answer is 9, the entry for 7 goes and 9 is recorded; if it is 7 again, the entry is
    // simply overwritten.
    if (inFlightReplaces_ != 0 && inFlightReplaces_ != id_) {
        shown_.erase(inFlightReplaces_);
        keeping([this] { kept_->drop(inFlightReplaces_); });
    }
    shown_[id_] = plainLineBreaks(inFlight_.text);
    if (inFlight_.opensJournal)
        journalIds_.insert(id_);
    else
        journalIds_.erase(id_);
    keeping([this] {
        if (!service_.isEmpty()) kept_->keep(service_, id_, shown_[id_]);
    });
    while (shown_.size() > ShownKept) shown_.erase(shown_.begin());
    if (!queued_.empty()) {
        // Copied out before the erase, which would invalidate a reference. Sending it sets
        // pending_ again, so the rest of the queue waits for the next answer.
        const Request next = queued_.front();
        queued_.erase(queued_.begin());
        send(next);
    }
}

void FreedesktopNotifier::forget() {
    id_ = 0;
    lastText_.clear();
    shown_.clear();
    journalIds_.clear();
    capabilities_.reset();
    keeping([this] { kept_->dropAll(); });
    // Lets readKept() look up the owner again, since ids are only meaningful together with the
    // service that gave them.
    keptRead_ = false;
    service_.clear();
}

void FreedesktopNotifier::onActionInvoked(uint id, const QString& actionKey) {
    // A balloon from before a restart can be clicked before this run has shown any, so the store
    // is read before the lookup.
    readKept();
    const auto balloon = shown_.find(id);
    // The service's signals also tell of other programs' notifications; an id not in shown_ is
    // ignored.
    if (id == 0 || balloon == shown_.end()) return;
    if (actionKey == QLatin1String("default") && journalIds_.count(id) != 0)
        emit journalAsked();
    else if (actionKey == QLatin1String("default"))
        emit clicked();
    else if (actionKey == SnoozeAction && offersSnooze())
        emit snoozed(balloon->second, 10);
    else if (actionKey == SnoozeHourAction && offersSnooze())
        emit snoozed(balloon->second, 60);
    else if (actionKey == DoneAction && offersSnooze())
        emit done(balloon->second);
}

void FreedesktopNotifier::onNotificationClosed(uint id, uint /*reason*/) {
    if (id == 0) return;
    readKept();
    journalIds_.erase(id);
    // Erasing yields 0 for an id that is not ours, and then the store is left alone.
    if (shown_.erase(id) != 0) keeping([this, id] { kept_->drop(id); });
    // lastText_ may stay: with id_ at 0 the next balloon is new even if its lines match.
    if (id == id_) id_ = 0;
}

}  // namespace velmora
