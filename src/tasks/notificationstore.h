// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/keptnotifications.h"

namespace velmora {

class TaskStore;

// The kept notifications of one "tasks.mdb", in a table of their own
// (TBL_NOTIFIED) beside the task table, which is never touched here. The
// table is made by the first keep; a file without it keeps nothing and is
// left unchanged by every read. Errors as the task store words them.
class NotificationStore final : public KeptNotifications {
  public:
    explicit NotificationStore(const TaskStore& store);

    std::map<std::uint32_t, QString> read(const QString& service) const override;
    void keep(const QString& service, std::uint32_t id, const QString& lines) override;
    void drop(std::uint32_t id) override;
    void dropAll() override;

  private:
    const TaskStore& store_;
};

}  // namespace velmora
