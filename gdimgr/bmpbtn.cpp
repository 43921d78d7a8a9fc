// Bitmap button control.
//
// Each button keeps a fixed, zero-filled record in the library's local heap;
// its handle is window word 0. The composed bitmap holds, from the left, the
// up, down and disabled cells (each the client size the bitmap was built for)
// and then an unchanged copy of the source image, which may hold up to three
// images of equal width side by side. Cells are drawn with the bitmap drawing
// routines; painting copies one cell.
//
// The record is looked up again after every call that may run other window
// procedures (sends, repaints), since the button may be destroyed meanwhile.
#include "ql30utl/bmpbtn.h"

#include <cstring>
#include <initializer_list>

#include "platform/kernel.h"
#include "ql30utl/bmr.h"
#include "ql30utl/libmain.h"
#include "ql30utl/mtrack.h"

namespace {

using namespace ql::utl;

// State of one button. While cxCell is 0, hbmImage is the plain source or null; otherwise it is
// the composed bitmap. For a 20 wide client and a 48 wide source the composed bitmap is 108 wide:
// cells at 0, 20 and 40, source copy at 60. The built flags tell which cells hold a finished
// picture. In wState, kBtnHeld means the mouse button went down here and has not come up, while
// kBtnPressed means the button is shown down.
struct BtnInfo {
  HWND hwnd;
  DWORD dwStyle;
  char chMnemonic;
  WORD wState;
  HWND hwndPrevCapture;
  WORD wFirstDelay;
  WORD wRepeatDelay;
  COLORREF rgbFace, rgbShadow, rgbHighlight;
  HBITMAP hbmImage;
  WORD wImageFlags;
  COLORREF rgbKey;
  int16_t cxCell, cyCell;
  int16_t cxSource, cySource;
  WORD fUpBuilt, fDownBuilt, fDisabledBuilt;
};

// The two tracking messages, fetched when the first button is made.
UINT g_enterMsg = 0, g_leaveMsg = 0;

enum class Cell { Up = 0, Down = 1, Disabled = 2 };

// The library's heap is the current one for the length of a call.
class InLibraryHeap {
 public:
  // Local handles mean something only in the heap of the current data segment, so each LocalAlloc,
  // LocalLock and LocalFree here runs inside such an object. The destructor puts the caller's
  // segment back on early returns too.
  InLibraryHeap() : old_(PlatformSetDataSegment(libraryDataSegment())) {}
  ~InLibraryHeap() { PlatformSetDataSegment(old_); }
  InLibraryHeap(const InLibraryHeap&) = delete;
  InLibraryHeap& operator=(const InLibraryHeap&) = delete;

