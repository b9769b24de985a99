// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/datetime.h"
#include "sync/caldavsync.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class QtHttpClient;
class TaskStore;

// The running program's syncs: every five minutes, a few seconds after a
// change made here, and when the command line asks; never two at once (a
// request while one runs is served by the next, started when it ends).
// After a failure the next try waits longer each time, from half a minute
// up to fifteen minutes, until one goes through. Everything runs in the
// event loop: the minute check never waits for the network.
class SyncService : public QObject {
    Q_OBJECT
  public:
    static constexpr int PeriodMs = 5 * 60 * 1000;
    static constexpr int AfterChangeMs = 3000;
    static constexpr int FirstRetryMs = 30 * 1000;
    static constexpr int MaxRetryMs = 15 * 60 * 1000;

    // folder: the task folder (its keyring entry); firstMinute: the first
    // minute the program still checks; changedHere: runs after a sync that
    // changed the task file, for the program to read its tasks again.
    SyncService(const TaskStore& store, QString folder, std::function<DateTime()> firstMinute,
                std::function<void()> changedHere, QObject* parent = nullptr);
    ~SyncService() override;

    // Starts the timer; the first sync follows shortly when one is set up.
    void start();
    // A sync for the asker: the number of the sync whose result answers it
    // (result), or nothing when none is set up.
    std::optional<int> request();
    // The result of that sync once it ended.
    std::optional<SyncResult> result(int ticket) const;
    // The result of the last sync that ended in this run, if any.
    std::optional<SyncResult> lastResult() const;
    // A change made here: a sync follows in a few seconds.
    void localChange();
    // Told of each sync as it ends, with the reason the one before it failed
    // (empty when it went through): the journal's notes (syncjournal.h).
    std::function<void(const QString& previousError, const SyncResult& result)> toJournal;
    bool running() const { return running_; }
    // The account says this machine syncs but fires nothing (--no-alarms);
    // read at the start and again at each sync, so a set-up made while the
    // program runs counts from its next sync.
    bool noAlarms() const { return noAlarms_; }
    // The password for this run of the program, where no keyring keeps it
    // and no password file is named: held in memory only, taken before the
    // keyring; empty: forgotten.
    void setPasswordForThisRun(const QString& password);
    bool hasPasswordForThisRun() const { return !runPassword_.isEmpty(); }

  signals:
    // A sync ended; result(ticket) tells how.
    void ended(int ticket);

  private:
    void begin();
    void end(const SyncResult& result);
    void planNext(int ms);

    const TaskStore& store_;
    QString folder_;
    std::function<DateTime()> firstMinute_;
    std::function<void()> changedHere_;
    QTimer timer_;
    bool running_ = false;
    bool again_ = false;
    bool noAlarms_ = false;
    int started_ = 0;
    int failures_ = 0;
    QString previousError_;
    QHash<int, SyncResult> results_;
    QString runPassword_;
    std::unique_ptr<QtHttpClient> http_;
    std::unique_ptr<CalDavSync> sync_;
};

}  // namespace velmora
