// The combo box's text properties: its font (`fontface`, `fontsize`,
// `fontstyle`, the description 0x4047), `textalignment`, `singleline`
// (always: a combo box shows one line) and the text bits it keeps as a
// field does (`baselines`, `activated`, `drawtextdirect`), and the
// paragraph format a field keeps (`spacing`, `tabtype`, `tabspacing`, the
// three indents, the 11-byte format block), kept in the record for scripts
// and copies; and the field properties that a one-line text answers as a
// single-line field does (`fieldtype`, `scroll`, `objects`,
// `selectedtextlines`, the sideways bit 0x40EC, the scroll-bar test 0x4049).
// One table row per property, most used first, drives both the getter and
// the setter. The ids that need the text engine (rich text, chunks, ranges)
// go to the edit-line hook it installs.
//
// Invariants: a setter changes the record only when the value is one it
// takes; the drawing code's own bits of byte 50 are never touched here.
#include "render/combo.h"
#include "render/combo_internal.h"
#include "render/display.h"
#include "render/fontprops.h"
#include "render/shapes.h"
#include "render/texthooks.h"
#include "store/propids.h"

namespace ql::render::combo {
namespace {

// The field type a combo box always has: one line that scrolls sideways.
constexpr WORD kTypeSingleLine = 1904;
constexpr BYTE kMaxSpacing = 2, kMaxTabType = 1;
constexpr long kMaxTabSpacing = 0x7FFF, kMinIndent = -0x8000, kMaxIndent = 0x7FFF;
// The indents buffer: first-line, left and right indent, 16 bits each.
constexpr OBJARG kIndentsSize = 6;
// The paragraph format block (as a field's): left, right and first-line
// indent, a flag byte (bits 0-1 alignment, 2-3 spacing, bit 4 decimal tabs),
// the tab spacing and a word given back as it was set.
constexpr OBJARG kParaSize = 11;
constexpr WORD kParaLeft = 0, kParaRight = 2, kParaFirst = 4, kParaFlags = 6, kParaTabs = 7, kParaExtra = 9;
constexpr BYTE kParaAlign = 0x03, kParaSpacingShift = 2, kParaSpacing = 0x0C, kParaDecimal = 0x10;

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
  if (a < kAlignLeft || a > kAlignJustified) return *st = CDBSTATUS_BAD_VALUE, 0;
  v.setByte(kAlign, static_cast<BYTE>(a));
  return 1;
}

DWORD singleLine(CDBSTATUS* st, GraphicObjectView&, WORD, OBJARG a, OBJARG, bool get) {
  if (get) return 1;
  return a ? 1 : (*st = CDBSTATUS_BAD_VALUE, 0);  // a combo box has one line only
}

BYTE bitOf(WORD id) {
  switch (id) {
    case GOPROP_BASELINES: return kBaselines;
    case GOPROP_ACTIVATED: return kActivated;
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

DWORD formatByte(CDBSTATUS* st, GraphicObjectView& v, WORD id, OBJARG a, OBJARG, bool get) {
  const WORD at = id == GOPROP_SPACING ? kSpacing : kTabType;
  const BYTE top = id == GOPROP_SPACING ? kMaxSpacing : kMaxTabType, now = v.byte(at).value_or(0);
  if (get) return now <= top ? now : 0;
  if (a < 0 || a > top) return *st = CDBSTATUS_BAD_VALUE, 0;
  v.setByte(at, static_cast<BYTE>(a));
  return 1;
}

WORD tabSpacingOf(const GraphicObjectView& v) {
  const WORD w = v.word(kTabSpacing).value_or(0);
  return w && w <= kMaxTabSpacing ? w : kDefaultTabSpacing;
}

DWORD tabSpacing(CDBSTATUS* st, GraphicObjectView& v, WORD, OBJARG a, OBJARG, bool get) {
  if (get) return tabSpacingOf(v);
  if (a < 0 || a > kMaxTabSpacing) return *st = CDBSTATUS_BAD_VALUE, 0;
  v.setWord(kTabSpacing, static_cast<WORD>(a ? a : kDefaultTabSpacing));
  return 1;
}

WORD indentAt(WORD id) {
  return id == GOPROP_FIRSTINDENT ? kFirstIndent : id == GOPROP_LEFTINDENT ? kLeftIndent : kRightIndent;
}

DWORD indent(CDBSTATUS* st, GraphicObjectView& v, WORD id, OBJARG a, OBJARG, bool get) {
  if (get) return static_cast<DWORD>(static_cast<long>(static_cast<SHORT>(v.word(indentAt(id)).value_or(0))));
  if (a < kMinIndent || a > kMaxIndent) return *st = CDBSTATUS_BAD_VALUE, 0;
  v.setWord(indentAt(id), static_cast<WORD>(a));
  return 1;
}

DWORD indents(CDBSTATUS* st, GraphicObjectView& v, WORD, OBJARG a, OBJARG b, bool get) {
  if (!a || b < kIndentsSize) return *st = get ? CDBSTATUS_BUFFER_TOO_SMALL : CDBSTATUS_BAD_VALUE, 0;
  auto* p = reinterpret_cast<BYTE*>(a);
  constexpr WORD kOrder[] = {kFirstIndent, kLeftIndent, kRightIndent};
  for (int i = 0; i < 3; ++i) {
    if (get) ql::store16(p + 2 * i, v.word(kOrder[i]).value_or(0));
    else v.setWord(kOrder[i], ql::load16(p + 2 * i));
  }
  return get ? static_cast<DWORD>(kIndentsSize) : 1;
}

DWORD paraFormat(CDBSTATUS* st, GraphicObjectView& v, WORD, OBJARG a, OBJARG b, bool get) {
  if (!a || b < kParaSize) return *st = get ? CDBSTATUS_BUFFER_TOO_SMALL : CDBSTATUS_BAD_VALUE, 0;
  auto* p = reinterpret_cast<BYTE*>(a);
  if (get) {
    ql::store16(p + kParaLeft, v.word(kLeftIndent).value_or(0));
    ql::store16(p + kParaRight, v.word(kRightIndent).value_or(0));
    ql::store16(p + kParaFirst, v.word(kFirstIndent).value_or(0));
    const BYTE spacing = static_cast<BYTE>(formatByte(st, v, GOPROP_SPACING, 0, 0, true));
    const BYTE decimal = formatByte(st, v, GOPROP_TABTYPE, 0, 0, true) ? kParaDecimal : 0;
    p[kParaFlags] = static_cast<BYTE>(comboFields(v)->align | (spacing << kParaSpacingShift) | decimal);
    ql::store16(p + kParaTabs, tabSpacingOf(v));
    ql::store16(p + kParaExtra, v.word(kParaWord).value_or(0));
    return static_cast<DWORD>(kParaSize);
  }
  const BYTE flags = p[kParaFlags], spacing = static_cast<BYTE>((flags & kParaSpacing) >> kParaSpacingShift);
  const WORD tabs = ql::load16(p + kParaTabs);
  if (spacing > kMaxSpacing || tabs > kMaxTabSpacing) return *st = CDBSTATUS_BAD_VALUE, 0;
  v.setWord(kLeftIndent, ql::load16(p + kParaLeft));
  v.setWord(kRightIndent, ql::load16(p + kParaRight));
  v.setWord(kFirstIndent, ql::load16(p + kParaFirst));
  v.setByte(kAlign, static_cast<BYTE>(flags & kParaAlign));
  v.setByte(kSpacing, spacing);
  v.setByte(kTabType, (flags & kParaDecimal) ? 1 : 0);
  v.setWord(kTabSpacing, tabs ? tabs : kDefaultTabSpacing);
  v.setWord(kParaWord, ql::load16(p + kParaExtra));
  return 1;
}

// The field type: always one line (set: only that type).
DWORD fieldType(CDBSTATUS* st, GraphicObjectView&, WORD, OBJARG a, OBJARG, bool get) {
  if (get) return kTypeSingleLine;
  return a == kTypeSingleLine ? 1 : (*st = CDBSTATUS_BAD_VALUE, 0);
}

// The first line shown: one line is always shown from its start, so a set
// scrolls no further than line 0, as a single-line field's does.
DWORD scroll(CDBSTATUS* st, GraphicObjectView&, WORD, OBJARG a, OBJARG, bool get) {
  if (get) return 0;
  return a >= 0 ? 1 : (*st = CDBSTATUS_BAD_VALUE, 0);
}

// The text sideways bit: a one-line text always scrolls sideways.
DWORD sideways(CDBSTATUS* st, GraphicObjectView&, WORD, OBJARG a, OBJARG, bool get) {
  if (get) return 1;
  return a ? 1 : (*st = CDBSTATUS_BAD_VALUE, 0);
}

// The hotwords (none: the text of a combo box holds no hotwords) and the
// selected lines (none: it is no list field); a set of lines selects none.
DWORD nothingListed(CDBSTATUS*, GraphicObjectView&, WORD, OBJARG, OBJARG, bool get) { return get ? 0 : 1; }

// TRUE when the box is disabled or the page point (in the argument) is on
// its dropped list's scroll bar.
DWORD onBar(CDBSTATUS* st, GraphicObjectView& v, WORD, OBJARG a, OBJARG, bool get) {
  if (!get) return *st = CDBSTATUS_BAD_VALUE, 0;  // a test, not a value
  if (!comboFields(v)->on(kEnabled)) return 1;
  ComboLayout l;
  if (dropState().object != v.data() || !layoutCombo(v, 0, &l)) return 0;
  POINT page;
  page.x = static_cast<SHORT>(LOWORD(static_cast<DWORD>(a)));
  page.y = static_cast<SHORT>(HIWORD(static_cast<DWORD>(a)));
  const POINT px = pointToPixels(page);
  return px.x >= l.scrollBar.left && px.x < l.scrollBar.right && px.y >= l.scrollBar.top && px.y < l.scrollBar.bottom;
}

struct Row {
  WORD id;
  DWORD (*run)(CDBSTATUS*, GraphicObjectView&, WORD, OBJARG, OBJARG, bool);
};
constexpr Row kRows[] = {
    {GOPROP_FONTFACE, fontProperty},      {GOPROP_FONTSIZE, fontProperty},
    {GOPROP_FONTSTYLE, fontProperty},     {GOPROP_FONTANDCOLOUR, fontProperty},
    {GOPROP_TEXTALIGNMENT, alignment},               {GOPROP_SINGLELINE, singleLine},
    {GOPROP_FIELDTYPE, fieldType},                   {GOPROP_SCROLL, scroll},
    {GOPROP_SPACING, formatByte},                    {GOPROP_INDENTS, indents},
    {GOPROP_TABSPACING, tabSpacing},                 {GOPROP_TABTYPE, formatByte},
    {GOPROP_BASELINES, textBit},                     {GOPROP_ACTIVATED, textBit},
    {GOPROP_DRAWTEXTDIRECT, textBit},                {GOPROP_OBJECTS, nothingListed},
    {GOPROP_SELECTEDTEXTLINES, nothingListed},           {GOPROP_ONSCROLLBAR, onBar},
    {GOPROP_PARAFORMAT, paraFormat},                 {GOPROP_FIRSTINDENT, indent},
    {GOPROP_LEFTINDENT, indent},                     {GOPROP_RIGHTINDENT, indent},
    {GOPROP_SIDEWAYS, sideways},
};

ComboLineServices g_line;

}  // namespace

ComboLineServices setComboLineServices(const ComboLineServices& services) {
  const ComboLineServices old = g_line;
  g_line = services;
  return old;
}

DWORD comboTextProperty(CDBSTATUS* st, GraphicObjectView& v, WORD id, OBJARG a, OBJARG b, bool get, bool* handled) {
  const Row* row = nullptr;
  for (const Row& r : kRows)
    if (r.id == id) row = &r;
  *handled = row != nullptr;
  if (!row) {
    // The hook answers 6 itself for a damaged record, for the ids it has.
    return g_line.property ? g_line.property(st, v.data(), id, a, b, get, handled) : 0;
  }
  if (!comboFields(v)) return *st = CDBSTATUS_BAD_HANDLE, 0;
  if (!get) redraw(v.data());  // the old look's area
  const DWORD r = row->run(st, v, id, a, b, get);
  if (!get && !*st) {
    redraw(v.data());
    OBJTOUCH(v.data());
  }
  return r;
}

}  // namespace ql::render::combo
