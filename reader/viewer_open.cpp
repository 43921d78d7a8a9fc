// Opening a viewer of a book as a frame window (class QLNChildWindow), the
// frame's procedure, its creation and destruction, closing, and the
// operations of VIEWERCOMMAND (see reader/viewer_window.h).
#include <cstring>
#include <memory>
#include <string>

#include "platform/user.h"
#include "ql30utl/units.h"
#include "reader/statusbar.h"
#include "reader/framemsgs.h"
#include "reader/shell.h"
#include "reader/viewer_window.h"
#include "reader/raise.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/msgids.h"
#include "store/pagelist.h"
#include "store/propids.h"
#include "store/script.h"
#include "script/executor.h"
#include "store/objref.h"
#include "store/objtext.h"
#include "values/value.h"

namespace {

// Opens a viewer as a frame window with its own store client and looks after it until it is gone.
// VIEWEROPEN asks the viewer for its settings, makes the client and creates the frame; onCreate
// runs inside that creation, builds the VIEWERREC and lists it, so VIEWEROPEN can find it by
// window handle and fill in the rest. VIEWERCOMMAND takes the requests to open and close, and the
// window procedure sends its close messages there too. Closing ends in WM_DESTROY, where onDestroy
// gives up what the record holds. VF2_CLOSING, fDestroyed and the shell's current viewer tie these
// steps together.
constexpr WORD kIdNoMemory = 4015;
constexpr WORD kKindChild = 1;
constexpr WORD kViewerType = 38;
constexpr WORD kGraphicRefKind = 28;
constexpr BYTE kImageModelDefault = 2;
constexpr size_t kCaptionRoom = 128;
// A viewer whose settings answer this state gets neither the maximized nor the minimized style,
// and its record starts with state 0.
constexpr WORD kStateKeep = 4;
constexpr const char* kChildClass = "QLNChildWindow";
constexpr const char* kClientClass = "QLNClient";

PLCONTEXT* ctx() { return &ql::reader::shell().ctx; }

// What the frame's creation is handed.
struct CreateParams {
  // The structure lives on VIEWEROPEN's stack and is good only while CreateWindowEx runs, so
  // onCreate takes what it needs into the record and keeps no pointer to it.
  DWORD tag;  // kCreateTag: the parameters are these
  VALUE viewer;
  CDBHANDLE client;
};
constexpr DWORD kCreateTag = 0x56574552;  // "VWER"

// The viewer reference a value names (no use added), or 0.
DWORD viewerRefOf(VALUE v) {
  // Bits 16 to 23 of a reference hold the object's type. The viewer type 38 is 0x26, so a
  // reference of the right kind passes only if its third byte from the bottom is 0x26.
  DWORD ref = ql::reader::referenceOf(v);
  if (CDBREFKIND(ref) != kGraphicRefKind || ref == ql::reader::kNullRef) return 0;
  return ((ref >> 16) & 0xFF) == kViewerType ? ref : 0;
}

bool sameViewer(DWORD a, DWORD b) {
  // Zero stands for no reference and matches nothing, not even another zero. The store's
  // comparison and the object numbers must both agree.
  return a && b && CDBSAMEVALUEP(a, b, 1) && CDBREFOBJECTID(a) == CDBREFOBJECTID(b);
}

// Error reports are silenced for the running frame (VLCDB's quiet mode).
bool quiet() { return ql::reader::shell().fErrQuiet != 0; }

// The error is left pending in the reader's context and control comes back, so a caller must still
// return its own failure value.
void raise(WORD cls, WORD code, VALUE value) {
  ql::reader::raiseError(ctx(), cls, code, value);
}

// A pending error is shown when no script runs (a running one unwinds with it).
void reportPending() {
  // At executor level 0 no script is there to receive the error, so it is shown and cleared here;
  // otherwise it stays pending for the script.
  if (!ctx()->err.wClass || ql::script::executorLevel() != 0) return;
  PLERRSHOWBOX();
  PLERRRESET();
}

// The store client of the new window views the viewer's book: shared with a
// window that shows that book, else opened by its path.
bool viewBook(CDBHANDLE client, DWORD book) {
  CDBSTATUS st = 0;
  // VIEWERENUM keeps its place in i, so the count must start at 0 and be left alone between calls.
  WORD i = 0;
  while (VIEWERREC* r = VIEWERENUM(&i, 0))
    if (r->hClient && r->vBook != ql::reader::kNullRef && CDBSAMEVALUEP(r->vBook, book, 1))
      return CDBFILECLONE(&st, client, r->hClient) != FALSE;
  char path[260] = {};
  // An empty path counts as a failure too: without it the store has nothing to open.
  if (!CDBQUERYFILEPATH(&st, book, path, sizeof path) || !path[0]) return false;
  return VLCDBFILEOPEN(&st, client, path) != FALSE;
}

// Lets a destroyed frame's store client go with the book it viewed.
void dropClient(VIEWERREC* r) {
  if (!r->hClient) return;
  // The order matters: the view ends first, then the file is closed, then the instance that
  // carried both is destroyed.
  CDBSTATUS st = 0;
  WORD state = VLCDBCLIENTSTATUS(&st, r->hClient);
  if (state & CDBVIEW_MASK) VLCDBENDVIEW(&st, r->hClient);
  if ((state & CDBBOOK_MASK) != CDBBOOK_NONE && state) VLCDBFILECLOSE(&st, r->hClient, TRUE);
  VLCDBDESTROYINSTANCE(&st, r->hClient);
  // The context's current page came from the current viewer, so it is reset while lpCurViewer
  // still names this record. That is why onDestroy calls this before it makes the main viewer
  // current.
  if (ql::reader::shell().lpCurViewer == r) ql::reader::shell().ctx.vCurPage = ql::reader::kNullRef;
  r->hClient = 0;
  // A class 2 error pending after the teardown is dropped, so a closing window does not stop the
  // script that closed it.
  if (ctx()->err.wClass == 2) PLERRRESET();
}

// ---- creation and destruction of the frame ----------------------------------------

LRESULT onCreate(HWND hwnd, LPARAM lParam) {
  ql::reader::Shell& s = ql::reader::shell();
  const auto* cs = static_cast<const CREATESTRUCT*>(PlatformPtrFromLParam(lParam));
  const auto* p = cs ? static_cast<const CreateParams*>(cs->lpCreateParams) : nullptr;
  // A frame made without a viewer is a plain window, with no record.
  if (!p || p->tag != kCreateTag) return 0;
  // The unique_ptr owns the record until VIEWERLISTADD takes it, so the failure return below frees
  // it without further code.
  auto record = std::make_unique<VIEWERREC>();
  VIEWERRECINIT(record.get(), p->viewer, p->client, "");
  VIEWERREC* r = record.get();
  r->hwndFrame = hwnd;
  r->bFlags |= VBF_NOIMAGEREFRESH;
  // The child windows start with provisional places. VIEWEROPEN creates the frame with no size,
  // and VIEWERRECALCLAYOUT runs on WM_SIZE and once the first page is shown.
  HWND client = CreateWindow(kClientClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0,
                             hwnd, ql::reader::kIdClient, s.hInstApp, nullptr);
  RECT rc;
  GetClientRect(hwnd, &rc);
  const int bar = s.cxScrollBar > 0 ? s.cxScrollBar : GetSystemMetrics(SM_CXVSCROLL);
  const int barH = s.cyLine > 0 ? s.cyLine : GetSystemMetrics(SM_CYHSCROLL);
  // The bars overlap the frame's edge by a pixel. In a 400 by 300 client with bars 16 thick, the
  // vertical one starts at x 385, y -1 and is 286 high; the horizontal one starts at x -1, y 285
  // and is 386 wide, so they meet at 385, 285. Both start hidden.
  HWND vs = CreateWindow("SCROLLBAR", "", WS_CHILD | WS_CLIPSIBLINGS | SBS_VERT, rc.right - bar + 1, -1, bar,
                         rc.bottom - barH + 2, hwnd, kIdViewerVScroll, s.hInstApp, nullptr);
  HWND hs = CreateWindow("SCROLLBAR", "", WS_CHILD | WS_CLIPSIBLINGS | SBS_HORZ, -1, rc.bottom - barH + 1,
                         rc.right - bar + 2, barH, hwnd, kIdViewerHScroll, s.hInstApp, nullptr);
  DWORD id = 0;
  VLCDBGETVALUE(&id, p->viewer, GOPROP_IDNUMBER, 0, 0);
  CDBSTATUS st = 0;
  // One test covers the three windows and the registration, so every failure takes the same way
  // out.
  if (!client || !vs || !hs || !CDBREGISTERINSTWINDOW(&st, p->client, client, r->vViewer)) {
    APPMESSAGEBOX(kIdNoMemory, MB_ICONEXCLAMATION);
    for (HWND w : {client, vs, hs})
      if (w) DestroyWindow(w);
    // The record was never listed, so its viewer reference is released here. Returning -1 makes
    // CreateWindowEx answer 0, and VIEWEROPEN then disposes of the store client and the book
    // reference.
    r->hwndFrame = 0;
    ql::reader::releaseValue(&r->vViewer);
    return -1;
  }
  r->hwndClient = client;
  r->hwndVScroll = vs;
  r->hwndHScroll = hs;
  WORD slot = VIEWERLISTADD(record.release());
  // The list slot goes into the window's extra bytes only after the record is complete.
  SetWindowLong(hwnd, 0, slot);
  VLCDBDISPLAYSTATE(r->hClient, s.settings.fDrawDirect ? 0x2002 : 0x1002, 0);
  return 0;
}

void onDestroy(VIEWERREC* r) {
  ql::reader::Shell& s = ql::reader::shell();
  // Set before anything else, so that a close or a hide asked for during the teardown sees that
  // the viewer is already going.
  r->bFlags2 |= VF2_CLOSING;
  ql::reader::autoCloseDisarm(r);
  // The record outlives its window for a while, and a second call must not release its values
  // twice.
  if (r->fDestroyed) return;
  // Undocking comes while the frame and child handles are still in the record; they are cleared
  // further down.
  if (r->hwndDockParent) ql::reader::viewerUndock(r, false);
  if (r->hIcon) DestroyIcon(r->hIcon);  // its menu bar goes with its frame and record
  r->hIcon = 0;
  // The window lets its book go (the main window keeps its own use).
  for (VALUE* v : {&r->vPage, &r->vBackground}) ql::reader::releaseValue(v);
  dropClient(r);
  r->fDestroyed = 1;
  // With the handles at 0, code that still finds the record can tell that it has no window.
  r->hwndFrame = 0;
  r->hwndClient = r->hwndVScroll = r->hwndHScroll = 0;
  // The current viewer must not stay on a record without a window; the main viewer takes its
  // place.
  if (s.lpCurViewer == r) VIEWERSETCURRENT(s.lpMainViewer);
  ql::reader::noteDestroyed();
}

}  // namespace

