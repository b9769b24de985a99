// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/datetime.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace velmora {

// The helper that holds the capability to wake the computer, its file name.
inline constexpr char WakeHelperName[] = "velmora-wake";
// A clock that can wake the computer has this file (the kernel's wake alarm).
inline constexpr char WakeRtcFile[] = "/sys/class/rtc/rtc0/wakealarm";

// What can keep a wake from working, in the user's words.
QString noWakeHelperText();      // «нет программы velmora-wake»
QString noWakeCapabilityText();  // «у velmora-wake нет права CAP_WAKE_ALARM»
QString noWakeClockText();  // «нет часов, которые будят компьютер»

// The helper beside the program (programDir), else in the package's folder
// for helpers: lib/velmora beside the program's bin folder (wherever the
// package's tree was put), then helperDir (the install's own); empty when
// none holds an executable one.
QString findWakeHelper(const QString& programDir, const QString& helperDir);

// What the helper said of its capability when asked.
enum class WakeCapability { Held, Missing, Unknown };
// The helper's answer line to a wake time, read: "armed T" and "disarmed"
// show it holds the capability, "refused capability" that it does not;
// another refusal says nothing of it.
WakeCapability capabilityOfAnswer(const QByteArray& line);

// Starts the helper at path, asks it to disarm (which arms nothing and
// needs the capability) and reads its answer, waiting at most timeoutMs.
// Unknown when it gave none.
WakeCapability probeWakeHelper(const QString& path, int timeoutMs);

// The problems in the order above: no helper, no capability (when the
// helper said so), no clock that wakes (rtcFile missing).
QStringList wakeProblems(const QString& helper, WakeCapability capability, const QString& rtcFile);

// What a task with the wake option says of it in the list, its tooltip and
// the command line's list: «разбудит компьютер», or «не разбудит компьютер: »
// and the problems, joined by «; ».
QString wakeNoteText(const QStringList& problems);

// Seconds since the epoch of a local wall-clock moment (the system's time
// zone; a moment the clock skips counts as after the change).
std::int64_t epochOfLocal(DateTime at);

}  // namespace velmora
