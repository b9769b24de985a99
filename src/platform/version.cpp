// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/version.h"

namespace velmora {

// Each arg() call replaces the lowest-numbered marker left, so major, minor, patch must keep this
// order.
QString versionTitle() {
    return QStringLiteral("Velmora %1.%2.%3")
        .arg(VELMORA_VERSION_MAJOR)
        .arg(VELMORA_VERSION_MINOR)
        .arg(VELMORA_VERSION_PATCH);
}

}  // namespace velmora
