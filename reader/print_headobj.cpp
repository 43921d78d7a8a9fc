// The header and footer text objects: their scratch books and clients, the
// marks' substitute texts, the text engine's focus while they are edited,
// their layout for a sheet, and the notifications of their clients.
#include "reader/print_headobj.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/user.h"
#include "reader/shell.h"
#include "reader/viewer.h"
#include "render/display.h"
#include "render/focus.h"
#include "render/gobject.h"
#include "render/newobject.h"
#include "render/patterns.h"
#include "render/select.h"
#include "store/booklist.h"
#include "store/layer.h"
#include "store/members.h"
#include "text/field.h"
#include "text/fieldclass.h"
#include "text/fieldmsgs.h"
#include "text/layout.h"
#include "text/lines.h"
#include "text/marks.h"
#include "store/objref.h"

namespace ql::reader {
namespace {

// The scratch page is larger than any printable width; the object starts
// as tall as a page of text so that all of it is laid out and drawn.
constexpr WORD kScratchPageSize = 20160;  // 14 inches
// Bounds are stored as 16-bit numbers, so this must stay below 32768. At 1440 units an inch it is
// ten inches.
constexpr int kObjectHeight = 14400;
constexpr int kStartWidth = 10080;
constexpr char kFace[] = "Arial";
constexpr int kPointSize = 10;
constexpr WORD kBorderNone = 1;
constexpr WORD kFocusState = 1;
// Limits both reading and writing. It also keeps text positions within a WORD, which
// headFootCaretToEnd relies on when it packs two of them into one argument.
constexpr size_t kMaxText = 32000;

// Notification codes the editor answers.
enum : WORD { kNoteCaret = FOCUS_NOTIFY_CARET, kNoteDraw = 44, kNoteDamage = 56, kNotePageToClient = 63 };

// One text object with the client that holds it. A null ref means "not made", and ready() tests
// just that; the other fields count only once ref is set. The id is kept because the focus calls
// name an object by id, not by reference.
struct Object {
  CDBHANDLE client = 0;
  DWORD ref = CDBREF_NULL;
  DWORD id = 0;
  bool notEmpty = false;
  int width = kStartWidth;  // page units, as last placed
  bool failed = false;  // made once: a refusal is not tried again at each use
};
// Indexed by the HeadFoot value itself, so those values have to stay 0 and 1.
std::array<Object, 2> g_objects;

Object& objectOf(HeadFoot which) { return g_objects[static_cast<size_t>(which)]; }

struct MarkTexts {
  bool values = false;
  int page = 0;
  std::string date, time;
} g_marks;

constexpr const char* kMarkNames[] = {"[Page]", "[Time]", "[Date]"};

// The callback that gives the text shown in place of a mark. It returns the number of characters
// copied, cut to the buffer's size and without a terminating zero, or 0 for a code that is no
// mark. With values on and page 12, the page mark copies "12" and returns 2; with values off it
// shows its name in brackets. The names are indexed from kFirstMark, so their order must follow
// the mark codes.
WORD markText(WORD mark, char* buffer, WORD size) {
  if (mark < ql::text::kFirstMark || mark > ql::text::kLastMark) return 0;
  std::string t;
  if (!g_marks.values) t = kMarkNames[mark - ql::text::kFirstMark];
  else if (mark == static_cast<BYTE>(kPlacePage)) t = std::to_string(g_marks.page);
  else if (mark == static_cast<BYTE>(kPlaceTime)) t = g_marks.time;
  else t = g_marks.date;
  const size_t n = std::min<size_t>(t.size(), size);
  std::memcpy(buffer, t.data(), n);
  return static_cast<WORD>(n);
}

// The state of the one window that shows an object; window is 0 while no editor is bound. The
// caret's place is remembered apart from the caret itself, so the caret can be made again when the
// window regains the focus.
struct Editor {
  HWND window = 0;
  HeadFoot which = HeadFoot::Header;
  POINT origin{0, 0};
  bool caret = false;     // the window has a caret made
  bool known = false;     // the text engine told where the caret stands
  RECT last{0, 0, 0, 0};  // there, in page pixels
} g_editor;

// Keeps the reader's current store context around the scratch clients' calls.
struct ContextScope {
  CDBCONTEXT saved;
  ContextScope() { CDBSAVECONTEXT(&saved); }
  ~ContextScope() { CDBRESTORECONTEXT(&saved); }
};

void setProp(DWORD ref, WORD property, OBJARG a, OBJARG b = 0) {
  CDBSTATUS st = 0;
  CDBSETVALUE(&st, ref, property, a, b);
}

// Builds in order of dependence: the client, its scratch book, the page in view, then the field on
// that page. On failure the parts already made stay in `o`, and ready() passes them to unmake().
bool make(Object& o) {
  ContextScope keep;
  CDBSTATUS st = 0;
  o.client = CDBCREATEINSTANCE(&st, HEADERNOTIFYPROC, 1, 0);
  if (!o.client) return false;
  if (!CDBFILENEW(&st, o.client, kScratchPageSize, kScratchPageSize) || !CDBVIEWPAGE(&st, o.client, CDBNAV_FIRST, 0))
    return false;
  const POINT corners[] = {{0, 0}, {kStartWidth, kObjectHeight}};
  o.ref = CDBNEWOBJECT(&st, static_cast<WORD>(o.client), OBJTYPE_FIELD, 2, corners, nullptr);
  if (o.ref == CDBREF_NULL || st) return false;
  o.id = CDBREFOBJECTID(o.ref);
  setProp(o.ref, GOPROP_BORDERSTYLE, kBorderNone);
  // The length leaves out the terminating zero: 5 for this face name.
  setProp(o.ref, GOPROP_FONTFACE, reinterpret_cast<OBJARG>(kFace), static_cast<OBJARG>(sizeof kFace - 1));
  setProp(o.ref, GOPROP_FONTSIZE, kPointSize);
  return true;
}

// Takes down a whole or half-made object, so each part is tested first. The reference goes while
// its client still exists, and the book is closed before the client is destroyed.
void unmake(Object& o) {
  ContextScope keep;
  CDBSTATUS st = 0;
  if (o.ref != CDBREF_NULL) CDBDEREFVALUE(o.ref);
  if (o.client) {
    CDBVIEWNONE(&st, o.client);
    CDBFILECLOSE(&st, o.client, TRUE);
    CDBDESTROYINSTANCE(&st, o.client);
  }
  // Clears `failed` as well, so after closeHeadFoot() the next use tries to make the object again.
  o = Object{};
}

// The object, made on first use; null when it cannot be.
Object* ready(HeadFoot which) {
  Object& o = objectOf(which);
  if (o.ref != CDBREF_NULL) return &o;
  if (o.failed) return nullptr;
  // Installed before the object is made, so the marks' texts can be supplied from its first layout
  // on.
  FLDSETMARKTEXTPROC(markText);
  if (make(o)) return &o;
  unmake(o);
  // Set after unmake(), which resets the whole record and would wipe the flag.
  o.failed = true;
  return nullptr;
}

// The main viewer's focused field, to be given the focus back.
struct MainFocus {
  WORD client = 0;
  WORD kind = FOCUS_NONE;
  DWORD id = 0;
};
// A result with a client but kind FOCUS_NONE means the viewer had no focused object; the last
// scope to end then gives nothing back.
MainFocus takeMainFocus() {
  MainFocus f;
  VIEWERREC* v = currentOrMainViewer();
  if (!v || !v->hClient) return f;
  f.client = static_cast<WORD>(v->hClient);
  const std::optional<ql::render::FocusPlace> place = ql::render::focusOf(f.client);
  void* rec = ql::render::focusedObject(f.client);
  if (!place || !rec) return f;
  f.kind = place->layer == 1 ? FOCUS_PAGEOBJECT : FOCUS_BKGNDOBJECT;
  f.id = ql::render::GraphicObjectView::of(rec).dword(ql::render::head::kId).value_or(0);
  return f;
}
// The main viewer's focus taken by the outermost scope, and the objects of
// the scopes alive (the innermost has the focus).
MainFocus g_mainFocus;
std::vector<HeadFoot> g_scopes;

// The client's focus is dropped first in either case, so kind FOCUS_NONE simply leaves it without
// one.
void giveFocus(WORD client, WORD kind, DWORD id) {
  CDBSTATUS st = 0;
  CDBSETFOCUS(&st, client, FOCUS_NONE, 0, 0);
  if (kind != FOCUS_NONE) CDBSETFOCUS(&st, client, kind, static_cast<OBJARG>(id), kFocusState);
}

// Sends one editing message to the object and, if it was accepted, brings the client's screens and
// focus up to date. The caller holds a ContextScope, since these calls may change the current
// store context.
bool sendToObject(const Object& o, WORD message, OBJARG a, OBJARG b = 0) {
  CDBSTATUS st = 0;
  CDBSENDVALUE(&st, o.ref, message, a, b);
  if (st) return false;
  CDBSYNCSCREENS(&st, static_cast<WORD>(o.client));
  FOCUSREFRESH(static_cast<WORD>(o.client));
  return true;
}

// The caret of the editor, in page pixels (the store's client pixels).
void placeCaret(const RECT& r) {
  HWND w = g_editor.window;
  RECT client{};
  GetClientRect(w, &client);
  // The text scrolls with the window origin so that the caret stays in view.
  POINT& org = g_editor.origin;
  const POINT before = org;
  // The top and left edges are tested after the bottom and right, so they win when the caret is
  // larger than the window. With a client height of 40, origin 0 and a caret from 50 to 62, the
  // origin becomes 22 and the caret stands at 28.
  if (r.bottom - org.y > client.bottom) org.y = r.bottom - client.bottom;
  if (r.top < org.y) org.y = r.top;
  if (r.right - org.x > client.right) org.x = r.right - client.right;
  if (r.left < org.x) org.x = r.left;
  if (org.x != before.x || org.y != before.y) InvalidateRect(w, nullptr, TRUE);
  // The caret is made anew each time because its size may have changed. A new caret starts hidden,
  // so it is shown only if this window has the focus.
  if (g_editor.caret) DestroyCaret();
  CreateCaret(w, 0, std::max(1, r.right - r.left), std::max(1, r.bottom - r.top));
  SetCaretPos(r.left - org.x, r.top - org.y);
  if (GetFocus() == w) ShowCaret(w);
  g_editor.caret = true;
}

// The place is remembered only while the engine shows the caret. Once it is hidden, regaining the
// focus does not bring it back at an old place.
DWORD onCaret(WORD shown, const CDBNOTIFYPARAM* param) {
  if (!g_editor.window || !IsWindow(g_editor.window)) return 1;
  const auto* r = param ? static_cast<const RECT*>(PlatformPtrFromLParam(static_cast<LPARAM>(param->dwArg))) : nullptr;
  g_editor.known = shown && r;
  if (shown && r) {
    g_editor.last = *r;
    placeCaret(*r);
  } else if (g_editor.caret) {
    HideCaret(g_editor.window);
  }
  return 1;
}

// A drawing the display asks for: into the printer while printing, else
// into the editor under its origin.
DWORD onDraw(const CDBNOTIFYPARAM* param) {
  auto* request = param ? static_cast<IMDRAWREQUEST*>(PlatformPtrFromLParam(static_cast<LPARAM>(param->dwArg))) : nullptr;
  if (!request || !request->lpfnDraw) return 1;
  CDBSTATUS st = 0;
  if (ql::render::printing()) {
    if (request->hdc) request->lpfnDraw(&st, request);
    return 1;
  }
  HWND w = g_editor.window;
  if (!w || !IsWindow(w) || !IsWindowVisible(w)) return 1;
  // A request without a context gets the window's own for this one call; a context that came with
  // the request is put back as it was but not released.
  const bool own = !request->hdc;
  HDC dc = own ? GetDC(w) : request->hdc;
  if (!dc) return 1;
  const int saved = SaveDC(dc);
  SetWindowOrg(dc, g_editor.origin.x, g_editor.origin.y);
  request->hdc = dc;
  request->lpfnDraw(&st, request);
  RestoreDC(dc, saved);
  if (own) {
    ReleaseDC(w, dc);
    // The context has just been released, so the request must not go on carrying its handle.
    request->hdc = 0;
  }
  return 1;
}

DWORD onDamage(const CDBNOTIFYPARAM* param) {
  HWND w = g_editor.window;
  const auto* r = param ? static_cast<const RECT*>(PlatformPtrFromLParam(static_cast<LPARAM>(param->dwArg))) : nullptr;
  if (!w || !IsWindow(w) || !r) return 0;
  RECT out = *r;
  // Damage comes in page pixels. With the origin at (0, 22), a rectangle from 30 to 50 down the
  // page becomes 8 to 28 in the window.
  OffsetRect(&out, -g_editor.origin.x, -g_editor.origin.y);
  InvalidateRect(w, &out, FALSE);
  return 0;
}

}  // namespace

CDBHANDLE headFootClient(HeadFoot which) {
  const Object* o = ready(which);
  return o ? o->client : 0;
}

DWORD headFootObject(HeadFoot which) {
  const Object* o = ready(which);
  return o ? o->ref : CDBREF_NULL;
}

// Finds the record's address from the client's current layer and the object's handle, whose lowest
// bit is not part of the offset. It is worked out afresh at each call and not stored.
void* headFootRecord(HeadFoot which) {
  const Object* o = ready(which);
  if (!o) return nullptr;
  void* layer = THREADCURRENTLAYER(static_cast<WORD>(o->client));
  const WORD handle = CDBREFGRAPHICHANDLE(o->ref);
  if (!layer || !handle) return nullptr;
  return ql::store::segmentBase(layer) + (handle & ~1u);
}

std::string headFootText(HeadFoot which) {
  const Object* o = ready(which);
  if (!o) return {};
  ContextScope keep;
  CDBSTATUS st = 0;
  const DWORD n = CDBGETVALUE(&st, o->ref, GOPROP_TEXTLENGTH, 0, 0);
  if (st || !n) return {};
  // One byte more than the text, which is never returned. The length is limited again below by
  // what was really copied.
  std::vector<char> buffer(std::min<size_t>(n, kMaxText) + 1);
  const DWORD got = CDBGETVALUE(&st, o->ref, GOPROP_TEXT, reinterpret_cast<OBJARG>(buffer.data()),
                                static_cast<OBJARG>(buffer.size()));
  if (st) return {};
  return std::string(buffer.data(), std::min<size_t>(got, buffer.size() - 1));
}

// Clears the object, then enters the text character by character, because marks go in through a
// message of their own. A failure midway leaves the part already entered, and the flags are
// refreshed to match it. Text that is too long is refused before anything is cleared.
bool setHeadFootText(HeadFoot which, const std::string& text) {
  Object* o = ready(which);
  if (!o || text.size() > kMaxText) return false;
  bool ok = true;
  {
    ContextScope keep;
    CDBSTATUS st = 0;
    CDBSETVALUE(&st, o->ref, GOPROP_TEXT, reinterpret_cast<OBJARG>(""), 0);
    ok = st == 0;
    HeadFootFocus focus(which);
    ok = ok && focus.ok();
    for (size_t i = 0; ok && i < text.size(); ++i) {
      const char c = text[i];
      if (c >= kPlacePage && c <= kPlaceDate) {
        ok = sendToObject(*o, GOMSG_INSERTMARK, static_cast<OBJARG>(c));
      } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
        // "A\r\nB" is thus entered as A, one Enter, B. A CR without an LF after it is entered as
        // Enter too.
        continue;  // the LF that follows makes the line end
      } else {
        // Going through BYTE keeps a character above 127 from being widened as a negative number.
        const BYTE typed = c == '\n' ? '\r' : static_cast<BYTE>(c);
        ok = sendToObject(*o, GOMSG_CHAR, typed);
      }
    }
  }
  refreshHeadFootFlags();
  return ok;
}

