// What import and export of rich text share about the current field (see rtf.h).
#include <algorithm>

#include "render/gobject.h"
#include "text/charformat.h"
#include "text/rtf.h"

namespace ql::text::rtf {

// Reads only the style byte; the caller fills in font, size and colour, as exportRtf does.
CharFormat styleBitsOf(const BYTE* desc) {
  CharFormat f;
  const BYTE s = desc[kDescStyleAt];
  f.bold = s & kStyleBold;
  f.italic = s & kStyleItalic;
  f.underline = s & kStyleUnderline;
  f.strike = s & kStyleStrikeout;
  f.script = static_cast<BYTE>((s & kStyleScriptMask) >> kStyleScriptShift);
  return f;
}

bool fieldDefaults(WORD from, WORD to, FieldDefaults* out) {
  FLDCURRENT& c = current();
  if (!c.lpField) {
    c.bStatus = CDBSTATUS_BAD_VALUE;
    return false;
  }
  c.bStatus = 0;
  // Clamped first, being the lower bound for the other end: in a 10-character text, 12 to 5
  // becomes the empty range 10 to 10.
  out->from = std::min(from, c.wTextLength);
  out->to = std::clamp(to, out->from, c.wTextLength);
  styleDesc(kDefaultStyleHandle, out->desc);
  // Without its top byte the colour compares equal to a stream's RGB values.
  out->colour = load32(c.lpField + ql::render::head::kStroke) & 0x00FFFFFFu;
  out->format = styleBitsOf(out->desc);
  return true;
}

}  // namespace ql::text::rtf
