// The 3-D dialog look on dialog windows: subclassing, the dialog record and
// its colours, the two-tone background with its band, the frame and
// caption, the minimize box, and the bevel, tile and rectangle drawing
// routines that the controls and other programs share.
#include <algorithm>
#include <cstring>
#include <vector>

#include "look3d_internal.h"
#include "platform/kernel.h"

namespace ql::utl::look3d {

// ---- Subclassing and records ---------------------------------------------

bool subclassWindow(HWND hwnd, WNDPROC proc) {
  // Either half being present means the window is already subclassed. A second pass would store
  // the replacement as its own previous procedure, and callPrevious would then call itself without
  // end.
  if (!IsWindow(hwnd) || GetProp(hwnd, kPropLow) || GetProp(hwnd, kPropHigh)) return false;
  LONG old = GetWindowLong(hwnd, GWL_WNDPROC);
  if (!old) return false;
  auto u = static_cast<DWORD>(old);
  // Both halves are stored before the procedure is switched, so the first message that reaches the
  // new procedure can already be forwarded. If either write fails, both properties are removed and
  // the window stays as it was.
  if (!SetProp(hwnd, kPropLow, LOWORD(u)) || !SetProp(hwnd, kPropHigh, HIWORD(u))) {
    RemoveProp(hwnd, kPropLow);
    RemoveProp(hwnd, kPropHigh);
    return false;
  }
  if (!SetWindowLong(hwnd, GWL_WNDPROC, PlatformProcToLong(proc))) {
    RemoveProp(hwnd, kPropLow);
    RemoveProp(hwnd, kPropHigh);
    return false;
  }
  return true;
}

// Joins the two 16-bit halves back into one address. A null result becomes DefWindowProc, so
// callers can forward without testing it.
WNDPROC previousProc(HWND hwnd) {
  DWORD v = MAKELONG(GetProp(hwnd, kPropLow), GetProp(hwnd, kPropHigh));
  WNDPROC p = PlatformLongToProc(static_cast<LONG>(v));
  return p ? p : DefWindowProc;
}

// Forwards to the procedure that subclassWindow saved. On WM_NCDESTROY it also undoes the
// subclassing, and the address has to be read before the properties go, because the final call
// still needs it.
LRESULT callPrevious(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC prev = previousProc(hwnd);
  if (msg == WM_NCDESTROY) {
    SetWindowLong(hwnd, GWL_WNDPROC, PlatformProcToLong(prev));
    RemoveProp(hwnd, kPropLow);
    RemoveProp(hwnd, kPropHigh);
  }
  return CallWindowProc(prev, hwnd, msg, wParam, lParam);
}

// Detaches the block from the window before freeing it, so a later lookup finds nothing rather
// than freed memory. It releases the block alone: a brush or list that the block refers to must be
// freed beforehand, as destroyRecord and freeRectList do.
void freeRecord(HWND hwnd, const char* prop) {
  HGLOBAL h = RemoveProp(hwnd, prop);
  if (h) {
    GlobalUnlock(h);
    GlobalFree(h);
  }
}

// Keeps grey text from vanishing into the background. Only an exact match is altered: C0C0C0 on
// C0C0C0 becomes 808080, while 808080 on 808080 becomes C0C0C0.
COLORREF visibleGrey(COLORREF grey, COLORREF lower) {
  if (grey != lower) return grey;
  return lower == RGB(0xC0, 0xC0, 0xC0) ? RGB(0x80, 0x80, 0x80) : RGB(0xC0, 0xC0, 0xC0);
}

// Fills the record's colours from the source number in the low three bits of its flags, then lets
// the registered block override the button and text colours. The flags must therefore be set
// before this is called.
void loadDialogColours(CTLDIALOGDATA* d, const Registration* reg) {
  const Settings& g = settings();
  int source = d->flags & 7;
  // The block is null unless the registration carries colours, and the overrides further down
  // depend on that test.
  const CTLCOLORS* block = reg && reg->hasColours ? &reg->colours : nullptr;
  // Source 4 means the registered block. Without a block it falls back to the system button
  // colours, so the source 4 branch below can use the pointer without a check.
  if ((d->flags & CTLDLG_SYSCOLORS) || source == 3 || (source == 4 && !block)) {
    d->lower = d->upper = GetSysColor(COLOR_BTNFACE);
    d->highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    d->shadow = GetSysColor(COLOR_BTNSHADOW);
    d->text = d->buttonText = GetSysColor(COLOR_BTNTEXT);
    d->grayText = GetSysColor(COLOR_GRAYTEXT);
  } else if (source == 2) {
    d->upper = GetSysColor(COLOR_APPWORKSPACE);
    d->lower = d->shadow = d->highlight = GetSysColor(COLOR_WINDOW);
    d->text = GetSysColor(COLOR_WINDOWTEXT);
    d->buttonText = GetSysColor(COLOR_BTNTEXT);
    d->grayText = GetSysColor(COLOR_GRAYTEXT);
  } else if (source == 4) {
    d->lower = block->dialogLower;
    d->upper = block->dialogUpper;
    d->shadow = block->dialogShadow;
    d->highlight = block->dialogHighlight;
    d->text = block->dialogText;
    d->grayText = block->dialogGrayText;
    d->buttonText = block->buttonText;
  } else {
    d->lower = g.dialogLower;
    d->upper = g.dialogUpper;
    d->shadow = g.dialogShadow;
    d->highlight = g.dialogHighlight;
    d->text = d->buttonText = g.dialogText;
    d->grayText = g.dialogGray;
  }
  // Equal sources need no work, since the branch above has already set a matching button colour.
  if (block && block->buttonSource != block->dialogSource) {
    switch (block->buttonSource) {
      case 1:
        // This reads the dialog's text colour before the visualSource step below may replace it,
        // so the order of the two steps matters.
        d->buttonText = block->dialogSource == 2 ? GetSysColor(COLOR_WINDOWTEXT) : d->text;
        break;
      case 2:
        d->buttonText = GetSysColor(COLOR_WINDOWTEXT);
        break;
      case 3:
        d->buttonText = GetSysColor(COLOR_BTNTEXT);
        break;
      case 4:
        d->buttonText = block->buttonText;
        break;
      default:
        break;
    }
  }
  if (block && block->visualSource != block->dialogSource) {
    if (block->visualSource == 2 || block->visualSource == 3) d->text = GetSysColor(COLOR_WINDOWTEXT);
    else if (block->visualSource == 4) d->text = block->dialogText;
  }
  // Done last, because it compares the final grey with the final lower colour, whichever branch
  // supplied them.
  d->grayText = visibleGrey(d->grayText, d->lower);
}

// Returns a brush cached in the record and rebuilt when the lower colour has changed. The record
// owns it, so callers must not delete it. If creation fails the field stays null, the stock grey
// brush is lent out and the next call tries again.
HBRUSH lowerBrush(CTLDIALOGDATA* d) {
  if (d->lowerBrush && d->lowerBrushColour == d->lower) return d->lowerBrush;
  if (d->lowerBrush) DeleteObject(d->lowerBrush);
  d->lowerBrush = CreateSolidBrush(d->lower);
  d->lowerBrushColour = d->lower;
  return d->lowerBrush ? d->lowerBrush : static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
}

// ---- Caption box bitmaps ----------------------------------------------------

namespace {

// Shared by the dialogs: the records copy these handles without owning them, and destroyRecord
// leaves them alone. freeBitmaps is what deletes them.
HBITMAP g_sysMenu = 0, g_minimize = 0;

// Creates a bitmap and lets the callback paint it through a memory context. The caller owns the
// result; 0 means that the context or the bitmap could not be made.
HBITMAP paintBitmap(int w, int h, void (*draw)(HDC, int, int)) {
  HDC screen = GetDC(0);
  HDC mem = CreateCompatibleDC(screen);
  // Made compatible with the screen and not with the memory context, which starts out holding a
  // monochrome bitmap and would yield a monochrome one.
  HBITMAP bm = CreateCompatibleBitmap(screen, w, h);
  ReleaseDC(0, screen);
  if (!mem || !bm) {
    if (mem) DeleteDC(mem);
    if (bm) DeleteObject(bm);
    return 0;
  }
  HGDIOBJ old = SelectObject(mem, bm);
  draw(mem, w, h);
  // The bitmap must leave this context before it is returned, since a bitmap can be selected into
  // one memory context at a time.
  SelectObject(mem, old);
  DeleteDC(mem);
  return bm;
}

// Paints a solid rectangle whose right and bottom edges are exclusive. If no brush can be made,
// the area turns black.
void fill(HDC dc, int l, int t, int r, int b, COLORREF c) {
  HBRUSH br = CreateSolidBrush(c);
  RECT rc{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b)};
  FillRect(dc, &rc, br ? br : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  if (br) DeleteObject(br);
}

// Two boxes side by side: a document window's (short bar) and an
// application window's (long bar with a shadow).
void drawSysMenu(HDC dc, int w, int h) {
  // For the 36 by 16 bitmap, half is 18 and the middle row is 8. The short bar covers columns 4 to
  // 13 and the long one columns 21 to 32, white on rows 7 and 8 and black on row 9, with the grey
  // shadow in column 33.
  int half = w / 2;
  fill(dc, 0, 0, w, h, RGB(0xC0, 0xC0, 0xC0));
  int my = h / 2;
  fill(dc, 4, my - 1, half - 4, my + 1, RGB(0xFF, 0xFF, 0xFF));
  fill(dc, 4, my + 1, half - 4, my + 2, RGB(0, 0, 0));
  fill(dc, half + 3, my - 1, w - 3, my + 1, RGB(0xFF, 0xFF, 0xFF));
  fill(dc, half + 3, my + 1, w - 3, my + 2, RGB(0, 0, 0));
  fill(dc, w - 3, my - 1, w - 2, my + 2, RGB(0x80, 0x80, 0x80));
}

// A downward triangle inside a one-pixel frame.
void drawMinimize(HDC dc, int w, int h) {
  fill(dc, 0, 0, w, h, RGB(0x80, 0x80, 0x80));
  fill(dc, 1, 1, w - 1, h - 1, RGB(0xC0, 0xC0, 0xC0));
  int cx = w / 2, top = h / 2 - 2;
  // Each row is two pixels narrower than the one above. At 18 by 16 the rows 6 to 9 are 8, 6, 4
  // and 2 pixels wide, centred on column 9.
  for (int i = 0; i < 4; ++i) fill(dc, cx - 4 + i, top + i, cx + 4 - i, top + i + 1, RGB(0, 0, 0));
}

}  // namespace

// Built on first use. A failed attempt leaves the handle at 0, so the next call tries again.
HBITMAP sysMenuBitmap() {
  if (!g_sysMenu) g_sysMenu = paintBitmap(36, 16, drawSysMenu);
  return g_sysMenu;
}
HBITMAP minimizeBitmap() {
  if (!g_minimize) g_minimize = paintBitmap(18, 16, drawMinimize);
  return g_minimize;
}
// Clears the handles as well, so a later request builds new bitmaps. Dialog records still holding
// the old handles would be left with deleted objects, so call this once no dialog uses them.
void freeBitmaps() {
  if (g_sysMenu) DeleteObject(g_sysMenu);
  if (g_minimize) DeleteObject(g_minimize);
  g_sysMenu = g_minimize = 0;
}

// ---- The dialog's registered rectangles -----------------------------------

namespace {

struct RectStyle {
  RECT rect;
  bool hidden;
  // Bits 1, 2 and 4 choose the outer border in paintRect, and the first one set wins. The value is
  // fixed at creation; later calls change the colour or the hidden state.
  UINT flags;
  int sysColour;   // -1 unless the colour is a system colour index
  COLORREF colour;
};

struct RectList {
  // Callers keep positions in this vector as their index, so entries are appended and hidden but
  // not erased. Removing one would shift the indices after it.
  std::vector<RectStyle> items;
};

// The list lives in a global block that holds a pointer to the native list.
RectList* rectList(HWND d) {
  HGLOBAL h = GetProp(d, kPropRects);
  if (!h) return nullptr;
  auto* p = static_cast<RectList**>(GlobalLock(h));
  return p ? *p : nullptr;
}

// Reuses an existing list, so indices already handed out stay valid. It returns null when the
// block cannot be created.
RectList* makeRectList(HWND d) {
  if (RectList* l = rectList(d)) return l;
  auto** slot = makeRecord<RectList*>(d, kPropRects);
  if (!slot) return nullptr;
  *slot = new RectList;
  return *slot;
}

void freeRectList(HWND d) {
  // The block holds just a pointer, so the list itself has to be deleted before the block is
  // freed.
  if (RectList* l = rectList(d)) delete l;
  freeRecord(d, kPropRects);
}

// Draws from the registered edge in both directions: a black line on the edge, the colour inside
// it and the 3-D border outside. With a rectangle of 10,10,50,30 the fill covers 11,11,49,29 and
// an etched border starts at 8,8, its two-pixel lines ending just short of the black frame.
void paintRect(HDC dc, const RectStyle& r) {
  if (r.hidden) return;
  HBRUSH frame = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  FrameRect(dc, &r.rect, frame);
  RECT in = r.rect;
  InflateRect(&in, -1, -1);
  HBRUSH br = CreateSolidBrush(r.colour);
  FillRect(dc, &in, br ? br : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  if (br) DeleteObject(br);
  RECT out = r.rect;
  InflateRect(&out, 1, 1);
  COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW);
  if (r.flags & 1) {
    InflateRect(&out, 1, 1);
    RUZARUVDRAW3DEFFECT(MAKELONG(CTL3D_ALL | CTL3D_ETCHED, dc), &out, hi, sh);
  } else if (r.flags & 2) {
    RUZARUVDRAW3DEFFECT(MAKELONG(CTL3D_ALL | 2, dc), &out, hi, sh);
  } else if (r.flags & 4) {
    RUZARUVDRAW3DEFFECT(MAKELONG(CTL3D_ALL | 3, dc), &out, hi, sh);
  }
}

void invalidateRectStyle(HWND d, const RectStyle& r) {
  RECT out = r.rect;
  // Two pixels is the reach of the widest border, the etched one. A smaller margin would leave
  // parts of it on screen after hiding.
  InflateRect(&out, 2, 2);
  InvalidateRect(d, &out, TRUE);
}

}  // namespace

// ---- Layout of the standard buttons -----------------------------------------

namespace {

// Converts both corners from screen to the dialog's client coordinates, which the layout code
// works in.
RECT childRect(HWND d, HWND c) {
  RECT r;
  GetWindowRect(c, &r);
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ScreenToClient(d, &a);
  ScreenToClient(d, &b);
  return RECT{a.x, a.y, b.x, b.y};
}

// Margins of the band from the standard buttons (ids 1 to 7).
void buttonLayout(HWND d, int16_t m[4]) {
  // The margins are ordered left, top, right, bottom. These defaults give a narrow band and remain
  // in force when no standard button exists or the computed margin would fill the dialog.
  m[0] = 4;
  m[1] = 4;
  m[2] = 5;
  m[3] = 5;
  RECT cr;
  GetClientRect(d, &cr);
  int w = cr.right, h = cr.bottom;
  HWND b = 0;
  // The first id that exists, counting up from 1, stands for the whole button group.
  for (int id = 1; id <= 7 && !b; ++id) b = GetDlgItem(d, id);
  if (b) {
    RECT r = childRect(d, b);
    bool leftHalf = r.left < w / 2 && r.right < w / 2;
    bool upperHalf = r.top < h / 2 && r.bottom < h / 2;
    // Decides whether the buttons form a row along the bottom or a column at the right. A button
    // wholly in the left half counts as bottom; otherwise it must not lie wholly in the upper half
    // and must be nearer to the bottom than to the right edge.
    bool alongBottom = leftHalf || (!upperHalf && (h - r.bottom) < (w - r.right));
    if (alongBottom) {
      // Twice the distance from the button's centre to the edge, less two, so the button sits
      // about midway in the band. In a client height of 100, a button from 76 to 90 has its centre
      // at 83 and gives 2 * 17 - 2 = 32. The band then starts at 68, with 8 pixels above the
      // button and 10 below.
      int margin = 2 * (h - (r.top + r.bottom) / 2) - 2;
      if (margin < h) m[3] = static_cast<int16_t>(margin);
    } else {
      int margin = 2 * (w - (r.left + r.right) / 2) - 2;
      if (margin < w) m[2] = static_cast<int16_t>(margin);
    }
  }
  RECT inner{static_cast<int16_t>(m[0]), static_cast<int16_t>(m[1]), static_cast<int16_t>(w - m[2]),
             static_cast<int16_t>(h - m[3])};
  for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    RECT r = childRect(d, c);
    bool inside = r.left > inner.left && r.top > inner.top && r.right < inner.right && r.bottom < inner.bottom;
    bool outside = r.right < inner.left || r.left > inner.right || r.bottom < inner.top || r.top > inner.bottom;
    // A child that crosses or touches the inner edge would have the bevel drawn through it. One
    // such child is enough to drop all margins to 0, which paintBackground takes as no band.
    if (!inside && !outside) {
      m[0] = m[1] = m[2] = m[3] = 0;
      return;
    }
  }
}

void applyLayout(HWND d, CTLDIALOGDATA* rec) {
  int16_t m[4];
  buttonLayout(d, m);
  rec->marginLeft = m[0];
  rec->marginTop = m[1];
  rec->marginRight = m[2];
  rec->marginBottom = m[3];
}

}  // namespace

