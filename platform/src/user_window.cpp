// Window classes, windows, the window tree and z-order, window words and
// properties, geometry and the default window procedure.
#include <algorithm>
#include <cstring>

#include "platform/cp1252.h"
#include "platform/kernel.h"
#include "user_gdi.h"
#include "user_ctl.h"
#include "user_internal.h"
#include "user_menu.h"
#include "user_movesize.h"

namespace ql::platform::user {

// ---- Rectangles ------------------------------------------------------------------
RECT makeRect(int l, int t, int r, int b) {
  // Coordinates are 16-bit, so values outside -32768..32767 wrap: a left edge of 40000 is stored
  // as -25536. Callers do their sums in int and narrow only here.
  RECT x;
  x.left = static_cast<int16_t>(l);
  x.top = static_cast<int16_t>(t);
  x.right = static_cast<int16_t>(r);
  x.bottom = static_cast<int16_t>(b);
  return x;
}
// Right and bottom are exclusive, so equal edges mean no area. An inverted rectangle counts as
// empty too.
bool rectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
RECT rectIntersect(const RECT& a, const RECT& b) {
  // Rectangles that do not meet produce an inverted result here: spans 0..10 and 20..30 give left
  // 20, right 10. The next step turns that into all zeros, so callers get one uniform empty value.
  RECT r = makeRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom));
  if (rectEmpty(r)) r = makeRect(0, 0, 0, 0);
  return r;
}

// Replaces each rectangle by what is left of it outside `cut`, at most four pieces. The bands
// above and below take the full width and the side pieces only the height of the overlap, so the
// pieces do not overlap. {0,0,10,10} minus {3,4,6,7} leaves {0,0,10,4}, {0,7,10,10}, {0,4,3,7} and
// {6,4,10,7}, an area of 91.
void RectList::subtract(const RECT& cut) {
  if (rectEmpty(cut)) return;
  std::vector<RECT> out;
  for (const RECT& r : rects) {
    RECT i = rectIntersect(r, cut);
    if (rectEmpty(i)) {
      out.push_back(r);
      continue;
    }
    if (r.top < i.top) out.push_back(makeRect(r.left, r.top, r.right, i.top));
    if (i.bottom < r.bottom) out.push_back(makeRect(r.left, i.bottom, r.right, r.bottom));
    if (r.left < i.left) out.push_back(makeRect(r.left, i.top, i.left, i.bottom));
    if (i.right < r.right) out.push_back(makeRect(i.right, i.top, r.right, i.bottom));
  }
  rects.swap(out);
}

// Adds only the part of `r` that the list does not cover yet, by cutting the existing rectangles
// out of it. That keeps the entries free of overlap, and a rectangle that is already covered adds
// nothing.
void RectList::add(const RECT& r) {
  if (rectEmpty(r)) return;
  RectList piece;
  piece.rects.push_back(r);
  for (const RECT& have : rects) piece.subtract(have);
  for (const RECT& p : piece.rects) rects.push_back(p);
  // Keep the list short: past a few dozen pieces, the bounds will do.
  if (rects.size() > 64) {
    // The bounds are taken before the list is overwritten. After this collapse the list may cover
    // area that nobody added, so it is an upper estimate of the region and not an exact one.
    RECT b = bounds();
    rects.assign(1, b);
  }
}

void RectList::clipTo(const RECT& c) {
  std::vector<RECT> out;
  for (const RECT& r : rects) {
    // Pieces wholly outside `c` are dropped, so the list holds no empty entries after clipping.
    RECT i = rectIntersect(r, c);
    if (!rectEmpty(i)) out.push_back(i);
  }
  rects.swap(out);
}

void RectList::offset(int dx, int dy) {
  for (RECT& r : rects) r = makeRect(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
}

RECT RectList::bounds() const {
  // The loop below starts from the first rectangle rather than from zero. Starting at zero would
  // stretch the bounds of a far-off region to the origin, so the empty list needs its own answer.
  if (rects.empty()) return makeRect(0, 0, 0, 0);
  RECT b = rects[0];
  for (const RECT& r : rects) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

// ---- State ---------------------------------------------------------------------------
State& state() {
  static State* s = new State;   // lives as long as the process
  return *s;
}

// Turns a handle into the window object, or null for 0 and for handles no longer in the table.
// Window procedures can destroy windows while a message is being handled, which is why so many
// methods call this again after sendMsg instead of reusing their old pointer.
Window* win(HWND hwnd) {
  if (!hwnd) return nullptr;
  State& s = state();
  if (hwnd == s.desktop && s.desktop) return s.windows[hwnd].get();
  auto it = s.windows.find(hwnd);
  return it == s.windows.end() ? nullptr : it->second.get();
}

namespace {
LRESULT desktopProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ERASEBKGND) {
    // Through the paint DC, so that only the part being repaired is filled:
    // filling the whole screen would wipe windows that are not repainted.
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH b = CreateSolidBrush(sysColor(COLOR_BACKGROUND));
    FillRect(static_cast<HDC>(wParam), &r, b);
    DeleteObject(b);
    // Nonzero reports that the background has been erased.
    return 1;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Hands out the next free handle in steps of two, and wraps to 0x0200 before reaching 0xFFF0. The
// counter keeps moving forward, so a freed handle is normally not reused until the counter has
// gone round. The desktop's 0x0100 lies below the wrapped range. Returns 0 when no free handle
// turns up.
HWND allocHandle() {
  State& s = state();
  for (int tries = 0; tries < 0x10000; ++tries) {
    HWND h = s.nextHandle;
    s.nextHandle = static_cast<HWND>(s.nextHandle + 2);
    if (s.nextHandle < 0x0200 || s.nextHandle >= 0xFFF0) s.nextHandle = 0x0200;
    if (!s.windows.count(h)) return h;
  }
  return 0;
}

// Finds a class by name, ignoring case, or by atom when the pointer holds a small integer instead
// of an address. A class of the same instance, or one with CS_GLOBALCLASS, wins at once. Failing
// that, the first match from another instance is used.
WndClass* findClass(LPCSTR name, HINSTANCE inst) {
  if (!name) return nullptr;
  ensureSystemClasses();
  WndClass* any = nullptr;
  for (auto& c : state().classes) {
    bool match = IS_INTRESOURCE(name) ? c->atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name))
                                      : ql::platform::cp1252::equalNoCase(c->name, name);
    if (!match) continue;
    if (c->wc.hInstance == inst || (c->wc.style & CS_GLOBALCLASS)) return c.get();
    if (!any) any = c.get();
  }
  return any;
}
}  // namespace

void addSystemClass(const WNDCLASS& wc, ATOM atom) {
  auto c = std::make_unique<WndClass>();
  // The name is copied into the class, and the caller's pointer is cleared below so that nothing
  // can rely on it after the call.
  c->name = wc.lpszClassName;
  c->wc = wc;
  c->wc.lpszClassName = nullptr;
  c->system = true;
  // Passing 0 takes the next number from the same counter that RegisterClass uses. A fixed atom
  // leaves that counter alone.
  c->atom = atom ? atom : state().nextClassAtom++;
  state().classes.push_back(std::move(c));
}

// Returns the root of the window tree and builds it on first use. It is put together by hand,
// without CreateWindowEx, because that method itself needs a desktop to hang windows on. No
// creation messages are sent.
Window* desktop() {
  State& s = state();
  if (!s.desktop) {
    auto cls = std::make_unique<WndClass>();
    cls->name = "#32769";
    cls->atom = 32769;
    cls->wc.lpfnWndProc = desktopProc;
    cls->wc.lpszClassName = nullptr;
    cls->system = true;
    auto w = std::make_unique<Window>();
    w->hwnd = 0x0100;
    w->cls = cls.get();
    w->proc = desktopProc;
    w->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    ql::platform::gdi::Surface& scr = screen();
    // The size is read from the screen once, when the desktop is built. The client area equals the
    // whole window, since the desktop has no frame.
    w->rc = makeRect(0, 0, scr.width, scr.height);
    w->client = w->rc;
    w->created = true;
    s.desktop = w->hwnd;
    // Moving the unique_ptr does not move the object it owns, so the pointer already stored in
    // w->cls stays valid.
    s.classes.push_back(std::move(cls));
    s.windows[w->hwnd] = std::move(w);
  }
  return s.windows[s.desktop].get();
}
HWND desktopHwnd() { return desktop()->hwnd; }

// Screen position of the client area's top-left corner. `rc` is relative to the parent's client
// area and `client` is relative to the window's own corner, so both are summed up the parent
// chain. A top-level window at x 100 with its client at 4, holding a child at x 10 whose client
// starts at 1, gives 100 + 4 + 10 + 1 = 115 for the child.
POINT clientOrigin(const Window* w) {
  POINT p{0, 0};
  int x = 0, y = 0;
  while (w && w->hwnd != state().desktop) {
    x += w->rc.left + w->client.left;
    y += w->rc.top + w->client.top;
    w = win(w->parent);
  }
  p.x = static_cast<int16_t>(x);
  p.y = static_cast<int16_t>(y);
  return p;
}

// A window's `rc` is measured from its parent's client origin, so that origin is added to all four
// edges. The desktop is the root and its `rc` is already in screen coordinates.
RECT windowRectScreen(const Window* w) {
  if (!w) return makeRect(0, 0, 0, 0);
  if (w->hwnd == state().desktop) return w->rc;
  POINT o = clientOrigin(win(w->parent));
  return makeRect(o.x + w->rc.left, o.y + w->rc.top, o.x + w->rc.right, o.y + w->rc.bottom);
}

RECT clientRectScreen(const Window* w) {
  if (!w) return makeRect(0, 0, 0, 0);
  POINT o = clientOrigin(w);
  return makeRect(o.x, o.y, o.x + (w->client.right - w->client.left), o.y + (w->client.bottom - w->client.top));
}

// WS_VISIBLE has to be set on the window and on its whole parent chain. A chain that breaks off
// before it reaches the desktop counts as not shown.
bool shownOnScreen(const Window* w) {
  while (w) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (w->hwnd == state().desktop) return true;
    w = win(w->parent);
  }
  return false;
}

// Cuts the window or its client area down to the screen and to the client areas of its ancestors.
// The answer is one rectangle and takes no account of siblings lying on top. `w` must not be null.
RECT visibleRect(const Window* w, bool client) {
  ql::platform::gdi::Surface& scr = screen();
  RECT r = client ? clientRectScreen(w) : windowRectScreen(w);
  r = rectIntersect(r, makeRect(0, 0, scr.width, scr.height));
  for (const Window* p = win(w->parent); p && p->hwnd != state().desktop; p = win(p->parent))
    r = rectIntersect(r, clientRectScreen(p));
  return r;
}

