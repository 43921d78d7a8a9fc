// Viewer window styles from the viewer's settings, the first placement of a
// viewer frame, position, size and state changes (at once, or pending while
// the window is locked), and the layout of the client and scroll bars.
#include <algorithm>
#include <string>

#include "platform/user.h"
#include "ql30utl/units.h"
#include "reader/shell.h"
#include "reader/statusbar.h"
#include "reader/viewer_window.h"
#include "store/objref.h"
#include "store/propids.h"
#include "values/value.h"

namespace {

constexpr WORD kBorderPlain = 3, kBorderSizing = 20, kBorderThin = 21, kBorderDialog = 22;
// The caption value also picks the frame arithmetic: kCaptionSmall is measured by hand in
// VIEWERFRAMEFORCLIENT and sets the cascade step, while other captions go through the system's own
// metrics.
constexpr WORD kCaptionNone = 1, kCaptionFull = 2, kCaptionSmall = 3;
constexpr WORD kKindChild = 1;
// VIEWERSETSTATE returns at once for this value, so it neither changes the state nor replaces a
// pending one.
constexpr WORD kStateKeep = 4;
constexpr WORD kStateMinimisedKeep = 3;
// Mode 2 is not accepted: VIEWERPLACE returns FALSE for it before touching the window, unless the
// size-to-page setting is on, which is tested first.
constexpr WORD kSizeGiven = 0, kSizeDefault = 1, kSizePage = 3;
constexpr WORD kPosGiven = 0, kPosCascade = 1, kPosFit = 2;
constexpr WORD kMsgStateChanged = 261;
constexpr DWORD kKeptStyleBits = 0x3F300000;  // visible, disabled, clipping, minimised, maximised, scroll bars

// Style bits of the settings, one row per part and value.
struct StyleRow {
  // Parts 0 and 4 hold style flags, 2 and 3 the border, 5 the caption. Part 1, the kind, has no
  // rows because VIEWERSTYLEBITS works it out in code.
  WORD part;
  WORD value;    // the setting's value (a bit of the style flags for parts 0 and 4)
  int flag;      // -1 either, 0 only without the flag, 1 only with it
  DWORD bits;
};
constexpr StyleRow kStyleRows[] = {
    {0, 0x10, -1, WS_VSCROLL | WS_HSCROLL},
    {0, 0x08, -1, WS_SYSMENU}, {4, 0x08, -1, WS_SYSMENU},
    {0, 0x04, -1, WS_MAXIMIZEBOX}, {4, 0x04, -1, WS_MAXIMIZEBOX},
    {0, 0x02, -1, WS_MINIMIZEBOX}, {4, 0x02, -1, WS_MINIMIZEBOX},
    {2, kBorderPlain, -1, WS_BORDER},
    {2, kBorderSizing, -1, WS_BORDER | WS_THICKFRAME},
    {2, kBorderThin, 0, WS_BORDER},
    {3, kBorderDialog, 0, WS_EX_DLGMODALFRAME},
    {5, kCaptionFull, 0, WS_CAPTION}, {5, kCaptionSmall, 0, WS_CAPTION},
    {6, 0, -1, 3}, {6, 1, -1, 1}, {6, 2, -1, 2},
    {7, 0, -1, 1}, {7, 1, -1, 3}, {7, 2, -1, 2}, {7, 3, -1, 2}, {7, 4, -1, 0},
};

// Cascade offsets of new top-level and new child viewers.
POINT g_cascadeTop = mkPoint(0, 0), g_cascadeChild{0, 0};

// Bits 16 to 23 hold the caption, scroll bar, system menu, sizing frame and minimise and maximise
// box bits, which VIEWERMAKESTYLES masks as one byte.
DWORD styleByte(DWORD style) { return (style >> 16) & 0xFF; }
DWORD withStyleByte(DWORD style, DWORD b) { return (style & ~0x00FF0000u) | ((b & 0xFF) << 16); }

bool locked(const VIEWERREC* r) { return (r->bLockFlags & VLF_LOCKED) != 0; }

// The area a viewer is placed in: its parent's client area for a child
// viewer, else the screen less the icon row.
RECT placeArea(const VIEWERREC* r) {
  HWND parent = GetParent(r->hwndFrame);
  // This screen area also serves a child viewer that has no parent window.
  RECT a = mkRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYICONSPACING));
  if (r->wKind == kKindChild && parent) GetClientRect(parent, &a);
  return a;
}

