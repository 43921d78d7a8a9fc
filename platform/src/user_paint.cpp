// Painting: update regions, WM_PAINT and WM_NCPAINT, device contexts of
// windows, invalidation when windows move or draw over each other, and
// window scrolling.
//
// Windows draw straight onto the one virtual screen. A device context clips
// to a rectangle, so a window can draw over the windows that lie above it;
// whatever a drawing covers of a window that shows above it is invalidated
// there, so that every window ends up painted in its place.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/kernel.h"
#include "user_gdi.h"
#include "user_ctl.h"
#include "user_internal.h"

namespace ql::platform::user {
namespace {

// Tracks what each window still has to paint and hands out the device contexts it paints with.
// Invalidation adds client rectangles to a window's update region and flags its frame;
// findPaintWindow picks a window with work pending, and BeginPaint takes the region over and clips
// a context to it. Every context made here is recorded with its window and screen clip, because
// ReleaseDC treats that whole clip as drawn and invalidates the windows above it. Update
// rectangles are in client coordinates, clips in screen coordinates, so most functions convert
// between the two.
struct DcInfo {
  HWND hwnd = 0;
  RECT clip{};
};

// The map is allocated once and not deleted, so it stays usable while other static objects are
// being destroyed.
std::unordered_map<HDC, DcInfo>& dcs() {
  static auto* m = new std::unordered_map<HDC, DcInfo>;
  return *m;
}

// A context that could not be created is not recorded, and the caller gets 0.
HDC makeDC(HWND hwnd, POINT origin, const RECT& clip) {
  HDC dc = gdi::CreateSurfaceDC(&screen(), origin, clip);
  if (dc) dcs()[dc] = DcInfo{hwnd, clip};
  return dc;
}

// Adds the part of a screen rectangle that falls on a window to its update
// region (client part) or its frame (non-client part).
void touchWindow(Window* w, const RECT& screenRect, bool erase) {
  RECT vis = visibleRect(w, false);
  RECT hit = rectIntersect(vis, screenRect);
  if (rectEmpty(hit)) return;
  RECT cr = clientRectScreen(w);
  RECT ci = rectIntersect(hit, cr);
  if (!rectEmpty(ci) && w->redraw) {
    OffsetRect(&ci, -cr.left, -cr.top);
    w->update.add(ci);
    if (erase) w->erase = true;
  }
  // Whatever the hit leaves outside the client area belongs to the frame. With a window at
  // (0,0,100,100), its client area at (4,24,96,96) and a hit of (0,20,50,50), the update region
  // gains (0,0,46,26) in client coordinates and the frame is flagged too.
  RectList nc;
  nc.rects.push_back(hit);
  nc.subtract(cr);
  if (!nc.empty()) w->ncPaint = true;
}

// Marks the whole client area and frame of every shown descendant. A hidden child is skipped with
// its subtree; one with redraw off gets only the frame flag, but its children are still visited.
void invalidateTree(Window* w) {
  for (HWND h : w->children) {
    Window* c = win(h);
    if (!c || !shownOnScreen(c)) continue;
    if (c->redraw) {
      c->update.clear();
      c->update.add(makeRect(0, 0, c->client.right - c->client.left, c->client.bottom - c->client.top));
      c->erase = true;
    }
    c->ncPaint = true;
    invalidateTree(c);
  }
}

}  // namespace

void fillScreenRect(const RECT& r, COLORREF color, const RECT& clip) {
  ql::platform::gdi::Surface& s = screen();
  // The pixels are written directly, without a device context, so clipping to the surface is what
  // keeps the row pointers inside it.
  RECT a = rectIntersect(rectIntersect(r, clip), makeRect(0, 0, s.width, s.height));
  if (rectEmpty(a)) return;
  // COLORREF holds red in its low byte, the surface holds blue there: RGB(255,128,0) becomes
  // 0xFF8000.
  uint32_t px = (static_cast<uint32_t>(GetRValue(color)) << 16) | (static_cast<uint32_t>(GetGValue(color)) << 8) |
                GetBValue(color);
  for (int y = a.top; y < a.bottom; ++y) {
    uint32_t* row = &s.pixels[static_cast<size_t>(y) * s.width];
    std::fill(row + a.left, row + a.right, px);
  }
  markScreenDirty(a);
}

// A null clientRect means the whole client area. With redraw off the client part is dropped
// instead of being kept for later, which is why LockWindowUpdate invalidates everything when it
// unlocks.
void invalidateWindow(Window* w, const RECT* clientRect, bool erase, bool frame) {
  if (!w || !shownOnScreen(w)) return;
  RECT full = makeRect(0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top);
  RECT r = clientRect ? rectIntersect(*clientRect, full) : full;
  if (w->redraw) {
    w->update.add(r);
    if (erase && !rectEmpty(r)) w->erase = true;
  }
  if (frame) {
    w->ncPaint = true;
    invalidateTree(w);
  }
}

// Skips `except` and its descendants. The rectangle is in screen coordinates; touchWindow converts
// it for each window.
void invalidateScreen(const RECT& screenRect, HWND except) {
  for (HWND h : paintOrder()) {
    if (except && isDescendantOrSelf(except, h)) continue;
    Window* w = win(h);
    if (w && shownOnScreen(w)) touchWindow(w, screenRect, true);
  }
}

void noteDrawn(HWND hwnd, const RECT& screenRect) {
  if (rectEmpty(screenRect)) return;
  markScreenDirty(screenRect);
  std::vector<HWND> order = paintOrder();
  auto it = std::find(order.begin(), order.end(), hwnd);
  if (it == order.end()) return;
  // Windows later in the paint order lie above this one, so only those can have been drawn over. A
  // window missing from the order has nothing to compare with and leaves only the dirty mark.
  for (++it; it != order.end(); ++it) {
    Window* w = win(*it);
    if (w && shownOnScreen(w)) touchWindow(w, screenRect, true);
  }
}

// Takes the first match in paint order, so lower windows paint before those above them. Releasing
// the lower window's context may invalidate upper ones, which then get their turn. A filter limits
// the search to that window and its children.
bool findPaintWindow(HWND filter, HWND* out) {
  for (HWND h : paintOrder()) {
    Window* w = win(h);
    if (!w || !shownOnScreen(w) || !w->redraw) continue;
    if (w->update.empty() && !w->ncPaint) continue;
    if (filter && !(h == filter || IsChild(filter, h))) continue;
    *out = h;
    return true;
  }
  return false;
}

void windowGone(HWND hwnd) {
  // The handles are collected first because erasing from the map inside the loop would invalidate
  // its iterator.
  std::vector<HDC> mine;
  for (auto& [dc, info] : dcs())
    if (info.hwnd == hwnd) mine.push_back(dc);
  for (HDC dc : mine) {
    dcs().erase(dc);
    gdi::ReleaseSurfaceDC(dc);
  }
  timersOfWindowGone(hwnd);
  removeWindowMessages(hwnd);
  forgetControl(hwnd);
  forgetWindowScroll(hwnd);
}

void releaseAllDCs() {
  for (auto& [dc, info] : dcs())
    gdi::ReleaseSurfaceDC(dc);
  dcs().clear();
}

}  // namespace ql::platform::user

