// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/immediateprogramend.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace velmora {

// _Exit runs no destructors or exit handlers and need not write buffered output, so the streams
// are flushed beforehand.
void ImmediateProgramEnd::endProgram(int exitCode) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

}  // namespace velmora
