// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <map>

namespace velmora {

// Where the desktop-notification layer keeps, across restarts of the
// program, what each of its notifications that the service may still show
// (in its list) said, so that their click and snooze keep working. Kept per
// notification service by its bus name: another service (a new session)
// shows none of them. Each call may throw AppError.
class KeptNotifications {
  public:
    KeptNotifications() = default;
    KeptNotifications(const KeptNotifications&) = delete;
    KeptNotifications& operator=(const KeptNotifications&) = delete;
    virtual ~KeptNotifications() = default;

    // The most kept; the oldest go first beyond it.
    static constexpr std::size_t MostKept = 200;

    // The notifications kept for the service: id and lines.
    virtual std::map<std::uint32_t, QString> read(const QString& service) const = 0;
    // Keeps (or replaces) one; those of any other service go.
    virtual void keep(const QString& service, std::uint32_t id, const QString& lines) = 0;
    // The service no longer shows it.
    virtual void drop(std::uint32_t id) = 0;
    // The service is gone, and its notifications with it.
    virtual void dropAll() = 0;
};

}  // namespace velmora