// The step is one caption height, so a cascaded viewer leaves the caption of the one before it in
// view.
int cascadeStep(const VIEWERREC* r) {
  return r->wCaptionBar == kCaptionSmall ? kSmallCaption : GetSystemMetrics(SM_CYCAPTION);
}

// Moves and sizes the frame now, or records it pending when the frame is
// iconic or maximised.
void setGeometry(VIEWERREC* r, POINT pos, SIZE frame, bool move, bool fitted) {
  // Sizing an iconic or maximised window would change what is shown now, not the restored frame.
  // The values wait until VIEWERAPPLYGEOMETRY runs, for instance when VIEWERSETSTATE goes back to
  // state 0.
  if (IsIconic(r->hwndFrame) || IsZoomed(r->hwndFrame)) {
    if (move) {
      r->ptPendPos = pos;
      r->bPendFlags |= VPF_POSITION;
    }
    r->szPendSize = frame;
    r->bPendFlags |= fitted ? VPF_SIZE | VPF_FITTED : VPF_SIZE;
    return;
  }
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (move ? 0 : SWP_NOMOVE);
  SetWindowPos(r->hwndFrame, 0, pos.x, pos.y, frame.cx, frame.cy, flags);
}

// A menu bar may wrap onto more lines than the frame was sized for: the
// frame grows a menu line at a time until the client is as high as wanted
// (or the frame as high as the screen), then shrinks a pixel at a time
// while the client is higher.
void fitClientHeight(VIEWERREC* r, LONG wanted) {
  // Without a menu nothing can wrap, and an iconic or maximised frame has no client height worth
  // fitting.
  if (!GetMenu(r->hwndFrame) || IsIconic(r->hwndFrame) || IsZoomed(r->hwndFrame)) return;
  const LONG screen = GetSystemMetrics(SM_CYSCREEN), line = GetSystemMetrics(SM_CYMENU);
  auto heights = [&](LONG* frame, LONG* client) {
    RECT w, c;
    GetWindowRect(r->hwndFrame, &w);
    GetClientRect(r->hwndFrame, &c);
    *frame = w.bottom - w.top;
    *client = c.bottom;
    return w.right - w.left;
  };
  // With 400 wanted, a menu line of 20 and a client of 370, the frame grows twice, to a client of
  // 410, then shrinks ten single pixels to 400. Sizes are measured again after each step because
  // the system decides how the menu wraps.
  LONG fh = 0, ch = 0;
  // The width is read once and kept, since a changed width could wrap the menu differently while
  // the height is being sought.
  const LONG fw = heights(&fh, &ch);
  auto resize = [&](LONG h) {
    SetWindowPos(r->hwndFrame, 0, 0, 0, fw, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    heights(&fh, &ch);
  };
  while (ch < wanted && fh + line <= screen) resize(fh + line);
  while (ch > wanted && fh > 1) resize(fh - 1);
  if (ch < wanted && fh < screen) resize(fh + 1);
}

SIZE clientSizeOf(const VIEWERREC* r, SIZE page) {
  const int m = viewerZoom(r);
  return mkSize(page.cx * m, page.cy * m);
}

}  // namespace