namespace {
// Lists a window before its children, and the children from back to front, so that drawing in this
// order lets later windows cover earlier ones. Children are stored top first, hence the reverse
// walk. With desktop children {A, B} and C inside A, the result is desktop, B, A, C.
void addPaintOrder(const Window* w, std::vector<HWND>& out) {
  out.push_back(w->hwnd);
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
    if (Window* c = win(*it)) addPaintOrder(c, out);
}
}  // namespace

std::vector<HWND> paintOrder() {
  std::vector<HWND> out;
  addPaintOrder(desktop(), out);
  return out;
}

bool isDescendantOrSelf(HWND ancestor, HWND hwnd) {
  // The walk follows parents and not owners, so a popup owned by a window is not its descendant.
  // An unknown `hwnd` gives false.
  for (Window* w = win(hwnd); w; w = win(w->parent)) {
    if (w->hwnd == ancestor) return true;
    if (w->hwnd == state().desktop) break;
  }
  return false;
}

// ---- Non-client geometry ----------------------------------------------------------------
namespace {
// The border a window's style calls for: its thickness on each axis and its kind. At most one of
// `thick`, `dlg` and `border` is set, while `caption` is independent of them.
struct Frame {
  int bx = 0, by = 0;
  bool caption = false, thick = false, dlg = false, border = false;
};
Frame frameOf(const Window* w) {
  Frame f;
  DWORD st = w->style;
  // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, so a plain nonzero test would also
  // accept a window that has only one of them.
  f.caption = (st & WS_CAPTION) == WS_CAPTION;
  if (st & WS_THICKFRAME) {
    // The sizing frame is tested first and so wins over the dialog frame and the thin border when
    // a style asks for several.
    f.thick = true;
    f.bx = metric(SM_CXFRAME);
    f.by = metric(SM_CYFRAME);
  } else if ((st & WS_CAPTION) == WS_DLGFRAME || (w->exStyle & WS_EX_DLGMODALFRAME)) {
    f.dlg = true;
    f.bx = metric(SM_CXDLGFRAME);
    f.by = metric(SM_CYDLGFRAME);
  } else if (st & WS_BORDER) {
    // A captioned window without a sizing or modal frame arrives here as well, because WS_CAPTION
    // includes WS_BORDER.
    f.border = true;
    f.bx = metric(SM_CXBORDER);
    f.by = metric(SM_CYBORDER);
  }
  return f;
}
}  // namespace

// Works out the client area that a window of the given size leaves, relative to the window's own
// corner. With a frame of 4 and a caption metric of 20, a 200 wide window without a menu or scroll
// bars gets left 4, top 4 + 19 = 23 and right 196. A minimized window has no frame here: all of it
// is client area.
RECT defaultClientInWindow(const Window* w, int width, int height) {
  if (w->style & WS_MINIMIZE) return makeRect(0, 0, width, height);
  Frame f = frameOf(w);
  int l = f.bx, t = f.by, r = width - f.bx, b = height - f.by;
  // Hit testing and frame painting use the same caption height, metric minus one. The three have
  // to change together, or clicks would miss what is drawn.
  if (f.caption) t += metric(SM_CYCAPTION) - 1;
  t += menuBarHeight(w, r - l);
  if (w->style & WS_VSCROLL) r -= metric(SM_CXVSCROLL);
  if (w->style & WS_HSCROLL) b -= metric(SM_CYHSCROLL);
  // A window smaller than its own frame gets an empty client area instead of an inverted one.
  if (r < l) r = l;
  if (b < t) b = t;
  return makeRect(l, t, r, b);
}

// Names the part of the window under a screen point. The tests go from the outside in, and the
// later ones depend on the earlier ones having ruled out the client area and the frame.
int defaultHitTest(const Window* w, POINT pt) {
  RECT wr = windowRectScreen(w);
  if (!PtInRect(&wr, pt)) return HTNOWHERE;
  // This has to come before the client test. The default client area of a minimized window fills
  // the whole window, so the answer would otherwise be HTCLIENT and the icon could not be handled
  // by its caption.
  if (w->style & WS_MINIMIZE) return HTCAPTION;
  RECT cr = clientRectScreen(w);
  if (PtInRect(&cr, pt)) return HTCLIENT;
  Frame f = frameOf(w);
  int x = pt.x, y = pt.y;
  if (f.thick) {
    // Corners reach along the edges by the height of a caption, much further than the frame is
    // thick, so that they are easy to hit. With a frame of 4 and a corner of 20, a point 10 from
    // the left and 2 from the top is HTTOPLEFT rather than HTTOP.
    int corner = metric(SM_CYCAPTION);
    bool left = x < wr.left + f.bx, right = x >= wr.right - f.bx;
    bool top = y < wr.top + f.by, bottom = y >= wr.bottom - f.by;
    if (left || right || top || bottom) {
      bool nearTop = y < wr.top + corner, nearBottom = y >= wr.bottom - corner;
      bool nearLeft = x < wr.left + corner, nearRight = x >= wr.right - corner;
      // Corners are tested before plain edges, because a point in a corner also lies on an edge.
      if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
      if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
      if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
      if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
      if (left) return HTLEFT;
      if (right) return HTRIGHT;
      if (top) return HTTOP;
      return HTBOTTOM;
    }
  } else if (f.bx || f.by) {
    if (x < wr.left + f.bx || x >= wr.right - f.bx || y < wr.top + f.by || y >= wr.bottom - f.by)
      return HTBORDER;
  }
  int inL = wr.left + f.bx, inR = wr.right - f.bx, inT = wr.top + f.by;
  if (f.caption && y < inT + metric(SM_CYCAPTION) - 1) {
    int box = metric(SM_CXSIZE);
    if ((w->style & WS_SYSMENU) && x < inL + box) return HTSYSMENU;
    // `right` is the edge from which the next box is measured. The maximize box is outermost and
    // the minimize box moves up to the edge if there is none, matching the order in which
    // defaultNcPaint draws them.
    int right = inR;
    if (w->style & WS_MAXIMIZEBOX) {
      if (x >= right - box) return HTMAXBUTTON;
      right -= box;
    }
    if ((w->style & WS_MINIMIZEBOX) && x >= right - box) return HTMINBUTTON;
    return HTCAPTION;
  }
  RECT bar = menuBarRect(w);
  if (PtInRect(&bar, pt)) return HTMENU;
  // Points on the frame have already returned, so whatever lies beyond the client's right or
  // bottom edge, but level with it, is the scroll bar.
  bool inV = (w->style & WS_VSCROLL) && x >= cr.right && y >= cr.top && y < cr.bottom;
  bool inH = (w->style & WS_HSCROLL) && y >= cr.bottom && x >= cr.left && x < cr.right;
  if (inV) return HTVSCROLL;
  if (inH) return HTHSCROLL;
  // The square where the two bars meet belongs to neither of them. It acts as a size grip only on
  // windows with a sizing frame.
  if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL) && x >= cr.right && y >= cr.bottom)
    return (w->style & WS_THICKFRAME) ? HTSIZE : HTNOWHERE;
  return HTNOWHERE;
}

// Draws the frame, caption, menu bar and scroll bars straight onto the screen surface. Fills come
// first and lines go over them, so the order of the calls matters. `clip` keeps the drawing inside
// the screen and the ancestors' client areas.
void defaultNcPaint(Window* w) {
  if (!shownOnScreen(w)) return;
  RECT wr = windowRectScreen(w);
  RECT clip = visibleRect(w, false);
  if (rectEmpty(clip)) return;
  Frame f = frameOf(w);
  bool active = w->ncActive;
  COLORREF frameLine = sysColor(COLOR_WINDOWFRAME);
  RECT cr = clientRectScreen(w);
  if (w->style & WS_MINIMIZE) {
    // A minimized window gets a plain filled rectangle, with no frame and no caption.
    fillScreenRect(wr, sysColor(COLOR_APPWORKSPACE), clip);
    noteDrawn(w->hwnd, clip);
    return;
  }
  // Draws a hollow frame of thickness `t` just inside `outer`, as four bars that overlap at the
  // corners.
  auto frameRing = [&](RECT outer, int t, COLORREF c) {
    fillScreenRect(makeRect(outer.left, outer.top, outer.right, outer.top + t), c, clip);
    fillScreenRect(makeRect(outer.left, outer.bottom - t, outer.right, outer.bottom), c, clip);
    fillScreenRect(makeRect(outer.left, outer.top, outer.left + t, outer.bottom), c, clip);
    fillScreenRect(makeRect(outer.right - t, outer.top, outer.right, outer.bottom), c, clip);
  };
  if (f.thick) {
    frameRing(wr, f.bx, sysColor(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER));
    frameRing(wr, 1, frameLine);
    RECT inner = wr;
    // Shrinking by the thickness minus one puts the second line on the innermost row of the frame.
    // With a frame of 4 the rectangle moves in by 3, and a line one pixel wide fills the last
    // frame pixel.
    InflateRect(&inner, -(f.bx - 1), -(f.by - 1));
    frameRing(inner, 1, frameLine);
  } else if (f.dlg) {
    frameRing(wr, f.bx, sysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    frameRing(wr, 1, frameLine);
  } else if (f.border) {
    frameRing(wr, 1, frameLine);
  }
  if (f.caption) {
    int top = wr.top + f.by, h = metric(SM_CYCAPTION) - 1;
    RECT band = makeRect(wr.left + f.bx, top, wr.right - f.bx, top + h);
    fillScreenRect(band, sysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION), clip);
    // The bottom row of the band is a separating line. The boxes and the text therefore end at
    // band.bottom - 1.
    fillScreenRect(makeRect(band.left, band.bottom - 1, band.right, band.bottom), frameLine, clip);
    int box = metric(SM_CXSIZE);
    RECT textArea = makeRect(band.left, band.top, band.right, band.bottom - 1);
    if (w->style & WS_SYSMENU) {
      RECT b = makeRect(band.left, band.top, band.left + box, band.bottom - 1);
      fillScreenRect(b, sysColor(COLOR_BTNFACE), clip);
      fillScreenRect(makeRect(b.right - 1, b.top, b.right, b.bottom), frameLine, clip);
      // The system box shows a light bar three rows high, centred on `my`, with one dark row right
      // below it.
      int my = (b.top + b.bottom) / 2;
      fillScreenRect(makeRect(b.left + 3, my - 1, b.right - 4, my + 2), sysColor(COLOR_WINDOW), clip);
      fillScreenRect(makeRect(b.left + 3, my + 2, b.right - 4, my + 3), sysColor(COLOR_BTNTEXT), clip);
      textArea.left = b.right;
    }
    int right = band.right;
    // Draws one caption button at the current right edge and then moves that edge left by one box.
    // The order of the calls thus decides the placement, and what remains at the end is the room
    // for the title.
    auto arrowBox = [&](bool up, bool down) {
      RECT b = makeRect(right - box, band.top, right, band.bottom - 1);
      fillScreenRect(b, sysColor(COLOR_BTNFACE), clip);
      fillScreenRect(makeRect(b.left, b.top, b.left + 1, b.bottom), frameLine, clip);
      int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
      // Each arrow is four rows of a triangle. The up arrow widens 1, 3, 5, 7 pixels and the down
      // arrow narrows 7, 5, 3, 1. When both are drawn the down arrow starts below the centre, at
      // cy + 1. Alone it moves up by 3 so that it sits in the middle.
      for (int i = 0; i < 4; ++i) {
        if (up) fillScreenRect(makeRect(cx - i, cy - 3 + i, cx + i + 1, cy - 2 + i), sysColor(COLOR_BTNTEXT), clip);
        if (down) fillScreenRect(makeRect(cx - 3 + i, cy + 1 + i - (up ? 0 : 3), cx + 4 - i, cy + 2 + i - (up ? 0 : 3)),
                                 sysColor(COLOR_BTNTEXT), clip);
      }
      right -= box;
    };
    // A maximized window shows both arrows, because its button now restores.
    if (w->style & WS_MAXIMIZEBOX) arrowBox(true, (w->style & WS_MAXIMIZE) != 0);
    if (w->style & WS_MINIMIZEBOX) arrowBox(false, true);
    textArea.right = static_cast<int16_t>(right);
    if (!w->text.empty()) {
      // The DC has its origin at the window's corner, so the text rectangle is shifted from screen
      // to window coordinates before drawing.
      POINT origin{wr.left, wr.top};
      HDC dc = gdi::CreateSurfaceDC(&screen(), origin, clip);
      if (dc) {
        RECT t = textArea;
        OffsetRect(&t, -wr.left, -wr.top);
        SetTextColor(dc, sysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        SetBkMode(dc, QL_TRANSPARENT);
        DrawText(dc, w->text.c_str(), static_cast<int>(w->text.size()), &t,
                 QL_DT_CENTER | QL_DT_VCENTER | QL_DT_SINGLELINE | QL_DT_NOPREFIX);
        gdi::ReleaseSurfaceDC(dc);
      }
    }
  }
  if (barOf(w)) menuBarPaint(w, menuBarRect(w), clip);
  if (w->style & (WS_VSCROLL | WS_HSCROLL)) paintWindowScrollBars(w->hwnd, w->style, cr, clip);
  // Everything outside the client area that was drawn.
  RectList drawn;
  // The rectangle list serves to cut the client area out of the clip, which leaves up to four
  // strips to report.
  drawn.add(clip);
  drawn.subtract(cr);
  for (const RECT& r : drawn.rects) noteDrawn(w->hwnd, r);
}

// Asks the window through WM_NCCALCSIZE how much of `rc` is client area. Question and answer are
// in the parent's coordinates, while `client` is kept relative to the window's corner: `rc`
// {100,50,300,200} with the answer {104,73,296,196} is stored as {4,23,196,146}. The message can
// run arbitrary window code, so callers should look the window up again.
void recalcClient(Window* w) {
  NCCALCSIZE_PARAMS p{};
  p.rgrc[0] = w->rc;
  sendPtr(w->hwnd, WM_NCCALCSIZE, TRUE, &p);
  RECT c = p.rgrc[0];
  // The reply is limited to the window itself. An empty reply becomes a zero-sized client area at
  // the window's corner.
  c = rectIntersect(c, w->rc);
  if (rectEmpty(c)) c = makeRect(w->rc.left, w->rc.top, w->rc.left, w->rc.top);
  w->client = makeRect(c.left - w->rc.left, c.top - w->rc.top, c.right - w->rc.left, c.bottom - w->rc.top);
}

}  // namespace ql::platform::user

