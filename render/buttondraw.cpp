// Layout and drawing of buttons: the frame of each border style, the check
// box and radio circle beside the caption, the 3-D bevels, the caption in
// its own font at one of eight positions, a graphic instead of or beside the
// caption, the pressed, checked, disabled and focused looks.
//
// Geometry (client pixels): a framed button lays its caption inside the
// frame less one pixel of frame and a margin of 15 page units each way; a
// check box (13 pixels square) or radio circle (12 pixels) sits at the left
// of the button, vertically centred, with the caption 4 pixels to its right
// (on the right with the caption on the left for caption position 1). The
// 3-D push button has a one-pixel frame with its corners open, a white
// highlight along the top and left and a two-pixel shadow along the bottom
// and right; pressed, a one-pixel shadow along the top and left and the
// caption one pixel down and right. The focus ring is a dotted rectangle one
// pixel around the caption text.
//
// Everything is read through the checked views of button.h: a damaged
// record lays out and draws nothing.
#include <algorithm>
#include <cstring>

#include "platform/gdi.h"
#include "platform/user.h"
#include "ql30utl/units.h"
#include "render/button.h"
#include "render/fontcache.h"
#include "render/resdata.h"
#include "render/shapes.h"
#include "store/bookfont.h"
#include "store/resmgr.h"

namespace ql::render::btn {
namespace {

constexpr SHORT kMarginPage = 15;
constexpr int kCheckSide = 13, kRadioSide = 12, kMarkGap = 4;
constexpr int kShadowWidth = 2;
constexpr int kRoundCorner = 10;
constexpr int kDotInset = 3;
constexpr COLORREF kWhite = 0x00FFFFFF, kBlack = 0;

int marginPx() { return std::max<int>(1, PXTTOCXT(kMarginPage) - PXTTOCXT(0)); }

RECT deflate(RECT r, int dx, int dy) {
  r.left = static_cast<int16_t>(r.left + dx);
  r.top = static_cast<int16_t>(r.top + dy);
  r.right = static_cast<int16_t>(std::max<int>(r.left, r.right - dx));
  r.bottom = static_cast<int16_t>(std::max<int>(r.top, r.bottom - dy));
  return r;
}
RECT makeRect(int l, int t, int r, int b) {
  return RECT{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b)};
}
int width(const RECT& r) { return r.right - r.left; }
int height(const RECT& r) { return r.bottom - r.top; }

bool framed(BYTE style) { return style == kRectangle || style == kShadowed || style == kRounded || style == kPush3D; }

// The caption font for one draw: the book font cache entry locked while
// it is needed.
class CaptionFont {
 public:
  explicit CaptionFont(const GraphicObjectView& v) {
    BYTE desc[FONTDESC_SIZE];
    captionFontDesc(v, desc);
    handle_ = lockFontFor(desc, 0);
  }
  ~CaptionFont() {
    if (handle_) UNLOCKFONT(handle_);
  }
  CaptionFont(const CaptionFont&) = delete;
  CaptionFont& operator=(const CaptionFont&) = delete;
  HFONT font() const { return handle_ ? GETFONTHANDLE(handle_) : 0; }

 private:
  WORD handle_ = 0;
};

// The caption's size in pixels in its font, with the mnemonic mark taken out.
SIZE measure(HDC dc, HFONT font, const std::string& text) {
  SIZE s{0, 0};
  if (!dc) return s;
  HGDIOBJ old = font ? SelectObject(dc, font) : 0;
  RECT r{0, 0, 0, 0};
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  if (!text.empty()) DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE);
  s.cx = static_cast<int16_t>(r.right - r.left);
  s.cy = static_cast<int16_t>(tm.tmHeight ? tm.tmHeight : r.bottom - r.top);
  if (old) SelectObject(dc, old);
  return s;
}

// The size in pixels of the graphic of a slot on the screen.
SIZE graphicSize(const uint8_t* slot) {
  const WORD kind = load16(slot + gfx::kKind);
  if (kind == gfx::kCursorKind)
    return SIZE{static_cast<int16_t>(GetSystemMetrics(SM_CXCURSOR)), static_cast<int16_t>(GetSystemMetrics(SM_CYCURSOR))};
  if (kind == gfx::kIconKind)
    return SIZE{static_cast<int16_t>(GetSystemMetrics(SM_CXICON)), static_cast<int16_t>(GetSystemMetrics(SM_CYICON))};
  return SIZE{static_cast<int16_t>(PXTTOCXT(static_cast<SHORT>(load16(slot + gfx::kWidth))) - PXTTOCXT(0)),
              static_cast<int16_t>(PYTTOCYT(static_cast<SHORT>(load16(slot + gfx::kHeight))) - PYTTOCYT(0))};
}