 private:
  UINT old_;
};

HLOCAL recordOf(HWND hwnd) { return static_cast<HLOCAL>(GetWindowWord(hwnd, 0)); }

// The record of a button; null when it has none. The block is fixed, so the
// address holds while the library's heap is not moved.
BtnInfo* infoOf(HWND hwnd) {
  // Window word 0 is zero until WM_NCCREATE stores the handle and again once WM_NCDESTROY clears
  // it, so a null result also means the button is gone.
  HLOCAL h = recordOf(hwnd);
  if (!h) return nullptr;
  InLibraryHeap in;
  auto* p = static_cast<BtnInfo*>(LocalLock(h));
  if (p) LocalUnlock(h);
  return p;
}

bool has(const BtnInfo* b, DWORD bits) { return (b->dwStyle & bits) != 0; }
bool state(const BtnInfo* b, WORD bits) { return (b->wState & bits) != 0; }

// Posted, not sent, so the parent's handler runs later and cannot destroy the button in the middle
// of the caller's work. The control's id goes in wParam, the window in the low word of lParam and
// the code in the high word.
void notify(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  PostMessage(parent, WM_COMMAND, GetWindowWord(hwnd, GWW_ID), MAKELONG(hwnd, code));
}

// Codes other than the click are posted only without BBS_CLICKONLY.
void notifyIfTracking(const BtnInfo* b, WORD code) {
  if (!has(b, BBS_CLICKONLY)) notify(b->hwnd, code);
}

void repaint(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// ---- images of the source ------------------------------------------------------

int imageCount(WORD flags) {
  // A source without any of the three flags counts as one image, which also keeps the division in
  // imageRect away from zero.
  int n = ((flags & BBS_HASUP) ? 1 : 0) + ((flags & BBS_HASDOWN) ? 1 : 0) + ((flags & BBS_HASDISABLED) ? 1 : 0);
  return n ? n : 1;
}

// Index of the image a cell draws. An index past the images the source holds
// takes the last one.
int imageIndex(const BtnInfo* b, Cell cell) {
  const int n = imageCount(b->wImageFlags);
  int i = 0;
  if (cell == Cell::Down && (b->wImageFlags & BBS_HASDOWN)) i = 1;
  // The disabled image comes last: with up and disabled alone it is image 1, with all three it is
  // image 2. If the source holds only a disabled image, 2 is cut back to 0 below.
  if (cell == Cell::Disabled && (b->wImageFlags & BBS_HASDISABLED)) i = n == 2 ? 1 : 2;
  return i < n ? i : n - 1;
}

// Image i of a source drawn with its left edge at x0.
RECT imageRect(const BtnInfo* b, int i, int x0) {
  // The division drops a remainder: a 50 wide source of three images gives 16 columns each, and
  // the last two columns are not drawn.
  const int w = b->cxSource / imageCount(b->wImageFlags);
  return RECT{static_cast<int16_t>(x0 + i * w), 0, static_cast<int16_t>(x0 + (i + 1) * w), b->cySource};
}

// The source copy inside the composed bitmap (the whole source while none is built).
RECT sourceRect(const BtnInfo* b) {
  const int x = 3 * b->cxCell;
  return RECT{static_cast<int16_t>(x), 0, static_cast<int16_t>(x + b->cxSource), b->cySource};
}

RECT cellRect(const BtnInfo* b, Cell cell) {
  const int x = static_cast<int>(cell) * b->cxCell;
  return RECT{static_cast<int16_t>(x), 0, static_cast<int16_t>(x + b->cxCell), b->cyCell};
}

bool displayIsMono() {
  HDC screen = GetDC(0);
  // When no screen DC can be had, the display counts as one with colours.
  if (!screen) return false;
  const bool mono = GetDeviceCaps(screen, PLANES) <= 1 && GetDeviceCaps(screen, BITSPIXEL) <= 1;
  ReleaseDC(0, screen);
  return mono;
}

DWORD cellFlags(const BtnInfo* b, Cell cell, bool displayRule) {
  switch (cell) {
    case Cell::Up:
      return 0x0015;
    case Cell::Down: {
      DWORD f = (b->wImageFlags & BBS_FLATDOWN) ? 0x2026 : 0x0026;
      if (b->wImageFlags & BBS_DOWNASIS) f |= 0x1000;
      // Only drawCell asks for the display rule; buildAllCells passes false, so its down cell
      // comes out the same on each display.
      if (displayRule && displayIsMono()) f |= 0x3000;
      return f;
    }
    case Cell::Disabled:
      return (b->wImageFlags & BBS_HASDISABLED) ? 0x1019 : 0x0019;
  }
  return 0;
}

BMRTRANSFORMINFO cellInfo(const BtnInfo* b, Cell cell) {
  BMRTRANSFORMINFO info{BMR_DEFAULTCOLOR, BMR_DEFAULTCOLOR, BMR_DEFAULTCOLOR, BMR_DEFAULTCOLOR, -1, -1, nullptr};
  info.clrKey = b->rgbKey;
  info.clrShadow = b->rgbShadow;
  info.clrHighlight = b->rgbHighlight;
  info.clrFace = b->rgbFace;
  if (cell == Cell::Down) {
    info.nShadowDepth = 1;
    info.nHighlightDepth = 0;
  }
  return info;
}

// Draws one cell into a DC holding the composed bitmap from a source bitmap
// whose images start at x0.
BOOL drawCellFrom(HDC dc, const BtnInfo* b, Cell cell, HBITMAP source, int x0, bool displayRule) {
  const RECT dest = cellRect(b, cell);
  // Both callers pass a bitmap that holds the source alone, so x0 is 0 for them, even though the
  // copy in the composed bitmap starts at three cell widths.
  const RECT part = imageRect(b, imageIndex(b, cell), x0);
  const BMRTRANSFORMINFO info = cellInfo(b, cell);
  return BMRDRAWBUTTON(dc, &dest, source, &part, &info, cellFlags(b, cell, displayRule));
}

WORD* builtFlag(BtnInfo* b, Cell cell) {
  switch (cell) {
    case Cell::Up: return &b->fUpBuilt;
    case Cell::Down: return &b->fDownBuilt;
    case Cell::Disabled: return &b->fDisabledBuilt;
  }
  return &b->fUpBuilt;
}

// Draws one cell of the composed bitmap from its source copy; the result is
// also the cell's built flag.
bool drawCell(BtnInfo* b, Cell cell) {
  // The source part is first copied out to a bitmap of its own, because the composed bitmap is
  // selected as the drawing target and a bitmap can be in only one memory DC at a time.
  if (!b->hbmImage || b->cxCell <= 0 || b->cyCell <= 0) return false;
  const RECT src = sourceRect(b);
  HBITMAP temp = BMREXTRACTBITMAP(b->hbmImage, &src);
  if (!temp) {
    *builtFlag(b, cell) = 0;
    return false;
  }
  bool ok = false;
  HDC screen = GetDC(0);
  HDC dc = screen ? CreateCompatibleDC(screen) : 0;
  if (screen) ReleaseDC(0, screen);
  if (dc) {
    HGDIOBJ old = SelectObject(dc, b->hbmImage);
    if (old) {
      ok = drawCellFrom(dc, b, cell, temp, 0, true) != 0;
      // The composed bitmap must leave the DC before the DC goes; while it stayed selected,
      // onPaint could not select it into its own DC and it could not be deleted.
      SelectObject(dc, old);
    }
    DeleteDC(dc);
  }
  DeleteObject(temp);
  *builtFlag(b, cell) = ok ? 1 : 0;
  return ok;
}

// Disabled wins over the other states. A checked button looks the same as a pressed one, which is
// why pressing a checked button changes nothing on the screen.
Cell currentCell(const BtnInfo* b) {
  if (!state(b, kBtnEnabled)) return Cell::Disabled;
  if (state(b, kBtnChecked | kBtnPressed)) return Cell::Down;
  return Cell::Up;
}

void clearBuilt(BtnInfo* b) { b->fUpBuilt = b->fDownBuilt = b->fDisabledBuilt = 0; }

// Reads the source's format and the client size; false (cells cleared, the
// source's size kept) when the client area is empty.
bool measure(BtnInfo* b, HBITMAP source, BITMAP* bm, int* w, int* h) {
  *bm = BITMAP{};
  GetObject(source, sizeof *bm, bm);
  RECT rc{};
  GetClientRect(b->hwnd, &rc);
  *w = rc.right - rc.left;
  *h = rc.bottom - rc.top;
  // The source size is stored before the test for an empty client. With cxCell at 0, sourceRect
  // then covers the whole source, and a later WM_SIZE can build from it.
  b->cxSource = bm->bmWidth;
  b->cySource = bm->bmHeight;
  if (*w <= 0 || *h <= 0 || bm->bmWidth <= 0 || bm->bmHeight <= 0) {
    b->cxCell = b->cyCell = 0;
    return false;
  }
  return true;
}

HBITMAP makeComposed(const BITMAP& bm, int w, int h) {
  const int width = 3 * w + bm.bmWidth, height = h > bm.bmHeight ? h : bm.bmHeight;
  // Rectangles here have 16-bit coordinates, so the far edge of the source copy must not pass
  // 32767. A client 10000 wide with a source 4000 wide would need 34000 and is refused.
  if (width > 0x7FFF) return 0;
  return CreateBitmap(width, height, bm.bmPlanes, bm.bmBitsPixel, nullptr);
}

// All three cells at once, from the source itself.
HBITMAP buildAllCells(BtnInfo* b) {
  // Unlike buildImage, this draws straight from the source and copies the source in afterwards, so
  // the cells need no extracted copy.
  clearBuilt(b);
  HBITMAP source = b->hbmImage;
  if (!source) return 0;
  BITMAP bm;
  int w, h;
  if (!measure(b, source, &bm, &w, &h)) return 0;
  HBITMAP composed = makeComposed(bm, w, h);
  bool ok = composed != 0;
  if (ok) {
    // The cell size must be set before drawing, as cellRect places each cell by it.
    b->cxCell = static_cast<int16_t>(w);
    b->cyCell = static_cast<int16_t>(h);
    HDC screen = GetDC(0);
    HDC dc = screen ? CreateCompatibleDC(screen) : 0;
    if (screen) ReleaseDC(0, screen);
    HGDIOBJ old = dc ? SelectObject(dc, composed) : 0;
    ok = old != 0;
    for (Cell c : {Cell::Up, Cell::Down, Cell::Disabled})
      if (ok) ok = drawCellFrom(dc, b, c, source, 0, false) != 0;
    // The composed bitmap is taken out of the DC before BMRREPLACEBITMAP works on it.
    if (old) SelectObject(dc, old);
    if (dc) DeleteDC(dc);
    const RECT at{static_cast<int16_t>(3 * w), 0, static_cast<int16_t>(3 * w + bm.bmWidth), bm.bmHeight};
    if (ok) ok = BMRREPLACEBITMAP(composed, &at, source) != 0;
  }
  // On failure hbmImage still names the source, and the zero cell size marks it as such.
  if (!ok) {
    if (composed) DeleteObject(composed);
    b->cxCell = b->cyCell = 0;
    return 0;
  }
  b->fUpBuilt = b->fDownBuilt = b->fDisabledBuilt = 1;
  b->hbmImage = composed;
  return source;
}

// Builds the composed bitmap from the source in hbmImage and draws the cell
// of the current look. The source handle when built, else 0 (hbmImage then
// stays the source).
HBITMAP buildImage(BtnInfo* b) {
  // The default way draws just the cell needed now; the others are drawn by onPaint when they are
  // first shown.
  if (b->wImageFlags & BBS_BUILDALL) return buildAllCells(b);
  clearBuilt(b);
  HBITMAP source = b->hbmImage;
  if (!source) return 0;
  BITMAP bm;
  int w, h;
  if (!measure(b, source, &bm, &w, &h)) return 0;
  HBITMAP composed = makeComposed(bm, w, h);
  const RECT at{static_cast<int16_t>(3 * w), 0, static_cast<int16_t>(3 * w + bm.bmWidth), bm.bmHeight};
  // The source copy goes in first, since drawCell reads its images from there and not from the
  // source handle.
  if (!composed || !BMRREPLACEBITMAP(composed, &at, source)) {
    if (composed) DeleteObject(composed);
    b->cxCell = b->cyCell = 0;
    return 0;
  }
  b->cxCell = static_cast<int16_t>(w);
  b->cyCell = static_cast<int16_t>(h);
  // drawCell works on the record alone, so the cell size and the composed bitmap must be in place
  // before the call. If it fails, the lines below take all of this back.
  b->hbmImage = composed;
  if (drawCell(b, currentCell(b))) return source;
  DeleteObject(composed);
  b->cxCell = b->cyCell = 0;
  clearBuilt(b);
  b->hbmImage = source;
  return 0;
}

// Takes a new source image and builds from it; 0 for a record without a
// bitmap (nothing changes).
HBITMAP setImage(BtnInfo* b, const BMPBTNBITMAP* rec) {
  if (!rec || !rec->hbm) return 0;
  // Handing in the bitmap the button already holds must not free it.
  if (b->hbmImage && b->hbmImage != rec->hbm) DeleteObject(b->hbmImage);
  // The earlier image is gone by now. If the build fails, the record keeps the new source without
  // cells, and a later rebuild can start from it.
  b->hbmImage = rec->hbm;
  b->wImageFlags = rec->wImageFlags;
  b->rgbKey = rec->rgbKey;
  return buildImage(b);
}

// Builds again from the source copy (the size or a colour changed).
void rebuild(BtnInfo* b) {
  if (b->hbmImage) {
    const RECT src = sourceRect(b);
    // The copy must be taken out before setImage, which deletes the composed bitmap and with it
    // the source copy inside.
    HBITMAP extracted = BMREXTRACTBITMAP(b->hbmImage, &src);
    if (extracted) {
      BMPBTNBITMAP rec{extracted, b->wImageFlags, b->rgbKey};
      // A nonzero result means the new composed bitmap has its own copy, so the extracted one can
      // go. On 0 the record itself holds the extracted bitmap, and deleting it would leave
      // hbmImage dangling.
      if (setImage(b, &rec)) DeleteObject(extracted);
    }
  }
  repaint(b->hwnd);
}

COLORREF keyColour(DWORD style, HBITMAP bmp) {
  switch (style & BBS_KEYMASK) {
    case 1: return RGB(0x80, 0x80, 0x80);
    case 2: return RGB(0xC0, 0xC0, 0xC0);
    case 3: return RGB(0xFF, 0xFF, 0xFF);
    case 4: return RGB(0, 0, 0);
    // Other values take the colour of the top left pixel as the key, or black when no DC can be
    // had or the bitmap cannot be selected.
    default: break;
  }
  COLORREF c = 0;
  HDC screen = GetDC(0);
  HDC dc = screen ? CreateCompatibleDC(screen) : 0;
  if (screen) ReleaseDC(0, screen);
  if (dc) {
    HGDIOBJ old = SelectObject(dc, bmp);
    if (old) {
      c = GetPixel(dc, 0, 0);
      SelectObject(dc, old);
    }
    DeleteDC(dc);
  }
  return c;
}

// ---- messages ----------------------------------------------------------------------

LRESULT onNcCreate(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HLOCAL h;
  {
    InLibraryHeap in;
    h = LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(BtnInfo));
  }
  // Answering 0 to WM_NCCREATE makes the creation of the window fail, so no button exists without
  // a record.
  if (!h) return 0;
  LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
  if (!r) {
    InLibraryHeap in;
    LocalFree(h);
    return 0;
  }
  // From here infoOf finds the record. It is zero-filled, so the button counts as disabled,
  // unchecked and without image until onCreate has run.
  SetWindowWord(hwnd, 0, static_cast<WORD>(h));
  BtnInfo* b = infoOf(hwnd);
  if (!b) return r;
  b->rgbFace = GetSysColor(COLOR_BTNFACE);
  b->rgbShadow = GetSysColor(COLOR_BTNSHADOW);
  b->rgbHighlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  b->chMnemonic = 0;
  b->hwnd = hwnd;
  if (!g_enterMsg || !g_leaveMsg) ORVAMTRKGETMESSAGES(&g_enterMsg, &g_leaveMsg);
  return r;
}

void onCreate(HWND hwnd, const CREATESTRUCT* cs) {
  BtnInfo* b = infoOf(hwnd);
  if (!b || !cs) return;
  char text[256] = "";
  if (cs->lpszName) {
    std::strncpy(text, cs->lpszName, 255);
    text[255] = 0;
    // Upper case, because onKeyUp compares the mnemonic with a virtual key code, and those of
    // letters are the capitals.
    AnsiUpper(text);
    // The window name serves twice: "Open&o" becomes the bitmap name "OPEN" and the mnemonic 'O'.
    if (char* amp = std::strchr(text, '&')) {
      b->chMnemonic = amp[1];
      *amp = 0;
    }
  }
  const DWORD style = static_cast<DWORD>(cs->style);
  b->dwStyle = style;
  // The record keeps its own enabled bit, set here from the style and afterwards by WM_ENABLE.
  if (!(style & WS_DISABLED)) b->wState |= kBtnEnabled;
  SetWindowLong(hwnd, GWL_STYLE, cs->style);
  b = infoOf(hwnd);
  if (!b) return;
  if (style & BBS_TEXTBITMAP) {
    HBITMAP loaded = text[0] ? LoadBitmap(cs->hInstance, text) : 0;
    if (loaded) {
      // The low word of the style doubles as the image flags, so the BBS_HAS bits can be given in
      // the window style.
      BMPBTNBITMAP rec{loaded, LOWORD(style), keyColour(style, loaded)};
      // The loaded bitmap is deleted only once its copy is in the composed one; otherwise the
      // record still holds it as its source.
      if (setImage(b, &rec)) DeleteObject(loaded);
    }
  } else if (cs->lpCreateParams) {
    setImage(b, static_cast<const BMPBTNBITMAP*>(cs->lpCreateParams));
  }
  if (style & BBS_NOFEEDBACK) b->wState |= kBtnNoFeedback;
}

void onPaint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  BtnInfo* b = infoOf(hwnd);
  if (dc && b) {
    const Cell cell = currentCell(b);
    // A cell not drawn since the last build is drawn now, so a change of state only needs a
    // repaint.
    bool ready = *builtFlag(b, cell) != 0 || drawCell(b, cell);
    if (ready) {
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = mem ? SelectObject(mem, b->hbmImage) : 0;
      if (old) {
        BitBlt(dc, 0, 0, b->cxCell, b->cyCell, mem, static_cast<int>(cell) * b->cxCell, 0, SRCCOPY);
        SelectObject(mem, old);
      }
      if (mem) DeleteDC(mem);
      if (cell != Cell::Disabled && state(b, kBtnFocus)) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        InflateRect(&rc, -2, -2);
        // The focus frame follows the look of the button. A 20 by 16 client gives 2,2 to 18,14
        // after the inset; the up look ends it at 17,13 and the down look at 19,15.
        const int d = cell == Cell::Up ? -1 : 1;
        rc.right = static_cast<int16_t>(rc.right + d);
        rc.bottom = static_cast<int16_t>(rc.bottom + d);
        DrawFocusRect(dc, &rc);
      }
    }
  }
  // EndPaint runs even without a record or an image; otherwise the area would stay invalid and
  // WM_PAINT would keep coming.
  EndPaint(hwnd, &ps);
}

