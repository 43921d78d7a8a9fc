// The field and record-field classes: messages, property getters and setters
// (one table of properties), registration in the store's class table.
#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "platform/cp1252.h"
#include "ql30utl/units.h"
#include "render/classes.h"
#include "render/display.h"
#include "render/draw.h"
#include "render/focus.h"
#include "render/gobject.h"
#include "render/texthooks.h"
#include "render/undo.h"
#include "store/bookfont.h"
#include "text/caret.h"
#include "text/chunks.h"
#include "text/fieldclass.h"
#include "text/faceinfo.h"
#include "text/fieldmsgs.h"
#include "text/layout.h"
#include "text/lines.h"
#include "text/listlines.h"
#include "text/paraformat.h"
#include "text/paint.h"
#include "text/print.h"
#include "text/rtf.h"
#include "text/scrolltrack.h"
#include "text/textpic.h"
#include "text/textundo.h"

namespace ql::text {
namespace {

// Byte offsets in the 37-byte font description: a 16-bit size in twips at 32 and the style byte at
// 36. The face fills the 32 bytes before the size, so kDescSize also serves as the length in which
// a face must find its zero.
constexpr WORD kDescSize = 32, kDescStyle = 36;
// A point is 20 twips, so a 12-point font is held as 240 in the description.
constexpr WORD kPointTwips = 20;
constexpr SHORT kDefaultTabSpacing = 720;
// Numeric properties whose values travel as text as well.
constexpr WORD kTextNumbers[] = {GOPROP_FONTSIZE, GOPROP_SCROLL, GOPROP_TABSPACING};
constexpr COLORREF kDefaultTextColour = 0x000000, kDefaultFillColour = 0xFFFFFF;

// x travels in the low word and y in the high word. The casts through SHORT keep the sign, so a
// low word of 0xFFF6 gives x = -10 for a point left of the origin, not 65526.
POINT pointArg(OBJARG a) {
  POINT p;
  p.x = static_cast<SHORT>(LOWORD(static_cast<DWORD>(a)));
  p.y = static_cast<SHORT>(HIWORD(static_cast<DWORD>(a)));
  return p;
}

// A text argument: the buffer and its size, up to its first zero.
std::string textArg(OBJARG a, OBJARG b) {
  // A null buffer or a size of zero or less counts as an empty text, which also keeps a negative
  // size from becoming a huge size_t below. A buffer without a zero is taken whole, so callers
  // need not end their text.
  if (!a || b <= 0) return {};
  const char* p = reinterpret_cast<const char*>(a);
  size_t n = static_cast<size_t>(b);
  const void* z = std::memchr(p, 0, n);
  if (z) n = static_cast<size_t>(static_cast<const char*>(z) - p);
  return std::string(p, n);
}

// Copies a text with its zero to the caller's buffer; 18 when it does not fit.
DWORD putText(CDBSTATUS* st, OBJARG a, OBJARG b, const char* text, size_t n) {
  // The zero needs a byte of its own: a text of 5 characters needs b = 6. When it does not fit,
  // nothing is written, but the answer is still the text's length, so the caller learns how much
  // room to bring.
  if (!a || b <= 0 || static_cast<size_t>(b) < n + 1) {
    *st = CDBSTATUS_BUFFER_TOO_SMALL;
    return static_cast<DWORD>(n);
  }
  char* out = reinterpret_cast<char*>(a);
  // textBytes() answers null for an empty field, and GOPROP_TEXT passes that on here, so nothing
  // is copied when n is 0.
  if (n) std::memcpy(out, text, n);
  out[n] = 0;
  return static_cast<DWORD>(n);
}

// Words of the border styles and field types, for values given as text.
struct Word {
  const char* word;
  WORD value;
};
// Several words may share a number ("none" and "opaque" are 1, "shadowed" and "shadow" are 3). The
// words are only read, never written back, so the order of the synonyms does not matter.
constexpr Word kBorderWords[] = {{"none", 1}, {"scrolling", 2}, {"shadowed", 3}, {"shadow", 3},
                                 {"raised", 4}, {"inset", 5}, {"opaque", 1}, {"rectangle", 6}};
constexpr Word kFieldTypeWords[] = {{"wordwrap", FLDTYPE_WORDWRAP},       {"nowrap", FLDTYPE_NOWRAP},
                                    {"singlelinewrap", FLDTYPE_SINGLELINE}, {"singleselect", FLDTYPE_SINGLESELECT},
                                    {"multiselect", FLDTYPE_MULTISELECT}};

// The focused field's selection, from its start.
struct Selection {
  WORD start;
  WORD count;
};
// Anchor and caret may stand in either order, and both are cut to the text's length before the
// count is taken, so the count cannot wrap below zero. With anchor 9, caret 4 and a text of 7
// characters this gives start 4, count 3.
Selection selection() {
  const EditState& e = editState();
  const WORD len = current().wTextLength;
  const WORD from = std::min<WORD>(std::min(e.anchor, e.caret), len), to = std::min<WORD>(std::max(e.anchor, e.caret), len);
  return Selection{from, static_cast<WORD>(to - from)};
}

template <size_t N>
long wordValue(const Word (&table)[N], OBJARG a, OBJARG b) {
  // A size of 0 means that the first argument is the number itself; any other size means that it
  // points to text. The text is looked up without regard to case, then read as a decimal number:
  // "Raised" and "4" both give 4 from the border words, while "4x" gives -1.
  if (b == 0) return static_cast<long>(a);
  std::string s = textArg(a, b);
  for (const Word& w : table)
    if (ql::platform::cp1252::equalNoCase(s, w.word)) return w.value;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  // strtol also stops at a zero for an empty string and answers 0, so emptiness is tested apart;
  // otherwise an empty text would pass as the number 0.
  return end && *end == 0 && !s.empty() ? v : -1;
}
long numberArg(OBJARG a, OBJARG b) {
  // Same convention as wordValue, without a word table. Text that is no number comes back as -1,
  // so a setter that refuses negative values refuses such text by the same test.
  if (b == 0) return static_cast<long>(a);
  std::string s = textArg(a, b);
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  return end && *end == 0 && !s.empty() ? v : -1;
}

// Flags that a property reads and writes as a boolean.
struct FlagProp {
  WORD id;
  WORD at;
  BYTE bit;
  // The property is true when the bit is clear. GOPROP_ENABLED needs this, because the record
  // stores the opposite, FLB_DISABLED.
  bool inverted;
  // Tells whether a set must lay the text out again; setProp turns it into its answer 1 (layout)
  // or 2 (none).
  bool layout;
};
constexpr FlagProp kFlagProps[] = {
    {GOPROP_ACTIVATED, fld::kFlagsA, FLA_ACTIVATED, false, false},
    {GOPROP_BASELINES, fld::kFlagsA, FLA_BASELINES, false, false},
    {GOPROP_DRAWTEXTDIRECT, fld::kFlagsA, FLA_DRAWDIRECT, false, false},
    {GOPROP_ENABLED, fld::kFlagsB, FLB_DISABLED, true, false},
    {GOPROP_SIDEWAYS, fld::kFlagsA, FLA_SIDEWAYS, false, true},
};

const FlagProp* flagProp(WORD id) {
  for (const FlagProp& f : kFlagProps)
    if (f.id == id) return &f;
  return nullptr;
}

WORD fieldTypeOf() {
  const BYTE b = fieldByte(fld::kFlagsB);
  // The types share bits: a multiple-selection list also carries FLB_LIST and FLB_NOWRAP, and a
  // single-selection list FLB_NOWRAP. The tests therefore run from the most special type to the
  // plainest; testing FLB_NOWRAP first would report both lists as "nowrap".
  if (b & FLB_MULTISELECT) return FLDTYPE_MULTISELECT;
  if (b & FLB_LIST) return FLDTYPE_SINGLESELECT;
  if (b & FLB_SINGLELINE) return FLDTYPE_SINGLELINE;
  if (b & FLB_NOWRAP) return FLDTYPE_NOWRAP;
  return FLDTYPE_WORDWRAP;
}

bool setFieldType(CDBSTATUS* st, long type) {
  // The new flags are built in a local byte, so an unknown type leaves the record as it was. Only
  // the four type bits are cleared; the combo, disabled and tab type bits in the same byte are
  // kept.
  BYTE b = static_cast<BYTE>(fieldByte(fld::kFlagsB) & ~(FLB_SINGLELINE | FLB_NOWRAP | FLB_LIST | FLB_MULTISELECT));
  // The old kind is read before the flags are stored, as the steps below depend on what the field
  // was.
  const bool wasSingle = isSingleLine(), wasList = flagB(FLB_LIST);
  switch (type) {
    case FLDTYPE_WORDWRAP: break;
    case FLDTYPE_NOWRAP: b |= FLB_NOWRAP; break;
    case FLDTYPE_SINGLELINE: b |= FLB_SINGLELINE; break;
    case FLDTYPE_SINGLESELECT: b |= FLB_NOWRAP | FLB_LIST; break;
    case FLDTYPE_MULTISELECT: b |= FLB_NOWRAP | FLB_LIST | FLB_MULTISELECT; break;
    default: *st = CDBSTATUS_BAD_VALUE; return false;
  }
  setFieldByte(fld::kFlagsB, b);
  setFlagA(FLA_SIDEWAYS, type == FLDTYPE_SINGLELINE);
  if (type == FLDTYPE_SINGLELINE) setFieldWord(fld::kFirstLine, 0);
  // The comparison relies on the two list types being numbered above the other three. A list never
  // keeps the activated bit, since getProp and setProp treat a list's activation as fixed; a field
  // that stops being a list becomes activated.
  if (type >= FLDTYPE_SINGLESELECT) setFlagA(FLA_ACTIVATED, false);
  else if (wasList) setFlagA(FLA_ACTIVATED, true);
  // Text that does not wrap has alignment 0 only. The setter of GOPROP_TEXTALIGNMENT keeps the
  // same rule by refusing other values for such fields.
  if (b & FLB_NOWRAP) setFieldByte(fld::kAlignment, 0);
  if (wasSingle != ((b & FLB_SINGLELINE) != 0)) freeLineTable();
  return true;
}

// The default style's description, changed and entered in the book.
bool setDefaultFont(CDBSTATUS* st, const std::function<void(BYTE* d)>& change) {
  // The change is made on a copy, which is entered in the book as an entry of its own. The field's
  // style word changes only once that has worked, so a failure leaves the field with its old font.
  BYTE d[FONTDESC_SIZE];
  styleDesc(kDefaultStyleHandle, d);
  change(d);
  CDBSTATUS s = 0;
  WORD entry = CDBADDBOOKFONT(&s, d);
  if (!entry) {
    *st = s ? s : CDBSTATUS_NO_MEMORY;
    return false;
  }
  // Block pointers hold only until the next allocation in their segment, and entering a font may
  // allocate, so they are resolved again before the work goes on.
  reloadBlocks();
  WORD old = fieldWord(fld::kDefaultStyle);
  setFieldWord(fld::kDefaultStyle, entry);
  // The old entry is given back last, after the field has stopped naming it. Handles 0 (none) and
  // 1 (the field's own default) stand for no book entry and are not released.
  if (old > kDefaultStyleHandle) CDBRELEASEBOOKFONT(old);
  return true;
}

// A set that replaces text (the whole text, rich text, a range, a chunk)
// is a step of the text engine's undo log, which the instance that shows
// the field hears of; a set that then fails takes its step back.
bool recordTextStep(CDBSTATUS* st) {
  // Must run before the text changes, since the step has to hold the old text. A failure without a
  // status of its own is reported as lack of memory, so that the caller never sees a refused set
  // with status 0.
  if (FLDRECORDUNDO(UNDO_REPLACE)) return true;
  *st = current().bStatus ? current().bStatus : CDBSTATUS_NO_MEMORY;
  return false;
}
bool keepStepIf(bool done) {
  // The argument is the edit's own outcome, so the edit has already run when this test is made.
  // While undo is suspended nothing is dropped; the step then on top of the log would belong to an
  // earlier edit.
  if (!done && !undoSuspended()) dropLastUndo();
  return done;
}

// Replaces the whole text; the layout follows.
bool setWholeText(CDBSTATUS* st, const std::string& text) {
  // Checked at full size, before the length is cut to a WORD below: 70,000 characters would
  // otherwise pass as 4,464.
  if (text.size() > kMaxTextLength) {
    *st = CDBSTATUS_FIELD_TOO_LONG;
    return false;
  }
  if (!FLDREPLACETEXT(0, current().wTextLength, text.data(), static_cast<WORD>(text.size()))) {
    *st = current().bStatus;
    return false;
  }
  // With all the text replaced, none of the old lines means anything, so the table is dropped
  // rather than shifted, and the next layout builds it anew.
  freeLineTable();
  markLayoutPending();
  return true;
}

DWORD getProp(CDBSTATUS* st, WORD id, OBJARG a, OBJARG b) {
  FLDCURRENT& c = current();
  if (const FlagProp* f = flagProp(id)) {
    // A list answers as activated although its flag is kept clear (see setFieldType), and setProp
    // ignores an attempt to change it.
    if (id == GOPROP_ACTIVATED && flagB(FLB_LIST)) return 1;
    bool on = (fieldByte(f->at) & f->bit) != 0;
    // An example with the inverted row: for a disabled field the bit is set, so on and inverted
    // are both true and GOPROP_ENABLED answers 0.
    return (on != f->inverted) ? 1 : 0;
  }
  switch (id) {
    case GOPROP_BORDERSTYLE: case GOPROP_BORDERSTYLE2: case GOPROP_BORDERNUMBER: return fieldByte(fld::kBorderStyle);
    case GOPROP_FIELDTYPE: return fieldTypeOf();
    case GOPROP_FONTFACE: {
      BYTE d[FONTDESC_SIZE];
      styleDesc(kDefaultStyleHandle, d);
      const char* face = reinterpret_cast<const char*>(d);
      // The length is bounded because a stored face may fill all 32 bytes without a zero.
      return putText(st, a, b, face, strnlen(face, 32));
    }
    case GOPROP_FONTSIZE: {
      BYTE d[FONTDESC_SIZE];
      styleDesc(kDefaultStyleHandle, d);
      // Whole points only: 240 twips answer 12, and so do 250.
      return static_cast<SHORT>(load16(d + kDescSize)) / kPointTwips;
    }
    case GOPROP_FONTSTYLE: {
      BYTE d[FONTDESC_SIZE];
      styleDesc(kDefaultStyleHandle, d);
      return d[kDescStyle];
    }
    case GOPROP_INDENTS: {
      if (!a || b < 6) {
        *st = CDBSTATUS_BUFFER_TOO_SMALL;
        return 0;
      }
      auto* p = reinterpret_cast<uint8_t*>(a);
      store16(p, fieldWord(fld::kFirstIndent));
      store16(p + 2, fieldWord(fld::kLeftIndent));
      store16(p + 4, fieldWord(fld::kRightIndent));
      return 6;
    }
    // The buffer's byte size becomes a count of whole entries, so a remainder too small for an
    // entry is not used.
    case GOPROP_OBJECTS: return FLDLISTHOTWORDS(reinterpret_cast<BYTE*>(a), static_cast<WORD>(b / kHotwordEntry));
    case GOPROP_SCROLL: return fieldWord(fld::kFirstLine);
    case GOPROP_FONTANDCOLOUR: {
      // The default style's description; with room after it, the text colour.
      if (!a || b < FONTDESC_SIZE) {
        *st = CDBSTATUS_BUFFER_TOO_SMALL;
        return 0;
      }
      auto* out = reinterpret_cast<BYTE*>(a);
      styleDesc(kDefaultStyleHandle, out);
      // The colour is an optional tail: it needs 41 bytes, and a buffer of 37 to 40 gets the
      // description alone. The answer is 37 in both cases, so it does not tell whether a colour
      // was written.
      if (b >= FONTDESC_SIZE + 4) {
        COLORREF colour = 0;
        FLDTEXTCOLOR(FALSE, FALSE, &colour);
        store32(out + FONTDESC_SIZE, colour);
      }
      return FONTDESC_SIZE;
    }
    case GOPROP_HOTWORDRECT: {
      // In: the hotword's id (4 bytes); out after it: its rectangle (4 words).
      if (!a || b < 12) {
        *st = CDBSTATUS_BUFFER_TOO_SMALL;
        return 0;
      }
      auto* io = reinterpret_cast<BYTE*>(a);
      RECT r{};
      const WORD hw = FLDHOTWORDOFID(load32(io));
      if (!hw || !FLDHOTWORDRECT(hw, &r)) {
        *st = CDBSTATUS_GONE;
        return 0;
      }
      store16(io + 4, static_cast<WORD>(r.left));
      store16(io + 6, static_cast<WORD>(r.top));
      store16(io + 8, static_cast<WORD>(r.right));
      store16(io + 10, static_cast<WORD>(r.bottom));
      return 1;
    }
    // Anchor in the low word, caret in the high word, as they stand and not sorted, so the
    // direction of the selection survives. The set of the same property takes the same packing.
    case FLDPROP_SELECTION: return MAKELONG(editState().anchor, editState().caret);
    case FLDPROP_SELSTART: {
      const WORD from = std::min(editState().anchor, editState().caret);
      const WORD line = FLDLINEOFPOS(from);
      return MAKELONG(line, static_cast<WORD>(from - FLDLINESTART(line)));
    }
    case GOPROP_PARAFORMAT:
      if (!a || b < kParaFormatSize) {
        *st = CDBSTATUS_BUFFER_TOO_SMALL;
        return 0;
      }
      FLDGETPARAFORMAT(reinterpret_cast<BYTE*>(a));
      return kParaFormatSize;
    case GOPROP_TEXTUNDERFLOW: return FLDFIRSTVISIBLEPOS();
    case FLDPROP_SELFORMAT: {
      // The description at the selection's start; the answer tells what
      // differs along the selection (bit 0 face, 1 size, 2 style).
      if (!a || b < FONTDESC_SIZE) {
        *st = CDBSTATUS_BUFFER_TOO_SMALL;
        return 0;
      }
      const Selection s = selection();
      // With nothing selected there is no stretch to compare, so the caller gets the style at the
      // caret, and 0 because nothing can differ.
      if (s.count == 0) {
        styleDesc(FLDGETCARETSTYLE(), reinterpret_cast<BYTE*>(a));
        return 0;
      }
      return FLDRANGEFONTINFO(s.start, s.count, reinterpret_cast<BYTE*>(a));
    }
    case FLDPROP_SELCOLOR: return FLDRANGECOLOR(selection().start);
    case GOPROP_GRAPHIC: {
      auto* q = reinterpret_cast<FLDPICTUREARG*>(a);
      if (!q || b < static_cast<OBJARG>(sizeof(FLDPICTUREARG))) {
        *st = CDBSTATUS_BAD_VALUE;
        return 0;
      }
      return q->reference = TEXTPICGETAT(q->position);
    }
    case FLDPROP_SELBOUNDS: {
      if (!a || b < 10) {
        *st = CDBSTATUS_BUFFER_TOO_SMALL;
        return 0;
      }
      const Selection s = selection();
      RECT r{};
      FLDRANGERECT(&r, s.start, static_cast<WORD>(s.start + s.count));
      auto* out = reinterpret_cast<BYTE*>(a);
      store16(out, static_cast<WORD>(r.left));
      store16(out + 2, static_cast<WORD>(r.top));
      store16(out + 4, static_cast<WORD>(r.right));
      store16(out + 6, static_cast<WORD>(r.bottom));
      // After the four words of the rectangle, which is why 10 bytes are asked for, comes the kind
      // from FLDSELHOTWORDKIND; it is the answer as well.
      const WORD kind = FLDSELHOTWORDKIND();
      store16(out + 8, kind);
      return kind;
    }
    case FLDPROP_SELHOTWORDS: {
      // The count always; 18 when the buffer cannot hold every id.
      const WORD n = FLDSELHOTWORDIDS(nullptr, 0);
      const WORD room = a ? static_cast<WORD>(std::min<OBJARG>(b / 4, n)) : 0;
      std::vector<DWORD> ids(n);
      // All ids are fetched into a list of the full count, and then as many as fit are copied.
      // With 3 hotwords and a buffer of 8 bytes, 2 ids are stored, the status is 18 and the answer
      // is 3.
      FLDSELHOTWORDIDS(ids.data(), n);
      for (WORD i = 0; i < room; ++i) store32(reinterpret_cast<BYTE*>(a) + 4 * i, ids[i]);
      if (room < n && a) *st = CDBSTATUS_BUFFER_TOO_SMALL;
      return n;
    }
    case GOPROP_RANGETEXT: case GOPROP_RANGECOLOR: {
      const auto* q = reinterpret_cast<const FLDRANGEARG*>(a);
      if (!q || b < static_cast<OBJARG>(sizeof(FLDRANGEARG))) {
        *st = CDBSTATUS_BUFFER_TOO_SMALL;
        return 0;
      }
      if (id == GOPROP_RANGECOLOR) return FLDRANGECOLOR(q->start);
      const WORD from = std::min(q->start, c.wTextLength);
      // The start is cut to the text's end first, so the rest cannot be negative. In a text of 10
      // characters, start 8 and count 5 give the last 2 characters.
      const WORD n = static_cast<WORD>(std::min<int>(q->count, c.wTextLength - from));
      // The request carries its own buffer and size, so the text goes there and not to the
      // property's argument, which holds the request.
      return putText(st, reinterpret_cast<OBJARG>(q->text), q->size, textBytes() ? textBytes() + from : "", n);
    }
    // A disabled field answers 1 for every point. Otherwise the point is tested against the bar
    // only when the border is the scrolling one, as other borders have no bar.
    case GOPROP_ONSCROLLBAR:
      return flagB(FLB_DISABLED) || (fieldByte(fld::kBorderStyle) == BORDER_SCROLLING &&
                                     FLDSCROLLHITTEST(pointArg(a)) >= 0);
    case FLDPROP_SELHOTWORD: {
      const DWORD hotword = FLDSELECTIONHOTWORD();
      if (!hotword) *st = CDBSTATUS_GONE;
      return hotword;
    }
    case GOPROP_SELECTEDTEXTLINES: {
      const WORD n = FLDSELECTEDLINES(reinterpret_cast<WORD*>(a), static_cast<WORD>(b / 2));
      if (a && static_cast<OBJARG>(n) * 2 > b) *st = CDBSTATUS_BUFFER_TOO_SMALL;
      return n;
    }
    case GOPROP_SINGLELINE: return isSingleLine() ? 1 : 0;
    case GOPROP_SPACING: return fieldByte(fld::kSpacing);
    case GOPROP_TABSPACING: return fieldWord(fld::kTabSpacing);
    case GOPROP_TABTYPE: return (fieldByte(fld::kFlagsB) & FLB_TABTYPE) >> 6;
    case GOPROP_TEXT: return putText(st, a, b, textBytes(), c.wTextLength);
    case GOPROP_RICHTEXT: {
      std::string rtf;
      if (!FLDGETRICHTEXT(st, &rtf)) return 0;
      return putText(st, a, b, rtf.data(), rtf.size());
    }
    case GOPROP_TEXTALIGNMENT: return fieldByte(fld::kAlignment);
    case GOPROP_TEXTOVERFLOW: return FLDTEXTOVERFLOW();
    case GOPROP_FIRSTINDENT: return static_cast<SHORT>(fieldWord(fld::kFirstIndent));
    case GOPROP_LEFTINDENT: return static_cast<SHORT>(fieldWord(fld::kLeftIndent));
    case GOPROP_RIGHTINDENT: return static_cast<SHORT>(fieldWord(fld::kRightIndent));
    case GOPROP_TEXTLENGTH: return c.wTextLength;
    case GOPROP_TEXTCHUNK: {
      auto* q = reinterpret_cast<FLDCHUNKARG*>(a);
      if (!q || b < static_cast<OBJARG>(sizeof(FLDCHUNKARG))) {
        *st = CDBSTATUS_BUFFER_TOO_SMALL;
        return 0;
      }
      std::string all(textBytes() ? textBytes() : "", c.wTextLength);
      std::string part = chunkGet(all, q->kind, q->first, q->last);
      return putText(st, reinterpret_cast<OBJARG>(q->text), q->size, part.data(), part.size());
    }
    default: break;
  }
  return 0xFFFFFFFFu;  // not a property of this class
}

// A set: TRUE when it changed what the layout depends on.
int setProp(CDBSTATUS* st, WORD id, OBJARG a, OBJARG b) {
  // Beyond TRUE the answer has finer values: 1 asks for a layout of the text, 0 and 2 ask for
  // none, -1 is a refused or failed set, and -2 sends the caller to the common graphic class.
  // FLDSETPROP acts on these, so a new case must choose among them.
  FLDCURRENT& c = current();
  if (const FlagProp* f = flagProp(id)) {
    if (id == GOPROP_ACTIVATED && flagB(FLB_LIST)) return 0;
    const bool on = (numberArg(a, b) != 0) != f->inverted;
    BYTE v = fieldByte(f->at);
    setFieldByte(f->at, static_cast<BYTE>(on ? v | f->bit : v & ~f->bit));
    return f->layout ? 1 : 2;
  }
  switch (id) {
    case GOPROP_BORDERSTYLE: case GOPROP_BORDERSTYLE2: {
      long v = wordValue(kBorderWords, a, b);
      if (v < BORDER_NONE || v > kMaxBorderStyle) {
        *st = CDBSTATUS_BAD_VALUE;
        return -1;
      }
      setFieldByte(fld::kBorderStyle, static_cast<BYTE>(v));
      // The field's state was loaded under the old border, so it is loaded again before the layout
      // that the answer 1 brings about.
      FLDLOADTEXT(c.lpField, c.lpOwner);
      return 1;
    }
    case GOPROP_FIELDTYPE: return setFieldType(st, wordValue(kFieldTypeWords, a, b)) ? 1 : -1;
    case GOPROP_FONTFACE: {
      const std::string face = textArg(a, b);
      // At most 31 characters, so that a zero always remains in the 32 bytes of the face.
      if (face.empty() || face.size() > 31) {
        *st = CDBSTATUS_BAD_VALUE;
        return -1;
      }
      // The face's family, character set and TrueType bit come with it.
      return setDefaultFont(st, [&](BYTE* d) {
               // The whole face is cleared first; a shorter name would otherwise keep the tail of
               // the longer one it replaces.
               std::memset(d, 0, 32);
               std::memcpy(d, face.data(), face.size());
               // The result is not tested on purpose of the set: a face unknown to the display is
               // still stored, and family, character set and TrueType bit then stay as they were
               // in the old description.
               FLDFILLFACEINFO(d);
             }) ? 1 : -1;
    }
    case GOPROP_FONTSIZE: {
      long pt = numberArg(a, b);
      // The limit keeps the product in a signed word: 1000 points are 20,000 twips, and getProp
      // reads the size back as a SHORT.
      if (pt <= 0 || pt > 1000) {
        *st = CDBSTATUS_BAD_VALUE;
        return -1;
      }
      return setDefaultFont(st, [&](BYTE* d) { store16(d + kDescSize, static_cast<WORD>(pt * kPointTwips)); }) ? 1 : -1;
    }
    case GOPROP_FONTSTYLE: {
      long bits = numberArg(a, b);
      if (bits < 0 || bits > 0xFF) {
        *st = CDBSTATUS_BAD_VALUE;
        return -1;
      }
      return setDefaultFont(st, [&](BYTE* d) { d[kDescStyle] = static_cast<BYTE>(bits); }) ? 1 : -1;
    }
    case GOPROP_INDENTS: {
      if (!a || b < 6) {
        *st = CDBSTATUS_BAD_VALUE;
        return -1;
      }
      const auto* p = reinterpret_cast<const uint8_t*>(a);
      setFieldWord(fld::kFirstIndent, load16(p));
      setFieldWord(fld::kLeftIndent, load16(p + 2));
      setFieldWord(fld::kRightIndent, load16(p + 4));
      return 1;
    }
    case GOPROP_SCROLL: {
      long v = numberArg(a, b);
      // Negative numbers, and with them text that is no number, scroll to the first line. The cap
      // at kMaxLines keeps the value within a WORD before the cast.
      if (v < 0) v = 0;
      return FLDSETSCROLL(static_cast<WORD>(std::min<long>(v, kMaxLines))) ? 0 : -1;
    }
    case GOPROP_SELECTEDTEXTLINES: {
      // 1-based line numbers, 16 bits each.
      std::vector<WORD> lines;
      for (OBJARG i = 0; a && i + 1 < b + 1 && i + 2 <= b; i += 2) {
        const WORD n = load16(reinterpret_cast<const uint8_t*>(a) + i);
        if (n) lines.push_back(static_cast<WORD>(n - 1));
      }
      FLDSELECTLINES(lines.data(), static_cast<WORD>(lines.size()));
      return 0;
    }
    case GOPROP_SINGLELINE: {
      const bool on = numberArg(a, b) != 0;
      setFlagB(FLB_SINGLELINE, on);
      // The other type bits go in both directions, so switching single-line off leaves a
      // word-wrapped field, whatever the field was before.
      setFlagB(static_cast<BYTE>(FLB_LIST | FLB_MULTISELECT | FLB_NOWRAP), false);
      setFlagA(FLA_SIDEWAYS, on);
      if (on) setFieldWord(fld::kFirstLine, 0);
      freeLineTable();
      return 1;
    }
    case GOPROP_SPACING: {
      long v = numberArg(a, b);
      if (v < 0 || v > 2) {
        *st = CDBSTATUS_BAD_VALUE;
        return -1;
      }
      setFieldByte(fld::kSpacing, static_cast<BYTE>(v));
      return 1;
    }
    case GOPROP_TABSPACING: {
      long v = numberArg(a, b);
      if (v < 0 || v > 0x7FFF) {
        *st = CDBSTATUS_BAD_VALUE;
        return -1;
      }
      // 0 stands for the default and is stored as 720 twips, half an inch, so the record does not
      // hold a spacing of zero.
      setFieldWord(fld::kTabSpacing, static_cast<WORD>(v ? v : kDefaultTabSpacing));
      return 1;
    }
    case GOPROP_TABTYPE: {
      long v = numberArg(a, b);
      if (v < 0 || v > 1) {
        *st = CDBSTATUS_BAD_VALUE;
        return -1;
      }
      // The tab type sits in the top two bits of the flags byte, so 1 is stored as 0x40, and the
      // other flags are carried over.
      setFieldByte(fld::kFlagsB, static_cast<BYTE>((fieldByte(fld::kFlagsB) & ~FLB_TABTYPE) | (v << 6)));
      return 1;
    }
    case GOPROP_TEXT: {
      // The limit is put on the size passed in, before the text is read up to its zero, so callers
      // should pass the text's length and not that of a larger buffer.
      if (b > kMaxTextLength) {
        *st = CDBSTATUS_FIELD_TOO_LONG;
        return -1;
      }
      const std::string text = textArg(a, b);  // at most b bytes
      if (!recordTextStep(st)) return -1;
      return keepStepIf(setWholeText(st, text)) ? 1 : -1;
    }
    case GOPROP_RICHTEXT: {
      const std::string rtf = textArg(a, b);
      if (!recordTextStep(st)) return -1;
      return keepStepIf(FLDSETRICHTEXT(st, rtf.data(), static_cast<DWORD>(rtf.size()))) ? 1 : -1;
    }
    case GOPROP_FONTANDCOLOUR: {
      // The whole text's font: the default style's description (a colour
      // after it is the text colour as drawn, and is not set).
      if (!a || b < FONTDESC_SIZE) {
        *st = CDBSTATUS_BAD_VALUE;
        return -1;
      }
      BYTE desc[FONTDESC_SIZE];
      std::memcpy(desc, reinterpret_cast<const BYTE*>(a), FONTDESC_SIZE);
      // The face must not be empty and must end within its 32 bytes. This is tested on the local
      // copy, the same bytes that are then entered in the book.
      if (!desc[0] || !std::memchr(desc, 0, kDescSize)) {
        *st = CDBSTATUS_BAD_VALUE;
        return -1;
      }
      return setDefaultFont(st, [&](BYTE* d) { std::memcpy(d, desc, FONTDESC_SIZE); }) ? 1 : -1;
    }
    case GOPROP_TEXTALIGNMENT: {
      long v = numberArg(a, b);
      if (v < 0 || v > 3 || (v != 0 && flagB(FLB_NOWRAP))) {
        *st = CDBSTATUS_BAD_VALUE;
        return -1;
      }
      setFieldByte(fld::kAlignment, static_cast<BYTE>(v));
      return 1;
    }
    case GOPROP_FIRSTINDENT: case GOPROP_LEFTINDENT: case GOPROP_RIGHTINDENT: {
      long v = numberArg(a, b);
      // Indents are signed and kept as 16-bit words: -360 is stored as 0xFE98, and the getter's
      // cast to SHORT gives -360 back.
      if (v < -0x8000 || v > 0x7FFF) {
        *st = CDBSTATUS_BAD_VALUE;
        return -1;
      }
      const WORD at = id == GOPROP_FIRSTINDENT ? fld::kFirstIndent : id == GOPROP_LEFTINDENT ? fld::kLeftIndent
                                                                                             : fld::kRightIndent;
      setFieldWord(at, static_cast<WORD>(v));
      return 1;
    }
    case GOPROP_RANGETEXT: case GOPROP_RANGECOLOR: {
      const auto* q = reinterpret_cast<const FLDRANGEARG*>(a);
      if (!q || b < static_cast<OBJARG>(sizeof(FLDRANGEARG))) {
        *st = CDBSTATUS_BAD_VALUE;
        return -1;
      }
      if (id == GOPROP_RANGECOLOR) {
        if (!FLDSETRANGECOLOR(q->start, q->count, q->colour, q->on)) {
          *st = c.bStatus ? c.bStatus : CDBSTATUS_NO_MEMORY;
          return -1;
        }
        // A colour changes no widths, so no layout is asked for; the lines of the stretch are
        // named for repainting instead, and FLDDAMAGEAFTER picks them up.
        noteRepaint(FLDLINEOFPOS(q->start), FLDLINEOFPOS(static_cast<WORD>(q->start + q->count)));
        return 0;
      }
      // The new text ends at its first zero or at the given size. A null text has length 0, which
      // makes the set a plain deletion of the range.
      const WORD length = q->text ? static_cast<WORD>(strnlen(q->text, q->size)) : 0;
      if (!recordTextStep(st)) return -1;
      // The edit and its relayout count as one: if either fails, the undo step is dropped. Only
      // the lines touched are laid out here, so the case answers 0 and not 1.
      if (!keepStepIf(FLDREPLACETEXT(q->start, q->count, q->text, length) && relayoutAfterEdit(q->start, length))) {
        *st = c.bStatus;
        return -1;
      }
      return 0;
    }
    case FLDPROP_SELECTION: {
      // The selection can name any position, so the lines must exist up to the text's end before
      // positions are turned into lines.
      layoutToEnd();
      FLDSETSELECTION(LOWORD(static_cast<DWORD>(a)), HIWORD(static_cast<DWORD>(a)));
      return 0;
    }
    case GOPROP_PARAFORMAT:
      if (!a || b < kParaFormatSize) {
        *st = CDBSTATUS_BAD_VALUE;
        return -1;
      }
      if (!FLDSETPARAFORMAT(reinterpret_cast<const BYTE*>(a))) {
        *st = c.bStatus;
        return -1;
      }
      return 1;
    case GOPROP_TEXTUNDERFLOW: {
      // Scrolls so that the line holding the position comes first.
      const long v = numberArg(a, b);
      if (v < 0) {
        *st = CDBSTATUS_BAD_VALUE;
        return -1;
      }
      layoutToEnd();
      return FLDSETSCROLL(FLDLINEOFPOS(static_cast<WORD>(std::min<long>(v, c.wTextLength)))) ? 0 : -1;
    }
    case FLDPROP_SELFORMAT: case FLDPROP_SELCOLOR: {
      const Selection s = selection();
      if (s.count == 0) {
        *st = CDBSTATUS_EMPTY_SELECTION;
        return -1;
      }
      bool ok;
      if (id == FLDPROP_SELCOLOR) {
        ok = FLDSETRANGECOLOR(s.start, s.count, static_cast<COLORREF>(a), TRUE);
        if (ok) noteRepaint(FLDLINEOFPOS(s.start), FLDLINEOFPOS(static_cast<WORD>(s.start + s.count)));
      } else {
        if (!a || b < FONTDESC_SIZE) {
          *st = CDBSTATUS_BAD_VALUE;
          return -1;
        }
        // The same bits as in the answer of the matching get, 1 for face, 2 for size and 4 for
        // style. Together they make 7, so all three are taken from the caller's description.
        constexpr WORD kFaceSizeStyle = 0x07;
        ok = FLDSETRANGEFONT(kFaceSizeStyle, reinterpret_cast<const BYTE*>(a), s.start, s.count);
      }
      if (!ok) {
        *st = c.bStatus ? c.bStatus : CDBSTATUS_NO_MEMORY;
        return -1;
      }
      // A font changes widths and heights and needs a new layout; a colour has had its lines noted
      // above.
      return id == FLDPROP_SELCOLOR ? 0 : 1;
    }
    case FLDPROP_SELHOTWORD: {
      // Kind 1 makes a hotword of the selection, kind 3 removes its hotword.
      const EditState& e = editState();
      const WORD kind = FLDSELHOTWORDKIND();
      DWORD done = 0;
      if (kind == 1 && e.anchor != e.caret)
        done = FLDMAKEHOTWORD(std::min(e.anchor, e.caret), static_cast<WORD>(std::max(e.anchor, e.caret) - std::min(e.anchor, e.caret)));
      else if (kind == 3)
        done = FLDREMOVEHOTWORD();
      else
        c.bStatus = CDBSTATUS_NONE_SELECTED;
      if (!done) {
        *st = c.bStatus ? c.bStatus : CDBSTATUS_NONE_SELECTED;
        return -1;
      }
      return 0;
    }
    case GOPROP_MAKEHOTWORD: {
      // The low word is the start and the high word the count of characters, not an end position.
      if (!FLDMAKEHOTWORD(LOWORD(static_cast<DWORD>(a)), HIWORD(static_cast<DWORD>(a)))) {
        *st = c.bStatus;
        return -1;
      }
      return 0;
    }
    case GOPROP_GRAPHIC: {
      const auto* q = reinterpret_cast<const FLDPICTUREARG*>(a);
      if (!q || b < static_cast<OBJARG>(sizeof(FLDPICTUREARG))) {
        *st = CDBSTATUS_BAD_VALUE;
        return -1;
      }
      return TEXTPICSETAT(st, q->position, q->reference) ? 0 : -1;
    }
    case GOPROP_TEXTCHUNK: {
      const auto* q = reinterpret_cast<const FLDCHUNKARG*>(a);
      if (!q || b < static_cast<OBJARG>(sizeof(FLDCHUNKARG))) {
        *st = CDBSTATUS_BAD_VALUE;
        return -1;
      }
      if (!recordTextStep(st)) return -1;
      if (!keepStepIf(FLDCHUNKPUT(q->kind, q->first, q->last, q->text, q->size, q->mode))) {
        *st = c.bStatus;
        return -1;
      }
      return 0;
    }
    default: break;
  }
  return -2;  // not a property of this class
}

// Selects the field for a property set: laid out first, except for the
// properties that replace the whole text or need no lines (the text, rich
// text, Windows colours, pictures). Edits of parts of the text lay out only
// what they change, so they need the lines as they stand.
BOOL FLDSELECTFORPROP(CDBSTATUS* st, void* object, WORD id) {
  static constexpr WORD kNoLayout[] = {GOPROP_TEXT,     GOPROP_CHUNKSFIRST,      GOPROP_CHUNKSLAST, GOPROP_TEXTLENGTH,
                                       GOPROP_RICHTEXT, GOPROP_USEWINDOWSCOLORS, GOPROP_GRAPHIC};
  const bool layout = std::find(std::begin(kNoLayout), std::end(kNoLayout), id) == std::end(kNoLayout);
  return FLDSELECT(st, object, layout ? TRUE : FALSE);
}

// After the work: lay out what is pending, damage what changed, release.
void FLDDAMAGEAFTER(CDBSTATUS* st, bool layoutChanged) {
  FLDCURRENT& c = current();
  // Once a status is set, nothing is laid out or repainted, but the field is still touched and
  // released below. A layout that fails here sets the status itself and so skips the repaint.
  if (!*st && layoutChanged) {
    markLayoutPending();
    if (!FLDLAYOUTLINES(0, 0, 0)) *st = c.bStatus;
    if (!*st) FLDINVALIDATETEXT(TRUE);
  } else if (!*st && c.nRepaintFirst >= 0) {
    // The changed lines; when heights changed, everything below them too.
    const WORD last = c.fRelayoutToEnd ? kMaxLines : static_cast<WORD>(std::max(c.nRepaintLast, c.nRepaintFirst));
    FLDINVALIDATELINES(static_cast<WORD>(c.nRepaintFirst), last);
  }
  // A handler may have left no current field: onUndo releases it and selects it again, and that
  // second selection can fail.
  if (c.lpField) {
    OBJTOUCH(c.lpField);
  }
  // Comes last, because layout, repaint ranges and the touch all work on the current field.
  FLDRELEASE();
}

void FLDDESTROY(void* object) {
  CDBSTATUS st = 0;
  if (!FLDSELECT(&st, object, FALSE)) return;
  FLDCURRENT& c = current();
  freeLineTable();
  WORD style = fieldWord(fld::kDefaultStyle);
  if (style > kDefaultStyleHandle) CDBRELEASEBOOKFONT(style);
  setFieldWord(fld::kDefaultStyle, 0);
  // A record field's text belongs to the page and not to this record, so it is left alone here;
  // freeRecordFieldText is the routine that frees such texts.
  if (!isRecordField() && c.hTextRec) {
    // The hotwords of the text go with it.
    std::vector<WORD> hotwords;
    for (WORD i = 0, n = FLDRUNCOUNT(); i < n; ++i)
      if (WORD h = FLDRUNHOTWORD(i); h && hotwordId(h) && std::find(hotwords.begin(), hotwords.end(), h) == hotwords.end())
        hotwords.push_back(h);
    // A hotword can span several runs, one for each change of style. The handles are therefore
    // gathered without repeats first, and each is freed once, while the run table that names them
    // still exists.
    for (WORD h : hotwords) freeHotword(h);
    FLDFREETEXTREC(&st, c.lpOwner, c.hTextRec);
    setFieldWord(fld::kTextRec, 0);
  }
  if (!isRecordField() && fieldWord(fld::kHotwordList)) {
    OBJFREENEAR(&st, c.lpOwner, fieldWord(fld::kHotwordList));
    setFieldWord(fld::kHotwordList, 0);
    setFieldWord(fld::kHotwordCount, 0);
  }
  FLDRELEASE();
}

bool inRecordFieldBackground(void* object) {
  // The word just before a record is its object type. In background mode a record field has no
  // page whose text it could show.
  return load16(static_cast<uint8_t*>(object) - 2) == kTypeRecordField && backgroundMode();
}

// Creation defaults of a new field: no frame, default tab stops, visible,
// black text on white, not activated.
void FLDINIT(void) {
  FLDCURRENT& c = current();
  // Border and tab spacing are filled in only where they are 0, so values already in the record
  // are kept; the flags and colours below are set in any case.
  if (fieldByte(fld::kBorderStyle) == 0) setFieldByte(fld::kBorderStyle, BORDER_NONE);
  if (fieldWord(fld::kTabSpacing) == 0) setFieldWord(fld::kTabSpacing, kDefaultTabSpacing);
  c.lpField[ql::render::head::kFlags] |= ql::render::GOF_VISIBLE;
  store32(c.lpField + ql::render::head::kStroke, kDefaultTextColour);
  store32(c.lpField + ql::render::head::kFill, kDefaultFillColour);
  setFlagA(FLA_ACTIVATED, false);
}

// The layer of the record is bound (message 0x3012, flags in the first
// argument): with the take flag its pictures are bound to images; with the
// forget flag the record's run-time words may be another
// session's, so its line table handle goes (a table this session made for
// this record is given back), the layout is pending and starts at line 0.
void FLDCOPYPROPS(void* object, OBJARG flags) {
  constexpr OBJARG kTake = 0x0002, kForget = 0x0004;
  CDBSTATUS st = 0;
  // Selecting would replace a field that is current, so the pictures are bound only when there is
  // none.
  if ((flags & kTake) && !current().lpField && FLDSELECT(&st, object, FALSE)) {
    bindPicturesForDrawing(0, true);  // a picture that cannot be bound draws nothing
    FLDRELEASE();
  }
  if (!(flags & kForget)) return;
  auto* rec = static_cast<uint8_t*>(object);
  const HGLOBAL h = load16(rec + fld::kLines);
  // The stored number may by chance equal a live handle of something else. Only a table registered
  // for this very record is freed; any other number is just forgotten.
  if (h && lineTableOf(h, rec)) {
    unregisterLineTable(h);
    GlobalFree(h);
  }
  store16(rec + fld::kLines, 0);
  rec[fld::kFlagsA] = static_cast<BYTE>((rec[fld::kFlagsA] & ~FLA_LAIDOUT) | FLA_LAYOUTPENDING);
  store16(rec + fld::kFirstLine, 0);
}

// The layer is no longer shown (message 0x3014): the images of its
// pictures and the line table are given back, the layout is pending from
// line 0.
void FLDDUPLICATEFIXUP(void* object) {
  constexpr OBJARG kForget = 0x0004;
  CDBSTATUS st = 0;
  // The pictures are given back while the field is selected. The line table goes only after the
  // release, since a selected field holds it locked.
  if (!current().lpField && FLDSELECT(&st, object, FALSE)) {
    TEXTPICRELEASEALL();
    FLDRELEASE();
  }
  FLDCOPYPROPS(object, kForget);
}

// The mouse on the current field: press, move, release and double click.
DWORD FLDMOUSEMESSAGE(WORD message, POINT pt, WORD keys) {
  constexpr WORD kShift = 0x10;
  EditState& e = editState();
  switch (message) {
    case GOMSG_MOUSEDOWN:
      if (flagB(FLB_DISABLED)) return 0;
      FLDCLICK(pt, (keys & kShift) != 0);
      // FLDCLICK comes first because it finds the caret line that is marked here. A press on the
      // scroll bar also arrives as a click but must not choose a line.
      if (flagB(FLB_LIST) && !e.scrollPressed) FLDLISTCLICK(e.caretLine, TRUE);
      return 1;
    case GOMSG_MOUSEMOVE:
      FLDDRAG(pt);
      // Dragging carries the mark along in a single-selection list only; in a multiple-selection
      // list a line is marked by the press alone.
      if (flagB(FLB_LIST) && !flagB(FLB_MULTISELECT) && e.tracking) FLDLISTCLICK(e.caretLine, FALSE);
      return 1;
    case GOMSG_MOUSEUP: FLDRELEASECLICK(pt); return 1;
    case GOMSG_DOUBLECLICK:
      if (flagB(FLB_DISABLED)) return 0;
      FLDDOUBLECLICK(pt);
      return 1;
    default: return 0;
  }
}

// A tick while the mouse is held: the pressed scroll-bar part repeats, or a
// drag past the text scrolls.
DWORD FLDMOUSESTILLDOWN(void) {
  if (editState().scrollPressed) {
    FLDSCROLLREPEAT();
    return 1;
  }
  const int direction = FLDAUTOSCROLL();
  // The answer is never 0: the direction when the text scrolled, else 1.
  return direction ? static_cast<DWORD>(direction) : 1;
}

// Calls the procedure with each distinct hotword of the runs, in text order,
// until it answers TRUE.
void FLDENUMHOTWORDS(OBJARG procedure, OBJARG argument) {
  using EnumProc = BOOL (*)(void* segment, WORD hotword, DWORD id, WORD type, OBJARG arg);
  auto proc = reinterpret_cast<EnumProc>(procedure);
  std::vector<WORD> seen;
  const WORD type = isRecordField() ? kTypeRecordHotword : kTypeHotword;
  // The run count is read once, before the first call, so the procedure must leave the runs as
  // they are. A null procedure ends the loop at once.
  for (WORD i = 0, n = FLDRUNCOUNT(); i < n && proc; ++i) {
    const WORD h = FLDRUNHOTWORD(i);
    if (!h || std::find(seen.begin(), seen.end(), h) != seen.end()) continue;
    seen.push_back(h);
    if (proc(current().lpOwner, h, hotwordId(h), type, argument)) break;
  }
}

// The old value goes to the undo log of the instance that shows the field
// before a set changes it. The log keeps what it records of fields (it
// leaves the font and the pictures in text to the text engine's own steps,
// and keeps one entry when the selection's setter recorded already).
void logOldValue(void* object, WORD number) {
  const WORD instance = IMCLIENTOFOBJECT(object);
  CDBSTATUS ls = 0;
  // Has a status of its own, so a failure to log does not stop the set. A field that no instance
  // shows has nothing logged.
  if (instance) UNDOLOGPROPERTY(&ls, instance, object, number);
}

}  // namespace
}  // namespace ql::text

