// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/syncservice.h"

#include "platform/apperror.h"
#include "sync/qthttpclient.h"
#include "sync/syncpassword.h"
#include "sync/syncstore.h"

#include <algorithm>

namespace velmora {

namespace {

// How many results are kept for askers that come back for them.
constexpr int KeptResults = 16;

}  // namespace

// Runs at most one sync at a time as a loop: begin() takes a ticket number and a password, end()
// files the result under that number and arms the next start. A call that comes while running_ is
// set only raises again_, and end() then begins the next sync at once. If the account cannot be
// read here, noAlarms_ stays false until a begin() reads it.
SyncService::SyncService(const TaskStore& store, QString folder,
                         std::function<DateTime()> firstMinute, std::function<void()> changedHere,
                         QObject* parent)
    : QObject(parent),
      store_(store),
      folder_(std::move(folder)),
      firstMinute_(std::move(firstMinute)),
      changedHere_(std::move(changedHere)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { begin(); });
    try {
        const std::optional<SyncAccount> account = SyncStore(store_).account();
        noAlarms_ = account && account->noAlarms;
    } catch (const AppError&) {
    }
}

// Defined here because the header only declares QtHttpClient, and unique_ptr needs the whole type
// to delete it.
SyncService::~SyncService() = default;

void SyncService::start() {
    planNext(AfterChangeMs);
}

void SyncService::planNext(int ms) {
    timer_.start(ms);
}

// While ticket 4 runs, every asker gets 5, the number begin() gives the sync that follows. An
// account that cannot be read answers like none.
std::optional<int> SyncService::request() {
    std::optional<SyncAccount> account;
    try {
        account = SyncStore(store_).account();
    } catch (const AppError&) {
    }
    if (!account) return std::nullopt;
    if (running_) {
        again_ = true;
        return started_ + 1;
    }
    begin();
    return started_;
}

// Nothing means either not ended yet or already dropped: when ticket 20 ends, ticket 4 goes and 5
// to 20 remain.
std::optional<SyncResult> SyncService::result(int ticket) const {
    const auto it = results_.constFind(ticket);
    if (it == results_.constEnd()) return std::nullopt;
    return *it;
}

// With ticket 7 still running, 7 has no result yet, so 6 is looked up; older ones are not tried.
std::optional<SyncResult> SyncService::lastResult() const {
    for (int ticket = started_; ticket > 0 && ticket > started_ - 2; --ticket)
        if (const std::optional<SyncResult> r = result(ticket)) return r;
    return std::nullopt;
}

void SyncService::localChange() {
    if (running_) {
        again_ = true;
        return;
    }
    // The wait is only ever shortened: a retry four minutes off moves to three seconds, but one
    // second left stays, so a burst of changes cannot keep putting the sync off.
    if (!timer_.isActive() || timer_.remainingTime() > AfterChangeMs) planNext(AfterChangeMs);
}

// A sync that has already begun holds its own copy, so the new password counts from the next
// begin().
void SyncService::setPasswordForThisRun(const QString& password) {
    runPassword_.fill(QLatin1Char('\0'));
    runPassword_ = password;
}

void SyncService::begin() {
    if (running_) {
        again_ = true;
        return;
    }
    // request() may come ahead of the timer, which would otherwise fire during this sync and ask
    // for a needless second one.
    timer_.stop();
    std::optional<SyncAccount> account;
    try {
        account = SyncStore(store_).account();
    } catch (const AppError&) {
    }
    noAlarms_ = account && account->noAlarms;
    if (!account) {
        // Not set up (or no longer): look again at the next period.
        planNext(PeriodMs);
        return;
    }
    // Set before the password is looked up, so that a call during the keyring's answer does not
    // begin a second sync.
    running_ = true;
    again_ = false;
    ++started_;
    previousError_ = account->lastError;
    const auto withPassword = [this, user = account->user, certificate = account->certificate](
                                  const QString& password, const QString& error) {
        if (!error.isEmpty()) {
            SyncResult failed;
            failed.error = error;
            // Kept as the sync's own failures are, so that it is noted once.
            try {
                SyncStore(store_).saveLastError(error);
            } catch (const AppError&) {
            }
            return end(failed);
        }
        http_ = std::make_unique<QtHttpClient>(user, password);
        http_->setAcceptedCertificate(certificate);
        sync_ = std::make_unique<CalDavSync>(store_, *http_, firstMinute_());
        sync_->setChangedHere(changedHere_);
        sync_->run([this](const SyncResult& r) {
            // Ended from inside the sync's own callback: let it return first.
            QTimer::singleShot(0, this, [this, r] { end(r); });
        });
    };
    // A named file wins over the run's password, and if it cannot be read the sync fails instead
    // of falling back.
    if (!account->passwordFile.isEmpty() || !runPassword_.isEmpty()) {
        QString password = runPassword_;
        const QString why = account->passwordFile.isEmpty()
                                ? QString()
                                : readPasswordFile(account->passwordFile, password);
        QTimer::singleShot(0, this, [withPassword, password, why] { withPassword(password, why); });
    } else {
        readPassword(keyringKey(folder_, account->user, account->calendar), withPassword);
    }
}

// sync_ was built on *http_, so it goes first. The ticket is captured for the signal because
// begin() below may already raise started_.
void SyncService::end(const SyncResult& r) {
    sync_.reset();
    http_.reset();
    running_ = false;
    results_.insert(started_, r);
    results_.remove(started_ - KeptResults);
    if (r.changedHere > 0 && changedHere_) changedHere_();
    if (toJournal) toJournal(previousError_, r);
    if (r.ok) {
        failures_ = 0;
    } else {
        ++failures_;
    }
    // Told from the event loop, once this sync is wholly over.
    QMetaObject::invokeMethod(
        this, [this, ticket = started_] { emit ended(ticket); }, Qt::QueuedConnection);
    if (again_) return begin();
    // Failures in a row wait 30, 60, 120, 240 and 480 seconds; the sixth would be 960 and is held
    // to 900.
    if (r.ok) return planNext(PeriodMs);
    // The wait after a failure doubles with each failure in a row, up to its
    // bound (failures_ is at least 1 here: no shift by a negative count).
    planNext(std::min<qint64>(MaxRetryMs, static_cast<qint64>(FirstRetryMs)
                                              << std::clamp(failures_ - 1, 0, 10)));
}

}  // namespace velmora