using namespace ql::platform::user;
using ql::platform::user::makeRect;

namespace {
// Keeps the low 16 bits without sign extension: -5 becomes 0xFFFB. A negative value thus cannot
// spill into the other half of a packed LONG.
LONG lo16(int v) { return static_cast<WORD>(static_cast<int16_t>(v)); }
LPARAM packPoint(int x, int y) { return static_cast<LPARAM>(MAKELONG(lo16(x), lo16(y))); }

// Puts a window into its parent's child list, which runs from top to bottom of the z-order. Any
// old entry is removed first, so this serves for moving as well as inserting, and positions are
// counted without the window itself. Under the desktop, topmost windows stay together at the
// front.
void insertSibling(Window* parent, HWND hwnd, HWND after, bool topmost) {
  auto& v = parent->children;
  v.erase(std::remove(v.begin(), v.end(), hwnd), v.end());
  bool top = parent->hwnd == state().desktop;
  // Index just behind the leading run of topmost windows. For parents other than the desktop it is
  // 0, because the topmost style does not order child windows.
  auto firstNonTop = [&]() {
    size_t i = 0;
    while (top && i < v.size() && win(v[i]) && (win(v[i])->exStyle & WS_EX_TOPMOST)) ++i;
    return i;
  };
  size_t pos;
  if (after == HWND_TOP || after == HWND_TOPMOST) {
    pos = topmost ? 0 : firstNonTop();
  } else if (after == HWND_BOTTOM) {
    pos = v.size();
    // The bottom for a topmost window is the end of the topmost group, still above the ordinary
    // windows.
    if (topmost) pos = firstNonTop();
  } else if (after == HWND_NOTOPMOST) {
    pos = firstNonTop();
  } else {
    auto it = std::find(v.begin(), v.end(), after);
    // The window goes directly behind `after`. If that is not a sibling, it goes to the front.
    pos = it == v.end() ? 0 : static_cast<size_t>(it - v.begin()) + 1;
    if (top) {
      // The position is pulled back to the right side of the group border. With topmost T1, T2 and
      // ordinary A, B, placing an ordinary window after T1 gives position 1, which is raised to 2.
      size_t ft = firstNonTop();
      if (topmost && pos > ft) pos = ft;
      if (!topmost && pos < ft) pos = ft;
    }
  }
  v.insert(v.begin() + static_cast<long>(std::min(pos, v.size())), hwnd);
}

// Sends the first WM_SIZE and WM_MOVE of a newly created window. WM_SIZE carries the client size,
// and WM_MOVE the client corner in the parent's coordinates.
void sendSizeMove(Window* w) {
  HWND h = w->hwnd;
  int cw = w->client.right - w->client.left, ch = w->client.bottom - w->client.top;
  WPARAM kind = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
  sendMsg(h, WM_SIZE, kind, packPoint(cw, ch));
  // The WM_SIZE handler may have destroyed the window, so it is looked up again before its
  // position is read.
  if ((w = win(h))) sendMsg(h, WM_MOVE, 0, packPoint(w->rc.left + w->client.left, w->rc.top + w->client.top));
}

// Tells the ancestors that a child was created or is going away. The notice climbs for as long as
// the window just told is itself a child and does not opt out with WS_EX_NOPARENTNOTIFY. The
// desktop is not told.
void parentNotify(Window* w, UINT event) {
  if (!(w->style & WS_CHILD) || (w->exStyle & WS_EX_NOPARENTNOTIFY)) return;
  // Handle and id are copied up front, so the loop does not depend on `w` after the first handler
  // has run.
  HWND child = w->hwnd;
  WORD id = w->id;
  for (Window* p = win(w->parent); p && p->hwnd != state().desktop; p = win(p->parent)) {
    HWND ph = p->hwnd;
    sendMsg(ph, WM_PARENTNOTIFY, static_cast<WPARAM>(event), static_cast<LPARAM>(MAKELONG(child, id)));
    p = win(ph);
    if (!p || !(p->style & WS_CHILD) || (p->exStyle & WS_EX_NOPARENTNOTIFY)) break;
  }
}

// Number of overlapped windows placed by default so far. CreateWindowEx uses it modulo 8 for the
// staggered positions.
int g_cascade = 0;

// Takes a window out of its parent's list and out of the handle table, so that win() no longer
// finds it. The object itself moves to the graveyard, because callers further up the stack may
// still hold a pointer to it.
void freeWindow(HWND hwnd) {
  State& s = state();
  auto it = s.windows.find(hwnd);
  if (it == s.windows.end()) return;
  Window* w = it->second.get();
  if (Window* p = win(w->parent)) {
    auto& v = p->children;
    v.erase(std::remove(v.begin(), v.end(), hwnd), v.end());
  }
  menusOfWindowGone(w);
  windowGone(hwnd);
  // Ownership has to move before the table entry is erased, since erasing an entry that still owns
  // the window would delete it on the spot.
  s.graveyard.push_back(std::move(it->second));
  s.windows.erase(it);
}
}  // namespace

// Climbs from a child window to the window that sits directly on the desktop. A popup or
// overlapped window is its own answer, and an unknown handle gives 0.
HWND ql::platform::user::topLevelOf(HWND hwnd) {
  Window* w = win(hwnd);
  while (w && (w->style & WS_CHILD) && win(w->parent) && w->parent != state().desktop) w = win(w->parent);
  return w ? w->hwnd : 0;
}

extern "C" {

// ---- Rectangles -----------------------------------------------------------------------
void SetRect(RECT* r, int left, int top, int right, int bottom) {
  if (r) *r = makeRect(left, top, right, bottom);
}
void SetRectEmpty(RECT* r) {
  if (r) *r = makeRect(0, 0, 0, 0);
}
void CopyRect(RECT* dst, const RECT* src) {
  if (dst && src) *dst = *src;
}
BOOL IsRectEmpty(const RECT* r) { return !r || rectEmpty(*r); }
BOOL PtInRect(const RECT* r, POINT pt) {
  // Left and top are inside, right and bottom are outside. Two rectangles that share an edge
  // therefore do not both claim a point on it.
  return r && pt.x >= r->left && pt.x < r->right && pt.y >= r->top && pt.y < r->bottom;
}
void OffsetRect(RECT* r, int dx, int dy) {
  if (r) *r = makeRect(r->left + dx, r->top + dy, r->right + dx, r->bottom + dy);
}
void InflateRect(RECT* r, int dx, int dy) {
  // Negative amounts shrink the rectangle. Each amount applies to both sides, so dx of 3 makes it
  // 6 wider.
  if (r) *r = makeRect(r->left - dx, r->top - dy, r->right + dx, r->bottom + dy);
}
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  *out = rectIntersect(*a, *b);
  return !rectEmpty(*out);
}
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  // An empty rectangle is left out of the union. Otherwise an all-zero one would stretch the
  // result to the origin.
  if (rectEmpty(*a)) *out = rectEmpty(*b) ? makeRect(0, 0, 0, 0) : *b;
  else if (rectEmpty(*b)) *out = *a;
  else *out = makeRect(std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                       std::max(a->bottom, b->bottom));
  return !rectEmpty(*out);
}
BOOL SubtractRect(RECT* out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  // The difference can be returned only when it is a single rectangle. {0,0,10,10} minus
  // {0,0,10,4} gives {0,4,10,10}. Taking {0,0,5,5} away leaves an L of two pieces, and then `a` is
  // returned unchanged.
  RectList l;
  l.rects.push_back(*a);
  l.subtract(*b);
  if (l.rects.size() == 1) *out = l.rects[0];
  else if (l.rects.empty()) *out = makeRect(0, 0, 0, 0);
  else *out = *a;
  return !rectEmpty(*out);
}
BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