using namespace ql::text;
using ql::load16;
using ql::load32;
using ql::store16;
using ql::store32;

extern "C" {

DWORD FLDMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  *st = 0;
  switch (number) {
    case GOMSG_DESTROY:
      // The focus goes first, so that the engine's edit state does not point to a record that is
      // about to be freed.
      if (focusField() == object) setFocusField(nullptr);
      FLDPRINTFORGET(object);
      FLDDESTROY(object);
      return GRAPHICMSGPROC(st, object, number, a, b);
    case GOMSG_PRINTTEXT:
      return static_cast<DWORD>(FLDDRAWTEXT(st, object, reinterpret_cast<FLDDRAWREQUEST*>(a)));
    case GOMSG_PRINTLAYOUT:
      // The text laid out for the printer until message 0x3041; the laid-out height.
      return static_cast<DWORD>(FLDPRINTLAYOUT(st, object, reinterpret_cast<const FLDDRAWREQUEST*>(a)));
    case GOMSG_PRINTRESTORE: FLDPRINTRESTORE(object); return 1;
    case GOMSG_BINDGDI: FLDCOPYPROPS(object, a); return 0;
    case GOMSG_RELEASEGDI: FLDDUPLICATEFIXUP(object); return 0;
    default: break;
  }
  // Messages from here on need the field current and laid out. The cases above it do their own
  // selecting or work on the bare record.
  if (!FLDSELECT(st, object, TRUE)) return 0;
  FLDCURRENT& c = current();
  DWORD result = 0;
  bool relayout = false;
  switch (number) {
    case GOMSG_INIT: FLDINIT(); relayout = true; break;
    case GOMSG_MOVE: case GOMSG_SETBOUNDS: {
      const std::optional<RECT> old = ql::render::GraphicObjectView(c.lpField, c.wRoom, c.wType).bounds();
      // The field is released around the common class's work and selected again afterwards, so its
      // state comes from the changed record. The old bounds were read before that, for the way
      // back.
      FLDRELEASE();
      result = GRAPHICMSGPROC(st, object, number, a, b);
      if (*st || !FLDSELECT(st, object, FALSE)) return result;
      if (number == GOMSG_SETBOUNDS) {
        markLayoutPending();
        if (!FLDLAYOUTLINES(0, 0, 0) && old) {
          // The new bounds cannot be laid out: the old ones come back.
          const BYTE why = current().bStatus;
          // The reason was saved beforehand, as the second layout works on the same status byte.
          // Restoring repeats every step that depends on the bounds: load the text, drop the
          // lines, lay out again.
          ql::render::GraphicObjectView(current().lpField, current().wRoom, current().wType).setRect(
              ql::render::head::kBounds, *old);
          FLDLOADTEXT(object, current().lpOwner);
          freeLineTable();
          markLayoutPending();
          FLDLAYOUTLINES(0, 0, 0);
          *st = why;
        }
        if (!*st) FLDINVALIDATEOBJECT(0);
      }
      FLDRELEASE();
      return result;
    }
    case GOMSG_MOUSEDOWN: case GOMSG_MOUSEMOVE: case GOMSG_MOUSEUP: case GOMSG_DOUBLECLICK:
      result = FLDMOUSEMESSAGE(number, pointArg(a), static_cast<WORD>(b));
      break;
    case GOMSG_STILLDOWN: result = FLDMOUSESTILLDOWN(); break;
    case GOMSG_FOCUS: {
      // A focused list refreshed: its caret line follows its marked line.
      const WORD mode = LOWORD(static_cast<DWORD>(a));
      result = mode == FOCUSMODE_REFRESH && flagB(FLB_LIST) ? FLDLISTFOCUS() : FLDFOCUSCHANGE(mode);
      break;
    }
    case GOMSG_VISIT: FLDENUMHOTWORDS(a, b); break;
    case GOMSG_REMOVECHUNK:
      if (!FLDCHUNKREMOVE(LOWORD(static_cast<DWORD>(a)), HIWORD(static_cast<DWORD>(a)), static_cast<WORD>(b)))
        *st = c.bStatus;
      break;
    case GOMSG_DRAW: {
      const auto* rec = reinterpret_cast<const IMDRAWREC*>(a);
      HDC dc = rec && rec->dcstate ? rec->dcstate->hdc : static_cast<HDC>(b);
      // The level drawing asks for the whole field when its damage touched it.
      const bool whole = !rec || rec->fWhole || (fieldByte(fld::kFlagsA) & TEXTBIT_REDRAW);
      // The request to redraw holds for one drawing: it has been read just above and is cleared
      // here, so that the next drawing goes by its clip again.
      setFieldByte(fld::kFlagsA, static_cast<BYTE>(fieldByte(fld::kFlagsA) & ~TEXTBIT_REDRAW));
      // The DC's clip is what the page's drawing repaints.
      RECT clip{};
      const RECT* area = nullptr;
      if (dc && rec && !rec->printing && GetClipBox(dc, &clip) != ERROR) {
        // The clip box comes in pixels and is turned into page units, as paintField compares it
        // with text laid out in those. Without a usable clip, or when printing, area stays null.
        clip = RECT{CXTTOPXT(clip.left), CYTTOPYT(clip.top), CXTTOPXT(clip.right), CYTTOPYT(clip.bottom)};
        area = &clip;
      }
      if (dc && !paintField(dc, whole || (rec && rec->printing), rec && rec->printing, area)) *st = c.bStatus;
      // Drawing leaves here and not through FLDDAMAGEAFTER, since a drawing must neither mark the
      // object as changed nor cause new repaints.
      FLDRELEASE();
      return 0;
    }
    default: {
      const FLDMESSAGEHANDLER handler = isEditingMessage(number) ? editingHandler(number) : nullptr;
      if (!handler) {
        FLDRELEASE();
        return GRAPHICMSGPROC(st, object, number, a, b);
      }
      // Relies on the clipboard messages having consecutive numbers between GOMSG_CUT and
      // GOMSG_PASTE.
      const bool clipboard = number >= GOMSG_CUT && number <= GOMSG_PASTE;
      if (clipboard && flagB(FLB_LIST)) break;  // a list's lines are not cut or pasted
      // A search step leaves the layout flags as they were.
      const bool search = number == GOMSG_SEARCHTEXT || number == GOMSG_REPLACETEXT;
      // Saved before the handler runs and put back after a search message, whatever the search did
      // to these two bits. Other messages instead have a pending layout carried out below.
      const BYTE layoutBits = static_cast<BYTE>(fieldByte(fld::kFlagsA) & (FLA_LAYOUTPENDING | FLA_LAIDOUT));
      result = handler(st, number, a, b);
      if (search && c.lpField)
        setFieldByte(fld::kFlagsA, static_cast<BYTE>((fieldByte(fld::kFlagsA) & ~(FLA_LAYOUTPENDING | FLA_LAIDOUT)) | layoutBits));
      // A routine that left the layout pending (and named no lines to
      // repaint) has the text laid out and repainted here.
      else if (c.lpField && flagA(FLA_LAYOUTPENDING) && c.nRepaintFirst < 0) relayout = true;
      break;
    }
  }
  FLDDAMAGEAFTER(st, relayout);
  return result;
}

