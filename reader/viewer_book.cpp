// The viewers of books as a whole: the ones that show themselves when a
// book opens, the main window's viewer settings, closing the viewers of a
// book, hiding on deactivation, page and background, updates of all
// windows, and the window that owns dialogs.
#include <vector>

#include "platform/user.h"
#include "reader/statusbar.h"
#include "reader/framemsgs.h"
#include "reader/shell.h"
#include "reader/viewer_window.h"
#include "store/booklist.h"
#include "store/layer.h"
#include "store/msgids.h"
#include "store/pagelist.h"
#include "store/objref.h"
#include "store/propids.h"

namespace {

constexpr WORD kSetOpensFromMain = 4;  // VIEWERSETPROP: an unopened viewer opens under the main window

bool g_noHideOnDeactivate = false;
std::vector<DWORD> g_autoShown;  // idnumbers the visit found, opened once it is over

PLCONTEXT* ctx() { return &ql::reader::shell().ctx; }

// A quiet read of a viewer's logical setting.
bool viewerFlag(DWORD viewer, WORD property) {
  ql::reader::Shell& s = ql::reader::shell();
  // The old quiet state is put back rather than zeroed, so a caller that already runs quietly
  // stays so. A failed read and a stored zero both answer false.
  BYTE quiet = s.fErrQuiet;
  s.fErrQuiet = 1;
  DWORD v = 0;
  bool ok = VLCDBGETVALUE(&v, viewer, property, 0, 0) && v;
  s.fErrQuiet = quiet;
  return ok;
}

}  // namespace

