// Alt mnemonics of a page's buttons: Alt and a key that no menu item takes
// (the frame's WM_MENUCHAR) goes to the first enabled button whose caption
// marks the key with "&", background first; the button takes the focus and
// is clicked as the space bar clicks it, and its script hears keyMnemonic.
#pragma once

#include "platform/types.h"

struct VIEWERREC;

namespace ql::reader {
// True when a button took the key.
bool buttonMnemonic(VIEWERREC* viewer, BYTE key);
}  // namespace ql::reader
