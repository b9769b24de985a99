// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <libical/ical.h>

#include <cstdlib>
#include <memory>

namespace velmora {

// Owners of what libical hands out.
struct IcalComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using IcalComponentPtr = std::unique_ptr<icalcomponent, IcalComponentFree>;

struct IcalRecurIteratorFree {
    void operator()(icalrecur_iterator* i) const { icalrecur_iterator_free(i); }
};
using IcalRecurIteratorPtr = std::unique_ptr<icalrecur_iterator, IcalRecurIteratorFree>;

// A string libical allocated for the caller (the *_r functions).
struct MallocFree {
    void operator()(char* s) const { std::free(s); }
};
using IcalString = std::unique_ptr<char, MallocFree>;

}  // namespace velmora
