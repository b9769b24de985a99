// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/taskrequests.h"

#include "app/requestformat.h"
#include "fakes.h"
#include "tasks/clstask.h"
#include "tasks/clstasks.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace velmora {
namespace {

using testing::ManualClock;
using testing::ScriptedMessageBoxes;
using testing::TempDatabase;

QString insertRow(const char* values) {
    return QStringLiteral(
               "INSERT INTO TBL_TASKS (ID, TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, "
               "TEXT_, RUNA_) VALUES (") +
           QString::fromUtf8(values) + QStringLiteral(");");
}

// A request whose reading of the table afterwards stops at a row it cannot
// read: the change is made and answered at once, the collection keeps what
// was read (the new task, the rows before the bad one and the bad one's own
// task, as a load at start-up does), and only after the answer the error box
// says that the change was made and which tasks are left out.
TEST(TaskRequestsReload, ARowThatCannotBeReadIsReportedAfterTheAnswer) {
    AddRequest add;
    add.type = TypeDaily;
    add.time = QStringLiteral("10:00");
    const struct {
        const char* what;
        QString rows;
        const char* id;  // of the new task
        int count;       // kept after the add
        const char* says;
    } cases[] = {
        {"a bad interval above a good task",
         insertRow("3, 2, '', '08:00', 1, 0, 0, 'good', ''") +
             insertRow("7, 2, '', '08:00', 0, 'abc', 0, 'bad', ''"),
         "8", 2,
         "13\r\nНесоответствие типа\r\nЗадача 8 добавлена, но список задач прочитан не весь: "
         "чтение остановилось на строке задачи 7. Задачи следующих строк не загружены и не "
         "запустятся, пока эта строка не исправлена."},
        {"a missing time between good tasks",
         insertRow("3, 2, '', '08:00', 1, 0, 0, 'good', ''") +
             insertRow("7, 2, '', NULL, 1, 0, 0, 'bad', ''") +
             insertRow("9, 2, '', '09:00', 1, 0, 0, 'good too', ''"),
         "10", 3,
         "94\r\nНедопустимое использование пустого значения\r\nЗадача 10 добавлена, но "
         "список задач прочитан не весь: чтение остановилось на строке задачи 7."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDatabase db;
        ManualClock clock;
        ScriptedMessageBoxes boxes;
        clsTasks tasks(db.directory(), clock, boxes);
        int changes = 0;
        TaskRequests requests(tasks, [&] { ++changes; });
        db.exec(c.rows);

        EXPECT_EQ(requests.answer(addRequestLine(add)), QByteArray("ok ") + c.id);
        // Answered before any box: nothing keeps the asker waiting.
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_EQ(changes, 1);
        ASSERT_EQ(tasks.Count(), c.count);
        EXPECT_EQ(tasks.task(static_cast<std::int16_t>(c.count - 1))->TEXT_(), "");
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_TRUE(boxes.shown[0].text.startsWith(QString::fromUtf8(c.says)))
            << boxes.shown[0].text.toStdString();
        EXPECT_EQ(boxes.shown[0].title, "Error");
    }
}

// What --add hands to the running program reads back whole, the reminder's
// options included.
TEST(TaskRequestsFormat, AnAddRequestReadsBackWithItsOptions) {
    AddRequest plain;
    AddRequest full;
    full.type = TypeDaily;
    full.time = QStringLiteral("10:00");
    full.message = QStringLiteral("Таблетка");
    full.sound = true;
    full.important = true;
    full.untilDone = 15;
    AddRequest zero = plain;
    zero.untilDone = 0;  // refused later, with its reason: it must arrive as given
    for (const AddRequest& r : {plain, full, zero}) {
        const QByteArray line = addRequestLine(r);
        ASSERT_TRUE(line.startsWith("add "));
        EXPECT_EQ(parseAddRequest(QByteArrayView(line).sliced(4)), std::optional<AddRequest>(r));
    }
}

}  // namespace
}  // namespace velmora