// Places a box of the size in the area by the caption position.
RECT place(const RECT& area, SIZE s, BYTE position) {
  const int w = std::min<int>(s.cx, width(area)), h = std::min<int>(s.cy, height(area));
  int x = area.left + (width(area) - w) / 2, y = area.top + (height(area) - h) / 2;
  switch (position) {
    case kLeft: x = area.left; break;
    case kRight: x = area.right - w; break;
    case kTop: y = area.top; break;
    case kBottom: y = area.bottom - h; break;
    case kTopLeft: x = area.left; y = area.top; break;
    case kBottomRight: x = area.right - w; y = area.bottom - h; break;
    default: break;
  }
  return makeRect(x, y, x + w, y + h);
}

bool layoutWith(const GraphicObjectView& v, HDC dc, HFONT font, ButtonLayout* out) {
  auto f = buttonFields(v);
  auto caption = captionOf(v);
  auto bounds = v.bounds();
  if (!f || !caption || !bounds) return false;
  *out = ButtonLayout{};
  out->frame = rectToPixels(*bounds);
  const int m = marginPx();
  const int edge = framed(f->style) ? 1 : 0;
  RECT area = deflate(out->frame, edge + m, edge + m);
  if (f->style == kShadowed) {
    area.right = static_cast<int16_t>(std::max<int>(area.left, area.right - kShadowWidth));
    area.bottom = static_cast<int16_t>(std::max<int>(area.top, area.bottom - kShadowWidth));
  }
  if (hasMark(f->style) && f->style != kLabel) {
    const int side = isRadio(f->style) ? kRadioSide : kCheckSide;
    const int top = out->frame.top + (height(out->frame) - side) / 2;
    const bool markRight = f->position() == kLeft;
    const int left = markRight ? area.right - side : area.left;
    out->mark = makeRect(left, top, left + side, top + side);
    if (markRight) area.right = static_cast<int16_t>(std::max<int>(area.left, left - kMarkGap));
    else area.left = static_cast<int16_t>(std::min<int>(area.right, left + side + kMarkGap));
  }
  // The graphic on show takes the middle of the area; the caption goes
  // beside it, or over it in position 5, or none in the centre.
  const int slot = slotOnShow(v);
  if (slot >= 0) {
    const uint8_t* rec = graphicsOf(v);
    const uint8_t* s = rec + gfx::kSlots + slot * gfx::kSlotSize;
    out->hasGraphic = true;
    const bool stretch = load16(rec + gfx::kFormat) <= gfx::kOldFormat || (rec[gfx::kStretch] & 1);
    out->graphic = stretch ? area : place(area, graphicSize(s), kCentre);
  }
  const SIZE size = measure(dc, font, *caption);
  BYTE position = f->position();
  // Beside a mark the caption starts at the mark (or ends there).
  if (hasMark(f->style) && f->style != kLabel && position != kTop && position != kBottom)
    position = position == kLeft ? kRight : kLeft;
  RECT textArea = area;
  if (out->hasGraphic && position != kOverGraphic && position != kCentre) {
    switch (position) {
      case kLeft: textArea.right = out->graphic.left; break;
      case kRight: textArea.left = out->graphic.right; break;
      case kTop: textArea.bottom = out->graphic.top; break;
      case kBottom: textArea.top = out->graphic.bottom; break;
      default: break;
    }
  }
  if (caption->empty() || (out->hasGraphic && position == kCentre)) {
    out->text = makeRect(textArea.left, textArea.top, textArea.left, textArea.top);
  } else {
    out->text = place(textArea, size, position == kOverGraphic ? static_cast<BYTE>(kCentre) : position);
    out->overflow = size.cx > width(textArea) || size.cy > height(textArea);
  }
  return true;
}

// ---- drawing --------------------------------------------------------------------------------

struct Colours {
  COLORREF face, text, frame, grey;
};