// ---- Classes ---------------------------------------------------------------------------
ATOM RegisterClass(const WNDCLASS* wc) {
  ensureSystemClasses();
  // The name has to be a real string. An atom in its place is refused, because it gives no name to
  // store.
  if (!wc || !wc->lpfnWndProc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName)) return 0;
  if (!*wc->lpszClassName) return 0;
  if (wc->cbClsExtra < 0 || wc->cbWndExtra < 0 || wc->cbClsExtra > 0x4000 || wc->cbWndExtra > 0x4000) return 0;
  // Different instances may register the same name, but one instance may not do so twice, and the
  // name of a system class is closed to everyone.
  for (auto& c : state().classes)
    if (ql::platform::cp1252::equalNoCase(c->name, wc->lpszClassName) && (c->wc.hInstance == wc->hInstance || c->system))
      return 0;
  auto c = std::make_unique<WndClass>();
  c->name = wc->lpszClassName;
  c->wc = *wc;
  // A menu given by name is copied, so the caller's string need not outlive the call. A menu given
  // by number stays in the structure as it is.
  if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) {
    c->menuName = wc->lpszMenuName;
    c->wc.lpszMenuName = nullptr;
  }
  c->wc.lpszClassName = nullptr;   // the copy in `name` is the one used
  c->extra.assign(static_cast<size_t>(wc->cbClsExtra), 0);
  State& s = state();
  c->atom = s.nextClassAtom++;
  // The atom is read before the class is moved into the list, since `c` is null afterwards.
  ATOM atom = c->atom;
  s.classes.push_back(std::move(c));
  return atom;
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE inst) {
  State& s = state();
  for (size_t i = 0; i < s.classes.size(); ++i) {
    WndClass* c = s.classes[i].get();
    // System classes are skipped and the instance has to match, so a program can remove only
    // classes of the instance it names.
    if (c->system || !ql::platform::cp1252::equalNoCase(c->name, className ? className : "") || c->wc.hInstance != inst) continue;
    for (auto& [h, w] : s.windows)
      if (w->cls == c) return FALSE;   // still in use
    // Windows in the graveyard are already destroyed and do not block removal, but their class
    // pointer would dangle. It is cleared, and methods that use `cls` check it for null.
    for (auto& w : s.graveyard)
      if (w->cls == c) w->cls = nullptr;
    s.classes.erase(s.classes.begin() + static_cast<long>(i));
    return TRUE;
  }
  return FALSE;
}

BOOL GetClassInfo(HINSTANCE inst, LPCSTR className, WNDCLASS* out) {
  WndClass* c = findClass(className, inst);
  if (!c || !out) return FALSE;
  *out = c->wc;
  // The strings handed out belong to the class object, so they last only until the class is
  // unregistered.
  out->lpszClassName = c->name.c_str();
  if (!c->menuName.empty()) out->lpszMenuName = c->menuName.c_str();
  return TRUE;
}

int GetClassName(HWND hwnd, LPSTR out, int size) {
  Window* w = win(hwnd);
  if (!w || !w->cls || !out || size <= 0) return 0;
  // At most size - 1 characters are copied, plus the terminator. The return value is the length
  // that fitted, not the length of the full name.
  lstrcpyn(out, w->cls->name.c_str(), size);
  return lstrlen(out);
}

WORD GetClassWord(HWND hwnd, int index) {
  Window* w = win(hwnd);
  if (!w || !w->cls) return 0;
  WndClass* c = w->cls;
  if (index >= 0) {
    // Both bytes of the word have to lie inside the extra area. With 4 extra bytes, offset 2 is
    // the last valid one.
    if (static_cast<size_t>(index) + 2 > c->extra.size()) return 0;
    return ql::load16(&c->extra[static_cast<size_t>(index)]);
  }
  switch (index) {
    case GCW_HBRBACKGROUND: return c->wc.hbrBackground;
    case GCW_HCURSOR: return c->wc.hCursor;
    case GCW_HICON: return c->wc.hIcon;
    case GCW_HMODULE: return c->wc.hInstance;
    case GCW_CBWNDEXTRA: return static_cast<WORD>(c->wc.cbWndExtra);
    case GCW_CBCLSEXTRA: return static_cast<WORD>(c->wc.cbClsExtra);
    case GCW_STYLE: return c->wc.style;
    case GCW_ATOM: return c->atom;
    default: return 0;
  }
}

// Changes the class itself, so the new value holds for all windows of that class. Returns the old
// value, or 0 on failure, which cannot be told apart from an old value of 0. The extra sizes,
// module and atom cannot be changed.
WORD SetClassWord(HWND hwnd, int index, WORD value) {
  Window* w = win(hwnd);
  if (!w || !w->cls) return 0;
  WndClass* c = w->cls;
  WORD old = GetClassWord(hwnd, index);
  if (index >= 0) {
    if (static_cast<size_t>(index) + 2 > c->extra.size()) return 0;
    ql::store16(&c->extra[static_cast<size_t>(index)], value);
    return old;
  }
  switch (index) {
    case GCW_HBRBACKGROUND: c->wc.hbrBackground = value; break;
    case GCW_HCURSOR: c->wc.hCursor = value; break;
    case GCW_HICON: c->wc.hIcon = value; break;
    case GCW_STYLE: c->wc.style = value; break;
    default: return 0;
  }
  return old;
}

LONG GetClassLong(HWND hwnd, int index) {
  Window* w = win(hwnd);
  if (!w || !w->cls) return 0;
  // Procedures pass through this interface as LONG values made by PlatformProcToLong. SetClassLong
  // turns them back with PlatformLongToProc and refuses a value that gives null.
  if (index == GCL_WNDPROC) return PlatformProcToLong(w->cls->wc.lpfnWndProc);
  if (index >= 0) {
    if (static_cast<size_t>(index) + 4 > w->cls->extra.size()) return 0;
    return static_cast<LONG>(ql::load32(&w->cls->extra[static_cast<size_t>(index)]));
  }
  return GetClassWord(hwnd, index);
}

LONG SetClassLong(HWND hwnd, int index, LONG value) {
  Window* w = win(hwnd);
  if (!w || !w->cls) return 0;
  LONG old = GetClassLong(hwnd, index);
  if (index == GCL_WNDPROC) {
    WNDPROC p = PlatformLongToProc(value);
    if (!p) return 0;
    // This affects only windows created from now on. Existing ones keep the procedure copied into
    // `proc` when they were made.
    w->cls->wc.lpfnWndProc = p;
    return old;
  }
  if (index >= 0) {
    if (static_cast<size_t>(index) + 4 > w->cls->extra.size()) return 0;
    ql::store32(&w->cls->extra[static_cast<size_t>(index)], static_cast<uint32_t>(value));
    return old;
  }
  return 0;
}

// ---- Creation and destruction ----------------------------------------------------------------
HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int cx, int cy, HWND parent,
                  HMENU menu, HINSTANCE inst, void* param) {
  return CreateWindowEx(0, className, title, style, x, y, cx, cy, parent, menu, inst, param);
}

