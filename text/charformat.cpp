// Character and paragraph formats of field text (see charformat.h).
#include "text/charformat.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "render/gobject.h"
#include "store/bookfont.h"
#include "text/caret.h"
#include "text/edit.h"
#include "text/layout.h"
#include "text/lines.h"
#include "text/paint.h"
#include "text/runstream.h"
#include "text/textundo.h"

namespace ql::text {
namespace {

constexpr WORD kColourBytes = 4;

// The field's default style becomes an entry for the description.
bool setDefaultStyle(const BYTE* desc) {
  const WORD style = styleForDesc(desc);
  if (!style) return false;
  const WORD old = fieldWord(fld::kDefaultStyle);
  setFieldWord(fld::kDefaultStyle, style);
  if (old > kDefaultStyleHandle) CDBRELEASEBOOKFONT(old);
  return true;
}

// The whole field is laid out and drawn again.
bool relayoutWhole() {
  markLayoutPending();
  if (!FLDLAYOUTLINES(0, 0, 0)) return false;
  FLDINVALIDATETEXT(TRUE);
  return true;
}

// The description typed text takes now (pending, else the caret's).
void pendingDesc(BYTE* out) {
  const EditState& e = editState();
  if (e.fontPending) std::memcpy(out, e.fdPending, kDescSize);
  else styleDesc(FLDGETCARETSTYLE(), out);
}
void setPendingDesc(const BYTE* desc) {
  EditState& e = editState();
  std::memcpy(e.fdPending, desc, kDescSize);
  e.fontPending = true;
  e.stylePending = 0;
}

// A change of the selection: undo step, the change, the runs merged and the
// lines from the one before relaid out.
template <typename Change>
bool changeSelection(Change change) {
  const WORD from = selStart(), to = selEnd();
  if (!FLDRECORDUNDO(UNDO_FORMAT)) return false;
  FLDCLOSETYPINGUNDO();
  if (!change(from, to)) return false;
  FLDRUNSMERGE();
  touchText();
  return relayoutAfterEdit(from, static_cast<WORD>(to - from)) != FALSE;
}

// A change of a field object: made current, changed, repainted, released.
template <typename Change>
BOOL onObject(CDBSTATUS* st, void* object, Change change) {
  if (!FLDSELECT(st, object, TRUE)) return FALSE;
  const BOOL ok = change();
  if (ok) {
    FLDINVALIDATETEXT(TRUE);
    touchText();
  } else if (st) {
    *st = current().bStatus ? current().bStatus : CDBSTATUS_NO_MEMORY;
  }
  FLDRELEASE();
  return ok;
}

}  // namespace

void touchText() {
  if (current().lpField) OBJTOUCH(current().lpField);
  if (current().lpOwner) OBJTOUCH(current().lpOwner);
}

}  // namespace ql::text

using namespace ql::text;