Colours coloursOf(const GraphicObjectView& v) {
  Colours c{v.fill() & 0x00FFFFFF, v.stroke() & 0x00FFFFFF, v.stroke() & 0x00FFFFFF, GetSysColor(COLOR_GRAYTEXT)};
  if (v.flag(GOF_WINCOLORS)) {
    c.face = GetSysColor(COLOR_BTNFACE);
    c.text = GetSysColor(COLOR_BTNTEXT);
    c.frame = GetSysColor(COLOR_WINDOWFRAME);
  }
  return c;
}

void fill(HDC dc, const RECT& r, COLORREF c) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}
void frame(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FrameRect(dc, &r, b);
  DeleteObject(b);
}
void hline(HDC dc, int x0, int x1, int y, COLORREF c) { fill(dc, makeRect(x0, y, x1, y + 1), c); }
void vline(HDC dc, int x, int y0, int y1, COLORREF c) { fill(dc, makeRect(x, y0, x + 1, y1), c); }

// Draws with a pen and brush of its own, the DC's restored after.
class PenBrush {
 public:
  PenBrush(HDC dc, COLORREF pen, COLORREF brush, bool hollow = false) : dc_(dc) {
    pen_ = CreatePen(PS_SOLID, 1, pen);
    brush_ = hollow ? 0 : CreateSolidBrush(brush);
    oldPen_ = SelectObject(dc, pen_);
    oldBrush_ = SelectObject(dc, hollow ? GetStockObject(NULL_BRUSH) : brush_);
  }
  ~PenBrush() {
    SelectObject(dc_, oldPen_);
    SelectObject(dc_, oldBrush_);
    DeleteObject(pen_);
    if (brush_) DeleteObject(brush_);
  }
  PenBrush(const PenBrush&) = delete;
  PenBrush& operator=(const PenBrush&) = delete;

 private:
  HDC dc_;
  HPEN pen_;
  HBRUSH brush_;
  HGDIOBJ oldPen_, oldBrush_;
};

// The 3-D push button's frame, bevel and face; answers the face rectangle.
RECT drawPush3D(HDC dc, const RECT& r, const Colours& c, bool pressed, bool opaque) {
  if (width(r) < 3 || height(r) < 3) return r;
  // The frame with its four corners left open.
  hline(dc, r.left + 1, r.right - 1, r.top, c.frame);
  hline(dc, r.left + 1, r.right - 1, r.bottom - 1, c.frame);
  vline(dc, r.left, r.top + 1, r.bottom - 1, c.frame);
  vline(dc, r.right - 1, r.top + 1, r.bottom - 1, c.frame);
  RECT in = deflate(r, 1, 1);
  if (opaque) fill(dc, in, c.face);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
  if (pressed) {
    hline(dc, in.left, in.right, in.top, shadow);
    vline(dc, in.left, in.top, in.bottom, shadow);
    return in;
  }
  hline(dc, in.left, in.right - 1, in.top, light);
  vline(dc, in.left, in.top, in.bottom - 1, light);
  for (int i = 0; i < kShadowWidth; ++i) {
    hline(dc, in.left + i, in.right - i, in.bottom - 1 - i, shadow);
    vline(dc, in.right - 1 - i, in.top + i, in.bottom - i, shadow);
  }
  return in;
}

void drawFrame(HDC dc, BYTE style, const RECT& r, const Colours& c, bool opaque, bool pressed) {
  switch (style) {
    case kRectangle:
      if (opaque) fill(dc, r, c.face);
      frame(dc, r, c.frame);
      break;
    case kShadowed: {
      const RECT body = makeRect(r.left, r.top, r.right - kShadowWidth, r.bottom - kShadowWidth);
      if (opaque) fill(dc, body, c.face);
      frame(dc, body, c.frame);
      fill(dc, makeRect(r.left + kShadowWidth, r.bottom - kShadowWidth, r.right, r.bottom), c.frame);
      fill(dc, makeRect(r.right - kShadowWidth, r.top + kShadowWidth, r.right, r.bottom), c.frame);
      break;
    }
    case kRounded: {
      PenBrush pb(dc, c.frame, c.face, !opaque);
      RoundRect(dc, r.left, r.top, r.right, r.bottom, kRoundCorner, kRoundCorner);
      break;
    }
    case kPush3D:
      drawPush3D(dc, r, c, pressed, opaque);
      break;
    default:  // no border, marks and labels: the face only
      if (opaque) fill(dc, r, c.face);
      break;
  }
}