namespace ql::reader {
// The frame's system menu: reset, or cut to Move and Close for a dialog
// frame with a caption shown normal, and for a minimised frame of state 3.
void rebuildSystemMenu(VIEWERREC* r) {
  if (!r || !r->hwndFrame) return;
  // TRUE throws away the changed copy of the menu, so items deleted by an earlier cut come back
  // when the frame no longer needs it.
  GetSystemMenu(r->hwndFrame, TRUE);
  const bool cut = (r->wCaptionBar == kCaptionFull && r->wBorderStyle == kBorderDialog && r->wState == 0) ||
                   r->wState == kStateMinimisedKeep;
  if (!cut) return;
  HMENU m = GetSystemMenu(r->hwndFrame, FALSE);
  if (!m) return;
  // Deleting by position moves later items up, so the walk goes from the end. Separators go too,
  // as their id is neither of the two kept.
  for (int i = GetMenuItemCount(m) - 1; i >= 0; --i) {
    const UINT id = GetMenuItemID(m, i);
    if (id != SC_MOVE && id != SC_CLOSE) DeleteMenu(m, static_cast<UINT>(i), MF_BYPOSITION);
  }
}

void resetViewerPlacementForTesting() {
  g_cascadeTop = mkPoint(0, 0);
  g_cascadeChild = mkPoint(0, 0);
}
}  // namespace ql::reader

