// The combo box's edit line as the text engine sees it: the text properties
// that a one-line field answers and the combo box class leaves to the text
// engine. The border style is kept in the combo box's record (its byte 47)
// and named through the field's words. Rich text, chunks and range text are
// answered by a stand-in: a one-line field made for the moment in the combo
// box's segment with its text, font, colour and alignment. What a set
// changed in the stand-in comes back through the combo box's own setters,
// so a box that is not editable still takes only its items.
//
// Invariants: the stand-in lives for one call, is in no layer, records no
// undo step and damages nothing; the combo box's record changes only through
// its class (or, for the border style, in its own byte); a refused set
// changes nothing. The line holds no pictures and no hotwords.
#include <cstdlib>
#include <cstring>
#include <string>

#include "render/combo.h"
#include "render/gobject.h"
#include "render/propids.h"
#include "store/bookfont.h"
#include "store/objfile.h"
#include "text/chunks.h"
#include "text/comboline.h"
#include "text/field.h"
#include "text/fieldclass.h"
#include "text/paint.h"
#include "text/textpic.h"

namespace ql::text {
namespace {

using ql::render::GraphicObjectView;
namespace combo = ql::render::combo;

constexpr WORD kDescSizeAt = 32;
constexpr WORD kTabSpacing = 720;  // a new field's tab stops

// The combo box's font description keeps its size as a negative height, a
// field's as positive twips: the same font, written each way.
void toFieldSize(BYTE* d) {
  const SHORT size = static_cast<SHORT>(load16(d + kDescSizeAt));
  store16(d + kDescSizeAt, static_cast<WORD>(std::abs(size)));
}
void toComboSize(BYTE* d) {
  const SHORT size = static_cast<SHORT>(load16(d + kDescSizeAt));
  store16(d + kDescSizeAt, static_cast<WORD>(-std::abs(size)));
}

// A one-line field in the combo box's segment holding the box's text, font,
// text colour and alignment; freed with its text when it goes.
class StandIn {
 public:
  explicit StandIn(void* box) : box_(box) {
    CDBSTATUS st = 0;
    const WORD owner = OBJPRINCIPALOO(&st, box);
    off_ = owner ? GRAPHICALLOC(&st, box, owner, MAKELONG(fld::kRecordSize, kTypeField)) : 0;
    field_ = off_ ? static_cast<uint8_t*>(OBJLOCKNEAR(&st, box, off_)) : nullptr;
    if (!field_) {
      status_ = st ? st : CDBSTATUS_NO_MEMORY;
      return;
    }
    const GraphicObjectView v = GraphicObjectView::of(box);
    GraphicObjectView f(field_, fld::kRecordSize, kTypeField);
    f.setRect(ql::render::head::kBounds, v.bounds().value_or(RECT{}));
    f.setDword(ql::render::head::kStroke, v.stroke());
    f.setDword(ql::render::head::kFill, v.fill());
    field_[fld::kBorderStyle] = BORDER_NONE;
    store16(field_ + fld::kTabSpacing, kTabSpacing);
    field_[fld::kFlagsB] = static_cast<BYTE>(field_[fld::kFlagsB] | FLB_SINGLELINE);
    field_[fld::kFlagsA] = static_cast<BYTE>(field_[fld::kFlagsA] | FLA_SIDEWAYS);
    field_[fld::kAlignment] = combo::comboFields(v) ? combo::comboFields(v)->align : 0;
    BYTE d[FONTDESC_SIZE];
    combo::comboFontDesc(v, d);
    toFieldSize(d);
    const WORD entry = CDBADDBOOKFONT(&st, d);
    if (!entry) {
      status_ = st ? st : CDBSTATUS_NO_MEMORY;
      return;
    }
    store16(field_ + fld::kDefaultStyle, entry);
    const std::string text = combo::comboText(v).value_or(std::string());
    FLDUNSEENPROP(&st, field_, GOPROP_TEXT, reinterpret_cast<OBJARG>(text.c_str()),
                  static_cast<OBJARG>(text.size() + 1), FALSE);
    status_ = st;
  }
  ~StandIn() {
    if (!field_) return;
    CDBSTATUS st = 0;
    FLDMSGPROC(&st, field_, GOMSG_DESTROY, 0, 0);
    OBJUNLOCK(&st, field_);
    OBJFREENEAR(&st, box_, off_);
  }
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  // Zero when the stand-in holds the box's line.
  CDBSTATUS status() const { return status_; }
  DWORD get(CDBSTATUS* st, WORD id, OBJARG a, OBJARG b) { return FLDUNSEENPROP(st, field_, id, a, b, TRUE); }
  bool set(CDBSTATUS* st, WORD id, OBJARG a, OBJARG b) {
    FLDUNSEENPROP(st, field_, id, a, b, FALSE);
    return *st == 0;
  }
  // The stand-in's text back into the box; with `format`, the font, colour
  // and alignment of its start too (what a rich text brings).
  bool giveBack(CDBSTATUS* st, bool format) {
    const WORD length = static_cast<WORD>(get(st, GOPROP_TEXTLENGTH, 0, 0));
    std::string text(static_cast<size_t>(length) + 1, '\0');
    get(st, GOPROP_TEXT, reinterpret_cast<OBJARG>(text.data()), static_cast<OBJARG>(text.size()));
    if (*st) return false;
    text.resize(length);
    COMBOSETPROP(st, box_, GOPROP_TEXT, reinterpret_cast<OBJARG>(text.c_str()), static_cast<OBJARG>(text.size() + 1));
    if (*st || !format) return *st == 0;
    BYTE d[FONTDESC_SIZE];
    COLORREF colour = GraphicObjectView::of(box_).stroke();
    CDBSTATUS s = 0;
    if (!FLDSELECT(&s, field_, FALSE)) return *st = s, false;
    if (length) {
      FLDRANGEFONTINFO(0, 1, d);
      colour = FLDRANGECOLOR(0);
    } else {
      FLDGETSTYLEDESC(kDefaultStyleHandle, d);
    }
    const BYTE align = field_[fld::kAlignment];
    FLDRELEASE();
    toComboSize(d);
    COMBOSETPROP(st, box_, GOPROP_FONTANDCOLOUR, reinterpret_cast<OBJARG>(d), FONTDESC_SIZE);
    if (!*st) COMBOSETPROP(st, box_, GOPROP_STROKECOLOR, static_cast<OBJARG>(colour), 0);
    if (!*st) COMBOSETPROP(st, box_, GOPROP_TEXTALIGNMENT, align, 0);
    return *st == 0;
  }

