// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/notify/notificationarea.h"
#include "platform/qt/screenmetrics.h"
#include "platform/soundplayer.h"

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velmora {

class FreedesktopNotifier;
class BalloonWindow;
class TrayBusWatch;
struct NotifyRequest;

// The notification area on a Linux desktop, through QSystemTrayIcon: an added
// record becomes a tray icon with its tooltip, a balloon request a message
// from it, and clicks on the icon or the balloon come back to the window the
// record names as the mouse-down events that the notification area's
// callback would give (X = the message number in pixels, as twips, placed so
// that it decodes exactly at any scale; Y = 0). When the desktop has no tray
// yet, the icon appears as soon as one does.
//
// Where the icon is a StatusNotifierItem (a tray that draws D-Bus icons:
// KDE, the XFCE panel, waybar, GNOME's AppIndicator extension), the window's
// exported menu goes with it over com.canonical.dbusmenu and the host draws
// it; choosing an item there triggers the menu's own action. An XEmbed tray
// gets no menu from here: its right-click comes back as the callback.
//
// Where each balloon goes is routeBalloon's decision, from what the bus
// says (TrayBusWatch): as a desktop notification (FreedesktopNotifier) where
// the icon is drawn by a D-Bus host or no tray docks it, in our own balloon
// window otherwise, and there too when the service is missing, refuses the
// balloon or fails; it is used again once a service appears. One balloon at
// a time, an empty text closes it, a click on it comes back as the balloon
// click (one that opens the journal goes to the journal sink); where the service keeps its
// notifications in a list, the notifier leaves them there (FreedesktopNotifier), and a click on one
// of them or its snooze action comes back for the icon that showed the newest of them. The
// notification carries the icon "velmora" of the icon theme where the
// program is installed there, else the tray icon's own picture.
class QtNotificationArea final : public NotificationArea {
  public:
    // twipsPerPixelX: the screen's horizontal twips per pixel, read at each
    // callback; the same reader the tray icon class is given.
    // A balloon's sound (its record's dwInfoFlags without NIIF_NOSOUND) is
    // played through sound once where it shows in our window or goes to a
    // service that plays no sounds; a service that does is asked for it
    // (FreedesktopNotifier). Without a player, balloons are silent.
    explicit QtNotificationArea(std::function<float()> twipsPerPixelX = velmora::twipsPerPixelX);
    explicit QtNotificationArea(SoundPlayer& sound,
                                std::function<float()> twipsPerPixelX = velmora::twipsPerPixelX);
    ~QtNotificationArea() override;

    std::int32_t Shell_NotifyIconW(std::int32_t message, const NotifyIconRecord& data) override;
    std::int32_t GetFileVersionInfoSizeA(const char* fileName, std::int32_t* handle) override;
    std::int32_t GetFileVersionInfoA(const char* fileName, std::int32_t handle, std::int32_t length,
                                     std::uint8_t* data) override;
    std::int32_t VerQueryValueA(const std::uint8_t* block, const char* subBlock,
                                const std::uint8_t** buffer, std::uint32_t* length) override;
    std::int32_t SetForegroundWindow(std::int32_t hwnd) override;
    std::int32_t PostMessageA(std::int32_t hwnd, std::int32_t message, std::int32_t wParam,
                              std::int32_t lParam) override;
    std::int32_t registerWindow(MouseDownSink sink) override;
    void unregisterWindow(std::int32_t hwnd) override;
    std::int32_t registerIcon(const QIcon& icon) override;
    void exportMenu(std::int32_t hwnd, QMenu* menu) override;
    void snoozeTo(std::int32_t hwnd, SnoozeSink sink) override;
    void doneTo(std::int32_t hwnd, DoneSink sink) override;
    void journalTo(std::int32_t hwnd, JournalSink sink) override;
    void keepNotificationsIn(KeptNotifications* kept) override;

    // The icon for a window and identifier, while it is there.
    QSystemTrayIcon* trayIcon(std::int32_t hwnd, std::int32_t id) const;

  private:
    struct Icon {
        // The copy of the window's menu that a D-Bus host draws; made before
        // the icon and gone after it, as the icon's exported menu refers to it.
        std::unique_ptr<QMenu> hostMenu;
        std::unique_ptr<QSystemTrayIcon> tray;
        std::int32_t callbackMessage = 0;
        std::int32_t version = 0;
    };
    using Key = std::pair<std::int32_t, std::int32_t>;  // hWnd, uID

    void apply(Key key, Icon& icon, const NotifyRequest& r);
    void showBalloon(Key key, Icon& icon, const NotifyRequest& r);
    void showInWindow(Key key, const QString& title, const QString& text, std::int32_t infoFlags,
                      bool playSound);
    void takeBalloonAway(Key key);
    // soundOwed: the balloon's sound has not been heard yet.
    void moveNotificationToWindow(bool soundOwed);
    void attachMenu(Key key, Icon& icon);
    FreedesktopNotifier* notifier();
    TrayBusWatch* watch();
    BalloonWindow& balloonWindow();
    void post(Key key, std::int32_t message);
    void deliver(Key key, std::int32_t message);
    void deliverDone(Key key, const QString& lines, bool window);
    // A click on a balloon that opens the journal: to the window's journal
    // sink, else as the balloon click.
    void balloonClicked(Key key, bool opensJournal);

    struct Balloon {
        QString title, text;
        std::int32_t infoFlags = 0;
    };

    SilentSoundPlayer silent_;
    SoundPlayer& sound_;
    std::function<float()> twipsPerPixelX_;
    QObject context_;
    // Made at the first icon or balloon, and only when there is a session bus.
    std::unique_ptr<TrayBusWatch> watch_;
    std::unique_ptr<FreedesktopNotifier> notifier_;
    KeptNotifications* kept_ = nullptr;
    bool busTried_ = false;
    // The icon whose balloon the notifier shows (its click goes there), and
    // that balloon, for our window should the service not show it.
    std::optional<Key> notifierOwner_;
    // The icon the notifier showed for last: a balloon left in the desktop's
    // list comes back there.
    std::optional<Key> notifierKey_;
    Balloon notifierBalloon_;
    // The tray's balloon, one window for the program's life; made at the
    // first balloon. balloonOwner_ is the icon it shows for.
    std::unique_ptr<BalloonWindow> balloon_;
    std::optional<Key> balloonOwner_;
    std::map<Key, Icon> icons_;
    std::map<std::int32_t, MouseDownSink> windows_;
    std::map<std::int32_t, QPointer<QMenu>> menus_;
    std::map<std::int32_t, SnoozeSink> snoozeSinks_;
    std::map<std::int32_t, DoneSink> doneSinks_;
    std::map<std::int32_t, JournalSink> journalSinks_;
    // What our own window shows, for its click.
    Balloon windowBalloon_;
    std::map<std::int32_t, QIcon> pictures_;
    std::int32_t nextWindow_ = 0x10000;
    std::int32_t nextIcon_ = 0x20000;
};

}  // namespace velmora
