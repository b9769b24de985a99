// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/commandchild.h"

#include "platform/commandrefusal.h"
#include "platform/commandwords.h"
#include "platform/programpath.h"
#include "platform/systemerrors.h"

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wordexp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_ADDRESS_SANITIZER 1
#endif
#endif

extern char** environ;

namespace velmora {

namespace {

// What the child tells through its pipe: one record, a program name after a
// failed start. The pipe closes without a record when the program was
// executed; a child that ends without one was ended by its limits.
enum class Report : std::int32_t {
    Executing = 1,  // the program is about to be executed
    Words,          // the line's word count (value), without execute
    Unreadable,     // wordexp refused the line
    NoSpace,        // wordexp ran out of memory
    TooManyWords,   // value: how many
    NoProgram,      // no words, or an empty first word
    StartFailed,    // value: errno of setsid, the program's search or execve
};

struct Record {
    Report kind;
    std::int32_t value;
    std::int32_t nameSize;
};

constexpr std::size_t MaxName = 4096;

QString quotedLine(const QString& line) {
    return QStringLiteral("«") + line + QStringLiteral("»");
}

AppError startError(int err, const QString& program) {
    const QString reason = systemErrorText(err);
    const QString name = quotedLine(program);
    switch (err) {
        case ENOENT:
        case ENOTDIR:
            return {errnum::FileNotFound, QStringLiteral("Файл программы не найден: ") + name +
                                              QStringLiteral(" (") + reason + QStringLiteral(")")};
        case EACCES:
        case EPERM:
        case EISDIR:
            return {errnum::PathFileAccess, QStringLiteral("Нет доступа к файлу программы: ") +
                                                name + QStringLiteral(" (") + reason +
                                                QStringLiteral(")")};
        case ENOMEM:
        case EAGAIN:
            return {errnum::OutOfMemory,
                    QStringLiteral("Недостаточно памяти для запуска программы ") + name +
                        QStringLiteral(" (") + reason + QStringLiteral(")")};
        default:
            return {errnum::InvalidCall, QStringLiteral("Не удаётся запустить программу ") + name +
                                             QStringLiteral(" (") + reason + QStringLiteral(")")};
    }
}

AppError noProgram(const QString& line) {
    return {errnum::InvalidCall,
            QStringLiteral("Программа не указана в командной строке ") + quotedLine(line)};
}

AppError outOfMemory(const QString& line) {
    return {errnum::OutOfMemory,
            QStringLiteral("Недостаточно памяти для разбора командной строки ") + quotedLine(line)};
}

#ifndef VELMORA_ADDRESS_SANITIZER
// The address space this process maps now, from /proc/self/statm.
std::int64_t mappedBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    long pages = -1;
    const int read = std::fscanf(f, "%ld", &pages);
    std::fclose(f);
    if (read != 1 || pages < 0) return -1;
    return static_cast<std::int64_t>(pages) * ::sysconf(_SC_PAGESIZE);
}
#endif

// After fork, in the child: only system calls and what wordexp itself does.
void report(int fd, Report kind, std::int32_t value, const char* name = nullptr) {
    char buffer[sizeof(Record) + MaxName];
    const std::size_t n = name ? std::min(std::strlen(name), MaxName) : 0;
    const Record r{kind, value, static_cast<std::int32_t>(n)};
    std::memcpy(buffer, &r, sizeof r);
    if (n) std::memcpy(buffer + sizeof r, name, n);
    // One write below PIPE_BUF: the parent reads the record whole.
    [[maybe_unused]] const ssize_t written = ::write(fd, buffer, sizeof r + n);
}

[[noreturn]] void reportAndExit(int fd, Report kind, std::int32_t value,
                                const char* name = nullptr) {
    report(fd, kind, value, name);
    _exit(127);
}

// The signal mask and the dispositions this program changed go back to their
// defaults (so that the alarm ends the child), and no descriptor except the
// standard three and the report pipe (closed on exec) stays open past exec.
void resetProcessState() {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
}

struct ChildPlan {
    const char* line;
    bool execute;
    char** env;                 // this process's environment as it was, without IFS
    char** scratch;             // a copy of it for wordexp, whose assignments may write into it
    std::int64_t addressLimit;  // < 0: none
    int seconds;
    std::int64_t maxWords;
};

[[noreturn]] void runChild(int fd, const ChildPlan& plan) {
    if (plan.execute && ::setsid() < 0) reportAndExit(fd, Report::StartFailed, errno);
    resetProcessState();

    ::alarm(static_cast<unsigned>(plan.seconds));
    rlimit before{};
    const bool limited = plan.addressLimit > 0 && ::getrlimit(RLIMIT_AS, &before) == 0;
    if (limited) {
        rlimit during = before;
        const auto wanted = static_cast<rlim_t>(plan.addressLimit);
        if (during.rlim_cur == RLIM_INFINITY || during.rlim_cur > wanted)
            during.rlim_cur = std::min(wanted, during.rlim_max);
        ::setrlimit(RLIMIT_AS, &during);
    }
    // A shell that starts sets IFS to blank, tab and line break whatever the
    // environment says; wordexp reads the environment's.
    environ = plan.scratch;

    wordexp_t we{};
    // WRDE_NOCMD: a command substitution is refused instead of run by a shell.
    const int rc = ::wordexp(plan.line, &we, WRDE_NOCMD);
    if (rc == WRDE_NOSPACE) reportAndExit(fd, Report::NoSpace, 0);
    if (rc != 0) reportAndExit(fd, Report::Unreadable, rc);
    const auto count = static_cast<std::int64_t>(we.we_wordc);
    if (count > plan.maxWords)
        reportAndExit(fd, Report::TooManyWords,
                      static_cast<std::int32_t>(std::min<std::int64_t>(count, INT32_MAX)));
    if (count == 0 || we.we_wordv[0][0] == '\0') reportAndExit(fd, Report::NoProgram, 0);
    // Whatever the line assigned stays here: the program gets the environment
    // as it was.
    environ = plan.env;
    if (!plan.execute) {
        report(fd, Report::Words, static_cast<std::int32_t>(count));
        _exit(0);
    }

    if (limited) ::setrlimit(RLIMIT_AS, &before);
    ::alarm(0);
    int err = 0;
    const std::string path = programPath(we.we_wordv[0], err);
    if (err != 0) reportAndExit(fd, Report::StartFailed, err, we.we_wordv[0]);
    report(fd, Report::Executing, 0);
    ::execve(path.c_str(), we.we_wordv, plan.env);
    reportAndExit(fd, Report::StartFailed, errno, we.we_wordv[0]);
}

// Reads the child's records until the pipe closes (at its exec or its end),
// at most a little longer than the child's own alarm.
QByteArray readReports(int fd, int seconds) {
    QByteArray got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds + 3);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        char buffer[sizeof(Record) + MaxName];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return got;
        got.append(buffer, n);
    }
    got.append('\xff');  // the child did not close the pipe in time
    return got;
}

