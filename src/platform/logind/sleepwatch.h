// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

#include <functional>

namespace velmora {

// The system's sleep, through logind (org.freedesktop.login1 on the
// system bus): a delay lock holds a sleep back until beforeSleep has run,
// and afterSleep runs as soon as the system is back. The lock is taken at
// start and again after every sleep, and released when beforeSleep is
// done. Without logind on the bus nothing happens, and nothing waits: the
// lock is asked for without blocking.
class SleepWatch final : public QObject {
    Q_OBJECT
  public:
    // The lock's reason, as `systemd-inhibit --list` shows it.
    static QString lockReason();

    SleepWatch(QDBusConnection bus, std::function<void()> beforeSleep,
               std::function<void()> afterSleep, QObject* parent = nullptr);

    // Whether logind's signal is connected.
    bool watching() const { return watching_; }
    // Whether the delay lock is held now.
    bool locked() const { return lock_.isValid(); }

  private slots:
    // logind's PrepareForSleep: true before a sleep, false after it.
    void onPrepareForSleep(bool start);

  private:
    void takeLock();

    QDBusConnection bus_;
    std::function<void()> beforeSleep_;
    std::function<void()> afterSleep_;
    QDBusUnixFileDescriptor lock_;
    bool watching_ = false;
    bool asking_ = false;
};

}  // namespace velmora
