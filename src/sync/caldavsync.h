// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ical/calendartask.h"
#include "platform/datetime.h"
#include "sync/httpclient.h"
#include "sync/syncstore.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

namespace velmora {

class TaskStore;

// What one sync did.
struct SyncResult {
    bool ok = false;
    QString error;          // in Russian, when not ok; never the password
    int requests = 0;       // the requests sent
    int changedHere = 0;    // tasks added, changed or removed in the file
    int changedThere = 0;   // events written to or removed from the server
    QStringList conflicts;  // "задача N: ..." for each field both sides changed
    QStringList notes;      // events of the server that are no task here, and why
    // The same conflicts by task: its ID and the fields kept from the server.
    struct Conflict {
        std::int16_t id = 0;
        QString fields;
    };
    std::vector<Conflict> conflicted;
};

// What a sync did, as --sync prints it and the sync window shows it.
QString syncReport(const SyncResult& result);

// Merges a task field by field against the copy both sides had at the last
// sync: a field changed on one side only takes that side's value; changed
// on both, the server's wins and the field is named in conflicts.
CalendarTask mergeTask(const CalendarTask& base, const CalendarTask& local,
                       const CalendarTask& server, QStringList& conflicts);

// One two-way sync of a task folder with its calendar, asynchronous through
// the HTTP seam (the caller's event loop runs meanwhile):
//  1. the collection's sync-token and getctag (PROPFIND, depth 0): when
//     they are as the last sync left them and nothing changed here, that is
//     the whole sync, one request;
//  2. what changed on the server: a sync-collection report from the last
//     token, or, without one or when the server forgot it, every event's
//     getetag (PROPFIND, depth 1); then the changed events themselves
//     (calendar-multiget);
//  3. each into the file: a new event with an alarm becomes a task as an
//     import makes it, a changed one is merged against the base, a removed
//     one removes its task unless the task changed here (a change beats a
//     removal); a program from the server is held, never put in the task's
//     program line;
//  4. what changed here out to the server: new events with If-None-Match: *,
//     changed and removed ones with If-Match and their etag; a 412 fetches
//     the server's event, merges, and writes the result once more.
// Any failure ends the sync with the reason; what was not written waits for
// the next one, since each difference from the base is what still has to go
// out. The local file changes only from events read whole.
class CalDavSync {
  public:
    CalDavSync(const TaskStore& store, HttpClient& http, DateTime firstMinute);
    ~CalDavSync();
    CalDavSync(const CalDavSync&) = delete;
    CalDavSync& operator=(const CalDavSync&) = delete;

    // Starts the sync; done runs once at the end, from the event loop.
    void run(std::function<void(const SyncResult&)> done);
    // Runs as soon as the server's changes are in the file, before the
    // writes go out: a running program reads its tasks again then, so that
    // nothing it saves meanwhile brings back what the server replaced.
    void setChangedHere(std::function<void()> changedHere);

  private:
    struct State;
    std::unique_ptr<State> s_;
};

// The calendars found from a server's address, or the address itself when
// it is a calendar.
struct FoundCalendar {
    QUrl url;
    QString name;
};
struct Discovery {
    QString error;
    QUrl home;  // the calendar home, where a calendar can be made
    std::vector<FoundCalendar> calendars;
};
// Finds the user's calendars: the address itself when it is a calendar,
// else through /.well-known/caldav (or the address), current-user-principal
// and calendar-home-set (RFC 6764, RFC 4791).
void discoverCalendars(HttpClient& http, const QUrl& address,
                       std::function<void(const Discovery&)> done);
// Makes the calendar «Velmora» in the home (MKCALENDAR); done gets its
// address, or the reason it could not.
void makeCalendar(HttpClient& http, const QUrl& home,
                  std::function<void(const QUrl& calendar, const QString& error)> done);

// The reason an address cannot be synced with, before any request: not
// http(s), or plain http to another machine than this one. Empty: fine.
QString addressRefusal(const QUrl& address);
// What a reply that is no success says, in Russian (401, 403, 404, 5xx...).
QString statusError(const HttpReply& reply);

}  // namespace velmora
