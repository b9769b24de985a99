// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line words over any text: reading a line never starts a
// process (no shell for a command substitution, whatever the line holds),
// and a line without quotes, ~, $ or other characters the shell treats
// specially splits exactly at its blanks.
//
// The first promise is held by the kernel: the lines are read on a thread of
// their own under a seccomp filter that ends that thread when it starts a new
// process or thread (fork, vfork, clone, clone3) or executes a program; the
// fuzzer's thread then finds the reader gone. (A signal would not do:
// posix_spawn blocks them all, and a blocked SIGSYS ends the whole process
// before the input can be kept.) The fuzzer's own thread stays free to start
// its symbolizer.
#include "fuzzclock.h"
#include "platform/apperror.h"
#include "platform/commandwords.h"
#include "platform/posixprogramstarter.h"

#include <QFile>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using namespace velmora;

namespace {

#if defined(__x86_64__)
constexpr std::uint32_t ThisArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t ThisArch = AUDIT_ARCH_AARCH64;
#else
#error "the process guard knows the system calls of x86-64 and AArch64 only"
#endif

// On the calling thread only (no SECCOMP_FILTER_FLAG_TSYNC).
void guardThisThread() {
    const auto stmt = [](std::uint16_t code, std::uint32_t k) {
        return sock_filter{code, 0, 0, k};
    };
    const auto jumpIfEqual = [](std::uint32_t k, std::uint8_t skipIfNot) {
        return sock_filter{BPF_JMP | BPF_JEQ | BPF_K, 0, skipIfNot, k};
    };
    constexpr std::uint32_t Nr = offsetof(seccomp_data, nr);
    constexpr std::uint32_t Arch = offsetof(seccomp_data, arch);
    std::vector<sock_filter> f = {
        stmt(BPF_LD | BPF_W | BPF_ABS, Arch),
        sock_filter{BPF_JMP | BPF_JEQ | BPF_K, 1, 0, ThisArch},
        stmt(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        stmt(BPF_LD | BPF_W | BPF_ABS, Nr),
    };
    for (const std::uint32_t nr : {
#ifdef __NR_fork
             static_cast<std::uint32_t>(__NR_fork),
#endif
#ifdef __NR_vfork
             static_cast<std::uint32_t>(__NR_vfork),
#endif
             static_cast<std::uint32_t>(__NR_clone), static_cast<std::uint32_t>(__NR_clone3),
             static_cast<std::uint32_t>(__NR_execve), static_cast<std::uint32_t>(__NR_execveat)}) {
        f.push_back(jumpIfEqual(nr, 1));
        f.push_back(stmt(BPF_RET | BPF_K, SECCOMP_RET_KILL_THREAD));
    }
    f.push_back(stmt(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));

    sock_fprog prog{static_cast<unsigned short>(f.size()), f.data()};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, 0, &prog) != 0)
        fuzz::broken("the process guard cannot be installed");
}

// One thread under the guard reads every line; the fuzzer's thread hands it
// each line and waits for the words. It lives as long as the process.
class GuardedReader {
  public:
    GuardedReader() : thread_([this] { run(); }) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return tid_ != 0; });
    }

    // False when the kernel ended the reader for starting a process.
    bool read(const QString& text, QByteArrayList& words, bool& accepted) {
        std::unique_lock lock(mutex_);
        text_ = &text;
        words_ = &words;
        accepted_ = &accepted;
        pending_ = true;
        changed_.notify_all();
        while (pending_) {
            if (!changed_.wait_for(lock, std::chrono::milliseconds(100),
                                   [this] { return !pending_; }) &&
                ::syscall(__NR_tgkill, ::getpid(), tid_, 0) != 0)
                return false;
        }
        return true;
    }

  private:
    void run() {
        {
            std::lock_guard lock(mutex_);
            tid_ = static_cast<pid_t>(::syscall(__NR_gettid));
        }
        changed_.notify_all();
        guardThisThread();
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return pending_; });
            lock.unlock();
            try {
                *words_ = splitCommandLine(*text_);
                *accepted_ = true;
            } catch (const AppError&) {
                *accepted_ = false;
            }
            lock.lock();
            pending_ = false;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    pid_t tid_ = 0;
    bool pending_ = false;
    const QString* text_ = nullptr;
    QByteArrayList* words_ = nullptr;
    bool* accepted_ = nullptr;
    std::thread thread_;
};

GuardedReader* reader = nullptr;

bool isBlankOrBreak(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The words of a line that holds none of the characters the shell's word
// rules give a meaning to: the line without its blanks and line breaks at
// both ends, split at its blanks. False for any other line.
bool plainWords(const QByteArray& line, QByteArrayList& out) {
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isBlankOrBreak(line[begin])) ++begin;
    while (end > begin && isBlankOrBreak(line[end - 1])) --end;
    const QByteArray bytes = line.mid(begin, end - begin);
    static constexpr char Special[] = "\"'\\~$`*?[|&;<>(){}\n";
    for (const char c : bytes)
        if (c == '\0' || std::strchr(Special, c) != nullptr) return false;
    for (const QByteArray& w : bytes.split(' '))
        for (const QByteArray& word : w.split('\t'))
            if (!word.isEmpty()) out << word;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The guard itself, in a process of its own (a thread ended by the kernel
    // would leave the sanitizer's record of it behind): a bare clone3 must
    // end it.
    const pid_t child = ::fork();
    if (child == 0) {
        guardThisThread();
        syscall(__NR_clone3, nullptr, 0);
        _exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFSIGNALED(status) ||
        WTERMSIG(status) != SIGSYS)
        fuzz::broken("the process guard does not catch a new process");
    reader = new GuardedReader;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Pathname patterns ("/**/*/*") are expanded against this machine's file
    // tree, whose size is the machine's, not the reader's: such a line can
    // take gigabytes, and the fuzzer would report the machine, not a fault.
    if (std::memchr(data, '*', size) || std::memchr(data, '?', size) ||
        std::memchr(data, '[', size))
        return 0;
    const QString texts[] = {
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
        fuzz::utf16Text(data, size)};
    for (const QString& text : texts) {
        QByteArrayList words;
        bool accepted = false;
        if (!reader->read(text, words, accepted))
            fuzz::broken("reading a command line started a process");
        QByteArrayList expected;
        if (plainWords(QFile::encodeName(text), expected)) {
            if (!accepted) fuzz::broken("a plain line is refused");
            if (words != expected) fuzz::broken("a plain line is not split at its blanks");
        }
    }
    return 0;
}
