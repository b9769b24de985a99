// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/notify/qtnotificationarea.h"

#include "platform/notify/balloonroute.h"
#include "platform/notify/balloonwindow.h"
#include "platform/notify/callbackposition.h"
#include "platform/notify/freedesktopnotifier.h"
#include "platform/notify/mirrormenu.h"
#include "platform/notify/notifyrequest.h"
#include "platform/notify/shellversion.h"
#include "platform/notify/traybuswatch.h"
#include "platform/notify/traymessages.h"
#include "platform/qt/screenmetrics.h"
#include "platform/twips.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QTimer>

#include <utility>

namespace velmora {

namespace {

// The program's icon in the icon theme, where it is installed; elsewhere a
// notification carries the tray icon's picture at this size.
const QString ThemeIconName = QStringLiteral("velmora");
constexpr int NotificationImageSize = 64;

// A balloon plays its sound unless its record says it plays none.
bool wantsSound(std::int32_t infoFlags) {
    return (infoFlags & nid::NIIF_NOSOUND) == 0;
}

// The notification area keeps a balloon for at least this long; an
// important one stays until clicked.
constexpr int MinimumBalloonMsecs = 10000;

FreedesktopNotifier::Kind notificationKind(std::int32_t infoFlags) {
    return {wantsSound(infoFlags), (infoFlags & nid::NIIF_IMPORTANT) != 0,
            (infoFlags & nid::NIIF_DONE_ACTION) != 0, (infoFlags & nid::NIIF_OPENS_JOURNAL) != 0};
}

}  // namespace

QtNotificationArea::QtNotificationArea(std::function<float()> twipsPerPixelX)
    : sound_(silent_), twipsPerPixelX_(std::move(twipsPerPixelX)) {}

QtNotificationArea::QtNotificationArea(SoundPlayer& sound, std::function<float()> twipsPerPixelX)
    : sound_(sound), twipsPerPixelX_(std::move(twipsPerPixelX)) {}

QtNotificationArea::~QtNotificationArea() {
    if (notifier_ && notifierOwner_) notifier_->closeNow();
}

std::int32_t QtNotificationArea::Shell_NotifyIconW(std::int32_t message,
                                                   const NotifyIconRecord& data) {
    const NotifyRequest r = decodeNotifyRequest(message, data);
    const Key key{r.hwnd, r.id};
    auto it = icons_.find(key);
    switch (r.kind) {
        case NotifyRequest::Kind::Invalid:
            return 0;
        case NotifyRequest::Kind::Add: {
            if (it != icons_.end()) return 0;
            Icon& icon = icons_[key];
            icon.tray = std::make_unique<QSystemTrayIcon>();
            QSystemTrayIcon* tray = icon.tray.get();
            QObject::connect(tray, &QSystemTrayIcon::activated, &context_,
                             [this, key](QSystemTrayIcon::ActivationReason reason) {
                                 if (icons_.count(key) == 0) return;
                                 for (std::int32_t m : callbackMessages(reason)) post(key, m);
                             });
            // A balloon left in the desktop's list from before a restart
            // comes back to the program's icon.
            if (!notifierKey_) notifierKey_ = key;
            apply(key, icon, r);
            watch();
            attachMenu(key, icon);
            // Shown also when no tray is there yet: the icon docks as soon
            // as a tray appears.
            tray->show();
            return 1;
        }
        case NotifyRequest::Kind::Modify:
            if (it == icons_.end()) return 0;
            apply(key, it->second, r);
            return 1;
        case NotifyRequest::Kind::SetVersion:
            if (it == icons_.end()) return 0;
            it->second.version = r.version;
            return 1;
        case NotifyRequest::Kind::Delete:
            if (it == icons_.end()) return 0;
            // The program usually ends right after removing its icon.
            if (notifierOwner_ == key) {
                notifier_->closeNow();
                notifierOwner_.reset();
            }
            if (balloonOwner_ == key) {
                balloon_->hideBalloon();
                balloonOwner_.reset();
            }
            it->second.tray->hide();
            icons_.erase(it);
            return 1;
    }
    return 0;
}

void QtNotificationArea::apply(Key key, Icon& icon, const NotifyRequest& r) {
    QSystemTrayIcon& tray = *icon.tray;
    if (r.sets(nid::NIF_MESSAGE)) icon.callbackMessage = r.callbackMessage;
    if (r.sets(nid::NIF_ICON)) {
        auto p = pictures_.find(r.icon);
        tray.setIcon(p != pictures_.end() ? p->second : QIcon());
    }
    if (r.sets(nid::NIF_TIP)) tray.setToolTip(r.tip);
    if (r.sets(nid::NIF_INFO) && r.hasBalloonMembers) showBalloon(key, icon, r);
}

void QtNotificationArea::showBalloon(Key key, Icon& icon, const NotifyRequest& r) {
    // An empty text removes a balloon still shown, wherever it is.
    if (r.info.isEmpty()) {
        takeBalloonAway(key);
        return;
    }
    // Decided per balloon, from what the bus has said meanwhile: a tray or
    // a notification service may come or go while the program runs.
    const TrayBusWatch* w = watch();
    BalloonSituation s;
    s.statusNotifierHost = w && w->statusNotifierHost();
    s.serviceUsable = w && w->serviceUsable() && notifier();
    // An icon drawn by a D-Bus host is in no XEmbed tray; asking Qt would
    // ask the bus again.
    s.trayDocksIcon = !icon.hostMenu && QSystemTrayIcon::isSystemTrayAvailable();
    s.screen = QGuiApplication::primaryScreen() != nullptr;
    switch (routeBalloon(s)) {
        case BalloonRoute::NotificationService:
            // A new balloon replaces the one before, wherever that one was.
            if (balloonOwner_ == key) {
                balloon_->hideBalloon();
                balloonOwner_.reset();
            }
            notifierBalloon_ = {r.infoTitle, r.infoLines(), r.infoFlags};
            notifierOwner_ = key;
            notifierKey_ = key;
            if (!QIcon::hasThemeIcon(ThemeIconName))
                notifier_->setImage(icon.tray->icon().pixmap(NotificationImageSize).toImage());
            notifier_->show(r.infoTitle, r.infoLines(), notificationKind(r.infoFlags));
            return;
        case BalloonRoute::BalloonWindow:
            if (notifierOwner_ == key) {
                notifier_->close();
                notifierOwner_.reset();
            }
            showInWindow(key, r.infoTitle, r.infoLines(), r.infoFlags, wantsSound(r.infoFlags));
            return;
        case BalloonRoute::Nowhere:
            takeBalloonAway(key);
            return;
    }
}

void QtNotificationArea::showInWindow(Key key, const QString& title, const QString& text,
                                      std::int32_t infoFlags, bool playSound) {
    auto icon = icons_.find(key);
    if (icon == icons_.end()) return;
    // Our own window, not QSystemTrayIcon::showMessage, whose new window
    // for every balloon makes memory grow without end.
    const bool important = (infoFlags & nid::NIIF_IMPORTANT) != 0;
    balloonWindow().showBalloon(title, text, balloonIcon(infoFlags), icon->second.tray->geometry(),
                                important ? 0 : MinimumBalloonMsecs);
    balloonOwner_ = key;
    windowBalloon_ = {title, text, infoFlags};
    if (playSound) sound_.playReminder();
}

void QtNotificationArea::takeBalloonAway(Key key) {
    if (notifierOwner_ == key) {
        notifier_->close();
        notifierOwner_.reset();
    }
    if (balloonOwner_ == key) {
        balloon_->hideBalloon();
        balloonOwner_.reset();
    }
}

void QtNotificationArea::moveNotificationToWindow(bool soundOwed) {
    // The balloon the service did not show, or took away with it, is not
    // lost: our window shows it (and plays its sound, if nobody did yet).
    if (!notifierOwner_) return;
    const Key key = *notifierOwner_;
    notifierOwner_.reset();
    if (!notifierBalloon_.text.isEmpty())
        showInWindow(key, notifierBalloon_.title, notifierBalloon_.text, notifierBalloon_.infoFlags,
                     soundOwed);
}

void QtNotificationArea::attachMenu(Key key, Icon& icon) {
    auto m = menus_.find(key.first);
    QMenu* source = m != menus_.end() ? m->second.data() : nullptr;
    if (!source) {
        if (icon.hostMenu) {
            icon.tray->setContextMenu(nullptr);
            icon.hostMenu.reset();
        }
        return;
    }
    if (icon.hostMenu) return;
    icon.hostMenu = std::make_unique<MirrorMenu>(*source);
    icon.tray->setContextMenu(icon.hostMenu.get());
    if (!exportedOverDBus(*icon.hostMenu)) {
        icon.tray->setContextMenu(nullptr);
        icon.hostMenu.reset();
    }
}

void QtNotificationArea::exportMenu(std::int32_t hwnd, QMenu* menu) {
    menus_[hwnd] = menu;
    for (auto& [key, icon] : icons_)
        if (key.first == hwnd) attachMenu(key, icon);
}

void QtNotificationArea::snoozeTo(std::int32_t hwnd, SnoozeSink sink) {
    if (sink)
        snoozeSinks_[hwnd] = std::move(sink);
    else
        snoozeSinks_.erase(hwnd);
}

QSystemTrayIcon* QtNotificationArea::trayIcon(std::int32_t hwnd, std::int32_t id) const {
    auto it = icons_.find({hwnd, id});
    return it != icons_.end() ? it->second.tray.get() : nullptr;
}

BalloonWindow& QtNotificationArea::balloonWindow() {
    if (!balloon_) {
        balloon_ = std::make_unique<BalloonWindow>();
        QObject::connect(balloon_.get(), &BalloonWindow::clicked, &context_, [this] {
            if (!balloonOwner_) return;
            // A click on a balloon whose reminders come back marks them done.
            if ((windowBalloon_.infoFlags & nid::NIIF_DONE_ACTION) != 0)
                deliverDone(*balloonOwner_, windowBalloon_.text, true);
            balloonClicked(*balloonOwner_,
                           (windowBalloon_.infoFlags & nid::NIIF_OPENS_JOURNAL) != 0);
        });
    }
    return *balloon_;
}

TrayBusWatch* QtNotificationArea::watch() {
    if (!busTried_) {
        busTried_ = true;
        // No session bus: no D-Bus tray and no notification service.
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected()) {
            watch_ = std::make_unique<TrayBusWatch>(bus);
            QObject::connect(watch_.get(), &TrayBusWatch::serviceLost, &context_, [this] {
                if (notifier_) notifier_->forget();
                // The service showed it, with its sound.
                moveNotificationToWindow(false);
            });
            notifier_ = std::make_unique<FreedesktopNotifier>(
                QIcon::hasThemeIcon(ThemeIconName) ? ThemeIconName : QString(), &sound_);
            notifier_->keepIn(kept_);
            QObject::connect(notifier_.get(), &FreedesktopNotifier::clicked, &context_, [this] {
                if (notifierKey_) post(*notifierKey_, wm::NIN_BALLOONUSERCLICK);
            });
            QObject::connect(notifier_.get(), &FreedesktopNotifier::journalAsked, &context_,
                             [this] {
                                 if (notifierKey_) balloonClicked(*notifierKey_, true);
                             });
            QObject::connect(notifier_.get(), &FreedesktopNotifier::snoozed, &context_,
                             [this](const QString& lines, int minutes) {
                                 if (!notifierKey_ || icons_.count(*notifierKey_) == 0) return;
                                 auto sink = snoozeSinks_.find(notifierKey_->first);
                                 if (sink != snoozeSinks_.end() && sink->second)
                                     sink->second(lines, minutes);
                             });
            QObject::connect(notifier_.get(), &FreedesktopNotifier::done, &context_,
                             [this](const QString& lines) {
                                 if (notifierKey_) deliverDone(*notifierKey_, lines, false);
                             });
            QObject::connect(notifier_.get(), &FreedesktopNotifier::refused, &context_,
                             [this](const QString&, const QString&, bool soundOwed) {
                                 watch_->serviceFailed();
                                 moveNotificationToWindow(soundOwed);
                             });
        }
    }
    return watch_.get();
}

