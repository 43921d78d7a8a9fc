// A viewer window's own menu bar (the viewer's `menubar` resource of its
// book) and its icon (the viewer object's answer to message 0x3072). The
// main window's icon is its class's, which the host window shows: the
// book's icon, else the reader's own (resource 43).
//
// Invariant: a viewer whose resource is missing or damaged keeps the bar it
// had (none for a new viewer); the reader says why in a box and goes on.
#include <string>

#include "platform/user.h"
#include "reader/menubar.h"
#include "reader/shell.h"
#include "reader/viewer_window.h"
#include "store/msgids.h"
#include "store/propids.h"

namespace {

constexpr WORD kIdReaderIcon = 43;

// The main window's icon, shown by the host window too: the book's own,
// else the reader's.
void showMainIcon(const VIEWERREC* r) {
  ql::reader::Shell& s = ql::reader::shell();
  if (!r || r != s.lpMainViewer || !r->hwndFrame || !IsWindow(r->hwndFrame)) return;
  HICON icon = r->hIcon ? r->hIcon : ql::reader::readerIcon();
  SetClassWord(r->hwndFrame, GCW_HICON, icon);
}

// The viewer's menu-bar resource number (0: none).
WORD menuBarOf(VALUE viewer) {
  ql::reader::Shell& s = ql::reader::shell();
  BYTE quiet = s.fErrQuiet;
  s.fErrQuiet = 1;
  DWORD words = 0;
  VLCDBGETVALUE(&words, viewer, GOPROP_MENUBAR, 0, 0);
  s.fErrQuiet = quiet;
  return LOWORD(words);
}

}  // namespace

namespace ql::reader {

HICON readerIcon() {
  Shell& s = shell();
  return LoadIcon(s.hInstApp, MAKEINTRESOURCE(kIdReaderIcon));
}

}  // namespace ql::reader

extern "C" {

WORD VIEWERMENUBARID(VALUE viewer, MENUBARREC* bar) {
  const WORD id = menuBarOf(viewer);
  if (bar) bar->wResId = id;
  return id;
}

BOOL VIEWERLOADMENUBAR(VIEWERREC* r, BOOL flag) {
  if (flag || !r || r->vViewer == ql::reader::kNullRef || r->vBook == ql::reader::kNullRef) return TRUE;
  const WORD id = VIEWERMENUBARID(r->vViewer, nullptr);
  if (!id) return TRUE;
  std::string why;
  if (MENUBARLOADFROMBOOK(r, id, LOWORD(r->vBook), &why)) return TRUE;
  APPMESSAGEBOXTEXT(why.c_str(), MB_ICONEXCLAMATION, FALSE);
  return FALSE;
}

BOOL VIEWERLOADICON(VIEWERREC* r) {
  if (!r) return FALSE;
  DWORD icon = 0;  // a record without a viewer shows the program's icon
  if (r->vViewer != ql::reader::kNullRef) {
    ql::reader::Shell& s = ql::reader::shell();
    BYTE quiet = s.fErrQuiet;
    s.fErrQuiet = 1;
    VLCDBSENDVALUE(&icon, r->vViewer, GOMSG_VIEWERICON, 0, 0);
    s.fErrQuiet = quiet;
  }
  HICON old = r->hIcon;
  r->hIcon = static_cast<HICON>(icon);  // 0: the program's own
  showMainIcon(r);
  if (old && old != r->hIcon) DestroyIcon(old);
  return TRUE;
}

void VIEWERFREEICONMENU(VIEWERREC* r) {
  if (!r) return;
  HICON old = r->hIcon;
  r->hIcon = 0;
  showMainIcon(r);
  if (old) DestroyIcon(old);
  if (r != ql::reader::shell().lpMainViewer) MENUBARFORGET(r);
}

void VIEWERREFRESHMENUICON(HWND window, WORD kind) {
  VIEWERREC* r = VIEWERFROMWINDOW(window);
  if (!r) return;
  if (kind != 2) VIEWERLOADMENUBAR(r, FALSE);
  if (kind != 1) VIEWERLOADICON(r);
}

}  // extern "C"
