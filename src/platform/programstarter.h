#pragma once

#include <QString>

namespace velmora {

// Starts a program from a command line without waiting for it. A start that
// fails throws AppError (53 when the program file is not found).
class ProgramStarter {
  public:
    ProgramStarter() = default;
    ProgramStarter(const ProgramStarter&) = delete;
    ProgramStarter& operator=(const ProgramStarter&) = delete;
    virtual ~ProgramStarter() = default;

    virtual void start(const QString& commandLine) = 0;
};

}  // namespace velmora
