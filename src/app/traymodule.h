// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The tray program as a module of the program (main.cpp, velmora-tray.so):
// the executable answers the command line with Qt Core alone and loads the
// window toolkit, the tray and the scheduler only to start the tray program.

namespace velmora {

inline constexpr char TrayModuleFile[] = "velmora-tray.so";
inline constexpr char TrayModuleEntry[] = "velmora_tray_main";
// Runs the tray program for the process's arguments (which ask for it, with
// a display given: displayGiven) and returns its exit status, or
// TrayDisplayDoesNotOpen, having done nothing, when the window toolkit
// cannot open that display.
using TrayModuleFunction = int(int argc, char** argv);
inline constexpr int TrayDisplayDoesNotOpen = -1;

// Set for the tray program that a start of --quick-window with none running
// begins: it opens its quick window once it is up.
inline constexpr char QuickWindowVariable[] = "VELMORA_OPEN_QUICK_WINDOW";

}  // namespace velmora
