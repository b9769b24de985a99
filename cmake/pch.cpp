// SPDX-License-Identifier: GPL-3.0-or-later
// The home of a precompiled header (velmora_pch, velmora_test_pch): it has no
// code of its own.
