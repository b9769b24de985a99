// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/caldavsync.h"

#include "ical/calendarexport.h"
#include "ical/calendarimport.h"
#include "ical/calendarreader.h"
#include "ical/calendarwriter.h"
#include "ical/icalptr.h"
#include "platform/apperror.h"
#include "sync/eventpatch.h"
#include "sync/multistatus.h"
#include "tasks/ackstore.h"
#include "tasks/clstask.h"
#include "tasks/clstasks.h"
#include "tasks/taskstore.h"
#include "tasks/untildonestore.h"

#include <QHash>
#include <QHostAddress>
#include <QSet>
#include <QStringBuilder>

#include <libical/ical.h>

#include <ctime>
#include <map>

namespace velmora {

namespace {

// How many events one calendar-multiget asks for.
constexpr int MultigetBatch = 200;

// The ctag is asked for beside the sync token because onCollection falls back on it when the
// server gives no token.
const QByteArray PropfindCollection =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\" xmlns:cs=\"http://calendarserver.org/ns/\">"
    "<d:prop><d:resourcetype/><d:sync-token/><cs:getctag/></d:prop></d:propfind>";
// Used for the sync token, whose text the server chooses: an ampersand or an angle bracket in it
// would otherwise break the XML of the request.
QString xmlEscaped(const QString& s) {
    return s.toHtmlEscaped();
}

// Slashes and @ stay as they are. Ampersands and angle brackets are percent-encoded with the rest,
// so the result can stand in an href element without XML escaping; "a b.ics" becomes "a%20b.ics".
QByteArray encodedPath(const QString& path) {
    return QUrl::toPercentEncoding(path, "/@");
}

// The path comes decoded, as pathOf returns it, so a percent sign in it is part of a name and gets
// encoded. Scheme, host and port stay those of base, while its query and fragment are dropped.
QUrl withPath(const QUrl& base, const QString& path) {
    QUrl u = base;
    u.setPath(path, QUrl::DecodedMode);
    u.setQuery(QString());
    u.setFragment(QString());
    return u;
}

// Brings an href to the one form used as the key of items and in the path sets. It may be a full
// URL or a path, encoded in the server's own way; resolved and decoded, "/cal/a%20b.ics" and
// "/cal/a b.ics" are the same key.
QString pathOf(const QUrl& base, const QString& href) {
    return base.resolved(QUrl(href)).path(QUrl::FullyDecoded);
}

bool success(const HttpReply& r) {
    return r.status >= 200 && r.status <= 299;
}

// The number is a position in mergeTask's row of take calls, 0 to 14, and is not checked here. A
// field added there needs its name at the same position, or conflicts are reported under the wrong
// names.
QString fieldName(int field) {
    static const char* const names[] = {"вид",
                                        "дата",
                                        "время",
                                        "интервал",
                                        "день недели",
                                        "сообщение",
                                        "программа",
                                        "правило повторения",
                                        "исключения",
                                        "напоминание",
                                        "звук",
                                        "пауза",
                                        "пробуждение",
                                        "важное",
                                        "повтор до отметки"};
    return QString::fromUtf8(names[field]);
}

// The event a resource holds has an alarm: one no other client would
// remind of is left alone.
bool hasAlarm(const QByteArray& data) {
    // The text may be a bare VEVENT or a calendar around it, of which the first VEVENT is looked
    // at. Text that does not parse counts as having no alarm. The tree belongs to root; event only
    // points into it.
    IcalComponentPtr root(icalparser_parse_string(data.constData()));
    if (!root) return false;
    icalcomponent* event =
        icalcomponent_isa(root.get()) == ICAL_VEVENT_COMPONENT
            ? root.get()
            : icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT);
    return event && icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT) != nullptr;
}

// Makes the file name of a new event from its UID, cut at 200 characters. "a/b" gives "a_b", so a
// slash in a UID adds no level to the path.
QString safeName(const QString& uid) {
    QString out;
    for (const QChar c : uid)
        out += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-') ||
                       c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('@')
                   ? c
                   : QLatin1Char('_');
    return out.left(200);
}

}  // namespace

// A three-way merge, field by field: it starts from the local values and takes the server's where
// they moved away from base. With a warning of 5 minutes in base, local 10 and server 5 keep 10;
// local 5 and server 15 give 15; local 10 and server 15 also give 15, and the field is named in
// conflicts. The same change on both sides is no conflict.
CalendarTask mergeTask(const CalendarTask& base, const CalendarTask& local,
                       const CalendarTask& server, QStringList& conflicts) {
    CalendarTask m = local;
    int field = 0;
    auto take = [&](auto CalendarTask::*member) {
        const auto& b = base.*member;
        const auto& l = local.*member;
        const auto& s = server.*member;
        if (!(s == b)) {
            if (!(l == b) && !(l == s)) conflicts << fieldName(field);
            m.*member = s;
        }
        // Counted for unchanged fields too, since the number is the field's position in the list
        // of names.
        ++field;
    };
    take(&CalendarTask::type);
    take(&CalendarTask::date);
    take(&CalendarTask::time);
    take(&CalendarTask::every);
    take(&CalendarTask::weekday);
    take(&CalendarTask::message);
    take(&CalendarTask::program);
    take(&CalendarTask::rule);
    take(&CalendarTask::exceptions);
    take(&CalendarTask::aheadMinutes);
    take(&CalendarTask::sound);
    take(&CalendarTask::paused);
    take(&CalendarTask::wake);
    take(&CalendarTask::important);
    take(&CalendarTask::untilDone);
    // Seen to on either side stays seen to: the later acknowledgement; a
    // snooze as the side that changed it has it.
    if (local.acknowledged < server.acknowledged) m.acknowledged = server.acknowledged;
    // When both sides changed the snooze, the server's is taken and no conflict is noted. An empty
    // value there counts as a change as well and ends the local snooze.
    if (!(server.snoozedUntil == base.snoozedUntil)) m.snoozedUntil = server.snoozedUntil;
    return m;
}

// An error in the result is not part of this text; the caller has to show it separately.
QString syncReport(const SyncResult& r) {
    QString text = QStringLiteral("Синхронизировано: изменено задач здесь %1, на сервере %2\n")
                       .arg(r.changedHere)
                       .arg(r.changedThere);
    for (const QString& c : r.conflicts)
        text += QStringLiteral("Конфликт, ") % c % QLatin1Char('\n');
    for (const QString& n : r.notes) text += QStringLiteral("Пропущено: ") % n % QLatin1Char('\n');
    return text;
}