// ---- Frame metrics and painting ----------------------------------------------

namespace {

// Derives frame kind, widths and caption height from the current window styles. The kinds are 3
// sizing frame, 2 dialog frame, 1 single line and 0 none, tested in that order, because a window
// may carry several of these style bits.
void frameMetrics(HWND hwnd, CTLDIALOGDATA* d) {
  DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
  DWORD ex = static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE));
  if (style & WS_THICKFRAME) {
    d->frameKind = 3;
    d->frameX = static_cast<int16_t>(GetSystemMetrics(SM_CXFRAME));
    d->frameY = static_cast<int16_t>(GetSystemMetrics(SM_CYFRAME));
  } else if ((ex & WS_EX_DLGMODALFRAME) || ((style & WS_DLGFRAME) && !(style & WS_BORDER))) {
    d->frameKind = 2;
    d->frameX = static_cast<int16_t>(GetSystemMetrics(SM_CXDLGFRAME));
    d->frameY = static_cast<int16_t>(GetSystemMetrics(SM_CYDLGFRAME));
  } else if (style & WS_BORDER) {
    d->frameKind = 1;
    d->frameX = d->frameY = 1;
  } else {
    d->frameKind = 0;
    d->frameX = d->frameY = 0;
  }
  // Both bits of WS_CAPTION must be present. A plain non-zero test would also accept a window that
  // has a border and no caption.
  d->captionHeight = (style & WS_CAPTION) == WS_CAPTION ? static_cast<int16_t>(GetSystemMetrics(SM_CYCAPTION)) : 0;
}

