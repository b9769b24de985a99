// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace velmora {

// The X position, in twips, at which the notification area reports a
// callback message to the host window.
//
// The host decodes X as round(X) & 255 divided by the twips per pixel and
// rounded (halves to even), which gives back the message's offset from 512
// (mouse messages) or 1024 (notifications). Reported as message × twips per
// pixel, X decodes right only where twips per pixel is a whole number or a
// half: at 100 dpi (14.4 twips per pixel) a right-button release came back
// as 1, at 128 dpi as 16. So the position is message × twips per pixel
// where that decodes exactly, and otherwise the nearest whole position that
// does. An offset the decoding cannot give at this scale (offset × twips per
// pixel beyond 255) keeps message × twips per pixel.
float callbackX(std::int32_t message, float twipsPerPixel);

}  // namespace velmora
