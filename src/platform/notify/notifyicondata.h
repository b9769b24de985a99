// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>

namespace velmora {

// The wide (UTF-16) NOTIFYICONDATAW record of the notification area (the
// one Shell_NotifyIconW takes): 952 bytes, integers and handles 32-bit
// little-endian, texts fixed arrays of 16-bit little-endian UTF-16 units,
// so that every character reaches the notification area.
using NotifyIconRecord = std::array<std::uint8_t, 952>;

namespace nid {
// Member offsets in bytes; text lengths in characters (UTF-16 units, two
// bytes each).
inline constexpr int cbSize = 0;
inline constexpr int hWnd = 4;
inline constexpr int uID = 8;
inline constexpr int uFlags = 12;
inline constexpr int uCallbackMessage = 16;
inline constexpr int hIcon = 20;
inline constexpr int szTip = 24;
inline constexpr int szTipLength = 128;
inline constexpr int szInfo = 288;
inline constexpr int szInfoLength = 256;
inline constexpr int uTimeoutOrVersion = 800;
inline constexpr int szInfoTitle = 804;
inline constexpr int szInfoTitleLength = 64;
inline constexpr int dwInfoFlags = 932;

// The sizes of the three layouts: the first (64-character tip), the one with
// balloons, and the one with the item GUID.
inline constexpr std::int32_t SizeV1 = 152;
inline constexpr std::int32_t SizeV5 = 936;
inline constexpr std::int32_t SizeV6 = 952;
// In the first layout the tip has 64 characters.
inline constexpr int szTipLengthV1 = 64;

// Requests.
inline constexpr std::int32_t NIM_ADD = 0;
inline constexpr std::int32_t NIM_MODIFY = 1;
inline constexpr std::int32_t NIM_DELETE = 2;
inline constexpr std::int32_t NIM_SETVERSION = 4;

// uFlags bits.
inline constexpr std::int32_t NIF_MESSAGE = 1;
inline constexpr std::int32_t NIF_ICON = 2;
inline constexpr std::int32_t NIF_TIP = 4;
inline constexpr std::int32_t NIF_INFO = 16;

// Balloon icons (dwInfoFlags).
inline constexpr std::int32_t NIIF_INFO = 1;
inline constexpr std::int32_t NIIF_WARNING = 2;
inline constexpr std::int32_t NIIF_ERROR = 3;
// A balloon that plays no sound.
inline constexpr std::int32_t NIIF_NOSOUND = 0x10;
// The program's own bits beside them: a balloon that gets through the
// desktop's «do not disturb» and stays until closed, and one whose reminders
// come back until marked done, which offers «Готово».
inline constexpr std::int32_t NIIF_IMPORTANT = 0x100;
inline constexpr std::int32_t NIIF_DONE_ACTION = 0x200;
// A balloon that tells about the journal (what was held back while quiet):
// its click opens the journal window instead of coming back as the balloon
// click, and it offers no snooze.
inline constexpr std::int32_t NIIF_OPENS_JOURNAL = 0x400;

inline constexpr std::int32_t NOTIFYICON_VERSION = 3;
}  // namespace nid

namespace wm {
// Window messages the notification area reports through its callback.
inline constexpr std::int32_t WM_NULL = 0;
inline constexpr std::int32_t WM_LBUTTONDOWN = 513;
inline constexpr std::int32_t WM_LBUTTONUP = 514;
inline constexpr std::int32_t WM_LBUTTONDBLCLK = 515;
inline constexpr std::int32_t WM_RBUTTONDOWN = 516;
inline constexpr std::int32_t WM_RBUTTONUP = 517;
inline constexpr std::int32_t WM_MBUTTONDOWN = 519;
inline constexpr std::int32_t WM_MBUTTONUP = 520;
inline constexpr std::int32_t NIN_BALLOONUSERCLICK = 1029;
}  // namespace wm

// Little-endian 32-bit members of the record.
void putInt32(NotifyIconRecord& record, int offset, std::int32_t value);
std::int32_t getInt32(const NotifyIconRecord& record, int offset);

// A text member of fieldLength characters at offset: the text cut to its
// first maxChars UTF-16 units (one fewer when the cut would part a surrogate
// pair), one zero character, then blanks to the end of the field.
// maxChars is below fieldLength.
void putText(NotifyIconRecord& record, int offset, int fieldLength, QStringView text, int maxChars);
// A text member read up to its first zero character, at most fieldLength.
QString getText(const NotifyIconRecord& record, int offset, int fieldLength);

}  // namespace velmora