extern "C" {

void FLDAPPLYSTYLE(BYTE* desc, WORD kind, WORD value) {
  BYTE& s = desc[kDescStyleAt];
  auto bit = [&](BYTE b) { s = static_cast<BYTE>(value ? s | b : s & ~b); };
  auto script = [&](int v) { s = static_cast<BYTE>((s & ~kStyleScriptMask) | ((v << kStyleScriptShift) & kStyleScriptMask)); };
  switch (kind) {
    case FLDSTYLE_BOLD: bit(kStyleBold); break;
    case FLDSTYLE_ITALIC: bit(kStyleItalic); break;
    case FLDSTYLE_STRIKEOUT: bit(kStyleStrikeout); break;
    case FLDSTYLE_UNDERLINE: bit(kStyleUnderline); break;
    case FLDSTYLE_NONE: s = static_cast<BYTE>(s & ~(kStyleBold | kStyleItalic | kStyleUnderline | kStyleStrikeout | kStyleScriptMask)); break;
    case FLDSTYLE_SCRIPT: script(value <= 2 ? value : 0); break;
    case FLDSTYLE_SUPERSCRIPT: script(value ? 1 : 0); break;
    case FLDSTYLE_SUBSCRIPT: script(value ? 2 : 0); break;
    case FLDSTYLE_NORMALSCRIPT: script(0); break;
    default: break;
  }
}

BOOL FLDSETRANGESTYLE(WORD style, WORD from, WORD to) {
  if (to <= from) return TRUE;
  if (!FLDSPLITRUNSAT(from, to)) return FALSE;
  for (WORD i = FLDRUNOFPOS(from); i < FLDRUNCOUNT() && (i == FLDRUNOFPOS(from) || FLDRUNSTART(i) < to); ++i)
    if (!setRunStyleCounted(i, style)) return FALSE;
  return TRUE;
}

BOOL FLDSETFONT(const BYTE* desc, COLORREF colour, BOOL withColour, BOOL wholeField) {
  FLDCURRENT& c = current();
  EditState& e = editState();
  if (!c.lpField) return FALSE;
  if (wholeField) {
    if (desc && !setDefaultStyle(desc)) return FALSE;
    if (withColour) ql::store32(c.lpField + ql::render::head::kStroke, colour & 0x00FFFFFFu);
    touchText();
    return relayoutWhole();
  }
  if (!c.fFocus) {
    c.bStatus = CDBSTATUS_BAD_VALUE;  // a selection is the focused field's
    return FALSE;
  }
  if (selStart() == selEnd()) {
    if (desc) setPendingDesc(desc);
    if (withColour) {
      e.colourPending = true;
      e.crPending = colour & 0x00FFFFFFu;
    }
    return TRUE;
  }
  return changeSelection([&](WORD from, WORD to) {
    if (desc) {
      const WORD style = styleForDesc(desc);
      if (!style) return false;
      const bool ok = FLDSETRANGESTYLE(style, from, to) != FALSE;
      CDBRELEASEBOOKFONT(style);  // the runs hold their own uses
      if (!ok) return false;
    }
    return !withColour || FLDSETRANGECOLOR(from, static_cast<WORD>(to - from), colour & 0x00FFFFFFu, TRUE);
  });
}

BOOL FLDCHANGESTYLE(WORD kind, WORD value, BOOL wholeField) {
  BYTE d[kDescSize];
  if (wholeField) {
    styleDesc(kDefaultStyleHandle, d);
    FLDAPPLYSTYLE(d, kind, value);
    return FLDSETFONT(d, 0, FALSE, TRUE);
  }
  if (!current().fFocus) {
    current().bStatus = CDBSTATUS_BAD_VALUE;
    return FALSE;
  }
  if (selStart() == selEnd()) {
    pendingDesc(d);
    FLDAPPLYSTYLE(d, kind, value);
    setPendingDesc(d);
    return TRUE;
  }
  return changeSelection([&](WORD from, WORD to) {
    if (!FLDSPLITRUNSAT(from, to)) return false;
    for (WORD i = FLDRUNOFPOS(from); i < FLDRUNCOUNT() && (i == FLDRUNOFPOS(from) || FLDRUNSTART(i) < to); ++i) {
      styleDesc(FLDRUNSTYLE(i), d);
      FLDAPPLYSTYLE(d, kind, value);
      const WORD style = styleForDesc(d);
      if (!style) return false;
      const bool ok = setRunStyleCounted(i, style);
      CDBRELEASEBOOKFONT(style);
      if (!ok) return false;
    }
    return true;
  });
}

WORD FLDCOMMONFORMAT(WORD from, WORD to, BYTE* desc, WORD mask) {
  BYTE common[kDescSize];
  WORD differs = 0;
  if (to <= from) {
    pendingDesc(common);
  } else {
    bool first = true;
    for (WORD i = FLDRUNOFPOS(from), n = FLDRUNCOUNT(); i < n && (first || FLDRUNSTART(i) < to); ++i) {
      if (FLDRUNEND(i) <= from && i + 1 < n) continue;
      BYTE d[kDescSize];
      styleDesc(FLDRUNSTYLE(i), d);
      if (first) {
        std::memcpy(common, d, kDescSize);
        first = false;
        continue;
      }
      if (std::strncmp(reinterpret_cast<char*>(common), reinterpret_cast<char*>(d), kDescFaceSize) != 0)
        differs |= FLDFMT_FACE;
      if (ql::load16(common + kDescSizeAt) != ql::load16(d + kDescSizeAt)) differs |= FLDFMT_SIZE;
      const BYTE other = static_cast<BYTE>(common[kDescStyleAt] ^ d[kDescStyleAt]);
      if (other) {
        differs |= FLDFMT_STYLE;
        common[kDescStyleAt] = static_cast<BYTE>(common[kDescStyleAt] & ~other);
      }
    }
    if (differs & FLDFMT_FACE) std::memset(common, 0, kDescFaceSize);
    if (differs & FLDFMT_SIZE) ql::store16(common + kDescSizeAt, 0);
  }
  if (desc) std::memcpy(desc, common, kDescSize);
  return mask ? static_cast<WORD>(differs & mask) : differs;
}

void FLDGETSELFORMAT(BYTE* desc, WORD from, WORD to) { FLDCOMMONFORMAT(from, to, desc, 0); }

void FLDREMAPRUNSTYLES(const WORD* map, WORD pairs) {
  for (WORD i = 0, n = FLDRUNCOUNT(); i < n; ++i) {
    const WORD old = FLDRUNSTYLE(i);
    if (old <= kDefaultStyleHandle) continue;
    WORD to = kDefaultStyleHandle;  // a style the map does not know falls back to the default
    for (WORD k = 0; k < pairs; ++k)
      if (map[2 * k] == old) to = map[2 * k + 1];
    FLDSETRUNSTYLE(i, to);
  }
}


BOOL FLDSETFONTOF(CDBSTATUS* st, void* object, const BYTE* block, WORD size) {
  return ql::text::onObject(st, object, [&] { return FLDSETFONTBLOCK(block, size); });
}

BOOL FLDCHANGESTYLEOF(CDBSTATUS* st, void* object, WORD kind, WORD value) {
  return ql::text::onObject(st, object, [&] { return FLDCHANGESTYLE(kind, value, !current().fFocus); });
}

BOOL FLDSETFONTBLOCK(const BYTE* block, WORD size) {
  if (!block || size < kDescSize) {
    current().bStatus = CDBSTATUS_BUFFER_TOO_SMALL;
    return FALSE;
  }
  const bool withColour = size >= kDescSize + kColourBytes;
  return FLDSETFONT(block, withColour ? ql::load32(block + kDescSize) : 0, withColour, FALSE);
}

}  // extern "C"
