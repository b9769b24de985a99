// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/notify/notificationarea.h"
#include "platform/programend.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::testing {

// Records every call with its arguments and, for the notify-icon call, a copy
// of the record's bytes. Answers the version query for "shell32.dll" with
// the major version set here (none: the module has no version resource).
class RecordingNotificationArea final : public NotificationArea {
  public:
    struct Call {
        std::string
            name;  // "Shell_NotifyIconW", "SetForegroundWindow", "PostMessageA", "PopupMenu", ...
        std::int32_t message = 0;
        NotifyIconRecord record{};
        std::int32_t hwnd = 0;
    };

    std::int32_t Shell_NotifyIconW(std::int32_t message, const NotifyIconRecord& data) override;
    std::int32_t GetFileVersionInfoSizeA(const char* fileName, std::int32_t* handle) override;
    std::int32_t GetFileVersionInfoA(const char* fileName, std::int32_t handle, std::int32_t length,
                                     std::uint8_t* data) override;
    std::int32_t VerQueryValueA(const std::uint8_t* block, const char* subBlock,
                                const std::uint8_t** buffer, std::uint32_t* length) override;
    std::int32_t SetForegroundWindow(std::int32_t hwnd) override;
    std::int32_t PostMessageA(std::int32_t hwnd, std::int32_t message, std::int32_t wParam,
                              std::int32_t lParam) override;
    std::int32_t registerWindow(MouseDownSink sink) override;
    void unregisterWindow(std::int32_t hwnd) override;
    std::int32_t registerIcon(const QIcon& icon) override;
    void journalTo(std::int32_t /*hwnd*/, JournalSink sink) override { journal = std::move(sink); }

    // Sends a mouse-down event to a registered window, as the layer does for
    // a callback.
    void mouseDown(std::int32_t hwnd, std::int16_t button, float x, float y);
    // Only the notify-icon calls.
    std::vector<Call> notifyCalls() const;
    // Appends a call of the test's own (e.g. a menu shown) to keep the order.
    void note(const std::string& name) { calls.push_back({name}); }

    std::vector<Call> calls;
    std::optional<std::int16_t> shellMajor = 6;
    bool rootBlockReadable = true;
    int versionReads = 0;
    // Where a click on a balloon that opens the journal goes.
    JournalSink journal;
    // Run at each notify-icon call, after it is recorded.
    std::function<void(std::int32_t message, const NotifyIconRecord& data)> onNotify;

  private:
    std::map<std::int32_t, MouseDownSink> windows_;
    std::int32_t nextWindow_ = 0x1234;
    std::int32_t nextIcon_ = 0x700;
};

// Records the ends of the program and returns.
class RecordingProgramEnd final : public ProgramEnd {
  public:
    void endProgram(int exitCode) override { exitCodes.push_back(exitCode); }
    std::vector<int> exitCodes;
};

}  // namespace velmora::testing
