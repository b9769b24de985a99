// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <exception>

namespace velmora {

// The program's one run-time error: a signed number and a description.
// Numbers of our own: 5 a program that cannot be started, 6 overflow, 7 out
// of memory, 9 index out of range, 13 type mismatch, 51 internal error (any
// other exception caught where a handler ends), 53 program file not found,
// 75 a program file that may not be run, 93 a command line that needs a
// shell, 94 missing value, 380 a repeat rule that cannot be read. The
// database layer keeps SQLite's extended result code.
class AppError : public std::exception {
  public:
    AppError(std::int32_t number, QString description);

    std::int32_t number() const noexcept { return number_; }
    const QString& description() const noexcept { return description_; }
    const char* what() const noexcept override { return what_.constData(); }

    static AppError overflow();
    static AppError outOfMemory();
    static AppError indexOutOfRange();
    static AppError typeMismatch();
    static AppError missingValue();
    // The error an exception caught at a handler's end stands for: an
    // AppError itself, 7 for std::bad_alloc, 51 with the exception's own
    // text for any other.
    static AppError fromException(const std::exception& e);

    // The text of the error box: the number in signed decimal, "\r\n", the description.
    QString boxText() const;

  private:
    std::int32_t number_;
    QString description_;
    QByteArray what_;
};

namespace errnum {
inline constexpr std::int32_t InvalidCall = 5;
inline constexpr std::int32_t Overflow = 6;
inline constexpr std::int32_t OutOfMemory = 7;
inline constexpr std::int32_t IndexOutOfRange = 9;
inline constexpr std::int32_t TypeMismatch = 13;
inline constexpr std::int32_t InternalError = 51;
inline constexpr std::int32_t FileNotFound = 53;
inline constexpr std::int32_t PathFileAccess = 75;
inline constexpr std::int32_t RefusedCommandLine = 93;
inline constexpr std::int32_t MissingValue = 94;
inline constexpr std::int32_t BadRepeatRule = 380;
}  // namespace errnum

}  // namespace velmora
