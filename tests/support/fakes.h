// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/clock.h"
#include "platform/messageboxes.h"
#include "platform/programstarter.h"
#include "platform/randomsource.h"
#include "platform/soundplayer.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

namespace velmora::testing {

// A clock the test sets and moves.
class ManualClock final : public Clock {
  public:
    ManualClock();  // 17 December 2007 09:05:40, a Monday
    explicit ManualClock(DateTime t) { set(t); }
    std::int64_t nowMsecs() const override { return ms_; }
    void set(DateTime t, int msecs = 0) { ms_ = t.seconds() * 1000 + msecs; }
    void setMsecs(std::int64_t ms) { ms_ = ms; }
    void advanceMsecs(std::int64_t ms) { ms_ += ms; }

  private:
    std::int64_t ms_ = 0;
};

// Records every box shown and answers from a script (Yes, then the default).
// whileOpen, when set, runs once while the next box is "open", as the nested
// event loop of a real box lets timer ticks in.
class ScriptedMessageBoxes final : public MessageBoxes {
  public:
    struct Shown {
        QString text;
        QString title;
        MsgIcon icon;
        MsgButtons buttons;
    };
    MsgResult show(const QString& text, const QString& title, MsgIcon icon,
                   MsgButtons buttons) override;

    std::vector<Shown> shown;
    std::deque<MsgResult> answers;  // taken front first; when empty: Ok or Yes
    std::function<void()> whileOpen;
};

// Records the command lines; throws the queued error for a line listed in
// failures. The programs get process IDs from 1001 up.
class RecordingProgramStarter final : public ProgramStarter {
  public:
    std::int64_t start(const QString& commandLine) override;
    QStringList started;
    QStringList failing;  // command lines whose start fails with error 53
};

// Yields queued values, then 0.
class ScriptedRandom final : public RandomSource {
  public:
    void reseed(float s) override { reseeds.push_back(s); }
    double next() override;
    std::deque<double> values;
    std::vector<float> reseeds;
};

// Counts the sounds asked for.
class RecordingSoundPlayer final : public SoundPlayer {
  public:
    void playReminder() override { ++played; }
    int played = 0;
};

// A fresh "tasks.mdb" made from the schema in a temporary folder that is
// removed with the object.
class TempDatabase {
  public:
    TempDatabase();
    ~TempDatabase();
    TempDatabase(const TempDatabase&) = delete;
    TempDatabase& operator=(const TempDatabase&) = delete;

    const QString& directory() const { return dir_; }
    QString path() const { return dir_ + QStringLiteral("/tasks.mdb"); }
    // Runs plain SQL on the file (for preparing odd rows); fails the test on error.
    void exec(const QString& sql) const;
    // One text value of a query's first row ("" for none).
    QString queryText(const QString& sql) const;
    long long queryInt(const QString& sql) const;

  private:
    QString dir_;
};

// An INSERT of one task row with every column given, ID first; the values
// are SQL literals ("7, 2, '', '09:00', 0, 60, 0, 'text', ''").
QString insertRow(const QString& values);

// The bytes of a file ("<missing>" when it cannot be read), to show that a
// failed operation left it unchanged; and a writer for odd files.
QByteArray fileBytes(const QString& path);
bool writeFileBytes(const QString& path, const QByteArray& bytes);

}  // namespace velmora::testing