DWORD FLDGETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  *st = 0;
  if (!FLDSELECT(st, object, TRUE)) return 0;
  DWORD r = getProp(st, number, a, b);
  FLDRELEASE();
  // Numbers that scripts may also give as text answer in a buffer too.
  if (a && b > 0 && std::find(std::begin(kTextNumbers), std::end(kTextNumbers), number) != std::end(kTextNumbers)) {
    // The number also stays the return value; the text is an extra for callers that pass a buffer,
    // and one too small sets status 18.
    const std::string t = std::to_string(static_cast<long>(static_cast<LONG>(r)));
    putText(st, a, b, t.data(), t.size());
  }
  if (r == 0xFFFFFFFFu && !*st) return GRAPHICGETPROP(st, object, number, a, b);
  return r;
}

DWORD FLDSETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  *st = 0;
  // Has to come before any branch changes the record, since the log reads the value as it still
  // stands.
  logOldValue(object, number);
  if (number == GOPROP_VISIBLE) {
    DWORD r = GRAPHICSETPROP(st, object, number, a, b);
    auto* rec = static_cast<uint8_t*>(object);
    // No field is selected here, so the flags are changed in the record itself; the text is laid
    // out when the field is next selected with layout.
    if (!*st) rec[fld::kFlagsA] = static_cast<BYTE>((rec[fld::kFlagsA] & ~FLA_LAIDOUT) | FLA_LAYOUTPENDING);
    return r;
  }
  if (number == GOPROP_BOUNDS || number == GOPROP_SIZE || number == GOPROP_BOUNDSQUIET || number == GOPROP_POSITION) {
    // The common class sets them; the text is laid out again in the new room.
    DWORD r = GRAPHICSETPROP(st, object, number, a, b);
    if (*st || !FLDSELECT(st, object, FALSE)) return r;
    FLDDAMAGEAFTER(st, true);
    return r;
  }
  if (!FLDSELECTFORPROP(st, object, number)) return 0;
  int r = setProp(st, number, a, b);
  if (r == -2) {
    FLDRELEASE();
    return GRAPHICSETPROP(st, object, number, a, b);
  }
  FLDDAMAGEAFTER(st, r == 1);
  // The answer is 0 for success and failure alike, so callers must look at the status.
  return 0;
}