QString addressRefusal(const QUrl& address) {
    // The user info is left out of the message because an address can carry a password.
    if (!address.isValid() || address.host().isEmpty())
        return QStringLiteral("адрес сервера не понят: %1")
            .arg(address.toString(QUrl::RemoveUserInfo));
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("https")) return {};
    if (scheme != QLatin1String("http"))
        return QStringLiteral("адрес сервера должен начинаться с https://");
    const QString host = address.host();
    const QHostAddress ip(host);
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
        (!ip.isNull() && ip.isLoopback()))
        return {};
    return QStringLiteral(
               "незащищённый адрес http:// допустим только для этого компьютера (127.0.0.1, "
               "localhost); для сервера %1 нужен https://")
        .arg(host);
}

// Status 0 stands for no HTTP answer, and the client's own error is passed on. Callers that need a
// 207 also come here with other 2xx codes, which end in the last line. The 412 text says "again"
// because onWritten gets here only after its one retry.
QString statusError(const HttpReply& r) {
    if (r.status == 0) return r.error;
    switch (r.status) {
        case 401:
            return QStringLiteral("сервер не принял имя пользователя или пароль (401)");
        case 403:
            return QStringLiteral("сервер запретил доступ к календарю (403)");
        case 404:
            return QStringLiteral("на сервере нет такого календаря (404)");
        case 412:
            return QStringLiteral("сервер снова отклонил изменение: событие менялось (412)");
        default:
            break;
    }
    if (r.status >= 500) return QStringLiteral("ошибка на сервере (HTTP %1)").arg(r.status);
    if (r.status >= 300 && r.status < 400)
        return QStringLiteral("сервер перенаправляет запрос (HTTP %1)").arg(r.status);
    return QStringLiteral("сервер ответил HTTP %1").arg(r.status);
}

// What one sync works on, and its steps as a chain of requests. start asks for the collection, and
// onCollection chooses between ending, writing only, syncReport and fullListing. fetchChanged
// loads the changed events, applyAndPush puts them into the file and plans the writes, and
// writeNext sends these one by one, with refetch for a write refused with 412. The chain ends in
// finish, which calls done. store and http are references and must outlive this object.
struct CalDavSync::State {
    const TaskStore& store;
    HttpClient& http;
    DateTime firstMinute;
    std::function<void(const SyncResult&)> done;
    std::function<void()> changedHere;
    SyncResult result;
    // Owned by this State alone. send keeps weak pointers to it, so a reply that comes after the
    // State is gone finds its pointer expired.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    SyncAccount account;
    QUrl calendar;
    QString calendarPath;
    // Token and ctag wait here until finish moves them into account. A sync that fails midway thus
    // leaves the old ones stored, and the next sync sees the same changes again.
    QString newToken;
    QString newCtag;
    // tasks, uids and acks are copies of what the file holds and go stale when a task is added or
    // removed; reload reads them again.
    Tasks tasks;
    QHash<std::int16_t, QString> uids;
    std::map<std::int16_t, Acknowledgement> acks;
    // An id above 0 ties an event to a task. An id of 0 marks an event that was looked at and left
    // alone, recorded so that its etag is known and it is not fetched again until it changes.
    std::map<QString, SyncItem> items;  // by href
    QSet<QString> changedPaths;
    QSet<QString> removedPaths;
    struct Fetched {
        QString path;
        QString etag;
        QByteArray data;
    };
    std::vector<Fetched> fetched;
    std::vector<QString> toFetch;
    std::size_t fetchAt = 0;
    struct Write {
        // New needs a free path on the server, while Change and Remove go against a version
        // already seen. refetch turns a New into a Change when the path is taken, and a Change
        // into a New when the event is gone.
        enum Kind { New, Change, Remove } kind;
        QString path;
        std::int16_t id = 0;
        QString uid;
        CalendarTask task;
        QString heldProgram;
        // Allows one refetch for each write, so a server that keeps answering 412 ends the sync
        // instead of holding it in a loop.
        bool retried = false;
        QByteArray body = {};  // what was sent
    };
    std::vector<Write> writes;
    std::size_t writeAt = 0;
    // Filled by applyFetched and emptied by addNewTasks, which passes the items on to changedItems
    // once their ids are known.
    std::vector<std::pair<ImportEntry, SyncItem>> newEvents;
    std::vector<SyncItem> changedItems;

    State(const TaskStore& s, HttpClient& h, DateTime m) : store(s), http(h), firstMinute(m) {}

    // Taken from firstMinute and not from the clock, so the reads and writes of one sync share a
    // day even when it runs past midnight.
    DateTime today() const { return firstMinute.datePart(); }

    // The handler checks the guard before it calls then, because the functions passed here capture
    // this and must not run once the State is destroyed.
    void send(HttpRequest request, std::function<void(const HttpReply&)> then) {
        ++result.requests;
        std::weak_ptr<bool> guard = alive;
        http.send(request, [guard, then = std::move(then)](HttpReply reply) {
            if (guard.expired()) return;
            then(reply);
        });
    }

    // Saves the outcome and calls done. After an error the old token and ctag are saved again
    // beside lastError; after a success the empty lastError clears the former one. A failure to
    // save turns a good result into a failed one but does not replace an earlier error.
    void finish(const QString& error) {
        result.ok = error.isEmpty();
        result.error = error;
        try {
            if (result.ok) {
                // A token read before our own writes would hide from the
                // next report an event written and since removed there: after
                // writing, the next sync lists the etags once more instead.
                account.syncToken = result.changedThere > 0 ? QString() : newToken;
                account.ctag = result.changedThere > 0 ? QString() : newCtag;
            }
            account.lastError = error;
            SyncStore(store).saveState(account);
        } catch (const AppError& e) {
            if (result.ok) {
                result.ok = false;
                result.error = e.description();
            }
        }
        // done is moved out, so finish may run only once in a sync: callers return right after it.
        auto d = std::move(done);
        d(result);
    }

    // Runs a step that touches the file; an error of the file ends the sync.
    template <typename F>
    bool guarded(F&& step) {
        // When this returns false, finish has already run and the caller must stop. Only AppError
        // is caught, and what the step changed before the error is not undone here.
        try {
            step();
            return true;
        } catch (const AppError& e) {
            finish(e.description());
            return false;
        }
    }