void QtNotificationArea::keepNotificationsIn(KeptNotifications* kept) {
    kept_ = kept;
    if (notifier_) notifier_->keepIn(kept);
}

FreedesktopNotifier* QtNotificationArea::notifier() {
    watch();
    return notifier_.get();
}

void QtNotificationArea::post(Key key, std::int32_t message) {
    // Callbacks are posted, as window messages are: the receiver runs from
    // the event loop, not inside the tray's own mouse handling.
    QTimer::singleShot(0, &context_, [this, key, message] { deliver(key, message); });
}

void QtNotificationArea::deliverDone(Key key, const QString& lines, bool window) {
    if (icons_.count(key) == 0) return;
    auto sink = doneSinks_.find(key.first);
    if (sink == doneSinks_.end() || !sink->second) return;
    // From the event loop, as a window message would come.
    QTimer::singleShot(0, &context_, [f = sink->second, lines, window] { f(lines, window); });
}

void QtNotificationArea::balloonClicked(Key key, bool opensJournal) {
    auto sink = journalSinks_.find(key.first);
    if (!opensJournal || sink == journalSinks_.end() || !sink->second) {
        post(key, wm::NIN_BALLOONUSERCLICK);
        return;
    }
    if (icons_.count(key) == 0) return;
    // From the event loop, as a window message would come.
    QTimer::singleShot(0, &context_, [f = sink->second] { f(); });
}

