// SPDX-License-Identifier: GPL-3.0-or-later
// The task list's calendar files: a dropped .ics file is imported and its
// report shown; the row menu's export writes the current task.
#include "fakes.h"
#include "ical/calendarreader.h"
#include "tasks/clstask.h"
#include "tasks/clstasks.h"
#include "tasks/weekdaynames.h"
#include "ui/frmtasks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUrl>

namespace velmora {
namespace {

using testing::ManualClock;
using testing::ScriptedMessageBoxes;
using testing::TempDatabase;

// Each test starts with its own temporary database, a loaded task list and a shown form. The tests
// then drive the form through events, its drop handler or its row menu, and read results from the
// list, the view's model and the recorded message boxes.
class TaskListCalendar : public ::testing::Test {
  protected:
    void SetUp() override {
        fillWeekdayNames();
        tasks = std::make_unique<clsTasks>(db.directory(), clock, boxes);
        tasks->Load();
        form = std::make_unique<frmTasks>(*tasks, clock, boxes);
        form->show();
    }
    // A failed write is recorded without stopping the test, and the path is returned either way.
    QString write(const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        EXPECT_TRUE(testing::writeFileBytes(path, bytes));
        return path;
    }
    // Counts what the view's model holds, so a drop that fills the list but leaves the view stale
    // is caught.
    int rows() const {
        return form->findChild<QTreeView*>(QStringLiteral("ListView"))->model()->rowCount();
    }

    // Members are destroyed in reverse order: the form goes before the list it was built on, and
    // both go before the boxes, clock and database.
    QTemporaryDir dir;
    TempDatabase db;
    ManualClock clock;  // 17.12.2007 09:05:40
    ScriptedMessageBoxes boxes;
    std::unique_ptr<clsTasks> tasks;
    std::unique_ptr<frmTasks> form;
};

// Only the second event carries a program to run, so its report line and its task can be checked
// for the dropped command.
const QByteArray TwoEvents =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\n"
    "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20080101T090000\r\nSUMMARY:Новый год\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:b\r\nDTSTART:20080102T090000\r\nSUMMARY:Копия\r\n"
    "X-VELMORA-RUN:backup --all\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

TEST_F(TaskListCalendar, ADroppedFileIsImportedAndItsReportShown) {
    const QString path = write("calendar.ics", TwoEvents);
    // Dropped as a desktop's file manager drops it.
    QMimeData data;
    // The second file is never created. One box and two tasks after the drop show that it adds
    // neither a report nor an error.
    data.setUrls({QUrl::fromLocalFile(path), QUrl::fromLocalFile(dir.filePath("notes.txt"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &drop);

    EXPECT_EQ(rows(), 2);
    ASSERT_EQ(tasks->Count(), 2);
    // Index 0 is the later event, «Копия», because the older task sits at index 1. Its program
    // must not reach the task.
    EXPECT_TRUE(tasks->task(0)->RUNA_().isEmpty());
    ASSERT_EQ(boxes.shown.size(), 1u);
    const auto& box = boxes.shown[0];
    EXPECT_EQ(box.title, QStringLiteral("Импорт из iCalendar"));
    EXPECT_EQ(box.icon, MsgIcon::Information);
    EXPECT_TRUE(
        box.text.startsWith(QStringLiteral("calendar.ics:\r\n1. «Новый год»: добавлена задача ")))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("программа «backup --all» не перенесена")));
    EXPECT_TRUE(box.text.endsWith(QStringLiteral("добавлено задач: 2, пропущено: 0")));

    // Once more: nothing twice.
    form->Form_DropFiles({path});
    EXPECT_EQ(tasks->Count(), 2);
    // The first report is still in the record, so the new one is read from the end.
    EXPECT_TRUE(
        boxes.shown.back().text.contains(QStringLiteral("добавлено задач: 0, пропущено: 2")));
}

TEST_F(TaskListCalendar, ABadFileChangesNothingAndSaysWhy) {
    // 120 bytes end just after the first SUMMARY line: 101 bytes up to its text, 17 for «Новый
    // год» in UTF-8 and 2 for the line break. The event is therefore never closed.
    form->Form_DropFiles({write("cut.ics", TwoEvents.left(120))});
    EXPECT_EQ(tasks->Count(), 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(
        boxes.shown[0].text.contains(QStringLiteral("cut.ics не импортирован: файл обрывается")))
        << boxes.shown[0].text.toStdString();
}

TEST_F(TaskListCalendar, ExportWritesTheCurrentTaskToTheChosenFile) {
    form->Form_DropFiles({write("calendar.ics", TwoEvents)});
    // Drops the import report, so the empty check after the export speaks for the export alone.
    boxes.shown.clear();
    const QString path = dir.filePath(QStringLiteral("out.ics"));
    QString suggested;
    // Stands in for the file dialog: it keeps the suggested name and answers with a fixed path.
    form->askExportPath = [&](const QString& s) {
        suggested = s;
        return path;
    };
    // From the row menu of the older task, «Новый год».
    QMenu menu;
    form->fillRowMenu(menu, 1);
    QAction* item = menu.findChild<QAction*>(QStringLiteral("mnuRowExportIcs"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), QStringLiteral("Экспорт в iCalendar…"));
    item->trigger();
    EXPECT_EQ(suggested, QStringLiteral("velmora-%1.ics").arg(tasks->task(1)->ID));
    // Reading the file back checks its content without depending on the exact bytes written.
    const CalendarFile back = readCalendar(testing::fileBytes(path), {}, clock.now().datePart());
    ASSERT_EQ(back.entries.size(), 1u);
    EXPECT_EQ(back.entries[0].uid, QStringLiteral("a"));  // the event it came from
    ASSERT_TRUE(back.entries[0].task);
    EXPECT_EQ(back.entries[0].task->message, QStringLiteral("Новый год"));
    EXPECT_TRUE(boxes.shown.empty());

    // Nothing chosen: nothing written.
    ASSERT_TRUE(QFile::remove(path));
    // An empty path means the choice was cancelled. The earlier output had to be removed first, or
    // the last check would find it.
    form->askExportPath = [](const QString&) { return QString(); };
    form->mnuExportIcs_Click(1);
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
}  // namespace velmora
