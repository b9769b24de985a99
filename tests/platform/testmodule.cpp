// SPDX-License-Identifier: GPL-3.0-or-later
// A module for the loader's tests: each build of this file answers with its
// own number, says this build's stamp or another's, and has its entry or not.
#include "platform/programmodule.h"

#if TEST_MODULE_OTHER_BUILD
extern "C" __attribute__((visibility("default"))) const char* velmora_module_stamp() {
    return "velmora 0.0.0";
}
#else
VELMORA_MODULE_STAMP()
#endif

#if TEST_MODULE_WITH_ENTRY
extern "C" __attribute__((visibility("default"))) int velmora_test_entry() {
    return TEST_MODULE_NUMBER;
}
#endif
