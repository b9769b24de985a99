// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

class QDBusMessage;
class QDBusVariant;

namespace velmora {

// Whether the desktop asks for quiet («Не беспокоить»), from each desktop's
// own setting, each followed through its own change signal and never polled:
// - KDE Plasma: the Inhibited property of the notification service
//   (org.freedesktop.Notifications, its PropertiesChanged signal);
// - dunst: its paused property (org.dunstproject.cmd0 on the same object);
// - XFCE: the xfce4-notifyd channel's /do-not-disturb in xfconf (its
//   PropertyChanged signal);
// - GNOME: org.gnome.desktop.notifications show-banners false, read through
//   the gsettings program whenever dconf tells of a change under that path.
// The desktop is quiet when any of them says so. Reads never wait: until an
// answer comes a setting counts as not quiet (whenKnown waits for the first
// answers, bounded). A service that leaves the bus takes its quiet with it.
class QuietWatch final : public QObject {
    Q_OBJECT

  public:
    // gnome: runs the GNOME read (the real one starts gsettings; tests
    // answer it themselves); it is given where to send the answer, and
    // answers once, also when it cannot read (true: banners as ever).
    using GnomeReader = std::function<void(std::function<void(bool showBanners)> answer)>;

    explicit QuietWatch(const QDBusConnection& bus, GnomeReader gnome = {},
                        QObject* parent = nullptr);
    QuietWatch(const QuietWatch&) = delete;
    QuietWatch& operator=(const QuietWatch&) = delete;

    bool quiet() const { return kde_ || dunst_ || xfce_ || gnome_; }
    // Every setting's first read has its answer (or its error).
    bool known() const { return firstAnswersDue_ == 0; }
    // Runs then once: at once when known, else when the last first answer
    // comes or after waitMs, whichever is first (from the event loop; never
    // after the watch is gone). For the start-up, whose reminders should
    // know the quiet without waiting on a desktop that does not answer.
    void whenKnown(std::function<void()> then, int waitMs);
    // The GNOME read through gsettings, asynchronous; nothing when the
    // program or the schema is missing.
    static GnomeReader gsettingsReader();

  signals:
    // The desktop began or stopped asking for quiet.
    void quietChanged(bool quiet);
    // The first answers of every setting are in.
    void firstAnswersIn();

  private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                             const QStringList& invalidated);
    void onXfconfChanged(const QString& channel, const QString& property,
                         const QDBusVariant& value);
    void onXfconfRemoved(const QString& channel, const QString& property);
    void onDconfNotify(const QString& prefix, const QStringList& changes, const QString& tag);
    void onNotificationsOwner(const QString& name, const QString& oldOwner,
                              const QString& newOwner);
    void onXfconfOwner(const QString& name, const QString& oldOwner, const QString& newOwner);

  private:
    // first: the read at the start, whose answer known() waits for.
    void readNotifications(bool first = false);
    void readXfconf(bool first = false);
    void readGnome(bool first = false);
    void set(bool& which, bool value);
    void firstAnswered();

    QDBusConnection bus_;
    GnomeReader readGnome_;
    bool kde_ = false;
    bool dunst_ = false;
    bool xfce_ = false;
    bool gnome_ = false;
    int firstAnswersDue_ = 0;
};

}  // namespace velmora