bool pointInClient(HWND hwnd, LPARAM lParam) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  // Under capture the mouse can be left of or above the client, so the words are read as signed:
  // 0xFFFF is -1. PtInRect leaves out the right and bottom edges.
  POINT pt{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
  return PtInRect(&rc, pt) != 0;
}

// With delays of 500 and 100 the first repeat comes after 500 ms and the next ones every 100 ms.
// Without a first delay one repeat is posted at once; with both at zero there are none.
void startRepeat(HWND hwnd, BtnInfo* b) {
  if (b->wFirstDelay) {
    SetTimer(hwnd, BBT_FIRSTREPEAT, b->wFirstDelay, nullptr);
  } else if (b->wRepeatDelay) {
    notifyIfTracking(b, BBN_REPEAT);
    SetTimer(hwnd, BBT_REPEAT, b->wRepeatDelay, nullptr);
  }
}

void stopRepeat(HWND hwnd) {
  // Either timer may be the running one, depending on how far the repeat has come.
  KillTimer(hwnd, BBT_FIRSTREPEAT);
  KillTimer(hwnd, BBT_REPEAT);
}

void onLButtonDown(HWND hwnd) {
  BtnInfo* b = infoOf(hwnd);
  if (!b || !state(b, kBtnEnabled) || state(b, kBtnNoFeedback)) return;
  b->wState |= kBtnPressed | kBtnHeld;
  HWND prev = SetCapture(hwnd);
  b->hwndPrevCapture = prev;
  repaint(hwnd);
  if (!has(b, BBS_NOFOCUS)) {
    SetFocus(hwnd);
    // SetFocus sends messages to both windows, and their handlers may destroy this one.
    if (!(b = infoOf(hwnd))) return;
  }
  // A check button that is already checked is down before the press, so no press is reported.
  if (!(has(b, BBS_CHECK) && state(b, kBtnChecked))) notifyIfTracking(b, BBN_PRESSED);
  startRepeat(hwnd, b);
}