    // A task as it would read back from the server: the writer's event read
    // by the reader, so that both sides compare in one form.
    std::optional<CalendarTask> normalized(const CalendarTask& t, const QString& uid) const {
        // importPrograms must match readEvent. Otherwise the two sides would be read under
        // different rules, and a program could look changed at each sync.
        const WrittenCalendar w = writeCalendar({{1, uid, t}}, today(), 0);
        ReadOptions options;
        options.importPrograms = true;
        const CalendarFile f = readCalendar(w.text, options, today());
        if (f.entries.empty() || !f.entries.front().task) return std::nullopt;
        return f.entries.front().task;
    }

    // The pointer is borrowed from tasks, so it must not be used after a reload.
    clsTask* taskById(std::int16_t id) const {
        const int i = clsTasks::indexOfId(tasks, id);
        return i < 0 ? nullptr : tasks[static_cast<std::size_t>(i)].get();
    }

    // The task as it goes to the server: with its held program, and how far
    // its reminders were seen to here (a skipped firing: up to that firing).
    std::optional<CalendarTask> localOf(clsTask& task, const QString& heldProgram) const {
        CalendarTask t = calendarTaskOf(task);
        // The held program fills in only where the task has none of its own. Without it the local
        // value would lack a program that base has, and planWrites would send its removal to the
        // server.
        if (t.program.isEmpty() && !heldProgram.isEmpty()) t.program = heldProgram;
        if (const auto it = acks.find(task.ID); it != acks.end()) {
            t.acknowledged = it->second.upTo;
            t.snoozedUntil = it->second.snoozedUntil;
        }
        // An empty acknowledged compares less than any value, so a skip also counts for a task
        // never acknowledged. A later acknowledgement is not moved back.
        if (const std::optional<DateTime>& skip = task.OPTIONS().skippedFiring;
            skip && t.acknowledged < skip)
            t.acknowledged = skip;
        return normalized(t, uids.value(task.ID));
    }

    // What the server says of a task's reminders, kept here: the task's
    // reminder that comes back until marked done stops when it was marked
    // done (or its firing seen to) elsewhere since it fired, and waits for a
    // snooze made elsewhere. An acknowledgement later than this sync (a
    // skipped firing still to come) stops no reminder now; a minute's leeway
    // for the clocks of the machines.
    void applyAck(std::int16_t id, const CalendarTask& v, bool fromServer) {
        const auto it = acks.find(id);
        const Acknowledgement had = it == acks.end() ? Acknowledgement{} : it->second;
        Acknowledgement want{v.acknowledged, v.snoozedUntil};
        // upTo only moves forward: a stored 09:30 stays when v says 09:00. snoozedUntil is taken
        // as given, so an empty one clears the stored snooze.
        if (want.upTo < had.upTo) want.upTo = had.upTo;
        // An unchanged record costs no write and leaves the waiting reminders alone.
        if (want == had) return;
        AckStore(store).put(id, want);
        acks[id] = want;
        // onWritten passes false for a value that came from here: the record is stored, and the
        // waiting reminders stay as they are.
        if (!fromServer) return;
        UntilDoneStore returns(store);
        std::vector<std::int64_t> over;
        std::vector<RepeatingReminder> later;
        const DateTime now = DateTime::fromSeconds(firstMinute.seconds() + 60);
        for (RepeatingReminder r : returns.readAll()) {
            if (r.taskId != id) continue;
            // The firing is counted back from the end of the reminder, one day later: one that
            // ends tomorrow at 09:00 fired today at 09:00.
            const DateTime fired = DateTime::fromSeconds(r.ends.seconds() - SecondsPerDay);
            // The snooze is tested first, so a reminder both acknowledged and snoozed waits
            // instead of ending. For a firing at 09:00 and a snooze until 09:10:30, next becomes
            // 09:10:00; a next already later than that is kept. A snooze from before the firing
            // does not concern it.
            if (want.snoozedUntil && *want.snoozedUntil > fired) {
                const DateTime due = want.snoozedUntil->minuteStart();
                if (r.next < due) {
                    r.next = due;
                    later.push_back(r);
                }
            } else if (want.upTo && fired <= *want.upTo && *want.upTo <= now) {
                over.push_back(r.id);
            }
        }
        if (!over.empty()) returns.remove(over);
        if (!later.empty()) returns.setNext(later);
    }

    void loadLocal() {
        tasks = readTasks(store);
        uids = taskUids(store, tasks);
        acks = AckStore(store).readAll();
        items.clear();
        for (SyncItem& i : SyncStore(store).items()) items.emplace(i.href, std::move(i));
    }

    // Tells whether a task is gone, differs from its base or has no event yet, which lets
    // onCollection end early. It compares through localOf as planWrites does, and the two must
    // stay in step: a change missed here would wait until the server's token moves.
    bool localPending() const {
        QSet<std::int16_t> synced;
        for (const auto& [href, item] : items) {
            if (item.id <= 0) continue;
            synced.insert(item.id);
            clsTask* t = taskById(item.id);
            if (!t) return true;
            if (localOf(*t, item.heldProgram) != item.base) return true;
        }
        for (const auto& t : tasks)
            if (!synced.contains(t->ID)) return true;
        return false;
    }

    // 1. The collection.
    void start() {
        // Checked once, before the first request, since the later ones are built from the same
        // address.
        if (const QString why = addressRefusal(calendar); !why.isEmpty()) return finish(why);
        send({"PROPFIND", calendar, {{"Depth", "0"}}, PropfindCollection},
             [this](const HttpReply& r) { onCollection(r); });
    }

    void onCollection(const HttpReply& r) {
        if (r.status != 207) return finish(statusError(r));
        const Multistatus m = readMultistatus(r.body);
        if (!m.error.isEmpty()) return finish(m.error);
        const DavResponse* c = nullptr;
        for (const DavResponse& d : m.responses)
            if (pathOf(calendar, d.href) == calendarPath) c = &d;
        // A server may name the collection by another href than the one asked for; a response that
        // stands alone is taken as the collection.
        if (!c && m.responses.size() == 1) c = &m.responses.front();
        if (!c || !c->isCalendar) return finish(QStringLiteral("по этому адресу нет календаря"));
        newToken = c->syncToken;
        newCtag = c->ctag;
        bool pending = false;
        if (!guarded([&] {
                loadLocal();
                pending = localPending();
            }))
            return;
        // The sync token decides when the server gives one, the ctag only when it does not. With
        // neither, the server counts as changed.
        const bool same = !newToken.isEmpty() ? newToken == account.syncToken
                                              : !newCtag.isEmpty() && newCtag == account.ctag;
        // Without records the events have to be listed even if the token matches. Otherwise an
        // unchanged server needs no fetch: the sync ends after one request or goes straight to the
        // writes.
        if (same && !items.empty()) {
            if (!pending) return finish({});
            return applyAndPush();
        }
        // A report needs a token from an earlier sync. finish stores an empty one after writes, so
        // the sync that follows goes to fullListing.
        if (!account.syncToken.isEmpty() && !newToken.isEmpty() && !items.empty())
            return syncReport();
        fullListing();
    }