// Gives the box in window coordinates, with 0,0 at the window's outer corner, as GetWindowDC
// needs. For kind 2 with width 300, frame 4 by 4, caption 20 and an 18 by 16 bitmap, right is 296
// and top is 2 + 4 + 1 = 7, so the box is 278,7,296,23.
RECT minimizeBox(HWND hwnd, const CTLDIALOGDATA* d) {
  RECT wr;
  GetWindowRect(hwnd, &wr);
  int w = wr.right - wr.left;
  int bw = d->minimizeWidth, bh = d->minimizeHeight, ch = d->captionHeight;
  int right, top;
  if (d->frameKind == 3) {
    right = w - d->frameX - 1;
    top = (ch - bh) / 2 + d->frameY;
  } else if (d->frameKind == 2) {
    right = w - d->frameX;
    top = (ch - bh) / 2 + d->frameY + 1;
  } else {
    right = w - 1;
    top = (ch - bh) / 2 + 1;
  }
  return RECT{static_cast<int16_t>(right - bw), static_cast<int16_t>(top), static_cast<int16_t>(right),
              static_cast<int16_t>(top + bh)};
}

bool hasMinimizeBox(HWND hwnd, const CTLDIALOGDATA* d) {
  return d->minimize && d->captionHeight && (GetWindowLong(hwnd, GWL_STYLE) & WS_MINIMIZEBOX);
}

