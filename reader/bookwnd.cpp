// Books and pages in a book window: opening a book by name, showing a page
// (the page the viewer shows, its background and number follow), going to
// a page or book named by a value, turning pages, and the end of opening a
// book.
//
// Invariant: after BOOKSHOWPAGE succeeds the viewer's page, background and
// book values name what its store client views, each holding one use.
#include <string>

#include "platform/dropfiles.h"
#include "platform/user.h"
#include "ql30utl/strmgr.h"
#include "ql30utl/units.h"
#include "reader/shell.h"
#include "reader/statusbar.h"
#include "reader/storecalls_internal.h"
#include "reader/viewer.h"
#include "reader/viewer_window.h"
#include "reader/viewerparts.h"
#include "script/bookpassword.h"
#include "script/send.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/pagelist.h"
#include "store/objref.h"

namespace {

constexpr WORD kIdNotBookOrPage = 8135;
constexpr WORD kIdBadReference = 8162;
constexpr WORD kIdUntitled = 5037;
constexpr WORD kMsgEnterPage = 17, kMsgLeavePage = 24;
constexpr WORD kBkgndTag = CDBBKGNDREF_TAG, kPageTag = CDBPAGEREF_TAG;
constexpr WORD kBookRefKind = 26;
constexpr WORD kIdDeleted = 8089;
constexpr WORD kNoPage = 0xFFFF;  // the page position of a page that was deleted
// Page-turn commands and what they leave in the navigation state.
constexpr WORD kCmdTurn1 = 13, kCmdTurnEnd = 17, kCmdOpenStartup = 18, kCmdTurn2 = 184;
constexpr BYTE kNavTurning = 1, kNavEnded = 2;

// Whether the page a reference names is still one of its book's pages.
bool pageStillThere(DWORD ref) {
  CDBSTATUS st = 0;
  CDBVALUEDESC desc;
  if (!CDBQUERYVALUE(&st, ref, &desc)) return false;
  const CDBLAYER* l = ql::store::layerOf(LOWORD(ref));
  return l && l->isPage() && l->iPage != kNoPage;
}

PLCONTEXT* ctx() { return &ql::reader::shell().ctx; }

// A page-changing message the shell itself sends; messages whose default
// belongs to the shell's commands are left to those commands.
void sendPageMessage(VIEWERREC* v, WORD number) {
  if (v->vPage == ql::reader::kNullRef || ql::script::hasNativeDefault(number)) return;
  VIEWERCALLSCRIPT(MAKELONG(0, number), 0, nullptr, v->vPage, v);
}

// The caption of the main window: the prefix and the book's name.
void setCaption(VIEWERREC* v) {
  ql::reader::Shell& s = ql::reader::shell();
  if (!v->hwndFrame) return;
  std::string caption = s.captionPrefix + v->szName;
  SetWindowText(v->hwndFrame, caption.c_str());
}

// The main frame takes the size of the page (its client then shows the
// whole page at actual size); a maximised frame keeps filling the screen.
void sizeToPage(VIEWERREC* v) {
  if (!v->hwndFrame || v->szPagePixels.cx <= 0 || v->szPagePixels.cy <= 0) return;
  if (IsZoomed(v->hwndFrame)) return;
  RECT r{0, 0, v->szPagePixels.cx, static_cast<int16_t>(v->szPagePixels.cy + STATUSBARHEIGHT(v))};
  AdjustWindowRect(&r, static_cast<DWORD>(GetWindowLong(v->hwndFrame, GWL_STYLE)), GetMenu(v->hwndFrame) != 0);
  SetWindowPos(v->hwndFrame, 0, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The page layer the viewer's store client views, or 0.
WORD shownLayer(const VIEWERREC* v) {
  CDBINSTANCE* i = ql::store::instanceOf(v->hClient);
  CDBCLIENTSTATE* cs = i ? ql::store::clientStateOf(i->hClientState) : nullptr;
  return cs ? cs->hPageLayer : 0;
}

// Views a page in the viewer's client (kind and value as CDBVIEWPAGE takes
// them) and makes the viewer's values follow what the client now views.
BOOL showView(VIEWERREC* viewer, WORD kind, OBJARG value) {
  ql::reader::Shell& s = ql::reader::shell();
  sendPageMessage(viewer, kMsgLeavePage);
  CDBSTATUS st = 0;
  ql::reader::beforePageChange(viewer);
  if (!VLCDBVIEWPAGE(&st, viewer->hClient, kind, value)) {
    ql::reader::calls::raiseStatus(st ? st : CDBSTATUS_SHOWN);
    return FALSE;
  }
  WORD layer = shownLayer(viewer);
  const CDBLAYER* rec = ql::store::layerOf(layer);
  if (!rec) {
    CDBSETPLERR(ctx(), 2, kIdBadReference, 0);
    return FALSE;
  }
  DWORD page = CDBMAKELAYERREF(layer);
  DWORD bkgnd = CDBCREATEBKGNDREF(&st, page);
  if (bkgnd != CDBREF_NULL) CDBLOADLAYER(&st, LOWORD(bkgnd), 1);
  ql::reader::releaseValue(&viewer->vPage);
  ql::reader::releaseValue(&viewer->vBackground);
  viewer->vPage = page;
  viewer->vBackground = bkgnd != CDBREF_NULL ? bkgnd : ql::reader::kNullRef;
  viewer->dwPageNumber = DWORD{rec->iPage} + 1;
  viewer->idPage = rec->idObject;
  viewer->fOnPage = 1;
  if (s.lpCurViewer == viewer) VIEWERSETCURRENT(viewer);  // also tells the scripts what is shown
  if (viewer == s.lpMainViewer && viewer->szName[0]) s.fUntitled = 0;
  if (viewer == s.lpMainViewer) {  // a viewer frame keeps its own place and caption
    sizeToPage(viewer);
    setCaption(viewer);
  }
  ql::reader::afterPageShown(viewer);
  sendPageMessage(viewer, kMsgEnterPage);
  return TRUE;
}

}  // namespace

extern "C" {

// Opens the book at `path` in the viewer's client (the book shown before is
// closed without saving) and answers its first page with one use.
BOOL BOOKOPENBYNAME(LPCSTR path, VIEWERREC* viewer, DWORD* outPage) {
  *outPage = ql::reader::kNullRef;
  CDBSTATUS st = 0;
  WORD state = VLCDBCLIENTSTATUS(&st, viewer->hClient);
  if ((state & CDBBOOK_MASK) != CDBBOOK_NONE && state) {
    // The viewers of the book the main window leaves close with it.
    if (viewer == ql::reader::shell().lpMainViewer && viewer->vBook != ql::reader::kNullRef)
      VIEWERCLOSEBOOK(viewer->vBook, viewer);
    VLCDBENDVIEW(&st, viewer->hClient);
    for (VALUE* v : {&viewer->vPage, &viewer->vBackground, &viewer->vBook}) ql::reader::releaseValue(v);
    VLCDBFILECLOSE(&st, viewer->hClient, TRUE);
  }
  st = 0;
  if (!VLCDBFILEOPEN(&st, viewer->hClient, path)) {
    ql::reader::calls::raiseStatus(st ? st : CDBSTATUS_SHOWN);
    return FALSE;
  }
  DWORD book = ql::reader::kNullRef;
  if (!VLCDBCREATEBOOKREF(&book, viewer->hClient, nullptr)) return FALSE;
  DWORD page = CDBCREATEPAGEREF(&st, book, CDBNAV_FIRST, 0);
  if (page == CDBREF_NULL) {
    CDBDEREFVALUE(book);
    CDBSETPLERR(ctx(), 2, st ? st : 66, 0);
    return FALSE;
  }
  ql::reader::releaseValue(&viewer->vBook);
  viewer->vBook = book;
  std::string name;
  PATHSPLIT(nullptr, &name, path);
  lstrcpyn(viewer->szName, name.c_str(), sizeof viewer->szName);
  *outPage = page;
  return TRUE;
}

// Shows a page of the viewer's book: kinds 4, 5 and 15 to 18 move from the
// page shown, any other is a find kind with the value of the two words.
BOOL BOOKOPENDEFAULT(WORD kind, WORD w1, WORD w2, VIEWERREC* viewer) {
  if (viewer->vBook == ql::reader::kNullRef) {
    CDBSETPLERR(ctx(), 2, kIdBadReference, 0);
    return FALSE;
  }
  bool relative = kind == CDBNAV_NEXT || kind == CDBNAV_PREV || (kind >= CDBNAV_SKIPFROMNEXT && kind <= CDBNAV_SKIPPREV);
  OBJARG value = 0;
  if (relative) value = static_cast<OBJARG>(shownLayer(viewer));
  else if (kind) value = static_cast<OBJARG>(MAKELONG(w2, w1));
  return showView(viewer, kind ? kind : static_cast<WORD>(CDBNAV_FIRST), value);
}

BOOL BOOKSHOWPAGE(DWORD pageRef, VIEWERREC* viewer, WORD, WORD) {
  const CDBLAYER* layer = ql::store::layerOf(LOWORD(pageRef));
  if (HIWORD(pageRef) != kPageTag || !layer || !layer->isPage()) {
    CDBSETPLERR(ctx(), 3, kIdNotBookOrPage, pageRef);
    return FALSE;
  }
  return showView(viewer, FINDPAGE_POSITION, static_cast<OBJARG>(layer->iPage));
}

}  // extern "C"

namespace ql::reader {
namespace {

// A protected book other than the viewer's asks for its password before any
// of it is shown: false, with 2/4003 raised for a wrong password or class 1
// for a prompt cancelled.
bool mayEnterBook(DWORD book, const VIEWERREC* viewer) {
  if (viewer->vBook != kNullRef && CDBSAMEVALUEP(book, viewer->vBook, 1)) return true;
  return ql::script::raiseForAnswer(ctx(), ql::script::unlockBook(book));
}

}  // namespace
}  // namespace ql::reader

extern "C" {

BOOL VIEWERGOTO(VALUE value, VIEWERREC* viewer) {
  DWORD ref = ql::reader::referenceOf(value);
  WORD tag = HIWORD(ref);
  if (tag == kBkgndTag) {
    CDBSETPLERR(ctx(), 3, kIdNotBookOrPage, value);
    return FALSE;
  }
  BOOL ok = FALSE;
  bool isBook = CDBREFKIND(ref) == kBookRefKind;
  if (!isBook && tag != kPageTag) {
    CDBSETPLERR(ctx(), 3, kIdNotBookOrPage, value);
    return FALSE;
  }
  bool sameBook = viewer->vBook != ql::reader::kNullRef && tag == kPageTag;
  if (sameBook) {
    CDBSTATUS st = 0;
    DWORD book = CDBBOOKOFVALUE(&st, ref);
    sameBook = book != CDBREF_NULL && CDBSAMEVALUEP(book, viewer->vBook, 1);
    if (book != CDBREF_NULL) CDBDEREFVALUE(book);
  }
  if (sameBook) {
    if (!pageStillThere(ref)) {
      CDBSETPLERR(ctx(), 3, kIdDeleted, value);
      return FALSE;
    }
    ok = BOOKSHOWPAGE(ref, viewer, 0, 0);
    ql::reader::shell().bNavState = kNavEnded;
    return ok;
  }
  // Another book: opened by its path in this window.
  char path[260] = {};
  CDBSTATUS st = 0;
  DWORD book = isBook ? CDBREFVALUE(ref) : CDBBOOKOFVALUE(&st, ref);
  if (book == CDBREF_NULL || !CDBQUERYFILEPATH(&st, book, path, sizeof path) || !path[0]) {
    if (book != CDBREF_NULL) CDBDEREFVALUE(book);
    CDBSETPLERR(ctx(), 2, kIdBadReference, 0);
    return FALSE;
  }
  const bool mayEnter = ql::reader::mayEnterBook(book, viewer);
  CDBDEREFVALUE(book);
  if (!mayEnter) return FALSE;
  DWORD first = ql::reader::kNullRef;
  if (!BOOKOPENBYNAME(path, viewer, &first)) return FALSE;
  if (!isBook && !pageStillThere(ref)) {
    // The page went away after its book was opened: said at once, and the
    // book's first page is shown instead.
    CDBSETPLERR(ctx(), 3, kIdDeleted, value);
    PLERRSHOWBOX();
    PLERRRESET();
    isBook = true;
  }
  ok = isBook ? BOOKSHOWPAGE(first, viewer, 0, 0) : BOOKSHOWPAGE(ref, viewer, 0, 0);
  CDBDEREFVALUE(first);
  // The main window takes the new book's viewer settings and its viewers
  // that show themselves open (the start-up does both once it has shown the window).
  ql::reader::Shell& s = ql::reader::shell();
  if (ok && viewer == s.lpMainViewer && !s.nStartState) {
    VIEWERREINITMAIN(FALSE);
    VIEWERAUTOSHOWALL();
  }
  ql::reader::shell().bNavState = kNavEnded;
  return ok;
}

// The "go to" of a script in the current window: a book shows its first
// page, a page its page; the book's own window object is not needed for
// that (the current window shows it). A protected book other than the one
// shown asks for its password before anything of it is shown (the viewer's
// going to another book asks, whoever sends it there).
DWORD BOOKGOTOVALUE(VALUE value) {
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  if (!v) return FALSE;
  BOOL ok = VIEWERGOTO(value, v);
  return ok ? TRUE : FALSE;
}

// Runs a page-turn command of the reader through the viewer's script call:
// the command goes to the page shown as its message.
DWORD BOOKRUNPAGECOMMAND(WORD command, VIEWERREC* viewer) {
  ql::reader::Shell& s = ql::reader::shell();
  if (!viewer || viewer->vPage == ql::reader::kNullRef) return 0;
  VALUE args[1] = {ql::reader::kEmpty};
  WORD count = 0;
  if (command == kCmdOpenStartup && !s.startupBook.empty()) {
    if (!VALUENEWSTRING(&s.ctx, &args[0], s.startupBook.c_str(), static_cast<WORD>(s.startupBook.size()))) return 0;
    count = 1;
  }
  DWORD r = VIEWERCALLSCRIPT(MAKELONG(0, command), count, count ? args : nullptr, viewer->vPage, viewer);
  if (count) VALUEFREE(&s.ctx, args[0]);
  if (command == kCmdTurnEnd) s.bNavState = kNavEnded;
  else if (command == kCmdTurn1 || command == kCmdOpenStartup || command == kCmdTurn2) s.bNavState = kNavTurning;
  return r;
}

// Switches the main window between the page and the print preview.
BOOL BOOKSETPREVIEW(BOOL fOn) {
  ql::reader::Shell& s = ql::reader::shell();
  VIEWERREC* m = s.lpMainViewer;
  if (!m || !m->hwndClient) return TRUE;
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  SetClassWord(m->hwndClient, GCW_HBRBACKGROUND, fOn ? static_cast<WORD>(white) : 0);
  // Dropped files are refused during the preview; leaving it gives the
  // client back what it took before.
  static bool acceptedBefore = false;
  const bool accepting = (GetWindowLong(m->hwndClient, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
  if (fOn && !s.fPreviewMode) acceptedBefore = accepting;
  if (!fOn && s.fPreviewMode) DragAcceptFiles(m->hwndClient, acceptedBefore ? TRUE : FALSE);
  if (fOn) DragAcceptFiles(m->hwndClient, FALSE);
  s.fPreviewMode = fOn ? 1 : 0;
  if (!fOn) s.fPreviewTarget = 0;
  m->ptScroll = POINT{0, 0};
  m->zoom = 1;
  // The view is made again from the page shown.
  if (m->vPage != ql::reader::kNullRef) {
    CDBSTATUS st = 0;
    const CDBLAYER* rec = ql::store::layerOf(LOWORD(m->vPage));
    if (rec && rec->isPage()) VLCDBVIEWPAGE(&st, m->hClient, FINDPAGE_POSITION, static_cast<OBJARG>(rec->iPage));
  }
  InvalidateRect(m->hwndFrame, nullptr, TRUE);
  return TRUE;
}

BOOL BOOKTURNPAGE(BOOL fPrevious, BOOL, WORD count, VIEWERREC* viewer) {
  if (viewer->vPage == ql::reader::kNullRef) return FALSE;
  BOOL ok = TRUE;
  for (WORD i = 0; i < (count ? count : 1) && ok; ++i)
    ok = BOOKOPENDEFAULT(fPrevious ? CDBNAV_PREV : CDBNAV_NEXT, 0, 0, viewer);
  if (!ok) PLERRSHOWBOX();
  return ok;
}

// The end of opening a book in the main window.
BOOL BOOKSETREADY(BOOL fReopen) {
  ql::reader::Shell& s = ql::reader::shell();
  if (fReopen) return FALSE;
  VIEWERREC* m = s.lpMainViewer;
  if (!m) return FALSE;
  if (s.fUntitled) {
    char untitled[64] = {};
    LOADRESSTR(static_cast<SHORT>(kIdUntitled), untitled, sizeof untitled);
    lstrcpyn(m->szName, untitled, sizeof m->szName);
    setCaption(m);
  }
  s.fPreviewMode = 0;
  if (s.nStartState) VLCDBDISPLAYSTATEALL(0x1008, 0);
  return TRUE;
}

}  // extern "C"
