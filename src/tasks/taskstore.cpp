// SPDX-License-Identifier: GPL-3.0-or-later
#include "tasks/taskstore.h"

#include "platform/apperror.h"
#include "platform/datetime.h"
#include "platform/numbers.h"
#include "platform/tasksplace.h"
#include "tasks/clstask.h"
#include "tasks/optionsstore.h"
#include "tasks/rulestore.h"
#include "tasks/schemasql.h"
#include "tasks/sqlitedb.h"
#include "tasks/sqlitestatement.h"

#include <QFile>
#include <QHash>
#include <QTemporaryFile>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmora {

namespace {

constexpr const char* LoadSql = "SELECT * FROM TBL_TASKS WHERE DELT_ = FALSE ORDER BY ID DESC";
constexpr const char* InsertSql =
    "INSERT INTO TBL_TASKS (TYPE_, DATE_, TIME_, CYCL_, FREQ_, WDAY_, TEXT_, RUNA_) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
constexpr const char* UpdateSql =
    "UPDATE TBL_TASKS SET TYPE_ = ?1, DATE_ = ?2, TIME_ = ?3, CYCL_ = ?4, FREQ_ = ?5, "
    "WDAY_ = ?6, TEXT_ = ?7, RUNA_ = ?8 WHERE ID = ?9";
// Only an undeleted row, one that readAll reads: the count of changed rows
// tells whether there was one.
constexpr const char* DeleteSql =
    "UPDATE TBL_TASKS SET DELT_ = TRUE WHERE ID = ?1 AND DELT_ = FALSE";
// The largest ID handed out so far: the table's AUTOINCREMENT counter, which
// remembers IDs whose rows are gone, and the largest ID present (a table made
// without the counter, or rows given their IDs by other means).
constexpr const char* SequenceSql = "SELECT seq FROM sqlite_sequence WHERE name = 'TBL_TASKS'";
constexpr const char* MaxIdSql = "SELECT max(ID) FROM TBL_TASKS";
constexpr std::int64_t LargestId = 32767;
// The programs that came from the calendar server and are held (the sync's
// own table, made by the sync: a file that never synced has none). A hold
// ends once the task's own program line is that program: the user allowed it.
constexpr const char* HeldTable = "TBL_SYNC_ITEMS";
constexpr const char* HeldSql = "SELECT ID, HELDRUN_ FROM TBL_SYNC_ITEMS WHERE HELDRUN_ <> ''";
constexpr const char* AllowedSql =
    "UPDATE TBL_SYNC_ITEMS SET HELDRUN_ = '' WHERE ID = ?1 AND HELDRUN_ = ?2";

std::int16_t int16Column(const SqliteStatement& st, int column) {
    switch (st.columnType(column)) {
        case SQLITE_INTEGER: {
            const std::int64_t v = st.columnInt64(column);
            if (v < -32768 || v > 32767) throw AppError::overflow();
            return static_cast<std::int16_t>(v);
        }
        case SQLITE_FLOAT:
            return roundHalfEvenOrOverflow<std::int16_t>(st.columnDouble(column));
        case SQLITE_TEXT:
            return int16FromNumberText(st.columnUtf8(column));
        case SQLITE_NULL:
            throw AppError::missingValue();
        default:
            throw AppError::typeMismatch();
    }
}

QString textColumn(const SqliteStatement& st, int column) {
    switch (st.columnType(column)) {
        case SQLITE_NULL:
            throw AppError::missingValue();
        case SQLITE_INTEGER:
            return QString::number(st.columnInt64(column));
        case SQLITE_FLOAT:
            return QString::number(st.columnDouble(column), 'g', 15);
        default: {
            // Invalid UTF-8 becomes replacement characters.
            const std::string_view t = st.columnUtf8(column);
            return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
        }
    }
}

// Whether the bytes are UTF-8 that QString::fromUtf8 takes as they are: no
// malformed, overlong or surrogate sequence and no leading byte order mark.
bool plainUtf8(std::string_view t) {
    const auto* p = reinterpret_cast<const unsigned char*>(t.data());
    const auto* end = p + t.size();
    if (t.size() >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return false;
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        // Two bytes (Cyrillic among them): a lead byte that is never overlong.
        if (b >= 0xC2 && b <= 0xDF) {
            if (end - p < 2 || (p[1] & 0xC0) != 0x80) return false;
            p += 2;
            continue;
        }
        int more = 0;
        unsigned int lowest = 0;
        unsigned int c = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
            lowest = 0x80;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            lowest = 0x800;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            lowest = 0x10000;
            c = b & 0x07;
        } else {
            return false;
        }
        if (end - p <= more) return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            c = (c << 6) | (p[i] & 0x3F);
        }
        if (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        p += more + 1;
    }
    return true;
}