// The check box: a frame (sunken in the 3-D look), a white inside (the face
// colour while pressed) and a cross when checked.
void drawCheckBox(HDC dc, const RECT& m, bool look3d, const Colours& c, bool checked, bool pressed, bool enabled) {
  RECT in = m;
  if (look3d) {
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    hline(dc, m.left, m.right, m.top, shadow);
    vline(dc, m.left, m.top, m.bottom, shadow);
    hline(dc, m.left, m.right, m.bottom - 1, light);
    vline(dc, m.right - 1, m.top, m.bottom, light);
    in = deflate(m, 1, 1);
    hline(dc, in.left, in.right - 1, in.top, kBlack);
    vline(dc, in.left, in.top, in.bottom - 1, kBlack);
    in = makeRect(in.left + 1, in.top + 1, in.right, in.bottom);
  } else {
    frame(dc, m, enabled ? c.frame : c.grey);
    in = deflate(m, 1, 1);
    if (pressed) {
      frame(dc, in, enabled ? c.frame : c.grey);
      in = deflate(in, 1, 1);
    }
  }
  fill(dc, in, pressed && look3d ? GetSysColor(COLOR_BTNFACE) : kWhite);
  if (!checked) return;
  const RECT x = deflate(in, 1, 1);
  const COLORREF ink = enabled ? c.text : c.grey;
  PenBrush pb(dc, ink, ink);
  MoveTo(dc, x.left, x.top);
  LineTo(dc, x.right, x.bottom);
  MoveTo(dc, x.left, x.bottom - 1);
  LineTo(dc, x.right, x.top - 1);
}

// The radio circle: an outline (shaded in the 3-D look) and a dot when checked.
void drawRadio(HDC dc, const RECT& m, bool look3d, const Colours& c, bool checked, bool pressed, bool enabled) {
  const COLORREF outline = look3d ? GetSysColor(COLOR_BTNSHADOW) : (enabled ? c.frame : c.grey);
  {
    PenBrush pb(dc, outline, pressed && look3d ? GetSysColor(COLOR_BTNFACE) : kWhite);
    Ellipse(dc, m.left, m.top, m.right, m.bottom);
  }
  if (look3d) {
    PenBrush pb(dc, GetSysColor(COLOR_BTNHIGHLIGHT), kWhite, true);
    Arc(dc, m.left, m.top, m.right, m.bottom, m.left, m.bottom, m.right, m.top);
  } else if (pressed) {
    PenBrush pb(dc, outline, kWhite, true);
    Ellipse(dc, m.left + 1, m.top + 1, m.right - 1, m.bottom - 1);
  }
  if (!checked) return;
  const COLORREF ink = enabled ? c.text : c.grey;
  PenBrush pb(dc, ink, ink);
  Ellipse(dc, m.left + kDotInset, m.top + kDotInset, m.right - kDotInset, m.bottom - kDotInset);
}

void drawCaption(HDC dc, HFONT font, const std::string& text, RECT r, COLORREF colour, int shift) {
  if (text.empty() || width(r) <= 0 || height(r) <= 0) return;
  r = makeRect(r.left + shift, r.top + shift, r.right + shift, r.bottom + shift);
  HGDIOBJ old = font ? SelectObject(dc, font) : 0;
  const int mode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, colour);
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_LEFT | DT_TOP);
  SetTextColor(dc, oldColour);
  SetBkMode(dc, mode);
  if (old) SelectObject(dc, old);
}