using namespace ql::platform::user;
using ql::platform::user::makeRect;

extern "C" {

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  Window* w = win(hwnd);
  if (!w || !ps) return 0;
  std::memset(ps, 0, sizeof *ps);
  caretHideForPaint(hwnd, true);
  if (w->ncPaint) {
    // Cleared before the message goes out, so a frame invalidation made by the handler survives.
    // The handler may also destroy the window, so it is looked up again.
    w->ncPaint = false;
    sendMsg(hwnd, WM_NCPAINT, 1, 0);
    if (!(w = win(hwnd))) return 0;
  }
  RECT full = makeRect(0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top);
  RECT paint = rectIntersect(w->update.bounds(), full);
  bool erase = w->erase;
  // The region is emptied before any drawing, so whatever is invalidated during the paint counts
  // for the next one.
  w->update.clear();
  w->erase = false;
  ps->rcPaint = paint;
  RECT clip = paint;
  POINT o = clientOrigin(w);
  OffsetRect(&clip, o.x, o.y);
  // A window that is hidden or has redraw off still gets a context, but with an empty clip, so
  // nothing it draws shows.
  clip = shownOnScreen(w) && w->redraw ? rectIntersect(clip, visibleRect(w, true)) : makeRect(0, 0, 0, 0);
  HDC dc = makeDC(hwnd, o, clip);
  ps->hdc = dc;
  ps->fErase = TRUE;
  // fErase tells the painter that the background is still to be erased. It is FALSE when the
  // handler did it or no erase was asked for, and stays TRUE when the handler returns 0 or there
  // was nothing to draw on.
  if (erase && dc && !rectEmpty(clip)) ps->fErase = sendMsg(hwnd, WM_ERASEBKGND, dc, 0) ? FALSE : TRUE;
  else if (!erase) ps->fErase = FALSE;
  return dc;
}

void EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (ps && ps->hdc) ReleaseDC(hwnd, ps->hdc);
  caretHideForPaint(hwnd, false);
}

void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  // Without a window the rectangle is taken in screen coordinates and reaches all shown windows,
  // with erasing whatever `erase` says.
  if (!hwnd) {
    ql::platform::gdi::Surface& s = screen();
    RECT all = rect ? *rect : makeRect(0, 0, s.width, s.height);
    invalidateScreen(all);
    return;
  }
  invalidateWindow(win(hwnd), rect, erase != 0, false);
}

void ValidateRect(HWND hwnd, const RECT* rect) {
  Window* w = win(hwnd);
  if (!w) return;
  if (!rect) {
    w->update.clear();
    w->erase = false;
    return;
  }
  w->update.subtract(*rect);
  if (w->update.empty()) w->erase = false;
}

void InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  if (!rgn) {
    InvalidateRect(hwnd, nullptr, erase);
    return;
  }
  RECT box;
  // GetRgnBox returns 1 for an empty region and 0 on error, so neither invalidates anything. Other
  // regions count as their bounding box, which may repaint more than was asked.
  if (GetRgnBox(rgn, &box) > 1) InvalidateRect(hwnd, &box, erase);
}

void ValidateRgn(HWND hwnd, HRGN rgn) {
  if (!rgn) {
    ValidateRect(hwnd, nullptr);
    return;
  }
  // A region validates only its bounds when it is a rectangle; for other
  // shapes the update region is kept, which costs a repaint, never a loss.
  RECT box;
  if (GetRgnBox(rgn, &box) == 2) ValidateRect(hwnd, &box);
}

BOOL GetUpdateRect(HWND hwnd, RECT* out, BOOL erase) {
  Window* w = win(hwnd);
  if (!w) return FALSE;
  RECT b = w->update.bounds();
  if (out) *out = b;
  if (erase && w->erase && !w->update.empty()) {
    HDC dc = GetDC(hwnd);
    if (dc) {
      if (sendMsg(hwnd, WM_ERASEBKGND, dc, 0)) w->erase = false;
      ReleaseDC(hwnd, dc);
    }
  }
  return !rectEmpty(b);
}

void UpdateWindow(HWND hwnd) {
  Window* w = win(hwnd);
  if (!w || !shownOnScreen(w) || !w->redraw) return;
  // Sends WM_PAINT straight to the window procedure, so the painting is done before this returns;
  // without pending work no message is sent.
  if (!w->update.empty() || w->ncPaint) sendMsg(hwnd, WM_PAINT, 0, 0);
  collectGarbage();
}

HDC GetDC(HWND hwnd) {
  Window* w = hwnd ? win(hwnd) : desktop();
  if (!w) return 0;
  RECT clip = shownOnScreen(w) ? visibleRect(w, true) : makeRect(0, 0, 0, 0);
  return makeDC(w->hwnd, clientOrigin(w), clip);
}

