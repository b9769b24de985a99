// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakenotificationarea.h"

#include "platform/notify/shellversion.h"

#include <cstring>

namespace velmora::testing {

std::int32_t RecordingNotificationArea::Shell_NotifyIconW(std::int32_t message,
                                                          const NotifyIconRecord& data) {
    // Recorded before the hook runs, so onNotify already finds this call as the last entry of
    // calls.
    calls.push_back({"Shell_NotifyIconW", message, data, 0});
    if (onNotify) onNotify(message, data);
    return 1;
}

std::int32_t RecordingNotificationArea::GetFileVersionInfoSizeA(const char* fileName,
                                                                std::int32_t* handle) {
    if (handle) *handle = 0;
    // A size of 0 means no version resource. The comparison is exact, so "SHELL32.DLL" gets 0 as
    // well.
    if (!shellMajor || std::strcmp(fileName, "shell32.dll") != 0) return 0;
    // Leaves room for the 8 bytes that GetFileVersionInfoA puts before the fixed info.
    return static_cast<std::int32_t>(FixedFileInfoSize) + 8;
}

std::int32_t RecordingNotificationArea::GetFileVersionInfoA(const char* fileName, std::int32_t,
                                                            std::int32_t length,
                                                            std::uint8_t* data) {
    // Counted before the checks, so failed reads count too.
    ++versionReads;
    if (!shellMajor || std::strcmp(fileName, "shell32.dll") != 0) return 0;
    // Only the major number follows the test's setting; the other parts are fixed.
    const auto block = fixedFileInfoBlock(*shellMajor, 0, 2900, 0);
    // The fixed info starts 8 bytes into the block here, so a reader that
    // takes the block's start for it reads the wrong word.
    if (length < static_cast<std::int32_t>(block.size()) + 8) return 0;
    // A non-zero filler, so that a read at the wrong offset gives 0xEEEEEEEE and not a
    // harmless-looking zero.
    std::memset(data, 0xEE, 8);
    std::memcpy(data + 8, block.data(), block.size());
    return 1;
}

std::int32_t RecordingNotificationArea::VerQueryValueA(const std::uint8_t* block,
                                                       const char* subBlock,
                                                       const std::uint8_t** buffer,
                                                       std::uint32_t* length) {
    // Answers the root block only, named by a single backslash. On failure the outputs stay
    // untouched; on success buffer points into the caller's block and lives only as long as that
    // does.
    if (!rootBlockReadable || std::strcmp(subBlock, "\\") != 0) return 0;
    *buffer = block + 8;
    *length = FixedFileInfoSize;
    return 1;
}

std::int32_t RecordingNotificationArea::SetForegroundWindow(std::int32_t hwnd) {
    calls.push_back({"SetForegroundWindow", 0, {}, hwnd});
    return 1;
}

std::int32_t RecordingNotificationArea::PostMessageA(std::int32_t hwnd, std::int32_t message,
                                                     std::int32_t, std::int32_t) {
    // Recorded only: no registered sink is run, and the two parameters are not kept.
    calls.push_back({"PostMessageA", message, {}, hwnd});
    return 1;
}

std::int32_t RecordingNotificationArea::registerWindow(MouseDownSink sink) {
    // Handles count up from 0x1234 and are not reused: after the first window is unregistered, the
    // next one still gets 0x1235.
    const std::int32_t hwnd = nextWindow_++;
    windows_[hwnd] = std::move(sink);
    return hwnd;
}

void RecordingNotificationArea::unregisterWindow(std::int32_t hwnd) {
    windows_.erase(hwnd);
}

std::int32_t RecordingNotificationArea::registerIcon(const QIcon&) {
    // The icon itself is ignored; each registration gets a new number, 0x700, then 0x701, so a
    // test can tell them apart.
    return nextIcon_++;
}

void RecordingNotificationArea::mouseDown(std::int32_t hwnd, std::int16_t button, float x,
                                          float y) {
    // An unknown or unregistered window is passed over. Looking it up with operator[] would
    // instead add an empty sink, and calling that throws.
    auto it = windows_.find(hwnd);
    if (it != windows_.end()) it->second(button, 0, x, y);
}

std::vector<RecordingNotificationArea::Call> RecordingNotificationArea::notifyCalls() const {
    std::vector<Call> out;
    // Copies in the order of recording, so positions here differ from those in calls once other
    // calls lie between.
    for (const Call& c : calls)
        if (c.name == "Shell_NotifyIconW") out.push_back(c);
    return out;
}

}  // namespace velmora::testing
