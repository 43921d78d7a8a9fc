// Bitmap drawing routines.
//
// Transparency works by masks: a monochrome mask holds 1 where the part has
// the key colour. Copied into a colour DC whose background is white and text
// black, the mask is white over the key and black over the picture, so AND
// keeps the target under the key and clears it under the picture, and OR then
// lays in the picture with its key pixels turned black.
#include "ql30utl/bmr.h"

#include <algorithm>

#include "platform/user.h"

namespace {

constexpr DWORD kRopDSna = 0x00220326;  // destination AND NOT source
// Source 1 keeps the destination, source 0 takes the brush.
constexpr DWORD kRopPaintUnderZero = 0x00B8074A;
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kPressedFill = 0x00000080;

// The library's default record and, after it, the pressed-background
// pattern (a one-pixel checkerboard).
const BMRTRANSFORMINFO kDefaultInfo = {BMR_DEFAULTCOLOR, BMR_DEFAULTCOLOR, BMR_DEFAULTCOLOR, BMR_DEFAULTCOLOR,
                                       -1, -1, nullptr};
const WORD kPressedPattern[8] = {0x0055, 0x00AA, 0x0055, 0x00AA, 0x0055, 0x00AA, 0x0055, 0x00AA};

// The caller's record over the default one, defaults filled in.
BMRTRANSFORMINFO resolve(const BMRTRANSFORMINFO* info) {
  BMRTRANSFORMINFO r = kDefaultInfo;
  if (info) r = *info;
  BMRGETDEFAULTTRANSFORMINFO(&r);
  return r;
}

// Owners of what a routine makes; they free it whichever way the routine ends.
class Object {
 public:
  explicit Object(HGDIOBJ h = 0) : h_(h) {}
  ~Object() {
    if (h_) DeleteObject(h_);
  }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  HGDIOBJ get() const { return h_; }
  void reset(HGDIOBJ h) {
    if (h_) DeleteObject(h_);
    h_ = h;
  }
  HGDIOBJ release() {
    HGDIOBJ h = h_;
    h_ = 0;
    return h;
  }
  explicit operator bool() const { return h_ != 0; }

 private:
  HGDIOBJ h_;
};

// A memory DC with one bitmap selected; the bitmap is let go before the DC
// is deleted.
class MemDC {
 public:
  MemDC(HDC like, HBITMAP bitmap) : dc_(CreateCompatibleDC(like)) {
    if (dc_ && bitmap) old_ = SelectObject(dc_, bitmap);
  }
  ~MemDC() {
    if (!dc_) return;
    if (old_) SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  MemDC(const MemDC&) = delete;
  MemDC& operator=(const MemDC&) = delete;
  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ && old_; }

 private:
  HDC dc_;
  HGDIOBJ old_ = 0;
};

// Background and text colours of a DC for a while.
class Colours {
 public:
  Colours(HDC dc, COLORREF bk, COLORREF text) : dc_(dc), bk_(SetBkColor(dc, bk)), text_(SetTextColor(dc, text)) {}
  ~Colours() {
    SetBkColor(dc_, bk_);
    SetTextColor(dc_, text_);
  }
  Colours(const Colours&) = delete;
  Colours& operator=(const Colours&) = delete;

 private:
  HDC dc_;
  COLORREF bk_, text_;
};

int width(const RECT& r) { return r.right - r.left; }
int height(const RECT& r) { return r.bottom - r.top; }
bool empty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
RECT rect(int l, int t, int r, int b) {
  return RECT{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b)};
}

bool bitmapSize(HBITMAP bitmap, int* w, int* h) {
  BITMAP bm{};
  if (!bitmap || GetObject(bitmap, sizeof bm, &bm) == 0) return false;
  *w = bm.bmWidth;
  *h = bm.bmHeight;
  return true;
}

// The part of a bitmap to draw: the rectangle, or the whole bitmap when it is
// null or empty.
bool partOf(HBITMAP bitmap, const RECT* part, RECT* out) {
  int w, h;
  if (!bitmapSize(bitmap, &w, &h)) return false;
  *out = empty(part) ? rect(0, 0, w, h) : *part;
  return true;
}

// The size of the bitmap selected into a memory DC.
bool dcBitmapSize(HDC dc, int* w, int* h) {
  Object probe(CreateBitmap(1, 1, 1, 1, nullptr));
  if (!probe) return false;
  HGDIOBJ current = SelectObject(dc, probe.get());
  if (!current) return false;
  SelectObject(dc, current);
  return bitmapSize(current, w, h);
}