 private:
  void* box_;
  WORD off_ = 0;
  uint8_t* field_ = nullptr;
  CDBSTATUS status_ = 0;
};

// The border style: the field's words and numbers; never set reads as none.
DWORD borderStyle(CDBSTATUS* st, void* box, OBJARG a, OBJARG b, bool get) {
  GraphicObjectView v = GraphicObjectView::of(box);
  if (get) {
    const BYTE style = v.byte(combo::kBorder).value_or(0);
    return style >= BORDER_NONE && style <= kMaxBorderStyle ? style : static_cast<BYTE>(BORDER_NONE);
  }
  const LONG style = FLDBORDERSTYLEOF(a, b);
  if (style < 0) return *st = CDBSTATUS_BAD_VALUE, 0;
  v.setByte(combo::kBorder, static_cast<BYTE>(style));
  OBJTOUCH(box);
  return 1;
}

// The colour of a range: the line has one, the box's text colour. A set
// over a part of the text colours the whole line; a set that takes the
// colour off, or covers no text, changes nothing.
DWORD rangeColour(CDBSTATUS* st, void* box, OBJARG a, OBJARG b, bool get) {
  const auto* q = reinterpret_cast<const FLDRANGEARG*>(a);
  if (!q || b < static_cast<OBJARG>(sizeof(FLDRANGEARG)))
    return *st = static_cast<CDBSTATUS>(get ? CDBSTATUS_BUFFER_TOO_SMALL : CDBSTATUS_BAD_VALUE), 0;
  const GraphicObjectView v = GraphicObjectView::of(box);
  if (get) return v.stroke() & 0x00FFFFFFu;
  const size_t length = combo::comboText(v).value_or(std::string()).size();
  if (!q->on || !q->count || q->start >= length) return 1;
  return COMBOSETPROP(st, box, GOPROP_STROKECOLOR, static_cast<OBJARG>(q->colour & 0x00FFFFFFu), 0);
}

// Pictures in the line: there are none; only taking one away (reference 0)
// is a set the line can do.
DWORD picture(CDBSTATUS* st, OBJARG a, OBJARG b, bool get) {
  auto* q = reinterpret_cast<FLDPICTUREARG*>(a);
  if (!q || b < static_cast<OBJARG>(sizeof(FLDPICTUREARG))) return *st = CDBSTATUS_BAD_VALUE, 0;
  if (get) return q->reference = 0;
  if (q->reference) return *st = CDBSTATUS_BAD_VALUE, 0;
  return 1;
}

// Rich text, chunks and range text, through the stand-in.
DWORD throughStandIn(CDBSTATUS* st, void* box, WORD id, OBJARG a, OBJARG b, bool get) {
  StandIn line(box);
  if (line.status()) return *st = line.status(), 0;
  if (get) return line.get(st, id, a, b);
  if (!line.set(st, id, a, b)) return 0;
  return line.giveBack(st, id == GOPROP_RICHTEXT) ? 1 : 0;
}

}  // namespace

DWORD comboLineProperty(CDBSTATUS* st, void* box, WORD id, OBJARG a, OBJARG b, bool get, bool* handled) {
  *handled = true;
  switch (id) {
    case GOPROP_BORDERSTYLE: case GOPROP_RICHTEXT: case GOPROP_TEXTCHUNK: case GOPROP_RANGETEXT: case GOPROP_RANGECOLOR:
    case GOPROP_GRAPHIC: {
      const GraphicObjectView v = GraphicObjectView::of(box);
      if (!combo::comboFields(v) || !combo::comboText(v)) return *st = CDBSTATUS_BAD_HANDLE, 0;
      break;
    }
    case GOPROP_MAKEHOTWORD:
      // A get goes where a field's does (no such value); the line keeps no hotwords.
      if (get) return *handled = false, 0;
      return *st = CDBSTATUS_HOTWORDS_FULL, 0;
    default: return *handled = false, 0;
  }
  switch (id) {
    case GOPROP_BORDERSTYLE: return borderStyle(st, box, a, b, get);
    case GOPROP_RANGECOLOR: return rangeColour(st, box, a, b, get);
    case GOPROP_GRAPHIC: return picture(st, a, b, get);
    default: return throughStandIn(st, box, id, a, b, get);
  }
}

void installComboLine() { ql::render::combo::setComboLineServices({comboLineProperty}); }

}  // namespace ql::text
