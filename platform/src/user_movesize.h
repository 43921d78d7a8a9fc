// The move and size loop of DefWindowProc.
#pragma once

#include "platform/types.h"

namespace ql::platform::user {
// Runs SC_MOVE or SC_SIZE: `cmd` is the command with its hit code in the low
// four bits (0 when it comes from the keyboard), lParam the screen point of the
// press that started it.
void moveSizeLoop(HWND hwnd, WPARAM cmd, LPARAM lParam);
// The command a press on a part of the frame starts (SC_MOVE | HTCAPTION on
// the caption, SC_SIZE with the edge code on the sizing frame), else 0.
UINT sizeCommandOfHit(int hit);
}  // namespace ql::platform::user