    // 2. What changed there.
    void syncReport() {
        const QByteArray body =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><d:sync-collection xmlns:d=\"DAV:\">"
            "<d:sync-token>" +
            xmlEscaped(account.syncToken).toUtf8() +
            "</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop>"
            "</d:sync-collection>";
        send({"REPORT", calendar, {{"Depth", "0"}}, body}, [this](const HttpReply& r) {
            // A token the server no longer knows (valid-sync-token): all again.
            if (r.status == 400 || r.status == 403 || r.status == 409 || r.status == 412)
                return fullListing();
            if (r.status != 207) return finish(statusError(r));
            const Multistatus m = readMultistatus(r.body);
            if (!m.error.isEmpty()) return finish(m.error);
            for (const DavResponse& d : m.responses) {
                const QString path = pathOf(calendar, d.href);
                if (path == calendarPath || path.endsWith(QLatin1Char('/'))) continue;
                if (d.status == 404) {
                    // A 404 in this report marks a member that is gone. One without a record here
                    // was never synced and needs nothing.
                    if (items.count(path)) removedPaths.insert(path);
                    continue;
                }
                // An equal etag means the record already has this version. An empty one cannot be
                // compared, so the event is fetched.
                const auto it = items.find(path);
                if (it == items.end() || d.etag.isEmpty() || it->second.etag != d.etag)
                    changedPaths.insert(path);
            }
            fetchChanged();
        });
    }

    // Every event's etag through a calendar-query (which servers answer far
    // faster than a PROPFIND of the collection's members); on the first sync,
    // with the events themselves, so that no multiget follows.
    void fullListing() {
        // Without records each event is needed anyway, so the listing brings the data along; with
        // records the etags are enough to pick the few to fetch.
        const bool withData = items.empty();
        const QByteArray body =
            QByteArray(
                "<?xml version=\"1.0\" encoding=\"utf-8\"?><c:calendar-query "
                "xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:prop>"
                "<d:getetag/>") +
            (withData ? "<c:calendar-data/>" : "") +
            "</d:prop><c:filter><c:comp-filter name=\"VCALENDAR\"/></c:filter>"
            "</c:calendar-query>";
        send({"REPORT", calendar, {{"Depth", "1"}}, body}, [this, withData](const HttpReply& r) {
            if (r.status != 207) return finish(statusError(r));
            const Multistatus m = readMultistatus(r.body);
            if (!m.error.isEmpty()) return finish(m.error);
            QSet<QString> present;
            for (const DavResponse& d : m.responses) {
                const QString path = pathOf(calendar, d.href);
                if (path == calendarPath || d.isCollection || path.endsWith(QLatin1Char('/')))
                    continue;
                present.insert(path);
                // A server may leave the data out; such an event goes on to the etag comparison
                // and is fetched by a multiget after all.
                if (withData && !d.calendarData.isEmpty()) {
                    fetched.push_back({path, d.etag, d.calendarData});
                    continue;
                }
                const auto it = items.find(path);
                if (it == items.end() || d.etag.isEmpty() || it->second.etag != d.etag)
                    changedPaths.insert(path);
            }
            // The listing is complete, so a record whose path is not in it belongs to an event
            // removed there. Failed and unreadable answers have to return above: taken for a
            // listing, they would look like the removal of all events.
            for (const auto& [href, item] : items)
                if (!present.contains(href)) removedPaths.insert(href);
            fetchChanged();
        });
    }

    void fetchChanged() {
        toFetch.assign(changedPaths.begin(), changedPaths.end());
        // A QSet has no fixed order; sorting gives the same batches for the same paths.
        std::sort(toFetch.begin(), toFetch.end());
        fetchAt = 0;
        fetchNext();
    }

    // Each reply calls this again until toFetch is used up: 450 paths make requests for 200, 200
    // and 50. Nothing goes into the file before the last batch is in, so an error on the way
    // leaves the tasks untouched.
    void fetchNext() {
        if (fetchAt >= toFetch.size()) return applyAndPush();
        QByteArray body =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><c:calendar-multiget xmlns:d=\"DAV:\" "
            "xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:prop><d:getetag/><c:calendar-data/>"
            "</d:prop>";
        const std::size_t end = std::min(toFetch.size(), fetchAt + MultigetBatch);
        for (std::size_t i = fetchAt; i < end; ++i)
            body += "<d:href>" + encodedPath(toFetch[i]) + "</d:href>";
        body += "</c:calendar-multiget>";
        fetchAt = end;
        send({"REPORT", calendar, {{"Depth", "1"}}, body}, [this](const HttpReply& r) {
            if (r.status != 207) return finish(statusError(r));
            const Multistatus m = readMultistatus(r.body);
            if (!m.error.isEmpty()) return finish(m.error);
            for (const DavResponse& d : m.responses) {
                const QString path = pathOf(calendar, d.href);
                // The event went away since the listing, or came without data. Its record, if
                // there is one, stays as it was.
                if (d.status == 404 || d.calendarData.isEmpty()) continue;
                fetched.push_back({path, d.etag, d.calendarData});
            }
            fetchNext();
        });
    }

    // 3. Into the file.
    void applyAndPush() {
        const int before = result.changedHere;
        // The order matters. applyFetched fills newEvents, addNewTasks gives their items ids, and
        // only then are the records stored. planWrites comes last and compares the file as it now
        // stands with the new bases, so a value just received is not sent back.
        if (!guarded([&] {
                for (const Fetched& f : fetched) applyFetched(f);
                addNewTasks();
                SyncStore(store).putItems(changedItems);
                changedItems.clear();
                for (const QString& path : removedPaths) applyRemoved(path);
                planWrites();
            }))
            return;
        // Told before the writes go out, so the caller hears of the changed tasks even when a
        // later write fails.
        if (result.changedHere > before && changedHere) changedHere();
        writeAt = 0;
        writeNext();
    }