// A text column as the UTF-8 of the text textColumn reads: the stored bytes
// themselves in the common case, else the converted text kept in spare.
std::string_view utf8Column(const SqliteStatement& st, int column, QByteArray& spare) {
    if (st.columnType(column) == SQLITE_TEXT) {
        const std::string_view t = st.columnUtf8(column);
        if (plainUtf8(t)) return t;
    }
    spare = textColumn(st, column).toUtf8();
    return {spare.constData(), static_cast<std::size_t>(spare.size())};
}

// A text column whose value is often the same as the row before's (the date
// of many tasks): a shared copy of that row's text then, no allocation.
class RepeatedText {
  public:
    QString read(const SqliteStatement& st, int column) {
        if (st.columnType(column) == SQLITE_TEXT) {
            const std::string_view t = st.columnUtf8(column);
            if (!last_.isNull() && t == bytes_) return last_;
            last_ = textColumn(st, column);
            bytes_.assign(t.data(), t.size());
            return last_;
        }
        return textColumn(st, column);
    }

  private:
    QString last_;
    std::string bytes_;
};

// A time in the program's own form «HH:MM»: a shared copy of the program's
// text for it, no allocation.
QString timeColumn(const SqliteStatement& st, int column) {
    if (st.columnType(column) == SQLITE_TEXT) {
        const std::string_view t = st.columnUtf8(column);
        const auto digit = [&t](std::size_t i) {
            return t[i] >= '0' && t[i] <= '9' ? t[i] - '0' : -100;
        };
        if (t.size() == 5 && t[2] == ':') {
            const int hour = digit(0) * 10 + digit(1);
            const int minute = digit(3) * 10 + digit(4);
            if (hour >= 0 && hour < 24 && minute >= 0 && minute < 60)
                return sharedClockText(hour, minute);
        }
    }
    return textColumn(st, column);
}

// The columns of a task row, looked up by name once per result set. A column
// that is not there fails when its field is read, like any other bad value.
struct TaskColumns {
    explicit TaskColumns(const SqliteStatement& st)
        : id(st.columnIndex("ID")),
          type(st.columnIndex("TYPE_")),
          date(st.columnIndex("DATE_")),
          time(st.columnIndex("TIME_")),
          cycl(st.columnIndex("CYCL_")),
          freq(st.columnIndex("FREQ_")),
          wday(st.columnIndex("WDAY_")),
          text(st.columnIndex("TEXT_")),
          runa(st.columnIndex("RUNA_")) {}

    int id, type, date, time, cycl, freq, wday, text, runa;
};

int present(int column, const char* name) {
    if (column < 0)
        throw DatabaseError(SQLITE_ERROR, QStringLiteral("no such column: ") + QLatin1String(name));
    return column;
}

// The eight settings as the task's readers return them, read in their order
// (the readers' corrections take effect in the task).
struct Settings {
    explicit Settings(clsTask& t)
        : type(t.TYPE_()),
          date(t.DATE_()),
          time(t.TIME_()),
          cycl(t.CYCL_()),
          freq(t.FREQ_()),
          wday(t.WDAY_()),
          text(t.TEXT_()),
          runa(t.RUNA_()) {}

    // Binds them to ?1..?8.
    void bindTo(SqliteStatement& st) const {
        st.bind(1, std::int64_t{type});
        st.bind(2, date);
        st.bind(3, time);
        st.bind(4, std::int64_t{cycl});
        st.bind(5, std::int64_t{freq});
        st.bind(6, std::int64_t{wday});
        st.bind(7, text);
        st.bind(8, runa);
    }

    std::int16_t type;
    QString date, time;
    std::int16_t cycl, freq, wday;
    QString text, runa;
};

// The largest ID handed out so far, 0 for none. An ID that is no integer (a
// table made by other means) counts for nothing here: the load reports it.
std::int64_t largestIdHandedOut(SqliteDb& db) {
    std::int64_t largest = 0;
    {
        SqliteStatement st(db, MaxIdSql);
        if (st.step() && st.columnType(0) == SQLITE_INTEGER) largest = st.columnInt64(0);
    }
    if (db.hasTable(QStringLiteral("sqlite_sequence"))) {
        SqliteStatement seq(db, SequenceSql);
        if (seq.step() && seq.columnType(0) == SQLITE_INTEGER)
            largest = std::max(largest, seq.columnInt64(0));
    }
    return largest;
}

}  // namespace

