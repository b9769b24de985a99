// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posixprogramstarter.h"

#include "platform/apperror.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wordexp.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace velmora {

namespace {

AppError startError(int err, const QString& program) {
    const QString reason = QString::fromLocal8Bit(std::strerror(err));
    const QString name = QStringLiteral("«") + program + QStringLiteral("»");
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

// The first thing in a command line that the word rules refuse, read with the
// shell's quoting: what only a shell understands outside quotes, a command
// substitution outside single quotes, the shell's own parameters, ${VAR=...}
// (which would set a variable in this program), ${VAR?...} and arithmetic
// $((...)) or $[...] (which glibc's wordexp crashes on: ${X?}, $(()), $[]),
// or what is left open at the end.
struct Refusal {
    enum Kind {
        None,
        ShellCharacter,
        CommandSubstitution,
        SpecialParameter,
        Assignment,
        ErrorIfUnset,
        Arithmetic,
        OpenQuote,
        OpenExpansion,
        TrailingBackslash,
    };
    Kind kind = None;
    QString what;  // the character or expansion, as written
};

bool isBlankOrBreak(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool isNameStart(QChar c) {
    return c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isNameChar(QChar c) {
    return isNameStart(c) || (c >= u'0' && c <= u'9');
}

bool isSpecialParameter(QChar c) {
    return (c >= u'0' && c <= u'9') || c == u'#' || c == u'@' || c == u'*' || c == u'$';
}

Refusal findRefusal(QStringView line) {
    // What the characters are inside of: the line itself (an empty stack),
    // double quotes, or the word of ${VAR:-word}.
    enum class Inside { Double, Brace };
    std::vector<Inside> stack;
    const qsizetype n = line.size();
    auto at = [&](qsizetype i) { return i < n ? line[i] : QChar(); };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = line[i];
        const bool unquoted = stack.empty() || stack.back() == Inside::Brace;
        const bool inDouble = !stack.empty() && stack.back() == Inside::Double;
        if (c == u'\\') {
            if (i + 1 >= n) return {Refusal::TrailingBackslash, QStringLiteral("\\")};
            ++i;
        } else if (c == u'\'' && unquoted) {
            const qsizetype end = line.indexOf(u'\'', i + 1);
            if (end < 0) return {Refusal::OpenQuote, QStringLiteral("'")};
            i = end;
        } else if (c == u'"') {
            if (inDouble)
                stack.pop_back();
            else if (unquoted)
                stack.push_back(Inside::Double);
        } else if (c == u'`') {
            return {Refusal::CommandSubstitution, QStringLiteral("`")};
        } else if (c == u'$' && at(i + 1) == u'(') {
            if (at(i + 2) == u'(') return {Refusal::Arithmetic, QStringLiteral("$((")};
            return {Refusal::CommandSubstitution, QStringLiteral("$(")};
        } else if (c == u'$' && at(i + 1) == u'[') {
            return {Refusal::Arithmetic, QStringLiteral("$[")};
        } else if (c == u'$' && at(i + 1) == u'{') {
            qsizetype j = i + 2;
            if (at(j) == u'#' && isNameChar(at(j + 1))) ++j;  // ${#VAR}, the length
            if (isSpecialParameter(at(j)))
                return {Refusal::SpecialParameter, line.mid(i, j + 1 - i).toString()};
            while (j < n && isNameChar(line[j])) ++j;
            const qsizetype op = at(j) == u':' ? j + 1 : j;
            if (at(op) == u'=') return {Refusal::Assignment, line.mid(i, op + 1 - i).toString()};
            if (at(op) == u'?') return {Refusal::ErrorIfUnset, line.mid(i, op + 1 - i).toString()};
            stack.push_back(Inside::Brace);
            i = j - 1;
        } else if (c == u'$' && isSpecialParameter(at(i + 1))) {
            return {Refusal::SpecialParameter, line.mid(i, 2).toString()};
        } else if (c == u'}' && !stack.empty() && stack.back() == Inside::Brace) {
            stack.pop_back();
        } else if (stack.empty() && QStringView(u"|;&<>(){}\n").contains(c)) {
            return {Refusal::ShellCharacter, QString(c)};
        }
    }
    if (stack.empty()) return {};
    if (stack.back() == Inside::Double) return {Refusal::OpenQuote, QStringLiteral("\"")};
    return {Refusal::OpenExpansion, QStringLiteral("${")};
}

// The line as one argument of sh -c, in single quotes.
QString asShellCommand(QStringView line) {
    QString quoted = line.toString();
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return QStringLiteral("sh -c '") + quoted + QStringLiteral("'");
}

AppError refusedLine(QStringView line, const Refusal& found) {
    const QString shown = QStringLiteral("«") + line.toString() + QStringLiteral("»");
    const QString what = QStringLiteral("«") + found.what + QStringLiteral("»");
    const QString shellOnly =
        QStringLiteral(". Программа запускается без оболочки; для синтаксиса оболочки напишите ") +
        asShellCommand(line);
    QString text;
    switch (found.kind) {
        case Refusal::ShellCharacter:
            text = (found.what == QStringLiteral("\n") ? QStringLiteral("Перевод строки")
                                                       : QStringLiteral("Знак ") + what) +
                   QStringLiteral(" в командной строке ") + shown +
                   QStringLiteral(" понимает только оболочка") + shellOnly;
            break;
        case Refusal::CommandSubstitution:
            text = QStringLiteral("Подстановку команды ") + what +
                   QStringLiteral(" в командной строке ") + shown +
                   QStringLiteral(" выполняет только оболочка") + shellOnly;
            break;
        case Refusal::Arithmetic:
            text = QStringLiteral("Арифметическую подстановку ") + what +
                   QStringLiteral(" в командной строке ") + shown +
                   QStringLiteral(" выполняет только оболочка") + shellOnly;
            break;
        case Refusal::SpecialParameter:
            text = QStringLiteral("Параметр оболочки ") + what +
                   QStringLiteral(" в командной строке ") + shown +
                   QStringLiteral(" есть только в оболочке") + shellOnly;
            break;
        case Refusal::Assignment:
        case Refusal::ErrorIfUnset:
            text = QStringLiteral("Подстановку «") + found.what +
                   QStringLiteral("…}» в командной строке ") + shown +
                   QStringLiteral(" выполняет только оболочка") + shellOnly;
            break;
        case Refusal::OpenQuote:
            text = QStringLiteral("В командной строке ") + shown +
                   QStringLiteral(" не закрыта кавычка ") + what;
            break;
        case Refusal::OpenExpansion:
            text = QStringLiteral("В командной строке ") + shown +
                   QStringLiteral(" не закрыта подстановка ") + what;
            break;
        case Refusal::TrailingBackslash:
            text = QStringLiteral("Командная строка ") + shown +
                   QStringLiteral(" кончается обратной косой чертой «\\»");
            break;
        case Refusal::None:
            text = QStringLiteral("Командную строку ") + shown +
                   QStringLiteral(" не удаётся разобрать по правилам оболочки");
            break;
    }
    return {errnum::RefusedCommandLine, text};
}

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// The file to execute: the name itself when it holds a "/", otherwise the
// first executable regular file of that name on PATH. Sets err when there is
// none (EACCES when one exists but cannot be executed, ENOENT otherwise).
std::string resolveProgram(const std::string& name, int& err) {
    err = 0;
    if (name.find('/') != std::string::npos) return name;
    const char* env = std::getenv("PATH");
    const std::string path = env ? env : "/bin:/usr/bin";
    bool sawOther = false;
    std::size_t begin = 0;
    while (begin <= path.size()) {
        std::size_t end = path.find(':', begin);
        if (end == std::string::npos) end = path.size();
        const std::string dir = end == begin ? std::string(".") : path.substr(begin, end - begin);
        const std::string candidate = dir + "/" + name;
        if (isExecutableFile(candidate)) return candidate;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0) sawOther = true;
        begin = end + 1;
    }
    err = sawOther ? EACCES : ENOENT;
    return {};
}

void reportAndExit(int fd, int err) {
    // The parent reads the number; nothing else is safe to do here.
    [[maybe_unused]] const ssize_t n = ::write(fd, &err, sizeof err);
    _exit(127);
}

// In the program's process, before it is executed: the signal mask and the
// dispositions this program changed go back to their defaults, and no
// descriptor except the standard three reaches the new program.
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

}  // namespace

QByteArrayList splitCommandLine(QStringView commandLine) {
    // Blanks and line breaks at the ends are no part of the line (one typed
    // or pasted with a line break at its end still runs).
    QStringView line = commandLine;
    while (!line.isEmpty() && isBlankOrBreak(line.front())) line = line.mid(1);
    while (!line.isEmpty() && isBlankOrBreak(line.back())) line.chop(1);
    if (line.contains(QChar(u'\0'))) {
        throw AppError(errnum::InvalidCall,
                       QStringLiteral("Командная строка содержит нулевой символ: «") +
                           line.toString() + QStringLiteral("»"));
    }
    // Whatever the reading of the line refuses is refused before wordexp runs:
    // wordexp misreads some of it and crashes on some (${X?}, $(())), also
    // behind a construct it would have refused first, such as $().
    const Refusal found = findRefusal(line);
    if (found.kind != Refusal::None) throw refusedLine(line, found);

    if (auto words = expandWords(QFile::encodeName(line.toString()))) return *std::move(words);
    throw refusedLine(line, found);
}

std::optional<QByteArrayList> expandWords(const QByteArray& line) {
    // A shell that starts sets IFS to blank, tab and line break whatever the
    // environment says; wordexp reads the environment's, so one there (which
    // shells do not export) is dropped. Pathname expansion stays: a user
    // writes ~/logs/*.log as in a terminal.
    if (std::getenv("IFS") != nullptr) ::unsetenv("IFS");

    wordexp_t we{};
    // WRDE_NOCMD: a command substitution is refused instead of run by a shell.
    const int rc = ::wordexp(line.constData(), &we, WRDE_NOCMD);
    if (rc == 0) {
        QByteArrayList words;
        words.reserve(static_cast<qsizetype>(we.we_wordc));
        for (std::size_t i = 0; i < we.we_wordc; ++i) words.push_back(QByteArray(we.we_wordv[i]));
        ::wordfree(&we);
        return words;
    }
    // After WRDE_NOSPACE the words so far are allocated; after the others not.
    if (rc == WRDE_NOSPACE) {
        ::wordfree(&we);
        throw AppError(errnum::OutOfMemory,
                       QStringLiteral("Недостаточно памяти для разбора командной строки «") +
                           QFile::decodeName(line) + QStringLiteral("»"));
    }
    return std::nullopt;
}

// One started program whose end is awaited: its process descriptor and the
// notifier that tells the event loop it became readable (the program ended).
// Without a descriptor (an old kernel) the poll looks for the end instead.
struct PosixProgramStarter::Watch {
    int pidfd = -1;
    std::unique_ptr<QSocketNotifier> notifier;