extern "C" {

BOOL ENUMWINSFOROPEN(void* viewerId, WORD, WORD) {
  if (viewerId) g_autoShown.push_back(ql::load32(viewerId));
  return TRUE;
}

void VIEWERAUTOSHOWALL(void) {
  ql::reader::Shell& s = ql::reader::shell();
  VIEWERREC* m = s.lpMainViewer;
  if (!m || m->vBook == ql::reader::kNullRef) return;
  g_autoShown.clear();
  DWORD ignored = 0;
  VLCDBSENDVALUE(&ignored, m->vBook, GOMSG_VISITMEMBERS, reinterpret_cast<OBJARG>(&ENUMWINSFOROPEN), 0);
  // The loop runs over a copy, so a nested call, which clears and refills g_autoShown, would not
  // disturb it.
  const std::vector<DWORD> ids = g_autoShown;
  g_autoShown.clear();
  const WORD entry = LOWORD(m->vBook);
  for (DWORD id : ids) {
    CDBSTATUS st = 0;
    DWORD ref = CDBCREATEVIEWERREF(&st, entry, CDBFIND_BYID, static_cast<OBJARG>(id));
    if (ref == CDBREF_NULL) continue;
    if (viewerFlag(ref, GOPROP_AUTOSHOW)) {
      HWND frame = 0;
      VIEWERSETPROP(kSetOpensFromMain, GOPROP_VISIBLE, ref, TRUE, nullptr, &frame);
      // The error is shown and cleared for each viewer, so one that fails to open neither stops
      // the rest nor leaves its error for the next check.
      if (ctx()->err.wClass) {
        PLERRSHOWBOX();
        PLERRRESET();
      }
    }
    CDBDEREFVALUE(ref);
  }
}

void VIEWERREINITMAIN(BOOL) {
  ql::reader::Shell& s = ql::reader::shell();
  VIEWERREC* m = s.lpMainViewer;
  if (!m || m->vBook == ql::reader::kNullRef) return;
  const WORD entry = LOWORD(m->vBook);
  const CDBBOOKENTRY* e = ql::store::bookEntryOf(entry);
  if (!e || !e->lpBook) return;
  const OBJID mainViewer = ql::load32(e->lpBook + BOOK_VIEWER);
  CDBSTATUS st = 0;
  // The low word of the stored id serves as the handle. An id of 0 means the book names no viewer:
  // the record then gets the null reference and keeps its present window settings.
  DWORD ref = mainViewer ? CDBCREATEVIEWERREF(&st, entry, CDBFIND_BYHANDLE, static_cast<OBJARG>(LOWORD(mainViewer)))
                         : CDBREF_NULL;
  ql::reader::releaseValue(&m->vViewer);
  // The use that came with the new reference passes to the record, so no CDBREFVALUE is needed
  // here.
  m->vViewer = ref != CDBREF_NULL ? ref : ql::reader::kNullRef;
  // Clears bits 1 to 3 only: 0xAF becomes 0xA1, so VBF_OTHERONBOOK, VBF_AUTOCLOSE and
  // VBF_NOIMAGEREFRESH survive.
  m->bFlags = static_cast<BYTE>(m->bFlags & ~0x0E);
  if (m->hwndClient) CDBREGISTERINSTWINDOW(&st, m->hClient, m->hwndClient, m->vViewer);
  VIEWERLOADICON(m);
  ql::reader::readFrameLimits(m);
  if (m->vViewer == ql::reader::kNullRef) return;
  // The main window keeps its frame (an overlapped window that fills the
  // host window on a screen); the viewer's settings it takes are its own
  // words, the caption and the image memory.
  BYTE block[VSB_BYTES] = {};
  DWORD answer = 0;
  if (!VLCDBSENDVALUE(&answer, m->vViewer, GOMSG_VIEWERSETTINGS, reinterpret_cast<OBJARG>(block), 0)) {
    PLERRSHOWBOX();
    PLERRRESET();
    return;
  }
  m->wBorderStyle = ql::load16(block + VSB_BORDER);
  m->wCaptionBar = ql::load16(block + VSB_CAPTIONBAR);
  m->wStyleFlags = ql::load16(block + VSB_STYLE);
  m->fAlwaysReader = ql::load16(block + VSB_ALWAYSREADER);
  m->fStatusBarReader = ql::load16(block + VSB_READERBAR);
  m->fStatusBarAuthor = ql::load16(block + VSB_AUTHORBAR);
  STATUSBARSHOW(m, m->fStatusBarReader != 0, FALSE);
  m->wFrameStyle = ql::load16(block + VSB_FRAMESTYLE);
  m->rgbMat = ql::load32(block + VSB_MATCOLOR);
}

void VIEWERCLOSEBOOK(VALUE book, VIEWERREC* record) {
  ql::reader::Shell& s = ql::reader::shell();
  const DWORD ref = ql::reader::referenceOf(book);
  // The viewers are collected first because destroying frames can change the registry while it is
  // walked. The main viewer and the given record stay open.
  std::vector<VIEWERREC*> doomed;
  WORD i = 0;
  while (VIEWERREC* r = VIEWERENUM(&i, VEF_NOTMAIN))
    if (r != record && r->vBook != ql::reader::kNullRef && CDBSAMEVALUEP(r->vBook, ref, 1)) doomed.push_back(r);
  for (VIEWERREC* r : doomed) {
    if (!r->hwndFrame) continue;
    // DestroyWindow takes child windows along, so a main window placed inside this frame is moved
    // out first.
    if (s.hwndMain && GetParent(s.hwndMain) == r->hwndFrame) SetParent(s.hwndMain, 0);
    r->bFlags2 |= VF2_CLOSING;
    DestroyWindow(r->hwndFrame);
  }
}

void VIEWERCLOSEALL(void) {
  std::vector<VIEWERREC*> open;
  WORD i = 0;
  while (VIEWERREC* r = VIEWERENUM(&i, VEF_NOTMAIN)) open.push_back(r);
  // Destroying one frame also destroys the frames that are its children, so each record is looked
  // up again before use. The destroyed records are freed at the end, after the loop.
  for (VIEWERREC* r : open)
    if (VIEWERLISTFIND(r) && r->hwndFrame) {
      r->bFlags2 |= VF2_CLOSING;
      DestroyWindow(r->hwndFrame);
    }
  VIEWERFREEDESTROYED();
}

void VIEWERHIDEONDEACTIVATE(BOOL flag) {
  if (g_noHideOnDeactivate) return;
  WORD i = 0;
  // FALSE hides and TRUE brings back. Modal viewers, frames that are not pop-ups and viewers
  // without the setting stay as they are.
  if (!flag) {
    while (VIEWERREC* r = VIEWERENUM(&i, VEF_VISIBLE | VEF_NOTMAIN)) {
      if (r->bFlags2 & VF2_MODAL) continue;
      if (!(static_cast<DWORD>(GetWindowLong(r->hwndFrame, GWL_STYLE)) & WS_POPUP)) continue;
      if (!viewerFlag(r->vViewer, GOPROP_HIDEONDEACTIVATE)) continue;
      ShowWindow(r->hwndFrame, SW_HIDE);
      // The mark tells viewers hidden here from those hidden for another reason; only marked ones
      // are shown again below.
      r->fHiddenByDeactivate = 1;
    }
    return;
  }
  while (VIEWERREC* r = VIEWERENUM(&i, VEF_NOTMAIN | VEF_HIDDENBYDEACTIVATE)) {
    // SW_SHOWNA keeps a minimised frame minimised, where SW_SHOWNOACTIVATE would restore it.
    // Neither activates the window.
    ShowWindow(r->hwndFrame, IsIconic(r->hwndFrame) ? SW_SHOWNA : SW_SHOWNOACTIVATE);
    r->fHiddenByDeactivate = 0;
  }
}

BOOL VIEWERSHOWLAYER(VIEWERREC* r, BOOL, BOOL background) {
  if (!r || !r->hClient) return FALSE;
  // Nothing is done when the wanted layer is already up: fOnPage 1 with background FALSE compares
  // true with true.
  if ((r->fOnPage != 0) == !background) return TRUE;
  CDBSTATUS st = 0;
  // dwPageNumber counts from 1 and the position from 0, so page 5 asks for position 4. An unset
  // number, 0, asks for position 0.
  BOOL ok = background ? CDBVIEWBKGND(&st, r->hClient)
                       : VLCDBVIEWPAGE(&st, r->hClient, FINDPAGE_POSITION,
                                       static_cast<OBJARG>(r->dwPageNumber ? r->dwPageNumber - 1 : 0));
  // These two statuses count as failure even if the call answered TRUE, and a failure without a
  // status is reported as CDBSTATUS_SHOWN. fOnPage then keeps its old value.
  if (!ok || st == CDBSTATUS_NO_LAYER || st == CDBSTATUS_SHOWN) {
    CDBSETPLERR(ctx(), 2, st ? st : CDBSTATUS_SHOWN, 0);
    return FALSE;
  }
  r->fOnPage = background ? 0 : 1;
  // VIEWERSETCURRENT copies fOnPage into the context; without this call scripts would go on with
  // the old layer.
  if (ql::reader::shell().lpCurViewer == r) VIEWERSETCURRENT(r);
  return TRUE;
}

BOOL VIEWERSETONPAGE(VIEWERREC* r, BOOL flag) { return VIEWERSHOWLAYER(r, TRUE, !flag); }

void VIEWERALLTOPAGE(BOOL flag) {
  WORD i = 0;
  while (VIEWERREC* r = VIEWERENUM(&i, 0))
    if (!r->fOnPage) VIEWERSHOWLAYER(r, flag && r->fAutoCloseArmed, FALSE);
}

void VIEWERUPDATEALL(void) {
  ql::reader::Shell& s = ql::reader::shell();
  // The main viewer is flushed even when locked, which ends its lock; the other viewers are
  // flushed only if unlocked.
  if (s.lpMainViewer) VIEWERFLUSH(s.lpMainViewer, FALSE);
  WORD i = 0;
  while (VIEWERREC* r = VIEWERENUM(&i, VEF_NOTMAIN | VEF_UNLOCKED)) VIEWERFLUSH(r, FALSE);
}

void VIEWERUPDATEOTHERS(VIEWERREC* record) {
  WORD i = 0;
  // UpdateWindow paints only areas already invalid, so a viewer with nothing pending costs no
  // drawing.
  while (VIEWERREC* r = VIEWERENUM(&i, VEF_VISIBLE))
    if (r != record && r->hwndClient) UpdateWindow(r->hwndClient);
}

BOOL VIEWEROTHERONBOOK(VIEWERREC* record) {
  if (!record || record->vBook == ql::reader::kNullRef) return FALSE;
  WORD i = 0;
  while (VIEWERREC* r = VIEWERENUM(&i, 0)) {
    if (r == record || r->vBook == ql::reader::kNullRef) continue;
    // The flags tested are those of the other viewer, not of the given record.
    if (CDBSAMEVALUEP(r->vBook, record->vBook, 1) && (r->bFlags & VBF_OTHERONBOOK) && !(r->bFlags & VBF_NOIMAGEREFRESH))
      return TRUE;
  }
  return FALSE;
}

HWND APPOWNERWINDOW(void) {
  ql::reader::Shell& s = ql::reader::shell();
  WORD i = 0;
  // Only an armed auto-close viewer leads to an owner; with none the answer is 0. If its frame is
  // hidden, the main window stands in when visible.
  VIEWERREC* armed = VIEWERENUM(&i, VEF_AUTOCLOSE);
  if (!armed || !armed->hwndFrame) return 0;
  if (!IsWindowVisible(armed->hwndFrame)) return s.hwndMain && IsWindowVisible(s.hwndMain) ? s.hwndMain : 0;
  // A child window cannot own another window, so the walk climbs to the first ancestor without
  // WS_CHILD.
  HWND w = armed->hwndFrame;
  while ((static_cast<DWORD>(GetWindowLong(w, GWL_STYLE)) & WS_CHILD) && GetParent(w)) w = GetParent(w);
  return w;
}

}  // extern "C"