void QtNotificationArea::journalTo(std::int32_t hwnd, JournalSink sink) {
    if (sink)
        journalSinks_[hwnd] = std::move(sink);
    else
        journalSinks_.erase(hwnd);
}

void QtNotificationArea::doneTo(std::int32_t hwnd, DoneSink sink) {
    if (sink)
        doneSinks_[hwnd] = std::move(sink);
    else
        doneSinks_.erase(hwnd);
}

void QtNotificationArea::deliver(Key key, std::int32_t message) {
    auto icon = icons_.find(key);
    if (icon == icons_.end()) return;
    const std::int16_t button = buttonOf(icon->second.callbackMessage);
    if (button == 0) return;
    auto window = windows_.find(key.first);
    if (window == windows_.end() || !window->second) return;
    const MouseDownSink sink = window->second;
    sink(button, 0, callbackX(message, twipsPerPixelFrom(twipsPerPixelX_)), 0.0f);
}

std::int32_t QtNotificationArea::GetFileVersionInfoSizeA(const char* fileName,
                                                         std::int32_t* handle) {
    return shellVersionInfoSize(fileName, handle);
}

std::int32_t QtNotificationArea::GetFileVersionInfoA(const char* fileName, std::int32_t,
                                                     std::int32_t length, std::uint8_t* data) {
    return shellVersionInfo(fileName, length, data);
}

