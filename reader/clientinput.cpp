// Input of a client window beside the mouse and the keys: files dropped on
// it, the clipboard messages (as the reader's commands) and the moves of the
// keyboard focus between book windows that other parts post to a client.
//
// Invariant: a drop handle is always finished here, whoever reads it.
#include <string>
#include <vector>

#include "platform/dropfiles.h"
#include "platform/user.h"
#include "reader/commands.h"
#include "reader/olecmds.h"
#include "reader/shell.h"
#include "reader/viewer.h"

namespace {

// The reader's commands of the clipboard messages.
struct ClipRow {
  UINT message;
  WORD command;
};
constexpr ClipRow kClipboard[] = {{WM_CUT, 57}, {WM_COPY, 56}, {WM_CLEAR, 55}, {WM_PASTE, 60}};

// Files dropped on a viewer become OLE objects there.
ql::reader::DropHandler g_drop = ql::reader::ole::droppedOnViewer;

// The registered viewer in the given registry slot, or null.
VIEWERREC* viewerInSlot(WORD slot) {
  WORD i = 0;
  while (VIEWERREC* r = VIEWERENUM(&i, 0))
    if (VIEWERLISTFIND(r) == slot) return r;
  return nullptr;
}

bool takesFocus(const VIEWERREC* r) {
  return r && r->hwndClient && IsWindow(r->hwndClient) && IsWindowVisible(r->hwndClient) &&
         IsWindowEnabled(r->hwndClient) && IsWindowEnabled(r->hwndFrame);
}

}  // namespace

namespace ql::reader {

DropHandler setDropHandler(DropHandler handler) {
  DropHandler old = g_drop;
  g_drop = handler;
  return old;
}

void clientDropFiles(VIEWERREC* v, HANDLE drop) {
  if (g_drop) {
    POINT at{0, 0};
    DragQueryPoint(drop, &at);
    g_drop(v, droppedFiles(drop), at);
  }
  DragFinish(drop);
}

std::vector<std::string> droppedFiles(HANDLE drop) {
  std::vector<std::string> files;
  const UINT n = DragQueryFile(drop, 0xFFFF, nullptr, 0);
  for (UINT i = 0; i < n; ++i) {
    const UINT len = DragQueryFile(drop, i, nullptr, 0);
    std::string name(len + 1, '\0');
    DragQueryFile(drop, i, name.data(), len + 1);
    name.resize(len);
    files.push_back(name);
  }
  return files;
}

bool clientClipboard(VIEWERREC* v, UINT message) {
  for (const ClipRow& r : kClipboard)
    if (r.message == message) {
      MENUCOMMAND(r.command, v, FALSE);
      return true;
    }
  return false;
}

void clientMoveFocus(HWND client, LPARAM slot) {
  if (GetFocus() != client) return;
  VIEWERREC* to = viewerInSlot(static_cast<WORD>(slot));
  Shell& s = shell();
  if (!takesFocus(to)) to = s.lpMainViewer;
  if (to && to->hwndClient && IsWindow(to->hwndClient)) SetFocus(to->hwndClient);
}

}  // namespace ql::reader
