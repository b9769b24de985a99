#include "platform/notify/qtnotificationarea.h"

#include "platform/notify/balloonwindow.h"
#include "platform/notify/freedesktopnotifier.h"
#include "platform/notify/notifyrequest.h"
#include "platform/qt/screenmetrics.h"
#include "platform/notify/shellversion.h"
#include "platform/twips.h"

#include <QDBusConnection>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <utility>

namespace velmora {

namespace {

// We read the whole 952-byte record, so we answer as the sixth version.
constexpr std::int16_t ShellMajor = 6;

bool isShellModule(const char* fileName) {
    return fileName && QByteArray(fileName).compare(ShellModule, Qt::CaseInsensitive) == 0;
}

QSystemTrayIcon::MessageIcon balloonIcon(std::int32_t infoFlags) {
    switch (infoFlags & 3) {
        case nid::NIIF_INFO:
            return QSystemTrayIcon::Information;
        case nid::NIIF_WARNING:
            return QSystemTrayIcon::Warning;
        case nid::NIIF_ERROR:
            return QSystemTrayIcon::Critical;
        default:
            return QSystemTrayIcon::NoIcon;
    }
}

// The notification area keeps a balloon for at least this long.
constexpr int MinimumBalloonMsecs = 10000;

// The mouse-down event the host window's toolkit makes of a callback
// message: 513, 516 and 519 are the button-down messages.
std::int16_t buttonOf(std::int32_t callbackMessage) {
    switch (callbackMessage) {
        case wm::WM_LBUTTONDOWN:
            return 1;
        case wm::WM_RBUTTONDOWN:
            return 2;
        case wm::WM_MBUTTONDOWN:
            return 4;
        default:
            return 0;
    }
}

}  // namespace

QtNotificationArea::QtNotificationArea(std::function<float()> twipsPerPixelX)
    : twipsPerPixelX_(std::move(twipsPerPixelX)) {}

QtNotificationArea::~QtNotificationArea() {
    if (notifier_ && notifierOwner_) notifier_->closeNow();
}

std::vector<std::int32_t> QtNotificationArea::messagesFor(
    QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Context:
            return {wm::WM_RBUTTONDOWN, wm::WM_RBUTTONUP};
        case QSystemTrayIcon::Trigger:
            return {wm::WM_LBUTTONDOWN, wm::WM_LBUTTONUP};
        case QSystemTrayIcon::DoubleClick:
            return {wm::WM_LBUTTONDBLCLK};
        case QSystemTrayIcon::MiddleClick:
            return {wm::WM_MBUTTONDOWN, wm::WM_MBUTTONUP};
        default:
            return {};
    }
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
                                 for (std::int32_t m : messagesFor(reason)) post(key, m);
                             });
            apply(key, icon, r);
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
    QSystemTrayIcon& tray = *icon.tray;
    // Decided per balloon: a tray may come or go while the program runs.
    FreedesktopNotifier* n = notifier();
    const bool useNotifier =
        n && (statusNotifierHostPresent() || !QSystemTrayIcon::isSystemTrayAvailable()) &&
        n->available();
    if (useNotifier) {
        // An empty text closes the one still shown; a new balloon replaces it.
        if (r.info.isEmpty()) {
            if (notifierOwner_ == key) {
                n->close();
                notifierOwner_.reset();
            }
        } else {
            n->show(r.infoTitle, r.infoLines());
            notifierOwner_ = key;
        }
        return;
    }
    // A notification left from before the tray appeared goes with the next balloon.
    if (n && notifierOwner_ == key) {
        n->close();
        notifierOwner_.reset();
    }
    // An empty text removes a balloon still shown; a new balloon replaces
    // the one before. Our own window, not QSystemTrayIcon::showMessage,
    // whose new window for every balloon makes memory grow without end.
    if (r.info.isEmpty()) {
        if (balloonOwner_ == key) {
            balloon_->hideBalloon();
            balloonOwner_.reset();
        }
        return;
    }
    balloonWindow().showBalloon(r.infoTitle, r.infoLines(), balloonIcon(r.infoFlags),
                                tray.geometry(), MinimumBalloonMsecs);
    balloonOwner_ = key;
}

BalloonWindow& QtNotificationArea::balloonWindow() {
    if (!balloon_) {
        balloon_ = std::make_unique<BalloonWindow>();
        QObject::connect(balloon_.get(), &BalloonWindow::clicked, &context_, [this] {
            if (balloonOwner_) post(*balloonOwner_, wm::NIN_BALLOONUSERCLICK);
        });
    }
    return *balloon_;
}

FreedesktopNotifier* QtNotificationArea::notifier() {
    if (!notifierTried_) {
        notifierTried_ = true;
        // No session bus: the XEmbed tray's balloons, as before.
        if (QDBusConnection::sessionBus().isConnected()) {
            notifier_ = std::make_unique<FreedesktopNotifier>();
            QObject::connect(notifier_.get(), &FreedesktopNotifier::clicked, &context_, [this] {
                if (notifierOwner_) post(*notifierOwner_, wm::NIN_BALLOONUSERCLICK);
            });
        }
    }
    return notifier_.get();
}

void QtNotificationArea::post(Key key, std::int32_t message) {
    // Callbacks are posted, as window messages are: the receiver runs from
    // the event loop, not inside the tray's own mouse handling.
    QTimer::singleShot(0, &context_, [this, key, message] { deliver(key, message); });
}

void QtNotificationArea::deliver(Key key, std::int32_t message) {
    auto icon = icons_.find(key);
    if (icon == icons_.end()) return;
    const std::int16_t button = buttonOf(icon->second.callbackMessage);
    if (button == 0) return;
    auto window = windows_.find(key.first);
    if (window == windows_.end() || !window->second) return;
    const MouseDownSink sink = window->second;
    sink(button, 0, static_cast<float>(message) * twipsPerPixelFrom(twipsPerPixelX_), 0.0f);
}

std::int32_t QtNotificationArea::GetFileVersionInfoSizeA(const char* fileName,
                                                         std::int32_t* handle) {
    if (handle) *handle = 0;
    return isShellModule(fileName) ? static_cast<std::int32_t>(FixedFileInfoSize) : 0;
}

std::int32_t QtNotificationArea::GetFileVersionInfoA(const char* fileName, std::int32_t,
                                                     std::int32_t length, std::uint8_t* data) {
    if (!isShellModule(fileName) || !data || length <= 0) return 0;
    const std::vector<std::uint8_t> block = fixedFileInfoBlock(ShellMajor, 0, 0, 0);
    std::memcpy(data, block.data(),
                std::min<std::size_t>(block.size(), static_cast<std::size_t>(length)));
    return 1;
}

std::int32_t QtNotificationArea::VerQueryValueA(const std::uint8_t* block, const char* subBlock,
                                                const std::uint8_t** buffer,
                                                std::uint32_t* length) {
    if (!block || !subBlock || std::strcmp(subBlock, "\\") != 0) return 0;
    if (buffer) *buffer = block;
    if (length) *length = FixedFileInfoSize;
    return 1;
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
}

std::int32_t QtNotificationArea::registerIcon(const QIcon& icon) {
    const std::int32_t handle = nextIcon_++;
    pictures_[handle] = icon;
    return handle;
}

}  // namespace velmora