// Builds the window and takes it through its first messages: WM_GETMINMAXINFO for some styles,
// WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE and WM_MOVE, then the notice to the parent and
// finally showing it. Handlers can destroy the window at many of these points, so the code looks
// the handle up again and returns 0 once it is gone.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int cx, int cy,
                    HWND parent, HMENU menu, HINSTANCE inst, void* param) {
  State& s = state();
  Window* dsk = desktop();
  WndClass* cls = findClass(className, inst);
  if (!cls) return 0;
  Window* pw = nullptr;
  HWND owner = 0;
  // A child needs an existing parent. For other windows the desktop is the parent in the tree, and
  // the argument names the owner instead, raised to its top-level window.
  if (style & WS_CHILD) {
    pw = win(parent);
    if (!pw) return 0;
  } else {
    pw = dsk;
    if (parent && parent != dsk->hwnd) {
      if (!win(parent)) return 0;
      owner = topLevelOf(parent);
    }
  }
  HWND hwnd = allocHandle();
  if (!hwnd) return 0;
  // Overlapped windows always have a caption and clip their siblings.
  if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CAPTION | WS_CLIPSIBLINGS;
  ql::platform::gdi::Surface& scr = screen();
  // CW_USEDEFAULT in `x` replaces `y` as well, and in `cx` it replaces `cy`.
  if (x == CW_USEDEFAULT) {
    if (style & (WS_CHILD | WS_POPUP)) {
      x = y = 0;
    } else {
      int step = metric(SM_CYCAPTION) + metric(SM_CYFRAME);
      // Each default placement is one step further right and down. With a caption of 20 and a
      // frame of 4 the positions are 0, 24, 48 and so on up to 168, after which they start again
      // at 0.
      x = y = step * (g_cascade++ % 8);
    }
  }
  if (cx == CW_USEDEFAULT) {
    if (style & (WS_CHILD | WS_POPUP)) {
      cx = cy = 0;
    } else {
      cx = scr.width * 3 / 4;
      cy = scr.height * 3 / 4;
    }
  }
  auto wptr = std::make_unique<Window>();
  Window* w = wptr.get();
  w->hwnd = hwnd;
  w->cls = cls;
  w->proc = cls->wc.lpfnWndProc;
  w->inst = inst;
  w->task = GetCurrentTask();
  // The window starts hidden whatever the caller asked for. ShowWindow makes it visible at the
  // end, once it has its client area and has handled WM_CREATE.
  w->style = style & ~WS_VISIBLE;
  w->exStyle = exStyle;
  w->parent = pw->hwnd;
  w->owner = owner;
  // The same field holds the control id of a child window and the menu handle of any other window.
  w->id = menu;
  w->extra.assign(static_cast<size_t>(cls->wc.cbWndExtra), 0);
  w->rc = makeRect(x, y, x + std::max(cx, 0), y + std::max(cy, 0));
  // A provisional client area covering the whole window, in force until recalcClient asks the
  // window.
  w->client = makeRect(0, 0, w->rc.right - w->rc.left, w->rc.bottom - w->rc.top);
  // The window enters the table and the z-order before any message goes out, since messages and
  // lookups work by handle. `w` stays usable because the object does not move.
  s.windows[hwnd] = std::move(wptr);
  insertSibling(pw, hwnd, HWND_TOP, (exStyle & WS_EX_TOPMOST) != 0);

  CREATESTRUCT cs{};
  cs.lpCreateParams = param;
  cs.hInstance = inst;
  cs.hMenu = menu;
  cs.hwndParent = (style & WS_CHILD) ? pw->hwnd : owner;
  cs.cx = cx;
  cs.cy = cy;
  cs.x = x;
  cs.y = y;
  // The structure carries the style with the bits added above and still with WS_VISIBLE, unlike
  // the style stored in the window.
  cs.style = static_cast<LONG>(style);
  cs.lpszName = title;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;

  // Undoes a creation that was refused before WM_CREATE. The window gets WM_NCDESTROY but no
  // WM_DESTROY, and the flag makes a DestroyWindow call from that handler return FALSE.
  auto fail = [&]() -> HWND {
    if (Window* fw = win(hwnd)) {
      fw->destroying = true;
      sendMsg(hwnd, WM_NCDESTROY, 0, 0);
      freeWindow(hwnd);
    }
    collectGarbage();
    return 0;
  };

  if (hookInstalled(WH_CBT)) {
    CBT_CREATEWND cbt{&cs, HWND_TOP};
    LPARAM tok = PlatformLParamFromPtr(&cbt);
    bool any = false;
    LRESULT r = callHooks(WH_CBT, HCBT_CREATEWND, hwnd, tok, w->task, &any);
    PlatformReleaseLParam(tok);
    // A hook that was called and returned nonzero vetoes the window.
    if (any && r) return fail();
  }
  if (!(style & (WS_CHILD | WS_POPUP)) || (style & WS_THICKFRAME)) {
    MINMAXINFO mm{};
    int fx = metric(SM_CXFRAME), fy = metric(SM_CYFRAME);
    // A maximized window is larger than the screen by its frame on both sides and starts at minus
    // the frame, so the frame falls outside. On a screen 640 wide with a frame of 4 that is 648 at
    // x -4.
    mm.ptMaxSize = {static_cast<int16_t>(scr.width + 2 * fx), static_cast<int16_t>(scr.height + 2 * fy)};
    mm.ptMaxPosition = {static_cast<int16_t>(-fx), static_cast<int16_t>(-fy)};
    mm.ptMinTrackSize = {static_cast<int16_t>(metric(SM_CXMINTRACK)), static_cast<int16_t>(metric(SM_CYMINTRACK))};
    mm.ptMaxTrackSize = {static_cast<int16_t>(scr.width + 2 * fx), static_cast<int16_t>(scr.height + 2 * fy)};
    sendPtr(hwnd, WM_GETMINMAXINFO, 0, &mm);
    if (!(w = win(hwnd))) return fail();
    if ((style & WS_THICKFRAME) && !(style & WS_CHILD)) {
      // std::clamp requires its lower limit not to exceed the upper one. The window may have
      // answered with a maximum below its minimum, in which case the minimum is used for both.
      int wcx = std::clamp<int>(w->rc.right - w->rc.left, mm.ptMinTrackSize.x, std::max(mm.ptMinTrackSize.x, mm.ptMaxTrackSize.x));
      int wcy = std::clamp<int>(w->rc.bottom - w->rc.top, mm.ptMinTrackSize.y, std::max(mm.ptMinTrackSize.y, mm.ptMaxTrackSize.y));
      w->rc = makeRect(w->rc.left, w->rc.top, w->rc.left + wcx, w->rc.top + wcy);
    }
  }
  LPARAM csTok = PlatformLParamFromPtr(&cs);
  // Zero from WM_NCCREATE refuses the window. The token for the structure is shared by WM_NCCREATE
  // and WM_CREATE and is released on both the failing and the normal path.
  LRESULT ok = sendMsg(hwnd, WM_NCCREATE, 0, csTok);
  if (!ok || !(w = win(hwnd))) {
    PlatformReleaseLParam(csTok);
    return fail();
  }
  recalcClient(w);
  LRESULT created = sendMsg(hwnd, WM_CREATE, 0, csTok);
  PlatformReleaseLParam(csTok);
  if (created == -1 || !(w = win(hwnd))) {
    // The window has seen WM_CREATE by now, so a refusal with -1 goes through the full
    // DestroyWindow and the window also gets its WM_DESTROY.
    if (win(hwnd)) DestroyWindow(hwnd);
    collectGarbage();
    return 0;
  }
  w->created = true;
  sendSizeMove(w);
  if (!(w = win(hwnd))) return 0;
  parentNotify(w, WM_CREATE);
  if (!(w = win(hwnd))) return 0;
  if (style & WS_VISIBLE) {
    int cmd = (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW;
    // ShowWindow skips the work of maximizing or minimizing when the bit is already set. Clearing
    // the bits makes it save the restore rectangle and compute the new size.
    w->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
    ShowWindow(hwnd, cmd);
  }
  collectGarbage();
  return win(hwnd) ? hwnd : 0;
}

// Destroys the windows it owns, hides and announces the window, then takes down its whole subtree.
// Returns FALSE for the desktop, for an unknown handle, when a hook objects, or when destruction
// is already under way.
BOOL DestroyWindow(HWND hwnd) {
  State& s = state();
  Window* w = win(hwnd);
  if (!w || hwnd == s.desktop || w->destroying) return FALSE;
  if (hookInstalled(WH_CBT)) {
    bool any = false;
    LRESULT r = callHooks(WH_CBT, HCBT_DESTROYWND, hwnd, 0, w->task, &any);
    if (any && r) return FALSE;
  }
  // Owned windows go first.
  std::vector<HWND> owned;
  // The handles are gathered first, because destroying a window changes the table this loop walks.
  for (auto& [h, ow] : s.windows)
    if (ow->owner == hwnd && !ow->destroying) owned.push_back(h);
  for (HWND h : owned) DestroyWindow(h);
  // A handler may have destroyed this window in the meantime. The caller's aim is then met, so the
  // answer is TRUE.
  if (!(w = win(hwnd))) return TRUE;
  // The window is hidden while it is still in the tree, so that SetWindowPos can have the area it
  // covered repainted.
  if (w->style & WS_VISIBLE)
    SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (!(w = win(hwnd))) return TRUE;
  parentNotify(w, WM_DESTROY);
  if (!(w = win(hwnd))) return TRUE;
  // WM_DESTROY goes to the window, then to its children; WM_NCDESTROY the other way.
  std::vector<HWND> tree;
  // Collects the subtree with parents before children. Children are pushed in reverse, so the top
  // one is taken first. P with children A and B gives P, A, B, and walking that list backwards for
  // WM_NCDESTROY gives B, A, P.
  std::vector<HWND> stack{hwnd};
  while (!stack.empty()) {
    HWND h = stack.back();
    stack.pop_back();
    Window* t = win(h);
    if (!t) continue;
    // All the windows are marked before the first WM_DESTROY goes out, so a handler that calls
    // DestroyWindow on one of them gets FALSE instead of starting a second pass.
    t->destroying = true;
    tree.push_back(h);
    for (auto it = t->children.rbegin(); it != t->children.rend(); ++it) stack.push_back(*it);
  }
  for (HWND h : tree) inputWindowGone(h);
  for (HWND h : tree)
    if (win(h)) sendMsg(h, WM_DESTROY, 0, 0);
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    // A handler may have removed windows from the list's tree, so each is checked before it is
    // used.
    if (!win(*it)) continue;
    sendMsg(*it, WM_NCDESTROY, 0, 0);
    freeWindow(*it);
  }
  activateAfterHide(hwnd);
  collectGarbage();
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return win(hwnd) != nullptr; }
BOOL IsWindowVisible(HWND hwnd) {
  Window* w = win(hwnd);
  return w && shownOnScreen(w);
}
BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = win(hwnd);
  return w && !(w->style & WS_DISABLED);
}
// Tests for a descendant at any depth. The climb ends at the first window without WS_CHILD, so a
// popup is not a child of its owner.
BOOL IsChild(HWND parent, HWND hwnd) {
  Window* w = win(hwnd);
  if (!w || !win(parent) || parent == hwnd) return FALSE;
  while (w && (w->style & WS_CHILD)) {
    if (w->parent == parent) return TRUE;
    w = win(w->parent);
  }
  return FALSE;
}
BOOL IsIconic(HWND hwnd) {
  Window* w = win(hwnd);
  return w && (w->style & WS_MINIMIZE);
}
BOOL IsZoomed(HWND hwnd) {
  Window* w = win(hwnd);
  return w && (w->style & WS_MAXIMIZE);
}

// Returns whether the window was disabled before the call. WM_ENABLE is sent only when the state
// really changes.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = win(hwnd);
  if (!w) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  if (enable && wasDisabled) {
    w->style &= ~WS_DISABLED;
    sendMsg(hwnd, WM_ENABLE, TRUE, 0);
  } else if (!enable && !wasDisabled) {
    w->style |= WS_DISABLED;
    // Focus and mouse capture are taken away when they lie in the window or anywhere below it, so
    // a disabled subtree does not keep receiving input.
    if (GetFocus() && isDescendantOrSelf(hwnd, GetFocus())) SetFocus(0);
    if (GetCapture() && isDescendantOrSelf(hwnd, GetCapture())) ReleaseCapture();
    sendMsg(hwnd, WM_ENABLE, FALSE, 0);
  }
  return wasDisabled;
}