    // Returns nothing, with the reason in why, when the text cannot be read or holds no event. An
    // entry may still come without a task, with its reason in notImported, so callers check both.
    // Of several entries the first is used.
    std::optional<ImportEntry> readEvent(const QByteArray& data, QString& why) const {
        ReadOptions options;
        options.importPrograms = true;
        const CalendarFile f = readCalendar(data, options, today());
        if (!f.error.isEmpty()) {
            why = f.error;
            return std::nullopt;
        }
        if (f.entries.empty()) {
            why = QStringLiteral("в нём нет события");
            return std::nullopt;
        }
        return f.entries.front();
    }

    // The conflict is kept twice: as a line for the report, and as the id with its field names for
    // a caller that needs them apart.
    void noteConflict(std::int16_t id, const QStringList& fields) {
        const QString kept = fields.join(QStringLiteral(", "));
        result.conflicts << QStringLiteral("задача %1: оставлено с сервера — %2").arg(id).arg(kept);
        result.conflicted.push_back({id, kept});
    }

    // Without a title the last part of the path takes its place: for /cal/a.ics both spots show
    // a.ics.
    void note(const QString& path, const QString& title, const QString& why) {
        result.notes << QStringLiteral("«%1» (%2): %3")
                            .arg(title.isEmpty() ? path.section(QLatin1Char('/'), -1) : title,
                                 path.section(QLatin1Char('/'), -1), why);
    }

    // Writes the merged values into the task; a program that came from the
    // server stays held.
    void writeTask(clsTask& task, const CalendarTask& values, SyncItem& item) {
        CalendarTask v = values;
        // The reminders' state lives in its own store. Once applied it is cleared from v, so that
        // it neither counts as a difference below nor reaches fillFromCalendar.
        applyAck(task.ID, v, true);
        v.acknowledged.reset();
        v.snoozedUntil.reset();
        const QString allowed = task.RUNA_();
        const QString heldBefore = item.heldProgram;
        // A program equal to the task's own needs no holding. Any other is put aside in item: with
        // a.exe in the task and b.exe from the server, b.exe is held and v goes on without a
        // program.
        if (v.program != allowed) {
            item.heldProgram = v.program;
            v.program.clear();
        } else {
            item.heldProgram.clear();
        }
        if (calendarTaskOf(task) == v) {
            // Another program held is a change of the file too: a running
            // program reads its tasks again and shows the one now held.
            if (item.heldProgram != heldBefore) ++result.changedHere;
            return;
        }
        // A task's rule is replaced whole, and its options with it.
        if (v.rule.isEmpty() && task.hasRule()) task.setRule(QString(), QString());
        // The calendar carries the warning, the sound and the pause; the
        // task's other choices (a skipped firing, ...) are this machine's.
        TaskOptions kept = task.OPTIONS();
        fillFromCalendar(v, task);
        kept.aheadMinutes = task.OPTIONS().aheadMinutes;
        kept.sound = task.OPTIONS().sound;
        kept.paused = task.OPTIONS().paused;
        kept.wake = task.OPTIONS().wake;
        task.OPTIONS(kept);
        store.update(task);
        ++result.changedHere;
    }

    std::optional<std::int16_t> addTask(const ImportEntry& entry, SyncItem& item) {
        // entry.task must be set. The program is taken out of the copy only, so the caller's entry
        // can still serve as base. The new task is not in tasks until the next reload.
        ImportEntry e = entry;
        item.heldProgram = e.task->program;
        e.task->program.clear();
        const std::vector<ImportOutcome> o = addImportedTasks(store, {e}, firstMinute);
        if (o.empty() || !o.front().id) {
            note(item.href, entry.title,
                 QStringLiteral("не стало задачей: ") %
                     (o.empty() ? QStringLiteral("?") : o.front().notImported));
            return std::nullopt;
        }
        ++result.changedHere;
        applyAck(*o.front().id, *e.task, true);
        return o.front().id;
    }

    // Brings one event of the server into the file. Depending on its record it is merged into its
    // task, made a task again, passed over for want of an alarm, or left in newEvents for
    // addNewTasks. Text that cannot be read is noted and changes neither task nor record.
    void applyFetched(const Fetched& f) {
        SyncItem item;
        if (const auto it = items.find(f.path); it != items.end()) item = it->second;
        item.href = f.path;
        QString why;
        const std::optional<ImportEntry> entry = readEvent(f.data, why);
        if (!entry) {
            note(f.path, {}, QStringLiteral("не прочитано: ") % why);
            return;
        }
        item.uid = entry->uid;
        item.etag = f.etag;
        item.serverText = f.data;
        if (!entry->task) {
            // An event of ours that this version of the reader cannot take:
            // the task stays as it is.
            if (item.id <= 0) note(f.path, entry->title, entry->notImported);
            // Recorded under id 0 with its etag, so the event is not fetched again until it
            // changes. An event already tied to a task keeps its id and its old base.
            if (item.id <= 0) {
                item.id = 0;
                item.base.reset();
                item.serverText.clear();
            }
            items[f.path] = item;
            changedItems.push_back(item);
            return;
        }
        const CalendarTask server = *entry->task;
        if (item.id <= 0) {
            // Not synced before: a task of this folder under the same UID
            // (set up again), else a new one.
            for (const auto& [id, uid] : uids.asKeyValueRange())
                if (uid == entry->uid && taskById(id)) item.id = id;
        }
        clsTask* task = item.id > 0 ? taskById(item.id) : nullptr;
        if (task) {
            const std::optional<CalendarTask> local = localOf(*task, item.heldProgram);
            // Without a base, as for a task just matched by UID, the local value stands in. No
            // field then counts as changed here, and the server's values win without a conflict.
            const CalendarTask base = item.base.value_or(local.value_or(server));
            QStringList fields;
            const CalendarTask merged = mergeTask(base, local.value_or(server), server, fields);
            if (!fields.isEmpty()) noteConflict(task->ID, fields);
            writeTask(*task, merged, item);
            // The server's value and not the merged one: what changed only here still differs from
            // base, and planWrites sends it. With base 5, local 10 and server 5 the task keeps 10,
            // base stays 5, and 10 goes out.
            item.base = server;
        } else if (item.id > 0) {
            // Removed here, changed there: the change wins.
            const std::optional<std::int16_t> id = addTask(*entry, item);
            item.id = id.value_or(0);
            item.base = id ? std::optional<CalendarTask>(server) : std::nullopt;
            // The events still to come in this pass look up tasks and UIDs in these copies, so the
            // new task has to be in them.
            if (id) reload();
        } else if (!hasAlarm(f.data)) {
            // Left alone but recorded; planWrites passes over id 0, so the event is not written
            // to.
            item.id = 0;
            item.base.reset();
            item.serverText.clear();
        } else {
            // New: added with the others in one transaction.
            newEvents.push_back({*entry, item});
            return;
        }
        items[f.path] = item;
        changedItems.push_back(item);
    }

