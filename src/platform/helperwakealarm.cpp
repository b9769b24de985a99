// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/helperwakealarm.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <utility>

namespace velmora {

HelperWakeAlarm::HelperWakeAlarm(QString helper, QString rtcFile, QObject* parent)
    : QObject(parent), helper_(std::move(helper)), rtcFile_(std::move(rtcFile)) {}

HelperWakeAlarm::~HelperWakeAlarm() {
    if (process_ && process_->state() != QProcess::NotRunning) {
        // Its input closed, the helper ends and its timer with it.
        process_->closeWriteChannel();
        if (!process_->waitForFinished(500)) process_->kill();
        process_->waitForFinished(500);
    }
}

bool HelperWakeAlarm::started() {
    if (helper_.isEmpty()) return false;
    if (process_ && process_->state() == QProcess::Running) return true;
    if (!process_) {
        process_ = new QProcess(this);
        process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        connect(process_, &QProcess::readyReadStandardOutput, this, [this] { readAnswers(); });
    } else {
        process_->waitForFinished(0);
    }
    // A helper that died took its answers with it.
    pending_ = 0;
    partial_.clear();
    process_->start(helper_, {});
    // Only the start itself (a fork and an exec) is waited for.
    return process_->waitForStarted(1000);
}

void HelperWakeAlarm::send(std::int64_t epoch) {
    if (!started()) return;
    ++pending_;
    process_->write(QByteArray::number(static_cast<qlonglong>(epoch)) + '\n');
}

void HelperWakeAlarm::arm(std::optional<DateTime> at) {
    send(at ? epochOfLocal(*at) : 0);
}

void HelperWakeAlarm::readAnswers() {
    partial_ += process_->readAllStandardOutput();
    qsizetype end;
    while ((end = partial_.indexOf('\n')) >= 0) {
        lastAnswer_ = partial_.left(end);
        partial_.remove(0, end + 1);
        if (pending_ > 0) --pending_;
        const WakeCapability c = capabilityOfAnswer(lastAnswer_);
        if (c != WakeCapability::Unknown) capability_ = c;
    }
}

bool HelperWakeAlarm::waitArmed(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (pending_ > 0 && process_ && process_->state() == QProcess::Running) {
        process_->waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
        if (!process_->waitForReadyRead(static_cast<int>(deadline.remainingTime()))) break;
        readAnswers();
        if (deadline.hasExpired()) break;
    }
    readAnswers();
    return pending_ == 0;
}

QStringList HelperWakeAlarm::problems() {
    if (!helper_.isEmpty() && capability_ == WakeCapability::Unknown && !asked_) {
        asked_ = true;
        // Not asked yet: the helper says so at its first answer. A disarm
        // changes nothing while nothing is armed; otherwise an answer is
        // already on its way.
        if (pending_ == 0) send(0);
        waitArmed(1000);
    }
    return wakeProblems(helper_, capability_, rtcFile_);
}

}  // namespace velmora