void prepareTasksPlace(const TasksPlace& place) {
    if (!place.userData) return;
    makeTasksFolder(place);
    const QString path = tasksFilePath(place.folder);
    // lstat: a link that leads nowhere is a file of someone's too.
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0) return;
    const auto fail = [&path](const QString& reason) {
        throw AppError(SQLITE_CANTOPEN,
                       QStringLiteral("Не удалось создать файл задач %1 (%2)").arg(path, reason));
    };
    QTemporaryFile made(place.folder + QStringLiteral("/.tasks.mdb.new-XXXXXX"));
    if (!made.open()) fail(made.errorString());
    made.close();
    describingFailures("Не удалось создать файл задач %1", path, [&] {
        SqliteDb db(made.fileName(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                    TaskStore::BusyTimeoutMs);
        db.execScript(SchemaSql);
    });
    if (const int error = linkIntoPlace(made.fileName(), path)) fail(qt_error_string(error));
}

TaskStore::TaskStore(QString directory, const Clock& clock)
    : directory_(std::move(directory)), clock_(clock) {}

QString tasksFilePath(const QString& directory) {
    return directory + QStringLiteral("/tasks.mdb");
}

QString TaskStore::databasePath() const {
    return tasksFilePath(directory_);
}

SqliteDb TaskStore::open() const {
    // NOMUTEX: a connection lives for one operation on one thread, so SQLite
    // need not lock it on every call (a full load makes some 600000 calls).
    return describingFailures("Не удалось открыть файл задач %1", databasePath(), [&] {
        return SqliteDb(databasePath(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, BusyTimeoutMs);
    });
}

void TaskStore::readAll(const std::function<clsTask&()>& newTask) const {
    SqliteDb db = open();
    describingFailures("Не удалось прочитать файл задач %1", databasePath(),
                       [&] { readRows(db, newTask); });
}

void TaskStore::readRows(SqliteDb& db, const std::function<clsTask&()>& newTask) const {
    SqliteStatement st(db, LoadSql);
    if (!st.step()) return;
    // After the first row, so that a file that is no task file fails as one.
    const OptionsStore::ById options = OptionsStore(*this).readAll(db);
    QHash<std::int64_t, QString> held;
    if (db.hasTable(QLatin1String(HeldTable))) {
        SqliteStatement h(db, HeldSql);
        while (h.step()) held.insert(h.columnInt64(0), textColumn(h, 1));
    }
    const TaskColumns c(st);
    // The tasks read, for their rules (ID descending, as read).
    const bool rules = rulestore::present(db);
    std::vector<clsTask*> read;
    RepeatedText dates;
    do {
        clsTask& t = newTask();
        if (rules) read.push_back(&t);
        t.ID = int16Column(st, present(c.id, "ID"));
        t.TYPE_(int16Column(st, present(c.type, "TYPE_")));
        t.DATE_(dates.read(st, present(c.date, "DATE_")));
        t.TIME_(timeColumn(st, present(c.time, "TIME_")));
        t.CYCL_(int16Column(st, present(c.cycl, "CYCL_")));
        t.FREQ_(int16Column(st, present(c.freq, "FREQ_")));
        t.WDAY_(int16Column(st, present(c.wday, "WDAY_")));
        t.TEXT_(textColumn(st, present(c.text, "TEXT_")));
        t.RUNA_(textColumn(st, present(c.runa, "RUNA_")));
        const auto found = options.find(t.ID);
        if (found != options.end()) t.OPTIONS(found->second);
        if (!held.isEmpty() && t.RUNA_().isEmpty()) t.heldProgram(held.value(t.ID));
    } while (st.step());
    if (!rules) return;
    rulestore::readAll(db, [&read](std::int64_t id) -> clsTask* {
        const auto found = std::lower_bound(read.begin(), read.end(), id,
                                            [](clsTask* t, std::int64_t v) { return t->ID > v; });
        return found != read.end() && (*found)->ID == id ? *found : nullptr;
    });
}

void TaskStore::readEach(clsTask& task,
                         const std::function<void(clsTask&, const TaskRowTexts&)>& row) const {
    SqliteDb db = open();
    std::exception_ptr rowFailed;
    describingFailures("Не удалось прочитать файл задач %1", databasePath(), [&] {
        SqliteStatement st(db, LoadSql);
        if (!st.step()) return;
        // After the first row, as readAll reads them.
        const OptionsStore::ById options = OptionsStore(*this).readAll(db);
        const TaskColumns c(st);
        std::unordered_map<std::int64_t, std::pair<QString, QString>> rules;
        rulestore::readEach(
            db, [&rules](std::int64_t id, const QString& rule, const QString& exceptions) {
                rules.insert_or_assign(id, std::pair{rule, exceptions});
            });
        RepeatedText dates;
        QByteArray text;
        QByteArray runa;
        do {
            task.ID = int16Column(st, present(c.id, "ID"));
            task.TYPE_(int16Column(st, present(c.type, "TYPE_")));
            task.DATE_(dates.read(st, present(c.date, "DATE_")));
            task.TIME_(timeColumn(st, present(c.time, "TIME_")));
            task.CYCL_(int16Column(st, present(c.cycl, "CYCL_")));
            task.FREQ_(int16Column(st, present(c.freq, "FREQ_")));
            task.WDAY_(int16Column(st, present(c.wday, "WDAY_")));
            const TaskRowTexts texts{utf8Column(st, present(c.text, "TEXT_"), text),
                                     utf8Column(st, present(c.runa, "RUNA_"), runa)};
            const auto found = options.find(task.ID);
            task.OPTIONS(found != options.end() ? found->second : TaskOptions{});
            const auto rule = rules.find(task.ID);
            if (rule != rules.end())
                task.setRule(rule->second.first, rule->second.second);
            else
                task.setRule(QString(), QString());
            if (rowFailed) continue;
            try {
                row(task, texts);
            } catch (...) {
                rowFailed = std::current_exception();
            }
        } while (st.step());
    });
    if (rowFailed) std::rethrow_exception(rowFailed);
}

// Runs write under one write lock when the task has a rule or options, or the
// file has rules or options (two or three tables change together); else as
// the one statement it is. Inside the caller's transaction (an import adding
// many tasks at once) it is part of that one.
template <typename F>
void TaskStore::withRule(SqliteDb& db, clsTask& task, F&& write) const {
    const bool oneTable = !task.hasRule() && !rulestore::present(db) &&
                          task.OPTIONS().isDefault() && !OptionsStore::present(db) &&
                          !db.hasTable(QLatin1String(HeldTable));
    if (oneTable || !sqlite3_get_autocommit(db.handle())) {
        write();
        return;
    }
    SqliteTransaction transaction(db);
    write();
    transaction.commit();
}

std::int16_t TaskStore::insert(clsTask& task) const {
    SqliteDb db = open();
    return insert(db, task);
}

std::int16_t TaskStore::insert(SqliteDb& db, clsTask& task) const {
    // A row with an ID above 32767 could never be loaded again (the ID is
    // 16-bit): once that many IDs are handed out, adding is refused before
    // anything is written. IDs are not reused and removed rows stay.
    return describingFailures("Не удалось добавить задачу в файл задач %1", databasePath(), [&] {
        std::int16_t id = 0;
        withRule(db, task, [&] {
            if (largestIdHandedOut(db) >= LargestId)
                throw AppError(errnum::Overflow,
                               QStringLiteral("Переполнение: в файле задач %1 выданы все номера "
                                              "задач до %2, новую задачу добавить нельзя")
                                   .arg(databasePath())
                                   .arg(LargestId));
            const Settings values(task);
            {
                SqliteStatement st(db, InsertSql);
                values.bindTo(st);
                st.run();
            }
            // At most LargestId, as checked above.
            id = static_cast<std::int16_t>(sqlite3_last_insert_rowid(db.handle()));
            if (task.hasRule()) rulestore::write(db, id, task);
            OptionsStore(*this).write(db, id, task.OPTIONS());
        });
        return id;
    });
}

bool TaskStore::remove(std::int16_t id) const {
    SqliteDb db = open();
    describingFailures("Не удалось удалить задачу из файла задач %1", databasePath(), [&] {
        SqliteStatement st(db, DeleteSql);
        st.bind(1, std::int64_t{id});
        st.run();
    });
    return sqlite3_changes(db.handle()) > 0;
}

void TaskStore::update(clsTask& task) const {
    const Settings values(task);
    const std::int16_t id = task.ID;
    SqliteDb db = open();
    describingFailures("Не удалось сохранить задачу в файле задач %1", databasePath(), [&] {
        withRule(db, task, [&] {
            SqliteStatement st(db, UpdateSql);
            values.bindTo(st);
            st.bind(9, std::int64_t{id});
            st.run();
            // The rule and options of a row that is there only.
            if (sqlite3_changes(db.handle()) > 0) {
                rulestore::write(db, id, task);
                OptionsStore(*this).write(db, id, task.OPTIONS());
                if (!values.runa.isEmpty() && db.hasTable(QLatin1String(HeldTable))) {
                    SqliteStatement allowed(db, AllowedSql);
                    allowed.bind(1, std::int64_t{id});
                    allowed.bind(2, values.runa);
                    allowed.run();
                }
            }
        });
    });
}

}  // namespace velmora
