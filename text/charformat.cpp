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

// What the face enumeration fills.
struct FaceFound {
  BYTE* desc;
  bool found;
};

namespace ql::text {
namespace {

constexpr BYTE kMaxAlignment = 3, kMaxSpacing = 2;
constexpr WORD kAlignMask = 0x03, kSpacingMask = 0x0C, kDecimalTabs = 0x10;
constexpr int kSpacingShift = 2;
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
    c.bStatus = FLDST_RANGE;  // a selection is the focused field's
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
    current().bStatus = FLDST_RANGE;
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

int ENUMFONTFACEFUNC(const LOGFONT* font, const TEXTMETRIC*, int fontType, LPARAM data) {
  auto* found = static_cast<FaceFound*>(PlatformPtrFromLParam(data));
  if (!found || !font) return 0;
  constexpr WORD kPitchAt = 34, kCharSetAt = 35;
  constexpr BYTE kScalableBit = 0x10;
  BYTE* d = found->desc;
  d[kPitchAt] = font->lfPitchAndFamily;
  d[kCharSetAt] = font->lfCharSet;
  d[kDescStyleAt] = static_cast<BYTE>((fontType & TRUETYPE_FONTTYPE) ? d[kDescStyleAt] | kScalableBit
                                                                       : d[kDescStyleAt] & ~kScalableBit);
  found->found = true;
  return 0;  // the first face is enough
}

BOOL FLDFILLFACEINFO(BYTE* status, BYTE* desc, LPCSTR face, HWND window) {
  HDC dc = GetDC(window);
  if (!dc) {
    if (status) *status = FLDST_GDI;
    return FALSE;
  }
  BYTE work[kDescSize];
  std::memcpy(work, desc, kDescSize);
  FaceFound found{work, false};
  const LPARAM token = PlatformLParamFromPtr(&found);
  EnumFonts(dc, face, ENUMFONTFACEFUNC, token);
  PlatformReleaseLParam(token);
  ReleaseDC(window, dc);
  if (!found.found) {
    if (status) *status = FLDST_RANGE;
    return FALSE;
  }
  std::memset(work, 0, kDescFaceSize);
  const std::string name(face, strnlen(face, kDescFaceSize - 1));
  name.copy(reinterpret_cast<char*>(work), kDescFaceSize - 1);
  std::memcpy(desc, work, kDescSize);
  return TRUE;
}

void FLDGETPARAFORMAT(FLDPARAFORMAT* p) {
  p->left = static_cast<SHORT>(fieldWord(fld::kLeftIndent));
  p->right = static_cast<SHORT>(fieldWord(fld::kRightIndent));
  p->first = static_cast<SHORT>(fieldWord(fld::kFirstIndent));
  const BYTE align = flagB(FLB_NOWRAP) ? 0 : fieldByte(fld::kAlignment);
  p->flags = static_cast<WORD>((align & kAlignMask) | ((fieldByte(fld::kSpacing) << kSpacingShift) & kSpacingMask) |
                               ((fieldByte(fld::kFlagsB) & FLB_TABTYPE) ? kDecimalTabs : 0));
  p->tabSpacing = fieldWord(fld::kTabSpacing);
}

BOOL FLDSETPARAFORMAT(const FLDPARAFORMAT* p) {
  const BYTE align = static_cast<BYTE>(p->flags & kAlignMask);
  const BYTE spacing = static_cast<BYTE>((p->flags & kSpacingMask) >> kSpacingShift);
  if (spacing > kMaxSpacing || align > kMaxAlignment || p->left < 0 || p->right < 0 || static_cast<SHORT>(p->tabSpacing) < 0) {
    current().bStatus = FLDST_RANGE;
    return FALSE;
  }
  setFieldWord(fld::kLeftIndent, static_cast<WORD>(p->left));
  setFieldWord(fld::kRightIndent, static_cast<WORD>(p->right));
  setFieldWord(fld::kFirstIndent, static_cast<WORD>(p->first));
  setFieldByte(fld::kAlignment, flagB(FLB_NOWRAP) ? 0 : align);
  setFieldByte(fld::kSpacing, spacing);
  setFieldWord(fld::kTabSpacing, p->tabSpacing);
  constexpr BYTE kDecimalTabType = 0x40;
  setFieldByte(fld::kFlagsB, static_cast<BYTE>((fieldByte(fld::kFlagsB) & ~FLB_TABTYPE) |
                                               ((p->flags & kDecimalTabs) ? kDecimalTabType : 0)));
  touchText();
  return TRUE;
}

BOOL FLDFORMATGETPROP(CDBSTATUS* st, WORD number, OBJARG a, OBJARG b, DWORD* result) {
  auto* buffer = reinterpret_cast<BYTE*>(a);
  const WORD size = static_cast<WORD>(b);
  switch (number) {
    case FLDPROP_PARAFORMAT: {
      if (!buffer || size < FLDPARAFORMAT_SIZE) {
        *st = FLDST_BUFFER;
        return TRUE;
      }
      FLDPARAFORMAT p{};
      FLDGETPARAFORMAT(&p);
      ql::store16(buffer, static_cast<WORD>(p.left));
      ql::store16(buffer + 2, static_cast<WORD>(p.right));
      ql::store16(buffer + 4, static_cast<WORD>(p.first));
      ql::store16(buffer + 6, p.flags);
      ql::store16(buffer + 8, p.tabSpacing);
      *result = FLDPARAFORMAT_SIZE;
      return TRUE;
    }
    case FLDPROP_SELFORMAT: {
      if (!buffer || size < kDescSize) {
        *st = FLDST_BUFFER;
        return TRUE;
      }
      // An unfocused field answers for its whole text.
      const bool focus = current().fFocus;
      const WORD from = focus ? selStart() : 0, to = focus ? selEnd() : current().wTextLength;
      *result = FLDCOMMONFORMAT(from, to, buffer, 0);
      if (size >= kDescSize + kColourBytes) ql::store32(buffer + kDescSize, FLDRANGECOLOR(from));
      return TRUE;
    }
    case FLDPROP_SELCOLOR: *result = FLDRANGECOLOR(selStart()); return TRUE;
    default: return FALSE;
  }
}

BOOL FLDFORMATSETPROP(CDBSTATUS* st, WORD number, OBJARG a, OBJARG b, BOOL* relayout) {
  const auto* buffer = reinterpret_cast<const BYTE*>(a);
  const WORD size = static_cast<WORD>(b);
  *relayout = FALSE;
  BOOL ok = TRUE;
  switch (number) {
    case FLDPROP_PARAFORMAT: {
      if (!buffer || size < FLDPARAFORMAT_SIZE - 2) {
        *st = FLDST_BUFFER;
        return TRUE;
      }
      FLDPARAFORMAT p{static_cast<SHORT>(ql::load16(buffer)), static_cast<SHORT>(ql::load16(buffer + 2)),
                      static_cast<SHORT>(ql::load16(buffer + 4)), ql::load16(buffer + 6), ql::load16(buffer + 8), 0};
      ok = FLDSETPARAFORMAT(&p);
      *relayout = ok;
      break;
    }
    case FLDPROP_SELFORMAT:
      if (!buffer || size < kDescSize) {
        *st = FLDST_BUFFER;
        return TRUE;
      }
      ok = FLDSETFONT(buffer, size >= kDescSize + kColourBytes ? ql::load32(buffer + kDescSize) : 0,
                      size >= kDescSize + kColourBytes, FALSE);
      break;
    case FLDPROP_SELCOLOR: ok = FLDSETFONT(nullptr, static_cast<COLORREF>(a), TRUE, FALSE); break;
    default: return FALSE;
  }
  if (!ok) *st = current().bStatus ? current().bStatus : FLDST_MEMORY;
  return TRUE;
}

}  // extern "C"
