// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/wakealarm.h"
#include "platform/wakestatus.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

class QProcess;

namespace velmora {

// The wake alarm kept by the velmora-wake helper (src/wake), through its
// standard input and output only: one wake time (seconds since the epoch,
// 0 for none) a line, one answer a line. The helper is started on the first
// arm, and again at the next arm when it died; its refusals go to this
// program's standard error as well.
class HelperWakeAlarm final : public QObject, public WakeAlarm {
  public:
    // helper: the helper's file (findWakeHelper), empty when there is none;
    // rtcFile: the clock's wake file (WakeRtcFile).
    HelperWakeAlarm(QString helper, QString rtcFile, QObject* parent = nullptr);
    ~HelperWakeAlarm() override;

    void arm(std::optional<DateTime> at) override;
    bool waitArmed(int timeoutMs) override;
    QStringList problems() override;

    // The helper's last answer, as it said it ("armed 1767600000").
    QByteArray lastAnswer() const { return lastAnswer_; }

  private:
    bool started();
    void send(std::int64_t epoch);
    void readAnswers();

    QString helper_;
    QString rtcFile_;
    QProcess* process_ = nullptr;
    QByteArray partial_;
    QByteArray lastAnswer_;
    // Lines sent and not yet answered.
    int pending_ = 0;
    WakeCapability capability_ = WakeCapability::Unknown;
    // The helper was asked for its capability once (problems).
    bool asked_ = false;
};

}  // namespace velmora
