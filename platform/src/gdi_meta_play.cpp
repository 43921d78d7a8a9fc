// Metafile playback: the checks every metafile passes before it draws, and
// the player of each record.
//
// A metafile is refused when its header is wrong, a record runs past the end
// or is shorter than its function needs, counts inside a record (points,
// characters, scans, colours, DIB pixels) exceed the record, an object index
// names no object, the object table overflows, or RestoreDC would reach
// below the states the metafile saved. Records of unknown functions are skipped.
#include <algorithm>
#include <cstring>

#include "gdi_internal.h"

namespace ql::platform::gdi::detail {

namespace {

// One record: p points at rdSize, `words` counts the whole record.
struct Rec {
  const uint8_t* p = nullptr;
  size_t words = 0;
  WORD fn = 0;
  // Needs words to be at least 3, or the subtraction wraps to a huge count. walk and
  // PlayMetaFileRecord both test this before they build a Rec.
  size_t params() const { return words - 3; }
  // Parameter word i, counted from 0 after the 4-byte size and the 2-byte function. Nothing here
  // checks i against params(), so wellFormed must have accepted the record before play reads
  // through these accessors.
  uint16_t w(size_t i) const { return ql::load16(p + 6 + 2 * i); }
  int s(size_t i) const { return static_cast<int16_t>(w(i)); }
  // Low word first: parameter words 0x5678, 0x1234 give 0x12345678.
  DWORD dw(size_t i) const { return DWORD(w(i)) | (DWORD(w(i + 1)) << 16); }
  const uint8_t* at(size_t i) const { return p + 6 + 2 * i; }
  // Bytes left in the record from parameter word i on. An i past the end gives 0 instead of
  // wrapping, so the bitmap readers see an empty buffer and refuse it.
  size_t bytesFrom(size_t i) const { return i <= params() ? (params() - i) * 2 : 0; }
};

// Object creation records: those whose function's low byte is F7 to FF,
// and the DIB pattern brush.
bool creates(WORD fn) { return (fn & 0xFF) >= 0xF7 || fn == META_DIBCREATEPATTERNBRUSH; }

// Layout of a packed DIB, read from its bytes.
struct DibLayout {
  size_t info = 0;       // header and colour table
  size_t image = 0;      // all pixel bytes
  size_t stride = 0;     // bytes a row (uncompressed)
  int w = 0, h = 0, bpp = 0;
  uint32_t compression = 0;
  size_t colours = 0;
};

// Fills d from the header and checks that the header and colour table fit in n. Whether the pixels
// fit is left to the caller: dibWhole demands the whole picture, while META_SETDIBTODEV may carry
// only some of its rows.
bool dibLayout(const uint8_t* p, size_t n, UINT usage, DibLayout& d) {
  if (n < 40) return false;
  uint32_t size = ql::load32(p);
  if (size < 40 || size > 1024 || size > n) return false;
  int32_t w = static_cast<int32_t>(ql::load32(p + 4)), h = static_cast<int32_t>(ql::load32(p + 8));
  uint16_t planes = ql::load16(p + 12), bpp = ql::load16(p + 14);
  uint32_t comp = ql::load32(p + 16), sizeImage = ql::load32(p + 20), used = ql::load32(p + 32);
  // Both dimensions stay within 15 bits, which keeps the stride and image products small and lets
  // a negative height (rows stored top first) be negated without overflow.
  if (w <= 0 || w > 0x7FFF || h == 0 || h > 0x7FFF || h < -0x7FFF || planes != 1) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return false;
  // RLE8 goes only with 8 bits a pixel and RLE4 only with 4; a compressed picture with a negative
  // height is refused.
  if (comp > BI_RLE4 || (comp == BI_RLE8 && bpp != 8) || (comp == BI_RLE4 && bpp != 4) || (comp && h < 0)) return false;
  if (bpp <= 8 && used > (1u << bpp)) return false;
  if (used > 0x10000) return false;
  d.w = w;
  d.h = h < 0 ? -h : h;
  d.bpp = bpp;
  d.compression = comp;
  // A count of 0 means the full table up to 8 bits a pixel, so 4 bits gives 16 entries. At 24 bits
  // it means no table at all.
  d.colours = bpp <= 8 ? (used ? used : (1u << bpp)) : used;
  // Palette indices take 2 bytes an entry, colours take 4. A 40-byte header with 16 entries gives
  // 40 + 64 = 104 bytes, or 40 + 32 = 72 with DIB_PAL_COLORS.
  d.info = size + d.colours * (usage == DIB_PAL_COLORS ? 2 : 4);
  // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8 units, so
  // 32 bytes.
  d.stride = ((size_t(w) * bpp + 31) / 32) * 4;
  // The length of compressed pixels can't be worked out from the dimensions, so the header's own
  // figure is used; if that is 0 the DIB is refused below.
  d.image = comp == BI_RGB ? d.stride * size_t(d.h) : sizeImage;
  return d.info <= n && d.image > 0;
}

// A packed DIB that must hold its whole picture within n bytes.
bool dibWhole(const uint8_t* p, size_t n, UINT usage, DibLayout& d) {
  // dibLayout has to succeed first: it guarantees d.info <= n, without which the subtraction would
  // wrap.
  return dibLayout(p, n, usage, d) && d.image <= n - d.info;
}

// A 16-bit device bitmap as stored in a blit record: type, width, height,
// bytes a row, planes and bits a pixel (one byte each), then the rows.
struct Bitmap16 {
  int w = 0, h = 0, planes = 0, bpp = 0;
  const uint8_t* bits = nullptr;
};
// Reads the 10-byte header, ignoring its type word, and points b.bits into the record itself, so b
// is good only while the record's bytes are. On failure b is left as it was.
bool bitmap16(const uint8_t* p, size_t n, Bitmap16& b) {
  if (n < 10) return false;
  int w = static_cast<int16_t>(ql::load16(p + 2)), h = static_cast<int16_t>(ql::load16(p + 4));
  int wb = static_cast<int16_t>(ql::load16(p + 6));
  int planes = p[8], bpp = p[9];
  if (w <= 0 || h <= 0 || planes < 1 || planes > 4 || (planes > 1 && bpp != 1)) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  // Rows are padded to 2 bytes here, not 4 as in a DIB. 17 pixels at 1 bit give (17 + 15) / 16 = 2
  // words, so the record must state 4 bytes a row.
  if (wb != ((w * bpp + 15) / 16) * 2) return false;
  if (size_t(wb) * size_t(h) * size_t(planes) > n - 10) return false;
  b = Bitmap16{w, h, planes, bpp, p + 10};
  return true;
}

// Checks a region record and makes its bands.
bool regionBands(const Rec& r, std::vector<Band>* out) {
  // Eleven fixed words come before the first scan; word 5 is the number of scans.
  if (r.params() < 11) return false;
  size_t scans = r.w(5), i = 11;
  // Lower than any 16-bit coordinate, so the first scan passes the order test whatever its top is.
  int lastBottom = -0x10000;
  for (size_t k = 0; k < scans; ++k) {
    if (i + 3 > r.params()) return false;
    size_t cnt = r.w(i);
    int top = r.s(i + 1), bottom = r.s(i + 2);
    // The x values come in pairs, so their count must be even, and the count is repeated after
    // them. The words 2, 10, 20, 5, 50, 2 are one scan: rows 10 to 20, x from 5 to 50.
    if (cnt % 2 || i + 3 + cnt + 1 > r.params() || r.w(i + 3 + cnt) != cnt) return false;
    // Scans must have some height and run downwards without overlap. One may start just where the
    // last ended.
    if (top >= bottom || top < lastBottom) return false;
    Band band{top, bottom, {}};
    int last = -0x10000;
    for (size_t j = 0; j < cnt; j += 2) {
      int x0 = r.s(i + 3 + j), x1 = r.s(i + 4 + j);
      if (x0 >= x1 || x0 < last) return false;
      last = x1;
      band.xs.push_back(x0);
      band.xs.push_back(x1);
    }
    // wellFormed passes a null out because it wants only the verdict; play passes a vector. A scan
    // without spans adds no band but still moves lastBottom.
    if (out && cnt) out->push_back(std::move(band));
    lastBottom = bottom;
    // The count, top, bottom and repeated count make 4 words besides the x values; the sample scan
    // above takes 6.
    i += 4 + cnt;
  }
  return true;
}

// Whether a record is whole for its function: every count it carries fits.
bool wellFormed(const Rec& r) {
  // The lengths asked for below are minimums, so longer records pass. Each must cover the highest
  // parameter index that play or slotsUsed reads for that function; raise it here when a case
  // there reads further.
  size_t n = r.params();
  switch (r.fn) {
    case META_SAVEDC:
    case META_REALIZEPALETTE: return true;
    case META_SETBKMODE:
    case META_SETMAPMODE:
    case META_SETROP2:
    case META_SETRELABS:
    case META_SETPOLYFILLMODE:
    case META_SETSTRETCHBLTMODE:
    case META_SETTEXTCHAREXTRA:
    case META_SETTEXTALIGN:
    case META_RESTOREDC:
    case META_INVERTREGION:
    case META_PAINTREGION:
    case META_SELECTCLIPREGION:
    case META_SELECTOBJECT:
    case META_SELECTPALETTE:
    case META_DELETEOBJECT:
    case META_RESIZEPALETTE: return n >= 1;
    case META_SETBKCOLOR:
    case META_SETTEXTCOLOR:
    case META_SETTEXTJUSTIFICATION:
    case META_SETWINDOWORG:
    case META_SETWINDOWEXT:
    case META_SETVIEWPORTORG:
    case META_SETVIEWPORTEXT:
    case META_OFFSETWINDOWORG:
    case META_OFFSETVIEWPORTORG:
    case META_LINETO:
    case META_MOVETO:
    case META_OFFSETCLIPRGN:
    case META_FILLREGION:
    case META_SETMAPPERFLAGS: return n >= 2;
    case META_SCALEWINDOWEXT:
    case META_SCALEVIEWPORTEXT:
    case META_EXCLUDECLIPRECT:
    case META_INTERSECTCLIPRECT:
    case META_ELLIPSE:
    case META_RECTANGLE:
    case META_SETPIXEL:
    case META_FRAMEREGION:
    case META_FLOODFILL: return n >= 4;
    case META_EXTFLOODFILL:
    case META_CREATEPENINDIRECT: return n >= 5;
    case META_CREATEBRUSHINDIRECT: return n >= 4;
    case META_ROUNDRECT:
    case META_PATBLT: return n >= 6;
    case META_ARC:
    case META_PIE:
    case META_CHORD: return n >= 8;
    // The characters fill whole words and are followed by y and x. With 5 characters the record
    // needs 1 + 3 + 2 = 6 parameter words.
    case META_TEXTOUT: {
      if (n < 1 || r.s(0) < 0) return false;
      return n >= 1 + (size_t(r.w(0)) + 1) / 2 + 2;
    }
    case META_EXTTEXTOUT: {
      if (n < 4 || r.s(2) < 0) return false;
      // The rectangle is there only when an option that uses it is set. The character spacing
      // array is optional, so it is not demanded here; play looks whether there is room for it.
      size_t rect = (r.w(3) & (ETO_OPAQUE | ETO_CLIPPED)) ? 4 : 0;
      return n >= 4 + rect + (size_t(r.w(2)) + 1) / 2;
    }
    case META_POLYGON:
    // The test for n >= 1 has to come first, since the count itself is a parameter word. Each
    // point takes two words.
    case META_POLYLINE: return n >= 1 && r.s(0) >= 0 && n >= 1 + 2 * size_t(r.w(0));
    case META_POLYPOLYGON: {
      if (n < 1 || r.s(0) < 0 || n < 1 + size_t(r.w(0))) return false;
      size_t points = 0;
      // Adds up the points of all polygons. The counts must be known to fit before this loop reads
      // them, and each must be non-negative because play hands them on as 16-bit signed values.
      for (size_t i = 0; i < r.w(0); ++i) {
        if (r.s(1 + i) < 0) return false;
        points += r.w(1 + i);
      }
      return n >= 1 + size_t(r.w(0)) + 2 * points;
    }
    case META_BITBLT:
    case META_STRETCHBLT: {
      size_t fixed = r.fn == META_BITBLT ? 8 : 10;
      // The high byte of the function is the parameter count of the form without a bitmap.
      // META_BITBLT is 0x0922, so 9 + 3 = 12 words. Such a record has one word beyond the fixed
      // ones, too little for a bitmap header, so the two forms can't be confused.
      if (r.words == size_t(r.fn >> 8) + 3) return true;  // no bitmap: a pattern blit
      Bitmap16 b;
      return n >= fixed && bitmap16(r.at(fixed), r.bytesFrom(fixed), b);
    }
    case META_DIBBITBLT:
    case META_DIBSTRETCHBLT: {
      size_t fixed = r.fn == META_DIBBITBLT ? 8 : 10;
      if (r.words == size_t(r.fn >> 8) + 3) return true;
      DibLayout d;
      return n >= fixed && dibWhole(r.at(fixed), r.bytesFrom(fixed), DIB_RGB_COLORS, d);
    }
    case META_STRETCHDIB: {
      DibLayout d;
      return n >= 11 && dibWhole(r.at(11), r.bytesFrom(11), r.w(2), d);
    }
    case META_SETDIBTODEV: {
      DibLayout d;
      // The record may hold only a band of the picture, so dibLayout is used instead of dibWhole
      // and the pixels are measured below.
      if (n < 9 || !dibLayout(r.at(9), r.bytesFrom(9), r.w(0), d)) return false;
      size_t start = r.w(2), scans = r.w(1);
      // Only rows inside the picture count: height 100, start 90 and 20 scans give 10 rows. A
      // start at or past the height gives none, which also keeps the subtraction from wrapping.
      size_t rows = start >= size_t(d.h) ? 0 : std::min(scans, size_t(d.h) - start);
      size_t need = d.compression == BI_RGB ? rows * d.stride : d.image;
      return need <= r.bytesFrom(9) - d.info;
    }
    case META_DIBCREATEPATTERNBRUSH: {
      DibLayout d;
      return n >= 2 && dibWhole(r.at(2), r.bytesFrom(2), r.w(1), d);
    }
    // Two words (version and count) come before the entries, and each entry is 4 bytes, hence two
    // words.
    case META_CREATEPALETTE: return n >= 2 && n >= 2 + 2 * size_t(r.w(1));
    case META_SETPALENTRIES:
    case META_ANIMATEPALETTE: return n >= 2 && n >= 2 + 2 * size_t(r.w(1));
    // Nine words are the 18 bytes of font fields before the face name. play subtracts those 18
    // from the record's bytes and relies on this minimum.
    case META_CREATEFONTINDIRECT: return n >= 9;
    case META_CREATEREGION: return regionBands(r, nullptr);
    default: return true;  // unknown functions are skipped
  }
}

// Slots a record refers to (not counting the one a creation fills).
int slotsUsed(const Rec& r, size_t out[2]) {
  // Reads parameter words without checking the length, so check runs wellFormed first.
  switch (r.fn) {
    case META_SELECTOBJECT:
    case META_SELECTPALETTE:
    case META_DELETEOBJECT:
    case META_INVERTREGION:
    case META_PAINTREGION: out[0] = r.w(0); return 1;
    case META_SELECTCLIPREGION:
      // 0xFFFF stands for no region: play then selects a null region, so there is no slot to look
      // up.
      if (r.w(0) == 0xFFFF) return 0;
      out[0] = r.w(0);
      return 1;
    case META_FILLREGION:
    case META_FRAMEREGION: out[0] = r.w(0); out[1] = r.w(1); return 2;
    default: return 0;
  }
}

// Walks the records of a metafile; `each` sees every record before EOF.
// False when the header or a record's size is wrong.
template <class F>
bool walk(const uint8_t* data, size_t size, F&& each) {
  if (!data || size < 18) return false;
  WORD type = ql::load16(data), header = ql::load16(data + 2), version = ql::load16(data + 4);
  // The header states the size in 16-bit words. Bytes of the buffer beyond that size are ignored.
  size_t total = size_t(ql::load32(data + 6)) * 2;
  if ((type != MEMORYMETAFILE && type != DISKMETAFILE) || header != 9 || (version != 0x0300 && version != 0x0100))
    return false;
  if (total < 18 || total > size) return false;
  size_t at = 18;
  while (at < total) {
    if (total - at < 6) return false;
    size_t words = ql::load32(data + at);
    // At least 3 words means the walk always moves on and params() can't wrap. Dividing the
    // remaining bytes, instead of doubling words, avoids overflow for a huge stated size.
    if (words < 3 || words > (total - at) / 2) return false;
    Rec r{data + at, words, ql::load16(data + at + 4)};
    if (r.fn == META_EOF) return true;
    // A false from the callback makes walk return false too, so callers can't tell a stop from a
    // malformed record. PlayMetaFile and EnumMetaFile run check first for that reason.
    if (!each(r)) return false;
    at += words * 2;
  }
  return true;  // ends at its stated size without an EOF record
}

// The checks a whole metafile passes: every record well formed, object
// indices naming live slots of the table, RestoreDC within the saved states.
bool check(const uint8_t* data, size_t size) {
  if (!data || size < 18) return false;
  // A rehearsal of the object table: it notes only which slots would be taken and makes no GDI
  // object. The header word at byte 10 gives the number of slots.
  std::vector<bool> used(ql::load16(data + 10), false);
  int depth = 0;
  return walk(data, size, [&](const Rec& r) {
    if (!wellFormed(r)) return false;
    size_t idx[2];
    int k = slotsUsed(r, idx);
    for (int i = 0; i < k; ++i)
      if (idx[i] >= used.size() || !used[idx[i]]) return false;
    // The slot is free again for the next creation. With slots 0 and 1 taken, deleting 0 and
    // creating once more fills 0, not 2.
    if (r.fn == META_DELETEOBJECT) used[idx[0]] = false;
    if (creates(r.fn)) {
      // Must choose the same slot as store does, the first free one; otherwise the indices
      // accepted here would name other objects during playback.
      auto it = std::find(used.begin(), used.end(), false);
      if (it == used.end()) return false;  // more objects than the table holds
      *it = true;
    }
    if (r.fn == META_SAVEDC) ++depth;
    if (r.fn == META_RESTOREDC) {
      // A negative n counts back from the latest state, a positive one names a state counted from
      // 1. At depth 3, -1 leaves 2 and 2 leaves 1.
      int n = r.s(0);
      if (n == 0 || (n < 0 && -n > depth) || n > depth) return false;
      depth = n < 0 ? depth + n : n - 1;
    }
    return true;
  });
}

// ---- Playing -----------------------------------------------------------------------------
struct Player {
  // The state play needs between records. It owns neither the DC nor the table; a zero entry in
  // the table is a free slot.
  HDC dc;
  HGDIOBJ* table;
  size_t slots;
  size_t baseDepth;  // saved states of the DC before the metafile
};

HGDIOBJ stock(int i) { return GetStockObject(i); }

// Puts a created object (or, when it cannot be made, a harmless stock
// object) into the first free slot.
bool store(Player& pl, HGDIOBJ h, int fallback) {
  // A failed creation must still take a slot, or each later one would land an index too low. A
  // stock object can stand in because DeleteObject leaves stock objects alone, so it can be
  // cleaned up like the rest.
  for (size_t i = 0; i < pl.slots; ++i) {
    if (!pl.table[i]) {
      pl.table[i] = h ? h : stock(fallback);
      return true;
    }
  }
  // store takes over h, so with no free slot it has to delete it here or the object would leak.
  if (h) DeleteObject(h);
  return false;
}

HGDIOBJ slot(Player& pl, size_t i) { return i < pl.slots ? pl.table[i] : 0; }

// A bitmap holding a packed DIB: monochrome when the DIB is 1 bit with black
// and white colours (so that blits convert it through the text and
// background colours), else colour.
HBITMAP dibBitmap(HDC dc, const uint8_t* p, size_t n, UINT usage) {
  DibLayout d;
  if (!dibWhole(p, n, usage, d)) return 0;
  size_t head = ql::load32(p);
  // The colour table starts right after the header, whose size is its first field. The mask drops
  // the unused fourth byte of an entry. Only black first and white second counts as monochrome;
  // the reverse order gets a colour bitmap.
  bool mono = d.bpp == 1 && usage == DIB_RGB_COLORS && (ql::load32(p + head) & 0xFFFFFF) == 0 &&
              (d.colours < 2 || (ql::load32(p + head + 4) & 0xFFFFFF) == 0xFFFFFF);
  HBITMAP hb = CreateBitmap(d.w, d.h, 1, mono ? 1 : 24, nullptr);
  if (!hb) return 0;
  // SetDIBits returns the number of rows set, so 0 is a failure and the half-made bitmap is
  // dropped. On success the caller owns the bitmap.
  if (SetDIBits(dc, hb, 0, UINT(d.h), p + d.info, reinterpret_cast<const BITMAPINFO*>(p), usage) == 0) {
    DeleteObject(hb);
    return 0;
  }
  return hb;
}

BOOL blitFromBitmap(HDC dc, HBITMAP hb, int x, int y, int w, int h, int xs, int ys, int sw, int sh, DWORD rop) {
  HDC mem = CreateCompatibleDC(0);
  if (!mem) return FALSE;
  HGDIOBJ old = SelectObject(mem, hb);
  BOOL ok = StretchBlt(dc, x, y, w, h, mem, xs, ys, sw, sh, rop);
  // hb must leave the memory DC before the caller deletes it; DeleteObject only postpones the
  // deletion of an object that is still selected.
  SelectObject(mem, old);
  DeleteDC(mem);
  return ok;
}

// Points are stored x first, unlike the single coordinates of other records. The count must
// already have been checked against the record.
std::vector<POINT> points(const Rec& r, size_t from, size_t count) {
  std::vector<POINT> pts(count);
  for (size_t i = 0; i < count; ++i) pts[i] = POINT{int16_t(r.s(from + 2 * i)), int16_t(r.s(from + 2 * i + 1))};
  return pts;
}

// Most records store their arguments last to first, which is why the calls below read indices
// downwards: LineTo takes x from word 1 and y from word 0. The result tells whether the record
// took effect; PlayMetaFileRecord returns it, while PlayMetaFile ignores it and goes on.
BOOL play(Player& pl, const Rec& r) {
  HDC dc = pl.dc;
  switch (r.fn) {
    case META_SETBKCOLOR: SetBkColor(dc, r.dw(0)); return TRUE;
    case META_SETTEXTCOLOR: SetTextColor(dc, r.dw(0)); return TRUE;
    case META_SETBKMODE: return SetBkMode(dc, r.s(0)) != 0;
    case META_SETMAPMODE: return SetMapMode(dc, r.s(0)) != 0;
    case META_SETROP2: return SetROP2(dc, r.s(0)) != 0;
    case META_SETPOLYFILLMODE: return SetPolyFillMode(dc, r.s(0)) != 0;
    case META_SETSTRETCHBLTMODE: return SetStretchBltMode(dc, r.s(0)) != 0;
    case META_SETTEXTCHAREXTRA: SetTextCharacterExtra(dc, r.s(0)); return TRUE;
    case META_SETTEXTALIGN: SetTextAlign(dc, r.w(0)); return TRUE;
    case META_SETWINDOWORG: SetWindowOrg(dc, r.s(1), r.s(0)); return TRUE;
    case META_SETWINDOWEXT: SetWindowExt(dc, r.s(1), r.s(0)); return TRUE;
    case META_SETVIEWPORTORG: SetViewportOrg(dc, r.s(1), r.s(0)); return TRUE;
    case META_SETVIEWPORTEXT: SetViewportExt(dc, r.s(1), r.s(0)); return TRUE;
    case META_OFFSETWINDOWORG: OffsetWindowOrg(dc, r.s(1), r.s(0)); return TRUE;
    case META_OFFSETVIEWPORTORG: OffsetViewportOrg(dc, r.s(1), r.s(0)); return TRUE;
    case META_SCALEWINDOWEXT:
    case META_SCALEVIEWPORTEXT: {
      // yDenom, yNum, xDenom, xNum
      if (!r.s(0) || !r.s(2)) return FALSE;
      bool win = r.fn == META_SCALEWINDOWEXT;
      DWORD e = win ? GetWindowExt(dc) : GetViewportExt(dc);
      // Multiplying first keeps precision: an extent of 100 scaled by 3/2 gives 300 / 2 = 150.
      // Products of two 16-bit values fit in an int.
      int ex = int16_t(LOWORD(e)) * r.s(3) / r.s(2), ey = int16_t(HIWORD(e)) * r.s(1) / r.s(0);
      if (win) SetWindowExt(dc, ex, ey);
      else SetViewportExt(dc, ex, ey);
      return TRUE;
    }
    case META_LINETO: return LineTo(dc, r.s(1), r.s(0));
    case META_MOVETO: MoveTo(dc, r.s(1), r.s(0)); return TRUE;
    case META_EXCLUDECLIPRECT: return ExcludeClipRect(dc, r.s(3), r.s(2), r.s(1), r.s(0)) != ERROR;
    case META_INTERSECTCLIPRECT: return IntersectClipRect(dc, r.s(3), r.s(2), r.s(1), r.s(0)) != ERROR;
    case META_OFFSETCLIPRGN: return OffsetClipRgn(dc, r.s(1), r.s(0)) != ERROR;
    case META_ARC: return Arc(dc, r.s(7), r.s(6), r.s(5), r.s(4), r.s(3), r.s(2), r.s(1), r.s(0));
    case META_PIE: return Pie(dc, r.s(7), r.s(6), r.s(5), r.s(4), r.s(3), r.s(2), r.s(1), r.s(0));
    case META_CHORD: return Chord(dc, r.s(7), r.s(6), r.s(5), r.s(4), r.s(3), r.s(2), r.s(1), r.s(0));
    case META_ELLIPSE: return Ellipse(dc, r.s(3), r.s(2), r.s(1), r.s(0));
    case META_RECTANGLE: return Rectangle(dc, r.s(3), r.s(2), r.s(1), r.s(0));
    case META_ROUNDRECT: return RoundRect(dc, r.s(5), r.s(4), r.s(3), r.s(2), r.s(1), r.s(0));
    case META_PATBLT: {
      DWORD rop = r.dw(0);
      unsigned code = (rop >> 16) & 0xFF;
      // The operation byte is a truth table in which the source picks between bit pairs; if the
      // pairs match, the source has no effect. PATCOPY (0xF0) gives 0x3C ^ 0xF0 = 0xCC, and & 0x33
      // leaves 0, so it passes. SRCCOPY (0xCC) leaves 0x33 and is refused.
      if ((((code >> 2) ^ code) & 0x33) != 0) return FALSE;  // needs a source it does not have
      return PatBlt(dc, r.s(5), r.s(4), r.s(3), r.s(2), rop);
    }
    case META_SETPIXEL: return SetPixel(dc, r.s(3), r.s(2), r.dw(0)) != CLR_INVALID;
    case META_SAVEDC: return SaveDC(dc) != 0;
    case META_RESTOREDC: {
      DC* d = dcOf(dc);
      if (!d) return FALSE;
      // Counts only the states saved since playback began. The min keeps the result at 0 if the DC
      // now has fewer states than it started with.
      size_t depth = d->saved.size() - std::min(d->saved.size(), pl.baseDepth);
      int n = r.s(0);
      if (n == 0 || (n < 0 && size_t(-n) > depth) || (n > 0 && size_t(n) > depth)) return FALSE;
      // A positive number counts from the metafile's own first state, so it is shifted past the
      // caller's. With baseDepth 2, RestoreDC 1 becomes 3. A negative number is relative and needs
      // no shift.
      return RestoreDC(dc, n < 0 ? n : int(pl.baseDepth) + n);
    }
    case META_TEXTOUT: {
      // With 5 characters, after is 1 + 3 = 4: y is word 4 and x is word 5.
      size_t n = r.w(0), after = 1 + (n + 1) / 2;
      return TextOut(dc, r.s(after + 1), r.s(after), reinterpret_cast<LPCSTR>(r.at(1)), int(n));
    }
    case META_EXTTEXTOUT: {
      size_t n = r.w(2);
      UINT opt = r.w(3);
      size_t at = 4;
      RECT rc{};
      bool hasRect = opt & (ETO_OPAQUE | ETO_CLIPPED);
      if (hasRect) {
        // Unlike most coordinates, the rectangle is stored in reading order: left, top, right,
        // bottom.
        rc = RECT{int16_t(r.s(4)), int16_t(r.s(5)), int16_t(r.s(6)), int16_t(r.s(7))};
        at = 8;
      }
      LPCSTR text = reinterpret_cast<LPCSTR>(r.at(at));
      size_t after = at + (n + 1) / 2;
      std::vector<int16_t> dx;
      // Spacing is used only when a full word for each character follows the text; otherwise
      // ExtTextOut gets null and spaces the text itself.
      if (r.params() >= after + n) {
        dx.resize(n);
        for (size_t i = 0; i < n; ++i) dx[i] = int16_t(r.s(after + i));
      }
      return ExtTextOut(dc, r.s(1), r.s(0), opt, hasRect ? &rc : nullptr, text, UINT(n), dx.empty() ? nullptr : dx.data());
    }
    case META_POLYGON:
    case META_POLYLINE: {
      auto pts = points(r, 1, r.w(0));
      return r.fn == META_POLYGON ? Polygon(dc, pts.data(), int(pts.size())) : Polyline(dc, pts.data(), int(pts.size()));
    }
    case META_POLYPOLYGON: {
      size_t np = r.w(0), total = 0;
      std::vector<int16_t> counts(np);
      for (size_t i = 0; i < np; ++i) total += (counts[i] = int16_t(r.s(1 + i)));
      auto pts = points(r, 1 + np, total);
      return PolyPolygon(dc, pts.data(), counts.data(), int(np));
    }
    case META_BITBLT:
    case META_STRETCHBLT:
    case META_DIBBITBLT:
    case META_DIBSTRETCHBLT: {
      bool stretch = r.fn == META_STRETCHBLT || r.fn == META_DIBSTRETCHBLT;
      DWORD rop = r.dw(0);
      // Must be the same test as in wellFormed, which accepts a record of this length without
      // checking for a bitmap.
      if (r.words == size_t(r.fn >> 8) + 3) {
        // No bitmap: the source is unused (rop, [srcH, srcW,] ySrc, xSrc, reserved, h, w, y, x).
        size_t b = stretch ? 7 : 5;
        unsigned code = (rop >> 16) & 0xFF;
        if ((((code >> 2) ^ code) & 0x33) != 0) return FALSE;
        return PatBlt(dc, r.s(b + 3), r.s(b + 2), r.s(b + 1), r.s(b), rop);
      }
      // rop, [srcH, srcW,] ySrc, xSrc, h, w, y, x, bitmap
      size_t b = stretch ? 4 : 2;
      // A plain blit stores no source size, so the destination's height and width serve for both.
      int sh = stretch ? r.s(2) : r.s(b + 2), sw = stretch ? r.s(3) : r.s(b + 3);
      // Six words follow the start of the source position, so the bitmap begins at word 8, or at
      // word 10 for the stretching forms, as wellFormed assumes.
      size_t fixed = b + 6;
      HBITMAP hb = 0;
      if (r.fn == META_DIBBITBLT || r.fn == META_DIBSTRETCHBLT) {
        hb = dibBitmap(dc, r.at(fixed), r.bytesFrom(fixed), DIB_RGB_COLORS);
      } else {
        Bitmap16 bm;
        if (bitmap16(r.at(fixed), r.bytesFrom(fixed), bm))
          hb = CreateBitmap(bm.w, bm.h, UINT(bm.planes), UINT(bm.bpp), bm.bits);
      }
      if (!hb) return FALSE;
      BOOL ok = blitFromBitmap(dc, hb, r.s(b + 5), r.s(b + 4), r.s(b + 3), r.s(b + 2), r.s(b + 1), r.s(b), sw, sh, rop);
      DeleteObject(hb);
      return ok;
    }
    case META_STRETCHDIB: {
      DibLayout d;
      const uint8_t* p = r.at(11);
      // Called again for d.info, the offset from the header to the pixels.
      if (!dibWhole(p, r.bytesFrom(11), r.w(2), d)) return FALSE;
      return StretchDIBits(dc, r.s(10), r.s(9), r.s(8), r.s(7), r.s(6), r.s(5), r.s(4), r.s(3), p + d.info,
                           reinterpret_cast<const BITMAPINFO*>(p), r.w(2), r.dw(0)) != 0;
    }
    case META_SETDIBTODEV: {
      DibLayout d;
      const uint8_t* p = r.at(9);
      if (!dibLayout(p, r.bytesFrom(9), r.w(0), d)) return FALSE;
      return SetDIBitsToDevice(dc, r.s(8), r.s(7), r.s(6), r.s(5), r.s(4), r.s(3), r.w(2), r.w(1), p + d.info,
                               reinterpret_cast<const BITMAPINFO*>(p), r.w(0)) != 0;
    }
    case META_SELECTOBJECT: {
      HGDIOBJ h = slot(pl, r.w(0));
      return h && SelectObject(dc, h) != 0;
    }
    case META_SELECTPALETTE: {
      HGDIOBJ h = slot(pl, r.w(0));
      return h && SelectPalette(dc, h, FALSE) != 0;
    }
    case META_REALIZEPALETTE: RealizePalette(dc); return TRUE;
    case META_DELETEOBJECT: {
      HGDIOBJ h = slot(pl, r.w(0));
      if (!h) return FALSE;
      DeleteObject(h);
      // Cleared even if the object is still selected and goes later: the slot must count as free
      // at once, as check assumed when it accepted the later indices.
      pl.table[r.w(0)] = 0;
      return TRUE;
    }
    case META_SELECTCLIPREGION: {
      if (r.w(0) == 0xFFFF) return SelectClipRgn(dc, 0) != ERROR;
      HGDIOBJ h = slot(pl, r.w(0));
      return h && SelectClipRgn(dc, h) != ERROR;
    }
    case META_FILLREGION:
    case META_FRAMEREGION: {
      HGDIOBJ rg = slot(pl, r.w(0)), br = slot(pl, r.w(1));
      if (!rg || !br) return FALSE;
      return r.fn == META_FILLREGION ? FillRgn(dc, rg, br) : FrameRgn(dc, rg, br, r.s(3), r.s(2));
    }
    case META_INVERTREGION:
    case META_PAINTREGION: {
      HGDIOBJ rg = slot(pl, r.w(0));
      if (!rg) return FALSE;
      return r.fn == META_INVERTREGION ? InvertRgn(dc, rg) : PaintRgn(dc, rg);
    }
    // ---- Objects ----
    case META_CREATEPENINDIRECT: return store(pl, CreatePen(r.s(0), r.s(1), r.dw(3)), NULL_PEN);
    case META_CREATEBRUSHINDIRECT: {
      // Only brushes that carry no handle: a pattern brush here would name
      // a bitmap handle of whatever process plays the metafile.
      int style = r.s(0);
      // Stays 0 for any other style, and store then fills the slot with the null brush.
      HBRUSH b = 0;
      if (style == BS_SOLID) b = CreateSolidBrush(r.dw(1));
      else if (style == BS_HATCHED) b = CreateHatchBrush(r.s(3), r.dw(1));
      return store(pl, b, NULL_BRUSH);
    }
    case META_DIBCREATEPATTERNBRUSH: {
      HBITMAP hb = dibBitmap(dc, r.at(2), r.bytesFrom(2), r.w(1));
      HBRUSH b = hb ? CreatePatternBrush(hb) : 0;
      // The brush holds its own copy of the pixels, so the temporary bitmap can go at once.
      if (hb) DeleteObject(hb);
      return store(pl, b, NULL_BRUSH);
    }
    case META_CREATEFONTINDIRECT: {
      LOGFONT lf{};
      const uint8_t* p = r.at(0);
      lf.lfHeight = int16_t(ql::load16(p));
      lf.lfWidth = int16_t(ql::load16(p + 2));
      lf.lfEscapement = int16_t(ql::load16(p + 4));
      lf.lfOrientation = int16_t(ql::load16(p + 6));
      lf.lfWeight = int16_t(ql::load16(p + 8));
      lf.lfItalic = p[10];
      lf.lfUnderline = p[11];
      lf.lfStrikeOut = p[12];
      lf.lfCharSet = p[13];
      lf.lfOutPrecision = p[14];
      lf.lfClipPrecision = p[15];
      lf.lfQuality = p[16];
      lf.lfPitchAndFamily = p[17];
      // The name takes what is left of the record, at most LF_FACESIZE - 1 bytes so that the
      // terminator fits. A record of 12 parameter words leaves 24 - 18 = 6.
      size_t face = std::min<size_t>(LF_FACESIZE - 1, r.bytesFrom(0) - 18);
      std::memcpy(lf.lfFaceName, p + 18, face);
      lf.lfFaceName[face] = 0;
      return store(pl, CreateFontIndirect(&lf), SYSTEM_FONT);
    }
    case META_CREATEPALETTE: {
      size_t n = r.w(1);
      HPALETTE hp = 0;
      if (r.w(0) == 0x300 && n >= 1 && n <= 1024) {
        // Four bytes of version and count plus 4 for each entry, exactly the length wellFormed
        // demanded, so the copy stays within the record.
        std::vector<uint8_t> lp(4 + 4 * n);
        std::memcpy(lp.data(), r.at(0), lp.size());
        hp = CreatePalette(reinterpret_cast<const LOGPALETTE*>(lp.data()));
      }
      return store(pl, hp, DEFAULT_PALETTE);
    }
    case META_CREATEREGION: {
      std::vector<Band> bands;
      // The result can be ignored because wellFormed already ran the same checks on this record.
      regionBands(r, &bands);
      auto obj = std::make_shared<RegionObj>();
      obj->rgn = Rgn::fromBands(std::move(bands));
      return store(pl, addObject(obj), NULL_BRUSH);
    }
    default:
      // Other creations (old-style brushes and bitmaps) keep their slot with
      // a null brush, so that later indices stay right.
      if (creates(r.fn)) return store(pl, 0, NULL_BRUSH);
      return TRUE;  // records of no effect here are skipped
  }
}

// What a DC had selected when playback began.
struct Selection {
  // Handles, not shared pointers: a held reference would raise the use count by which DeleteObject
  // decides whether an object can go now.
  HGDIOBJ pen = 0, brush = 0, font = 0, palette = 0;
  size_t depth = 0;
};
Selection selection(HDC h) {
  Selection s;
  if (DC* dc = dcOf(h)) {
    s.pen = dc->st.pen ? dc->st.pen->handle : 0;
    s.brush = dc->st.brush ? dc->st.brush->handle : 0;
    s.font = dc->st.font ? dc->st.font->handle : 0;
    s.palette = dc->st.palette ? dc->st.palette->handle : 0;
    s.depth = dc->saved.size();
  }
  return s;
}

// Back to the states and objects of `s`; the objects of the table go.
void finish(HDC h, const Selection& s, HGDIOBJ* table, size_t n) {
  DC* dc = dcOf(h);
  // Restoring state depth + 1 drops it and all above it: with 2 states before and 5 now,
  // RestoreDC(3) leaves 2. This comes first, then the old objects are selected, and the table is
  // emptied last, when the DC no longer holds its objects and they can go at once.
  if (dc && dc->saved.size() > s.depth) RestoreDC(h, int(s.depth) + 1);
  // An object deleted during playback is no longer in the handle table and is passed over.
  if (s.pen && find(s.pen)) SelectObject(h, s.pen);
  if (s.brush && find(s.brush)) SelectObject(h, s.brush);
  if (s.font && find(s.font)) SelectObject(h, s.font);
  if (s.palette && find(s.palette)) SelectPalette(h, s.palette, FALSE);
  for (size_t i = 0; i < n; ++i)
    if (table[i]) {
      DeleteObject(table[i]);
      table[i] = 0;
    }
}

MetaFileObj* metaOf(HMETAFILE h) { return as<MetaFileObj>(h, Kind::MetaFile); }

}  // namespace

bool metaValid(const uint8_t* data, size_t size) { return check(data, size); }

}  // namespace ql::platform::gdi::detail

