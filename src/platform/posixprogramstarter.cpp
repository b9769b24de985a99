#include "platform/posixprogramstarter.h"

#include "platform/apperror.h"

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace velmora {

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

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

QStringList splitCommandLine(QStringView line) {
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'\\' && i + 1 < line.size() && line[i + 1] == u'"') {
            word += u'"';
            inWord = true;
            ++i;
        } else if (c == u'"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && isBlank(c)) {
            if (inWord) {
                words.push_back(word);
                word.clear();
                inWord = false;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

void PosixProgramStarter::start(const QString& commandLine) {
    const QStringList words = splitCommandLine(commandLine);
    if (words.isEmpty() || words.front().isEmpty()) {
        throw AppError(errnum::InvalidCall,
                       QStringLiteral("Программа не указана в командной строке «") + commandLine +
                           QStringLiteral("»"));
    }
    const QString& program = words.front();

    std::vector<QByteArray> args;
    args.reserve(static_cast<std::size_t>(words.size()));
    for (const QString& w : words) {
        if (w.contains(QChar(u'\0'))) throw startError(EINVAL, program);
        args.push_back(QFile::encodeName(w));
    }
    int err = 0;
    const std::string path = resolveProgram(args.front().toStdString(), err);
    if (err != 0) throw startError(err, program);

    // Everything the children need is prepared here: after fork they only
    // make system calls.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (QByteArray& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw startError(errno, program);

    const pid_t helper = ::fork();
    if (helper < 0) {
        const int e = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        throw startError(e, program);
    }
    if (helper == 0) {
        // The helper opens a new session and hands the program to init by
        // ending at once, so that the program is nobody's zombie.
        ::close(fds[0]);
        if (::setsid() < 0) reportAndExit(fds[1], errno);
        const pid_t child = ::fork();
        if (child < 0) reportAndExit(fds[1], errno);
        if (child == 0) {
            resetProcessState();
            ::execve(path.c_str(), argv.data(), environ);
            reportAndExit(fds[1], errno);
        }
        _exit(0);
    }

    ::close(fds[1]);
    int status = 0;
    while (::waitpid(helper, &status, 0) < 0 && errno == EINTR) {
    }
    // The write end closes when the program has been executed (close on
    // exec); before that, a failure sends its error number.
    int childErr = 0;
    ssize_t n = 0;
    do {
        n = ::read(fds[0], &childErr, sizeof childErr);
    } while (n < 0 && errno == EINTR);
    ::close(fds[0]);
    if (n == static_cast<ssize_t>(sizeof childErr)) throw startError(childErr, program);
    if (n != 0) throw startError(EIO, program);
}

}  // namespace velmora
