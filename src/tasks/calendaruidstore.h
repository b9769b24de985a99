// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>

namespace velmora {

class SqliteDb;
class TaskStore;

// What the task file keeps of calendar files: the UID of each event imported
// and the task it became (TBL_ICAL_UIDS), and the file's own identity, with
// which the UIDs of its tasks are made when they are written to a calendar
// (TBL_ICAL_FILE: one random text). Both tables are made on first need: a
// file never imported into or exported from opens byte for byte unchanged.
//
// The operations work on the caller's connection (inside its transaction,
// if any) and throw AppError with SQLite's code, saying in Russian what
// failed in which file.
class CalendarUidStore {
  public:
    explicit CalendarUidStore(const TaskStore& store);
    CalendarUidStore(const CalendarUidStore&) = delete;
    CalendarUidStore& operator=(const CalendarUidStore&) = delete;

    // The task an event of this UID became when it was imported; nothing
    // for a UID never imported.
    std::optional<std::int16_t> taskOf(SqliteDb& db, const QString& uid) const;
    // Notes that the event of this UID became the task id.
    void record(SqliteDb& db, const QString& uid, std::int16_t id) const;
    // The UID of every imported task, by its ID (the first, should one task
    // hold several).
    QHash<std::int16_t, QString> uidsByTask(SqliteDb& db) const;
    // The file's identity: 32 hexadecimal digits, made and kept at the
    // first call that may make it; "" before that for one that may not.
    QString fileIdentity(SqliteDb& db, bool make = true) const;

  private:
    const TaskStore& store_;
};

// The UID a task of this file is written out with when it came from no
// calendar: "velmora-<identity>-<ID>@velmora", the same at every export.
QString ownTaskUid(const QString& fileIdentity, std::int16_t id);
// The ID of such a UID of the file with this identity; nothing for any
// other UID (another file's, an event's).
std::optional<std::int16_t> ownTaskOfUid(const QString& uid, const QString& fileIdentity);

}  // namespace velmora