std::int32_t QtNotificationArea::VerQueryValueA(const std::uint8_t* block, const char* subBlock,
                                                const std::uint8_t** buffer,
                                                std::uint32_t* length) {
    return shellVersionRoot(block, subBlock, buffer, length);
}

std::int32_t QtNotificationArea::SetForegroundWindow(std::int32_t hwnd) {
    // Qt's menus grab the pointer and keyboard themselves; nothing else to do.
    return windows_.contains(hwnd) ? 1 : 0;
}

std::int32_t QtNotificationArea::PostMessageA(std::int32_t hwnd, std::int32_t message, std::int32_t,
                                              std::int32_t) {
    // Only the empty message is ever posted; it has no effect.
    return windows_.contains(hwnd) && message == wm::WM_NULL ? 1 : 0;
}

std::int32_t QtNotificationArea::registerWindow(MouseDownSink sink) {
    const std::int32_t hwnd = nextWindow_++;
    windows_[hwnd] = std::move(sink);
    return hwnd;
}

void QtNotificationArea::unregisterWindow(std::int32_t hwnd) {
    windows_.erase(hwnd);
    snoozeSinks_.erase(hwnd);
    doneSinks_.erase(hwnd);
    journalSinks_.erase(hwnd);
}

std::int32_t QtNotificationArea::registerIcon(const QIcon& icon) {
    const std::int32_t handle = nextIcon_++;
    pictures_[handle] = icon;
    return handle;
}

}  // namespace velmora