// A stored answer that does not make the object. Typing in the editor changes it only at the next
// refreshHeadFootFlags().
bool headFootNotEmpty(HeadFoot which) { return objectOf(which).notEmpty; }

void refreshHeadFootFlags() {
  for (HeadFoot which : {HeadFoot::Header, HeadFoot::Footer}) {
    Object& o = objectOf(which);
    // Tested here because headFootText() would make the object just to find it empty.
    if (o.ref == CDBREF_NULL) {
      o.notEmpty = false;
      continue;
    }
    const std::string t = headFootText(which);
    o.notEmpty = t.find_first_not_of(" \t\r\n") != std::string::npos;
  }
}

// Scopes may nest: the dialog holds one while setHeadFootText() opens another. Only the outermost
// saves the main viewer's focus, and it must do so before giving the focus away. If the object
// cannot be made, nothing is pushed, and the destructor pops nothing.
HeadFootFocus::HeadFootFocus(HeadFoot which) : which_(which) {
  const Object* o = ready(which);
  if (!o) return;
  if (g_scopes.empty()) g_mainFocus = takeMainFocus();
  g_scopes.push_back(which);
  ContextScope keep;
  giveFocus(static_cast<WORD>(o->client), FOCUS_PAGEOBJECT, o->id);
  ok_ = ql::render::focusedObject(static_cast<WORD>(o->client)) != nullptr;
}

