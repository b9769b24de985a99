// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/synccommands.h"

#include "app/singleinstance.h"
#include "platform/clock.h"
#include "platform/clockgaps.h"
#include "sync/caldavsync.h"
#include "sync/qthttpclient.h"
#include "sync/syncjournal.h"
#include "sync/syncpassword.h"
#include "sync/syncservice.h"
#include "sync/syncstore.h"
#include "tasks/journalstore.h"
#include "tasks/nextrun.h"
#include "tasks/taskstore.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QStringBuilder>
#include <QThread>

#include <termios.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <string>

namespace velmora {

namespace {

// A line of standard input; on a terminal asked for on stderr, not echoed.
QString passwordFromInput(const QString& prompt, QString& error) {
    // Prompting and echo control happen only on a terminal; piped or redirected input goes
    // straight to the read loop, so scripts can feed the password without a prompt. The prompt
    // goes to stderr and so does not mix with what is written to stdout.
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios saved{};
    if (terminal) {
        std::fputs(prompt.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        if (::tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios quiet = saved;
            // Only the ECHO bit is cleared, so line editing stays as the user had it. TCSAFLUSH
            // also drops input typed before the switch, which would otherwise be read as the start
            // of the password.
            quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
    }
    std::string line;
    int ch = 0;
    // End of input closes the line just as "\n" does, so a file without a final line break works.
    // The size test runs before each push, so the buffer stops at MaxPasswordBytes + 1 bytes:
    // enough to tell "too long" from "exactly at the limit" without reading endless input.
    while ((ch = std::fgetc(stdin)) != EOF && ch != '\n') {
        if (line.size() > static_cast<std::size_t>(MaxPasswordBytes)) break;
        line.push_back(static_cast<char>(ch));
    }
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The user's own Enter was not echoed, so the cursor is moved to a new line here.
        std::fputs("\n", stderr);
    }
    // Input with "\r\n" line ends leaves the "\r" behind. It is removed before the length and
    // emptiness tests, so a lone "\r\n" counts as no password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    QString password;
    if (line.size() > static_cast<std::size_t>(MaxPasswordBytes))
        error = QStringLiteral("пароль длиннее %1 байт").arg(MaxPasswordBytes);
    else if (line.empty())
        error = QStringLiteral("пароль не введён");
    else
        password = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    std::fill(line.begin(), line.end(), '\0');
    return password;
}

// Waits in a local event loop until done is called.
template <typename Start>
void waitFor(Start&& start) {
    // Turns a callback interface into a blocking call. The callback handed to start refers to the
    // locals of this function, so it must not be called after waitFor has returned.
    QEventLoop loop;
    bool finished = false;
    start([&] {
        finished = true;
        loop.quit();
    });
    // start may call done before it returns. A quit() on a loop that is not yet running has no
    // effect, so entering exec() then would wait forever; the flag skips the loop in that case.
    if (!finished) loop.exec();
}

// The running program syncs, and the command line waits for that sync's
// result: "sync" gives its number, "sync-result N" the result once it ended.
// Each request of a sync gives up after 30 s, so a slow server ends in a
// result, never in an unknown outcome.
CommandLineResult syncByProgram(RunningProgram& program) {
    // Starting a sync changes something, so it gets the longer timeout of an action; the polling
    // below uses the shorter one for questions.
    const InstanceReply started = program.ask("sync", SingleInstance::AnswerTimeoutMs);
    if (!started.answered())
        return commandFailure(
            QStringLiteral("запущенная Velmora не ответила; синхронизация не начата"));
    if (started.line.startsWith("error "))
        return commandFailure(QString::fromUtf8(started.line.mid(6)));
    // Cuts off "ok ": from "ok 7" the ticket is "7", sent back as "sync-result 7".
    const QByteArray ticket = started.line.mid(3);
    QElapsedTimer waited;
    waited.start();
    int unanswered = 0;
    while (waited.elapsed() < MaxProgramSyncMs) {
        // The pause comes before each question, the first included, so the running program is
        // asked at most about five times a second. Blocking the thread is fine here, because ask()
        // needs no event loop.
        QThread::msleep(200);
        const InstanceReply r =
            program.ask("sync-result " + ticket, SingleInstance::QuestionTimeoutMs);
        if (!r.answered()) {
            // Gone (its folder no longer held, nobody on the socket): no
            // result will ever come. Alive but silent: a few questions more.
            if (r.outcome != InstanceReply::Outcome::NoAnswer || !program.running())
                return commandFailure(QStringLiteral(
                    "запущенная Velmora завершилась во время синхронизации; её результат "
                    "неизвестен"));
            // Counts silent answers in a row: any answer, "wait" included, sets it back to zero,
            // so a program that is briefly busy does not end the wait.
            if (++unanswered >= MaxUnansweredQuestions)
                return commandFailure(
                    QStringLiteral("запущенная Velmora перестала отвечать во время "
                                   "синхронизации; её результат неизвестен"));
            continue;
        }
        unanswered = 0;
        if (r.line == "wait") continue;
        // The text travels as base64 because an answer is a single line, while a report may hold
        // line breaks. Everything after the first space is decoded: from position 3 for "ok ...",
        // from 6 for "error ...".
        const QString text =
            QString::fromUtf8(QByteArray::fromBase64(r.line.mid(r.line.indexOf(' ') + 1)));
        if (r.line.startsWith("ok ")) return {0, text, {}};
        return commandFailure(QStringLiteral("синхронизация не удалась: ") % text);
    }
    // Only the waiting ends here; nothing tells the running program to stop its sync.
    return commandFailure(
        QStringLiteral("синхронизация запущенной Velmora не закончилась за %1 мин.")
            .arg(MaxProgramSyncMs / 60000));
}

// The journal's notes of a sync the command line ran itself (a running
// program notes its own). A journal that cannot be written changes nothing
// of the sync's outcome.
void noteInJournal(const CommandLineContext& c, const QString& previousError,
                   const SyncResult& result) {
    // previousError must be the error stored before this sync, so callers pass it from the account
    // they loaded at the start and not from a fresh read.
    const std::vector<JournalEntry> entries =
        syncJournalEntries(previousError, result, c.clock.now());
    if (entries.empty()) return;
    try {
        JournalStore(c.folder).write(entries);
    } catch (const AppError&) {
    }
}

}  // namespace

// The running program's side of syncByProgram. "sync" asks the service for a sync and answers at
// once with its ticket, so the asker is not held for the whole sync; any other line is read as a
// question about a ticket. The caller must therefore pass only the sync requests here.
QByteArray answerSyncRequest(SyncService& service, const QByteArray& line) {
    if (line == "sync") {
        const std::optional<int> ticket = service.request();
        if (!ticket) return "error синхронизация не настроена (velmora --sync-setup)";
        return "ok " + QByteArray::number(*ticket);
    }
    bool ok = false;
    // "sync-result " is 12 characters long, so "sync-result 7" leaves "7". A missing or
    // non-numeric ticket fails the conversion and gets an error that is plain text, not base64.
    const int ticket = line.mid(12).toInt(&ok);
    if (!ok) return "error неверный запрос";
    const std::optional<SyncResult> r = service.result(ticket);
    if (!r) return "wait";
    return (r->ok ? QByteArray("ok ") : QByteArray("error ")) +
           (r->ok ? syncReport(*r) : r->error).toUtf8().toBase64();
}

// Works from checks to lasting changes: address, password and certificate first, then the search
// for a calendar or the making of one, then the keyring, and the account last. A failure at any
// step returns before setAccount, so no half-finished account is stored, though a calendar made on
// the server stays there.
CommandLineResult setUpSync(const Command& command, const CommandLineContext& c,
                            const TaskStore& store) {
    // Used only for the host name in the password prompt. The refusal check, the discovery and the
    // path comparison all take command.server as it was given.
    const QUrl address = QUrl::fromUserInput(command.server);
    if (const QString why = addressRefusal(QUrl(command.server)); !why.isEmpty())
        return commandFailure(why);
    QString password;
    if (!command.passwordFile.isEmpty()) {
        if (const QString why = readPasswordFile(command.passwordFile, password); !why.isEmpty())
            return commandFailure(why);
    } else {
        QString why;
        password = passwordFromInput(
            QStringLiteral("Пароль пользователя %1 на %2: ").arg(command.user, address.host()),
            why);
        if (!why.isEmpty()) return commandFailure(why);
    }
    if (!command.certificate.isEmpty() && fingerprintDigest(command.certificate).isEmpty())
        return commandFailure(QStringLiteral("--accept-certificate: «%1» не отпечаток SHA-256 "
                                             "(64 шестнадцатеричные цифры)")
                                  .arg(command.certificate));
    QtHttpClient http(command.user, password);
    http.setAcceptedCertificate(command.certificate);
    Discovery found;
    waitFor([&](auto finished) {
        // finished is captured by copy because it is a parameter of the outer lambda, which may
        // have returned by the time the answer comes. The results are captured by reference, as
        // waitFor keeps this function's locals alive until then.
        discoverCalendars(http, QUrl(command.server), [&, finished](const Discovery& d) {
            found = d;
            finished();
        });
    });
    if (!found.error.isEmpty())
        return commandFailure(QStringLiteral("календарь не найден: ") % found.error);
    // A calendar is taken when its path equals that of the given address or its name is "Velmora"
    // in any letter case. With neither, one is made under the home folder.
    QUrl calendar;
    for (const FoundCalendar& f : found.calendars)
        if (f.url.path() == QUrl(command.server).path() ||
            f.name.compare(QLatin1String("Velmora"), Qt::CaseInsensitive) == 0)
            calendar = f.url;
    // Without a home folder there is no place to make a calendar, so the first one found is used.
    // This happens when the server lists calendars but names no home.
    if (calendar.isEmpty() && found.home.isEmpty() && !found.calendars.empty())
        calendar = found.calendars.front().url;
    if (calendar.isEmpty()) {
        QString why;
        waitFor([&](auto finished) {
            makeCalendar(http, found.home, [&, finished](const QUrl& made, const QString& error) {
                calendar = made;
                why = error;
                finished();
            });
        });
        if (!why.isEmpty())
            return commandFailure(QStringLiteral("календарь «Velmora» не создан: ") % why);
    }
    SyncAccount account;
    account.server = command.server;
    // The address is stored without any "user:password@" part, and the success message below
    // prints this same cleaned form.
    account.calendar = calendar.toString(QUrl::RemoveUserInfo);
    account.user = command.user;
    account.noAlarms = command.noAlarms;
    if (!command.certificate.isEmpty())
        account.certificate = certificateFingerprint(fingerprintDigest(command.certificate));
    if (!command.passwordFile.isEmpty()) {
        // Made absolute because later syncs may run from another working directory, where a
        // relative path would point elsewhere.
        account.passwordFile = QFileInfo(command.passwordFile).absoluteFilePath();
    } else {
        QString why;
        waitFor([&](auto finished) {
            // The key is built from folder, user and calendar. syncNow and turnSyncOff rebuild it
            // from the stored account, so a change to any of the three here must be made there
            // too, or the password is no longer found.
            storePassword(keyringKey(c.folder, account.user, account.calendar), password,
                          [&, finished](const QString& error) {
                              why = error;
                              finished();
                          });
        });
        if (!why.isEmpty())
            return commandFailure(
                why % QStringLiteral("; без связки ключей укажите пароль в файле с правами "
                                     "0600: --sync-password-file ФАЙЛ"));
    }
    password.fill(QLatin1Char('\0'));
    SyncStore(store).setAccount(account);
    return {0,
            QStringLiteral("Синхронизация настроена: календарь %1\n"
                           "Синхронизировать сейчас: velmora --sync\n")
                .arg(account.calendar),
            {}};
}

CommandLineResult syncNow(const CommandLineContext& c, const TaskStore& store) {
    const std::optional<SyncAccount> account = SyncStore(store).account();
    if (!account)
        return commandFailure(QStringLiteral("синхронизация не настроена (velmora --sync-setup)"));
    // Decided before the password is read: when a program runs the folder, it does the sync and
    // writes its own journal notes, and this process opens neither the password file nor the
    // keyring.
    if (c.program.running()) return syncByProgram(c.program);
    QString password;
    QString why;
    if (!account->passwordFile.isEmpty()) {
        why = readPasswordFile(account->passwordFile, password);
    } else {
        waitFor([&](auto finished) {
            readPassword(keyringKey(c.folder, account->user, account->calendar),
                         [&, finished](const QString& p, const QString& error) {
                             password = p;
                             why = error;
                             finished();
                         });
        });
    }
    // No sync is run without a password, so the failure is recorded by hand: stored as the last
    // error and noted in the journal. account is a copy loaded earlier, so its lastError is still
    // the previous one after saveLastError.
    if (!why.isEmpty()) {
        SyncResult failed;
        failed.error = why;
        SyncStore(store).saveLastError(why);
        noteInJournal(c, account->lastError, failed);
        return commandFailure(QStringLiteral("синхронизация не удалась: ") % why);
    }
    QtHttpClient http(account->user, password);
    http.setAcceptedCertificate(account->certificate);
    password.fill(QLatin1Char('\0'));
    CalDavSync sync(store, http, firstMinuteOfNewStart(c.clock.now()));
    SyncResult result;
    waitFor([&](auto finished) {
        sync.run([&, finished](const SyncResult& r) {
            result = r;
            finished();
        });
    });
    // account was loaded before the run, so lastError is the state before this sync whatever the
    // run has stored since. Failed syncs are noted too, hence the call before the check of
    // result.ok.
    noteInJournal(c, account->lastError, result);
    if (!result.ok)
        return commandFailure(QStringLiteral("синхронизация не удалась: ") % result.error);
    return {0, syncReport(result), {}};
}

CommandLineResult turnSyncOff(const CommandLineContext& c, const TaskStore& store) {
    const std::optional<SyncAccount> account = SyncStore(store).account();
    // Turning off what was never set up counts as success, so a script can repeat the command.
    if (!account) return {0, QStringLiteral("Синхронизация не была настроена\n"), {}};
    QString warning;
    // Only a password kept in the keyring is removed; a password file belongs to the user and is
    // left in place.
    if (account->passwordFile.isEmpty()) {
        waitFor([&](auto finished) {
            forgetPassword(keyringKey(c.folder, account->user, account->calendar),
                           [&, finished](const QString& error) {
                               if (!error.isEmpty())
                                   warning = QStringLiteral(
                                                 "velmora: пароль не удалён из связки "
                                                 "ключей: ") %
                                             error % QLatin1Char('\n');
                               finished();
                           });
        });
    }
    // Reached even when the keyring refused to delete the password: that failure is only passed on
    // as a warning, with exit code 0, and sync is turned off all the same.
    SyncStore(store).forget();
    return {0, QStringLiteral("Синхронизация выключена\n"), warning};
}

}  // namespace velmora