    // The new events with an alarm become tasks as an import makes them, all
    // at once; a program is held, never put in the task.
    void addNewTasks() {
        if (newEvents.empty()) return;
        std::vector<ImportEntry> entries;
        entries.reserve(newEvents.size());
        for (auto& [entry, item] : newEvents) {
            // The item and entry.task keep the program, and only the copy for the import loses it.
            // Held program and base then agree, and planWrites does not take the new task for a
            // changed one.
            item.heldProgram = entry.task->program;
            entries.push_back(entry);
            entries.back().task->program.clear();
        }
        const std::vector<ImportOutcome> o = addImportedTasks(store, entries, firstMinute);
        // Outcomes belong to events by position, o[i] to newEvents[i]. An event beyond the end of
        // the list counts as not imported.
        for (std::size_t i = 0; i < newEvents.size(); ++i) {
            auto& [entry, item] = newEvents[i];
            if (i < o.size() && o[i].id) {
                item.id = *o[i].id;
                item.base = entry.task;
                applyAck(item.id, *entry.task, true);
                ++result.changedHere;
            } else {
                item.id = 0;
                item.base.reset();
                item.heldProgram.clear();
                note(item.href, entry.title,
                     QStringLiteral("не стало задачей: ") %
                         (i < o.size() ? o[i].notImported : QStringLiteral("?")));
            }
            items[item.href] = item;
            changedItems.push_back(item);
        }
        newEvents.clear();
        reload();
    }

    // items is not read again: it may hold records that are not stored yet.
    void reload() {
        tasks = readTasks(store);
        uids = taskUids(store, tasks);
        acks = AckStore(store).readAll();
    }

    // The event is gone on the server. An unchanged task goes with it, while a change made here
    // beats the removal. A record without a task, left alone or removed on both sides, is simply
    // deleted.
    void applyRemoved(const QString& path) {
        const auto it = items.find(path);
        if (it == items.end()) return;
        SyncItem item = it->second;
        clsTask* task = item.id > 0 ? taskById(item.id) : nullptr;
        if (task && localOf(*task, item.heldProgram) != item.base) {
            // Changed here since: it goes back to the server as new.
            item.etag.clear();
            // With etag and base both empty planWrites chooses New, and the event goes to its old
            // path again.
            item.base.reset();
            items[path] = item;
            SyncStore(store).putItem(item);
            return;
        }
        if (task && store.remove(task->ID)) ++result.changedHere;
        items.erase(path);
        SyncStore(store).removeItem(path);
    }

    // Lists what differs from the server, first for the recorded events and then for tasks without
    // one. writes is filled here and does not grow during the requests, so writeAt and the
    // references into it stay valid.
    void planWrites() {
        reload();
        QSet<std::int16_t> synced;
        for (const auto& [href, item] : items) {
            if (item.id <= 0) continue;
            synced.insert(item.id);
            clsTask* t = taskById(item.id);
            if (!t) {
                // A removal is planned only when there is an etag to send with it, so it cannot
                // hit a version that was never seen.
                if (!item.etag.isEmpty())
                    writes.push_back({Write::Remove, href, item.id, item.uid, {}, {}});
                continue;
            }
            const std::optional<CalendarTask> local = localOf(*t, item.heldProgram);
            if (!local || local == item.base) continue;
            // New is chosen only when etag and base are both gone, as applyRemoved leaves them. A
            // base without an etag, from a server that sent none, stays a Change: its
            // If-None-Match brings a 412, and refetch then gets the etag.
            writes.push_back({item.etag.isEmpty() && !item.base ? Write::New : Write::Change, href,
                              item.id, uids.value(t->ID), *local, item.heldProgram});
        }
        for (const auto& t : tasks) {
            // A task without a record gets a path from its UID below calendarPath, which run has
            // ended with a slash.
            if (synced.contains(t->ID)) continue;
            const QString uid = uids.value(t->ID);
            const std::optional<CalendarTask> local = localOf(*t, {});
            if (!local) continue;
            writes.push_back({Write::New,
                              calendarPath + safeName(uid) + QStringLiteral(".ics"),
                              t->ID,
                              uid,
                              *local,
                              {}});
        }
    }

    // 4. Out to the server, one write at a time.
    void writeNext() {
        if (writeAt >= writes.size()) return finish({});
        Write& w = writes[writeAt];
        const auto it = items.find(w.path);
        // Looked up at each sending and not kept in the Write, because refetch puts the new etag
        // into items before it calls writeNext again.
        const QString etag = it == items.end() ? QString() : it->second.etag;
        HttpRequest request;
        request.url = withPath(calendar, w.path);
        if (w.kind == Write::Remove) {
            request.verb = "DELETE";
            if (!etag.isEmpty())
                request.headers.append({QByteArray("If-Match"), QByteArray(etag.toUtf8())});
        } else {
            request.verb = "PUT";
            request.headers.append(
                {QByteArray("Content-Type"), QByteArray("text/calendar; charset=utf-8")});
            // If-None-Match with * lets the PUT create an event but not replace one; If-Match lets
            // it replace only the version last seen. An event that changed in between gives a 412
            // instead of being overwritten, and onWritten goes to refetch.
            if (w.kind == Write::New || etag.isEmpty())
                request.headers.append({QByteArray("If-None-Match"), QByteArray("*")});
            else
                request.headers.append({QByteArray("If-Match"), QByteArray(etag.toUtf8())});
            request.body = writeCalendar({{w.id, w.uid, w.task}}, today(), std::time(nullptr)).text;
            // An event the server has: Velmora's values put into it, the rest
            // as it was there.
            if (w.kind == Write::Change && it != items.end() && !it->second.serverText.isEmpty()) {
                const QByteArray patched =
                    patchedEvent(it->second.serverText, request.body, w.task, today());
                // When patchedEvent returns nothing, the writer's whole event is sent.
                if (!patched.isEmpty()) request.body = patched;
            }
            // Becomes serverText once the server accepts it, so the next change can be patched
            // into it without fetching the event.
            w.body = request.body;
        }
        send(request, [this](const HttpReply& r) { onWritten(r); });
    }

