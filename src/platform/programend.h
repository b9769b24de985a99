// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace velmora {

// Ends the program at once: no further event handler runs and no window gets
// its close event. The real one does not return; a test's records the call
// and returns, so callers return right after it.
class ProgramEnd {
  public:
    ProgramEnd() = default;
    ProgramEnd(const ProgramEnd&) = delete;
    ProgramEnd& operator=(const ProgramEnd&) = delete;
    virtual ~ProgramEnd() = default;

    virtual void endProgram(int exitCode) = 0;
};

}  // namespace velmora
