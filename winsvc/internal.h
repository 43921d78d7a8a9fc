// Internals of the Windows services library.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace ql::winsvc {

// Codes of the library's results.
constexpr int kMissing = -1;
constexpr int kNoMemory = -20;
constexpr int kNotWindow = -30;
constexpr int kBadCoordinates = -99;

DWORD textResult(std::string_view text);
DWORD errorResult(int code);

// Reads a coordinate text: integers separated by commas, blanks and control
// characters before each number skipped, each an optional sign and decimal
// digits (at most 128 characters). False for any other text or numbers past
// 32 bits.
bool parseNumbers(std::string_view text, std::vector<long long>& out);
std::string formatNumbers(const std::vector<long long>& v);

// HLS on the integer scales of the system's colour texts: hue 0-359 degrees,
// lightness and saturation 0-1020.
void rgbToHls(int r, int g, int b, long& hue, long& lightness, long& saturation);
void hlsToRgb(long hue, long lightness, long saturation, int& r, int& g, int& b);

// Checks a profile file name from a script. Bare names live in the
// configuration folder; others go through the DOS path layer and must stay
// inside the drive folders, out of the configuration folder. `write` also
// refuses QUILLON.INI, whose settings steer the system (drives, libraries).
bool profileFileAllowed(std::string_view file, bool write);

// Registers the pop-up text window class OrvaPopText.
void registerPopTextClass(HINSTANCE instance);

// The reader's main window among the current task's top-level windows, or 0.
HWND readerWindow();

}  // namespace ql::winsvc
