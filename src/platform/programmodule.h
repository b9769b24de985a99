// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

// The program's own folder for what it runs or loads besides itself (the
// wake helper, the modules), below an install's prefix.
inline constexpr char ProgramLibFolder[] = "lib/velmora";

// Where the program's helpers and modules are looked for, in this order:
// beside the program (programDir: the build tree, a flat install), the
// package's folder beside the program's bin folder (programDir/../lib/velmora,
// wherever the package's tree was put), then installDir (the install's own).
// Empty entries are left out.
QStringList programLibFolders(const QString& programDir, const QString& installDir);
// The same for the running program: its own folder and the folder the build
// was configured to install into. Needs a QCoreApplication.
QStringList programLibFolders();

// A module of the program: a shared library of ours that the program loads
// at the first use of what it serves (the sound, the calendar sync), so that
// a start maps neither it nor the libraries it needs. A module exports two C
// functions: velmora_module_stamp(), the program's build it belongs to
// (moduleStamp(), VELMORA_MODULE_STAMP below), and its entry, which hands out
// the module's service through an interface of ours. A module once loaded
// stays loaded for the rest of the process (its objects' code lives in it).
class ProgramModule {
  public:
    // Finds fileName in folders (the first that holds it), loads it, checks
    // that it belongs to this build and resolves entry. Safe from any thread.
    static ProgramModule load(const QString& fileName, const char* entry,
                              const QStringList& folders);

    bool loaded() const { return entry_ != nullptr; }
    // The module's entry, as the function type the module's header gives.
    template <class Function>
    Function* entryAs() const {
        return reinterpret_cast<Function*>(entry_);
    }
    // The module's file, once found.
    const QString& path() const { return path_; }
    // Why it is not loaded, in the user's words («модуль … не найден …»).
    const QString& problem() const { return problem_; }

  private:
    void* entry_ = nullptr;
    QString path_;
    QString problem_;
};

// This build of the program, as its modules say it: the version and the
// build's own stamp, so that a module of another build (a package upgraded
// under a running program) is refused rather than called.
const char* moduleStamp();

}  // namespace velmora

// In one source file of each module: the stamp the loader checks.
#define VELMORA_MODULE_STAMP()                                                             \
    extern "C" __attribute__((visibility("default"))) const char* velmora_module_stamp() { \
        return velmora::moduleStamp();                                                     \
    }