int reapChild(pid_t child, bool kill) {
    if (kill) ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

const ExpansionLimits& expansionLimits() {
    static const ExpansionLimits limits;
    return limits;
}

ExpansionOutcome expandInChild(const QString& commandLine, bool execute) {
    // Refused here, in this process, by the reading of the line alone: what
    // only a shell understands, and what wordexp is known to misread.
    return expandLineInChild(checkedCommandLine(commandLine), execute, expansionLimits());
}

ExpansionOutcome expandLineInChild(const QByteArray& line, bool execute,
                                   const ExpansionLimits& limits) {
    const QString shown = QFile::decodeName(line);

    // Everything the child needs is prepared here: after fork it makes
    // system calls and runs wordexp.
    std::vector<char*> env;
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, "IFS=", 4) != 0) env.push_back(*e);
    env.push_back(nullptr);
    std::vector<char*> scratch = env;
    std::int64_t addressLimit = -1;
#ifndef VELMORA_ADDRESS_SANITIZER
    // (The address sanitizer maps terabytes of shadow memory: no limit there.)
    if (const std::int64_t mapped = mappedBytes(); mapped > 0)
        addressLimit = mapped + limits.memoryBytes;
#endif
    const ChildPlan plan{line.constData(), execute,        env.data(),     scratch.data(),
                         addressLimit,     limits.seconds, limits.maxWords};

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw startError(errno, shown);
    const pid_t child = ::fork();
    if (child < 0) {
        const int e = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        throw startError(e, shown);
    }
    if (child == 0) {
        ::close(fds[0]);
        runChild(fds[1], plan);
    }
    ::close(fds[1]);
    const QByteArray got = readReports(fds[0], limits.seconds);
    ::close(fds[0]);

    // The last record tells; a failed exec follows the record that it was
    // about to be made.
    std::optional<Record> last;
    QByteArray name;
    for (qsizetype at = 0; at + static_cast<qsizetype>(sizeof(Record)) <= got.size();) {
        Record r{};
        std::memcpy(&r, got.constData() + at, sizeof r);
        at += sizeof r;
        const qsizetype n = std::clamp<qsizetype>(r.nameSize, 0, got.size() - at);
        name = got.mid(at, n);
        at += n;
        last = r;
    }
    const bool timedOut = got.endsWith('\xff');
    if (execute && !timedOut && last && last->kind == Report::Executing) return {child, 0};

    const int status = reapChild(child, timedOut);
    if (last) {
        switch (last->kind) {
            case Report::Words:
                return {0, last->value};
            case Report::Unreadable:
                throw unreadableCommandLine(shown);
            case Report::NoSpace:
                throw outOfMemory(shown);
            case Report::TooManyWords:
                throw AppError(errnum::RefusedCommandLine,
                               QStringLiteral("Командная строка ") + quotedLine(shown) +
                                   QStringLiteral(" даёт %1 слов, больше %2: шаблон имён файлов "
                                                  "слишком широк")
                                       .arg(last->value)
                                       .arg(limits.maxWords));
            case Report::NoProgram:
                throw noProgram(shown);
            case Report::StartFailed:
                throw startError(last->value, name.isEmpty() ? shown : QFile::decodeName(name));
            case Report::Executing:
                break;
        }
    }
    // The child ended without a word: its alarm, its memory limit, or
    // wordexp's own crash or assertion.
    if (timedOut || (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)) {
        throw AppError(errnum::RefusedCommandLine,
                       QStringLiteral("Разбор командной строки ") + quotedLine(shown) +
                           QStringLiteral(" не уложился в %1 с: шаблон имён файлов слишком "
                                          "широк или строка слишком сложна")
                               .arg(limits.seconds));
    }
    if (WIFSIGNALED(status)) {
        throw AppError(errnum::RefusedCommandLine,
                       QStringLiteral("Командную строку ") + quotedLine(shown) +
                           QStringLiteral(" не удаётся разобрать по правилам оболочки (разбор "
                                          "прерван сигналом %1)")
                               .arg(WTERMSIG(status)));
    }
    throw AppError(errnum::InternalError, QStringLiteral("Разбор командной строки ") +
                                              quotedLine(shown) +
                                              QStringLiteral(" закончился без ответа"));
}

std::optional<AppError> commandLineError(const QString& commandLine) {
    try {
        expandInChild(commandLine, false);
    } catch (const AppError& e) {
        return e;
    }
    return std::nullopt;
}

}  // namespace velmora
