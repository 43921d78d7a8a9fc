// Menu bars stored in books: a bar resource (kind 3 of the resource
// manager) read from a book and built into a fresh record, which replaces a
// viewer's bar only when it was built whole; a missing or damaged resource
// leaves the viewer with the bar it had and answers why. The reader's own
// bar comes back the same way.
#include <cstdio>
#include <string>

#include "platform/kernel.h"
#include "reader/menubar.h"
#include "reader/viewer.h"
#include "store/resmgr.h"

namespace {

// Builds a fresh bar for the viewer with `load` and only then puts it in
// place of the one it has, on its frame; the old bar stays when it fails.
template <class Load>
BOOL replaceBar(VIEWERREC* viewer, Load load) {
  const WORD selector = viewer == ql::reader::shell().lpMainViewer ? MBS_MAIN : MBS_VIEWER;
  MENUBARREC* current = MENUBARGET(selector, viewer);
  if (!current) return FALSE;
  MENUBARREC fresh;
  fresh.bFlags = static_cast<BYTE>(MBF_NOHELPMENU | (current->bFlags & MBF_HIDDEN));
  if (!load(&fresh)) return FALSE;
  HMENU old = current->hMenu;
  bool shown = old && viewer->hwndFrame && IsWindow(viewer->hwndFrame) && GetMenu(viewer->hwndFrame) == old;
  if (shown) SetMenu(viewer->hwndFrame, 0);
  MENUBARFREE(current);
  *current = std::move(fresh);
  current->bFlags |= MBF_INIT;
  return MENUBARATTACH(selector, viewer) == 0;
}

}  // namespace

extern "C" {

BOOL MENUBARLOAD(MENUBARREC* bar, std::string* error) {
  if (!bar) return FALSE;
  if (bar->wResId == 0) return TRUE;  // nothing to load
  MENUBARFREE(bar);
  CDBSTATUS st = 0;
  HGLOBAL h = RESMGREXTRACT(&st, RES_MENUBAR, bar->wResId, bar->wBook);
  if (!h || st) {
    if (h) GlobalFree(h);
    if (error) {
      char text[80];
      std::snprintf(text, sizeof text, "the menu bar %u cannot be read from the book (status %u)",
                    static_cast<unsigned>(bar->wResId), static_cast<unsigned>(st));
      *error = text;
    }
    return FALSE;
  }
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(h));
  BOOL ok = p && MENUBARBUILD(bar, p, static_cast<DWORD>(GlobalSize(h)), error);
  if (!p && error) *error = "the menu bar cannot be read from the book";
  if (p) GlobalUnlock(h);
  GlobalFree(h);
  return ok;
}

BOOL MENUBARLOADFROMBOOK(VIEWERREC* viewer, WORD resId, WORD book, std::string* error) {
  return replaceBar(viewer, [&](MENUBARREC* fresh) {
    fresh->wResId = resId;
    fresh->wBook = book;
    return MENUBARLOAD(fresh, error);
  });
}

BOOL MENUBARRESTOREDEFAULT(VIEWERREC* viewer, std::string* error) {
  return replaceBar(viewer, [&](MENUBARREC* fresh) {
    return MENUBARLOADDEFAULT(fresh, ql::reader::kDefaultMenuBar, error);
  });
}

}  // extern "C"