// Takes itself off first, so that back() is the scope around it, which gets its focus again; the
// main viewer gets its own back only when none is left. The last entry is the one removed, so
// scopes must end in the reverse of the order they began.
HeadFootFocus::~HeadFootFocus() {
  const Object& o = objectOf(which_);
  if (o.ref == CDBREF_NULL || g_scopes.empty()) return;
  g_scopes.pop_back();
  ContextScope keep;
  CDBSTATUS st = 0;
  CDBSETFOCUS(&st, static_cast<WORD>(o.client), FOCUS_NONE, 0, 0);
  if (!g_scopes.empty()) {
    const Object& outer = objectOf(g_scopes.back());
    giveFocus(static_cast<WORD>(outer.client), FOCUS_PAGEOBJECT, outer.id);
  } else if (g_mainFocus.client && g_mainFocus.kind != FOCUS_NONE) {
    giveFocus(g_mainFocus.client, g_mainFocus.kind, g_mainFocus.id);
  }
}

// A selection whose two ends are equal is a caret: text of 12 characters gives 12 and 12. The
// property is set on the client's focus, so call it while a HeadFootFocus is alive.
void headFootCaretToEnd(HeadFoot which) {
  const Object* o = ready(which);
  if (!o) return;
  const WORD end = static_cast<WORD>(headFootText(which).size());
  ContextScope keep;
  CDBSTATUS st = 0;
  CDBSETFOCUSPROP(&st, static_cast<WORD>(o->client), FLDPROP_SELECTION, MAKELONG(end, end), 0);
}

