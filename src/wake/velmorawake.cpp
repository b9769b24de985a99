// SPDX-License-Identifier: GPL-3.0-or-later
// velmora-wake: keeps one alarm timer (CLOCK_REALTIME_ALARM) armed for the
// tray program, so that the computer wakes from sleep for a reminder. It is
// the only part of Velmora that holds CAP_WAKE_ALARM (the kernel asks for it
// when the timer is made and every time it is set).
//
// Each line of standard input is a time in seconds since the epoch; the
// timer is armed for the last time given, 0 disarms it. Each line gets one
// answer on standard output:
//   armed T        the timer goes off at T
//   disarmed       no timer is armed
//   refused WHY    nothing changed; WHY is past, far (more than 400 days
//                  ahead), number, long (a line of more than 64 bytes),
//                  capability (no CAP_WAKE_ALARM) or timer (the kernel made
//                  no alarm timer)
// and every refusal is also a line on standard error. It runs nothing and
// ends when its input closes; the timer goes with it.
#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t MaxLine = 64;
constexpr std::int64_t MaxAheadSeconds = 400LL * 24 * 60 * 60;

int timerFd = -1;
int timerErrno = 0;

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

struct Answer {
    std::string out;    // the line on standard output
    std::string error;  // the line on standard error; empty for none
};

Answer refused(const char* why, const std::string& text) {
    return {std::string("refused ") + why, "velmora-wake: " + text};
}

Answer arm(std::int64_t at) {
    if (timerFd < 0) {
        if (timerErrno == EPERM)
            return refused("capability", "нет права CAP_WAKE_ALARM: будильник не заведён");
        return refused("timer",
                       std::string("ядро не дало будильник: ") + std::strerror(timerErrno));
    }
    if (at == 0) {
        // A fresh timer rather than a zero setting: the kernel keeps telling
        // the old expiry of a disarmed alarm timer, and a new one tells none.
        const int fresh = ::timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC);
        if (fresh < 0)
            return refused(errno == EPERM ? "capability" : "timer",
                           std::string("будильник не снят: ") + std::strerror(errno));
        ::close(timerFd);
        timerFd = fresh;
        return {"disarmed", {}};
    }
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(at);
    if (::timerfd_settime(timerFd, TFD_TIMER_ABSTIME, &when, nullptr) != 0) {
        if (errno == EPERM)
            return refused("capability", "нет права CAP_WAKE_ALARM: будильник не заведён");
        return refused("timer", std::string("будильник не заведён: ") + std::strerror(errno));
    }
    // What the kernel holds now: a time that passed while it was set has
    // gone off already.
    itimerspec left{};
    if (::timerfd_gettime(timerFd, &left) == 0 && left.it_value.tv_sec == 0 &&
        left.it_value.tv_nsec == 0)
        return refused("past", "время уже прошло: " + std::to_string(at));
    return {"armed " + std::to_string(at), {}};
}

Answer answer(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    const bool negative = !line.empty() && line.front() == '-';
    if (negative) line.remove_prefix(1);
    if (line.empty() || line.size() > 19)
        return line.size() > 19 ? refused("far", "время слишком далеко: " + std::string(line))
                                : refused("number", "не число секунд: «" + std::string(line) + "»");
    std::int64_t at = 0;
    for (const char c : line) {
        if (c < '0' || c > '9')
            return refused("number", "не число секунд: «" + std::string(line) + "»");
        if (at > (INT64_MAX - (c - '0')) / 10) return refused("far", "время слишком далеко");
        at = at * 10 + (c - '0');
    }
    if (at == 0 && !negative) return arm(0);
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    if (negative || at <= now)
        return refused("past",
                       "время уже прошло: " + std::string(negative ? "-" : "") + std::string(line));
    if (at - now > MaxAheadSeconds)
        return refused("far", "время дальше 400 дней: " + std::string(line));
    return arm(at);
}

bool reply(const Answer& a) {
    if (!a.error.empty()) writeAll(STDERR_FILENO, a.error + "\n");
    return writeAll(STDOUT_FILENO, a.out + "\n");
}

}  // namespace

int main() {
    // A reader that went away ends the helper through a failed write.
    std::signal(SIGPIPE, SIG_IGN);
    timerFd = ::timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC);
    if (timerFd < 0) timerErrno = errno;
    // Nothing it could start would get the capability.
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);

    std::string line;
    bool tooLong = false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c != '\n') {
                // A long line is not kept: only its end is waited for.
                if (line.size() < MaxLine)
                    line.push_back(c);
                else
                    tooLong = true;
                continue;
            }
            const Answer a = tooLong ? refused("long", "строка длиннее 64 байт") : answer(line);
            line.clear();
            tooLong = false;
            if (!reply(a)) return 1;
        }
    }
}