void onMouseMove(HWND hwnd, LPARAM lParam) {
  BtnInfo* b = infoOf(hwnd);
  if (!b) return;
  // Moves are reported whether or not a button is held; the code below deals only with a held one.
  notifyIfTracking(b, BBN_MOUSEMOVE);
  if (!state(b, kBtnHeld)) return;
  // Dragging out of the button lets it up and dragging back presses it again, each with its own
  // notification. The capture and any repeat timer stay on throughout.
  const bool inside = pointInClient(hwnd, lParam);
  if (inside && !state(b, kBtnPressed)) {
    b->wState |= kBtnPressed;
    repaint(hwnd);
    notifyIfTracking(b, BBN_PRESSED);
  } else if (!inside && state(b, kBtnPressed)) {
    b->wState &= static_cast<WORD>(~kBtnPressed);
    repaint(hwnd);
    notifyIfTracking(b, BBN_RELEASED);
  }
}

// A click: check buttons toggle, radio buttons check; then the release (when
// the button ends unchecked) and the click are posted. False when the button
// went away meanwhile.
bool click(HWND hwnd) {
  BtnInfo* b = infoOf(hwnd);
  if (!b) return false;
  const DWORD style = b->dwStyle;
  if (style & BBS_CHECK) {
    // Sent through the window procedure, so setCheck does the work and the record has to be looked
    // up again.
    SendMessage(hwnd, BM_SETCHECK, state(b, kBtnChecked) ? 0 : 1, 0);
    if (!(b = infoOf(hwnd))) return false;
  }
  if (style & BBS_RADIO) {
    SendMessage(hwnd, BM_SETCHECK, 1, 0);
    if (!(b = infoOf(hwnd))) return false;
  }
  if (!state(b, kBtnChecked)) notifyIfTracking(b, BBN_RELEASED);
  notify(hwnd, BN_CLICKED);
  return true;
}