// ---- Position, size, z-order, visibility ------------------------------------------------------------
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  Window* w = win(hwnd);
  if (!w || hwnd == state().desktop) return FALSE;
  WINDOWPOS wp{};
  wp.hwnd = hwnd;
  wp.hwndInsertAfter = after;
  wp.x = x;
  wp.y = y;
  wp.cx = cx;
  wp.cy = cy;
  wp.flags = flags;
  // Showing a visible window or hiding a hidden one is dropped from the flags, so later steps see
  // only real changes.
  if (w->style & WS_VISIBLE) wp.flags &= ~SWP_SHOWWINDOW;
  else wp.flags &= ~SWP_HIDEWINDOW;
  // A move to the present position, or a resize to the present size, is marked as no change. This
  // saves the recalculation and keeps the default handler from sending WM_MOVE or WM_SIZE for
  // nothing.
  if (!(wp.flags & SWP_NOMOVE) && x == w->rc.left && y == w->rc.top) wp.flags |= SWP_NOMOVE;
  if (!(wp.flags & SWP_NOSIZE) && cx == w->rc.right - w->rc.left && cy == w->rc.bottom - w->rc.top)
    wp.flags |= SWP_NOSIZE;
  // The window may edit the structure in this message. From here on the code goes by `wp` and no
  // longer by the arguments.
  sendPtr(hwnd, WM_WINDOWPOSCHANGING, 0, &wp);
  if (!(w = win(hwnd))) return FALSE;
  // Taken before anything changes, since this is the area that may have to be repaired once the
  // window has left it.
  RECT oldScreen = windowRectScreen(w);
  bool wasShown = shownOnScreen(w);
  bool changed = false;
  if (!(wp.flags & SWP_NOMOVE) || !(wp.flags & SWP_NOSIZE)) {
    int nx = (wp.flags & SWP_NOMOVE) ? w->rc.left : wp.x;
    int ny = (wp.flags & SWP_NOMOVE) ? w->rc.top : wp.y;
    int ncx = (wp.flags & SWP_NOSIZE) ? w->rc.right - w->rc.left : std::max(wp.cx, 0);
    int ncy = (wp.flags & SWP_NOSIZE) ? w->rc.bottom - w->rc.top : std::max(wp.cy, 0);
    w->rc = makeRect(nx, ny, nx + ncx, ny + ncy);
    changed = true;
  }
  if (changed || (wp.flags & SWP_FRAMECHANGED)) {
    recalcClient(w);
    if (!(w = win(hwnd))) return FALSE;
  }
  // A window that only comes forward (or keeps its place) among its
  // siblings uncovers nothing of the others: they are not repainted.
  bool zOrderOnly = !changed && !(wp.flags & (SWP_FRAMECHANGED | SWP_SHOWWINDOW | SWP_HIDEWINDOW));
  bool cameForward = false, wentBack = false;
  if (!(wp.flags & SWP_NOZORDER)) {
    // The topmost bit is set or cleared before the window is reinserted, because insertSibling
    // places it according to that bit.
    if (wp.hwndInsertAfter == HWND_TOPMOST && !(w->style & WS_CHILD)) w->exStyle |= WS_EX_TOPMOST;
    if (wp.hwndInsertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
    if (Window* p = win(w->parent)) {
      auto placeOf = [&] { return std::find(p->children.begin(), p->children.end(), hwnd) - p->children.begin(); };
      const auto placeBefore = placeOf();
      insertSibling(p, hwnd, wp.hwndInsertAfter, (w->exStyle & WS_EX_TOPMOST) != 0);
      const auto placeAfter = placeOf();
      cameForward = placeAfter < placeBefore;  // the first child is the top one
      wentBack = placeAfter > placeBefore;
    }
    changed = true;
  }
  // True when the call changed at most the z-order and the window did not sink. Nothing behind it
  // then comes into view.
  const bool exposesNothing = zOrderOnly && !wentBack;
  if (wp.flags & SWP_SHOWWINDOW) {
    w->style |= WS_VISIBLE;
    changed = true;
  }
  if (wp.flags & SWP_HIDEWINDOW) {
    w->style &= ~WS_VISIBLE;
    changed = true;
  }
  bool nowShown = shownOnScreen(w);
  if (exposesNothing && !(wp.flags & SWP_NOREDRAW)) {
    if (cameForward && nowShown) invalidateWindow(w, nullptr, true, true);
  } else if ((changed || (wp.flags & SWP_FRAMECHANGED)) && !(wp.flags & SWP_NOREDRAW)) {
    // On a move, resize, hide or drop in z-order the old area is repaired for the windows
    // underneath, and the window itself is redrawn if it still shows.
    if (wasShown) invalidateScreen(oldScreen, nowShown ? hwnd : 0);
    if (nowShown) invalidateWindow(w, nullptr, true, true);
  } else if ((wp.flags & SWP_FRAMECHANGED) && nowShown) {
    // Reached when the caller asked for no redraw but the frame changed: only the frame is marked
    // for painting.
    w->ncPaint = true;
  }
  if (nowShown && !(wp.flags & SWP_NOACTIVATE) && !(w->style & WS_CHILD) && (wp.flags & SWP_SHOWWINDOW || !(wp.flags & SWP_NOZORDER)))
    SetActiveWindow(hwnd);
  // Activation sends messages too, so the window may be gone by now. The change itself was made,
  // hence TRUE.
  if (!win(hwnd)) return TRUE;
  if (wp.flags & SWP_HIDEWINDOW) activateAfterHide(hwnd);
  if (!win(hwnd)) return TRUE;
  // WM_SIZE and WM_MOVE are not sent from here. DefWindowProc derives them from this message, so a
  // procedure that keeps it to itself does not get them.
  sendPtr(hwnd, WM_WINDOWPOSCHANGED, 0, &wp);
  return TRUE;
}

void MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint) {
  SetWindowPos(hwnd, 0, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) {
  // SWP_NOACTIVATE is left out, so raising a shown top-level window also activates it.
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Returns whether the window's own visible bit was set before the call, not whether the call
// succeeded. Size and position changes go through SetWindowPos.
BOOL ShowWindow(HWND hwnd, int cmd) {
  Window* w = win(hwnd);
  if (!w) return FALSE;
  BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  UINT noAct = (w->style & WS_CHILD) ? SWP_NOACTIVATE : 0;
  ql::platform::gdi::Surface& scr = screen();
  // Goes back to the rectangle saved when the window was minimized or maximized, and does nothing
  // for a window in its normal state. SWP_FRAMECHANGED is needed because the client area depends
  // on the style bits just cleared.
  auto restoreFromState = [&](DWORD clear) {
    if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
      w->style &= ~clear;
      RECT r = w->restore;
      SetWindowPos(hwnd, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
  };
  switch (cmd) {
    case SW_HIDE:
      if (!wasVisible) return FALSE;
      sendMsg(hwnd, WM_SHOWWINDOW, FALSE, 0);
      SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return wasVisible;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: {
      if (!(w->style & WS_MINIMIZE)) {
        if (hookInstalled(WH_CBT)) {
          bool any = false;
          if (callHooks(WH_CBT, HCBT_MINMAX, hwnd, cmd, w->task, &any) && any) return wasVisible;
          if (!(w = win(hwnd))) return FALSE;
        }
        // Saved only when coming from the normal state. Going from maximized to minimized keeps
        // the earlier rectangle, which would otherwise be replaced by the maximized one.
        if (!(w->style & WS_MAXIMIZE)) w->restore = w->rc;
        w->style &= ~WS_MAXIMIZE;
        w->style |= WS_MINIMIZE;
        int icon = metric(SM_CXICON), spacing = metric(SM_CXICONSPACING);
        // Centres the icon in the cell at the lower left of the screen. With an icon of 32, a
        // spacing of 75 and a screen 480 high, x is 21 and y is 480 - 75 + 21 = 426.
        int ix = (spacing - icon) / 2, iy = scr.height - spacing + (spacing - icon) / 2;
        if (!wasVisible) sendMsg(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if (!(w = win(hwnd))) return FALSE;
        SetWindowPos(hwnd, 0, ix, iy, icon, icon, SWP_NOZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW | SWP_NOACTIVATE);
        if (GetFocus() && isDescendantOrSelf(hwnd, GetFocus())) SetFocus(0);
      } else if (!wasVisible) {
        sendMsg(hwnd, WM_SHOWWINDOW, TRUE, 0);
        SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return wasVisible;
    }
    case SW_SHOWMAXIMIZED: {
      if (!(w->style & WS_MAXIMIZE)) {
        if (hookInstalled(WH_CBT)) {
          bool any = false;
          if (callHooks(WH_CBT, HCBT_MINMAX, hwnd, cmd, w->task, &any) && any) return wasVisible;
          if (!(w = win(hwnd))) return FALSE;
        }
        // As with minimizing, the normal rectangle is kept when the window comes from the other
        // special state.
        if (!(w->style & WS_MINIMIZE)) w->restore = w->rc;
        w->style &= ~WS_MINIMIZE;
        w->style |= WS_MAXIMIZE;
        MINMAXINFO mm{};
        int fx = (w->style & WS_THICKFRAME) ? metric(SM_CXFRAME) : 0, fy = (w->style & WS_THICKFRAME) ? metric(SM_CYFRAME) : 0;
        // A child fills its parent's client area, other windows fill the screen.
        RECT pr = (w->style & WS_CHILD) ? win(w->parent)->client : makeRect(0, 0, scr.width, scr.height);
        int pw = pr.right - pr.left, ph = pr.bottom - pr.top;
        mm.ptMaxSize = {static_cast<int16_t>(pw + 2 * fx), static_cast<int16_t>(ph + 2 * fy)};
        mm.ptMaxPosition = {static_cast<int16_t>(-fx), static_cast<int16_t>(-fy)};
        mm.ptMinTrackSize = {static_cast<int16_t>(metric(SM_CXMINTRACK)), static_cast<int16_t>(metric(SM_CYMINTRACK))};
        mm.ptMaxTrackSize = mm.ptMaxSize;
        sendPtr(hwnd, WM_GETMINMAXINFO, 0, &mm);
        if (!(w = win(hwnd))) return FALSE;
        if (!wasVisible) sendMsg(hwnd, WM_SHOWWINDOW, TRUE, 0);
        // The position and size come from the structure after the window has had its say in
        // WM_GETMINMAXINFO.
        SetWindowPos(hwnd, HWND_TOP, mm.ptMaxPosition.x, mm.ptMaxPosition.y, mm.ptMaxSize.x, mm.ptMaxSize.y,
                     SWP_FRAMECHANGED | SWP_SHOWWINDOW | noAct);
      } else if (!wasVisible) {
        sendMsg(hwnd, WM_SHOWWINDOW, TRUE, 0);
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | noAct);
      }
      return wasVisible;
    }
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWNOACTIVATE:
      restoreFromState(WS_MINIMIZE | WS_MAXIMIZE);
      if (!(w = win(hwnd))) return FALSE;
      [[fallthrough]];
    case SW_SHOW:
    case SW_SHOWNA:
    default: {
      // A window that is already visible only needs activating, and only for the commands that ask
      // for it.
      if (w->style & WS_VISIBLE) {
        if (cmd == SW_SHOW || cmd == SW_SHOWNORMAL || cmd == SW_RESTORE) {
          if (!(w->style & WS_CHILD)) SetActiveWindow(hwnd);
        }
        return wasVisible;
      }
      sendMsg(hwnd, WM_SHOWWINDOW, TRUE, 0);
      if (!win(hwnd)) return FALSE;
      UINT flags = SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE;
      // Children and the commands that do not activate also leave the z-order as it is, so
      // HWND_TOP below has no effect for them.
      if (cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE || noAct) flags |= SWP_NOACTIVATE | SWP_NOZORDER;
      SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, flags);
      return wasVisible;
    }
  }
}

void GetWindowRect(HWND hwnd, RECT* out) {
  Window* w = win(hwnd ? hwnd : 0);
  if (!hwnd) w = desktop();
  if (!w || !out) return;
  *out = windowRectScreen(w);
}

void GetClientRect(HWND hwnd, RECT* out) {
  Window* w = hwnd ? win(hwnd) : desktop();
  if (!w || !out) return;
  *out = makeRect(0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top);
}

// Measures the borders on a temporary window of 1000 by 1000 that is not entered in the handle
// table, and adds them around the wanted client area. With a frame of 4 and a caption of 20, the
// client area in it is {4,23,996,996}, so {0,0,100,50} becomes {-4,-23,104,54}. A menu is counted
// as one row, since its real height is not known here.
void AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return;
  Window probe;
  probe.style = style;
  probe.exStyle = exStyle;
  RECT c = defaultClientInWindow(&probe, 1000, 1000);
  rect->left = static_cast<int16_t>(rect->left - c.left);
  rect->top = static_cast<int16_t>(rect->top - c.top - (menu ? metric(SM_CYMENU) : 0));
  rect->right = static_cast<int16_t>(rect->right + (1000 - c.right));
  rect->bottom = static_cast<int16_t>(rect->bottom + (1000 - c.bottom));
}
void AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) { AdjustWindowRectEx(rect, style, menu, 0); }

void ClientToScreen(HWND hwnd, POINT* pt) {
  Window* w = win(hwnd);
  if (!w || !pt) return;
  POINT o = clientOrigin(w);
  pt->x = static_cast<int16_t>(pt->x + o.x);
  pt->y = static_cast<int16_t>(pt->y + o.y);
}

void ScreenToClient(HWND hwnd, POINT* pt) {
  Window* w = win(hwnd);
  if (!w || !pt) return;
  POINT o = clientOrigin(w);
  pt->x = static_cast<int16_t>(pt->x - o.x);
  pt->y = static_cast<int16_t>(pt->y - o.y);
}

void MapWindowPoints(HWND from, HWND to, POINT* pts, UINT count) {
  if (!pts) return;
  // A handle of 0, or one that does not exist, stands for screen coordinates. With origins
  // (100,50) and (30,20), the point (5,5) maps to (75,35).
  POINT a = from && win(from) ? clientOrigin(win(from)) : POINT{0, 0};
  POINT b = to && win(to) ? clientOrigin(win(to)) : POINT{0, 0};
  for (UINT i = 0; i < count; ++i) {
    pts[i].x = static_cast<int16_t>(pts[i].x + a.x - b.x);
    pts[i].y = static_cast<int16_t>(pts[i].y + a.y - b.y);
  }
}

// Descends from the desktop, taking at each level the topmost visible child under the point, until
// no child contains it. The desktop itself is reported as 0.
HWND WindowFromPoint(POINT pt) {
  Window* cur = desktop();
  for (;;) {
    Window* next = nullptr;
    for (HWND h : cur->children) {
      Window* c = win(h);
      if (!c || !(c->style & WS_VISIBLE)) continue;
      RECT r = windowRectScreen(c);
      // A child shows only inside its parent's client area, so parts of it that stick out cannot
      // be hit.
      if (cur->hwnd != state().desktop) r = rectIntersect(r, clientRectScreen(cur));
      if (!PtInRect(&r, pt)) continue;
      next = c;
      break;
    }
    if (!next) break;
    // A disabled child is passed over in favour of its parent. A disabled top-level window is
    // still the answer, but the search does not go into it.
    if ((next->style & WS_CHILD) && (next->style & WS_DISABLED)) break;
    cur = next;
    RECT cr = clientRectScreen(cur);
    if (!PtInRect(&cr, pt) || (cur->style & WS_DISABLED)) break;
  }
  return cur->hwnd == state().desktop ? 0 : cur->hwnd;
}

// Looks at direct children only, with the point in the parent's client coordinates, the same
// system as each child's `rc`. Hidden and disabled children count too. Returns the parent if the
// point hits no child, and 0 if it lies outside the client area.
HWND ChildWindowFromPoint(HWND parent, POINT pt) {
  Window* p = win(parent);
  if (!p) return 0;
  RECT cr = makeRect(0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top);
  if (parent != state().desktop && !PtInRect(&cr, pt)) return 0;
  for (HWND h : p->children) {
    Window* c = win(h);
    if (c && PtInRect(&c->rc, pt)) return h;
  }
  return parent;
}

HWND GetParent(HWND hwnd) {
  Window* w = win(hwnd);
  if (!w) return 0;
  if (w->style & WS_CHILD) return w->parent;
  return w->owner;
}

HWND SetParent(HWND hwnd, HWND parent) {
  Window* w = win(hwnd);
  Window* np = parent ? win(parent) : desktop();
  // A window cannot be moved below itself or one of its own descendants, as that would turn the
  // tree into a loop.
  if (!w || !np || hwnd == state().desktop || isDescendantOrSelf(hwnd, parent)) return 0;
  HWND old = w->parent == state().desktop ? 0 : w->parent;
  bool shown = shownOnScreen(w);
  RECT before = windowRectScreen(w);
  if (Window* op = win(w->parent)) {
    auto& v = op->children;
    v.erase(std::remove(v.begin(), v.end(), hwnd), v.end());
  }
  // `rc` stays the same but is now measured from the new parent, so the window generally changes
  // its place on the screen. WS_CHILD is not touched.
  w->parent = np->hwnd;
  insertSibling(np, hwnd, HWND_TOP, (w->exStyle & WS_EX_TOPMOST) != 0);
  if (shown) invalidateScreen(before);
  if (shownOnScreen(w)) invalidateWindow(w, nullptr, true, true);
  // Also 0 when the old parent was the desktop, so 0 does not have to mean failure.
  return old;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  Window* w = win(hwnd);
  if (!w) return 0;
  if (cmd == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
  if (cmd == GW_OWNER) return w->owner;
  Window* p = win(w->parent);
  if (!p) return 0;
  // Siblings are stored top first: GW_HWNDNEXT goes down the z-order and GW_HWNDPREV goes up.
  auto& v = p->children;
  auto it = std::find(v.begin(), v.end(), hwnd);
  if (it == v.end()) return 0;
  switch (cmd) {
    case GW_HWNDFIRST: return v.front();
    case GW_HWNDLAST: return v.back();
    case GW_HWNDNEXT: return it + 1 == v.end() ? 0 : *(it + 1);
    case GW_HWNDPREV: return it == v.begin() ? 0 : *(it - 1);
    default: return 0;
  }
}

HWND GetTopWindow(HWND hwnd) { return GetWindow(hwnd ? hwnd : desktopHwnd(), GW_CHILD); }
HWND GetNextWindow(HWND hwnd, UINT cmd) { return GetWindow(hwnd, cmd); }
HWND GetDesktopWindow(void) { return desktopHwnd(); }

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
  if (!proc) return FALSE;
  // Works on a copy, because the callback may create, destroy or reorder windows. Handles that
  // died in the meantime are skipped. FALSE also reports that the callback stopped the walk.
  std::vector<HWND> list = desktop()->children;
  for (HWND h : list)
    if (win(h) && !proc(h, param)) return FALSE;
  return TRUE;
}

namespace {
// Visits a window before its descendants. If the callback destroys the window it was given, the
// lookup in the nested call finds nothing and the walk goes on with the next sibling.
bool enumChildren(HWND parent, WNDENUMPROC proc, LPARAM param) {
  Window* p = win(parent);
  if (!p) return true;
  std::vector<HWND> list = p->children;
  for (HWND h : list) {
    if (!win(h)) continue;
    if (!proc(h, param)) return false;
    if (!enumChildren(h, proc, param)) return false;
  }
  return true;
}
}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
  if (!proc || !win(parent)) return FALSE;
  return enumChildren(parent, proc, param) ? TRUE : FALSE;
}

BOOL EnumTaskWindows(HTASK task, WNDENUMPROC proc, LPARAM param) {
  if (!proc) return FALSE;
  std::vector<HWND> list = desktop()->children;
  for (HWND h : list) {
    Window* w = win(h);
    if (w && w->task == task && !proc(h, param)) return FALSE;
  }
  return TRUE;
}

HWND FindWindow(LPCSTR className, LPCSTR title) {
  // Searches top-level windows from the top of the z-order down. A null class or title matches
  // anything. The title is compared with the stored text, without sending the window a message.
  for (HWND h : desktop()->children) {
    Window* w = win(h);
    if (!w || !w->cls) continue;
    if (className) {
      bool match = IS_INTRESOURCE(className)
                       ? w->cls->atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(className))
                       : ql::platform::cp1252::equalNoCase(w->cls->name, className);
      if (!match) continue;
    }
    if (title && !ql::platform::cp1252::equalNoCase(w->text, title)) continue;
    return h;
  }
  return 0;
}

HTASK GetWindowTask(HWND hwnd) {
  Window* w = win(hwnd);
  return w ? w->task : 0;
}

int GetDlgCtrlID(HWND hwnd) {
  Window* w = win(hwnd);
  // On windows other than children this field holds a menu handle, so 0 is returned for them.
  return w && (w->style & WS_CHILD) ? w->id : 0;
}

HWND GetDlgItem(HWND dialog, int id) {
  Window* d = win(dialog);
  if (!d) return 0;
  for (HWND h : d->children) {
    Window* c = win(h);
    // Ids are compared as 16-bit values, so an id of -1 finds a control whose id is 0xFFFF.
    if (c && c->id == static_cast<WORD>(id)) return h;
  }
  return 0;
}

// ---- Window words and longs -------------------------------------------------------------------
WORD GetWindowWord(HWND hwnd, int index) {
  Window* w = win(hwnd);
  if (!w) return 0;
  if (index >= 0) {
    if (static_cast<size_t>(index) + 2 > w->extra.size()) return 0;
    return ql::load16(&w->extra[static_cast<size_t>(index)]);
  }
  switch (index) {
    case GWW_ID: return w->id;
    case GWW_HINSTANCE: return w->inst;
    case GWW_HWNDPARENT: return (w->style & WS_CHILD) ? w->parent : w->owner;
    default: return 0;
  }
}

WORD SetWindowWord(HWND hwnd, int index, WORD value) {
  Window* w = win(hwnd);
  if (!w) return 0;
  WORD old = GetWindowWord(hwnd, index);
  if (index >= 0) {
    if (static_cast<size_t>(index) + 2 > w->extra.size()) return 0;
    ql::store16(&w->extra[static_cast<size_t>(index)], value);
    return old;
  }
  switch (index) {
    case GWW_ID: w->id = value; return old;
    case GWW_HINSTANCE: w->inst = value; return old;
    case GWW_HWNDPARENT:
      // Changes the owner of a window that is not a child. For a child, or a handle that does not
      // exist, nothing is changed, yet the old value is still returned.
      if (!(w->style & WS_CHILD) && (!value || win(value))) w->owner = value ? topLevelOf(value) : 0;
      return old;
    default: return 0;
  }
}

