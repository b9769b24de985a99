// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace velmora {

// The file to execute for a program name: the name itself when it holds a
// "/", otherwise the first executable regular file of that name on PATH
// (an empty entry is the current folder; without PATH, /bin:/usr/bin). Sets
// err when there is none (EACCES when one exists but cannot be executed,
// ENOENT otherwise).
std::string programPath(const std::string& name, int& err);

}  // namespace velmora
