// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/calendarcommands.h"

#include "app/singleinstance.h"
#include "ical/calendarexport.h"
#include "ical/calendarimport.h"
#include "ical/calendarreader.h"
#include "ical/importrequest.h"
#include "platform/clock.h"
#include "platform/systemerrors.h"
#include "tasks/clstask.h"
#include "tasks/clstasks.h"
#include "tasks/nextrun.h"
#include "tasks/taskstore.h"

#include <QSaveFile>
#include <QStringBuilder>

#include <algorithm>
#include <ctime>

namespace velmora {

// Moves tasks between the store and an iCalendar file. Export loads the tasks, picks and sorts
// them by ID, and turns them into text for a file or standard output. Import parses the whole file
// before anything is added, then either adds the entries to the store itself or sends them as
// request lines, one after another, to the program that is already running. Import outcomes sit in
// a vector parallel to the file's entries, so a complete report follows the file's order on both
// ways. Failures come back as a result with a status and text for the caller.
CommandLineResult exportCalendar(const Command& command, const CommandLineContext& c,
                                 const TaskStore& store) {
    Tasks all;
    // The callback gives the store a record to fill for a task. Records live behind shared
    // pointers, so a reference handed out earlier stays valid while the vector grows.
    store.readAll([&]() -> clsTask& {
        all.push_back(std::make_shared<clsTask>(store.clock()));
        return *all.back();
    });
    Tasks chosen;
    if (command.ids.empty()) {
        chosen = all;
    } else {
        // An ID named twice is exported once: 5 3 5 gives tasks 5 and 3, which the sort below
        // turns into 3 and 5. The first unknown ID ends the command before the output file is
        // opened.
        for (const std::int16_t id : command.ids) {
            const int index = clsTasks::indexOfId(all, id);
            if (index < 0) return commandFailure(QStringLiteral("нет задачи с номером %1").arg(id));
            if (std::find(chosen.begin(), chosen.end(), all[static_cast<std::size_t>(index)]) ==
                chosen.end())
                chosen.push_back(all[static_cast<std::size_t>(index)]);
        }
    }
    std::sort(chosen.begin(), chosen.end(),
              [](const auto& a, const auto& b) { return a->ID < b->ID; });
    const WrittenCalendar written =
        exportTasks(store, chosen, c.clock.now().datePart(), std::time(nullptr));
    QString err;
    for (const QString& line : written.notWritten) err += QStringLiteral("velmora: ") % line % '\n';
    // The count takes a line of notWritten as one chosen task left out: 5 chosen with 2 lines
    // gives 3.
    const int count = static_cast<int>(chosen.size() - written.notWritten.size());
    // Standard output gets the calendar text alone, without the summary line, so that it can be
    // piped on as a calendar.
    if (command.file == QLatin1String("-")) return {0, QString::fromUtf8(written.text), err};
    QSaveFile file(command.file);
    // QSaveFile collects the text in a temporary file and puts it in place at commit. A failed
    // open, a short write or a failed commit therefore leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(written.text) != written.text.size() ||
        !file.commit())
        return commandFailure(QStringLiteral("не удалось записать файл %1 (%2)")
                                  .arg(command.file, fileErrorText(command.file, file, true)));
    return {0, QStringLiteral("Выгружено задач: %1 в %2\n").arg(count).arg(command.file), err};
}

CommandLineResult importCalendar(const Command& command, const CommandLineContext& c,
                                 const TaskStore& store) {
    QByteArray bytes;
    if (const QString why = readCalendarBytes(command.file, bytes); !why.isEmpty())
        return commandFailure(why % QStringLiteral("; ничего не изменено"));
    ReadOptions options;
    options.importPrograms = command.importPrograms;
    const CalendarFile file = readCalendar(bytes, options, c.clock.now().datePart());
    if (!file.error.isEmpty())
        return commandFailure(QStringLiteral("файл ") % command.file % QStringLiteral(": ") %
                              file.error % QStringLiteral("; ничего не изменено"));

    // With no program running the store is changed from here. Otherwise the running program does
    // the adding, and this process just sends requests and collects the answers.
    if (!c.program.running()) {
        const std::vector<ImportOutcome> outcomes =
            addImportedTasks(store, file.entries, firstMinuteOfNewStart(c.clock.now()));
        return {0, importReport(file.entries, outcomes), {}};
    }

    // The running program adds them, batch by batch; the reader's own
    // reasons stand for the events it skipped.
    std::vector<ImportOutcome> outcomes(file.entries.size());
    for (std::size_t i = 0; i < file.entries.size(); ++i)
        outcomes[i].notImported = file.entries[i].notImported;
    const std::vector<ImportBatch> batches =
        importRequestLines(file.entries, SingleInstance::MaxRequest - 1);
    // Counts the batches answered in full. It is also the index of the batch being asked, so when
    // batch 2 fails, partial reports the entries of batches 0 and 1.
    std::size_t done = 0;
    const auto partial = [&](int status, const QString& why) {
        std::vector<ImportEntry> entries;
        std::vector<ImportOutcome> got;
        for (std::size_t b = 0; b < done; ++b) {
            for (const std::size_t i : batches[b].entries) {
                entries.push_back(file.entries[i]);
                got.push_back(outcomes[i]);
            }
        }
        const QString report = got.empty() ? QString() : importReport(entries, got);
        return CommandLineResult{status, report, QStringLiteral("velmora: ") % why % '\n'};
    };
    for (; done < batches.size(); ++done) {
        const ImportBatch& batch = batches[done];
        const InstanceReply reply = c.program.ask(batch.line, SingleInstance::AnswerTimeoutMs);
        using Outcome = InstanceReply::Outcome;
        const QString nothing = done == 0 ? QStringLiteral("; ничего не изменено")
                                          : QStringLiteral("; добавлено то, что выше");
        if (reply.outcome == Outcome::NotDelivered ||
            reply.outcome == Outcome::NotDeliveredOtherUser)
            return partial(1, QStringLiteral("запущенная Velmora не отвечает") % nothing);
        // Status 3, not 1, since the outcome of this batch is unknown. The usual ending about what
        // was changed is left off for the same reason.
        if (reply.outcome == Outcome::NoAnswer)
            return partial(3, QStringLiteral("запущенная Velmora приняла события, но не ответила "
                                             "вовремя; добавлены ли они, неизвестно: посмотрите "
                                             "velmora --list, прежде чем повторять"));
        if (reply.line.startsWith("error "))
            return partial(1, QString::fromUtf8(reply.line.mid(6)) % nothing);
        const auto answer = parseImportAnswer(reply.line, batch.entries.size());
        if (!answer)
            return partial(1, QStringLiteral("непонятный ответ запущенной Velmora: ") %
                                  QString::fromUtf8(reply.line.left(200)));
        // Answers are matched by position: for a batch of entries 4 and 7, answer 0 goes to
        // outcomes[4] and answer 1 to outcomes[7].
        for (std::size_t k = 0; k < batch.entries.size(); ++k)
            outcomes[batch.entries[k]] = (*answer)[k];
    }
    return {0, importReport(file.entries, outcomes), {}};
}

}  // namespace velmora