DWORD RECFLDMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  if (!inRecordFieldBackground(object)) return FLDMSGPROC(st, object, number, a, b);
  *st = 0;
  switch (number) {
    case GOMSG_DESTROY: case GOMSG_INIT: case GOMSG_BINDGDI: case GOMSG_RELEASEGDI: case GOMSG_FOCUS:
    case GOMSG_DRAW:
      return FLDMSGPROC(st, object, number, a, b);
    case GOMSG_MOUSEDOWN: case GOMSG_MOUSEMOVE: case GOMSG_MOUSEUP: case GOMSG_DOUBLECLICK:
    case GOMSG_VISIT: case GOMSG_REMOVECHUNK: case GOMSG_BROADCAST: case GOMSG_STILLDOWN:
    case GOMSG_PRINTLAYOUT: case GOMSG_PRINTRESTORE: case GOMSG_PRINTTEXT:
      return 0;
    default:
      // Editing messages are swallowed, except GOMSG_INSERTPICTURE, which goes on to the common
      // graphic class.
      if (isEditingMessage(number) && number != GOMSG_INSERTPICTURE) return 0;  // no text to edit here
      return GRAPHICMSGPROC(st, object, number, a, b);
  }
}

DWORD RECFLDGETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  if (!inRecordFieldBackground(object)) return FLDGETPROP(st, object, number, a, b);
  *st = 0;
  switch (number) {
    case GOPROP_SCROLL: case GOPROP_TEXTLENGTH: case FLDPROP_SELHOTWORD: case FLDPROP_SELECTION:
    case FLDPROP_SELFORMAT: case FLDPROP_SELCOLOR: return 0;
    case GOPROP_TEXT: case GOPROP_TEXTCHUNK: case GOPROP_RANGETEXT: return putText(st, a, b, "", 0);
    default: return FLDGETPROP(st, object, number, a, b);
  }
}

