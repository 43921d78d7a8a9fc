// The properties of viewers that the open window answers (the rest live in
// the viewer object), the changes the viewer object reports, the script
// built-ins that open, close, show and hide viewers, and what the viewer
// windows install at start-up.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/user.h"
#include "ql30utl/units.h"
#include "reader/statusbar.h"
#include "reader/magnify.h"
#include "reader/shell.h"
#include "reader/viewer_window.h"
#include "reader/raise.h"
#include "render/display.h"
#include "render/focus.h"
#include "render/viewer_class.h"
#include "script/executor.h"
#include "script/shell_hooks.h"
#include "store/propids.h"
#include "values/list.h"
#include "store/objref.h"
#include "values/value.h"

namespace {

// Lets scripts and the viewer object act on an open viewer's window. A script's property access
// enters through hookGet or hookSet, which decline what the window does not answer and pass the
// rest to VIEWERGETPROP or VIEWERSETPROP; these find the VIEWERREC and work on its frame. Reports
// from the viewer object arrive in viewerChanged. While a window is locked, changes of place,
// size, parent and visibility are stored in the record with a flag; getters read the stored
// values, and applyPending carries out those of parent, style, state and geometry. None of the
// script entries work before installViewerWindows has run.
constexpr WORD kErrNotObject = 8151;
constexpr WORD kErrNotAvailable = 8017;
constexpr WORD kLayerKindPage = 5;
// The two values that GOPROP_MODAL acts on; the one used is kept in wModalShow and read back
// through the same property.
constexpr WORD kModalShown = 2, kModalShownToo = 3;
constexpr WORD kKindChild = 1;
// Answered by VIEWERGETPROP before it looks for a viewer, so this id needs no valid one.
constexpr WORD kListOfOpenWindows = 111;
constexpr WORD kErrBadValue = 8034;
constexpr WORD kErrOutOfRange = 8095;  // "La valeur \"%.100s\" est en dehors des limites autoris\xE9es."
constexpr WORD kGraphicRefKind = 28, kViewerType = 38;
// A bit in the flags of VIEWERSETPROP: a viewer opened by being shown gets the main viewer as its
// parent instead of the current one.
constexpr WORD kOpensFromMain = 4;
constexpr WORD kBuiltinShow = 56, kBuiltinHide = 33, kBuiltinOpenViewer = 346, kBuiltinCloseViewer = 347;
constexpr WORD kNoteViewerChanged = 74;

PLCONTEXT* ctx() { return &ql::reader::shell().ctx; }

void raise(WORD cls, WORD code, VALUE value) {
  ql::reader::raiseError(ctx(), cls, code, value);
}

// Both 0 and the null reference are refused before the kind and the type byte are looked at.
bool isViewerRef(DWORD ref) {
  return ref && ref != ql::reader::kNullRef && CDBREFKIND(ref) == kGraphicRefKind && ((ref >> 16) & 0xFF) == kViewerType;
}

// The ids the window answers for an open viewer.
constexpr WORD kWindowGets[] = {GOPROP_BOUNDS, GOPROP_CAPTION, GOPROP_POSITION, GOPROP_SIZE, GOPROP_VISIBLE,
                                GOPROP_ENABLED, GOPROP_WINDOWHANDLE, GOPROP_PARENTHANDLE, GOPROP_STATE,
                                GOPROP_VIEWERTYPE, GOPROP_CLIENTHANDLE, GOPROP_ISOPEN, GOPROP_MODAL, GOPROP_CLIENTSIZE,
                                GOPROP_ONBACKGROUND, GOPROP_MAGNIFICATION, GOPROP_MOUSEPOSITION, GOPROP_RULERS,
                                GOPROP_LOCKSCREEN, GOPROP_TILEORDER, GOPROP_PAGESCROLL, GOPROP_FOCUS};
// Each id here needs a case in VIEWERSETPROP, or a script's set ends in VERR_NOTFORVIEWER. The
// caption is left out, so hookSet declines it; the window's title follows through VNC_CAPTION.
constexpr WORD kWindowSets[] = {GOPROP_BOUNDS, GOPROP_POSITION, GOPROP_SIZE, GOPROP_VISIBLE, GOPROP_ENABLED,
                                GOPROP_STATE, GOPROP_RULERS, GOPROP_LOCKSCREEN, GOPROP_PARENTHANDLE, GOPROP_TILEORDER,
                                GOPROP_PAGESCROLL, GOPROP_MODAL, GOPROP_FOCUS, GOPROP_MAGNIFICATION};
template <size_t N>
bool among(const WORD (&set)[N], WORD id) {
  return std::find(std::begin(set), std::end(set), id) != std::end(set);
}

// The frame rectangle in its parent's client coordinates (the screen for
// a top-level frame), with the pending geometry taken into account.
RECT frameRect(const VIEWERREC* r) {
  RECT wr;
  GetWindowRect(r->hwndFrame, &wr);
  POINT pos = mkPoint(wr.left, wr.top);
  HWND parent = GetParent(r->hwndFrame);
  // The style is tested because GetParent also answers the owner of a top-level window, and such a
  // frame is placed in screen coordinates.
  if ((static_cast<DWORD>(GetWindowLong(r->hwndFrame, GWL_STYLE)) & WS_CHILD) && parent) ScreenToClient(parent, &pos);
  SIZE size = mkSize(wr.right - wr.left, wr.bottom - wr.top);
  // Pending values replace the real ones, so a getter sees what was last set. A frame of 400 by
  // 300 at 300, 200 with a pending position of 50, 60 gives the rectangle 50, 60, 450, 360. A
  // pending client size is turned into a frame size and wins over a pending frame size.
  if (r->bPendFlags & VPF_SIZE) size = r->szPendSize;
  if (r->bPendFlags & VPF_CLIENTSIZE) size = VIEWERFRAMEFORCLIENT(const_cast<VIEWERREC*>(r), r->szPendClient);
  if (r->bPendFlags & VPF_POSITION) pos = r->ptPendPos;
  return mkRect(pos.x, pos.y, pos.x + size.cx, pos.y + size.cy);
}

DWORD pageUnits(LONG x, LONG y) {
  // Packs x into the low word and y into the high word. A converted x of -1 is stored as 0xFFFF,
  // so readers must cast each half back to SHORT.
  return MAKELONG(static_cast<WORD>(FMCXTTOPXT(static_cast<SHORT>(x))), static_cast<WORD>(FMCYTTOPYT(static_cast<SHORT>(y))));
}

// Moves and sizes a frame in pixels; pending while the window is locked.
void moveFrame(VIEWERREC* r, const POINT* pos, const SIZE* size) {
  // A minimized or maximized frame is not moved either, since SetWindowPos would change its
  // present shape and not its normal one; the wish is stored as it is for a locked window.
  if ((r->bLockFlags & VLF_LOCKED) || IsIconic(r->hwndFrame) || IsZoomed(r->hwndFrame)) {
    if (pos) {
      r->ptPendPos = *pos;
      r->bPendFlags |= VPF_POSITION;
    }
    if (size) {
      r->szPendSize = *size;
      r->bPendFlags |= VPF_SIZE;
    }
    return;
  }
  // A null position or size means keep the present one.
  RECT now = frameRect(r);
  POINT p = pos ? *pos : mkPoint(now.left, now.top);
  SIZE s = size ? *size : mkSize(now.right - now.left, now.bottom - now.top);
  // Without a position SWP_NOMOVE makes the system ignore p; without a size the present size is
  // sent again.
  SetWindowPos(r->hwndFrame, 0, p.x, p.y, s.cx, s.cy, SWP_NOZORDER | SWP_NOACTIVATE | (pos ? 0 : SWP_NOMOVE));
}

// The caption without the program's prefix the frame shows before it.
std::string captionOf(const VIEWERREC* r) {
  // Titles longer than 129 characters are cut to fit the buffer.
  char buf[130] = {};
  GetWindowText(r->hwndFrame, buf, sizeof buf);
  std::string t = buf;
  const std::string& prefix = ql::reader::shell().captionPrefix;
  // The main window's title is returned whole. An empty prefix matches every title and removes
  // nothing.
  if (r != ql::reader::shell().lpMainViewer && t.compare(0, prefix.size(), prefix) == 0) t.erase(0, prefix.size());
  return t;
}

BOOL setVisible(VIEWERREC* r, bool on) {
  ql::reader::Shell& s = ql::reader::shell();
  // Only hiding is refused during a close; a request to show passes this test.
  if (!on && (r->bFlags2 & VF2_CLOSING)) {
    raise(2, VERR_CLOSING, 0);
    return FALSE;
  }
  // While the window is locked only the wish is recorded, and GOPROP_VISIBLE answers it from then
  // on.
  if (r->bLockFlags & VLF_LOCKED) {
    r->fWantVisible = on;
    r->bLockFlags |= VLF_VISIBLEPENDING;
    return TRUE;
  }
  if (on) {
    // Showing a window that is already visible brings it to the front by activating it.
    if (IsWindowVisible(r->hwndFrame)) SetActiveWindow(r->hwndFrame);
    else ShowWindow(r->hwndFrame, SW_SHOW);
    // Paints the client at once instead of waiting for the next paint message.
    if (r->hwndClient) UpdateWindow(r->hwndClient);
    // The auto-close is tied to visibility: armed after each show and disarmed before each hide.
    ql::reader::autoCloseArm(r);
  } else {
    ql::reader::autoCloseDisarm(r);
    ShowWindow(r->hwndFrame, SW_HIDE);
    // Hiding a modal viewer must not leave the main window without input.
    if (r->bFlags2 & VF2_MODAL) EnableWindow(s.hwndMain, TRUE);
  }
  return TRUE;
}

// The frame is drawn again (its border and caption).
void redrawFrame(VIEWERREC* r) {
  // SWP_FRAMECHANGED makes the system work out the frame again; the zeros for place and size are
  // ignored because of the other flags.
  SetWindowPos(r->hwndFrame, 0, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
}

// Shows the viewer modal: every other window of the reader is disabled
// until the viewer closes (or the program is asked to quit).
BOOL showModal(VIEWERREC* r, WORD how) {
  ql::reader::Shell& s = ql::reader::shell();
  // A child viewer lives inside another window that would be disabled, and the main window cannot
  // be modal to itself.
  if (r->wKind == kKindChild || r == s.lpMainViewer) {
    raise(3, VERR_NOMODAL, r->vViewer);
    return FALSE;
  }
  std::vector<HWND> disabled;
  WORD i = 0;
  while (VIEWERREC* o = VIEWERENUM(&i, 0))
    if (o != r && o->hwndFrame && IsWindowEnabled(o->hwndFrame)) {
      EnableWindow(o->hwndFrame, FALSE);
      disabled.push_back(o->hwndFrame);
    }
  r->wModalShow = how;
  // Set before the window appears, because VCMD_CLOSE and setVisible go by this flag to give other
  // windows their input back.
  r->bFlags2 |= VF2_MODAL;
  // Messages pumped below can close the viewer and drop its record, so the loop holds a reference
  // of its own and does not touch r again.
  const DWORD ref = CDBREFVALUE(r->vViewer);
  setVisible(r, true);
  while (!s.fQuitRequest) {
    // The record is looked up anew on each turn; the loop ends when it is gone or has lost its
    // frame.
    VIEWERREC* now = VIEWERFROMVALUE(ref);
    if (!now || now->fDestroyed || !now->hwndFrame) break;
    APPPUMPMESSAGE();
  }
  for (HWND w : disabled)
    if (IsWindow(w)) EnableWindow(w, TRUE);
  // The viewer can still be open here, for example when a quit request ended the loop, and then it
  // stops being modal.
  if (VIEWERREC* now = VIEWERFROMVALUE(ref)) {
    now->wModalShow = 0;
    now->bFlags2 = static_cast<BYTE>(now->bFlags2 & ~VF2_MODAL);
  }
  CDBDEREFVALUE(ref);
  return TRUE;
}

// ---- the script side -----------------------------------------------------------------

// A window property through the property built-ins: the getter's buffer
// forms (rectangles: four 16-bit numbers; texts: the buffer and its room).
// `storedimages` of a page or background, in the text protocol: the text
// into the buffer when it fits, its length with the zero as the answer
// (status 18 when the buffer is too small).
constexpr WORD kLayerRefKind = 27;
BOOL storedImagesGet(CDBSTATUS* st, DWORD ref, OBJARG a, OBJARG b, DWORD* result) {
  *st = 0;
  std::string text;
  if (!ql::reader::storedImagesText(ref, 0, &text)) {
    *result = 0;
    return TRUE;  // the error is raised
  }
  // A text of 5 characters needs room for 6: with room 6 it is copied, with room 5 or no buffer
  // the status says too small. The answer is 6 in each case, so a caller can ask for the length
  // first.
  const size_t room = static_cast<size_t>(b);
  if (a && room > text.size()) {
    std::memcpy(reinterpret_cast<char*>(a), text.c_str(), text.size() + 1);
  } else {
    *st = CDBSTATUS_BUFFER_TOO_SMALL;
  }
  *result = static_cast<DWORD>(text.size() + 1);
  return TRUE;
}

// FALSE means that the window does not answer this property and the caller must look elsewhere.
// TRUE means it is dealt with, even when an error was raised.
BOOL hookGet(PLCONTEXT*, CDBSTATUS* st, DWORD ref, WORD id, OBJARG a, OBJARG b, DWORD* result) {
  // Comes before the viewer test, because this property belongs to pages and backgrounds, which
  // isViewerRef would turn away.
  if (id == GOPROP_STOREDIMAGES && CDBREFKIND(ref) == kLayerRefKind) return storedImagesGet(st, ref, a, b, result);
  if (!isViewerRef(ref)) return FALSE;
  const bool open = VIEWERFROMVALUE(ref) != nullptr;
  // A closed viewer has no title bar to read, so its caption is declined here. The other ids go on
  // to VIEWERGETPROP, which has answers or an error for closed viewers.
  if (!among(kWindowGets, id) || (!open && id == GOPROP_CAPTION)) return FALSE;
  *st = 0;
  RECT rect{};
  char text[130] = {};
  DWORD answer = 0;
  if (!VIEWERGETPROP(&answer, ref, id, &rect, text, sizeof text)) {
    *result = 0;
    return TRUE;  // the error is raised
  }
  if (id == GOPROP_BOUNDS && a) {
    auto* p = reinterpret_cast<BYTE*>(a);
    // The caller's buffer must hold 8 bytes: left, top, right and bottom, each 16 bits.
    ql::store16(p, static_cast<WORD>(rect.left));
    ql::store16(p + 2, static_cast<WORD>(rect.top));
    ql::store16(p + 4, static_cast<WORD>(rect.right));
    ql::store16(p + 6, static_cast<WORD>(rect.bottom));
  }
  // The low word of b is the buffer's room with the closing zero, and a longer caption is cut. The
  // numeric answer stays 0 for this property.
  if (id == GOPROP_CAPTION && a)
    lstrcpyn(reinterpret_cast<char*>(a), text, static_cast<int>(LOWORD(static_cast<DWORD>(b))));
  *result = answer;
  return TRUE;
}

// As in hookGet, FALSE declines the property. The outcome of VIEWERSETPROP is not passed on, since
// a failure shows as a raised error.
BOOL hookSet(PLCONTEXT*, CDBSTATUS* st, DWORD ref, WORD id, OBJARG a, OBJARG) {
  if (!isViewerRef(ref)) return FALSE;
  if (!among(kWindowSets, id)) return FALSE;
  *st = 0;
  RECT rect{};
  if (id == GOPROP_BOUNDS && a) {
    const auto* p = reinterpret_cast<const BYTE*>(a);
    // The numbers are signed: a frame left of or above its parent's origin has negative
    // coordinates.
    rect = mkRect(static_cast<SHORT>(ql::load16(p)), static_cast<SHORT>(ql::load16(p + 2)),
                static_cast<SHORT>(ql::load16(p + 4)), static_cast<SHORT>(ql::load16(p + 6)));
  }
  HWND frame = 0;
  VIEWERSETPROP(0, id, ref, static_cast<DWORD>(a), &rect, &frame);
  return TRUE;
}

// (viewer) -> the viewer is opened and shown.
DWORD openViewer(ql::script::BuiltinCall& c) {
  // The argument is popped before the error test, so the stack stays balanced on each way out.
  const VALUE v = c.pop32();
  if (c.ctx->err.wClass) return 0;
  const DWORD ref = ql::script::referenceOf(c.ctx, v);
  if (!isViewerRef(ref)) {
    raise(3, VERR_NOTOPEN, v);
    return 0;
  }
  HWND frame = 0;
  // Setting the visibility opens a closed viewer and shows an open one, so this one call covers
  // both.
  VIEWERSETPROP(0, GOPROP_VISIBLE, ref, TRUE, nullptr, &frame);
  return 0;
}

DWORD closeViewer(ql::script::BuiltinCall& c) {
  const VALUE v = c.pop32();
  if (c.ctx->err.wClass) return 0;
  // A value that names no open viewer is reported by VCMD_CLOSE itself, so it is not tested here.
  VIEWERCOMMAND(nullptr, ql::script::referenceOf(c.ctx, v), VCMD_CLOSE, 0, 0, 0, 0);
  return 0;
}

// The built-ins that were in place before; showOrHide passes other objects on to them, and
// uninstallViewerWindows puts them back.
ql::script::Builtin g_oldShow = nullptr, g_oldHide = nullptr;

// `show` and `hide` of a viewer set its window's visibility; of any other
// object they are the object's own.
template <bool SHOW>
DWORD showOrHide(ql::script::BuiltinCall& c) {
  // The argument is read without being popped, because the earlier built-in must still find it on
  // the stack.
  const VALUE v = c.arg32(0);
  const DWORD ref = ql::script::referenceOf(c.ctx, v);
  ql::script::Builtin old = SHOW ? g_oldShow : g_oldHide;
  if (!isViewerRef(ref)) {
    if (old) return old(c);
    // Not built for other objects here: the runtime's answer for a built-in
    // it lacks, naming it.
    c.pop32();
    // The literal is split after \xE9 because the next letter, e, is also a hexadecimal digit and
    // would be taken into the escape.
    const std::string what = "fonction int\xE9gr\xE9" "e " + std::to_string(SHOW ? kBuiltinShow : kBuiltinHide);
    ql::reader::raiseError(c.ctx, 4, kErrNotAvailable, reinterpret_cast<uintptr_t>(what.c_str()));
    return 0;
  }
  c.pop32();
  if (c.ctx->err.wClass) return 0;
  HWND frame = 0;
  // Hiding a viewer that is not open does nothing; showing one opens it.
  if (SHOW || VIEWERFROMVALUE(ref)) VIEWERSETPROP(0, GOPROP_VISIBLE, ref, SHOW ? TRUE : FALSE, nullptr, &frame);
  return 0;
}

// The flush's step for the pending changes of a viewer frame.
void applyPending(VIEWERREC* r) {
  // The parent comes first because a pending position is in the parent's client coordinates; the
  // geometry comes last, on the final parent, styles and state.
  if (r->bPendFlags & VPF_PARENT) {
    // Each flag is cleared before its change is made, so messages sent by the change do not find
    // it still pending.
    r->bPendFlags = static_cast<BYTE>(r->bPendFlags & ~VPF_PARENT);
    SetParent(r->hwndFrame, r->hwndPendParent);
  }
  if (r->bPendFlags & VPF_STYLES) {
    r->bPendFlags = static_cast<BYTE>(r->bPendFlags & ~VPF_STYLES);
    SetWindowLong(r->hwndFrame, GWL_STYLE, static_cast<LONG>(r->dwPendStyle));
    SetWindowLong(r->hwndFrame, GWL_EXSTYLE, static_cast<LONG>(r->dwPendExStyle));
    // New style bits take full effect on the frame only after SWP_FRAMECHANGED.
    SetWindowPos(r->hwndFrame, 0, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  }
  if (r->bPendFlags & VPF_STATE) {
    r->bPendFlags = static_cast<BYTE>(r->bPendFlags & ~VPF_STATE);
    VIEWERSETSTATE(r, r->wPendState, FALSE);
  }
  VIEWERAPPLYGEOMETRY(r);
}

}  // namespace

namespace ql::reader {

// VIEWERCOMMAND comes here for VCMD_CHANGED, after checking that the frame exists. What a and b
// hold depends on the code: a flag, a width and height, or the halves of one 32-bit value.
void viewerChanged(VIEWERREC* r, WORD code, WORD a, WORD b) {
  switch (code) {
    case VNC_STYLE: VIEWERAPPLYSTYLE(r->hwndFrame, r, a, b); break;
    case VNC_CAPTION: {
      if (r == shell().lpMainViewer) break;  // the main window's caption names its book
      char text[130] = {};
      // The quiet state is saved and put back rather than cleared, since the caller may already
      // have set it.
      BYTE quiet = shell().fErrQuiet;
      shell().fErrQuiet = 1;
      VLCDBGETVALUE(nullptr, r->vViewer, GOPROP_CAPTION, reinterpret_cast<OBJARG>(text), sizeof text);
      shell().fErrQuiet = quiet;
      VIEWERSETCAPTION(r, text);
      break;
    }
    case VNC_ALWAYSREADER: r->fAlwaysReader = a; break;
    case VNC_ALWAYSONTOP:
      // Either word being non-zero puts the window on top.
      SetWindowPos(r->hwndFrame, (a || b) ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      break;
    case VNC_TILE: viewerDock(r, a, 0); break;
    case VNC_MATCOLOR:
      // a is the low half and b the high half: a 0x1234 and b 0x00AB give the colour 0x00AB1234.
      r->rgbMat = MAKELONG(a, b);
      redrawFrame(r);
      break;
    case VNC_WORD: r->wViewerWord = a; break;
    case VNC_LAYOUT: VIEWERRECALCLAYOUT(r); break;
    // Windows are shown at the reader level: its word applies at once, the
    // author level's is kept.
    case VNC_AUTHORSTATUS: r->fStatusBarAuthor = a; break;
    case VNC_READERSTATUS: STATUSBARSHOW(r, a != 0, FALSE); break;
    case VNC_IMAGEMEMORY:
      // The word goes through the same translation as at opening, and the client is then painted
      // again under the new model.
      CDBSETIMAGEMEMORYMODEL(r->hClient, static_cast<BYTE>(VIEWERSTYLEBITS(6, FALSE, a)));
      if (r->hwndClient) {
        InvalidateRect(r->hwndClient, nullptr, FALSE);
        UpdateWindow(r->hwndClient);
      }
      break;
    case VNC_FRAMESTYLE:
      r->wFrameStyle = a;
      redrawFrame(r);
      break;
    case VNC_AUTOCLOSE:
      r->bFlags = static_cast<BYTE>(a ? (r->bFlags | VBF_AUTOCLOSE) : (r->bFlags & ~VBF_AUTOCLOSE));
      if (!a) autoCloseDisarm(r);
      else if (IsWindowVisible(r->hwndFrame)) autoCloseArm(r);
      break;
    case VNC_MINSIZE:
    case VNC_MAXSIZE: {
      // The limits arrive in page units and are kept in pixels, the unit of the frame's rectangle.
      SIZE limit = mkSize(FMPXTTOCXT(static_cast<SHORT>(a)), FMPYTTOCYT(static_cast<SHORT>(b)));
      (code == VNC_MINSIZE ? r->szMin : r->szMax) = limit;
      RECT f = frameRect(r);
      SIZE now = mkSize(f.right - f.left, f.bottom - f.top), want = now;
      // Raising the minimum only enlarges: a 400 by 300 frame with a minimum of 500 by 200 becomes
      // 500 by 300.
      if (code == VNC_MINSIZE) {
        want.cx = std::max(want.cx, limit.cx);
        want.cy = std::max(want.cy, limit.cy);
      } else {
        // A maximum of 0 sets no limit in that direction: 300 by 0 turns a 400 by 300 frame into
        // 300 by 300.
        if (limit.cx > 0) want.cx = std::min(want.cx, limit.cx);
        if (limit.cy > 0) want.cy = std::min(want.cy, limit.cy);
      }
      // moveFrame is called only for a real change, and it stores the new size if the window is
      // locked.
      if (want.cx != now.cx || want.cy != now.cy) moveFrame(r, nullptr, &want);
      break;
    }
    case VNC_ICON: VIEWERLOADICON(r); break;
    default: break;  // other codes are not the viewer's
  }
}

// Must be paired with uninstallViewerWindows: a second install in a row would save showOrHide as
// its own predecessor, and it would then call itself for other objects.
void installViewerWindows() {
  ql::script::ObjectPropertyHooks h;
  h.get = hookGet;
  h.set = hookSet;
  ql::script::setObjectPropertyHooks(h);
  ql::script::setBuiltin(kBuiltinOpenViewer, openViewer);
  ql::script::setBuiltin(kBuiltinCloseViewer, closeViewer);
  g_oldShow = ql::script::setBuiltin(kBuiltinShow, showOrHide<true>);
  g_oldHide = ql::script::setBuiltin(kBuiltinHide, showOrHide<false>);
  setPendingApplier(applyPending);
  setClassProcedure(ClassKind::ChildFrame, VORLANCHILDWNDPROC);
}

void uninstallViewerWindows() {
  // Empty hooks take the window out of property access. The open and close built-ins are cleared,
  // while show and hide get their earlier procedures back.
  ql::script::setObjectPropertyHooks({});
  ql::script::setBuiltin(kBuiltinOpenViewer, nullptr);
  ql::script::setBuiltin(kBuiltinCloseViewer, nullptr);
  ql::script::setBuiltin(kBuiltinShow, g_oldShow);
  ql::script::setBuiltin(kBuiltinHide, g_oldHide);
  g_oldShow = g_oldHide = nullptr;
  setPendingApplier(nullptr);
  setClassProcedure(ClassKind::ChildFrame, nullptr);
}

}  // namespace ql::reader

extern "C" {

// out must not be null; rect and text may be. A property with no value to report leaves *out at 0
// and still returns TRUE, as the caption does.
BOOL VIEWERGETPROP(DWORD* out, VALUE viewer, WORD id, RECT* rect, LPSTR text, WORD size) {
  ql::reader::Shell& s = ql::reader::shell();
  *out = 0;
  if (id == kListOfOpenWindows) {
    VALUE list = ql::reader::kEmpty;
    if (!VALUENEWSTACK(ctx(), &list, 0)) return FALSE;
    WORD i = 0;
    while (VIEWERREC* r = VIEWERENUM(&i, 0)) {
      VALUE v = VIEWERVALUEFROMWINDOW(r->hwndFrame);
      // Windows without a viewer value are left out of the list; a failed push gives up the whole
      // answer.
      if (v != ql::reader::kEmpty && !STACKPUSH(ctx(), list, v)) return FALSE;
    }
    *out = list;
    return TRUE;
  }
  VIEWERREC* r = VIEWERFROMVALUE(viewer);
  if (!r || !r->hwndFrame) {
    // These three can be asked of a closed viewer and answer 0; any other property is an error
    // unless errors are silenced.
    if (id == GOPROP_VISIBLE || id == GOPROP_WINDOWHANDLE || id == GOPROP_ISOPEN) return TRUE;
    if (!s.fErrQuiet) raise(3, VERR_NOTOPEN, viewer);
    return FALSE;
  }
  // Pending moves and sizes are already in this rectangle, so the bounds, position and size cases
  // need no test of their own.
  const RECT f = frameRect(r);
  switch (id) {
    case GOPROP_BOUNDS: {
      DWORD tl = pageUnits(f.left, f.top), br = pageUnits(f.right, f.bottom);
      // Each half is cast back to SHORT so that negative coordinates keep their sign.
      if (rect) *rect = mkRect(static_cast<SHORT>(LOWORD(tl)), static_cast<SHORT>(HIWORD(tl)),
                             static_cast<SHORT>(LOWORD(br)), static_cast<SHORT>(HIWORD(br)));
      *out = 1;
      return TRUE;
    }
    case GOPROP_CAPTION:
      if (text && size) lstrcpyn(text, captionOf(r).c_str(), size);
      return TRUE;
    case GOPROP_POSITION: *out = pageUnits(f.left, f.top); return TRUE;
    case GOPROP_SIZE: *out = pageUnits(f.right - f.left, f.bottom - f.top); return TRUE;
    case GOPROP_VISIBLE:
      *out = (r->bLockFlags & VLF_VISIBLEPENDING) ? r->fWantVisible : IsWindowVisible(r->hwndFrame) != FALSE;
      return TRUE;
    case GOPROP_ENABLED: *out = IsWindowEnabled(r->hwndFrame) != FALSE; return TRUE;
    case GOPROP_WINDOWHANDLE: *out = r->hwndFrame; return TRUE;
    case GOPROP_PARENTHANDLE:
      *out = (r->bPendFlags & VPF_PARENT) ? r->hwndPendParent : GetParent(r->hwndFrame);
      return TRUE;
    case GOPROP_STATE: *out = r->wState; return TRUE;
    // Goes by the window's actual style and not by wKind.
    case GOPROP_VIEWERTYPE:
      *out = (static_cast<DWORD>(GetWindowLong(r->hwndFrame, GWL_STYLE)) & WS_CHILD) ? 1 : 0;
      return TRUE;
    case GOPROP_CLIENTHANDLE: *out = r->hwndClient; return TRUE;
    case GOPROP_ISOPEN: *out = 1; return TRUE;
    case GOPROP_MODAL: *out = r->wModalShow; return TRUE;
    case GOPROP_CLIENTSIZE: {
      RECT c{};
      if (r->hwndClient) GetClientRect(r->hwndClient, &c);
      // A client size that is still pending is answered in place of the real one.
      SIZE cs = (r->bPendFlags & VPF_CLIENTSIZE) ? r->szPendClient : mkSize(c.right, c.bottom);
      *out = pageUnits(cs.cx, cs.cy);
      return TRUE;
    }
    case GOPROP_ONBACKGROUND: *out = r->fOnPage ? 0 : 1; return TRUE;
    case GOPROP_MAGNIFICATION: *out = static_cast<DWORD>(viewerZoom(r)); return TRUE;
    case GOPROP_MOUSEPOSITION: {
      POINT p{};
      GetCursorPos(&p);
      // The pointer goes from screen to client coordinates, and CLIENTTOPAGE then allows for
      // scrolling and magnification. Without a client window the screen position is used.
      if (r->hwndClient) ScreenToClient(r->hwndClient, &p);
      POINT pg = CLIENTTOPAGE(p, static_cast<SHORT>(r->ptScroll.x), static_cast<SHORT>(r->ptScroll.y),
                              static_cast<SHORT>(viewerZoom(r)));
      *out = MAKELONG(static_cast<WORD>(pg.x), static_cast<WORD>(pg.y));
      return TRUE;
    }
    case GOPROP_RULERS: return TRUE;
    case GOPROP_LOCKSCREEN: *out = (r->bLockFlags & VLF_LOCKED) ? 1 : 0; return TRUE;
    case GOPROP_TILEORDER: *out = ql::reader::viewerTileOrder(r); return TRUE;
    case GOPROP_PAGESCROLL: *out = pageUnits(r->ptScroll.x, r->ptScroll.y); return TRUE;
    case GOPROP_FOCUS: {  // the object the window's focus is on (one use), else empty
      CDBSTATUS st = 0;
      // Without a store client there is no focus to ask for, and the answer is the empty value.
      const void* object = r->hClient ? ql::render::focusedObject(r->hClient) : nullptr;
      DWORD ref = object ? CDBOBJECTTOREFVALUE(&st, object) : CDBREF_NULL;
      *out = ref != CDBREF_NULL ? ref : ql::reader::kEmpty;
      return TRUE;
    }
    case GOPROP_CURRENTPAGE:  // a new reference to the page shown (the caller's use)
      *out = r->vPage != ql::reader::kNullRef ? CDBREFVALUE(r->vPage) : ql::reader::kEmpty;
      return TRUE;
    case GOPROP_PARENTWINDOW: {
      // Climbs the chain of parents to the first window of another viewer, passing over windows
      // that lead back to this record. The caller gets a use of its own on the answer.
      for (HWND w = GetParent(r->hwndFrame); w; w = GetParent(w))
        if (VIEWERREC* p = VIEWERFROMWINDOW(w); p && p != r && p->vViewer != ql::reader::kNullRef) {
          *out = CDBREFVALUE(p->vViewer);
          return TRUE;
        }
      *out = ql::reader::kEmpty;
      return TRUE;
    }
    default:
      if (!s.fErrQuiet) raise(3, VERR_NOTFORVIEWER, viewer);
      return FALSE;
  }
}

// Works on an open viewer, with one exception: making a closed viewer visible opens it. On success
// *out is the frame, except when a viewer that is not open is hidden, which leaves it 0.
BOOL VIEWERSETPROP(WORD flags, WORD id, VALUE viewer, DWORD value, const RECT* rect, HWND* out) {
  ql::reader::Shell& s = ql::reader::shell();
  if (out) *out = 0;
  VIEWERREC* r = VIEWERFROMVALUE(viewer);
  if (!r || !r->hwndFrame) {
    if (id != GOPROP_VISIBLE) {
      raise(3, VERR_NOTOPEN, viewer);
      return FALSE;
    }
    // Hiding a viewer that is not open is already achieved and counts as success.
    if (!value) return TRUE;
    VIEWERREC* parent = (flags & kOpensFromMain) ? s.lpMainViewer : s.lpCurViewer;
    VIEWERREC* saved = s.lpCurViewer;
    HWND frame = VIEWEROPEN(parent, viewer);
    // The viewer that was current stays current, if it still exists; opening another one must not
    // redirect the script's later commands.
    VIEWERSETCURRENT(VIEWERLISTFIND(saved) ? saved : s.lpMainViewer);
    if (out) *out = frame;
    r = frame ? VIEWERFROMWINDOW(frame) : nullptr;
    if (!r) return FALSE;
    return setVisible(r, true);
  }
  if (out) *out = r->hwndFrame;
  switch (id) {
    case GOPROP_BOUNDS: {
      if (!rect) return FALSE;
      RECT b = *rect;
      ORIENTRECT(&b);
      POINT pos = mkPoint(FMPXTTOCXT(static_cast<SHORT>(b.left)), FMPYTTOCYT(static_cast<SHORT>(b.top)));
      // Width and height are taken in page units first and then converted: left 100 and right 500
      // convert a width of 400.
      SIZE size = mkSize(FMPXTTOCXT(static_cast<SHORT>(b.right - b.left)), FMPYTTOCYT(static_cast<SHORT>(b.bottom - b.top)));
      moveFrame(r, &pos, &size);
      return TRUE;
    }
    case GOPROP_POSITION: {
      // The low word is x and the high word y, both signed: 0xFFF60014 means x 20 and y -10 in
      // page units.
      POINT pos = mkPoint(FMPXTTOCXT(static_cast<SHORT>(LOWORD(value))), FMPYTTOCYT(static_cast<SHORT>(HIWORD(value))));
      moveFrame(r, &pos, nullptr);
      return TRUE;
    }
    case GOPROP_SIZE: {
      const auto w = static_cast<SHORT>(LOWORD(value)), h = static_cast<SHORT>(HIWORD(value));
      // Read as signed numbers, 0xFFFF0064 is a width of 100 and a height of -1, and is refused.
      if (w < 0 || h < 0) {
        raise(3, kErrBadValue, value);
        return FALSE;
      }
      SIZE size = mkSize(FMPXTTOCXT(w), FMPYTTOCYT(h));
      moveFrame(r, nullptr, &size);
      return TRUE;
    }
    case GOPROP_VISIBLE:
      // The main window is shown or hidden directly, without the closing, lock and auto-close
      // steps of setVisible.
      if (r == s.lpMainViewer) {
        ShowWindow(r->hwndFrame, value ? SW_SHOW : SW_HIDE);
        return TRUE;
      }
      return setVisible(r, value != 0);
    case GOPROP_ENABLED: EnableWindow(r->hwndFrame, value ? TRUE : FALSE); return TRUE;
    case GOPROP_STATE: VIEWERSETSTATE(r, LOWORD(value), TRUE); return TRUE;
    case GOPROP_RULERS: return TRUE;
    case GOPROP_LOCKSCREEN: {
      const bool lockedNow = (r->bLockFlags & VLF_LOCKED) != 0;
      // Locks do not nest: locking twice has the effect of locking once, and the first unlock
      // flushes the pending changes.
      if ((value != 0) == lockedNow) return TRUE;
      if (value) VIEWERLOCKSCREEN(r, FALSE);
      else VIEWERFLUSH(r, FALSE);
      return TRUE;
    }
    case GOPROP_TILEORDER:
      // A viewer that is not docked has no order to change; the request is accepted without
      // effect.
      if (r->hwndDockParent) ql::reader::viewerSetTileOrder(r, LOWORD(value));
      return TRUE;
    case GOPROP_MAGNIFICATION:
      // The value is unsigned, so a negative number from a script becomes a very large one and
      // fails the upper limit.
      if (value < 1 || value > static_cast<DWORD>(ql::reader::kMostZoom)) {
        raise(3, kErrOutOfRange, VALUEFROMINT(static_cast<LONG>(value)));
        return FALSE;
      }
      ql::reader::magnifyViewer(r, static_cast<int>(value), nullptr);
      return TRUE;
    case GOPROP_PAGESCROLL: {
      // The page's point at the client's top-left corner, never before the page's start.
      const POINT p = mkPoint(std::max<int>(0, FMPXTTOCXT(static_cast<SHORT>(LOWORD(value)))),
                              std::max<int>(0, FMPYTTOCYT(static_cast<SHORT>(HIWORD(value)))));
      // An unchanged position returns early and spares a repaint.
      if (p.x == r->ptScroll.x && p.y == r->ptScroll.y) return TRUE;
      r->ptScroll = p;
      if (r->hwndClient) {
        InvalidateRect(r->hwndClient, nullptr, FALSE);
        UpdateWindow(r->hwndClient);
      }
      return TRUE;
    }
    case GOPROP_FOCUS: {
      CDBSTATUS st = 0;
      CDBVALUEDESC d{};
      const DWORD ref = ql::reader::referenceOf(value);
      // The first word of the description is the object's type; a type below 8 or a viewer cannot
      // take the focus.
      if (!CDBQUERYVALUE(&st, ref, &d) || ql::load16(d.bytes) < 8 || ql::load16(d.bytes) == kViewerType) {
        raise(3, kErrNotObject, value);
        return FALSE;
      }
      // The word at offset 2 tells the layer: 5 means an object of the page, anything else one of
      // the background. The object's number is read at offset 8.
      const WORD kind = ql::load16(d.bytes + 2) == kLayerKindPage ? FOCUS_PAGEOBJECT : FOCUS_BKGNDOBJECT;
      // Cleared so that the test below sees only the status of CDBSETFOCUS.
      st = 0;
      CDBSETFOCUS(&st, r->hClient, kind, static_cast<OBJARG>(ql::load32(d.bytes + 8)), 0);
      if (st) {
        raise(2, st, 0);
        return FALSE;
      }
      return TRUE;
    }
    case GOPROP_MODAL:
      // Values other than 2 and 3 are accepted without effect.
      if (HIWORD(value) || (LOWORD(value) != kModalShown && LOWORD(value) != kModalShownToo)) return TRUE;
      // Does not return until the viewer has closed or the program is asked to quit, so the
      // script's set waits here.
      return showModal(r, LOWORD(value));
    case GOPROP_CURRENTPAGE: {
      VIEWERREC* saved = s.lpCurViewer;
      // The viewer is made current while its page changes; afterwards the earlier one is restored
      // if it is still listed.
      VIEWERSETCURRENT(r);
      BOOL ok = VIEWERGOTO(value, r);
      VIEWERSETCURRENT(VIEWERLISTFIND(saved) ? saved : s.lpMainViewer);
      return ok;
    }
    case GOPROP_PARENTWINDOW: {
      if (value == ql::reader::kNullRef || value == ql::reader::kEmpty) {
        SetParent(r->hwndFrame, 0);
        return TRUE;
      }
      VIEWERREC* p = VIEWERFROMVALUE(value);
      if (!p || !p->hwndFrame) {
        raise(3, VERR_NOTOPEN, value);
        return FALSE;
      }
      // A child viewer goes into the parent's client area; other kinds, or a parent without a
      // client, use the parent's frame.
      SetParent(r->hwndFrame, r->wKind == kKindChild && p->hwndClient ? p->hwndClient : p->hwndFrame);
      return TRUE;
    }
    case GOPROP_PARENTHANDLE: {
      HWND parent = static_cast<HWND>(LOWORD(value));
      // Zero is allowed and means no parent; any other value must be a live window.
      if (parent && !IsWindow(parent)) {
        raise(3, kErrBadValue, value);
        return FALSE;
      }
      // While the window is locked the new parent only waits in the record, and
      // GOPROP_PARENTHANDLE already answers it.
      if (r->bLockFlags & VLF_LOCKED) {
        r->hwndPendParent = parent;
        r->bPendFlags |= VPF_PARENT;
      } else {
        SetParent(r->hwndFrame, parent);
      }
      return TRUE;
    }
    default: raise(3, VERR_NOTFORVIEWER, viewer); return FALSE;
  }
}

}  // extern "C"