    void onWritten(const HttpReply& r) {
        Write& w = writes[writeAt];
        if (r.status == 412 && !w.retried) {
            w.retried = true;
            return refetch();
        }
        // A DELETE has reached its aim when nothing is there, so 404 and 410 count as done. For a
        // PUT they are errors.
        if (w.kind == Write::Remove && (r.status == 404 || r.status == 410)) {
            // Already gone there.
        } else if (!success(r)) {
            // The remaining writes are given up. Those already accepted have their records stored,
            // so the next sync plans only what is left.
            return finish(statusError(r));
        }
        if (!guarded([&] {
                if (w.kind == Write::Remove) {
                    items.erase(w.path);
                    SyncStore(store).removeItem(w.path);
                } else {
                    SyncItem item;
                    if (const auto it = items.find(w.path); it != items.end()) item = it->second;
                    item.href = w.path;
                    item.id = w.id;
                    item.uid = w.uid;
                    // A server may answer a PUT without an ETag. The stored one is then empty, and
                    // the event is fetched again when a later listing names it.
                    item.etag = QString::fromUtf8(r.header("etag"));
                    // What was sent is now the server's value too, so the task no longer differs
                    // from its base.
                    item.base = w.task;
                    item.serverText = w.body;
                    items[w.path] = item;
                    SyncStore(store).putItem(item);
                    // Sent: what it says of the reminders stays so here too.
                    applyAck(w.id, w.task, false);
                }
            }))
            return;
        ++result.changedThere;
        ++writeAt;
        writeNext();
    }

    // The server's event changed since it was read: read it again, merge
    // and write the result once more.
    void refetch() {
        Write& w = writes[writeAt];
        send({"GET", withPath(calendar, w.path), {}, {}}, [this](const HttpReply& r) {
            // writeAt does not move while the request is under way, so this is the write that was
            // refused.
            Write& w = writes[writeAt];
            if (r.status == 404 && w.kind != Write::New) {
                // Removed there meanwhile: a change goes back as new, a removal is done.
                if (!guarded([&] {
                        // Without an etag the next PUT goes out with If-None-Match, as a path that
                        // has become free needs.
                        if (const auto it = items.find(w.path); it != items.end())
                            it->second.etag.clear();
                    }))
                    return;
                if (w.kind == Write::Remove) {
                    items.erase(w.path);
                    if (!guarded([&] { SyncStore(store).removeItem(w.path); })) return;
                    ++writeAt;
                    return writeNext();
                }
                // retried stays set, so a 412 to this PUT ends the sync.
                w.kind = Write::New;
                return writeNext();
            }
            if (!success(r)) return finish(statusError(r));
            QString why;
            const std::optional<ImportEntry> entry = readEvent(r.body, why);
            // There is an event, but its values cannot be merged. The sync ends here, since
            // writing over it would lose what it holds.
            if (!entry || !entry->task)
                return finish(QStringLiteral("событие на сервере не прочитано: ") %
                              (entry ? entry->notImported : why));
            const QString etag = QString::fromUtf8(r.header("etag"));
            // Without an ETag the second write could not be tied to the version just read.
            if (etag.isEmpty())
                return finish(QStringLiteral("сервер не дал метку версии (ETag) события"));
            const CalendarTask server = *entry->task;
            SyncItem item;
            if (const auto it = items.find(w.path); it != items.end()) item = it->second;
            item.href = w.path;
            item.uid = entry->uid;
            item.etag = etag;
            item.serverText = r.body;
            if (w.kind == Write::Remove) {
                // A change beats a removal: the task comes back here.
                if (!guarded([&] {
                        // item already has the new etag and text, so the restored task starts out
                        // in step with the event on the server.
                        const std::optional<std::int16_t> id = addTask(*entry, item);
                        item.id = id.value_or(0);
                        item.base = server;
                        items[w.path] = item;
                        SyncStore(store).putItem(item);
                    }))
                    return;
                ++writeAt;
                return writeNext();
            }
            // Without a base, as when a New write meets an event at its path, the server's value
            // stands in: no field counts as changed there, and the values from here win.
            // applyFetched does the opposite and lets the local value stand in.
            const CalendarTask base = item.base.value_or(server);
            QStringList fields;
            const CalendarTask merged = mergeTask(base, w.task, server, fields);
            if (!fields.isEmpty()) noteConflict(w.id, fields);
            if (!guarded([&] {
                    // The server's share of the merge goes into the file before the second write,
                    // so it is kept even when that write fails.
                    if (clsTask* task = taskById(w.id)) writeTask(*task, merged, item);
                    item.base = server;
                    items[w.path] = item;
                    SyncStore(store).putItem(item);
                }))
                return;
            // The change from here is already there or gave way to the server's, so nothing is
            // sent and the write is not counted.
            if (merged == server) {
                ++writeAt;
                return writeNext();
            }
            // Set for a former New as well: the event exists, so the PUT goes out with its etag
            // and is patched into the text just read.
            w.kind = Write::Change;
            w.task = merged;
            writeNext();
        });
    }
};

CalDavSync::CalDavSync(const TaskStore& store, HttpClient& http, DateTime firstMinute)
    : s_(std::make_unique<State>(store, http, firstMinute)) {}

// Defined here because unique_ptr needs the complete State to delete it. Destroying the object
// during a sync drops the reply under way, and done is not called for it.
CalDavSync::~CalDavSync() = default;

// Set it before run. It is called when the server's changes have altered tasks in the file, and
// skipped when they altered none.
void CalDavSync::setChangedHere(std::function<void()> changedHere) {
    s_->changedHere = std::move(changedHere);
}

