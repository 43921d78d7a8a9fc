// Key texts of SENDKEYS as events.
#pragma once

#include <string_view>
#include <vector>

#include "platform/types.h"

namespace ql::winsvc {

constexpr size_t kMaxKeyEvents = 2048;

struct KeyEvent {
  enum Kind { kDown, kUp, kPause } kind;
  BYTE vk;
  DWORD ms;  // pauses
};

// Parses a key text into events: 0, or the SENDKEYS error code (1 a brace
// without its closing brace, 2 an unknown key name, 3 "(" without ")", 4 a
// repeat count of 0, 5 more than 2,048 events).
int parseKeys(std::string_view text, std::vector<KeyEvent>& out);
bool playbackRunning();

}  // namespace ql::winsvc
