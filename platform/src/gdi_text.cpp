// Fonts and text: face mapping through fontconfig, rasterisation by FreeType
// without anti-aliasing, a glyph cache per realised font, and the text
// routines (TextOut, ExtTextOut, DrawText, metrics, extents, enumeration).
//
// Face names the system uses map to metric-compatible faces on Linux:
// Arial, Helvetica and Helv to Liberation Sans; Times New Roman, Times and
// Tms Rmn to Liberation Serif; Courier New and Courier to Liberation Mono;
// System, MS Sans Serif, MS Serif and Small Fonts to DejaVu Sans; the fixed
// system faces (Fixedsys, Terminal) to DejaVu Sans Mono.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "gdi_internal.h"
#include "platform/cp1252.h"

namespace ql::platform::gdi::detail {
namespace {

// A character rasterised to a one-bit picture and kept for reuse. The loaded flag records that an
// attempt was made, not that it succeeded, so a character that could not be rendered stays as an
// empty box with advance 0.
struct Glyph {
  bool loaded = false;
  int advance = 0;
  // The offsets are relative to the pen: left runs from the pen to the first column, top runs
  // upwards from the baseline to the first row. That is why drawGlyphs subtracts top from the
  // baseline.
  int left = 0, top = 0, w = 0, h = 0;
  std::vector<uint8_t> bits;  // one byte a pixel, 0 or 1
};

// A font at one device size and style, with its open FreeType face and its glyphs, which are
// filled in on demand. All measures are device pixels; callers convert them to logical units. It
// owns the face, so copies must not be made.
struct Realised {
  FT_Face face = nullptr;
  int em = 16;
  int ascent = 0, descent = 0, internal = 0, external = 0, aveWidth = 0, maxWidth = 0;
  int underlinePos = 0, underlineSize = 1, strikePos = 0, strikeSize = 1;
  bool bold = false, italic = false, synthBold = false, synthItalic = false;
  bool fixedPitch = false;
  Glyph glyphs[256];
  ~Realised() {
    if (face) FT_Done_Face(face);
  }
};

// Initialised on first use and then kept. A failure is remembered as a null handle, which realise
// turns into a null font.
FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

// The map is allocated once and never deleted, so no static destructor runs on it at exit. Faces
// are closed when realise empties the map or when releaseFontCache is called.
std::map<std::string, std::unique_ptr<Realised>>& cache() {
  static auto* c = new std::map<std::string, std::unique_ptr<Realised>>;
  return *c;
}

// A null pointer gives an empty string, which mapFace then treats the same as a blank face name.
std::string lower(const char* s) {
  std::string out;
  for (; s && *s; ++s) out += static_cast<char>(ql::platform::cp1252::toLower(static_cast<uint8_t>(*s)));
  return out;
}

}  // namespace

// The Linux family that stands for a face name of the system.
std::string mapFace(const char* face, BYTE pitchFamily) {
  std::string f = lower(face);
  if (f == "arial" || f == "helvetica" || f == "helv" || f == "swiss") return "Liberation Sans";
  if (f == "times new roman" || f == "times" || f == "tms rmn" || f == "roman") return "Liberation Serif";
  if (f == "courier new" || f == "courier" || f == "modern") return "Liberation Mono";
  if (f == "system" || f == "ms sans serif" || f == "ms serif" || f == "small fonts") return "DejaVu Sans";
  if (f == "fixedsys" || f == "terminal") return "DejaVu Sans Mono";
  // A name outside the table is passed on with its original spelling, so fontconfig can look for a
  // face of that name or choose the closest one.
  if (!f.empty()) return face;
  // Only a blank name gets this far. The high four bits hold the family and the low two the pitch,
  // so a request with no family but fixed pitch still ends up with a monospaced face.
  int family = pitchFamily & 0xF0;
  if (family == FF_ROMAN) return "Liberation Serif";
  if (family == FF_MODERN || (pitchFamily & 3) == FIXED_PITCH) return "Liberation Mono";
  if (family == FF_SWISS) return "Liberation Sans";
  return "DejaVu Sans";
}

namespace {
// Asks fontconfig for the closest match rather than an exact one, so the file found may belong to
// another family or lack the requested style. realise checks the style flags of the opened face
// for that reason.
bool findFile(const std::string& family, bool bold, bool italic, std::string& file, int& index) {
  static bool ok = [] {
    if (!FcInit()) return false;
    std::atexit([] { FcFini(); });  // hand fontconfig's caches back at exit
    return true;
  }();
  if (!ok) return false;
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  // Both substitutions must run before the match: the first applies the configured aliases and
  // rules, the second fills in the properties the pattern leaves open.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* match = FcFontMatch(nullptr, pat, &res);
  bool found = false;
  if (match) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
      // The path belongs to the match pattern, so it is copied into the string before that pattern
      // is destroyed.
      file = reinterpret_cast<const char*>(path);
      // A collection file holds several faces and the index selects one; a match without an index
      // means the first.
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
      found = true;
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return found;
}

// Scales a measure from font design units to pixels, rounding to nearest. With 1000 units to the
// em and an em of 20 pixels, 900 units give 900 * 20 / 1000 = 18.
int fromUnits(long v, int em, int upem) { return static_cast<int>(std::lround(double(v) * em / upem)); }

// Code points of the Windows-1252 characters.
uint32_t unicodeOf(uint8_t c) {
  // The table is filled on the first call by decoding the UTF-8 form of each byte. Byte 0x80, the
  // euro sign, becomes E2 82 AC, which decodes to 0x2000 | 0x80 | 0x2C = 0x20AC. If the conversion
  // yields some other length, the byte value itself stands.
  static uint32_t table[256] = {};
  static bool built = false;
  if (!built) {
    for (int i = 0; i < 256; ++i) {
      std::string one(1, static_cast<char>(i));
      std::string u = ql::platform::cp1252::toUtf8(one);
      const auto* b = reinterpret_cast<const uint8_t*>(u.data());
      uint32_t cp = i;
      if (u.size() == 1) cp = b[0];
      else if (u.size() == 2) cp = ((b[0] & 0x1Fu) << 6) | (b[1] & 0x3Fu);
      else if (u.size() == 3) cp = ((b[0] & 0x0Fu) << 12) | ((b[1] & 0x3Fu) << 6) | (b[2] & 0x3Fu);
      table[i] = cp;
    }
    built = true;
  }
  return table[c];
}

constexpr int kMaxEm = 2048;

// Finds or builds the font for a request already scaled to device pixels. A positive height is the
// full cell (ascent plus descent), a negative one is the em size, and zero means a 16 pixel cell.
// The result is owned by the cache and stays valid only until the cache is next emptied, so
// callers fetch it afresh for each operation.
Realised* realise(const LOGFONT& lf, int deviceHeight) {
  bool bold = lf.lfWeight >= FW_SEMIBOLD, italic = lf.lfItalic != 0;
  std::string family = mapFace(lf.lfFaceName, lf.lfPitchAndFamily);
  // The key holds just what affects the glyphs, for example "Liberation Sans|-16|0|b-". Underline
  // and strikeout are missing on purpose: they are drawn by textOut, so fonts that differ only in
  // them share one entry. Anything new that changes the rasterised shape must be added here.
  std::string key = family + '|' + std::to_string(deviceHeight) + '|' + std::to_string(lf.lfWidth) + '|' +
                    (bold ? 'b' : '-') + (italic ? 'i' : '-');
  auto& c = cache();
  auto it = c.find(key);
  if (it != c.end()) return it->second.get();
  if (c.size() > 256) c.clear();  // a bound on realised fonts; DCs hold no pointers across calls
  std::string file;
  int index = 0;
  FT_Library lib = library();
  if (!lib || !findFile(family, bold, italic, file, index)) return nullptr;
  auto r = std::make_unique<Realised>();
  if (FT_New_Face(lib, file.c_str(), index, &r->face) != 0) {
    // The destructor closes any face that is not null, so the field is cleared when there is no
    // open face to close.
    r->face = nullptr;
    return nullptr;
  }
  FT_Face f = r->face;
  int upem = f->units_per_EM ? f->units_per_EM : 2048;
  // FreeType gives the descender as a negative number below the baseline; it is negated because
  // the code below wants a positive depth. These values serve when the font has no usable OS/2
  // table.
  long winA = f->ascender, winD = -f->descender, lineGap = 0;
  long avg = upem / 2;
  TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  TT_HoriHeader* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
  if (os2 && os2->version != 0xFFFF) {
    winA = os2->usWinAscent;
    winD = os2->usWinDescent;
    avg = os2->xAvgCharWidth;
  }
  // The cell built from the Windows ascent and descent may already contain part of the line gap,
  // and only the remainder counts as external leading. With a gap of 200, a Windows cell of 1200
  // and an hhea height of 1150, 200 - 50 = 150 units remain.
  if (hhea) lineGap = std::max<long>(0, hhea->Line_Gap - ((winA + winD) - (hhea->Ascender - hhea->Descender)));
  // Without any vertical extent the whole em counts as ascent, which also keeps the division below
  // from having a zero divisor.
  if (winA + winD <= 0) winA = upem, winD = 0;
  int h = deviceHeight == 0 ? 16 : std::abs(deviceHeight);
  // For a cell height the em is found by proportion. With 1000 units to the em, an ascent of 900
  // and a descent of 300, a height of 24 gives 24 * 1000 / 1200 = 20. The ascent is then 18, the
  // descent 6 and the internal leading 24 - 20 = 4.
  r->em = deviceHeight < 0 ? h : std::max(1, static_cast<int>(std::lround(double(h) * upem / (winA + winD))));
  int xem = r->em;
  // A requested average width stretches the font horizontally only. A width of 8 with an average
  // of 500 in 1000 units gives a horizontal em of 16, whatever the vertical one is. Zero keeps the
  // natural proportions.
  if (lf.lfWidth > 0 && avg > 0) xem = std::max(1, static_cast<int>(std::lround(double(lf.lfWidth) * upem / avg)));
  // Glyphs are rendered at most kMaxEm pixels: larger text would cost memory
  // and time out of all proportion to anything a page can show.
  r->em = std::min(r->em, kMaxEm);
  xem = std::min(xem, kMaxEm);
  FT_Set_Pixel_Sizes(f, static_cast<FT_UInt>(xem), static_cast<FT_UInt>(r->em));
  // The metrics are computed from the em after the limit was applied, so they agree with the
  // glyphs that are actually rendered.
  r->ascent = fromUnits(winA, r->em, upem);
  r->descent = fromUnits(winD, r->em, upem);
  r->internal = std::max(0, r->ascent + r->descent - r->em);
  r->external = fromUnits(lineGap, r->em, upem);
  r->aveWidth = std::max(1, fromUnits(avg, xem, upem));
  r->maxWidth = std::max(r->aveWidth, fromUnits(f->bbox.xMax - f->bbox.xMin, xem, upem));
  // Font units put the underline at a negative position, below the baseline. Negated, it is a
  // distance downwards, held to at least one pixel so the line does not sit on the baseline.
  r->underlinePos = std::max(1, fromUnits(-f->underline_position, r->em, upem));
  r->underlineSize = std::max(1, fromUnits(f->underline_thickness, r->em, upem));
  if (os2 && os2->version != 0xFFFF) {
    r->strikePos = std::max(1, fromUnits(os2->yStrikeoutPosition, r->em, upem));
    r->strikeSize = std::max(1, fromUnits(os2->yStrikeoutSize, r->em, upem));
  } else {
    r->strikePos = r->ascent / 3;
  }
  r->bold = bold;
  r->italic = italic;
  // A style is imitated only when it was asked for and the face that was opened does not have it;
  // otherwise a real bold face would be thickened twice.
  r->synthBold = bold && !(f->style_flags & FT_STYLE_FLAG_BOLD);
  r->synthItalic = italic && !(f->style_flags & FT_STYLE_FLAG_ITALIC);
  r->fixedPitch = FT_IS_FIXED_WIDTH(f);
  // The raw pointer is taken before ownership moves into the map. The object itself does not move,
  // so the pointer remains good.
  Realised* out = r.get();
  c[key] = std::move(r);
  return out;
}

// Returns the cached picture of a character, rendering it on first use. The reference points into
// the font, so it lives no longer than the font does.
const Glyph& glyph(Realised* r, uint8_t ch) {
  Glyph& g = r->glyphs[ch];
  if (g.loaded) return g;
  // Set before the work starts, so a character that fails is not tried again on every draw.
  g.loaded = true;
  FT_Face f = r->face;
  FT_UInt gi = FT_Get_Char_Index(f, unicodeOf(ch));
  if (FT_Load_Glyph(f, gi, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) return g;
  // Emboldening and slanting act on the outline and must come before rendering. They also come
  // before the advance is read, so the advance includes any change they make.
  if (r->synthBold) FT_GlyphSlot_Embolden(f->glyph);
  if (r->synthItalic) FT_GlyphSlot_Oblique(f->glyph);
  if (FT_Render_Glyph(f->glyph, FT_RENDER_MODE_MONO) != 0) return g;
  const FT_Bitmap& bm = f->glyph->bitmap;
  // The advance is in 64ths of a pixel and is rounded to the nearest whole one: 480 is 7.5 pixels,
  // and (480 + 32) >> 6 = 8.
  g.advance = static_cast<int>((f->glyph->advance.x + 32) >> 6);
  g.left = f->glyph->bitmap_left;
  g.top = f->glyph->bitmap_top;
  g.w = static_cast<int>(bm.width);
  g.h = static_cast<int>(bm.rows);
  g.bits.assign(static_cast<size_t>(g.w) * g.h, 0);
  // The bitmap lives in the face's single glyph slot and is overwritten by the next load, so it is
  // unpacked into our own bytes. Rows lie pitch bytes apart with the leftmost pixel in the highest
  // bit: column 10 is in byte 1, shifted right by 7 - 2 = 5.
  for (int y = 0; y < g.h; ++y) {
    const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
    for (int x = 0; x < g.w; ++x) g.bits[static_cast<size_t>(y) * g.w + x] = (row[x / 8] >> (7 - x % 8)) & 1;
  }
  return g;
}

Font* fontOf(DC* dc) { return static_cast<Font*>(dc->st.font.get()); }

// Converts the selected font's logical size to device pixels before looking it up. The size is
// scaled as a magnitude and the sign put back afterwards, because the sign tells realise whether
// it means a cell or an em height.
Realised* realiseFor(DC* dc) {
  Font* f = fontOf(dc);
  if (!f) return nullptr;
  int h = f->lf.lfHeight;
  int dh = scaleY(dc->st, std::abs(h));
  if (h < 0) dh = -dh;
  // A small font may scale down to nothing. It is held at one pixel, since a height of 0 would
  // make realise choose its default of 16.
  if (h != 0 && dh == 0) dh = h < 0 ? -1 : 1;
  LOGFONT lf = f->lf;
  lf.lfWidth = static_cast<int16_t>(scaleX(dc->st, std::abs(lf.lfWidth)));
  return realise(lf, dh);
}

// A negative count means the text ends at its terminating zero; a null pointer then counts as
// empty.
int lenOf(LPCSTR s, int n) { return n < 0 ? (s ? static_cast<int>(std::strlen(s)) : 0) : n; }

// Converts a length, not a position: origins play no part, and the magnitudes keep widths positive
// when an axis is flipped. With a window extent of 1000 over a viewport extent of 500, 30 pixels
// become 60 units. A zero viewport extent falls back to one to one instead of dividing by it.
int toLogicalX(const DcState& s, int dev) {
  if (s.mapMode == MM_TEXT || s.vex == 0) return dev;
  return static_cast<int>(std::lround(double(dev) * std::abs(s.wex) / std::abs(s.vex)));
}
int toLogicalY(const DcState& s, int dev) {
  if (s.mapMode == MM_TEXT || s.vey == 0) return dev;
  return static_cast<int>(std::lround(double(dev) * std::abs(s.wey) / std::abs(s.vey)));
}

// Device advances of a run of text.
std::vector<int> advances(DC* dc, Realised* r, LPCSTR s, int n, const int16_t* dx) {
  std::vector<int> adv(static_cast<size_t>(n));
  int extra = scaleX(dc->st, dc->st.charExtra);
  for (int i = 0; i < n; ++i) {
    if (dx) adv[i] = scaleX(dc->st, dx[i]);
    else adv[i] = glyph(r, static_cast<uint8_t>(s[i])).advance + extra;
  }
  return adv;
}

// Paints each glyph as horizontal runs of set pixels. A row of 0 1 1 0 1 gives the runs 1 to 3 and
// 4 to 5, with the end excluded.
void drawGlyphs(Target& t, Realised* r, LPCSTR s, int n, const std::vector<int>& adv, int x, int baseline,
                uint32_t color) {
  Paint p = colorPaint(color);
  for (int i = 0; i < n; ++i) {
    const Glyph& g = glyph(r, static_cast<uint8_t>(s[i]));
    int gx = x + g.left, gy = baseline - g.top;
    // Only the part of the glyph that lies on the surface is walked.
    const int y0 = std::max(0, -gy), y1 = std::min(g.h, t.surf->height - gy);
    const int x0 = std::max(0, -gx), x1 = std::min(g.w, t.surf->width - gx);
    for (int y = y0; y < y1; ++y) {
      const uint8_t* row = &g.bits[static_cast<size_t>(y) * g.w];
      int xx = x0;
      while (xx < x1) {
        while (xx < x1 && !row[xx]) ++xx;
        int start = xx;
        while (xx < x1 && row[xx]) ++xx;
        if (xx > start) paintSpan(t, gy + y, gx + start, gx + xx, p, R2_COPYPEN);
      }
    }
    // The pen moves on even when the glyph lay wholly outside the surface, so later characters
    // keep their places.
    x += adv[i];
  }
}

}  // namespace

// Closes every face and drops its glyphs. Pointers obtained from realise are dead afterwards; the
// next text call builds what it needs again.
void releaseFontCache() { cache().clear(); }

// Draws a run of text at a logical point; used by TextOut, ExtTextOut and DrawText.
BOOL textOut(HDC h, int x, int y, UINT options, const RECT* rect, LPCSTR s, int n, const int16_t* dx) {
  DC* dc = dcOf(h);
  // Null text is accepted with a count of 0, because such a call may still be meant to fill a
  // rectangle.
  if (!dc || (n > 0 && !s) || n < 0) return FALSE;
  // A metafile stores the call in logical coordinates, so neither a surface nor a realised font is
  // needed here.
  if (isMeta(dc)) {
    std::vector<uint16_t> w;
    // The rectangle is stored when the options use it (and only then).
    if (!rect) options &= ~UINT(ETO_OPAQUE | ETO_CLIPPED);
    if (!(options & (ETO_OPAQUE | ETO_CLIPPED))) rect = nullptr;
    // The short record has no room for options, a rectangle or spacing, so any of these calls for
    // the extended one. The two also differ in order: the extended record starts with y and x, the
    // short one ends with them.
    if (options || rect || dx) {
      w = {static_cast<uint16_t>(y), static_cast<uint16_t>(x), static_cast<uint16_t>(n), static_cast<uint16_t>(options)};
      if (rect) for (int v : {rect->left, rect->top, rect->right, rect->bottom}) w.push_back(static_cast<uint16_t>(v));
    } else {
      w = {static_cast<uint16_t>(n)};
    }
    // Characters are packed two to a word with the first in the low byte, and an odd last one is
    // padded with zero: "ABC" becomes 0x4241, 0x0043.
    for (int i = 0; i < n; i += 2)
      w.push_back(static_cast<uint16_t>(static_cast<uint8_t>(s[i]) | (i + 1 < n ? static_cast<uint8_t>(s[i + 1]) << 8 : 0)));
    if (options || rect || dx) {
      if (dx) for (int i = 0; i < n; ++i) w.push_back(static_cast<uint16_t>(dx[i]));
      metaRecordWords(dc, META_EXTTEXTOUT, w);
    } else {
      w.push_back(static_cast<uint16_t>(y));
      w.push_back(static_cast<uint16_t>(x));
      metaRecordWords(dc, META_TEXTOUT, w);
    }
    return TRUE;
  }
  Target t;
  // With no surface to draw on, the call counts as done, except on an information context, where
  // drawing is refused.
  if (!target(dc, t)) return dc->dcKind == DcKind::Info ? FALSE : TRUE;
  Realised* r = realiseFor(dc);
  if (!r) return FALSE;
  bool updateCp = dc->st.textAlign & TA_UPDATECP;
  if (updateCp) {
    x = dc->st.curX;
    y = dc->st.curY;
  }
  std::vector<int> adv = advances(dc, r, s, n, dx);
  int width = 0;
  for (int a : adv) width += a;
  int px = x, py = y;
  lpToDp(dc->st, px, py);
  px += t.ox;
  py += t.oy;
  UINT align = dc->st.textAlign;
  // The centre flag contains the bit of the right flag, so it has to be compared as a whole and
  // tested first; otherwise centred text would be taken for right-aligned. The baseline and bottom
  // flags below overlap in the same way.
  if ((align & TA_CENTER) == TA_CENTER) px -= width / 2;
  else if (align & TA_RIGHT) px -= width;
  int baseline = py + r->ascent;
  if ((align & TA_BASELINE) == TA_BASELINE) baseline = py;
  else if (align & TA_BOTTOM) baseline = py - r->descent;
  if (updateCp) {
    // The current position is kept in logical units, so the device width is converted back.
    // Left-aligned text moves it right, right-aligned text moves it left, and centred text leaves
    // it alone.
    int lw = toLogicalX(dc->st, width);
    if ((align & TA_CENTER) == TA_CENTER) {
    } else if (align & TA_RIGHT) {
      dc->st.curX -= lw;
    } else {
      dc->st.curX += lw;
    }
  }
  uint32_t bk = deviceColor(dc, t.mono, dc->st.bkColor);
  Rgn rr;
  if (rect) {
    int l = rect->left, tp = rect->top, rt = rect->right, b = rect->bottom;
    lpToDp(dc->st, l, tp);
    lpToDp(dc->st, rt, b);
    rr = Rgn::rect(l + t.ox, tp + t.oy, rt + t.ox, b + t.oy);
    // The fill comes before the clip is narrowed and before the return for empty text, so a call
    // with no characters can be used just to paint a rectangle.
    if (options & ETO_OPAQUE) paintRgn(t, rr, colorPaint(bk), R2_COPYPEN);
    if (options & ETO_CLIPPED) t.clip = Rgn::combine(t.clip, rr, RGN_AND);
  }
  if (n == 0) return TRUE;
  // In opaque mode the character cell is filled behind the text, unless the opaque rectangle has
  // already provided the background. Both fills must come before the glyphs, or they would cover
  // them.
  if (dc->st.bkMode == OPAQUE && !(rect && (options & ETO_OPAQUE)))
    paintRgn(t, Rgn::rect(px, baseline - r->ascent, px + width, baseline + r->descent), colorPaint(bk), R2_COPYPEN);
  uint32_t fg = deviceColor(dc, t.mono, dc->st.textColor);
  drawGlyphs(t, r, s, n, adv, px, baseline, fg);
  Font* f = fontOf(dc);
  // Underline and strikeout are bars over the whole run, spacing included. They depend on the
  // selected font object and not on the realised font, which may be shared with plain text.
  if (f->lf.lfUnderline)
    paintRgn(t, Rgn::rect(px, baseline + r->underlinePos, px + width, baseline + r->underlinePos + r->underlineSize),
             colorPaint(fg), R2_COPYPEN);
  if (f->lf.lfStrikeOut)
    paintRgn(t, Rgn::rect(px, baseline - r->strikePos, px + width, baseline - r->strikePos + r->strikeSize),
             colorPaint(fg), R2_COPYPEN);
  return TRUE;
}

// Logical width of a run (no kerning; each character's advance plus the extra spacing).
int textWidth(DC* dc, LPCSTR s, int n) {
  Realised* r = realiseFor(dc);
  if (!r || n <= 0) return 0;
  // Device advances are added up first and converted once, so rounding errors do not build up with
  // each character.
  int w = 0;
  for (int a : advances(dc, r, s, n, nullptr)) w += a;
  return toLogicalX(dc->st, w);
}

}  // namespace ql::platform::gdi::detail

using namespace ql::platform::gdi;
using namespace ql::platform::gdi::detail;

namespace {
// Reports a realised font in the DC's logical units. Only the mapping state of the DC is read,
// which lets enumFaces pass a temporary one.
void fillMetrics(DC* dc, Realised* r, const LOGFONT& lf, TEXTMETRIC* tm) {
  const DcState& s = dc->st;
  std::memset(tm, 0, sizeof *tm);
  tm->tmHeight = static_cast<int16_t>(toLogicalY(s, r->ascent + r->descent));
  tm->tmAscent = static_cast<int16_t>(toLogicalY(s, r->ascent));
  tm->tmDescent = static_cast<int16_t>(toLogicalY(s, r->descent));
  tm->tmInternalLeading = static_cast<int16_t>(toLogicalY(s, r->internal));
  tm->tmExternalLeading = static_cast<int16_t>(toLogicalY(s, r->external));
  tm->tmAveCharWidth = static_cast<int16_t>(toLogicalX(s, r->aveWidth));
  tm->tmMaxCharWidth = static_cast<int16_t>(toLogicalX(s, r->maxWidth));
  // The reported weight is one of two values, since realise only distinguishes bold from regular:
  // a request for 900 comes back as 700.
  tm->tmWeight = static_cast<int16_t>(r->bold ? FW_BOLD : FW_NORMAL);
  tm->tmItalic = r->italic ? 1 : 0;
  tm->tmUnderlined = lf.lfUnderline ? 1 : 0;
  tm->tmStruckOut = lf.lfStrikeOut ? 1 : 0;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFF;
  tm->tmDefaultChar = 0x80;
  tm->tmBreakChar = 0x20;
  std::string fam = mapFace(lf.lfFaceName, lf.lfPitchAndFamily);
  int family = fam == "Liberation Serif" ? FF_ROMAN : (r->fixedPitch ? FF_MODERN : FF_SWISS);
  // Despite its name, TMPF_FIXED_PITCH is set for fonts of variable pitch, hence the inverted
  // test.
  tm->tmPitchAndFamily = static_cast<BYTE>(family | (r->fixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE);
  tm->tmCharSet = ANSI_CHARSET;
  tm->tmOverhang = 0;
  tm->tmDigitizedAspectX = static_cast<int16_t>(logPixels());
  tm->tmDigitizedAspectY = static_cast<int16_t>(logPixels());
}

// The trueType flag says how a face is presented to callers: whether all its styles are listed
// when it is named, and which font type the callback receives. The face that stands for it is
// scalable either way.
struct FaceInfo { const char* name; BYTE pitchFamily; bool trueType; };
const FaceInfo kFaces[] = {
    {"Arial", VARIABLE_PITCH | FF_SWISS, true},
    {"Courier New", FIXED_PITCH | FF_MODERN, true},
    {"Times New Roman", VARIABLE_PITCH | FF_ROMAN, true},
    {"MS Sans Serif", VARIABLE_PITCH | FF_SWISS, false},
    {"System", VARIABLE_PITCH | FF_SWISS, false},
};

// Calls the callback for each listed face that matches and can be realised, and stops as soon as
// it returns 0. The handle is only checked for validity; sizes are reported for a 16 pixel cell.
// If nothing is reported the result is 1.
int enumFaces(HDC h, LPCSTR face, FONTENUMPROC proc, LPARAM data, bool families) {
  DC* dc = dcOf(h);
  if (!dc || !proc) return 0;
  int last = 1;
  for (const auto& fi : kFaces) {
    if (face && *face && !ql::platform::cp1252::equalNoCase(face, fi.name)) continue;
    // Without a face name: one entry a face. With one: each style of a scalable face.
    int styles = (face && *face && fi.trueType) ? 4 : 1;
    // The counter doubles as style bits, bit 0 for bold and bit 1 for italic: 0 is regular, 1
    // bold, 2 italic and 3 bold italic.
    for (int st = 0; st < styles; ++st) {
      LOGFONT lf{};
      lf.lfHeight = 16;
      lf.lfWeight = static_cast<int16_t>((st & 1) ? FW_BOLD : FW_NORMAL);
      lf.lfItalic = (st & 2) ? 1 : 0;
      lf.lfCharSet = ANSI_CHARSET;
      lf.lfOutPrecision = fi.trueType ? OUT_TT_PRECIS : OUT_DEFAULT_PRECIS;
      lf.lfPitchAndFamily = fi.pitchFamily;
      std::strncpy(lf.lfFaceName, fi.name, LF_FACESIZE - 1);
      Realised* r = realise(lf, 16);
      if (!r) continue;
      TEXTMETRIC tm;
      // A temporary DC in MM_TEXT makes the metrics come out in device pixels, whatever mapping
      // the caller's DC has.
      DC tmp;
      tmp.st.mapMode = MM_TEXT;
      fillMetrics(&tmp, r, lf, &tm);
      if (!fi.trueType) tm.tmPitchAndFamily = static_cast<BYTE>(tm.tmPitchAndFamily & ~(TMPF_VECTOR | TMPF_TRUETYPE));
      // The realised font is not touched after this call, because the callback may use fonts
      // itself and cause the cache to be emptied.
      last = proc(&lf, &tm, fi.trueType ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE, data);
      if (last == 0) return 0;
    }
    (void)families;
  }
  return last;
}
}  // namespace

extern "C" {

// Stores the request only; no font file is looked for until text is drawn or measured, so an
// unknown face does not fail here.
HFONT CreateFontIndirect(const LOGFONT* lf) {
  if (!lf) return 0;
  auto f = std::make_shared<Font>();
  f->lf = *lf;
  // The caller's name may fill the whole array without a terminator, and later code reads it as a
  // C string.
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return addObject(f);
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                 BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                 BYTE pitchAndFamily, LPCSTR face) {
  LOGFONT lf{};
  lf.lfHeight = static_cast<int16_t>(height);
  lf.lfWidth = static_cast<int16_t>(width);
  lf.lfEscapement = static_cast<int16_t>(escapement);
  lf.lfOrientation = static_cast<int16_t>(orientation);
  lf.lfWeight = static_cast<int16_t>(weight);
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strikeOut;
  lf.lfCharSet = charSet;
  lf.lfOutPrecision = outPrecision;
  lf.lfClipPrecision = clipPrecision;
  lf.lfQuality = quality;
  lf.lfPitchAndFamily = pitchAndFamily;
  // The structure starts zeroed and one byte is left over, so a long name is cut but still
  // terminated. Without a name, mapFace chooses by pitch and family.
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

BOOL TextOut(HDC h, int x, int y, LPCSTR s, int n) { return textOut(h, x, y, 0, nullptr, s, n, nullptr); }

BOOL ExtTextOut(HDC h, int x, int y, UINT options, const RECT* rect, LPCSTR s, UINT n, const int16_t* dx) {
  // The count is unsigned, so it is bounded before the cast; a huge value would otherwise turn
  // negative.
  if (n > 0x7FFF) return FALSE;
  return textOut(h, x, y, options, rect, s, static_cast<int>(n), dx);
}

BOOL GetTextMetrics(HDC h, TEXTMETRIC* tm) {
  DC* dc = dcOf(h);
  if (!dc || !tm || !fontOf(dc)) return FALSE;
  Realised* r = realiseFor(dc);
  if (!r) return FALSE;
  fillMetrics(dc, r, fontOf(dc)->lf, tm);
  return TRUE;
}

// Packs the width into the low word and the height into the high word, each cut to 16 bits. The
// height is that of the font and does not depend on the text.
DWORD GetTextExtent(HDC h, LPCSTR s, int n) {
  DC* dc = dcOf(h);
  if (!dc) return 0;
  n = lenOf(s, n);
  Realised* r = realiseFor(dc);
  if (!r) return 0;
  int w = textWidth(dc, s, n);
  int hh = toLogicalY(dc->st, r->ascent + r->descent);
  return MAKELONG(static_cast<WORD>(w), static_cast<WORD>(hh));
}

BOOL GetTextExtentPoint(HDC h, LPCSTR s, int n, SIZE* size) {
  if (!dcOf(h) || !size) return FALSE;
  DWORD e = GetTextExtent(h, s, n);
  *size = SIZE{static_cast<int16_t>(LOWORD(e)), static_cast<int16_t>(HIWORD(e))};
  return TRUE;
}

// The array needs last - first + 1 entries: 65 to 67 fills three. The widths are the glyphs' own
// advances, without the extra character spacing.
BOOL GetCharWidth(HDC h, UINT first, UINT last, int16_t* widths) {
  DC* dc = dcOf(h);
  if (!dc || !widths || first > last || last > 255) return FALSE;
  Realised* r = realiseFor(dc);
  if (!r) return FALSE;
  for (UINT c = first; c <= last; ++c)
    widths[c - first] = static_cast<int16_t>(toLogicalX(dc->st, glyph(r, static_cast<uint8_t>(c)).advance));
  return TRUE;
}

// The face name as the system knows it (not the Linux face that stands for it).
int GetTextFace(HDC h, int size, LPSTR out) {
  DC* dc = dcOf(h);
  if (!dc || !out || size <= 0 || !fontOf(dc)) return 0;
  const char* name = fontOf(dc)->lf.lfFaceName[0] ? fontOf(dc)->lf.lfFaceName : "System";
  // Room is kept for the terminator, which the returned length does not count; a longer name is
  // cut.
  int n = std::min<int>(size - 1, static_cast<int>(std::strlen(name)));
  std::memcpy(out, name, static_cast<size_t>(n));
  out[n] = 0;
  return n;
}

// Measures the pieces between tabs and moves to the next stop after each. A single stop value is a
// spacing that repeats; several are positions searched in order. Past the last position, or with
// none given, stops fall at every eight average character widths.
DWORD GetTabbedTextExtent(HDC h, LPCSTR s, int n, int tabs, const int16_t* stops) {
  DC* dc = dcOf(h);
  if (!dc) return 0;
  n = lenOf(s, n);
  TEXTMETRIC tm;
  if (!GetTextMetrics(h, &tm)) return 0;
  int x = 0, start = 0;
  int def = tabs == 1 && stops ? stops[0] : 8 * tm.tmAveCharWidth;
  // The loop runs one step past the text so the last piece is handled like the others; the end is
  // tested first, so s[n] is not read.
  for (int i = 0; i <= n; ++i) {
    if (i == n || s[i] == '\t') {
      x += textWidth(dc, s + start, i - start);
      if (i < n) {
        int next = -1;
        if (tabs > 1 && stops)
          for (int k = 0; k < tabs; ++k)
            if (stops[k] > x) { next = stops[k]; break; }
        // A tab always moves forward when the spacing is positive: with 64, a position of 70 goes
        // to 128, and so does one of exactly 64.
        if (next < 0) next = def > 0 ? (x / def + 1) * def : x;
        x = next;
      }
      start = i + 1;
    }
  }
  return MAKELONG(static_cast<WORD>(x), static_cast<WORD>(tm.tmHeight));
}

// Draws by the same tab rules as GetTabbedTextExtent, except that stops are measured from the
// origin and not from x, so pieces of a line drawn separately can share columns. The returned
// width is counted from x.
LONG TabbedTextOut(HDC h, int x, int y, LPCSTR s, int n, int tabs, const int16_t* stops, int origin) {
  DC* dc = dcOf(h);
  if (!dc) return 0;
  n = lenOf(s, n);
  TEXTMETRIC tm;
  if (!GetTextMetrics(h, &tm)) return 0;
  int def = tabs == 1 && stops ? stops[0] : 8 * tm.tmAveCharWidth;
  int cx = x, start = 0;
  for (int i = 0; i <= n; ++i) {
    if (i == n || s[i] == '\t') {
      textOut(h, cx, y, 0, nullptr, s + start, i - start, nullptr);
      cx += textWidth(dc, s + start, i - start);
      if (i < n) {
        // With an origin of 10, a position of 50 and a spacing of 64, the relative position 40
        // moves to 64 and the next piece starts at 74.
        int rel = cx - origin, next = -1;
        if (tabs > 1 && stops)
          for (int k = 0; k < tabs; ++k)
            if (stops[k] > rel) { next = stops[k]; break; }
        if (next < 0) next = def > 0 ? (rel / def + 1) * def : rel;
        cx = origin + next;
      }
      start = i + 1;
    }
  }
  return MAKELONG(static_cast<WORD>(cx - x), static_cast<WORD>(tm.tmHeight));
}

// First splits the text into finished lines, then either measures them or draws them one by one
// through textOut.
int DrawText(HDC h, LPCSTR text, int count, RECT* rc, UINT fmt) {
  DC* dc = dcOf(h);
  if (!dc || !rc || (!text && count != 0)) return 0;
  int n = lenOf(text, count);
  TEXTMETRIC tm;
  if (!GetTextMetrics(h, &tm)) return 0;
  int lineH = tm.tmHeight + ((fmt & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  int tabW = 8 * tm.tmAveCharWidth;
  bool prefix = !(fmt & DT_NOPREFIX);
  // Lines of (visible text, index of the underlined character or -1).
  struct Line { std::string s; int mark = -1; };
  std::vector<Line> lines;
  // Turns raw text into what is shown, and notes where the underline goes. "&File" gives "File"
  // with mark 0, "A&&B" gives "A&B" with no mark, and a lone ampersand at the end is dropped. With
  // several prefixes the last one wins.
  auto strip = [&](const std::string& raw) {
    Line l;
    for (size_t i = 0; i < raw.size(); ++i) {
      char c = raw[i];
      if (prefix && c == '&' && i + 1 < raw.size()) {
        ++i;
        if (raw[i] != '&') l.mark = static_cast<int>(l.s.size());
        c = raw[i];
      } else if (prefix && c == '&') {
        continue;
      }
      if (c == '\t' && (fmt & DT_EXPANDTABS)) {
        int w = textWidth(dc, l.s.data(), static_cast<int>(l.s.size()));
        // At least 1, so the padding loop ends even if a space has no width. Padding overshoots to
        // whole spaces: from 20 to a stop at 64 with spaces of 5 takes 9 of them and ends at 65.
        int spaceW = std::max(1, textWidth(dc, " ", 1));
        int target = tabW > 0 ? (w / tabW + 1) * tabW : w;
        while (w < target) { l.s += ' '; w += spaceW; }
        continue;
      }
      l.s += c;
    }
    return l;
  };
  int width = rc->right - rc->left;
  std::string cur;
  // Width is measured on the stripped form, so prefix ampersands take no room and expanded tabs
  // take theirs.
  auto widthOf = [&](const std::string& raw) {
    Line l = strip(raw);
    return textWidth(dc, l.s.data(), static_cast<int>(l.s.size()));
  };
  for (int i = 0; i <= n; ++i) {
    // A newline is supplied after the last character, so the final line is flushed by the same
    // code as the others.
    char c = i < n ? text[i] : '\n';
    if (!(fmt & DT_SINGLELINE) && (c == '\r' || c == '\n')) {
      // A carriage return followed by a line feed is one break, not two.
      if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
      lines.push_back(strip(cur));
      cur.clear();
      continue;
    }
    // In single-line mode breaks inside the text become spaces, and only the supplied final one
    // ends the line.
    if ((fmt & DT_SINGLELINE) && (c == '\r' || c == '\n')) {
      if (i == n) lines.push_back(strip(cur));
      else cur += ' ';
      continue;
    }
    cur += c;
    // Checked after each added character. Once the line is too wide it is cut at its last space,
    // which is dropped, and the rest starts the next line: "one two t" gives "one two" and carries
    // on with "t".
    if ((fmt & DT_WORDBREAK) && !(fmt & DT_SINGLELINE) && widthOf(cur) > width) {
      size_t brk = cur.find_last_of(' ');
      if (brk != std::string::npos && brk > 0) {
        lines.push_back(strip(cur.substr(0, brk)));
        cur = cur.substr(brk + 1);
      } else if (cur.size() > 1 && brk == std::string::npos) {
        // A word wider than the rectangle stays whole on its own line.
      }
    }
  }
  int total = static_cast<int>(lines.size()) * lineH;
  // Nothing is drawn in this mode. The left and top edges stay, and the right and bottom edges are
  // moved to fit the widest line and the total height.
  if (fmt & DT_CALCRECT) {
    int maxW = 0;
    for (const auto& l : lines) maxW = std::max(maxW, textWidth(dc, l.s.data(), static_cast<int>(l.s.size())));
    rc->right = static_cast<int16_t>(rc->left + maxW);
    rc->bottom = static_cast<int16_t>(rc->top + total);
    return total;
  }
  int y = rc->top;
  if (fmt & DT_SINGLELINE) {
    // Vertical placement applies to a single line only: a rectangle 40 high with a line of 16
    // starts it 12 below the top.
    if (fmt & DT_VCENTER) y = rc->top + (rc->bottom - rc->top - lineH) / 2;
    else if (fmt & DT_BOTTOM) y = rc->bottom - lineH;
  }
  // The positions below are top left corners, so the caller's alignment is set aside. This also
  // turns off use of the current position, which would make textOut ignore x and y. The old
  // setting is put back at the end.
  UINT oldAlign = SetTextAlign(h, TA_LEFT | TA_TOP);
  for (const auto& l : lines) {
    int w = textWidth(dc, l.s.data(), static_cast<int>(l.s.size()));
    int x = rc->left;
    if (fmt & DT_CENTER) x = rc->left + (width - w) / 2;
    else if (fmt & DT_RIGHT) x = rc->right - w;
    UINT opts = (fmt & DT_NOCLIP) ? 0 : ETO_CLIPPED;
    textOut(h, x, y, opts, (fmt & DT_NOCLIP) ? nullptr : rc, l.s.data(), static_cast<int>(l.s.size()), nullptr);
    if (l.mark >= 0) {
      // The mark is an index into the stripped text, so the width of what precedes it gives the
      // start of the underline and the width of that one character its length.
      int ux = x + textWidth(dc, l.s.data(), l.mark);
      int uw = textWidth(dc, l.s.data() + l.mark, 1);
      int uy = y + tm.tmAscent + 1;
      HPEN pen = CreatePen(PS_SOLID, 1, GetTextColor(h));
      HGDIOBJ old = SelectObject(h, pen);
      MoveTo(h, ux, uy);
      LineTo(h, ux + uw, uy);
      // The pen must be deselected before it is deleted, and the caller gets its own pen back.
      SelectObject(h, old);
      DeleteObject(pen);
    }
    y += lineH;
  }
  SetTextAlign(h, oldAlign);
  return total;
}

int EnumFonts(HDC h, LPCSTR face, FONTENUMPROC proc, LPARAM data) { return enumFaces(h, face, proc, data, false); }
int EnumFontFamilies(HDC h, LPCSTR family, FONTENUMPROC proc, LPARAM data) {
  return enumFaces(h, family, proc, data, true);
}

}  // extern "C"
