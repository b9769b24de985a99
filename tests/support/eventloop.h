// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace velmora::testing {

// Runs the event loop until done() holds; false when it still does not
// after five seconds.
bool eventually(const std::function<bool()>& done);
// Runs the event loop for a fifth of a second, for what must not happen.
void settle();

}  // namespace velmora::testing