// The graphic of a slot: a bitmap of the book's resources drawn into the
// rectangle the layout gave it (the area when it stretches, else its size).
void drawGraphic(const GraphicObjectView& v, const IMDRAWREC& rec, int slot, RECT r, int shift) {
  const uint8_t* g = graphicsOf(v);
  if (!g || slot < 0) return;
  const uint8_t* s = g + gfx::kSlots + slot * gfx::kSlotSize;
  const WORD kind = load16(s + gfx::kKind), id = load16(s + gfx::kResId);
  if (!id || kind >= RES_KINDS) return;
  CDBSTATUS st = 0;
  HOBJFILE file = OBJGETFILE(&st, v.data());
  if (kind == gfx::kCursorKind || kind == gfx::kIconKind) {
    // The resource manager's icon or cursor, at its system size; a dotted
    // frame where it cannot be made.
    const DWORD gdi = file ? RESMGRGETGDIOBJECT(&st, file, kind, id, 0) : 0;
    if (!gdi || !DrawIcon(rec.dcstate->hdc, r.left + shift, r.top + shift, static_cast<HICON>(gdi)))
      DrawFocusRect(rec.dcstate->hdc, &r);
    CDBSTATUS rs = 0;
    if (gdi) RESMGRRELEASEGDIOBJECT(&rs, gdi, file, kind, id);
    return;
  }
  LockedResource res(v, kind, id);
  if (!res.data()) return;
  const RECT at = makeRect(r.left + shift, r.top + shift, r.right + shift, r.bottom + shift);
  IMDRAWBITMAPOBJECT(rec.dcstate, &at, res.data(), res.size(), v.flag(GOF_TRANSPARENT));
}

}  // namespace

bool layoutButton(const GraphicObjectView& v, HDC dc, ButtonLayout* out) {
  CaptionFont font(v);
  HDC measureDc = dc ? dc : CreateCompatibleDC(0);
  const bool ok = layoutWith(v, measureDc, font.font(), out);
  if (!dc && measureDc) DeleteDC(measureDc);
  return ok;
}

bool buttonFocusRect(const GraphicObjectView& v, RECT* out) {
  ButtonLayout l;
  if (!buttonTakesFocus(v) || !layoutButton(v, 0, &l)) return false;
  const RECT& t = l.hasGraphic && width(l.text) == 0 ? l.graphic : l.text;
  *out = makeRect(t.left - 1, t.top - 1, t.right + 1, t.bottom + 1);
  return true;
}

bool drawButton(const GraphicObjectView& v, const IMDRAWREC& rec) {
  HDC dc = rec.dcstate ? rec.dcstate->hdc : 0;
  if (!dc) return false;
  CaptionFont font(v);
  ButtonLayout l;
  auto f = buttonFields(v);
  auto caption = captionOf(v);
  if (!f || !caption || !layoutWith(v, dc, font.font(), &l)) return false;
  const Colours c = coloursOf(v);
  const bool opaque = !v.flag(GOF_TRANSPARENT);
  const bool enabled = f->on(kEnabled) || f->style == kLabel;
  const bool pressed = f->on(kInvert) && f->style != kLabel;
  const bool checked = f->on(kChecked) && checkable(f->style);
  drawFrame(dc, f->style, l.frame, c, opaque, pressed);
  if (f->style == kCheckBox || f->style == kCheckBox3D)
    drawCheckBox(dc, l.mark, f->style == kCheckBox3D, c, checked, pressed, enabled);
  if (isRadio(f->style)) drawRadio(dc, l.mark, f->style == kRadio3D, c, checked, pressed, enabled);
  const int shift = pressed && f->style == kPush3D ? 1 : 0;
  const COLORREF ink = enabled ? c.text : c.grey;
  const int slot = slotOnShow(v);
  const bool over = l.hasGraphic && f->position() == kOverGraphic;
  if (l.hasGraphic) drawGraphic(v, rec, slot, l.graphic, shift);
  if (!l.hasGraphic || over || f->position() != kCentre) drawCaption(dc, font.font(), *caption, l.text, ink, shift);
  // Flat framed buttons show their pressed state inverted inside the frame.
  if (pressed && f->style != kPush3D && !hasMark(f->style)) {
    const int edge = framed(f->style) ? 1 : 0;
    RECT in = deflate(l.frame, edge, edge);
    if (f->style == kShadowed) in = deflate(makeRect(l.frame.left, l.frame.top, l.frame.right - kShadowWidth,
                                                     l.frame.bottom - kShadowWidth), 1, 1);
    InvertRect(dc, &in);
  }
  if (focusedButton() == v.data() && buttonTakesFocus(v)) {
    const RECT& t = l.hasGraphic && width(l.text) == 0 ? l.graphic : l.text;
    RECT ring = makeRect(t.left - 1 + shift, t.top - 1 + shift, t.right + 1 + shift, t.bottom + 1 + shift);
    DrawFocusRect(dc, &ring);
  }
  return true;
}

}  // namespace ql::render::btn