using namespace ql::platform::gdi;
using namespace ql::platform::gdi::detail;

extern "C" {

BOOL PlayMetaFile(HDC hdc, HMETAFILE hmf) {
  auto* mf = metaOf(hmf);
  if (!dcOf(hdc) || !mf) return FALSE;
  std::vector<uint8_t> bytes = mf->bytes;  // the records may delete the metafile
  if (!check(bytes.data(), bytes.size())) return FALSE;
  // At least one entry, so data() points at real storage even when the header states no objects;
  // Player still gets the header's own count.
  std::vector<HGDIOBJ> table(std::max<size_t>(1, ql::load16(bytes.data() + 10)), 0);
  Selection before = selection(hdc);
  Player pl{hdc, table.data(), ql::load16(bytes.data() + 10), before.depth};
  walk(bytes.data(), bytes.size(), [&](const Rec& r) {
    // A record that fails doesn't stop the rest, and PlayMetaFile still returns TRUE. Playback
    // ends early only when the DC no longer exists.
    play(pl, r);
    return dcOf(hdc) != nullptr;
  });
  if (dcOf(hdc)) finish(hdc, before, table.data(), table.size());
  return TRUE;
}

// Plays one record against a table the caller keeps between calls, usually from an EnumMetaFile
// callback. The record must really span the number of words it states, since that figure is the
// only length available here. Objects it creates stay in the caller's table.
BOOL PlayMetaFileRecord(HDC hdc, HANDLETABLE* table, METARECORD* record, UINT handles) {
  if (!dcOf(hdc) || !record || (!table && handles)) return FALSE;
  const auto* p = reinterpret_cast<const uint8_t*>(record);
  size_t words = ql::load32(p);
  if (words < 3) return FALSE;
  Rec r{p, words, ql::load16(p + 4)};
  if (r.fn == META_EOF || !wellFormed(r)) return FALSE;
  // With a base depth of 0, a positive RestoreDC counts all states of the DC, not only those saved
  // during this enumeration.
  Player pl{hdc, table ? table->objectHandle : nullptr, table ? size_t(handles) : size_t(0), 0};
  return play(pl, r);
}

BOOL EnumMetaFile(HDC hdc, HMETAFILE hmf, MFENUMPROC proc, LPARAM data) {
  auto* mf = metaOf(hmf);
  if (!mf || !proc) return FALSE;
  std::vector<uint8_t> bytes = mf->bytes;
  if (!check(bytes.data(), bytes.size())) return FALSE;
  size_t objects = ql::load16(bytes.data() + 10);
  std::vector<HGDIOBJ> table(std::max<size_t>(1, objects), 0);
  Selection before = selection(hdc);
  std::vector<uint8_t> copy;
  bool all = walk(bytes.data(), bytes.size(), [&](const Rec& r) {
    // Each call gets a fresh copy, so a callback that changes its record doesn't disturb the bytes
    // being walked.
    copy.assign(r.p, r.p + r.words * 2);
    return proc(hdc, reinterpret_cast<HANDLETABLE*>(table.data()), reinterpret_cast<METARECORD*>(copy.data()),
                int(objects), data) != 0;
  });
  // Objects that the callbacks left in the table are deleted here, and the DC gets its earlier
  // selection back, also when a callback stopped the walk.
  if (dcOf(hdc)) finish(hdc, before, table.data(), table.size());
  return all ? TRUE : FALSE;
}

}  // extern "C"