bool insertHeadFootMark(HeadFoot which, char mark) {
  const Object* o = ready(which);
  if (!o) return false;
  ContextScope keep;
  return sendToObject(*o, GOMSG_INSERTMARK, static_cast<OBJARG>(mark));
}

void showMarkNames() { g_marks = MarkTexts{}; }

// Nothing is laid out here. headFootTextHeight() marks the layout as pending, because a page
// number may be wider or narrower than "[Page]".
void showMarkValues(int page, const std::string& date, const std::string& time) {
  g_marks = MarkTexts{true, page, date, time};
}

void placeHeadFoot(HeadFoot which, int width) {
  Object* o = ready(which);
  if (!o) return;
  ContextScope keep;
  // A width of 30000 becomes 20160, the width of the scratch page, and 0 becomes 1. The result
  // also fits the 16-bit rectangle.
  const int w = std::clamp(width, 1, static_cast<int>(kScratchPageSize));
  const RECT bounds{0, 0, static_cast<int16_t>(w), static_cast<int16_t>(kObjectHeight)};
  // Bounds set again lay the text out and damage it: only a new width does.
  if (o->width == w) return;
  CDBSTATUS st = 0;
  CDBSETVALUE(&st, o->ref, GOPROP_BOUNDS, reinterpret_cast<OBJARG>(&bounds), sizeof bounds);
  // Kept only on success, so a refused width is tried again at the next call.
  if (!st) o->width = w;
}