HDC GetWindowDC(HWND hwnd) {
  Window* w = hwnd ? win(hwnd) : desktop();
  if (!w) return 0;
  RECT wr = windowRectScreen(w);
  RECT clip = shownOnScreen(w) ? visibleRect(w, false) : makeRect(0, 0, 0, 0);
  return makeDC(w->hwnd, POINT{wr.left, wr.top}, clip);
}

// A context of a child window that may draw around it on its parent's
// surface: origin at the window's top-left corner (window coordinates),
// clipped to the parent's visible client area and to `area` (window
// coordinates; null for no further limit). What it draws counts as the
// window's own, so only windows that show above it there are repainted.
HDC PlatformGetParentDC(HWND hwnd, const RECT* area) {
  Window* w = win(hwnd);
  if (!w) return 0;
  Window* p = win(w->parent);
  RECT wr = windowRectScreen(w);
  RECT clip = makeRect(0, 0, 0, 0);
  if (p && shownOnScreen(w)) {
    // The desktop as parent would open the whole screen, so a top-level window is held to its own
    // visible rectangle.
    clip = p->hwnd == state().desktop ? visibleRect(w, false) : visibleRect(p, true);
    if (area) {
      RECT a = *area;
      OffsetRect(&a, wr.left, wr.top);
      clip = rectIntersect(clip, a);
    }
  }
  return makeDC(w->hwnd, POINT{wr.left, wr.top}, clip);
}

int ReleaseDC(HWND hwnd, HDC dc) {
  auto it = dcs().find(dc);
  if (it == dcs().end()) return 0;
  // Copied before the entry is erased, since the clip and window are needed afterwards. A handle
  // that is not in the map returns 0 and changes nothing.
  DcInfo info = it->second;
  dcs().erase(it);
  (void)hwnd;
  ql::platform::gdi::ReleaseSurfaceDC(dc);
  markScreenDirty(info.clip);
  noteDrawn(info.hwnd, info.clip);
  return 1;
}

void ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
  Window* w = win(hwnd);
  if (!w || (!dx && !dy)) return;
  RECT full = makeRect(0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top);
  RECT area = scroll ? rectIntersect(*scroll, full) : full;
  RECT limit = clip ? rectIntersect(*clip, full) : full;
  // The pending update region moves with the contents.
  RectList moved;
  for (const RECT& r : w->update.rects) {
    RECT in = rectIntersect(r, area);
    RectList rest;
    // The part of a pending rectangle outside the scrolled area stays put. The part inside is
    // added at its new place and kept at the old one: with dy = -10, (0,50,100,60) yields
    // (0,40,100,50) and itself.
    rest.rects.push_back(r);
    rest.subtract(area);
    for (const RECT& o : rest.rects) moved.add(o);
    if (!rectEmpty(in)) {
      OffsetRect(&in, dx, dy);
      moved.add(rectIntersect(in, limit));
      RECT left = r;   // the part it left stays invalid
      moved.add(rectIntersect(left, area));
    }
  }
  w->update = moved;
  if (shownOnScreen(w) && w->redraw) {
    POINT o = clientOrigin(w);
    RECT vis = visibleRect(w, true);
    RECT src = area;
    OffsetRect(&src, o.x, o.y);
    src = rectIntersect(src, vis);
    RECT lim = limit;
    OffsetRect(&lim, o.x, o.y);
    lim = rectIntersect(lim, vis);
    RECT dst = src;
    OffsetRect(&dst, dx, dy);
    dst = rectIntersect(dst, lim);
    ql::platform::gdi::Surface& s = screen();
    if (!rectEmpty(dst)) {
      int wpx = dst.right - dst.left;
      // Source and destination usually overlap, so the rows go through a buffer; copying in place
      // could overwrite rows not yet read. Pixel (x, y) comes from (x - dx, y - dy).
      std::vector<uint32_t> tmp(static_cast<size_t>(wpx) * (dst.bottom - dst.top));
      for (int y = dst.top; y < dst.bottom; ++y)
        std::memcpy(&tmp[static_cast<size_t>(y - dst.top) * wpx],
                    &s.pixels[static_cast<size_t>(y - dy) * s.width + (dst.left - dx)], sizeof(uint32_t) * wpx);
      for (int y = dst.top; y < dst.bottom; ++y)
        std::memcpy(&s.pixels[static_cast<size_t>(y) * s.width + dst.left],
                    &tmp[static_cast<size_t>(y - dst.top) * wpx], sizeof(uint32_t) * wpx);
      markScreenDirty(dst);
    }
    // What was not filled by moved pixels needs painting.
    RectList exposed;
    RECT areaScreen = area;
    OffsetRect(&areaScreen, o.x, o.y);
    // For a fully visible client area of 100 by 100 and dy = -10, the moved pixels fill rows 0 to
    // 89, which leaves rows 90 to 99 to paint.
    exposed.add(rectIntersect(areaScreen, lim));
    exposed.subtract(dst);
    // Pixels that came from windows lying above this one are not its own.
    std::vector<HWND> order = paintOrder();
    auto it = std::find(order.begin(), order.end(), hwnd);
    if (it != order.end()) {
      for (++it; it != order.end(); ++it) {
        Window* above = win(*it);
        if (!above || !shownOnScreen(above) || isDescendantOrSelf(hwnd, *it)) continue;
        RECT cover = rectIntersect(visibleRect(above, false), src);
        if (rectEmpty(cover)) continue;
        // The foreign pixels were copied along with the rest, so the place to repaint is the
        // covered rectangle shifted by the same distance.
        OffsetRect(&cover, dx, dy);
        exposed.add(rectIntersect(cover, lim));
      }
    }
    for (RECT r : exposed.rects) {
      OffsetRect(&r, -o.x, -o.y);
      w->update.add(r);
      w->erase = true;
    }
    // The copy may also have landed on windows above this one, which have to paint themselves
    // again.
    noteDrawn(hwnd, dst);
  }
  if (!scroll) {
    // Children move only when no scroll rectangle is given. The list is copied and each handle
    // looked up again, because moving a child can run window code that changes the list.
    std::vector<HWND> kids = w->children;
    for (HWND h : kids) {
      Window* c = win(h);
      if (!c) continue;
      SetWindowPos(h, 0, c->rc.left + dx, c->rc.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
}

BOOL LockWindowUpdate(HWND hwnd) {
  static HWND locked = 0;
  // One window at a time holds the lock: another is refused until a call with 0 releases it, while
  // the holder may ask again.
  if (hwnd && locked && locked != hwnd) return FALSE;
  if (hwnd) {
    if (Window* w = win(hwnd)) w->redraw = false;
  } else if (Window* w = win(locked)) {
    // Redraw has to be back on before invalidateWindow, which would otherwise add nothing to the
    // update region.
    w->redraw = true;
    invalidateWindow(w, nullptr, true, true);
  }
  locked = hwnd;
  return TRUE;
}

BOOL PlatformSaveScreen(HWND hwnd, LPCSTR path) {
  if (!path) return FALSE;
  ql::platform::gdi::Surface& s = screen();
  RECT part = makeRect(0, 0, s.width, s.height);
  if (hwnd) {
    Window* w = win(hwnd);
    if (!w) return FALSE;
    // The picture is cut from the screen surface, so windows lying over this one appear in it. A
    // window wholly off the screen gives FALSE.
    part = rectIntersect(windowRectScreen(w), part);
    if (rectEmpty(part)) return FALSE;
  }
  return ql::platform::gdi::SavePng(s, part, path) ? TRUE : FALSE;
}

DWORD PlatformScreenPixel(int x, int y) {
  ql::platform::gdi::Surface& s = screen();
  // The value for a point off the screen differs from white as fillScreenRect writes it, which is
  // 0x00FFFFFF.
  if (x < 0 || y < 0 || x >= s.width || y >= s.height) return 0xFFFFFFFFu;
  return s.at(x, y);
}

}  // extern "C"