// The key-colour mask of a whole bitmap that no DC holds.
HBITMAP maskOf(HDC like, HBITMAP bitmap, COLORREF key) {
  MemDC dc(like, bitmap);
  return dc ? BMRCREATECOLORMASK(dc.get(), nullptr, key) : 0;
}

// A bitmap of the target's format, filled with one colour.
HBITMAP filledBitmap(HDC like, int w, int h, COLORREF colour) {
  Object bitmap(CreateCompatibleBitmap(like, w, h));
  if (!bitmap) return 0;
  MemDC dc(like, bitmap.get());
  Object brush(CreateSolidBrush(colour));
  if (!dc || !brush) return 0;
  RECT all = rect(0, 0, w, h);
  FillRect(dc.get(), &all, brush.get());
  return bitmap.release();
}

// Paints `colour` where the mask is 0 (the picture) at (x, y) of `dc`,
// leaving the rest.
bool paintShape(HDC dc, int x, int y, int w, int h, HBITMAP mask, COLORREF colour) {
  MemDC maskDC(dc, mask);
  Object brush(CreateSolidBrush(colour));
  if (!maskDC || !brush) return false;
  Colours colours(dc, kWhite, kBlack);
  HGDIOBJ oldBrush = SelectObject(dc, brush.get());
  BOOL ok = BitBlt(dc, x, y, w, h, maskDC.get(), 0, 0, kRopPaintUnderZero);
  SelectObject(dc, oldBrush);
  return ok;
}

// The part of a bitmap copied out, with the mask of its key colour.
struct Source {
  RECT src{};
  int w = 0, h = 0;
  Object copy, mask;
  bool make(HDC dc, HBITMAP bitmap, const RECT* part, COLORREF key) {
    if (!partOf(bitmap, part, &src)) return false;
    w = width(src);
    h = height(src);
    copy.reset(BMREXTRACTBITMAP(bitmap, &src));
    if (!copy) return false;
    mask.reset(maskOf(dc, copyBitmap(), key));
    return static_cast<bool>(mask);
  }
  HBITMAP copyBitmap() const { return static_cast<HBITMAP>(copy.get()); }
  HBITMAP maskBitmap() const { return static_cast<HBITMAP>(mask.get()); }
};

// The disabled renderings: the picture's shape in the highlight and shadow
// colours over a key-coloured composition, drawn transparently.
enum class Disabled { Style1, Style2 };

bool drawDisabled(HDC dc, int x, int y, HBITMAP bitmap, const RECT* part, const BMRTRANSFORMINFO* info,
                  Disabled style) {
  const BMRTRANSFORMINFO r = resolve(info);
  Source source;
  if (!source.make(dc, bitmap, part, r.clrKey)) return false;
  const int w = source.w, h = source.h;
  // The composition's own key must differ from both colours drawn on it.
  COLORREF key = r.clrKey & 0x00FFFFFF;
  if (style == Disabled::Style2 && (key == (r.clrShadow & 0x00FFFFFF) || key == (r.clrHighlight & 0x00FFFFFF)))
    key = GetNearestColor(dc, RGB(GetRValue(key) / 2, GetGValue(key) / 2, GetBValue(key) / 2));
  // One pixel wider and taller than the part, so that the highlight copy
  // keeps its right and bottom edges.
  Object comp(filledBitmap(dc, w + 1, h + 1, key));
  if (!comp) return false;
  {
    MemDC compDC(dc, static_cast<HBITMAP>(comp.get()));
    if (!compDC) return false;
    // The highlight copy one pixel right and down, the shadow copy over it.
    if (!paintShape(compDC.get(), 1, 1, w, h, source.maskBitmap(), r.clrHighlight)) return false;
    if (!paintShape(compDC.get(), 0, 0, w, h, source.maskBitmap(), r.clrShadow)) return false;
  }
  BMRTRANSFORMINFO final = r;
  final.clrKey = key;
  return BMRDRAWBITMAP(dc, x, y, static_cast<HBITMAP>(comp.get()), nullptr, &final);
}

}  // namespace