    ~Watch() {
        notifier.reset();
        if (pidfd >= 0) ::close(pidfd);
    }
};

PosixProgramStarter::PosixProgramStarter() = default;

// Programs still running stay children of this process until it ends; init
// reaps them then.
PosixProgramStarter::~PosixProgramStarter() = default;

std::int64_t PosixProgramStarter::start(const QString& commandLine) {
    QByteArrayList args = splitCommandLine(commandLine);
    if (args.isEmpty() || args.front().isEmpty()) {
        throw AppError(errnum::InvalidCall,
                       QStringLiteral("Программа не указана в командной строке «") + commandLine +
                           QStringLiteral("»"));
    }
    const QString program = QFile::decodeName(args.front());

    int err = 0;
    const std::string path = resolveProgram(args.front().toStdString(), err);
    if (err != 0) throw startError(err, program);

    // Everything the child needs is prepared here: after fork it only makes
    // system calls.
    std::vector<char*> argv;
    argv.reserve(static_cast<std::size_t>(args.size()) + 1);
    for (QByteArray& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw startError(errno, program);

    const pid_t child = ::fork();
    if (child < 0) {
        const int e = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        throw startError(e, program);
    }
    if (child == 0) {
        ::close(fds[0]);
        if (::setsid() < 0) reportAndExit(fds[1], errno);
        resetProcessState();
        ::execve(path.c_str(), argv.data(), environ);
        reportAndExit(fds[1], errno);
    }

    ::close(fds[1]);
    // The write end closes when the program has been executed (close on
    // exec); before that, a failure sends its error number.
    int childErr = 0;
    ssize_t n = 0;
    do {
        n = ::read(fds[0], &childErr, sizeof childErr);
    } while (n < 0 && errno == EINTR);
    ::close(fds[0]);
    if (n != 0) {
        // The child ends right after it reported: reaped here.
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        throw startError(n == static_cast<ssize_t>(sizeof childErr) ? childErr : EIO, program);
    }
    watch(child);
    return child;
}

void PosixProgramStarter::watch(pid_t pid) {
    auto w = std::make_unique<Watch>();
    w->pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (w->pidfd >= 0) {
        w->notifier = std::make_unique<QSocketNotifier>(w->pidfd, QSocketNotifier::Read);
        QObject::connect(w->notifier.get(), &QSocketNotifier::activated, w->notifier.get(),
                         [this, pid] { reap(pid); });
    } else if (!poll_) {
        poll_ = std::make_unique<QTimer>();
        poll_->setInterval(1000);
        QObject::connect(poll_.get(), &QTimer::timeout, poll_.get(), [this] { pollUnwatched(); });
        poll_->start();
    }
    watched_[pid] = std::move(w);
}

bool PosixProgramStarter::reap(pid_t pid) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG) != 0) {
        // Reaped elsewhere (a handler of SIGCHLD set to ignore): nothing to tell.
        if (errno != ECHILD) return false;
        forget(pid);
        return true;
    }
    if (info.si_pid == 0) return false;  // still running
    const bool signaled = info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
    const ProgramExit exit{signaled, info.si_status};
    forget(pid);
    if (ended) ended(pid, exit);
    return true;
}

void PosixProgramStarter::forget(pid_t pid) {
    const auto it = watched_.find(pid);
    if (it == watched_.end()) return;
    // The notifier may be the one whose signal called here: it goes once
    // that signal has returned, disabled so that the closed descriptor is
    // not watched meanwhile.
    if (QSocketNotifier* n = it->second->notifier.release()) {
        n->setEnabled(false);
        n->deleteLater();
    }
    watched_.erase(it);
}

void PosixProgramStarter::pollUnwatched() {
    std::vector<pid_t> polled;
    for (const auto& [pid, w] : watched_)
        if (!w->notifier) polled.push_back(pid);
    for (const pid_t pid : polled) reap(pid);
}

}  // namespace velmora
