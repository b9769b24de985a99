#pragma once

#include <QString>

namespace velmora {

class Clock;
class MessageBoxes;
class clsTask;

// Every read and write of TBL_TASKS in "tasks.mdb" of one directory. Each
// operation opens its own connection (never creating a missing file), binds
// every value as a parameter and closes everything before it returns.
// Operations that the behaviour lets fail report in the error box through
// MessageBoxes and return normally.
class TaskStore {
public:
    TaskStore(QString directory, const Clock& clock, MessageBoxes& boxes);
    TaskStore(const TaskStore&) = delete;
    TaskStore& operator=(const TaskStore&) = delete;

    // The full path of the database file.
    QString databasePath() const;
    const Clock& clock() const { return clock_; }
    MessageBoxes& boxes() const { return boxes_; }

    // Writes the task's eight settings, read through its readers, to the row
    // whose ID equals the task's ID. Errors go to the error box.
    void save(clsTask& task);

private:
    QString directory_;
    const Clock& clock_;
    MessageBoxes& boxes_;
};

}  // namespace velmora
