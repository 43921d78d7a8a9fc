// The commands of a dialog whose answer is one line of a list box: OK or a
// double click on the list ends it with the line chosen (-1 for none or a
// line past `count`), Cancel ends it with nothing chosen.
#pragma once

#include <cstddef>

#include "platform/user.h"

namespace ql::reader {

// TRUE when the WM_COMMAND was one of those (the dialog has ended).
inline BOOL listChoiceCommand(HWND dlg, int list, WPARAM wParam, LPARAM lParam, size_t count, int* chosen) {
  const WORD id = LOWORD(wParam);
  const bool twice = id == list && HIWORD(lParam) == LBN_DBLCLK;
  if (id == IDOK || twice) {
    const LRESULT sel = SendMessage(GetDlgItem(dlg, list), LB_GETCURSEL, 0, 0);
    if (chosen) *chosen = sel >= 0 && static_cast<size_t>(sel) < count ? static_cast<int>(sel) : -1;
    EndDialog(dlg, IDOK);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dlg, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

}  // namespace ql::reader
