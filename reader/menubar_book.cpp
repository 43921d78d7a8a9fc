// Menu bars stored in books: a bar resource (kind 3 of the resource
// manager) read from a book and built into a fresh record, which replaces a
// viewer's bar only when it was built whole; a missing or damaged resource
// leaves the viewer with the bar it had and answers why.
#include <cstdio>
#include <string>

#include "platform/kernel.h"
#include "reader/menubar.h"
#include "reader/viewer.h"
#include "store/resmgr.h"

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
  MENUBARREC* current = MENUBARGET(viewer == ql::reader::shell().lpMainViewer ? MBS_MAIN : MBS_VIEWER, viewer);
  if (!current) return FALSE;
  MENUBARREC fresh;
  fresh.bFlags = static_cast<BYTE>(MBF_NOHELPMENU | (current->bFlags & MBF_HIDDEN));
  fresh.wResId = resId;
  fresh.wBook = book;
  if (!MENUBARLOAD(&fresh, error)) return FALSE;
  HMENU old = current->hMenu;
  bool shown = old && viewer->hwndFrame && IsWindow(viewer->hwndFrame) && GetMenu(viewer->hwndFrame) == old;
  if (shown) SetMenu(viewer->hwndFrame, 0);
  MENUBARFREE(current);
  *current = std::move(fresh);
  current->bFlags |= MBF_INIT;
  return MENUBARATTACH(viewer == ql::reader::shell().lpMainViewer ? MBS_MAIN : MBS_VIEWER, viewer) == 0;
}

}  // extern "C"
