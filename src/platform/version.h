// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace velmora {

// The program's name and version as the information box's title and
// --version show it: "Velmora 1.0.5", the version of the build.
QString versionTitle();

}  // namespace velmora
