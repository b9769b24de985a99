// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/notify/quietwatch.h"

#include "platform/notify/busnames.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace velmora {

namespace {

// Keeps one quiet state for desktop notifications out of four sources on the session bus: a
// KDE-style inhibition, dunst's pause, Xfce's do-not-disturb and GNOME's banner setting. The
// constructor subscribes to change signals first and then reads each source once; later signals
// either carry the new value or cause another read. Results go through set(), which compares
// quiet() before and after and signals a difference. The first round of reads is counted down in
// firstAnswersDue_, so that whenKnown() can hold a caller back until the state is known or a time
// limit has passed.
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString DunstInterface = QStringLiteral("org.dunstproject.cmd0");
const QString Inhibited = QStringLiteral("Inhibited");
const QString Paused = QStringLiteral("paused");

const QString XfconfService = QStringLiteral("org.xfce.Xfconf");
const QString XfconfPath = QStringLiteral("/org/xfce/Xfconf");
const QString XfconfInterface = QStringLiteral("org.xfce.Xfconf");
const QString XfceChannel = QStringLiteral("xfce4-notifyd");
const QString XfceProperty = QStringLiteral("/do-not-disturb");

const QString DconfInterface = QStringLiteral("ca.desrt.dconf.Writer");
// The same setting that gsettingsReader() asks for by schema and key, here as the dconf path that
// change signals name. The two must stay in step, or a change would go unnoticed.
const QString GnomeKeyPath = QStringLiteral("/org/gnome/desktop/notifications/show-banners");

// A D-Bus value that may come wrapped in a variant.
bool boolOf(const QVariant& v) {
    if (v.canConvert<QDBusVariant>()) return v.value<QDBusVariant>().variant().toBool();
    return v.toBool();
}

// Asks one property, and hands its value on when it comes; a missing
// property or service says nothing. answered runs after either, if set.
void askProperty(QDBusConnection& bus, QObject* context, const QString& service,
                 const QString& path, const QString& interface, const QString& name,
                 std::function<void(bool)> then, std::function<void()> answered) {
    QDBusMessage m =
        QDBusMessage::createMethodCall(service, path, PropertiesInterface, QStringLiteral("Get"));
    m << interface << name;
    auto* call = new QDBusPendingCallWatcher(bus.asyncCall(m), context);
    QObject::connect(
        call, &QDBusPendingCallWatcher::finished, context,
        [then = std::move(then), answered = std::move(answered)](QDBusPendingCallWatcher* c) {
            c->deleteLater();
            // A reply of another type than a variant also counts as an error here, so then is
            // skipped and the flag keeps its value. answered comes after then, so whoever waits
            // for the first answers finds the value already stored.
            const QDBusPendingReply<QDBusVariant> reply = *c;
            if (!reply.isError()) then(reply.value().variant().toBool());
            if (answered) answered();
        });
}

}  // namespace

