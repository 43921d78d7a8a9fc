// The combo box's text properties: its font (`fontface`, `fontsize`,
// `fontstyle`, the description 0x4047), `textalignment`, `singleline`
// (always: a combo box shows one line) and the text bits it keeps as a
// field does (`baselines`, `activated`, `drawtextdirect`). One table row per
// property drives both the getter and the setter.
//
// Invariants: a setter changes the record only when the value is one it
// takes; the drawing code's own bits of byte 50 are never touched here.
#include "render/combo.h"
#include "render/combo_internal.h"
#include "render/display.h"
#include "render/fontprops.h"
#include "render/texthooks.h"

namespace ql::render::combo {
namespace {

enum : WORD { P_ACTIVATED = 0x4000, P_BASELINES = 0x4002, P_DRAWTEXTDIRECT = 0x400A, P_SINGLELINE = 0x4026,
              P_TEXTALIGNMENT = 0x402F };

DWORD fontProperty(CDBSTATUS* st, GraphicObjectView& v, WORD id, OBJARG a, OBJARG b, bool get) {
  BYTE d[FONTDESC_SIZE];
  comboFontDesc(v, d);
  if (get) return fontprops::getFontProperty(st, d, v.stroke(), id, a, b);
  if (!fontprops::editFontDesc(st, d, id, a, b) || !fontprops::storeFontEntry(st, v.data(), kFont, d)) return 0;
  return 1;
}

DWORD alignment(CDBSTATUS* st, GraphicObjectView& v, WORD, OBJARG a, OBJARG, bool get) {
  auto f = comboFields(v);
  if (get) return f->align;
  if (a < kAlignLeft || a > kAlignJustified) return *st = kStatusBadValue, 0;
  v.setByte(kAlign, static_cast<BYTE>(a));
  return 1;
}

DWORD singleLine(CDBSTATUS* st, GraphicObjectView&, WORD, OBJARG a, OBJARG, bool get) {
  if (get) return 1;
  return a ? 1 : (*st = kStatusBadValue, 0);  // a combo box has one line only
}

BYTE bitOf(WORD id) {
  switch (id) {
    case P_BASELINES: return kBaselines;
    case P_ACTIVATED: return kActivated;
    default: return TEXTBIT_DIRECT;
  }
}

DWORD textBit(CDBSTATUS*, GraphicObjectView& v, WORD id, OBJARG a, OBJARG, bool get) {
  const BYTE bits = v.byte(kTextFlags).value_or(0), bit = bitOf(id);
  if (get) return (bits & bit) ? 1 : 0;
  v.setByte(kTextFlags, static_cast<BYTE>(a ? bits | bit : bits & ~bit));
  // The level it is drawn on changed: the views' draw lists take it again.
  if (bit == TEXTBIT_DIRECT && ((bits & bit) != 0) != (a != 0)) IMINVALIDATEDRAWLISTS();
  return 1;
}

struct Row {
  WORD id;
  DWORD (*run)(CDBSTATUS*, GraphicObjectView&, WORD, OBJARG, OBJARG, bool);
};
constexpr Row kRows[] = {
    {fontprops::P_FONTFACE, fontProperty},      {fontprops::P_FONTSIZE, fontProperty},
    {fontprops::P_FONTSTYLE, fontProperty},     {fontprops::P_FONTANDCOLOUR, fontProperty},
    {P_TEXTALIGNMENT, alignment},               {P_SINGLELINE, singleLine},
    {P_BASELINES, textBit},                     {P_ACTIVATED, textBit},
    {P_DRAWTEXTDIRECT, textBit},
};

}  // namespace

DWORD comboTextProperty(CDBSTATUS* st, GraphicObjectView& v, WORD id, OBJARG a, OBJARG b, bool get, bool* handled) {
  const Row* row = nullptr;
  for (const Row& r : kRows)
    if (r.id == id) row = &r;
  *handled = row != nullptr;
  if (!row) return 0;
  if (!comboFields(v)) return *st = kStatusBadObject, 0;
  if (!get) redraw(v.data());  // the old look's area
  const DWORD r = row->run(st, v, id, a, b, get);
  if (!get && !*st) {
    redraw(v.data());
    OBJTOUCH(v.data());
  }
  return r;
}

}  // namespace ql::render::combo
