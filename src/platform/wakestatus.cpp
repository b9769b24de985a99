// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wakestatus.h"

#include "platform/programmodule.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <ctime>

namespace velmora {

// Finds the wake helper, asks it about its capability and words whatever stands in the way of a
// wake. The path found is what the probe starts, and path and probe result together give the
// problem list that the note joins. Apart from that chain, a local moment is turned into epoch
// seconds.
QString noWakeHelperText() {
    return QStringLiteral("нет программы velmora-wake");
}

QString noWakeCapabilityText() {
    return QStringLiteral("у velmora-wake нет права CAP_WAKE_ALARM");
}

QString noWakeClockText() {
    return QStringLiteral("нет часов, которые будят компьютер");
}

QString findWakeHelper(const QString& programDir, const QString& helperDir) {
    for (const QString& dir : programLibFolders(programDir, helperDir)) {
        const QFileInfo file(QDir(dir).filePath(QString::fromLatin1(WakeHelperName)));
        // A file that is not executable is passed over and the search goes on; links are resolved
        // in the path returned.
        if (file.isFile() && file.isExecutable()) return file.canonicalFilePath();
    }
    return {};
}

WakeCapability capabilityOfAnswer(const QByteArray& line) {
    const QByteArray l = line.trimmed();
    // The space matters: "armed 1700000000" counts as Held, a bare "armed" as Unknown.
    if (l == "disarmed" || l.startsWith("armed ")) return WakeCapability::Held;
    if (l == "refused capability") return WakeCapability::Missing;
    return WakeCapability::Unknown;
}

WakeCapability probeWakeHelper(const QString& path, int timeoutMs) {
    QProcess helper;
    helper.setProcessChannelMode(QProcess::SeparateChannels);
    helper.setStandardErrorFile(QProcess::nullDevice());
    helper.start(path, {});
    if (!helper.waitForStarted(timeoutMs)) return WakeCapability::Unknown;
    helper.write("0\n");
    // Ends the helper's input, so a helper that reads until end of input can exit.
    helper.closeWriteChannel();
    if (!helper.waitForFinished(timeoutMs)) {
        helper.kill();
        // Waits for the killed process, so that QProcess is not destroyed while it still runs.
        helper.waitForFinished(timeoutMs);
        return WakeCapability::Unknown;
    }
    return capabilityOfAnswer(helper.readAllStandardOutput().split('\n').value(0));
}

QStringList wakeProblems(const QString& helper, WakeCapability capability, const QString& rtcFile) {
    QStringList problems;
    // Without a helper its capability is not mentioned; the clock is checked regardless, so two
    // problems can be listed.
    if (helper.isEmpty())
        problems << noWakeHelperText();
    else if (capability == WakeCapability::Missing)
        problems << noWakeCapabilityText();
    if (!QFileInfo::exists(rtcFile)) problems << noWakeClockText();
    return problems;
}

QString wakeNoteText(const QStringList& problems) {
    if (problems.isEmpty()) return QStringLiteral("разбудит компьютер");
    return QStringLiteral("не разбудит компьютер: ") + problems.join(QStringLiteral("; "));
}

std::int64_t epochOfLocal(DateTime at) {
    std::tm parts{};
    const std::int64_t secondOfDay = at.timePart().seconds();
    // tm counts years from 1900 and months from 0: March 2024 is 124 and 2. Second 49530 of the
    // day becomes 13:45:30.
    parts.tm_year = at.year() - 1900;
    parts.tm_mon = at.month() - 1;
    parts.tm_mday = at.day();
    parts.tm_hour = static_cast<int>(secondOfDay / 3600);
    parts.tm_min = static_cast<int>(secondOfDay / 60 % 60);
    parts.tm_sec = static_cast<int>(secondOfDay % 60);
    // Lets mktime decide whether summer time applies; 0 would shift summer moments by the offset.
    parts.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&parts));
}

}  // namespace velmora
