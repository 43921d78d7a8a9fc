// The system properties whose values the shell holds: the page history, the
// viewers (target, focus, main and the open ones), the main window's view
// (scroll position, magnification, pointer position, handles), the caret,
// the pointer cursor of the book windows (a number or a book's cursor
// resource) and the default text font. The runtime's table holds the rest; these are
// registered with it while the runtime runs.
//
// Each answers in its get built-in's form: numbers for integer properties,
// x in the low word for points, a value of the current frame otherwise.
// Window properties read the main window; with no main window they read as
// 0 or the empty value and setting them does nothing.
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/user.h"
#include "ql30utl/units.h"
#include "reader/cursor.h"
#include "reader/pagehistory.h"
#include "reader/shell.h"
#include "reader/sysprops_shell.h"
#include "reader/viewer.h"
#include "reader/viewer_window.h"
#include "reader/raise.h"
#include "script/sysprops.h"
#include "store/booklist.h"
#include "store/propids.h"
#include "store/resmgr.h"
#include "values/geom.h"
#include "values/list.h"
#include "values/resvalue.h"
#include "values/typecode.h"
#include "values/value.h"

namespace ql::reader {
namespace {

using ql::script::SysKind;

// Property numbers.
constexpr WORD kSysCursor = 9, kSysHistory = 19, kSysMousePosition = 26, kSysFontFace = 36, kSysFontSize = 37,
               kSysFontStyle = 38, kSysPageScroll = 55, kSysWindowHandle = 65, kSysClientHandle = 67,
               kSysMagnification = 69, kCaretLocation = 104, kSysOpenWindows = 111, kTargetWindow = 113,
               kFocusWindow = 122, kMainWindow = 123;
constexpr int kTwipsPerPoint = 20;
constexpr WORD kErrBadValue = 8034;  // "the value is not valid here"

PLCONTEXT* ctx() { return &shell().ctx; }

VALUE mainViewerValue() {
  VIEWERREC* m = shell().lpMainViewer;
  return m && m->hwndFrame ? VIEWERVALUEFROMWINDOW(m->hwndFrame) : VALUE_EMPTY;
}

// A window property of the main window through the viewer's own getter.
DWORD mainWindowProperty(WORD property) {
  VALUE v = mainViewerValue();
  if (v == VALUE_EMPTY) return 0;
  DWORD out = 0;
  const bool ok = VIEWERGETPROP(&out, v, property, nullptr, nullptr, 0);
  VALUEFREE(ctx(), v);
  return ok ? out : 0;
}

DWORD getMainWindow(PLCONTEXT*, WORD number) {
  switch (number) {
    case kSysWindowHandle: return mainWindowProperty(GOPROP_WINDOWHANDLE);
    case kSysClientHandle: return mainWindowProperty(GOPROP_CLIENTHANDLE);
    case kSysMagnification: return mainWindowProperty(GOPROP_MAGNIFICATION);
    case kSysMousePosition: return mainWindowProperty(GOPROP_MOUSEPOSITION);
    case kSysPageScroll: return mainWindowProperty(GOPROP_PAGESCROLL);
    default: return 0;
  }
}

void setPageScroll(PLCONTEXT*, WORD, DWORD value) {
  VALUE v = mainViewerValue();
  if (v == VALUE_EMPTY) return;
  VIEWERSETPROP(0, GOPROP_PAGESCROLL, v, value, nullptr, nullptr);
  VALUEFREE(ctx(), v);
}

// The pointer goes to a page point of the main window.
void setMousePosition(PLCONTEXT*, WORD, DWORD value) {
  VIEWERREC* m = shell().lpMainViewer;
  if (!m || !m->hwndClient) return;
  POINT p = PAGETOCLIENT(POINT{static_cast<SHORT>(LOWORD(value)), static_cast<SHORT>(HIWORD(value))},
                         static_cast<SHORT>(m->ptScroll.x), static_cast<SHORT>(m->ptScroll.y),
                         static_cast<SHORT>(viewerZoom(m)));
  ClientToScreen(m->hwndClient, &p);
  SetCursorPos(p.x, p.y);
}

// ---- viewers
VIEWERREC* viewerOfWindow(HWND w) {
  for (; w; w = GetParent(w))
    if (VIEWERREC* r = VIEWERFROMWINDOW(w)) return r;
  return nullptr;
}

DWORD getViewer(PLCONTEXT*, WORD number) {
  Shell& s = shell();
  VIEWERREC* r = nullptr;
  switch (number) {
    case kTargetWindow: r = s.lpCurViewer; break;
    case kFocusWindow: r = viewerOfWindow(GetFocus()); break;
    case kMainWindow: r = s.lpMainViewer; break;
    default: break;
  }
  return r && r->hwndFrame ? VIEWERVALUEFROMWINDOW(r->hwndFrame) : VALUE_EMPTY;
}

// The focus goes to the viewer's page (its client window).
void setFocusWindow(PLCONTEXT* c, WORD, DWORD value) {
  VIEWERREC* r = VIEWERFROMVALUE(value);
  if (!r || !r->hwndFrame) {
    ql::reader::raiseError(c, 3, kErrBadValue, value);
    return;
  }
  SetFocus(r->hwndClient ? r->hwndClient : r->hwndFrame);
}

DWORD getOpenWindows(PLCONTEXT*, WORD number) {
  DWORD out = 0;
  return VIEWERGETPROP(&out, VALUE_EMPTY, number, nullptr, nullptr, 0) ? out : DWORD{VALUE_EMPTY};
}

// ---- history
DWORD getHistory(PLCONTEXT*, WORD) {
  VALUE list = VALUE_EMPTY;
  return HISTORYASLIST(&list) ? list : DWORD{VALUE_EMPTY};
}

// An empty value empties the history.
void setHistory(PLCONTEXT* c, WORD, DWORD value) {
  if (value != VALUE_EMPTY) {
    HISTORYSETFROMLIST(value);
    return;
  }
  VALUE none = VALUE_EMPTY;
  if (VALUENEWSTACK(c, &none, 0)) HISTORYSETFROMLIST(none);
}

// ---- the caret, in page units of the window that has it
DWORD getCaret(PLCONTEXT* c, WORD) {
  VIEWERREC* r = viewerOfWindow(GetFocus());
  if (!r) r = shell().lpCurViewer;
  if (!r || !r->hwndClient) return VALUE_EMPTY;
  POINT p{};
  GetCaretPos(&p);
  POINT pg = CLIENTTOPAGE(p, static_cast<SHORT>(r->ptScroll.x), static_cast<SHORT>(r->ptScroll.y),
                          static_cast<SHORT>(viewerZoom(r)));
  SHORT xy[2] = {static_cast<SHORT>(pg.x), static_cast<SHORT>(pg.y)};
  VALUE v = VALUE_EMPTY;
  return VALUENEWPOINT(c, &v, xy) ? v : DWORD{VALUE_EMPTY};
}

// ---- the default text font
VALUE newText(PLCONTEXT* c, const std::string& t) {
  VALUE v = VALUE_EMPTY;
  return VALUENEWSTRING(c, &v, t.data(), static_cast<UINT>(t.size())) ? v : DWORD{VALUE_EMPTY};
}

// The style words of a font, in the order the list gives them.
std::vector<std::string> styleWords(const LOGFONT& lf) {
  std::vector<std::string> words;
  if (lf.lfWeight >= FW_BOLD) words.push_back("bold");
  if (lf.lfItalic) words.push_back("italic");
  if (lf.lfUnderline) words.push_back("underline");
  if (lf.lfStrikeOut) words.push_back("strikeout");
  if (words.empty()) words.push_back("plain");
  return words;
}

DWORD getFont(PLCONTEXT* c, WORD number) {
  const LOGFONT& lf = shell().lfDefault;
  switch (number) {
    case kSysFontFace: return newText(c, lf.lfFaceName);
    case kSysFontSize: {
      // Page units to client pixels and back to points.
      const int pts = std::abs(CYTTOTYT(PYTTOCYT(lf.lfHeight)));
      return static_cast<DWORD>(pts);
    }
    case kSysFontStyle: {
      VALUE list = VALUE_EMPTY;
      if (!VALUENEWSTACK(c, &list, 0)) return VALUE_EMPTY;
      std::vector<std::string> words = styleWords(lf);
      for (auto it = words.rbegin(); it != words.rend(); ++it) {  // the first item is the list's top
        VALUE t = newText(c, *it);
        if (t == VALUE_EMPTY || !STACKPUSH(c, list, t)) break;
      }
      return list;
    }
    default: return VALUE_EMPTY;
  }
}

bool sameWord(const std::string& a, const char* b) { return lstrcmpi(a.c_str(), b) == 0; }

void setFont(PLCONTEXT* c, WORD number, DWORD value) {
  LOGFONT& lf = shell().lfDefault;
  if (number == kSysFontSize) {
    const int pts = static_cast<SHORT>(LOWORD(value));
    // A size whose height in twips leaves the 16-bit height is no size.
    constexpr int kMostPoints = 32767 / kTwipsPerPoint;
    if (pts <= 0 || pts > kMostPoints) {
      ql::reader::raiseError(c, 3, kErrBadValue, value);
      return;
    }
    lf.lfHeight = static_cast<SHORT>(-pts * kTwipsPerPoint);
    return;
  }
  std::string text;
  if (value != VALUE_EMPTY) {
    VALUE t = VALUE_EMPTY;
    if (!VALUETOSTRING(c, &t, value)) return;
    if (const char* p = VALUESTRINGPOINTER(c, t)) text.assign(p, VALUESTRINGLENGTH(c, t));
    if (t != value) VALUEFREE(c, t);
  }
  if (number == kSysFontFace) {
    if (text.empty() || text.size() >= sizeof lf.lfFaceName) {
      ql::reader::raiseError(c, 3, kErrBadValue, value);
      return;
    }
    lstrcpyn(lf.lfFaceName, text.c_str(), sizeof lf.lfFaceName);
    return;
  }
  // A style list: each item a style word; "plain" (or nothing) clears them.
  LOGFONT next = lf;
  next.lfWeight = FW_NORMAL;
  next.lfItalic = next.lfUnderline = next.lfStrikeOut = 0;
  size_t at = 0;
  while (at <= text.size()) {
    size_t comma = text.find(',', at);
    std::string w = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    while (!w.empty() && w.front() == ' ') w.erase(w.begin());
    while (!w.empty() && w.back() == ' ') w.pop_back();
    if (sameWord(w, "bold")) next.lfWeight = FW_BOLD;
    else if (sameWord(w, "italic")) next.lfItalic = 1;
    else if (sameWord(w, "underline")) next.lfUnderline = 1;
    else if (sameWord(w, "strikeout")) next.lfStrikeOut = 1;
    else if (!w.empty() && !sameWord(w, "plain")) {
      ql::reader::raiseError(c, 3, kErrBadValue, value);
      return;
    }
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  lf = next;
}

// `syscursor`: the cursor every book window was last given: a cursor number
// (1, each window's own cursor, at start), or a cursor resource of a book
// (`set syscursor to cursor "Hand"`), which reads back as that resource. A
// set gives it to every window; a number that names no cursor, or a resource
// of another type, is 2/8202 and changes nothing.
// While the cursor is a book's, the book's entry holds a use of ours, so
// that the entry the windows' cursors name is never given to another book.
WORD g_cursor = CURSOR_PREVIOUS;
RESOURCEVALUE g_cursorResource{};  // hBook 0 while the cursor is a number
constexpr WORD kTypeWord = 34;  // the type code of a 16-bit number

// Makes `r` the cursor resource (hBook 0: none), moving the held use.
void holdCursorResource(const RESOURCEVALUE& r) {
  if (r.hBook) CDBADDREFBOOK(r.hBook);
  if (g_cursorResource.hBook) CDBRELEASEBOOK(g_cursorResource.hBook);
  g_cursorResource = r;
}

// The reference the cursors keep of a book cursor: the book's entry, the
// resource type and its number, 16 bits each, then zeros.
std::array<BYTE, kBookCursorRefSize> cursorReference(const RESOURCEVALUE& r) {
  std::array<BYTE, kBookCursorRefSize> ref{};
  store16(ref.data(), r.hBook);
  store16(ref.data() + 2, r.wKind);
  store16(ref.data() + 4, r.wNumber);
  return ref;
}

// The cursors' loader of book cursors: a fresh cursor of the resource (the
// cursors destroy it when it is replaced).
HCURSOR loadBookCursor(const BYTE* ref) {
  CDBSTATUS st = 0;
  if (load16(ref + 2) != RES_CURSOR) return 0;
  return static_cast<HCURSOR>(RESMGREXTRACTGDI(&st, RES_CURSOR, load16(ref + 4), load16(ref)));
}

DWORD getCursor(PLCONTEXT* c, WORD) {
  VALUE v = 0;
  if (g_cursorResource.hBook && VALUENEWRESOURCE(c, &v, g_cursorResource.hBook, RES_CURSOR, RESVALUE_BYNUMBER,
                                                 g_cursorResource.wNumber))
    return v;
  return VALUEFROMINT(g_cursor);
}

void setCursor(PLCONTEXT* c, WORD, DWORD value) {
  RESOURCEVALUE r{};
  if (VALUEKIND(value) == VK_RESOURCE && VALUERESOURCE(c, value, &r)) {
    if (r.wKind != RES_CURSOR) {
      ql::reader::raiseError(c, 2, CURSORERR_NUMBER, value);
      return;
    }
    holdCursorResource(r);
    CURSORSETALLRES(cursorReference(r).data());
    return;
  }
  BYTE native[VALUE_NATIVE_MAX] = {};
  if (!VALUECONVERTTOC(c, kTypeWord, native, value)) return;
  const WORD number = load16(native);
  if (number > CURSOR_LASTNUMBER) {
    ql::reader::raiseError(c, 2, CURSORERR_NUMBER, value);
    return;
  }
  g_cursor = number;
  holdCursorResource(RESOURCEVALUE{});
  CURSORSETALL(number);
}

struct Entry {
  WORD number;
  SysKind kind;
  ql::script::ShellPropertyGet get;
  ql::script::ShellPropertySet set;
};
constexpr Entry kEntries[] = {
    {kSysCursor, SysKind::Own, getCursor, setCursor},
    {kSysHistory, SysKind::List, getHistory, setHistory},
    {kSysMousePosition, SysKind::Point, getMainWindow, setMousePosition},
    {kSysFontFace, SysKind::Text, getFont, setFont},
    {kSysFontSize, SysKind::Integer, getFont, setFont},
    {kSysFontStyle, SysKind::List, getFont, setFont},
    {kSysPageScroll, SysKind::Point, getMainWindow, setPageScroll},
    {kSysWindowHandle, SysKind::Integer, getMainWindow, nullptr},
    {kSysClientHandle, SysKind::Integer, getMainWindow, nullptr},
    {kSysMagnification, SysKind::Integer, getMainWindow, nullptr},
    {kCaretLocation, SysKind::Own, getCaret, nullptr},
    {kSysOpenWindows, SysKind::List, getOpenWindows, nullptr},
    {kTargetWindow, SysKind::Own, getViewer, nullptr},
    {kFocusWindow, SysKind::Own, getViewer, setFocusWindow},
    {kMainWindow, SysKind::Own, getViewer, nullptr},
};

}  // namespace

void installShellProperties() {
  g_cursor = CURSOR_PREVIOUS;
  g_cursorResource = RESOURCEVALUE{};
  ql::reader::CURSORSERVICES cursors = ql::reader::setCursorServices({});
  cursors.loadBookCursor = loadBookCursor;
  ql::reader::setCursorServices(cursors);
  for (const Entry& e : kEntries) ql::script::setShellProperty(e.number, e.kind, e.get, e.set);
}

void uninstallShellProperties() {
  ql::script::clearShellProperties();
  holdCursorResource(RESOURCEVALUE{});
}

}  // namespace ql::reader