// Without a bus connection nothing is subscribed or read, not even through the GNOME reader.
QuietWatch::QuietWatch(const QDBusConnection& bus, GnomeReader gnome, QObject* parent)
    : QObject(parent), bus_(bus), readGnome_(std::move(gnome)) {
    if (!bus_.isConnected()) return;
    // The empty service name accepts the signal from any sender, so the subscription outlives a
    // change of notification service. The slots are matched by their signature text at run time:
    // changing a handler's parameters without the SLOT string still compiles, but the signal no
    // longer arrives.
    bus_.connect(QString(), NotificationsPath, PropertiesInterface,
                 QStringLiteral("PropertiesChanged"), this,
                 SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    bus_.connect(QString(), XfconfPath, XfconfInterface, QStringLiteral("PropertyChanged"), this,
                 SLOT(onXfconfChanged(QString, QString, QDBusVariant)));
    bus_.connect(QString(), XfconfPath, XfconfInterface, QStringLiteral("PropertyRemoved"), this,
                 SLOT(onXfconfRemoved(QString, QString)));
    if (readGnome_)
        bus_.connect(QString(), QString(), DconfInterface, QStringLiteral("Notify"), this,
                     SLOT(onDconfNotify(QString, QStringList, QString)));
    auto* notifications = new QDBusServiceWatcher(NotificationsService, bus_,
                                                  QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(notifications, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &QuietWatch::onNotificationsOwner);
    auto* xfconf = new QDBusServiceWatcher(XfconfService, bus_,
                                           QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(xfconf, &QDBusServiceWatcher::serviceOwnerChanged, this, &QuietWatch::onXfconfOwner);
    // Counted before any read, as a reader may answer at once.
    firstAnswersDue_ = 3 + (readGnome_ ? 1 : 0);
    readNotifications(true);
    readXfconf(true);
    readGnome(true);
}

// The check for zero keeps answers to later reads from counting below it, so firstAnswersIn is
// emitted once.
void QuietWatch::firstAnswered() {
    if (firstAnswersDue_ > 0 && --firstAnswersDue_ == 0) emit firstAnswersIn();
}

// When the state is already known, then runs before this call returns; otherwise it runs later
// from the event loop, after waitMs at the latest, even if some source has not answered. If the
// watch is destroyed first, then does not run, because the waiter is its child.
void QuietWatch::whenKnown(std::function<void()> then, int waitMs) {
    if (known()) {
        then();
        return;
    }
    // Whichever comes first runs it; the other finds it done.
    auto* waiter = new QObject(this);
    // Shared, because the connection and the timer each hold their own copy of run; a plain bool
    // would be set in one copy and missed by the other.
    auto done = std::make_shared<bool>(false);
    const auto run = [waiter, done, then = std::move(then)] {
        if (*done) return;
        *done = true;
        waiter->deleteLater();
        then();
    };
    connect(this, &QuietWatch::firstAnswersIn, waiter, run);
    QTimer::singleShot(waitMs, waiter, run);
}

// which is one of the source flags behind quiet(), so the old result has to be taken before the
// flag is written.
void QuietWatch::set(bool& which, bool value) {
    const bool before = quiet();
    which = value;
    if (quiet() != before) emit quietChanged(quiet());
}

// Makes two separate calls, and each counts as one first answer even when it fails. A service that
// knows just one of the two interfaces leaves the other flag untouched.
void QuietWatch::readNotifications(bool first) {
    std::function<void()> answered;
    if (first) answered = [this] { firstAnswered(); };
    askProperty(
        bus_, this, NotificationsService, NotificationsPath, NotificationsInterface, Inhibited,
        [this](bool v) { set(kde_, v); }, answered);
    askProperty(
        bus_, this, NotificationsService, NotificationsPath, DunstInterface, Paused,
        [this](bool v) { set(dunst_, v); }, answered);
}

void QuietWatch::readXfconf(bool first) {
    QDBusMessage m = QDBusMessage::createMethodCall(XfconfService, XfconfPath, XfconfInterface,
                                                    QStringLiteral("GetProperty"));
    m << XfceChannel << XfceProperty;
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(m), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, first](QDBusPendingCallWatcher* c) {
                c->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *c;
                // A channel without the property is not quiet.
                set(xfce_, !reply.isError() && reply.value().variant().toBool());
                if (first) firstAnswered();
            });
}

// The setting says whether banners are shown, so its value is inverted: true from the reader means
// not quiet.
void QuietWatch::readGnome(bool first) {
    if (!readGnome_) return;
    // A reader that answers twice counts once.
    auto pending = std::make_shared<bool>(first);
    // The reader has no tie to this object's lifetime and may answer after it is gone, for
    // instance from a gsettings process still running.
    QPointer<QuietWatch> self(this);
    readGnome_([self, pending](bool showBanners) {
        if (!self) return;
        self->set(self->gnome_, !showBanners);
        if (*pending) {
            *pending = false;
            self->firstAnswered();
        }
    });
}

void QuietWatch::onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                     const QStringList& invalidated) {
    // The signal may bring the new value or merely list the property as invalidated; in the second
    // case it has to be asked for again.
    if (interface == NotificationsInterface) {
        if (changed.contains(Inhibited))
            set(kde_, boolOf(changed.value(Inhibited)));
        else if (invalidated.contains(Inhibited))
            readNotifications();
    } else if (interface == DunstInterface) {
        if (changed.contains(Paused))
            set(dunst_, boolOf(changed.value(Paused)));
        else if (invalidated.contains(Paused))
            readNotifications();
    }
}

void QuietWatch::onXfconfChanged(const QString& channel, const QString& property,
                                 const QDBusVariant& value) {
    if (channel == XfceChannel && property == XfceProperty) set(xfce_, value.variant().toBool());
}

void QuietWatch::onXfconfRemoved(const QString& channel, const QString& property) {
    if (channel == XfceChannel && property == XfceProperty) set(xfce_, false);
}

void QuietWatch::onDconfNotify(const QString& prefix, const QStringList& changes, const QString&) {
    // A change names a key, or a folder above it with the keys below.
    bool ours = changes.isEmpty() && GnomeKeyPath.startsWith(prefix);
    for (const QString& c : changes) ours = ours || GnomeKeyPath.startsWith(prefix + c);
    if (ours) readGnome();
}

// The flags are cleared before asking, since a new service without one of the properties answers
// with an error, which would leave the former service's value standing.
void QuietWatch::onNotificationsOwner(const QString&, const QString&, const QString& newOwner) {
    set(kde_, false);
    set(dunst_, false);
    if (!newOwner.isEmpty()) readNotifications();
}

void QuietWatch::onXfconfOwner(const QString&, const QString&, const QString& newOwner) {
    set(xfce_, false);
    if (!newOwner.isEmpty()) readXfconf();
}

// Returns an empty reader where gsettings is not installed; the constructor then skips the dconf
// subscription and waits for three first answers instead of four.
QuietWatch::GnomeReader QuietWatch::gsettingsReader() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (program.isEmpty()) return {};
    return [program](std::function<void(bool)> answer) {
        // Has no parent, so one of the two handlers below must delete it. Output "false" with exit
        // code 0 answers false; any other outcome answers true.
        auto* p = new QProcess;
        QObject::connect(p, &QProcess::finished, p,
                         [p, answer](int code, QProcess::ExitStatus status) {
                             p->deleteLater();
                             // A missing schema (no GNOME) fails: banners as ever.
                             answer(status != QProcess::NormalExit || code != 0 ||
                                    p->readAllStandardOutput().trimmed() != "false");
                         });
        QObject::connect(p, &QProcess::errorOccurred, p, [p, answer](QProcess::ProcessError e) {
            // Other errors, such as a crash, are followed by finished, which answers there; a
            // process that failed to start gets no finished signal.
            if (e != QProcess::FailedToStart) return;
            p->deleteLater();
            answer(true);
        });
        p->setStandardInputFile(QProcess::nullDevice());
        p->setStandardErrorFile(QProcess::nullDevice());
        p->start(program, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.notifications"),
                           QStringLiteral("show-banners")});
    };
}

}  // namespace velmora