void onLButtonUp(HWND hwnd, LPARAM lParam) {
  BtnInfo* b = infoOf(hwnd);
  if (!b) return;
  // Such a button took no capture and shows no press, so the release alone makes the click,
  // wherever the mouse is.
  if (state(b, kBtnNoFeedback)) {
    notify(hwnd, BN_CLICKED);
    return;
  }
  // A held button lets the mouse go even when it was disabled meanwhile.
  if (state(b, kBtnHeld) || state(b, kBtnEnabled)) {
    b->wState &= static_cast<WORD>(~kBtnHeld);
    // The earlier capture window is read and cleared before the capture is given up.
    const HWND prev = b->hwndPrevCapture;
    b->hwndPrevCapture = 0;
    if (GetCapture() == hwnd) ReleaseCapture();
    // The earlier window may have been destroyed while the button was held.
    if (prev && prev != hwnd && IsWindow(prev)) SetCapture(prev);
    stopRepeat(hwnd);
  }
  // Letting go outside the client cancels the click, as onMouseMove has then cleared kBtnPressed
  // too.
  if (state(b, kBtnPressed) && pointInClient(hwnd, lParam)) {
    if (!click(hwnd) || !(b = infoOf(hwnd))) return;
  }
  b->wState &= static_cast<WORD>(~kBtnPressed);
  if (!state(b, kBtnChecked)) repaint(hwnd);
}

