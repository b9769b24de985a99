// SPDX-License-Identifier: GPL-3.0-or-later
// The task list window's calendar files: an .ics file dropped on it, the row
// menu's export.
#include "ical/calendarexport.h"
#include "ical/calendarimport.h"
#include "ical/calendarreader.h"
#include "platform/apperror.h"
#include "platform/clock.h"
#include "platform/linebreaks.h"
#include "platform/messageboxes.h"
#include "platform/systemerrors.h"
#include "tasks/clstask.h"
#include "tasks/clstasks.h"
#include "tasks/nextrun.h"
#include "ui/frmtasks.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QSaveFile>
#include <QStringBuilder>
#include <QUrl>

#include <ctime>

namespace velmora {

namespace {

// Turns dropped calendar files into tasks and writes a single task out as a calendar file. A drag
// and its drop filter their paths through the same helper, and the drop hands them to an import
// loop that reads, parses, stores and reports one file at a time. The export goes from a list row
// to a path, then to the calendar text, and touches the disk last. Both directions share the
// window's task collection, clock and message boxes, so the list is reloaded from the store after
// an import that added something.
const QString ImportTitle = QStringLiteral("Импорт из iCalendar");
const QString ExportTitle = QStringLiteral("Экспорт в iCalendar");
// A report longer than this many event lines is cut in the box (the
// summary stays); --import prints it whole.
constexpr int BoxReportLines = 30;

// Only the name decides here, in any case, so "PLAN.ICS" passes; the content is judged later by
// readCalendar.
bool isCalendarFile(const QString& path) {
    return path.endsWith(QStringLiteral(".ics"), Qt::CaseInsensitive) ||
           path.endsWith(QStringLiteral(".ical"), Qt::CaseInsensitive);
}

// Null data, or data without URLs, gives an empty list, which both drag handlers take as "not for
// us". In a mixed drop the remote URLs and other file types are left out silently.
QStringList calendarFiles(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && isCalendarFile(url.toLocalFile())) paths << url.toLocalFile();
    return paths;
}

QString boxReport(const QString& report) {
    // Empty parts are skipped so that a trailing line break cannot put an empty string where the
    // summary, the last line, is expected.
    QStringList lines = report.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The extra one is the summary: 30 event lines and a summary still fit uncut. With 41 lines
    // the summary is taken off, 40 remain, 10 are counted as more, and the box shows 30 lines, the
    // note and the summary.
    if (lines.size() > BoxReportLines + 1) {
        const QString summary = lines.takeLast();
        const qsizetype more = lines.size() - BoxReportLines;
        lines = lines.mid(0, BoxReportLines);
        lines << QStringLiteral("… и ещё строк: %1 (полный отчёт: velmora --import)").arg(more)
              << summary;
    }
    return lines.join(ProgramLineBreak);
}

}  // namespace

void frmTasks::dragEnterEvent(QDragEnterEvent* event) {
    if (!calendarFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void frmTasks::dropEvent(QDropEvent* event) {
    const QStringList paths = calendarFiles(event->mimeData());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    Form_DropFiles(paths);
}

void frmTasks::Form_DropFiles(const QStringList& paths) {
    // Each file stands alone: a failure shows its box and goes on to the next path.
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        QByteArray bytes;
        QString error = readCalendarBytes(path, bytes);
        CalendarFile file;
        // Parsing runs only on bytes that were read, and its error lands in the same variable, so
        // one box serves both failures.
        if (error.isEmpty()) {
            file = readCalendar(bytes, ReadOptions{}, clock_.now().datePart());
            error = file.error;
        }
        if (!error.isEmpty()) {
            boxes_.show(
                QStringLiteral("Файл %1 не импортирован: %2. Ничего не изменено.").arg(name, error),
                ImportTitle, MsgIcon::Critical, MsgButtons::Ok);
            continue;
        }
        std::vector<ImportOutcome> outcomes;
        try {
            // An unset firstMinute_ falls back to the clock. The minute is worked out anew for
            // each file, since the boxes in between can stay open for a while.
            const DateTime first =
                firstMinute_ ? firstMinute_() : firstMinuteOfNewStart(clock_.now());
            outcomes = addImportedTasks(tasks_.store(), file.entries, first);
        } catch (const std::exception& e) {
            showErrorBox(boxes_, AppError::fromException(e));
            continue;
        }
        // A file that added nothing leaves the shown list alone. After a failed reload the list is
        // still redrawn, and the import report still follows.
        if (importCounts(outcomes).added > 0) {
            if (const std::optional<AppError> failure = tasks_.reload())
                showErrorBox(boxes_, *failure);
            RefreshList();
        }
        boxes_.show(name % QLatin1Char(':') % ProgramLineBreak %
                        boxReport(importReport(file.entries, outcomes)),
                    ImportTitle, MsgIcon::Information, MsgButtons::Ok);
    }
}

void frmTasks::mnuExportIcs_Click(int index) {
    // The range is checked on the full int, before the index is narrowed to 16 bits.
    if (index < 0 || index >= tasks_.Count()) return;
    const std::shared_ptr<clsTask> task = tasks_.task(static_cast<std::int16_t>(index));
    const QString suggested = QStringLiteral("velmora-%1.ics").arg(task->ID);
    // A set askExportPath takes the place of the file dialog. An empty path from either ends the
    // export without a message.
    const QString path = askExportPath
                             ? askExportPath(suggested)
                             : QFileDialog::getSaveFileName(this, ExportTitle, suggested,
                                                            QStringLiteral("iCalendar (*.ics)"));
    if (path.isEmpty()) return;
    try {
        const WrittenCalendar written =
            exportTasks(tasks_.store(), {task}, clock_.now().datePart(), std::time(nullptr));
        // Anything that could not be expressed stops the export before the file is opened, so a
        // file already at that path stays as it was.
        if (!written.notWritten.isEmpty()) {
            boxes_.show(written.notWritten.join(ProgramLineBreak), ExportTitle, MsgIcon::Critical,
                        MsgButtons::Ok);
            return;
        }
        // QSaveFile writes to a temporary file and replaces the target only in commit(). The
        // conditions short-circuit, so a failed open or a short write never reaches commit() and
        // the old content survives.
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(written.text) != written.text.size() ||
            !out.commit())
            boxes_.show(QStringLiteral("Не удалось записать файл %1 (%2)")
                            .arg(path, fileErrorText(path, out, true)),
                        ExportTitle, MsgIcon::Critical, MsgButtons::Ok);
    } catch (const std::exception& e) {
        showErrorBox(boxes_, AppError::fromException(e));
    }
}

}  // namespace velmora