LONG GetWindowLong(HWND hwnd, int index) {
  Window* w = win(hwnd);
  if (!w) return 0;
  if (index >= 0) {
    if (static_cast<size_t>(index) + 4 > w->extra.size()) return 0;
    return static_cast<LONG>(ql::load32(&w->extra[static_cast<size_t>(index)]));
  }
  switch (index) {
    case GWL_WNDPROC: return PlatformProcToLong(w->proc);
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    // The remaining negative indices are the 16-bit fields. They come back widened to a LONG.
    default: return GetWindowWord(hwnd, index);
  }
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  Window* w = win(hwnd);
  if (!w) return 0;
  LONG old = GetWindowLong(hwnd, index);
  if (index >= 0) {
    if (static_cast<size_t>(index) + 4 > w->extra.size()) return 0;
    ql::store32(&w->extra[static_cast<size_t>(index)], static_cast<uint32_t>(value));
    return old;
  }
  switch (index) {
    case GWL_WNDPROC: {
      WNDPROC p = PlatformLongToProc(value);
      if (!p) return 0;   // not a procedure this layer handed out
      // Replaces the procedure of this window alone. The caller needs the returned old value to
      // pass messages on to it.
      w->proc = p;
      return old;
    }
    // Only the stored bits change. The client area is not recalculated and nothing is redrawn
    // until, for example, SetWindowPos is called with SWP_FRAMECHANGED.
    case GWL_STYLE: w->style = static_cast<DWORD>(value); return old;
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); return old;
    default: return SetWindowWord(hwnd, index, static_cast<WORD>(value));
  }
}

void SetWindowText(HWND hwnd, LPCSTR text) {
  if (!win(hwnd)) return;
  // The text goes through a message and is not stored directly, so a window procedure can keep it
  // in its own way.
  sendPtr(hwnd, WM_SETTEXT, 0, text ? text : "");
}

int GetWindowText(HWND hwnd, LPSTR out, int size) {
  if (!win(hwnd) || !out || size <= 0) return 0;
  // Leaves an empty string in the buffer if the window's procedure does not fill it.
  out[0] = 0;
  return static_cast<int>(sendPtr(hwnd, WM_GETTEXT, static_cast<WPARAM>(std::min(size, 0xFFFF)), out));
}

int GetWindowTextLength(HWND hwnd) {
  if (!win(hwnd)) return 0;
  return static_cast<int>(sendMsg(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---- Properties ------------------------------------------------------------------------------------
namespace {
// Finds a property by name or by atom. The two kinds do not mix: an entry with an empty name is
// one stored by atom. The pointer leads into the vector and is valid only until a property is
// added or removed.
Prop* findProp(Window* w, LPCSTR name) {
  if (!name) return nullptr;
  for (Prop& p : w->props) {
    if (IS_INTRESOURCE(name)) {
      if (p.name.empty() && p.atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name))) return &p;
    } else if (!p.name.empty() && ql::platform::cp1252::equalNoCase(p.name, name)) {
      return &p;
    }
  }
  return nullptr;
}
}  // namespace

BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data) {
  Window* w = win(hwnd);
  // An empty name is refused, since an empty name marks the entries stored by atom.
  if (!w || !name || (!IS_INTRESOURCE(name) && !*name)) return FALSE;
  if (Prop* p = findProp(w, name)) {
    p->data = data;
    return TRUE;
  }
  Prop p;
  if (IS_INTRESOURCE(name)) p.atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
  else p.name = name;
  p.data = data;
  w->props.push_back(p);
  return TRUE;
}

HANDLE GetProp(HWND hwnd, LPCSTR name) {
  Window* w = win(hwnd);
  if (!w) return 0;
  Prop* p = findProp(w, name);
  return p ? p->data : 0;
}

HANDLE RemoveProp(HWND hwnd, LPCSTR name) {
  Window* w = win(hwnd);
  if (!w) return 0;
  Prop* p = findProp(w, name);
  if (!p) return 0;
  HANDLE d = p->data;
  // Subtracting the start of the array from the entry's address gives its index. The value was
  // copied out before, as the entry is gone after this. The handle goes back to the caller and is
  // not released.
  w->props.erase(w->props.begin() + (p - w->props.data()));
  return d;
}

// ---- The default window procedure -------------------------------------------------------------
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = win(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_MOUSEWHEEL:
      // A child that does not take the wheel passes it to its parent.
      if ((w->style & WS_CHILD) && GetParent(hwnd)) return SendMessage(GetParent(hwnd), msg, wParam, lParam);
      return 0;
    case WM_NCCREATE: {
      auto* cs = static_cast<CREATESTRUCT*>(PlatformPtrFromLParam(lParam));
      // This is where the title given at creation is stored. A window whose own procedure answers
      // WM_NCCREATE without calling this one starts without text.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      auto* r = static_cast<RECT*>(PlatformPtrFromLParam(lParam));
      if (r) {
        // The rectangle comes in as the window in its parent's coordinates and goes out as the
        // client area in the same coordinates, which is what recalcClient expects.
        RECT c = defaultClientInWindow(w, r->right - r->left, r->bottom - r->top);
        *r = makeRect(r->left + c.left, r->top + c.top, r->left + c.right, r->top + c.bottom);
      }
      return 0;
    }
    case WM_NCHITTEST:
      // The halves are read as signed numbers, because screen positions left of or above the
      // screen are negative: 0xFFFB means -5.
      return defaultHitTest(w, POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))});
    case WM_NCPAINT:
      defaultNcPaint(w);
      return 0;
    case WM_NCACTIVATE:
      w->ncActive = wParam != 0;
      if (shownOnScreen(w)) defaultNcPaint(w);
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Nothing is drawn, but the pair marks the window as painted. Without it the area would
      // remain invalid and WM_PAINT would keep coming.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
    case WM_ICONERASEBKGND: {
      HBRUSH br = w->cls ? w->cls->wc.hbrBackground : 0;
      // Without a class brush the background is not erased, and 0 tells the caller so.
      if (!br || !wParam) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      // Small brush values are not handles but system colour numbers plus one, so 6 selects colour
      // 5. The brush made for that is deleted again, while a real class brush belongs to the class
      // and is left alone.
      if (br <= COLOR_ENDCOLORS + 1) {
        HBRUSH sb = CreateSolidBrush(sysColor(br - 1));
        FillRect(static_cast<HDC>(wParam), &r, sb);
        DeleteObject(sb);
      } else {
        FillRect(static_cast<HDC>(wParam), &r, br);
      }
      return 1;
    }
    case WM_SETTEXT: {
      auto* t = static_cast<const char*>(PlatformPtrFromLParam(lParam));
      w->text = t ? t : "";
      // The caption shows the text, so it is drawn again at once.
      if (shownOnScreen(w) && (w->style & WS_CAPTION) == WS_CAPTION) defaultNcPaint(w);
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* out = static_cast<char*>(PlatformPtrFromLParam(lParam));
      if (!out || !wParam) return 0;
      // The size in wParam includes the terminator, so a buffer of 10 holds up to 9 characters.
      lstrcpyn(out, w->text.c_str(), wParam);
      return lstrlen(out);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SETREDRAW:
      w->redraw = wParam != 0;
      return 0;
    case WM_WINDOWPOSCHANGED: {
      auto* wp = static_cast<WINDOWPOS*>(PlatformPtrFromLParam(lParam));
      if (!wp) return 0;
      UINT f = wp->flags;
      if (!(f & SWP_NOSIZE) || (f & SWP_FRAMECHANGED)) {
        int cw = w->client.right - w->client.left, ch = w->client.bottom - w->client.top;
        WPARAM kind = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        // A changed frame without a changed size sends no WM_SIZE.
        if (!(f & SWP_NOSIZE)) sendMsg(hwnd, WM_SIZE, kind, packPoint(cw, ch));
      }
      // The window is looked up again because the WM_SIZE handler may have destroyed it.
      if (!(f & SWP_NOMOVE) && (w = win(hwnd)))
        sendMsg(hwnd, WM_MOVE, 0, packPoint(w->rc.left + w->client.left, w->rc.top + w->client.top));
      return 0;
    }
    case WM_SETCURSOR:
      return cursorForWindow(hwnd, wParam, lParam) ? TRUE : FALSE;
    case WM_MOUSEACTIVATE:
      if ((w->style & WS_CHILD) && win(w->parent)) {
        // The parent is asked first and its nonzero answer wins. As parents normally end up here
        // too, the question climbs to the top of the chain.
        LRESULT r = sendMsg(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_ACTIVATE:
      // A window that becomes active takes the focus, unless it is minimized.
      if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) SetFocus(hwnd);
      return 0;
    case WM_NCLBUTTONDOWN:
      // The hit code is packed into the low four bits of the command. WM_SYSCOMMAND masks those
      // bits off when it picks the command, and menuSysCommand gets the full value.
      if (wParam == HTMENU || wParam == HTSYSMENU) sendMsg(topLevelOf(hwnd), WM_SYSCOMMAND, SC_MOUSEMENU | wParam, lParam);
      else if (wParam == HTVSCROLL || wParam == HTHSCROLL)
        windowScrollClick(hwnd, static_cast<int>(wParam),
                          POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))});
      else if (UINT sc = sizeCommandOfHit(static_cast<int>(wParam)))
        sendMsg(hwnd, WM_SYSCOMMAND, sc, lParam);
      else if (wParam == HTMINBUTTON) sendMsg(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lParam);
      else if (wParam == HTMAXBUTTON) sendMsg(hwnd, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      return 0;
    case WM_NCLBUTTONDBLCLK:
      // Double-clicking the system box closes the window. Double-clicking the caption switches
      // between maximized and restored, if the window has a maximize box.
      if (wParam == HTSYSMENU && (w->style & WS_SYSMENU)) sendMsg(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      else if (wParam == HTCAPTION && (w->style & WS_MAXIMIZEBOX))
        sendMsg(hwnd, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      return 0;
    case WM_SYSKEYDOWN:
      menuDefKey(hwnd, msg, wParam, lParam);
      // Bit 29 of lParam is set while Alt is held down, so this is Alt+F4. It goes to the
      // top-level window even when a child has the focus.
      if (wParam == VK_F4 && (lParam & 0x20000000L)) sendMsg(topLevelOf(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
      menuDefKey(hwnd, msg, wParam, lParam);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are not part of the command. They can carry details such as the hit code
      // added for SC_MOUSEMENU.
      switch (wParam & 0xFFF0) {
        // Closing goes through WM_CLOSE, which gives the window the chance to ask or refuse. Only
        // the default answer to that message destroys it.
        case SC_CLOSE: sendMsg(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        case SC_MOVE:
        case SC_SIZE: moveSizeLoop(hwnd, wParam, lParam); break;
        case SC_KEYMENU:
        case SC_MOUSEMENU: menuSysCommand(hwnd, wParam, lParam); break;
        default: break;
      }
      return 0;
    case WM_CTLCOLOR:
      return defaultCtlColor(static_cast<HDC>(wParam), HIWORD(lParam));
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
      // Agrees to ending the session and to being opened from the icon. A window that objects has
      // to answer these itself.
      return TRUE;
    default:
      return 0;
  }
}

}  // extern "C"