bool isArrow(WPARAM vk) { return vk == VK_LEFT || vk == VK_UP || vk == VK_RIGHT || vk == VK_DOWN; }

char mnemonicOf(HWND hwnd, BtnInfo* b) {
  if (b->chMnemonic) return b->chMnemonic;
  // Without a mnemonic of its own, the button takes the one of the item before it in the group,
  // such as a label "&Left" giving 'L'. The find is kept in the record, so a later change of that
  // text is not seen.
  HWND parent = GetParent(hwnd);
  HWND prev = parent ? GetNextDlgGroupItem(parent, hwnd, TRUE) : 0;
  if (!prev || prev == hwnd) return 0;
  char text[256] = "";
  GetWindowText(prev, text, sizeof text);
  // GetWindowText may send a message to the other control, so the record is looked up again.
  if (!(b = infoOf(hwnd))) return 0;
  AnsiUpper(text);
  const char* amp = std::strchr(text, '&');
  if (!amp) return 0;
  b->chMnemonic = amp[1];
  return b->chMnemonic;
}

void onKeyDown(HWND hwnd, WPARAM vk, LPARAM lParam) {
  BtnInfo* b = infoOf(hwnd);
  if (!b || state(b, kBtnNoFeedback)) return;
  if (!(vk == VK_SPACE || (has(b, BBS_RADIO) && isArrow(vk)))) return;
  // Bit 30 of lParam is set when the key was already down, which drops the keyboard's own repeat.
  // A button held by the mouse ignores the keys.
  if (state(b, kBtnHeld) || (static_cast<DWORD>(lParam) & 0x40000000u)) return;
  b->wState |= kBtnPressed;
  repaint(hwnd);
  if ((((has(b, BBS_CHECK | BBS_RADIO)) && !state(b, kBtnChecked)) || has(b, BBS_MNEMONIC)))
    notifyIfTracking(b, BBN_PRESSED);
  startRepeat(hwnd, b);
}

void onKeyUp(HWND hwnd, WPARAM vk) {
  // The timers stop for any key, before the tests below can return.
  stopRepeat(hwnd);
  BtnInfo* b = infoOf(hwnd);
  if (!b) return;
  if (state(b, kBtnNoFeedback)) {
    notify(hwnd, BN_CLICKED);
    return;
  }
  const bool radioArrow = has(b, BBS_RADIO) && isArrow(vk);
  const char mn = mnemonicOf(hwnd, b);
  if (!(b = infoOf(hwnd))) return;
  const bool byMnemonic = mn != 0 && static_cast<BYTE>(mn) == vk;
  if (!(radioArrow || vk == VK_SPACE || byMnemonic) || state(b, kBtnHeld)) return;
  // Space clicks only if its key down was seen here. Arrows and mnemonics need no such press: an
  // arrow can move the focus here between its down and up, and onKeyDown does not take the
  // mnemonic key.
  if (!state(b, kBtnPressed) && !(radioArrow || byMnemonic)) return;
  if (!has(b, BBS_CHECK | BBS_RADIO) && has(b, BBS_MNEMONIC) && byMnemonic) {
    // The mnemonic acts as a press and release of the mouse, which post the
    // notifications of the click themselves (once).
    SendMessage(hwnd, WM_LBUTTONDOWN, 0, 0);
    // Paints the pressed look at once; otherwise the release would undo it before it was ever
    // seen. The zero lParam is the point 0,0, which lies inside a client that is not empty.
    UpdateWindow(hwnd);
    SendMessage(hwnd, WM_LBUTTONUP, 0, 0);
    UpdateWindow(hwnd);
    if ((b = infoOf(hwnd))) b->wState &= static_cast<WORD>(~kBtnPressed);
    return;
  }
  if (has(b, BBS_CHECK)) {
    SendMessage(hwnd, BM_SETCHECK, state(b, kBtnChecked) ? 0 : 1, 0);
  } else if (has(b, BBS_RADIO)) {
    SendMessage(hwnd, BM_SETCHECK, 1, 0);
  }
  if (!(b = infoOf(hwnd))) return;
  if (!state(b, kBtnChecked)) notifyIfTracking(b, BBN_RELEASED);
  notify(hwnd, BN_CLICKED);
  // This only marks the client for painting, so the WM_PAINT that follows already finds
  // kBtnPressed cleared.
  repaint(hwnd);
  b->wState &= static_cast<WORD>(~kBtnPressed);
}

