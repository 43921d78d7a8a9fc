// What the host display hands in, turned into the layer's own terms: typed
// text into Windows-1252 characters, the display scale setting into a whole
// magnification, host window pixels into screen pixels. Nothing here talks
// to the host; the SDL display and the tests both use it.
#pragma once

#include <string_view>
#include <vector>

#include "platform/types.h"

namespace ql::platform::user {

// The largest whole magnification of the screen on the host.
constexpr int kMaxScale = 3;
// The host resolution that counts as magnification 1 for Scale=auto.
constexpr float kBaseDpi = 96.0f;

// The Windows-1252 characters of typed text (UTF-8), in order.
// Characters Windows-1252 has no byte for, and control characters, are
// dropped: a key that cannot be typed on this system types nothing.
std::vector<BYTE> typedChars(std::string_view utf8);

// The magnification `[Display] Scale=` asks for: "1" to "3", or "auto" from
// the host's dots per inch (0 or less when the host does not say: 1).
// Anything else is 1.
int scaleFromSetting(std::string_view value, float dpi);

// The screen pixel under host window pixel (hx, hy) at magnification
// `scale`, kept on a screen of w by h pixels.
POINT hostToScreen(int hx, int hy, int scale, int w, int h);

}  // namespace ql::platform::user