extern "C" {

// Collects the bits of the matching rows. For parts 0 and 4 a row matches when its bit is set in
// the value, so part 0 with 0x0C gives WS_SYSMENU and WS_MAXIMIZEBOX. For the other parts the
// value must be equal, and an unknown value gives 0.
DWORD VIEWERSTYLEBITS(WORD part, BOOL flag, WORD value) {
  DWORD bits = 0;
  for (const StyleRow& row : kStyleRows) {
    if (row.part != part || (row.flag == 0 && flag) || (row.flag == 1 && !flag)) continue;
    bool flagsPart = part == 0 || part == 4;
    if (flagsPart ? (value & row.value) != 0 : value == row.value) bits |= row.bits;
  }
  if (part == 1) bits = value == kKindChild && !flag ? WS_CHILD : WS_POPUP;
  return bits;
}

// Joins the bits of the parts, then removes those that the border or caption rules out. With the
// flag set, part 4 replaces part 0, which leaves out the scroll bars, and the kind becomes
// WS_POPUP.
void VIEWERMAKESTYLES(DWORD* style, DWORD* exStyle, WORD styleFlags, WORD kind, WORD border, WORD captionBar,
                      BOOL flag) {
  DWORD s = VIEWERSTYLEBITS(1, flag, kind) | VIEWERSTYLEBITS(2, flag, border) | VIEWERSTYLEBITS(5, flag, captionBar) |
            VIEWERSTYLEBITS(flag ? 4 : 0, flag, styleFlags);
  DWORD b = styleByte(s);
  // Keeps border, caption, system menu and sizing frame; drops the scroll bars and the minimise
  // and maximise boxes.
  if (border == kBorderDialog) b &= 0xCC;
  if (border == kBorderPlain) b &= 0x0F;
  // Without a caption the system menu and both boxes go. A sizing border with flags 0x0E makes the
  // byte 0x8F, and the mask leaves 0x84: border and sizing frame.
  if (captionBar == kCaptionNone) b &= 0xF4;
  if (captionBar == kCaptionSmall) b &= 0xCF;
  *style = withStyleByte(s, b);
  *exStyle = VIEWERSTYLEBITS(3, flag, border);
}

// Stores the changed setting in the record, then derives the whole style again, because border,
// caption and flags limit one another. Any property other than these three just brings the window
// up to date with the record.
void VIEWERAPPLYSTYLE(HWND frame, VIEWERREC* r, WORD property, WORD value) {
  if (!r || !frame) return;
  if (property == GOPROP_BORDERSTYLE) r->wBorderStyle = value;
  if (property == GOPROP_CAPTIONBAR) r->wCaptionBar = value;
  if (property == GOPROP_STYLE) {
    r->wStyleFlags = value;
  } else {
    DWORD st = 0;
    // If the flags cannot be read, the record keeps those it had.
    if (r->vViewer != ql::reader::kNullRef && VLCDBGETVALUE(&st, r->vViewer, GOPROP_STYLE, 0, 0))
      r->wStyleFlags = LOWORD(st);
  }
  const WORD oldBars = r->fScrollBars;
  // This decides whether VIEWERRECALCLAYOUT may show the scroll bars. They are windows of their
  // own, so the frame's style never gets WS_VSCROLL or WS_HSCROLL below.
  r->fScrollBars = (r->wStyleFlags & 0x10) && r->wBorderStyle != kBorderDialog && r->wBorderStyle != kBorderPlain;
  DWORD style = 0, ex = 0;
  VIEWERMAKESTYLES(&style, &ex, r->wStyleFlags, r->wKind, r->wBorderStyle, r->wCaptionBar, FALSE);
  const auto present = static_cast<DWORD>(GetWindowLong(frame, GWL_STYLE));
  const auto presentEx = static_cast<DWORD>(GetWindowLong(frame, GWL_EXSTYLE));
  // Visibility, enabling, clipping and the minimised or maximised state belong to the live window.
  // Taking them from the settings would, for example, clear WS_VISIBLE on a shown frame.
  style = (style & ~kKeptStyleBits) | (present & kKeptStyleBits & ~DWORD{WS_VSCROLL | WS_HSCROLL});
  // Only the lowest bit, WS_EX_DLGMODALFRAME, comes from the settings; the window's other extended
  // bits stay.
  ex = (ex & 1) | (presentEx & ~DWORD{1});
  ql::reader::rebuildSystemMenu(r);
  if (locked(r)) {
    r->dwPendStyle = style;
    r->dwPendExStyle = ex;
    r->bPendFlags |= VPF_STYLES;
  } else {
    SetWindowLong(frame, GWL_STYLE, static_cast<LONG>(style));
    SetWindowLong(frame, GWL_EXSTYLE, static_cast<LONG>(ex));
    // The system keeps cached frame data after SetWindowLong; SWP_FRAMECHANGED makes it work out
    // the client area again and apply the new style.
    SetWindowPos(frame, 0, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  }
  if (oldBars != r->fScrollBars) VIEWERRECALCLAYOUT(r);
}

// Tries the page's own size, then its parent's, then the extent of the book's bounds, and converts
// the result to pixels. A stored size of 0 counts as none, and if all three fail both results are
// 0.
void VIEWERPAGESIZE(DWORD page, int* width, int* height) {
  *width = *height = 0;
  DWORD size = 0;
  ql::reader::Shell& s = ql::reader::shell();
  // The earlier value is put back after the lookups, so a caller that had already set the flag
  // keeps it set.
  BYTE quiet = s.fErrQuiet;
  s.fErrQuiet = 1;
  bool ok = page != ql::reader::kNullRef && VLCDBGETVALUE(&size, page, GOPROP_SIZE, 0, 0) && size;
  if (!ok) {
    CDBSTATUS st = 0;
    DWORD bk = CDBPARENTVALUE(&st, page);
    if (bk != CDBREF_NULL) {
      ok = VLCDBGETVALUE(&size, bk, GOPROP_SIZE, 0, 0) && size;
      CDBDEREFVALUE(bk);
    }
  }
  if (!ok) {
    // Pages without a size of their own have the book's: its bounds.
    CDBSTATUS st = 0;
    DWORD book = CDBBOOKOFVALUE(&st, page);
    BYTE rect[8] = {};
    if (book != CDBREF_NULL) {
      // The bounds are four 16-bit values: left, top, right, bottom. Bounds of 100, 50, 740, 530
      // give a width of 640 and a height of 480, packed like a size property.
      if (VLCDBGETVALUE(nullptr, book, GOPROP_BOUNDS, reinterpret_cast<OBJARG>(rect), sizeof rect))
        size = MAKELONG(ql::load16(rect + 4) - ql::load16(rect), ql::load16(rect + 6) - ql::load16(rect + 2));
      CDBDEREFVALUE(book);
    }
  }
  s.fErrQuiet = quiet;
  *width = PXTTOCXT(static_cast<SHORT>(LOWORD(size)));
  *height = PYTTOCYT(static_cast<SHORT>(HIWORD(size)));
}

// Gives the outer frame size for a wanted client size, using the style the window has now, not a
// pending one. The status bar's height is added in both branches because it takes its room from
// the client area.
SIZE VIEWERFRAMEFORCLIENT(VIEWERREC* r, SIZE client) {
  const auto style = static_cast<DWORD>(GetWindowLong(r->hwndFrame, GWL_STYLE));
  if (r->wCaptionBar == kCaptionSmall) {
    // The small caption's frame (see the frame painting): one border round
    // the client, the caption above it, the sizing frame less one outside.
    int bx = GetSystemMetrics(SM_CXBORDER), by = GetSystemMetrics(SM_CYBORDER);
    int w = client.cx + 2 * bx, h = client.cy + 2 * by + kSmallCaption + STATUSBARHEIGHT(r);
    // With a sizing metric of 4 and a border of 1, a client 200 wide gives 200 + 2 + 6 = 208.
    if (style & WS_THICKFRAME) {
      w += 2 * (GetSystemMetrics(SM_CXFRAME) - 1);
      h += 2 * (GetSystemMetrics(SM_CYFRAME) - 1);
    }
    return mkSize(w, h);
  }
  RECT rc = mkRect(0, 0, client.cx, client.cy);
  // AdjustWindowRect allows for a single menu line; fitClientHeight makes up for a menu that
  // wraps.
  AdjustWindowRect(&rc, style, GetMenu(r->hwndFrame) != 0);
  return mkSize(rc.right - rc.left, rc.bottom - rc.top + STATUSBARHEIGHT(r));
}

// Works out the size first and the position second, since cascading and fitting depend on the
// frame's size. Both are then set together by setGeometry. An unknown mode returns FALSE before
// the window is moved.
BOOL VIEWERPLACE(VIEWERREC* r, DWORD page, const BYTE* settings) {
  if (!r || !r->hwndFrame || !settings) return FALSE;
  int pw = 0, ph = 0;
  VIEWERPAGESIZE(page, &pw, &ph);
  const SIZE pageSize = clientSizeOf(r, mkSize(pw, ph));
  const WORD sizeMode = ql::load16(settings + VSB_SIZEMODE), posMode = ql::load16(settings + VSB_POSMODE);
  const bool main = r == ql::reader::shell().lpMainViewer;
  RECT wr;
  GetWindowRect(r->hwndFrame, &wr);
  SIZE frame = mkSize(wr.right - wr.left, wr.bottom - wr.top);
  // It stays -1 when no client height was asked for, and the menu fitting at the end is then
  // skipped.
  LONG wantedClient = -1;  // the client height asked for, when one is
  // The size-to-page setting wins over whatever size mode is given.
  if (ql::load16(settings + VSB_SIZETOPAGE) || sizeMode == kSizePage) {
    frame = VIEWERFRAMEFORCLIENT(r, pageSize);
    wantedClient = pageSize.cy;
  } else if (sizeMode == kSizeGiven) {
    SIZE c = mkSize(FMPXTTOCXT(static_cast<SHORT>(ql::load16(settings + VSB_WIDTH))),
           FMPYTTOCYT(static_cast<SHORT>(ql::load16(settings + VSB_HEIGHT))));
    frame = VIEWERFRAMEFORCLIENT(r, c);
    wantedClient = c.cy;
  } else if (sizeMode == kSizeDefault) {
    if (main) return TRUE;  // the main window keeps its size and place
    // A new frame has no size of its own yet: it takes its page's.
    if (frame.cx <= 0 || frame.cy <= 0) frame = VIEWERFRAMEFORCLIENT(r, pageSize);
  } else {
    return FALSE;
  }
  const RECT area = placeArea(r);
  const LONG aw = area.right - area.left, ah = area.bottom - area.top;
  POINT pos = mkPoint(wr.left, wr.top);
  // SetWindowPos takes a child's position relative to its parent's client area, but GetWindowRect
  // reports screen coordinates.
  if (r->wKind == kKindChild && GetParent(r->hwndFrame)) ScreenToClient(GetParent(r->hwndFrame), &pos);
  bool fitted = false;
  if (posMode == kPosGiven) {
    // The SHORT cast keeps the sign before the units are converted: a stored 0xFFF6 means -10, not
    // 65526.
    pos = mkPoint(FMPXTTOCXT(static_cast<SHORT>(ql::load16(settings + VSB_LEFT))),
                FMPYTTOCYT(static_cast<SHORT>(ql::load16(settings + VSB_TOP))));
    // A given position with a default size fills the rest of the area: at 100, 80 in an area of
    // 640 by 480 the frame becomes 540 by 400. A position beyond the area gives 0, not a negative
    // size.
    if (sizeMode == kSizeDefault) frame = mkSize(std::max<LONG>(0, aw - pos.x), std::max<LONG>(0, ah - pos.y));
  } else if (posMode == kPosCascade) {
    if (!main) {
      POINT& off = r->wKind == kKindChild ? g_cascadeChild : g_cascadeTop;
      const int step = cascadeStep(r);
      // Starts again at the corner once fewer than two steps are left either way. With a step of
      // 20 and a height of 480, offset 440 is still used and 460 goes back to 0.
      if (2 * step + off.x > aw || 2 * step + off.y > ah) off = mkPoint(0, 0);
      pos = mkPoint(area.left + off.x, area.top + off.y);
      off.x += step;
      off.y += step;
    }
    // The frame stays inside the area.
    if (pos.x + frame.cx > area.right) pos.x = std::max<LONG>(area.left, area.right - frame.cx);
    // A frame larger than the area is put at its top or left edge, so that it overruns at the
    // bottom or right and its caption stays reachable.
    if (pos.y + frame.cy > area.bottom) pos.y = std::max<LONG>(area.top, area.bottom - frame.cy);
  } else if (posMode == kPosFit) {
    // Only the size is limited; the position remains the window's present one.
    frame.cx = std::min<LONG>(frame.cx, aw);
    frame.cy = std::min<LONG>(frame.cy, ah);
    fitted = true;
  } else {
    return FALSE;
  }
  setGeometry(r, pos, frame, true, fitted);
  // This must follow setGeometry, as it measures the real window. A fitted frame is left out
  // because growing it could exceed the area just applied.
  if (wantedClient >= 0 && !fitted) fitClientHeight(r, wantedClient);
  VIEWERRECALCLAYOUT(r);
  return TRUE;
}

// Applies what was put off while the frame was iconic or locked. An iconic frame returns early
// with its flags untouched, so nothing pending is lost.
void VIEWERAPPLYGEOMETRY(VIEWERREC* r) {
  if (!r || !r->hwndFrame || IsIconic(r->hwndFrame)) return;
  // The client size goes first, so a pending frame size, if there is one as well, has the last
  // word.
  if (r->bPendFlags & VPF_CLIENTSIZE) {
    SIZE f = VIEWERFRAMEFORCLIENT(r, r->szPendClient);
    r->bPendFlags = static_cast<BYTE>(r->bPendFlags & ~VPF_CLIENTSIZE);
    SetWindowPos(r->hwndFrame, 0, 0, 0, f.cx, f.cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  }
  if (r->bPendFlags & (VPF_POSITION | VPF_SIZE)) {
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (!(r->bPendFlags & VPF_POSITION)) flags |= SWP_NOMOVE;
    if (!(r->bPendFlags & VPF_SIZE)) flags |= SWP_NOSIZE;
    // The flags are cleared before SetWindowPos because it sends size messages before it returns;
    // a nested call then finds nothing left to apply.
    r->bPendFlags = static_cast<BYTE>(r->bPendFlags & ~(VPF_POSITION | VPF_SIZE | VPF_FITTED));
    SetWindowPos(r->hwndFrame, 0, r->ptPendPos.x, r->ptPendPos.y, r->szPendSize.cx, r->szPendSize.cy, flags);
  }
  if (r->bPendFlags & VPF_FRAME) {
    r->bPendFlags = static_cast<BYTE>(r->bPendFlags & ~VPF_FRAME);
    SetWindowPos(r->hwndFrame, 0, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  }
  if (r->bLockFlags & VLF_LAYOUTPENDING) VIEWERRECALCLAYOUT(r);
}

// Changes the state at once or, if defer is set and the frame is locked or hidden, keeps it
// pending; a later deferred state replaces an earlier one.
void VIEWERSETSTATE(VIEWERREC* r, WORD state, BOOL defer) {
  if (!r || !r->hwndFrame || state == kStateKeep) return;
  if (defer && (locked(r) || !IsWindowVisible(r->hwndFrame))) {
    r->wPendState = state;
    r->bPendFlags |= VPF_STATE;
    return;
  }
  if (state == r->wState) return;
  const WORD old = r->wState;
  // Stored before ShowWindow, whose messages arrive during the call, so that their handlers
  // already see the new state.
  r->wState = state;
  if (IsWindowVisible(r->hwndFrame)) {
    static const int kShow[] = {SW_SHOWNORMAL, SW_SHOWMAXIMIZED, SW_SHOWMINIMIZED, SW_SHOWMINNOACTIVE};
    // Values above 3 are limited to the last entry, which minimises without activating.
    ShowWindow(r->hwndFrame, kShow[std::min<WORD>(state, 3)]);
  }
  // Must come after ShowWindow: VIEWERAPPLYGEOMETRY does nothing while the frame is still iconic.
  if (state == 0) VIEWERAPPLYGEOMETRY(r);
  if (r->vViewer != ql::reader::kNullRef) {
    // The script gets the new state first, then the old one.
    VALUE args[2] = {VALUEFROMINT(state), VALUEFROMINT(old)};
    VIEWERCALLSCRIPT(MAKELONG(0, kMsgStateChanged), 2, args, r->vViewer, r);
    PLERRRESET();
  }
  // The menu cut depends on wState, so the menu is rebuilt after the change.
  ql::reader::rebuildSystemMenu(r);
}

// Decides which scroll bars are needed, gives the client the room left but no more than the zoomed
// page, and places the bars against the client's edges.
void VIEWERRECALCLAYOUT(VIEWERREC* r) {
  if (!r || !r->hwndFrame || !r->hwndClient) return;
  // Laid out at once, shown or not: the client then has its size when the
  // frame appears.
  r->bLockFlags = static_cast<BYTE>(r->bLockFlags & ~VLF_LAYOUTPENDING);
  RECT area;
  GetClientRect(r->hwndFrame, &area);
  // The area is passed by address; everything below uses the rectangle as this call leaves it.
  ql::reader::layFrameBars(r, &area);
  const LONG aw = area.right - area.left, ah = area.bottom - area.top;
  const SIZE page = clientSizeOf(r, r->szPagePixels);
  const ql::reader::Shell& s = ql::reader::shell();
  const int bar = s.cxScrollBar > 0 ? s.cxScrollBar : GetSystemMetrics(SM_CXVSCROLL);
  const int barH = s.cyLine > 0 ? s.cyLine : GetSystemMetrics(SM_CYHSCROLL);
  bool needH = false, needV = false;
  if (r->fScrollBars && page.cx > 0 && page.cy > 0) {
    needH = aw < page.cx && ah > barH;
    needV = (ah - (needH ? barH - 1 : 0)) < page.cy && aw > bar;
    // A vertical bar takes width and may make the horizontal one necessary. With an area of 300 by
    // 200, a page of 300 by 400 and bars of 17, needV comes first; then 284 is less than 300, so
    // needH follows.
    if (needV && !needH) needH = aw - (bar - 1) < page.cx && ah > barH;
  }
  // Each bar overlaps the client's edge by one pixel, so it costs its thickness less one: 300 less
  // 16 leaves 284, and the bar placed at 283 ends exactly at 300.
  LONG cw = aw - (needV ? bar - 1 : 0), ch = ah - (needH ? barH - 1 : 0);
  if (page.cx > 0) cw = std::min<LONG>(cw, page.cx);
  if (page.cy > 0) ch = std::min<LONG>(ch, page.cy);
  // With no page size, or no room left, the client takes the free space; a negative result becomes
  // 0 when the window is moved.
  if (cw <= 0 || page.cx <= 0) cw = aw - (needV ? bar - 1 : 0);
  if (ch <= 0 || page.cy <= 0) ch = ah - (needH ? barH - 1 : 0);
  LONG x = area.left, y = area.top;
  DWORD center = 0;
  if (r->vViewer != ql::reader::kNullRef) {
    ql::reader::Shell& sh = ql::reader::shell();
    BYTE quiet = sh.fErrQuiet;
    sh.fErrQuiet = 1;
    VLCDBGETVALUE(&center, r->vViewer, GOPROP_CENTERCLIENT, 0, 0);
    sh.fErrQuiet = quiet;
  }
  if (center) {
    // Half the space left over goes before the client: an area 400 wide with a page of 300 and no
    // bar starts it at 50.
    x = area.left + std::max<LONG>(0, (aw - (needV ? bar - 1 : 0) - cw) / 2);
    y = area.top + std::max<LONG>(0, (ah - (needH ? barH - 1 : 0) - ch) / 2);
  }
  if (r->hwndVScroll) {
    // One pixel beyond the client at both ends lets the bar's border lie over the client's edge
    // lines.
    if (needV) MoveWindow(r->hwndVScroll, x + cw - 1, y - 1, bar, ch + 2, TRUE);
    ShowWindow(r->hwndVScroll, needV ? SW_SHOWNOACTIVATE : SW_HIDE);
  }
  if (r->hwndHScroll) {
    if (needH) MoveWindow(r->hwndHScroll, x - 1, y + ch - 1, cw + 2, barH, TRUE);
    ShowWindow(r->hwndHScroll, needH ? SW_SHOWNOACTIVATE : SW_HIDE);
  }
  MoveWindow(r->hwndClient, x, y, std::max<LONG>(0, cw), std::max<LONG>(0, ch), TRUE);
}

// Builds the title from the shell's prefix and the given text. For null or empty text the main
// viewer adds its name, and other viewers show the prefix alone.
void VIEWERSETCAPTION(VIEWERREC* r, LPCSTR text) {
  if (!r || !r->hwndFrame) return;
  constexpr size_t kMostCaption = 78;
  const ql::reader::Shell& s = ql::reader::shell();
  std::string caption = s.captionPrefix;
  const std::string given = text ? text : "";
  if (!given.empty()) {
    // Text that would make the caption longer than 78 characters is left out whole, not cut short.
    if (caption.size() + given.size() <= kMostCaption) caption += given;
  } else if (r == s.lpMainViewer && r->szName[0]) {
    char sep[16] = " - ";
    APPLOADSTRING(5085, sep, sizeof sep);
    std::string withName = caption + sep + r->szName;
    if (withName.size() <= kMostCaption) caption = withName;
  }
  SetWindowText(r->hwndFrame, caption.c_str());
}

}  // extern "C"