void onTimer(HWND hwnd, WPARAM id) {
  BtnInfo* b = infoOf(hwnd);
  if (!b || (id != BBT_FIRSTREPEAT && id != BBT_REPEAT)) return;
  // Window timers go on firing until killed, and the first delay must count once.
  if (id == BBT_FIRSTREPEAT) KillTimer(hwnd, BBT_FIRSTREPEAT);
  // With kBtnRepeatWhilePressed the repeats pause while the mouse is dragged outside, but the
  // timer runs on and they resume when it comes back.
  if (!state(b, kBtnRepeatWhilePressed) || state(b, kBtnPressed)) notifyIfTracking(b, BBN_REPEAT);
  if (id == BBT_FIRSTREPEAT && b->wRepeatDelay) SetTimer(hwnd, BBT_REPEAT, b->wRepeatDelay, nullptr);
}

void setCheck(HWND hwnd, WPARAM wParam) {
  BtnInfo* b = infoOf(hwnd);
  if (!b || !has(b, BBS_CHECK | BBS_RADIO)) return;
  if (has(b, BBS_RADIO) && wParam) {
    // Clear the other radio bitmap buttons of the group, walking it backwards.
    HWND parent = GetParent(hwnd);
    HWND h = parent ? GetNextDlgGroupItem(parent, hwnd, TRUE) : 0;
    // The walk normally ends on coming round to this button. The bound of 16384 steps ends it if
    // the group changes under it and never leads back.
    for (int guard = 0; h && h != hwnd && guard < 0x4000; ++guard) {
      if (SendMessage(h, BM_GETCHECK, 0, 0) && (static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)) & BBS_RADIO))
        SendMessage(h, BM_SETCHECK, 0, 0);
      HWND next = GetNextDlgGroupItem(parent, h, TRUE);
      if (next == h) break;
      h = next;
    }
    if (!(b = infoOf(hwnd))) return;
  }
  if (wParam & 1) b->wState |= kBtnChecked;
  else b->wState &= static_cast<WORD>(~kBtnChecked);
  repaint(hwnd);
}

}  // namespace

namespace ql::utl {

bool bitmapButtonView(HWND hwnd, BitmapButtonView* out) {
  // The caller may pass any window, so the record must also name that same window. On false, out
  // is left as it was; on true it holds a snapshot, and the image still belongs to the button.
  const BtnInfo* b = IsWindow(hwnd) ? infoOf(hwnd) : nullptr;
  if (!b || b->hwnd != hwnd || !out) return false;
  out->style = b->dwStyle;
  out->state = b->wState;
  out->mnemonic = b->chMnemonic;
  out->image = b->hbmImage;
  out->imageFlags = b->wImageFlags;
  out->key = b->rgbKey;
  out->face = b->rgbFace;
  out->shadow = b->rgbShadow;
  out->highlight = b->rgbHighlight;
  out->cxCell = b->cxCell;
  out->cyCell = b->cyCell;
  out->cxSource = b->cxSource;
  out->cySource = b->cySource;
  out->upBuilt = b->fUpBuilt != 0;
  out->downBuilt = b->fDownBuilt != 0;
  out->disabledBuilt = b->fDisabledBuilt != 0;
  out->firstDelay = b->wFirstDelay;
  out->repeatDelay = b->wRepeatDelay;
  return true;
}

}  // namespace ql::utl