// Draws the box raised or pressed and records the state in the record's flags. Without force an
// unchanged state draws nothing, which keeps mouse moves from flickering; paintFrame passes force
// because it has just painted over the box.
void drawMinimizeBox(HWND hwnd, CTLDIALOGDATA* d, bool pressed, bool force) {
  if (!hasMinimizeBox(hwnd, d)) return;
  bool was = (d->flags & CTLDLG_PRESSED) != 0;
  if (was == pressed && !force) return;
  d->flags = static_cast<BYTE>(pressed ? (d->flags | CTLDLG_PRESSED) : (d->flags & ~CTLDLG_PRESSED));
  RECT box = minimizeBox(hwnd, d);
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  int g = d->frameKind >= 2 ? 2 : 1;
  HDC mem = CreateCompatibleDC(dc);
  if (mem) {
    HGDIOBJ old = SelectObject(mem, d->minimize);
    // The pressed picture moves one pixel right and down, which together with the swapped bevel
    // makes the box appear to sink.
    int x = box.left + g + (pressed ? 1 : 0), y = box.top + 1 + (pressed ? 1 : 0);
    // Leaves the bitmap's own one-pixel frame behind. From 18 by 16 it copies 14 by 13 pixels
    // starting at 2,1, and the bevel drawn below supplies the edge instead.
    BitBlt(dc, x, y, d->minimizeWidth - 4, d->minimizeHeight - 3, mem, 2, 1, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
  }
  // The low six bits select style 3 when pressed and 2 when raised. Both are one pixel wide; 3
  // swaps highlight and shadow.
  RUZARUVDRAW3DEFFECT(MAKELONG(pressed ? 0x4003 : 0xB002, dc), &box, d->highlight, d->shadow);
  ReleaseDC(hwnd, dc);
}

// Works in screen coordinates, unlike minimizeBox, so callers must convert client positions first.
bool pointInMinimizeBox(HWND hwnd, const CTLDIALOGDATA* d, POINT screenPt) {
  RECT wr;
  GetWindowRect(hwnd, &wr);
  int right = d->frameKind == 2 ? wr.right - d->frameX : wr.right - 1;
  int top = d->frameKind == 2 ? wr.top + d->frameY : wr.top + 1;
  RECT hit{static_cast<int16_t>(right - d->minimizeWidth), static_cast<int16_t>(top), static_cast<int16_t>(right),
           static_cast<int16_t>(top + d->minimizeHeight)};
  return PtInRect(&hit, screenPt);
}

void drawSysMenuBox(HWND hwnd, CTLDIALOGDATA* d) {
  if (!d->captionHeight || !d->sysMenu || !(GetWindowLong(hwnd, GWL_STYLE) & WS_SYSMENU)) return;
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  BITMAP bm{};
  GetObject(d->sysMenu, sizeof bm, &bm);
  // The bitmap holds two pictures side by side, so one picture is half its width when the record
  // has no stored value.
  int half = d->sysMenuHalfWidth ? d->sysMenuHalfWidth : bm.bmWidth / 2;
  int x = d->frameX + 1, y = d->frameY + (d->captionHeight - 1 - bm.bmHeight) / 2;
  // The box starts one pixel left of the picture and spans the caption's height, so grey shows
  // around a bitmap that is shorter than the caption.
  RECT box{static_cast<int16_t>(d->frameX), static_cast<int16_t>(d->frameY), static_cast<int16_t>(x + half),
           static_cast<int16_t>(d->frameY + d->captionHeight - 1)};
  FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  HDC mem = CreateCompatibleDC(dc);
  if (mem) {
    HGDIOBJ old = SelectObject(mem, d->sysMenu);
    // The application window's half of the bitmap.
    BitBlt(dc, x, y, half, bm.bmHeight, mem, half, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
  }
  ReleaseDC(hwnd, dc);
}

bool isActive(HWND hwnd) { return GetActiveWindow() == hwnd; }

}  // namespace

// Paints the frame and caption of a window with a dialog record.
void paintFrame(HWND hwnd, CTLDIALOGDATA* d, bool active) {
  if (IsIconic(hwnd)) return;
  // Measured anew at each painting, since the window's styles and the system metrics can change
  // during its life.
  frameMetrics(hwnd, d);
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  RECT wr;
  GetWindowRect(hwnd, &wr);
  int w = wr.right - wr.left, h = wr.bottom - wr.top;
  int fx = d->frameX, fy = d->frameY;
  COLORREF frameLine = GetSysColor(COLOR_WINDOWFRAME);
  if (d->frameKind > 0) {
    RECT all{0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)};
    HBRUSH line = CreateSolidBrush(frameLine);
    FrameRect(dc, &all, line ? line : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (line) DeleteObject(line);
    // A one-pixel border is complete with the line above. Wider frames have room for the upper
    // colour and a bevel.
    if (fx > 1 && fy > 1) {
      HBRUSH up = CreateSolidBrush(d->upper);
      HBRUSH b = up ? up : static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
      // The strips leave the outermost pixel to the frame line. They overlap at the corners, which
      // does no harm as they share one brush.
      RECT parts[4] = {{1, 1, static_cast<int16_t>(w - 1), static_cast<int16_t>(fy)},
                       {1, static_cast<int16_t>(h - fy), static_cast<int16_t>(w - 1), static_cast<int16_t>(h - 1)},
                       {1, 1, static_cast<int16_t>(fx), static_cast<int16_t>(h - 1)},
                       {static_cast<int16_t>(w - fx), 1, static_cast<int16_t>(w - 1), static_cast<int16_t>(h - 1)}};
      for (RECT& r : parts) FillRect(dc, &r, b);
      if (up) DeleteObject(up);
      RECT ring{1, 1, static_cast<int16_t>(w - 1), static_cast<int16_t>(h - 1)};
      RUZARUVDRAW3DEFFECT(MAKELONG(CTL3D_ALL | 2, dc), &ring, d->highlight, d->shadow);
    }
  }
  if (d->captionHeight) {
    RECT band{static_cast<int16_t>(fx), static_cast<int16_t>(fy), static_cast<int16_t>(w - fx),
              static_cast<int16_t>(fy + d->captionHeight - 1)};
    HBRUSH cb = CreateSolidBrush(GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    FillRect(dc, &band, cb ? cb : static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    if (cb) DeleteObject(cb);
    // The last row of the caption becomes a separating line, and the text rectangle below is
    // shortened by that row.
    RECT bottom{band.left, static_cast<int16_t>(band.bottom - 1), band.right, band.bottom};
    HBRUSH lb = CreateSolidBrush(frameLine);
    FillRect(dc, &bottom, lb ? lb : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (lb) DeleteObject(lb);
    char text[256];
    int n = GetWindowText(hwnd, text, sizeof text);
    RECT t = band;
    t.bottom = static_cast<int16_t>(t.bottom - 1);
    // The text area is narrowed by whichever boxes are present, so the title is centred between
    // them and does not run beneath them.
    if (GetWindowLong(hwnd, GWL_STYLE) & WS_SYSMENU) t.left = static_cast<int16_t>(t.left + d->sysMenuHalfWidth + 2);
    if (hasMinimizeBox(hwnd, d)) t.right = static_cast<int16_t>(minimizeBox(hwnd, d).left);
    if (n > 0) {
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
      HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
      DrawText(dc, text, n, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      SelectObject(dc, oldFont);
    }
  }
  // Released before the boxes are drawn, because each of the helpers below obtains its own window
  // context.
  ReleaseDC(hwnd, dc);
  if (d->captionHeight) {
    drawSysMenuBox(hwnd, d);
    drawMinimizeBox(hwnd, d, (d->flags & CTLDLG_PRESSED) != 0, true);
  }
}

// ---- The dialog background ----------------------------------------------------

namespace {

// Paints from back to front: band, inner area, registered rectangles, child outlines and finally
// the bevels, so that no fill covers an edge.
void paintBackground(HWND hwnd, HDC dc, CTLDIALOGDATA* d) {
  RECT cr;
  GetClientRect(hwnd, &cr);
  RECT inner{static_cast<int16_t>(cr.left + d->marginLeft), static_cast<int16_t>(cr.top + d->marginTop),
             static_cast<int16_t>(cr.right - d->marginRight), static_cast<int16_t>(cr.bottom - d->marginBottom)};
  bool band = d->marginLeft || d->marginTop || d->marginRight || d->marginBottom;
  if (band) {
    // Top and bottom run the full width and the sides fill the height between them, so no pixel is
    // painted twice.
    RECT parts[4] = {{cr.left, cr.top, cr.right, inner.top},
                     {cr.left, inner.bottom, cr.right, cr.bottom},
                     {cr.left, inner.top, inner.left, inner.bottom},
                     {inner.right, inner.top, cr.right, inner.bottom}};
    // A tile bitmap takes precedence over the upper colour, so no brush is made for it.
    HBRUSH up = d->tile ? 0 : CreateSolidBrush(d->upper);
    for (RECT& r : parts) {
      if (IsRectEmpty(&r)) continue;
      if (d->tile) RUZARUVTILERECT(dc, &r, d->tile, d->tileWidth, d->tileHeight);
      else FillRect(dc, &r, up ? up : static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    }
    if (up) DeleteObject(up);
  }
  // This brush belongs to the record and must not be deleted here.
  FillRect(dc, &inner, lowerBrush(d));
  if (RectList* l = rectList(hwnd))
    for (const RectStyle& r : l->items) paintRect(dc, r);
  drawChildOutlines(hwnd, dc);
  if (band) {
    bool modal = (GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME) != 0;
    int style = !modal || (d->flags & CTLDLG_SOLIDMODAL) ? 1 : 2;
    RUZARUVDRAW3DEFFECT(MAKELONG(static_cast<WORD>(CTL3D_ALL | style), dc), &cr, d->highlight, d->shadow);
    // Style 4 swaps the two colours, so the inner area looks sunken: two pixels of shadow at the
    // left and top, one pixel of highlight at the right and bottom.
    RUZARUVDRAW3DEFFECT(MAKELONG(CTL3D_ALL | 4, dc), &inner, d->highlight, d->shadow);
  }
}

// Centres over the parent, or on the screen when there is none, without changing size, stacking
// order or activation.
void centreDialog(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  HWND parent = GetParent(hwnd);
  int x, y;
  if (parent) {
    RECT pr;
    GetWindowRect(parent, &pr);
    x = (pr.right - pr.left - w) / 2;
    y = (pr.bottom - pr.top - h) / 2;
    // A popup is placed in screen coordinates and needs the parent's origin added; a child is
    // placed relative to its parent. With a parent from 100 to 500 and a dialog 200 wide, x is 100
    // for a child and 200 for a popup.
    if (GetWindowLong(hwnd, GWL_STYLE) & WS_POPUP) {
      x += pr.left;
      y += pr.top;
    }
  } else {
    x = (sw - w) / 2;
    y = (sh - h) / 2;
  }
  // The outer max wins when the dialog is larger than the screen: sw - w is then negative and x
  // becomes 0, which keeps the top left corner in view.
  x = std::max(0, std::min(x, sw - w));
  y = std::max(0, std::min(y, sh - h));
  SetWindowPos(hwnd, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Creates and fills the record, or returns null when the block cannot be made. The registration
// must not be null. The margins are left to applyLayout.
CTLDIALOGDATA* buildRecord(HWND hwnd, const Registration* reg) {
  auto* d = makeRecord<CTLDIALOGDATA>(hwnd, kPropDialog);
  if (!d) return nullptr;
  int source = reg->hasColours ? reg->colours.dialogSource : settings().dialogSource;
  // The low three bits hold the colour source, and registration bits 0x1C move up to 0x70. This
  // has to precede loadDialogColours, which reads the source from here.
  d->flags = static_cast<BYTE>((source & 7) | ((reg->flags & 0x1C) << 2));
  loadDialogColours(d, reg);
  d->sysMenu = sysMenuBitmap();
  BITMAP bm{};
  if (d->sysMenu && GetObject(d->sysMenu, sizeof bm, &bm)) d->sysMenuHalfWidth = static_cast<int16_t>(bm.bmWidth / 2);
  d->minimize = minimizeBitmap();
  if (d->minimize && GetObject(d->minimize, sizeof bm, &bm)) {
    d->minimizeWidth = bm.bmWidth;
    d->minimizeHeight = bm.bmHeight;
  }
  frameMetrics(hwnd, d);
  RECT cr;
  GetClientRect(hwnd, &cr);
  // WM_SIZE compares against this size to find out how much to repaint.
  d->width = cr.right;
  d->height = cr.bottom;
  return d;
}

// Frees what the record owns before the record itself, since freeing the block would lose the
// brush handle. The caption bitmaps are shared and stay.
void destroyRecord(HWND hwnd) {
  CTLDIALOGDATA* d = dialogRecord(hwnd);
  if (d && d->lowerBrush) DeleteObject(d->lowerBrush);
  freeRectList(hwnd);
  freeRecord(hwnd, kPropDialog);
}

void subclassChildren(HWND hwnd, const Registration* reg) {
  // Children that are already subclassed are skipped, so this can run again after more controls
  // have been created.
  for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (!GetProp(c, kPropLow)) subclassControl(c, reg->options, reg->flags);
}

// The colours again by the record's colour source (system colours may
// have changed).
void reloadColours(HWND hwnd, CTLDIALOGDATA* d) {
  (void)hwnd;
  loadDialogColours(d, currentRegistration());
}

// A colour change: the source is the registered block's when it is 4,
// else the settings'.
void coloursChanged(HWND hwnd, CTLDIALOGDATA* d) {
  const Registration* reg = currentRegistration();
  int source;
  // Source 4 is taken when the registered block itself names it; any other case follows the
  // current settings.
  if (reg && reg->hasColours && reg->colours.dialogSource == 4) source = 4;
  else source = settings().dialogSource;
  // Replaces the three source bits and keeps the others, among them the pressed and centring
  // flags.
  d->flags = static_cast<BYTE>((d->flags & ~7) | (source & 7));
  reloadColours(hwnd, d);
}

}  // namespace

}  // namespace ql::utl::look3d

using namespace ql::utl::look3d;

extern "C" {

// Draws a bevel inside the rectangle, with the context in the high word of dcFlags and the flags
// in the low word. The first colour goes to the left and top, the second to the right and bottom,
// and the swapping styles exchange them. Straight edges return 0 in every case; arcs return
// whether the pens were deleted. An unknown style draws nothing.
int RUZARUVDRAW3DEFFECT(DWORD dcFlags, const RECT* rect, COLORREF first, COLORREF second) {
  HDC dc = HIWORD(dcFlags);
  WORD flags = LOWORD(dcFlags);
  if (!dc || !rect) return 0;
  int style = flags & 0x3F;
  if (flags & CTL3D_ELLIPSE) {
    int w1, w2;
    bool swap;
    switch (style) {
      case 0: w1 = 2, w2 = 2, swap = false; break;
      case 1: w1 = 1, w2 = 2, swap = false; break;
      case 2: w1 = 1, w2 = 1, swap = false; break;
      case 3: w1 = 1, w2 = 1, swap = true; break;
      case 4: w1 = 2, w2 = 1, swap = true; break;
      default: return 0;
    }
    COLORREF c1 = swap ? second : first, c2 = swap ? first : second;
    HPEN p1 = CreatePen(PS_INSIDEFRAME, w1, c1);
    HPEN p2 = CreatePen(PS_INSIDEFRAME, w2, c2);
    const RECT& r = *rect;
    HGDIOBJ old = SelectObject(dc, p1 ? p1 : GetStockObject(WHITE_PEN));
    // Arcs run counterclockwise, so this one goes from the top right corner over the left side to
    // the bottom left. The second arc closes the other half.
    Arc(dc, r.left, r.top, r.right, r.bottom, r.right, r.top, r.left, r.bottom);
    SelectObject(dc, p2 ? p2 : GetStockObject(BLACK_PEN));
    Arc(dc, r.left, r.top, r.right, r.bottom, r.left, r.bottom, r.right, r.top);
    // The old pen goes back first, because a pen still selected in a context cannot be deleted.
    SelectObject(dc, old);
    BOOL ok = 1;
    if (p1) ok = DeleteObject(p1) && ok;
    if (p2) ok = DeleteObject(p2) && ok;
    return ok;
  }
  int wl, wt, wr, wb;
  bool etched = style == CTL3D_ETCHED;
  bool swap = false;
  switch (style) {
    // Line widths per side. Style 1, for example, draws one pixel at the left and top and two at
    // the right and bottom.
    case 0: wl = wt = wr = wb = 2; break;
    case 1: wl = wt = 1, wr = wb = 2; break;
    case 2: wl = wt = wr = wb = 1; break;
    case 3: wl = wt = wr = wb = 1, swap = true; break;
    case 4: wl = wt = 2, wr = wb = 1, swap = true; break;
    case CTL3D_ETCHED: wl = wt = wr = wb = 2; break;
    default: return 0;
  }
  HBRUSH bFirst = CreateSolidBrush(first), bSecond = CreateSolidBrush(second);
  HBRUSH hiBrush = bFirst ? bFirst : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  HBRUSH loBrush = bSecond ? bSecond : static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  // The brush of layer i (0 the outermost) of the top-left and of the
  // bottom-right edges.
  auto tl = [&](int i) {
    // Etching reverses the colours between its two layers: outside dark and inside light at the
    // top left, and the opposite at the bottom right, given a light first colour. That reads as a
    // groove.
    if (etched) return i == 0 ? loBrush : hiBrush;
    return swap ? loBrush : hiBrush;
  };
  auto br = [&](int i) {
    if (etched) return i == 0 ? hiBrush : loBrush;
    return swap ? hiBrush : loBrush;
  };
  HGDIOBJ old = SelectObject(dc, hiBrush);
  int L = rect->left, T = rect->top, R = rect->right, B = rect->bottom;
  bool left = flags & CTL3D_LEFT, top = flags & CTL3D_TOP, right = flags & CTL3D_RIGHT, bottom = flags & CTL3D_BOTTOM;
  if (left)
    for (int i = 0; i < wl; ++i) {
      SelectObject(dc, tl(i));
      PatBlt(dc, L + i, T, 1, B - T, PATCOPY);
    }
  if (top)
    for (int i = 0; i < wt; ++i) {
      SelectObject(dc, tl(i));
      PatBlt(dc, L, T + i, R - L, 1, PATCOPY);
    }
  if (right)
    for (int i = 0; i < wr; ++i) {
      SelectObject(dc, br(i));
      // The right edge is drawn over the finished top edge, so each inner column starts lower.
      // With two-pixel edges column 0 starts at T and column 1 at T + 1, leaving row T of that
      // column in the top colour. The min stops the stepping once the top edge's thickness is used
      // up.
      int from = top ? T + std::min(i, wt) : T;   // mitred against the top edge
      PatBlt(dc, R - 1 - i, from, 1, B - from, PATCOPY);
    }
  if (bottom)
    for (int i = 0; i < wb; ++i) {
      SelectObject(dc, br(i));
      int from = left ? L + std::min(i, wl) : L;   // mitred against the left edge
      PatBlt(dc, from, B - 1 - i, R - from, 1, PATCOPY);
    }
  SelectObject(dc, old);
  if (bFirst) DeleteObject(bFirst);
  if (bSecond) DeleteObject(bSecond);
  return 0;
}

// Fills the rectangle with copies of the bitmap, aligned to the context's origin and not to the
// rectangle. Separate rectangles, such as the four strips of the band, therefore join without a
// visible seam. It returns 0 for missing arguments or sizes that are not positive.
BOOL RUZARUVTILERECT(HDC dc, const RECT* rect, HBITMAP bitmap, int tileWidth, int tileHeight) {
  if (!dc || !rect || !bitmap || tileWidth <= 0 || tileHeight <= 0) return 0;
  HDC mem = CreateCompatibleDC(dc);
  if (!mem) return 0;
  HGDIOBJ old = SelectObject(mem, bitmap);
  // The % operator keeps the sign of the dividend, so -3 % 8 is -3. Adding m and reducing again
  // gives 5, a usable offset into the tile.
  auto mod = [](int a, int m) { return ((a % m) + m) % m; };
  for (int y = rect->top; y < rect->bottom;) {
    int sy = mod(y, tileHeight);
    // The first piece may be partial. With a tile height of 8 and y at 10, sy is 2 and h is 6, so
    // the next row starts on the boundary at 16. The piece is at least one pixel high, so the loop
    // ends.
    int h = std::min(tileHeight - sy, rect->bottom - y);
    for (int x = rect->left; x < rect->right;) {
      int sx = mod(x, tileWidth);
      int w = std::min(tileWidth - sx, rect->right - x);
      BitBlt(dc, x, y, w, h, mem, sx, sy, SRCCOPY);
      x += w;
    }
    y += h;
  }
  SelectObject(mem, old);
  DeleteDC(mem);
  return 1;
}

// Registers a coloured rectangle when *index is -1 and writes the new position back; otherwise it
// changes the entry at that position. It returns 0 on success, -2 when the rectangle cannot be
// created and -4 for a null or unknown index.
int RUZARUVSETRECTANGLESTYLE(HWND dialog, int16_t* index, const RECT* rect, UINT flags, COLORREF colour) {
  if (!index) return -4;
  auto resolve = [&](RectStyle& r) {
    // With bit 8 the low byte of colour is a system colour index. The index is kept so that
    // WM_SYSCOLORCHANGE can look the colour up again.
    if (flags & 8) {
      r.sysColour = static_cast<int>(colour & 0xFF);
      r.colour = GetSysColor(r.sysColour);
    } else {
      r.sysColour = -1;
      r.colour = colour;
    }
  };
  if (*index == -1) {
    if (!rect || !IsWindow(dialog)) return -2;
    RectList* l = makeRectList(dialog);
    if (!l) return -2;
    RectStyle r{*rect, (flags & 0x10) != 0, flags, -1, colour};
    resolve(r);
    l->items.push_back(r);
    *index = static_cast<int16_t>(l->items.size() - 1);
    invalidateRectStyle(dialog, r);
    return 0;
  }
  RectList* l = IsWindow(dialog) ? rectList(dialog) : nullptr;
  if (!l || *index < 0 || static_cast<size_t>(*index) >= l->items.size()) return -4;
  RectStyle& r = l->items[static_cast<size_t>(*index)];
  // Hiding and showing are compared with the whole flags value, so 16 and 32 must be passed alone.
  // Combined with other bits they lead to the recolouring branch.
  if (flags == 16) r.hidden = true;
  else if (flags == 32) r.hidden = false;
  else resolve(r);
  // Invalidating with erase makes paintBackground run again, which also restores the background
  // beneath a rectangle that was just hidden.
  invalidateRectStyle(dialog, r);
  return 0;
}

void RUZARUVNCPAINTDIALOG(HWND hwnd, CTLDIALOGDATA* data, int active) {
  if (!IsWindow(hwnd) || !data) return;
  // The value 2 asks for the window's present state; 0 paints it inactive and other values active.
  bool on = active == 2 ? isActive(hwnd) : active != 0;
  paintFrame(hwnd, data, on);
}

// Window procedure of a subclassed dialog. WM_INITDIALOG creates the record, later messages paint
// and track with it, and WM_DESTROY frees it. Without a record nearly everything passes straight
// to the previous procedure. Branches that call the previous procedure first look the record up
// again before using it, because that call may have destroyed the window.
LRESULT RUZARUVDIALOGWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CTLDIALOGDATA* d = dialogRecord(hwnd);
  if (msg == WM_INITDIALOG) {
    const Registration* reg = currentRegistration();
    if (!reg || d) return callPrevious(hwnd, msg, wParam, lParam);
    d = buildRecord(hwnd, reg);
    // Record and margins are ready before the dialog's own initialisation runs, so messages that
    // arrive during it already find them.
    if (d) applyLayout(hwnd, d);
    LRESULT r = callPrevious(hwnd, msg, wParam, lParam);
    // The dialog may have closed itself during its initialisation, in which case neither the
    // window nor the record may be touched.
    if (!IsWindow(hwnd)) return r;
    if ((d = dialogRecord(hwnd))) {
      // Children are subclassed after the dialog's initialisation, so controls created there are
      // included.
      subclassChildren(hwnd, reg);
      if (d->flags & CTLDLG_CENTER) centreDialog(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      paintFrame(hwnd, d, isActive(hwnd));
    }
    return r;
  }
  if (!d) return callPrevious(hwnd, msg, wParam, lParam);
  if (msg == initMessage()) {
    if (const Registration* reg = currentRegistration()) subclassChildren(hwnd, reg);
    return 0;
  }
  if (msg == colourChangeMessage()) {
    coloursChanged(hwnd, d);
    // The message is passed on to the direct children, so that the controls can follow the change
    // too.
    for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) SendMessage(c, msg, wParam, lParam);
    InvalidateRect(hwnd, nullptr, TRUE);
    paintFrame(hwnd, d, isActive(hwnd));
    return 0;
  }
  switch (msg) {
    case WM_ERASEBKGND:
      paintBackground(hwnd, static_cast<HDC>(wParam), d);
      return 1;
    case WM_NCPAINT: {
      // The default painting first: scroll bars and a menu bar stay its own.
      LRESULT r = callPrevious(hwnd, msg, wParam, lParam);
      if (CTLDIALOGDATA* now = dialogRecord(hwnd)) paintFrame(hwnd, now, isActive(hwnd));
      return r;
    }
    case WM_NCACTIVATE: {
      // The default would paint the plain caption over the look's.
      LRESULT r = callPrevious(hwnd, msg, wParam, lParam);
      // The new state is taken from wParam instead of isActive, since the active window may not
      // have changed yet when this message arrives.
      if (CTLDIALOGDATA* now = dialogRecord(hwnd)) paintFrame(hwnd, now, wParam != 0);
      return r;
    }
    case WM_ACTIVATE: {
      LRESULT r = callPrevious(hwnd, msg, wParam, lParam);
      if (CTLDIALOGDATA* now = dialogRecord(hwnd)) paintFrame(hwnd, now, LOWORD(wParam) != WA_INACTIVE);
      return r;
    }
    case 0x590:
      drawSysMenuBox(hwnd, d);
      return 0;
    case WM_SETTEXT: {
      LRESULT r = callPrevious(hwnd, msg, wParam, lParam);
      // Posted and not sent, so the look's caption is painted later, over whatever the previous
      // procedure drew for the new text.
      PostMessage(hwnd, WM_NCPAINT, 0, 0);
      return r;
    }
    case WM_NCLBUTTONDOWN:
      // Press, move and release are handled here as a whole, so the default tracking does not
      // start. The capture keeps moves coming after the pointer has left the box.
      if (wParam == HTMINBUTTON && hasMinimizeBox(hwnd, d)) {
        SetCapture(hwnd);
        d->tracking = 1;
        drawMinimizeBox(hwnd, d, true, false);
        return 0;
      }
      break;
    case WM_MOUSEMOVE:
      if (d->tracking && GetCapture() == hwnd) {
        // The signed casts matter: the caption lies above the client area, so y is negative there.
        // The word 0xFFF0 must become -16, not 65520.
        POINT p{static_cast<int16_t>(LOWORD(static_cast<DWORD>(lParam))),
                static_cast<int16_t>(HIWORD(static_cast<DWORD>(lParam)))};
        ClientToScreen(hwnd, &p);
        drawMinimizeBox(hwnd, d, pointInMinimizeBox(hwnd, d, p), false);
        return 0;
      }
      break;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP: {
      // A release counts when this window is tracking, or when it falls on the minimize button
      // without any tracking.
      bool tracked = d->tracking && GetCapture() == hwnd;
      if (!tracked && !(msg == WM_NCLBUTTONUP && wParam == HTMINBUTTON && hasMinimizeBox(hwnd, d))) break;
      POINT p{static_cast<int16_t>(LOWORD(static_cast<DWORD>(lParam))),
              static_cast<int16_t>(HIWORD(static_cast<DWORD>(lParam)))};
      // A non-client message already carries screen coordinates; a client message has to be
      // converted.
      if (msg == WM_LBUTTONUP) ClientToScreen(hwnd, &p);
      d->tracking = 0;
      if (GetCapture() == hwnd) ReleaseCapture();
      bool inside = msg == WM_NCLBUTTONUP || pointInMinimizeBox(hwnd, d, p);
      // The box is drawn raised again before the window is minimized, so the pressed flag does not
      // linger into the next painting.
      drawMinimizeBox(hwnd, d, false, false);
      if (inside) ShowWindow(hwnd, SW_MINIMIZE);
      return 0;
    }
    case WM_CTLCOLOR: {
      // The dialog's own procedure answers first.
      if (DLGPROC proc = PlatformDialogProc(hwnd)) {
        BOOL r = proc(hwnd, msg, wParam, lParam);
        // A non-zero answer is the brush to use. Going through WORD keeps a handle with its top
        // bit set from being sign-extended in the wider result.
        if (r) return static_cast<LRESULT>(static_cast<WORD>(r));
      }
      HDC dc = static_cast<HDC>(wParam);
      WORD type = HIWORD(static_cast<DWORD>(lParam));
      HWND sender = LOWORD(static_cast<DWORD>(lParam));
      if (type == CTLCOLOR_MSGBOX || type == CTLCOLOR_BTN || type == CTLCOLOR_STATIC) {
        // Refreshes the colours for each request. lowerBrush makes a new brush only if the lower
        // colour really differs, so this stays cheap.
        reloadColours(hwnd, d);
        SetBkColor(dc, d->lower);
        SetTextColor(dc, type == CTLCOLOR_BTN ? d->buttonText : d->text);
        return lowerBrush(d);
      }
      if (type == CTLCOLOR_LISTBOX && sender) {
        char cls[16] = {};
        GetClassName(sender, cls, sizeof cls);
        // The list of a CBS_DROPDOWN combo box gets the dialog's background; the other two combo
        // box kinds and ordinary list boxes go to the previous procedure.
        if (lstrcmpi(cls, "COMBOBOX") == 0 && (GetWindowLong(sender, GWL_STYLE) & 3) == CBS_DROPDOWN) {
          reloadColours(hwnd, d);
          return lowerBrush(d);
        }
      }
      return callPrevious(hwnd, msg, wParam, lParam);
    }
    case WM_SYSCOLORCHANGE:
      // Rectangles registered by system colour index are looked up again; those with a fixed
      // colour carry -1 and are left alone.
      if (RectList* l = rectList(hwnd))
        for (RectStyle& r : l->items)
          if (r.sysColour >= 0) r.colour = GetSysColor(r.sysColour);
      reloadColours(hwnd, d);
      return callPrevious(hwnd, msg, wParam, lParam);
    case WM_WININICHANGE:
      frameMetrics(hwnd, d);
      return callPrevious(hwnd, msg, wParam, lParam);
    case WM_SIZE: {
      LRESULT r = callPrevious(hwnd, msg, wParam, lParam);
      d = dialogRecord(hwnd);
      // Minimizing leaves the stored size alone, so restoring to the same size with the same
      // margins causes no extra repaint here.
      if (!d || wParam == SIZE_MINIMIZED) return r;
      int w = static_cast<int16_t>(LOWORD(static_cast<DWORD>(lParam)));
      int h = static_cast<int16_t>(HIWORD(static_cast<DWORD>(lParam)));
      int16_t m[4];
      buttonLayout(hwnd, m);
      bool marginsChanged = m[0] != d->marginLeft || m[1] != d->marginTop || m[2] != d->marginRight ||
                            m[3] != d->marginBottom;
      bool wChanged = w != d->width, hChanged = h != d->height;
      if ((wChanged && hChanged) || marginsChanged) {
        InvalidateRect(hwnd, nullptr, TRUE);
      } else if (hChanged) {
        // When just the height changes, repainting the area that the bottom band leaves and enters
        // is enough. Growing from 200 to 240 with a margin of 32 invalidates rows 168 to 239. The
        // minimum of 2 covers the bevel when there is no band.
        int band = std::max<int>(d->marginBottom, 2);
        RECT strip{0, static_cast<int16_t>(std::min(h, static_cast<int>(d->height)) - band), static_cast<int16_t>(w),
                   static_cast<int16_t>(std::max(h, static_cast<int>(d->height)))};
        InvalidateRect(hwnd, &strip, TRUE);
      } else if (wChanged) {
        int band = std::max<int>(d->marginRight, 2);
        RECT strip{static_cast<int16_t>(std::min(w, static_cast<int>(d->width)) - band), 0,
                   static_cast<int16_t>(std::max(w, static_cast<int>(d->width))), static_cast<int16_t>(h)};
        InvalidateRect(hwnd, &strip, TRUE);
      }
      // Stored after the comparisons above, which need the old values.
      d->marginLeft = m[0];
      d->marginTop = m[1];
      d->marginRight = m[2];
      d->marginBottom = m[3];
      d->width = static_cast<int16_t>(w);
      d->height = static_cast<int16_t>(h);
      return r;
    }
    case 0x410: {
      int16_t v = static_cast<int16_t>(LOWORD(static_cast<DWORD>(lParam)));
      switch (wParam) {
        // Sets a single margin, chosen by wParam, without repainting. The next WM_SIZE that is not
        // a minimize works the margins out again from the buttons and replaces it.
        case 1: d->marginLeft = v; return 1;
        case 2: d->marginTop = v; return 1;
        case 4: d->marginRight = v; return 1;
        case 8: d->marginBottom = v; return 1;
        default: return 0;
      }
    }
    case WM_DESTROY:
      // From here on dialogRecord finds nothing, so later messages take the early exit above. The
      // subclassing itself lasts until callPrevious sees WM_NCDESTROY.
      destroyRecord(hwnd);
      return callPrevious(hwnd, msg, wParam, lParam);
    default:
      break;
  }
  return callPrevious(hwnd, msg, wParam, lParam);
}

}  // extern "C"