DWORD RECFLDSETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  if (!inRecordFieldBackground(object)) return FLDSETPROP(st, object, number, a, b);
  *st = 0;
  switch (number) {
    case GOPROP_SCROLL: case GOPROP_TEXT: case GOPROP_TEXTCHUNK: case GOPROP_BORDERNUMBER: case GOPROP_MAKEHOTWORD:
    case GOPROP_SELECTEDTEXTLINES: case GOPROP_RANGETEXT: case FLDPROP_SELHOTWORD: case FLDPROP_SELECTION:
    case FLDPROP_SELFORMAT: case FLDPROP_SELCOLOR:
      // Ignored without an error, and before FLDSETPROP is reached, so nothing is logged for undo
      // either.
      return 0;
    default: return FLDSETPROP(st, object, number, a, b);
  }
}

void FLDREGISTERCLASSES(void) {
  struct Row {
    WORD type;
    OBJCLASSPROC msg, get, set;
  };
  static constexpr Row kRows[] = {
      {kTypeField, FLDMSGPROC, FLDGETPROP, FLDSETPROP},
      {kTypeRecordField, RECFLDMSGPROC, RECFLDGETPROP, RECFLDSETPROP},
  };
  for (const Row& r : kRows) {
    const OBJCLASS* old = ql::store::classOf(r.type);
    // A class already in the table keeps its other entries, and only the three procedures are
    // replaced; without one, the start is the graphic class's row for the type.
    OBJCLASS c = old ? *old : ql::render::toObjClass(*ql::render::graphicClassRow(r.type));
    c.procs[OBJMODE_MESSAGE] = r.msg;
    c.procs[OBJMODE_GET] = r.get;
    c.procs[OBJMODE_SET] = r.set;
    ql::store::setClass(r.type, c);
  }
  installHooks();
}

