// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ical/calendartask.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora {

class SqliteDb;
class TaskStore;

// The one calendar a task folder syncs with. The password is never here:
// it is in the desktop's keyring, or in the file passwordFile names.
struct SyncAccount {
    QString server;    // the address given at set-up
    QString calendar;  // the calendar collection's address, ending in "/"
    QString user;
    QString passwordFile;   // empty: the keyring
    bool noAlarms = false;  // this machine syncs but fires nothing
    QString syncToken;      // the collection's sync-token after the last full sync
    QString ctag;           // its getctag then
    QString lastError;      // the reason the last sync failed; empty after one went through
    QString certificate;    // the SHA-256 fingerprint of the one certificate the
                            // user accepted beside the system's trust; empty: none
};

// One event of the calendar as the last sync left it: the task it is (0:
// an event that is no task here, such as one without an alarm), its address
// on the server, its etag, and the task as both sides had it then (the base
// a conflict is merged against). heldProgram: a program that came from the
// server and is not allowed on this machine; the task's own program line
// stays empty until the user allows it.
struct SyncItem {
    std::int16_t id = 0;
    QString uid;
    QString href;  // the path, decoded
    QString etag;
    std::optional<CalendarTask> base;
    QString heldProgram;
    // The event as the server last had it (read or written): what this
    // machine writes back is Velmora's values put into it, so that the
    // properties of other clients stay. Empty: the whole event is ours.
    QByteArray serverText;
    bool operator==(const SyncItem&) const = default;
};

// The sync's tables in tasks.mdb, TBL_SYNC_ACCOUNT and TBL_SYNC_ITEMS, made
// on first need: a file that never synced opens unchanged. Each operation
// opens its own connection; failures throw AppError saying in Russian what
// failed in which file.
class SyncStore {
  public:
    explicit SyncStore(const TaskStore& store);
    SyncStore(const SyncStore&) = delete;
    SyncStore& operator=(const SyncStore&) = delete;

    std::optional<SyncAccount> account() const;
    // Sets up the account; the items of an earlier one are forgotten.
    void setAccount(const SyncAccount& account) const;
    // Changes the account's server address, user, password file, alarms and
    // certificate, keeping the calendar, its sync state and the items (the
    // same calendar reached otherwise).
    void updateAccount(const SyncAccount& account) const;
    // Keeps the sync state and the last error of the account.
    void saveState(const SyncAccount& account) const;
    // Keeps the last error only (a sync that failed before it began).
    void saveLastError(const QString& error) const;
    // Forgets the account and every item.
    void forget() const;

    std::vector<SyncItem> items() const;
    // Writes the item under its href (replacing the one there).
    void putItem(const SyncItem& item) const;
    // The same for many, in one transaction.
    void putItems(const std::vector<SyncItem>& items) const;
    void removeItem(const QString& href) const;

  private:
    const TaskStore& store_;
};

// A task's synced values as one text and back, for the base kept in the
// file; nothing for a text that is not one.
QString baseText(const CalendarTask& task);
std::optional<CalendarTask> baseFromText(const QString& text);

}  // namespace velmora
