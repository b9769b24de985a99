// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/programend.h"

namespace velmora {

// Ends the process at once with _Exit after flushing the standard streams:
// no event loop runs again, no window is closed or destroyed first. The X
// server takes the program's windows (the tray icon too) with the connection;
// every database connection is already closed between operations.
class ImmediateProgramEnd final : public ProgramEnd {
  public:
    [[noreturn]] void endProgram(int exitCode) override;
};

}  // namespace velmora