// An unreadable file or a missing account is reported through done before run returns, with no
// request sent and no state saved, so done must be ready for a call from inside run. Later
// outcomes come through finish.
void CalDavSync::run(std::function<void(const SyncResult&)> done) {
    s_->done = std::move(done);
    s_->result = {};
    std::optional<SyncAccount> account;
    try {
        account = SyncStore(s_->store).account();
    } catch (const AppError& e) {
        s_->result.error = e.description();
        s_->done(s_->result);
        return;
    }
    if (!account || account->calendar.isEmpty()) {
        s_->result.error = QStringLiteral("синхронизация не настроена (velmora --sync-setup)");
        s_->done(s_->result);
        return;
    }
    s_->account = *account;
    s_->calendar = QUrl(account->calendar);
    s_->calendarPath = s_->calendar.path(QUrl::FullyDecoded);
    // New paths are made by appending to this one, and pathOf results are compared with it.
    // "/dav/work" becomes "/dav/work/"; without the slash a new event would land beside the
    // collection as "/dav/worka.ics".
    if (!s_->calendarPath.endsWith(QLatin1Char('/'))) s_->calendarPath += QLatin1Char('/');
    // Built anew from the decoded path, which also removes a query or fragment from the stored
    // address.
    s_->calendar = withPath(s_->calendar, s_->calendarPath);
    s_->start();
}

// Discovery.

namespace {

// One body serves all steps of the discovery; each step picks the properties it needs from the
// answer.
const QByteArray PropfindDiscovery =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:prop>"
    "<d:resourcetype/><d:displayname/><d:current-user-principal/><c:calendar-home-set/>"
    "<c:supported-calendar-component-set/></d:prop></d:propfind>";

// Finds the user's calendars from one address: the address itself if it is a calendar, else the
// calendar home it names, else the home its principal names, else the same search from the
// well-known address. It must be owned by a shared_ptr, since propfind calls shared_from_this.
struct DiscoveryRun : std::enable_shared_from_this<DiscoveryRun> {
    HttpClient& http;
    QUrl address;
    std::function<void(const Discovery&)> done;
    Discovery result;

    DiscoveryRun(HttpClient& h, QUrl a, std::function<void(const Discovery&)> d)
        : http(h), address(std::move(a)), done(std::move(d)) {}

    void fail(const QString& why) {
        result.error = why;
        done(result);
    }

    void propfind(const QUrl& url, const QByteArray& depth,
                  std::function<void(const QUrl&, const Multistatus&)> then) {
        // self keeps the run alive until the reply. The functions passed as then can capture plain
        // this, because they are called while self is held. url goes along since the hrefs in the
        // answer are resolved against it.
        auto self = shared_from_this();
        http.send({"PROPFIND", url, {{"Depth", depth}}, PropfindDiscovery},
                  [self, url, then = std::move(then)](HttpReply r) {
                      if (r.status != 207) return self->fail(statusError(r));
                      const Multistatus m = readMultistatus(r.body);
                      if (!m.error.isEmpty()) return self->fail(m.error);
                      then(url, m);
                  });
    }

    void start() {
        propfind(address, "0", [this](const QUrl& url, const Multistatus& m) {
            for (const DavResponse& d : m.responses) {
                // A calendar at the address is the whole answer, and home stays unset.
                if (d.isCalendar) {
                    result.calendars.push_back({url, d.displayName});
                    return done(result);
                }
            }
            for (const DavResponse& d : m.responses) {
                // The home is one request nearer to the calendars than the principal, so it is
                // tried first.
                if (!d.home.isEmpty()) return home(url.resolved(QUrl(d.home)));
                if (!d.principal.isEmpty()) return principal(url.resolved(QUrl(d.principal)));
            }
            wellKnown();
        });
    }

    void wellKnown() {
        QUrl known = address;
        known.setPath(QStringLiteral("/.well-known/caldav"));
        // The address was the well-known one itself and has just been asked, so asking again would
        // bring nothing new.
        if (known.path() == address.path())
            return fail(QStringLiteral("на сервере не найден календарь пользователя"));
        propfind(known, "0", [this](const QUrl& url, const Multistatus& m) {
            for (const DavResponse& d : m.responses) {
                if (!d.home.isEmpty()) return home(url.resolved(QUrl(d.home)));
                if (!d.principal.isEmpty()) return principal(url.resolved(QUrl(d.principal)));
            }
            fail(
                QStringLiteral("сервер не назвал календари пользователя (current-user-principal)"));
        });
    }

    void principal(const QUrl& url) {
        propfind(url, "0", [this](const QUrl& at, const Multistatus& m) {
            for (const DavResponse& d : m.responses)
                if (!d.home.isEmpty()) return home(at.resolved(QUrl(d.home)));
            fail(QStringLiteral("сервер не назвал папку календарей (calendar-home-set)"));
        });
    }

    // Depth 1 brings the members of the home, of which only calendars that take events are
    // offered. An empty list is not an error: done still gets the home.
    void home(const QUrl& url) {
        result.home = url;
        propfind(url, "1", [this](const QUrl& at, const Multistatus& m) {
            for (const DavResponse& d : m.responses)
                if (d.isCalendar && d.takesEvents)
                    result.calendars.push_back({at.resolved(QUrl(d.href)), d.displayName});
            done(result);
        });
    }
};

}  // namespace

// A refused address is reported through done before this returns, with no request sent. Otherwise
// the reply handler alone keeps the run alive once this function has ended.
void discoverCalendars(HttpClient& http, const QUrl& address,
                       std::function<void(const Discovery&)> done) {
    if (const QString why = addressRefusal(address); !why.isEmpty()) {
        Discovery d;
        d.error = why;
        done(d);
        return;
    }
    std::make_shared<DiscoveryRun>(http, address, std::move(done))->start();
}

// done gets either the calendar's URL with an empty error or an empty URL with the reason. A home
// of "/dav/home" gives "/dav/home/velmora/". The calendar is declared for VEVENT only.
void makeCalendar(HttpClient& http, const QUrl& home,
                  std::function<void(const QUrl&, const QString&)> done) {
    QString path = home.path(QUrl::FullyDecoded);
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    const QUrl url = withPath(home, path + QStringLiteral("velmora/"));
    const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<c:mkcalendar xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:set><d:prop>"
        "<d:displayname>Velmora</d:displayname><c:supported-calendar-component-set>"
        "<c:comp name=\"VEVENT\"/></c:supported-calendar-component-set></d:prop></d:set>"
        "</c:mkcalendar>";
    // url and done are held by value because the reply may come after this function has returned.
    http.send({"MKCALENDAR", url, {}, body}, [url, done = std::move(done)](HttpReply r) {
        // 405: there is one at that address already, which is taken.
        if (success(r) || r.status == 405) return done(url, {});
        done({}, statusError(r));
    });
}

}  // namespace velmora