// The height down to the last line that holds more than white space. Lines of 240 each, with text,
// blank, text, blank, give 720: the blank between counts, the one at the end does not. The object
// is left at the given width, so callers that measure for the sheet put the editor's width back
// afterwards.
int headFootTextHeight(HeadFoot which, int width) {
  if (!headFootNotEmpty(which)) return 0;
  placeHeadFoot(which, width);
  void* rec = headFootRecord(which);
  if (!rec) return 0;
  const std::string text = headFootText(which);
  ContextScope keep;
  CDBSTATUS st = 0;
  // From here on FLDRELEASE must be reached, so a failed layout falls through with height 0
  // instead of returning.
  if (!FLDSELECT(&st, rec, FALSE)) return 0;
  // The marks may show other texts than at the last layout.
  ql::text::markLayoutPending();
  int height = 0, upToLast = 0;
  if (ql::text::layoutToEnd()) {
    for (WORD i = 0, n = FLDLINECOUNT(); i < n; ++i) {
      height += FLDLINEHEIGHT(i);
      const WORD start = FLDLINESTART(i);
      const WORD end = i + 1 < n ? FLDLINESTART(static_cast<WORD>(i + 1)) : static_cast<WORD>(text.size());
      // The start is limited to the text's size because substr throws beyond it.
      const std::string line = text.substr(std::min<size_t>(start, text.size()), end > start ? end - start : 0);
      if (line.find_first_not_of(" \t\r\n") != std::string::npos) upToLast = height;
    }
  }
  FLDRELEASE();
  return upToLast;
}