extern "C" {

BOOL BMRGETDEFAULTTRANSFORMINFO(BMRTRANSFORMINFO* info) {
  if (!info) return FALSE;
  auto colour = [](COLORREF* c, int index) {
    if (*c & 0x80000000u) *c = GetSysColor(index);
  };
  colour(&info->clrKey, COLOR_WINDOW);
  colour(&info->clrShadow, COLOR_BTNSHADOW);
  colour(&info->clrHighlight, COLOR_BTNHIGHLIGHT);
  colour(&info->clrFace, COLOR_BTNFACE);
  if (info->nShadowDepth < 0) info->nShadowDepth = 2;
  if (info->nHighlightDepth < 0) info->nHighlightDepth = 1;
  return TRUE;
}

BOOL BMRDRAWFRAMEAROUNDIT(HDC dc, const RECT* r) {
  if (!r) return FALSE;
  Object pen(CreatePen(PS_SOLID, 1, kBlack));
  if (!pen) return FALSE;
  HGDIOBJ oldPen = SelectObject(dc, pen.get());
  if (!oldPen) return FALSE;
  const DWORD oldPos = MoveTo(dc, r->left - 1, r->top - 1);
  LineTo(dc, r->right, r->top - 1);
  LineTo(dc, r->right, r->bottom);
  LineTo(dc, r->left - 1, r->bottom);
  LineTo(dc, r->left - 1, r->top - 1);
  MoveTo(dc, static_cast<int16_t>(LOWORD(oldPos)), static_cast<int16_t>(HIWORD(oldPos)));
  SelectObject(dc, oldPen);
  return TRUE;
}

HBITMAP BMREXTRACTBITMAP(HBITMAP bitmap, const RECT* part) {
  RECT src;
  if (!partOf(bitmap, part, &src)) return 0;
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  if (!screen) return 0;
  Object out(CreateCompatibleBitmap(screen, width(src), height(src)));
  bool ok = false;
  if (out) {
    MemDC from(screen, bitmap);
    MemDC to(screen, static_cast<HBITMAP>(out.get()));
    ok = from && to && BitBlt(to.get(), 0, 0, width(src), height(src), from.get(), src.left, src.top, SRCCOPY);
  }
  DeleteDC(screen);
  return ok ? static_cast<HBITMAP>(out.release()) : 0;
}

HBITMAP BMRREPLACEBITMAP(HBITMAP dest, const RECT* r, HBITMAP source) {
  int w, h;
  if (!bitmapSize(dest, &w, &h) || !bitmapSize(source, &w, &h)) return 0;
  if (empty(r)) return source;
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  if (!screen) return 0;
  bool ok;
  {
    MemDC to(screen, dest);
    MemDC from(screen, source);
    ok = to && from && BitBlt(to.get(), r->left, r->top, width(*r), height(*r), from.get(), 0, 0, SRCCOPY);
  }
  DeleteDC(screen);
  return ok ? source : 0;
}

HBITMAP BMRCREATECOLORMASK(HDC dc, const RECT* part, COLORREF colour) {
  RECT src;
  if (empty(part)) {
    int w, h;
    if (!dcBitmapSize(dc, &w, &h)) return 0;
    src = rect(0, 0, w, h);
  } else {
    src = *part;
  }
  Object mask(CreateBitmap(width(src), height(src), 1, 1, nullptr));
  if (!mask) return 0;
  MemDC maskDC(dc, static_cast<HBITMAP>(mask.get()));
  if (!maskDC) return 0;
  const COLORREF oldBk = SetBkColor(dc, colour);
  BOOL ok = BitBlt(maskDC.get(), 0, 0, width(src), height(src), dc, src.left, src.top, SRCCOPY);
  SetBkColor(dc, oldBk);
  return ok ? static_cast<HBITMAP>(mask.release()) : 0;
}

BOOL BMRAPPLYCOLORMASK(HDC dc, const RECT* r, HBITMAP mask, DWORD rop) {
  if (!r) return FALSE;
  MemDC maskDC(dc, mask);
  if (!maskDC) return FALSE;
  Colours colours(dc, kWhite, kBlack);
  return BitBlt(dc, r->left, r->top, width(*r), height(*r), maskDC.get(), 0, 0, rop);
}

BOOL BMRDRAWBITMAP(HDC dc, int x, int y, HBITMAP bitmap, const RECT* part, const BMRTRANSFORMINFO* info) {
  const BMRTRANSFORMINFO r = resolve(info);
  Source source;
  if (!source.make(dc, bitmap, part, r.clrKey)) return FALSE;
  const int w = source.w, h = source.h;
  MemDC copyDC(dc, source.copyBitmap());
  if (!copyDC) return FALSE;
  const RECT all = rect(0, 0, w, h), at = rect(x, y, x + w, y + h);
  const HBITMAP m = source.maskBitmap();
  if (!BMRAPPLYCOLORMASK(copyDC.get(), &all, m, kRopDSna)) return FALSE;
  if (!BMRAPPLYCOLORMASK(dc, &at, m, SRCAND)) return FALSE;
  return BitBlt(dc, x, y, w, h, copyDC.get(), 0, 0, SRCPAINT);
}

BOOL BMRDRAWBITMAPWITHSHADOW(HDC dc, int x, int y, HBITMAP bitmap, const RECT* part,
                             const BMRTRANSFORMINFO* info) {
  const BMRTRANSFORMINFO r = resolve(info);
  Source source;
  if (!source.make(dc, bitmap, part, r.clrKey)) return FALSE;
  const int w = source.w, h = source.h;
  const Object& copy = source.copy;
  const Object& mask = source.mask;
  Object comp(filledBitmap(dc, w, h, r.clrKey));
  if (!comp) return FALSE;
  {
    MemDC compDC(dc, static_cast<HBITMAP>(comp.get()));
    if (!compDC) return FALSE;
    {
      // The picture's shape in the shadow colour, offset by the shadow depth.
      MemDC maskDC(dc, static_cast<HBITMAP>(mask.get()));
      if (!maskDC) return FALSE;
      Colours colours(compDC.get(), r.clrKey, r.clrShadow);
      if (!BitBlt(compDC.get(), r.nShadowDepth, r.nShadowDepth, w, h, maskDC.get(), 0, 0, SRCCOPY)) return FALSE;
    }
    const RECT all = rect(0, 0, w, h);
    if (!BMRAPPLYCOLORMASK(compDC.get(), &all, static_cast<HBITMAP>(mask.get()), SRCAND)) return FALSE;
  }
  {
    MemDC compDC(dc, static_cast<HBITMAP>(comp.get()));
    if (!compDC || !BMRDRAWBITMAP(compDC.get(), 0, 0, static_cast<HBITMAP>(copy.get()), nullptr, &r)) return FALSE;
  }
  return BMRDRAWBITMAP(dc, x, y, static_cast<HBITMAP>(comp.get()), nullptr, &r);
}

BOOL BMRDRAWDOWNBITMAP(HDC dc, int x, int y, HBITMAP bitmap, const RECT* part, const BMRTRANSFORMINFO* info) {
  return BMRDRAWDOWNBITMAPEX(dc, x, y, bitmap, part, info, 1);
}

BOOL BMRDRAWDOWNBITMAPEX(HDC dc, int x, int y, HBITMAP bitmap, const RECT* part, const BMRTRANSFORMINFO* info,
                         BOOL flag) {
  const BMRTRANSFORMINFO r = resolve(info);
  RECT src;
  if (!partOf(bitmap, part, &src)) return FALSE;
  Object comp(filledBitmap(dc, width(src), height(src), flag == 1 ? kPressedFill : kBlack));
  if (!comp) return FALSE;
  {
    // Black is transparent here, so the picture's black takes the fill.
    BMRTRANSFORMINFO blackKey = r;
    blackKey.clrKey = kBlack;
    MemDC compDC(dc, static_cast<HBITMAP>(comp.get()));
    if (!compDC || !BMRDRAWBITMAP(compDC.get(), 0, 0, bitmap, &src, &blackKey)) return FALSE;
  }
  return BMRDRAWBITMAP(dc, x, y, static_cast<HBITMAP>(comp.get()), nullptr, &r);
}

BOOL BMRDRAWSHADOW1(HDC dc, int x, int y, HBITMAP bitmap, const RECT* part, const BMRTRANSFORMINFO* info) {
  return drawDisabled(dc, x, y, bitmap, part, info, Disabled::Style1);
}

BOOL BMRDRAWSHADOW2(HDC dc, int x, int y, HBITMAP bitmap, const RECT* part, const BMRTRANSFORMINFO* info) {
  return drawDisabled(dc, x, y, bitmap, part, info, Disabled::Style2);
}

BOOL BMRDRAWBACKGROUND(HDC dc, const RECT* rc, const BMRTRANSFORMINFO* info) {
  const BMRTRANSFORMINFO r = resolve(info);
  RECT area;
  if (rc) {
    area = *rc;
  } else {
    int w, h;
    if (!dcBitmapSize(dc, &w, &h)) return FALSE;
    area = rect(0, 0, w, h);
  }
  if (empty(&area)) return TRUE;
  const int w = width(area), h = height(area);
  if (!r.lpPattern) {
    Object brush(CreateSolidBrush(r.clrFace));
    if (!brush) return FALSE;
    return FillRect(dc, &area, brush.get()) != 0;
  }
  BYTE rows[16] = {};
  for (int i = 0; i < 8; ++i) rows[2 * i] = LOBYTE(r.lpPattern[i]);
  Object pattern(CreateBitmap(8, 8, 1, 1, rows));
  if (!pattern) return FALSE;
  Object brush(CreatePatternBrush(static_cast<HBITMAP>(pattern.get())));
  Object comp(CreateCompatibleBitmap(dc, w, h));
  if (!brush || !comp) return FALSE;
  MemDC compDC(dc, static_cast<HBITMAP>(comp.get()));
  if (!compDC) return FALSE;
  {
    // Set bits take the face colour, clear bits the highlight colour.
    Colours colours(compDC.get(), r.clrFace, r.clrHighlight);
    HGDIOBJ oldBrush = SelectObject(compDC.get(), brush.get());
    BOOL ok = PatBlt(compDC.get(), 0, 0, w, h, PATCOPY);
    SelectObject(compDC.get(), oldBrush);
    if (!ok) return FALSE;
  }
  return BitBlt(dc, area.left, area.top, w, h, compDC.get(), 0, 0, SRCCOPY);
}

BOOL BMRDRAWBEVEL(HDC dc, const RECT* rc, BOOL raised, const BMRTRANSFORMINFO* info) {
  if (!rc) return FALSE;
  const BMRTRANSFORMINFO r = resolve(info);
  Object highlight(CreateSolidBrush(r.clrHighlight));
  Object shadow(CreateSolidBrush(r.clrShadow));
  if (!highlight || !shadow) return FALSE;
  const int l = rc->left, t = rc->top, rt = rc->right, b = rc->bottom;
  // Lines counted inward from the edge; `topLeft` picks the left and top
  // edges, else the bottom and right ones.
  auto lines = [&](HGDIOBJ brush, int depth, bool topLeft) {
    for (int i = 0; i < depth; ++i) {
      if (rt - l - 2 * i <= 0 || b - t - 2 * i <= 0) break;
      RECT a, c;
      if (topLeft) {
        a = rect(l + i, t + i, rt - i, t + i + 1);  // top row
        c = rect(l + i, t + i, l + i + 1, b - i);   // left column
      } else {
        a = rect(l + i, b - i - 1, rt - i, b - i);  // bottom row
        c = rect(rt - i - 1, t + i, rt - i, b - i); // right column
      }
      FillRect(dc, &a, brush);
      FillRect(dc, &c, brush);
    }
  };
  lines(highlight.get(), r.nHighlightDepth, raised != 0);
  lines(shadow.get(), r.nShadowDepth, raised == 0);
  return TRUE;
}

BOOL BMRDRAWBUTTON(HDC dc, const RECT* button, HBITMAP bitmap, const RECT* part, const BMRTRANSFORMINFO* info,
                   DWORD flags) {
  if (!button) return FALSE;
  const BMRTRANSFORMINFO r = resolve(info);
  const int oldMode = SetMapMode(dc, MM_TEXT);
  struct RestoreMode {
    HDC dc;
    int mode;
    ~RestoreMode() {
      if (mode) SetMapMode(dc, mode);
    }
  } restoreMode{dc, oldMode};

  const int w = width(*button), h = height(*button);
  RECT src{};
  const bool haveBitmap = bitmap && partOf(bitmap, part, &src);
  const int bw = width(src), bh = height(src);
  const int bx = (w - bw) / 2, by = (h - bh) / 2;

  if (flags == 0) {
    if (!haveBitmap) return FALSE;
    MemDC from(dc, bitmap);
    return from && BitBlt(dc, button->left + bx, button->top + by, bw, bh, from.get(), src.left, src.top, SRCCOPY);
  }
  if (w <= 0 || h <= 0) return TRUE;

  Object comp(CreateCompatibleBitmap(dc, w, h));
  if (!comp) return FALSE;
  {
    MemDC compDC(dc, static_cast<HBITMAP>(comp.get()));
    if (!compDC) return FALSE;
    HDC c = compDC.get();
    const RECT face = rect(0, 0, w, h);
    const bool pressed = flags & BMRB_PRESSED;
    if ((flags & (BMRB_BACKGROUND | BMRB_FLATDOWN)) && !BMRDRAWBACKGROUND(c, &face, &r)) return FALSE;
    if (pressed && !(flags & BMRB_FLATDOWN)) {
      BMRTRANSFORMINFO down = r;
      if (!down.lpPattern) down.lpPattern = kPressedPattern;
      if (!BMRDRAWBACKGROUND(c, &face, &down)) return FALSE;
    }
    // A frame around the face would lie outside the composition; the one
    // around the button rectangle is drawn on the target below.
    if (haveBitmap) {
      const int shift = pressed ? 1 : 0;
      if (flags & BMRB_ASIS) {
        if (!BMRDRAWBITMAP(c, bx + shift, by + shift, bitmap, &src, &r)) return FALSE;
      } else {
        if ((flags & BMRB_BACKGROUND) && (flags & BMRB_BITMAP) && !pressed &&
            !BMRDRAWBITMAP(c, bx, by, bitmap, &src, &r))
          return FALSE;
        if ((flags & BMRB_BITMAP) && pressed && !BMRDRAWDOWNBITMAPEX(c, bx + 1, by + 1, bitmap, &src, &r, 1))
          return FALSE;
        if (flags & BMRB_DISABLED) {
          BOOL ok = (flags & BMRB_DISABLED2) ? BMRDRAWSHADOW2(c, bx, by, bitmap, &src, &r)
                                             : BMRDRAWSHADOW1(c, bx, by, bitmap, &src, &r);
          if (!ok) return FALSE;
        }
      }
      if (flags & BMRB_FOCUS) {
        const RECT focus = rect(bx - 2, by - 2, bx + bw + 2, by + bh + 2);
        DrawFocusRect(c, &focus);
      }
    }
    if ((flags & (BMRB_RAISED | BMRB_SUNKEN)) && !BMRDRAWBEVEL(c, &face, (flags & BMRB_RAISED) ? 1 : 0, &r))
      return FALSE;
    if (!BitBlt(dc, button->left, button->top, w, h, c, 0, 0, SRCCOPY)) return FALSE;
  }
  if ((flags & BMRB_FRAME) && !BMRDRAWFRAMEAROUNDIT(dc, button)) return FALSE;
  return TRUE;
}

BOOL BMRDRAWSTATUSBAR(HDC dc, const RECT* rc, const BMRTRANSFORMINFO* info) {
  if (!rc) return FALSE;
  const BMRTRANSFORMINFO r = resolve(info);
  const int w = width(*rc), h = height(*rc);
  if (w <= 0 || h <= 0) return TRUE;
  Object comp(CreateCompatibleBitmap(dc, w, h));
  Object shadow(CreateSolidBrush(r.clrShadow));
  Object highlight(CreateSolidBrush(r.clrHighlight));
  if (!comp || !shadow || !highlight) return FALSE;
  MemDC compDC(dc, static_cast<HBITMAP>(comp.get()));
  if (!compDC) return FALSE;
  HDC c = compDC.get();
  const RECT all = rect(0, 0, w, h);
  if (!BMRDRAWBACKGROUND(c, &all, &r)) return FALSE;
  const RECT top = rect(0, 0, w, 1), second = rect(0, 1, w, 2), bottom = rect(0, h - 1, w, h);
  FillRect(c, &top, shadow.get());
  FillRect(c, &second, highlight.get());
  FillRect(c, &bottom, shadow.get());
  const RECT inner = rect(r.nShadowDepth, r.nHighlightDepth + 2, w - r.nShadowDepth, h - (r.nHighlightDepth + 1));
  BMRTRANSFORMINFO thin = r;
  thin.nShadowDepth = 1;
  thin.nHighlightDepth = 1;
  if (!BMRDRAWBEVEL(c, &inner, 0, &thin)) return FALSE;
  return BitBlt(dc, rc->left, rc->top, w, h, c, 0, 0, SRCCOPY);
}

}  // extern "C"
