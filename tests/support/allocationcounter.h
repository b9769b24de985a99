// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace velmora::testing {

// The number of heap allocations (malloc, calloc, realloc, and so operator
// new and Qt's containers) made by this program so far. Linking this in
// replaces the C library's allocator entry points with counting ones; under
// AddressSanitizer nothing is replaced and counting reports false.
long allocationCount();
bool allocationCounting();

}  // namespace velmora::testing