// Binds a window, or with 0 unbinds it. The old caret is destroyed before its record is
// overwritten, and the scroll origin starts again at the page's corner.
void setHeadFootEditor(HWND editor, HeadFoot which) {
  if (g_editor.caret && g_editor.window && IsWindow(g_editor.window)) DestroyCaret();
  g_editor = Editor{};
  g_editor.window = editor;
  g_editor.which = which;
}

void headFootEditorFocus(bool gained) {
  HWND w = g_editor.window;
  if (!w || !IsWindow(w)) return;
  if (gained) {
    if (g_editor.known) placeCaret(g_editor.last);
  } else if (g_editor.caret) {
    // Windows has one caret for the whole input queue, so a window losing the focus must give it
    // up. The remembered place stays for placeCaret().
    DestroyCaret();
    g_editor.caret = false;
  }
}

HWND headFootEditor() { return g_editor.window; }
POINT headFootEditorOrigin() { return g_editor.origin; }

void closeHeadFoot() {
  // The window is unbound first, so notifications sent while the objects are taken down find no
  // editor to draw in.
  setHeadFootEditor(0, HeadFoot::Header);
  for (Object& o : g_objects) unmake(o);
  // A HeadFootFocus still alive now ends without touching the focus.
  g_scopes.clear();
  g_mainFocus = MainFocus{};
  showMarkNames();
  FLDSETMARKTEXTPROC(nullptr);
}

}  // namespace ql::reader

using namespace ql::reader;

extern "C" DWORD HEADERNOTIFYPROC(WORD code, WORD w1, WORD, CDBNOTIFYPARAM* param) {
  switch (code) {
    case kNoteCaret: return onCaret(w1, param);
    case kNoteDraw: return onDraw(param);
    case kNoteDamage: return onDamage(param);
    // The point is returned unchanged, so the client's pixels are page pixels. Scrolling is added
    // only where this code draws, invalidates or places the caret.
    case kNotePageToClient: return param ? param->dwArg : 0;
    default: return 1;
  }
}