namespace ql::reader {
// On success the caller gets a use of its own and must release it. On failure *out is left
// untouched.
bool viewerReference(const VIEWERREC* r, DWORD* out) {
  if (!r || r->vViewer == kNullRef) return false;
  *out = CDBREFVALUE(r->vViewer);
  return true;
}
}  // namespace ql::reader

extern "C" {

// Goes through the open records and compares viewer references. A viewer that is already closing
// can still be found, so callers that care test VF2_CLOSING. No use is added.
VIEWERREC* VIEWERFROMVALUE(VALUE viewer) {
  DWORD ref = viewerRefOf(viewer);
  if (!ref) return nullptr;
  WORD i = 0;
  while (VIEWERREC* r = VIEWERENUM(&i, 0))
    if (sameViewer(r->vViewer, ref)) return r;
  return nullptr;
}

VALUE VIEWERVALUEFROMWINDOW(HWND hwnd) {
  VIEWERREC* r = VIEWERFROMWINDOW(hwnd);
  if (!r || r->vViewer == ql::reader::kNullRef) return ql::reader::kEmpty;
  VALUE v = ql::reader::kEmpty;
  // A failed conversion answers the empty value, the same as a window without a viewer.
  return VALUEFROMCDBVALUE(ctx(), &v, r->vViewer) ? v : ql::reader::kEmpty;
}

BOOL VIEWERSETCURRENTVALUE(VALUE viewer) {
  VIEWERREC* r = VIEWERFROMVALUE(viewer);
  if (!r) {
    raise(3, VERR_NOTOPEN, viewer);
    return FALSE;
  }
  VIEWERSETCURRENT(r);
  return TRUE;
}

// The first page a viewer shows: its `defaultpage` of its book, else the
// book's first page; one use, or the null reference with an error raised.
DWORD VIEWERSTARTPAGE(VALUE viewer, CDBHANDLE) {
  // Works on the reference without adding a use; the use CDBBOOKOFVALUE gives on the book is
  // released at the end, on the good and the failed page alike.
  const DWORD ref = viewerRefOf(viewer);
  CDBSTATUS st = 0;
  DWORD book = CDBBOOKOFVALUE(&st, ref);
  if (book == CDBREF_NULL) {
    raise(2, st ? st : CDBSTATUS_SHOWN, 0);
    return ql::reader::kNullRef;
  }
  char text[130] = {};
  ql::reader::Shell& s = ql::reader::shell();
  BYTE wasQuiet = s.fErrQuiet;
  // A viewer without a default page is no error here: the buffer stays empty and the first page is
  // taken instead.
  s.fErrQuiet = 1;
  VLCDBGETVALUE(nullptr, ref, GOPROP_DEFAULTPAGE, reinterpret_cast<OBJARG>(text), sizeof text);
  s.fErrQuiet = wasQuiet;
  DWORD page = ql::reader::kNullRef;
  if (text[0]) {
    page = CDBCREATEPAGEREF(&st, book, FINDPAGE_NAME, reinterpret_cast<OBJARG>(text));
    if (page == CDBREF_NULL) {
      // The error carries the page name, so the message can show which page was not found.
      VALUE t = CDBTEXTTOVALUE(ctx(), &st, text);
      raise(3, VERR_DEFAULTPAGE, t);
      page = ql::reader::kNullRef;
    }
  } else {
    page = CDBCREATEPAGEREF(&st, book, CDBNAV_FIRST, 0);
    if (page == CDBREF_NULL) {
      raise(2, st ? st : 66, 0);
      page = ql::reader::kNullRef;
    }
  }
  CDBDEREFVALUE(book);
  return page;
}

// Answers the frame of a viewer that is already open, else builds one. Each failure before the
// frame exists undoes its own steps; once the record holds the client and the book, destroying the
// frame does it.
HWND VIEWEROPEN(VIEWERREC* parent, VALUE viewer) {
  ql::reader::Shell& s = ql::reader::shell();
  const DWORD ref = viewerRefOf(viewer);
  if (!ref) {
    raise(3, VERR_NOTOPEN, viewer);
    return 0;
  }
  if (VIEWERREC* open = VIEWERFROMVALUE(ref)) {
    // A frame on its way out must not be handed back as if it were open.
    if (open->bFlags2 & VF2_CLOSING) {
      raise(2, VERR_CLOSING, 0);
      return 0;
    }
    return open->hwndFrame;
  }
  // The viewer's settings.
  BYTE block[VSB_BYTES] = {};
  char caption[kCaptionRoom] = {};
  // The settings block has 32-bit fields, so the caption buffer travels as a token that the
  // answering side turns back into a pointer. The token must last through the call and is released
  // right after it.
  const LPARAM token = PlatformLParamFromPtr(caption);
  ql::store32(block + VSB_CAPTION, static_cast<DWORD>(token));
  ql::store16(block + VSB_CAPTIONSIZE, kCaptionRoom);
  DWORD answer = 0;
  BOOL got = VLCDBSENDVALUE(&answer, ref, GOMSG_VIEWERSETTINGS, reinterpret_cast<OBJARG>(block), 0);
  PlatformReleaseLParam(token);
  // An error pending in the context counts as a failure even when the call itself answered.
  if (!got || ctx()->err.wClass) {
    reportPending();
    return 0;
  }
  const WORD kind = ql::load16(block + VSB_KIND), border = ql::load16(block + VSB_BORDER),
             captionBar = ql::load16(block + VSB_CAPTIONBAR), flags = ql::load16(block + VSB_STYLE),
             state = ql::load16(block + VSB_STATE);
  DWORD style = 0, ex = 0;
  VIEWERMAKESTYLES(&style, &ex, flags, kind, border, captionBar, FALSE);
  // The scroll bars of a viewer are its two child bars, laid out with its
  // client; the frame itself draws none.
  style &= ~(WS_VSCROLL | WS_HSCROLL);
  if (ql::load16(block + VSB_ONTOP)) ex |= WS_EX_TOPMOST;
  if (state == 1) style |= WS_MAXIMIZE;
  // States 2 and 3 both start minimized; they stay distinct in the record's wState.
  if (state == 2 || state == 3) style |= WS_MINIMIZE;
  // The window's store client.
  CDBSTATUS st = 0;
  // The settings word is translated into the store's image model; a result of 0 falls back to the
  // default model.
  const BYTE images = static_cast<BYTE>(VIEWERSTYLEBITS(6, FALSE, ql::load16(block + VSB_IMAGES)));
  CDBHANDLE client = VLCDBCREATEINSTANCE(&st, VORLANNOTIFYPROC, 1, images ? images : kImageModelDefault);
  if (!client) return 0;
  DWORD book = CDBBOOKOFVALUE(&st, ref);
  if (book == CDBREF_NULL || !viewBook(client, book)) {
    if (book != CDBREF_NULL) CDBDEREFVALUE(book);
    VLCDBDESTROYINSTANCE(&st, client);
    raise(2, st ? st : 66, 0);
    reportPending();
    return 0;
  }
  // The parent may have been closed since the caller took its pointer, so it is looked up in the
  // list and replaced by the main viewer if it is gone.
  if (!parent || parent->fDestroyed || !VIEWERLISTFIND(parent)) parent = s.lpMainViewer;
  CreateParams params{kCreateTag, ref, client};
  std::string title = s.captionPrefix + caption;
  HWND frame = CreateWindowEx(ex, kChildClass, title.c_str(), style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0,
                              parent ? parent->hwndFrame : 0, 0, s.hInstApp, &params);
  // onCreate has already run by now, so a frame without a record means that the record was not
  // made.
  VIEWERREC* r = frame ? VIEWERFROMWINDOW(frame) : nullptr;
  if (!r) {
    CDBDEREFVALUE(book);
    CDBSTATUS ds = 0;
    VLCDBFILECLOSE(&ds, client, TRUE);
    VLCDBDESTROYINSTANCE(&ds, client);
    if (frame) DestroyWindow(frame);
    return 0;
  }
  // The use of the book passes to the record here, so the failure path at the end must not release
  // it again.
  r->vBook = book;
  r->wKind = kind;
  r->wState = state == kStateKeep ? 0 : state;
  r->wBorderStyle = border;
  r->wCaptionBar = captionBar;
  r->wStyleFlags = flags;
  r->wTile = ql::load16(block + VSB_TILE);
  r->wFrameStyle = ql::load16(block + VSB_FRAMESTYLE);
  r->rgbMat = ql::load32(block + VSB_MATCOLOR);
  r->fAlwaysReader = ql::load16(block + VSB_ALWAYSREADER);
  r->wViewerWord = ql::load16(block + VSB_WORD);
  if (block[VSB_AUTOCLOSE] & 1) r->bFlags |= VBF_AUTOCLOSE;
  r->fStatusBarReader = ql::load16(block + VSB_READERBAR);
  r->fStatusBarAuthor = ql::load16(block + VSB_AUTHORBAR);
  // Needs bit 0x10 of the style word and a border other than 3 and 22: flags 0x10 with border 3
  // gives no scroll bars.
  r->fScrollBars = (flags & 0x10) && border != 3 && border != 22;
  // A child viewer lives in its parent's client window, unless it docks to
  // a side of the parent (once it has its size).
  const bool docks = kind == kKindChild && r->wTile != 0;
  if (kind == kKindChild && !docks && parent && !parent->fDestroyed && parent->hwndClient)
    SetParent(frame, parent->hwndClient);
  VLCDBDISPLAYSTATE(r->hClient, 0x1008, 0);
  VIEWERSETCAPTION(r, caption);
  // Its own menu bar (before the placement: the bar takes room of the frame) and icon.
  VIEWERLOADMENUBAR(r, FALSE);
  VIEWERLOADICON(r);
  ql::reader::readFrameLimits(r);
  ql::reader::rebuildSystemMenu(r);
  // The viewer's status bar, as its reader-level word asks.
  STATUSBARSHOW(r, r->fStatusBarReader != 0, TRUE);
  // The first page, the frame's place, the page shown.
  DWORD page = VIEWERSTARTPAGE(ref, r->hClient);
  BOOL shown = FALSE;
  // An error left by one of the steps above also stops the opening, even if a start page was
  // found.
  if (page != ql::reader::kNullRef && !ctx()->err.wClass) {
    int pw = 0, ph = 0;
    VIEWERPAGESIZE(page, &pw, &ph);
    // The page's size in pixels must be in the record before VIEWERPLACE works out the frame.
    r->szPagePixels = mkSize(pw, ph);
    if (VIEWERPLACE(r, page, block)) {
      if (docks) ql::reader::viewerDock(r, r->wTile, 0);
      shown = VIEWERGOTO(page, r);
    }
  }
  // Ends the use VIEWERSTARTPAGE gave, whether or not the page was shown.
  if (page != ql::reader::kNullRef) CDBDEREFVALUE(page);
  if (shown) {
    VIEWERRECALCLAYOUT(r);
    return frame;
  }
  // WM_DESTROY runs inside this call, so onDestroy has released the client before the pending
  // error is reported.
  DestroyWindow(frame);
  reportPending();
  return 0;
}

// Only VCMD_OPEN fills *out; for the other operations it stays 0. VCMD_CREATE reads viewer as the
// new object's name, not as a reference.
BOOL VIEWERCOMMAND(HWND* out, VALUE viewer, WORD operation, HWND window, WORD code, WORD a, WORD b) {
  ql::reader::Shell& s = ql::reader::shell();
  if (out) *out = 0;
  switch (operation) {
    case VCMD_CREATE: {
      // A new viewer object in the current book, showing the current page.
      VIEWERREC* cur = ql::reader::currentOrMainViewer();
      if (!cur || cur->vBook == ql::reader::kNullRef) return FALSE;
      CDBSTATUS st = 0;
      DWORD id = 0;
      if (!VLCDBSENDVALUE(&id, cur->vBook, GOMSG_ADDMEMBER, kViewerType, 0) || !id) return FALSE;
      WORD entry = LOWORD(cur->vBook);
      DWORD ref = CDBCREATEVIEWERREF(&st, entry, CDBFIND_BYID, static_cast<OBJARG>(id));
      if (ref == CDBREF_NULL) return FALSE;
      char name[130] = {};
      VLCDBGETVALUE(nullptr, cur->vPage, GOPROP_NAME, reinterpret_cast<OBJARG>(name), sizeof name);
      // An unnamed page leaves defaultpage as it was; if that is empty, VIEWERSTARTPAGE opens the
      // book at its first page.
      if (name[0]) VLCDBSETVALUE(ref, GOPROP_DEFAULTPAGE, reinterpret_cast<OBJARG>(name), 0);
      if (viewer && viewer != ql::reader::kEmpty) {
        const char* p = nullptr;
        DWORD n = 0;
        VALUE v = viewer;
        if (ql::value::stringView(ctx(), v, &p, &n) && n) {
          // stringView gives a pointer and a length, while the store is handed a zero-terminated
          // text, hence the copy.
          std::string text(p, n);
          VLCDBSETVALUE(ref, GOPROP_NAME, reinterpret_cast<OBJARG>(text.c_str()), 0);
        }
      }
      CDBDEREFVALUE(ref);
      return TRUE;
    }
    case VCMD_OPEN: {
      VIEWERREC* saved = s.lpCurViewer;
      HWND frame = VIEWEROPEN(s.lpCurViewer, viewer);
      // Opening can change the current viewer and can also remove the saved one, so the saved
      // pointer is used only if it is still listed.
      VIEWERSETCURRENT(VIEWERLISTFIND(saved) ? saved : s.lpMainViewer);
      if (out) *out = frame;
      return frame ? TRUE : FALSE;
    }
    case VCMD_CLOSE: {
      VIEWERREC* r = VIEWERFROMVALUE(viewer);
      if (!r) {
        if (!quiet()) raise(3, VERR_NOTOPEN, viewer);
        return FALSE;
      }
      if (r == s.lpMainViewer) {
        raise(2, VERR_MAINWINDOW, 0);
        return FALSE;
      }
      // A second close while the first is under way counts as done, which ends the recursion when
      // closing leads back here.
      if (r->bFlags2 & VF2_CLOSING) return TRUE;
      r->bFlags2 |= VF2_CLOSING;
      VIEWERREC* previous = s.lpCurViewer != r ? s.lpCurViewer : nullptr;
      // Destroying a window destroys its children, so the main window is detached first if it sits
      // inside this frame.
      if (s.hwndMain && GetParent(s.hwndMain) == r->hwndFrame) SetParent(s.hwndMain, 0);
      // The owner is enabled before the modal frame goes; otherwise the system would find it
      // disabled and activate some other window.
      if ((r->bFlags2 & VF2_MODAL) && IsWindowEnabled(r->hwndFrame)) {
        HWND owner = static_cast<HWND>(GetWindowWord(r->hwndFrame, GWW_HWNDPARENT));
        EnableWindow(IsWindow(owner) ? owner : s.hwndMain, TRUE);
      }
      DestroyWindow(r->hwndFrame);
      // The previous viewer may have gone along with this one, so its record and its client window
      // are both checked before it becomes current again.
      if (previous && VIEWERLISTFIND(previous) && previous->hwndClient && IsWindow(previous->hwndClient))
        VIEWERSETCURRENT(previous);
      return TRUE;
    }
    case VCMD_STYLES: {
      VIEWERREC* r = VIEWERFROMVALUE(viewer);
      if (!r) return FALSE;
      VIEWERAPPLYSTYLE(r->hwndFrame, r, 0, 0);
      return TRUE;
    }
    case VCMD_ACTIVATE: {
      VIEWERREC* r = VIEWERFROMVALUE(viewer);
      if (!r || !r->hwndFrame) return FALSE;
      SetActiveWindow(r->hwndFrame);
      return TRUE;
    }
    case VCMD_CHANGED: {
      // A window, when given, takes precedence over the viewer value.
      VIEWERREC* r = window ? VIEWERFROMWINDOW(window) : VIEWERFROMVALUE(viewer);
      if (!r || !r->hwndFrame) return FALSE;
      ql::reader::viewerChanged(r, code, a, b);
      return TRUE;
    }
    default: return FALSE;
  }
}

LRESULT VORLANCHILDWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // No record exists before WM_CREATE has been handled, so this message cannot go through the
  // lookup below.
  if (message == WM_CREATE) return onCreate(hwnd, lParam);
  VIEWERREC* r = VIEWERFROMWINDOW(hwnd);
  // Messages that arrive before the record is listed or after its frame handle is cleared get the
  // system's default handling.
  if (!r || r->hwndFrame != hwnd) return DefWindowProc(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_DESTROY:
      onDestroy(r);
      return 0;
    case WM_MOUSEACTIVATE: return 1;
    case WM_NCACTIVATE:
      // A window that asks to leave the frames drawn active (a palette, a
      // pop-up of the reader) takes the activation without a repaint here.
      if (!wParam) {
        HWND next = GetActiveWindow();
        if (next && GetProp(next, ql::reader::kKeepActiveProp)) return 1;
      }
      break;
    case WM_CLOSE: {
      DWORD ref = r->vViewer;
      // The default handling would destroy the window at once; the close command can refuse
      // instead, as it does for the main window.
      if (ref != ql::reader::kNullRef) VIEWERCOMMAND(nullptr, ref, VCMD_CLOSE, 0, 0, 0, 0);
      return 0;
    }
    case WM_SYSCOMMAND:
      // The system uses the low four bits of the command itself: 0xF063 masked with 0xFFF0 is
      // 0xF060, which is SC_CLOSE.
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        if (r->vViewer != ql::reader::kNullRef) VIEWERCOMMAND(nullptr, r->vViewer, VCMD_CLOSE, 0, 0, 0, 0);
        return 0;
      }
      break;
    case WM_SIZE:
      VIEWERRECALCLAYOUT(r);
      return 0;
    default: break;
  }
  LRESULT nc = 0;
  // The frame's non-client handler gets the message first; only what it declines goes on to the
  // common frame procedure.
  if (FRAMENCMESSAGE(hwnd, message, wParam, lParam, &nc)) return nc;
  return FRAMEWNDPROC(hwnd, message, wParam, lParam, r);
}

}  // extern "C"