BOOL FLDHITHOTWORD(void* object, POINT pt, HOTWORDHIT* target) {
  CDBSTATUS st = 0;
  if (!FLDSELECT(&st, object, TRUE)) return FALSE;
  layoutToEnd();
  BOOL hit = FLDHOTWORDATPOINT(pt, target);
  FLDRELEASE();
  return hit;
}

BOOL FLDSETTEXTOF(CDBSTATUS* st, void* object, const char* text, WORD length) {
  // A book being made is no edit to undo.
  const bool suspended = undoSuspended();
  // The earlier state is kept and put back, not simply switched off, so a caller that has
  // suspended undo itself finds it still suspended.
  setUndoSuspended(true);
  const BOOL done = FLDSETPROP(st, object, GOPROP_TEXT, reinterpret_cast<OBJARG>(text), length) == 0 && *st == 0;
  setUndoSuspended(suspended);
  return done;
}

DWORD FLDUNSEENPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b, BOOL get) {
  *st = 0;
  if (get ? !FLDSELECT(st, object, TRUE) : !FLDSELECTFORPROP(st, object, number)) return 0;
  DWORD answer = 0;
  if (get) {
    answer = getProp(st, number, a, b);
    // Unlike FLDGETPROP, this does not pass on to the common class: a property unknown here
    // answers 0 with a status.
    if (answer == 0xFFFFFFFFu && !*st) *st = CDBSTATUS_NOT_APPLICABLE, answer = 0;
  } else {
    const bool suspended = undoSuspended();
    setUndoSuspended(true);
    const int r = setProp(st, number, a, b);
    setUndoSuspended(suspended);
    if (r == -2 && !*st) *st = CDBSTATUS_NOT_APPLICABLE;
  }
  // Ends with the plain release, so nothing is repainted for a field that is not shown.
  FLDRELEASE();
  return answer;
}

LONG FLDBORDERSTYLEOF(OBJARG a, OBJARG b) {
  const long v = wordValue(kBorderWords, a, b);
  // Works without a current field. "Shadow" gives 3, and an unknown word or a number out of range
  // gives -1.
  return v >= BORDER_NONE && v <= kMaxBorderStyle ? static_cast<LONG>(v) : -1;
}

}  // extern "C"

namespace {
struct Registration {
  // Runs while static objects are built, in no fixed order with the registration in editmsg.cpp.
  // That does no harm, as FLDMSGPROC looks up the editing handlers only when a message arrives.
  Registration() { FLDREGISTERCLASSES(); }
} g_registration;
}  // namespace
