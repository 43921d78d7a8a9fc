// Fonts of text styles: a style names a font entry of the book's font table
// (style 1 is the field's default style); its font is made from the entry's
// 37-byte description once per description and resolution and kept, with its
// metrics and character widths in page units.
//
// This is the one place where the engine makes fonts: it takes the platform's
// fonts directly, as the rendering library's font cache will.
#include <array>
#include <cstring>
#include <map>

#include "platform/gdi.h"
#include "platform/user.h"
#include "ql30utl/units.h"
#include "store/bookfont.h"
#include "text/field.h"

namespace ql::text {
namespace {

constexpr WORD kDescFace = 0, kDescSize = 32, kDescPitch = 34, kDescCharset = 35, kDescStyle = 36;
constexpr BYTE kBold = 0x01, kItalic = 0x02, kUnderline = 0x04, kStrike = 0x08, kPositionShift = 5;
constexpr SHORT kDefaultSize = 240;  // 12 points, in twentieths of a point

using Key = std::array<BYTE, FONTDESC_SIZE + 4>;
std::map<Key, StyleFont>& cache() {
  static std::map<Key, StyleFont> m;
  return m;
}

SHORT toPixelsRounded(SHORT twips) {
  // Whole points first, as the font cache does.
  int s = twips >= 0 ? (twips + 10) / 20 * 20 : (twips - 10) / 20 * 20;
  return FMPYTTOCYT(static_cast<SHORT>(s));
}

StyleFont makeFont(const BYTE* d) {
  StyleFont f;
  char face[LF_FACESIZE] = {};
  std::memcpy(face, d + kDescFace, LF_FACESIZE - 1);
  SHORT size = static_cast<SHORT>(load16(d + kDescSize));
  if (size == 0) size = kDefaultSize;
  const BYTE style = d[kDescStyle];
  f.position = static_cast<BYTE>((style >> kPositionShift) & 3);
  SHORT height = toPixelsRounded(size);
  if (f.position == 1 || f.position == 2) height = static_cast<SHORT>(height / 2);
  if (height == 0) height = 1;
  f.font = CreateFont(height, 0, 0, 0, (style & kBold) ? FW_BOLD : FW_NORMAL, (style & kItalic) ? 1 : 0,
                      (style & kUnderline) ? 1 : 0, (style & kStrike) ? 1 : 0, d[kDescCharset], 0, 0, 0,
                      static_cast<BYTE>(d[kDescPitch] | 4), face);
  HDC dc = CreateCompatibleDC(0);
  if (!dc || !f.font) {
    if (dc) DeleteDC(dc);
    return f;
  }
  HGDIOBJ old = SelectObject(dc, f.font);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  f.ascent = CYTTOPYT(tm.tmAscent);
  f.descent = CYTTOPYT(tm.tmDescent);
  f.scriptOffset = static_cast<SHORT>(f.position ? f.ascent / 2 : 0);
  int16_t px[256] = {};
  if (GetCharWidth(dc, 0, 255, px)) {
    for (int i = 0; i < 256; ++i) f.widths[i] = CXTTOPXT(px[i]);
  } else {
    for (int i = 0; i < 256; ++i) {
      char ch = static_cast<char>(i);
      f.widths[i] = CXTTOPXT(static_cast<SHORT>(LOWORD(GetTextExtent(dc, &ch, 1))));
    }
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  return f;
}

}  // namespace

void builtinDefaultDesc(BYTE out[37]) {
  std::memset(out, 0, FONTDESC_SIZE);
  std::memcpy(out, "Arial", 5);
  store16(out + kDescSize, kDefaultSize);
  out[kDescPitch] = VARIABLE_PITCH | FF_SWISS;
  out[kDescCharset] = ANSI_CHARSET;
}

void styleDesc(WORD style, BYTE out[37]) {
  WORD entry = style == kDefaultStyleHandle ? fieldWord(fld::kDefaultStyle) : style;
  std::memset(out, 0, FONTDESC_SIZE);
  if (entry > kDefaultStyleHandle) CDBCOPYBOOKFONT(entry, out);
  if (out[0] == 0) builtinDefaultDesc(out);
}

const StyleFont& styleFont(WORD style) {
  Key k{};
  styleDesc(style, k.data());
  store32(k.data() + FONTDESC_SIZE, GETPPIXY());
  auto& m = cache();
  auto it = m.find(k);
  if (it == m.end()) it = m.emplace(k, makeFont(k.data())).first;
  return it->second;
}

void resetStyleFonts() {
  for (auto& [k, f] : cache())
    if (f.font) DeleteObject(f.font);
  cache().clear();
}

}  // namespace ql::text