extern "C" {

ATOM BTNREGREGBMPBUTTONCLASS(HINSTANCE instance, LPCSTR className, UINT classStyle) {
  WNDCLASS wc{};
  // The caller picks the class style; Windows sends WM_LBUTTONDBLCLK only to classes with
  // CS_DBLCLKS.
  wc.style = classStyle;
  wc.lpfnWndProc = BTNPROCBITMAPBUTTONPROC;
  wc.cbClsExtra = 0;
  // Two extra bytes are window word 0, where the record's handle lives.
  wc.cbWndExtra = 2;
  wc.hInstance = instance;
  wc.hIcon = 0;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  // Without a class brush, WM_ERASEBKGND below fills the client with the button's own face colour.
  wc.hbrBackground = 0;
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = className;
  return RegisterClass(&wc);
}

LRESULT BTNPROCBITMAPBUTTONPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) return onNcCreate(hwnd, msg, wParam, lParam);
  BtnInfo* b = infoOf(hwnd);
  // Some messages come before WM_NCCREATE or after the record is freed; they get the default
  // handling.
  if (!b) return DefWindowProc(hwnd, msg, wParam, lParam);
  // The numbers are zero until fetched, and without this test WM_NULL, which is 0, would match.
  if (g_enterMsg && msg == g_enterMsg) {
    notifyIfTracking(b, BBN_MOUSEENTER);
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  if (g_leaveMsg && msg == g_leaveMsg) {
    if (!has(b, BBS_CLICKONLY)) {
      // While the button is held no leave is posted; onMouseMove reports the drag outside as a
      // release instead.
      if (!state(b, kBtnHeld)) notify(hwnd, BBN_MOUSELEAVE);
      ORVAMTRKUNHOOK(hwnd);
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  switch (msg) {
    case WM_CREATE:
      onCreate(hwnd, static_cast<const CREATESTRUCT*>(PlatformPtrFromLParam(lParam)));
      return 0;
    case WM_DESTROY:
      if (!has(b, BBS_CLICKONLY) && ORVAMTRKISHOOKED(hwnd) == 0) ORVAMTRKUNHOOK(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY: {
      if (b->hbmImage) DeleteObject(b->hbmImage);
      HLOCAL h = recordOf(hwnd);
      // The word is cleared before the block is freed, so later messages find no record instead of
      // a freed one.
      SetWindowWord(hwnd, 0, 0);
      InLibraryHeap in;
      LocalFree(h);
      return 0;
    }
    case WM_SIZE:
      // After a failed build the cell size is 0, so the next size that is not empty builds again,
      // while an unchanged size costs nothing.
      if (static_cast<int16_t>(LOWORD(lParam)) != b->cxCell || static_cast<int16_t>(HIWORD(lParam)) != b->cyCell)
        rebuild(b);
      return 0;
    case WM_SETFOCUS:
      b->wState |= kBtnFocus;
      repaint(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_KILLFOCUS:
      b->wState &= static_cast<WORD>(~kBtnFocus);
      repaint(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_ENABLE:
      if (wParam & 1) b->wState |= kBtnEnabled;
      else b->wState &= static_cast<WORD>(~kBtnEnabled);
      repaint(hwnd);
      return 0;
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(hwnd, &rc);
      HBRUSH brush = CreateSolidBrush(b->rgbFace);
      if (brush) {
        FillRect(static_cast<HDC>(wParam), &rc, brush);
        DeleteObject(brush);
      }
      return 0;
    }
    case WM_PAINT:
      onPaint(hwnd);
      return 0;
    case WM_NCHITTEST:
      if (!has(b, BBS_CLICKONLY)) ORVAMTRKHOOK(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_KEYDOWN:
      onKeyDown(hwnd, wParam, lParam);
      return 0;
    case WM_KEYUP:
      onKeyUp(hwnd, wParam);
      return 0;
    case WM_LBUTTONDOWN:
      onLButtonDown(hwnd);
      return 0;
    case WM_LBUTTONUP:
      onLButtonUp(hwnd, lParam);
      return 0;
    case WM_MOUSEMOVE:
      onMouseMove(hwnd, lParam);
      return 0;
    case WM_TIMER:
      onTimer(hwnd, wParam);
      return 0;
    case WM_LBUTTONDBLCLK:
      // The second press of a double click comes as this message and not as WM_LBUTTONDOWN, so it
      // neither presses the button nor takes the capture.
      if (state(b, kBtnEnabled) && !has(b, BBS_CLICKONLY)) notify(hwnd, BN_DOUBLECLICKED);
      return 0;
    case BM_GETCHECK:
      return (has(b, BBS_CHECK | BBS_RADIO) && state(b, kBtnChecked)) ? -1 : 0;
    case BM_SETCHECK:
      setCheck(hwnd, wParam);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case BBM_SETBITMAP:
      // The build runs now, but the screen changes only when wParam asks for it, so a caller can
      // make several changes before one repaint.
      setImage(b, static_cast<const BMPBTNBITMAP*>(PlatformPtrFromLParam(lParam)));
      if (wParam) repaint(hwnd);
      return 0;
    case BBM_SETCOLOR: {
      COLORREF* slot = wParam == 1 ? &b->rgbFace : wParam == 2 ? &b->rgbShadow : wParam == 3 ? &b->rgbHighlight : nullptr;
      LRESULT before = -1;
      if (slot) {
        before = static_cast<LRESULT>(*slot);
        *slot = static_cast<COLORREF>(lParam);
      }
      // The colours are drawn into the cells, so a new one shows only after they are built again
      // from the source copy.
      rebuild(b);
      return before;
    }
    case BBM_GETCOLOR:
      switch (wParam) {
        case 1: return static_cast<LRESULT>(b->rgbFace);
        case 2: return static_cast<LRESULT>(b->rgbShadow);
        case 3: return static_cast<LRESULT>(b->rgbHighlight);
        default: return -1;
      }
    case BBM_SETREPEAT:
      if (wParam & 1) b->wState |= kBtnRepeatWhilePressed;
      else b->wState &= static_cast<WORD>(~kBtnRepeatWhilePressed);
      // The low word is the wait before the first repeat and the high word the time between
      // repeats, both in milliseconds. startRepeat reads them at the next press.
      b->wFirstDelay = LOWORD(lParam);
      b->wRepeatDelay = HIWORD(lParam);
      return 0;
    case BBM_ISENABLED:
      return state(b, kBtnEnabled) ? -1 : 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // extern "C"
