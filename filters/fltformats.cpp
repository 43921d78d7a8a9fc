// Icon, cursor, bitmap, palette and menu-bar files and their stored forms.
#include "filters/fltformats.h"

#include <cstring>

namespace ql::flt {

namespace {

// Checks icon, cursor, bitmap, palette and menu-bar data, converts it between file and stored
// form, and decodes images to pixels. The header checks come first in each path: dibInfo and
// iconImages prove that the table and pixels lie inside the buffer, and decodePixels relies on
// that. importFile, exportData and checkStored choose the work by resource kind, and a refusal
// returns false with its reason in why. The pixel limit set here applies to bitmaps, while icon
// images are held to 256 by 256.
constexpr DWORD kMaxBits = 64u << 20;  // bitmaps up to 64 MB of pixels

bool fail(std::string& why, const char* text) {
  why = text;
  return false;
}

// Bytes in one row, padded to a multiple of four: 10 pixels at 24 bits are 240 bits, (240 + 31) /
// 32 = 8 words, so 32 bytes. The 64-bit types keep the products in later size checks from
// wrapping.
uint64_t stride(uint64_t width, uint64_t bpp) { return ((width * bpp + 31) / 32) * 4; }

// Sizes are read as signed, so a negative height, which marks a top-down bitmap, fails the range
// checks of the callers.
int32_t s32(const uint8_t* p) { return static_cast<int32_t>(ql::load32(p)); }

// The colour-table entries a header of `bpp` bits asks for (0 means the
// full table below 16 bits a pixel); false when the count cannot be right.
bool tableEntries(int bpp, DWORD used, DWORD* out) {
  // At 4 bits, 0 used colours gives 16 entries, 10 gives 10, and 17 is refused.
  if (bpp <= 8) {
    DWORD full = 1u << bpp;
    if (used > full) return false;
    *out = used ? used : full;
  } else {
    // Pixels of this depth do not index the table, but its bytes still lie between header and
    // pixels, so the count is needed to find them.
    if (used > 256) return false;
    *out = used;
  }
  return true;
}

// Fills colours from the top row down, each value holding red in the low byte, then green, then
// blue. Nothing is checked against a buffer size here: callers must have verified that height *
// stride bytes of pixels and the whole table are present.
void decodePixels(const uint8_t* table, DWORD entries, const uint8_t* bits, int width, int height, int bpp,
                  std::vector<uint32_t>& colours) {
  colours.assign(static_cast<size_t>(width) * height, 0);
  const uint64_t rowBytes = stride(width, bpp);
  for (int r = 0; r < height; ++r) {
    // With a height of 3, output row 0 comes from stored row 2.
    const uint8_t* row = bits + static_cast<size_t>(height - 1 - r) * rowBytes;  // bottom-up
    for (int c = 0; c < width; ++c) {
      uint32_t col = 0;
      if (bpp >= 24) {
        const uint8_t* px = row + static_cast<size_t>(c) * (bpp / 8);
        // Stored order is blue, green, red. A fourth byte, in 32-bit pixels, is skipped over and
        // ignored.
        col = px[2] | (px[1] << 8) | (px[0] << 16);
      } else {
        // Packed pixels start at the high bits: the byte 0xA5 holds 10 and then 5 at 4 bits, and
        // at 1 bit column 0 is bit 7.
        DWORD idx;
        if (bpp == 8) idx = row[c];
        else if (bpp == 4) idx = (row[c / 2] >> (c % 2 ? 0 : 4)) & 15;
        else idx = (row[c / 8] >> (7 - c % 8)) & 1;
        // A table may be shorter than the depth allows: with 10 entries at 4 bits, index 12 has no
        // colour and the pixel stays black.
        if (idx < entries) {
          const uint8_t* q = table + idx * 4;
          col = q[2] | (q[1] << 8) | (q[0] << 16);
        }
      }
      colours[static_cast<size_t>(r) * width + c] = col;
    }
  }
}

// One image of an icon or cursor file, checked.
struct IconImage {
  // The offset counts from the start of the file, and bytes is the length that the directory
  // gives.
  size_t offset = 0, bytes = 0;
  int width = 0, height = 0, bpp = 0;
  // Number of colour-table entries, not of colours in use; it locates the pixels behind the table.
  DWORD colours = 0;
  int xHot = 0, yHot = 0;
};

// Reads the directory of an icon (type 1) or cursor (type 2) file and checks every image it lists.
// One bad image refuses the whole file, and out may then still hold the images before it.
bool iconImages(WORD type, const uint8_t* d, size_t size, std::vector<IconImage>& out, std::string& why) {
  out.clear();
  if (size < 6) return fail(why, "the file is too short for an icon directory");
  if (ql::load16(d) != 0 || ql::load16(d + 2) != type)
    return fail(why, type == 1 ? "not an icon file" : "not a cursor file");
  WORD count = ql::load16(d + 4);
  if (count == 0) return fail(why, "the directory lists no image");
  const size_t dirEnd = 6 + size_t(count) * 16;
  if (dirEnd > size) return fail(why, "the directory runs past the end of the file");
  for (WORD i = 0; i < count; ++i) {
    const uint8_t* e = d + 6 + size_t(i) * 16;
    IconImage im;
    im.bytes = ql::load32(e + 8);
    im.offset = ql::load32(e + 12);
    // The offset is compared with size before it is subtracted from it, so the unsigned difference
    // cannot wrap. At least 40 bytes ensures that the header reads below stay inside the buffer.
    if (im.offset < dirEnd || im.bytes < 40 || im.offset > size || im.bytes > size - im.offset)
      return fail(why, "an image lies outside the file");
    const uint8_t* h = d + im.offset;
    if (ql::load32(h) != 40) return fail(why, "an image is not a 40-byte device-independent bitmap");
    // The header's height counts the colour rows and the mask rows together, so a 32 by 32 image
    // says 64 and an odd number cannot be right.
    int32_t w = s32(h + 4), h2 = s32(h + 8);
    if (w < 1 || w > 256 || h2 < 2 || h2 > 512 || h2 % 2) return fail(why, "an image has a size out of range");
    im.width = w;
    im.height = h2 / 2;
    im.bpp = ql::load16(h + 14);
    if (ql::load16(h + 12) != 1 || !(im.bpp == 1 || im.bpp == 4 || im.bpp == 8 || im.bpp == 24 || im.bpp == 32))
      return fail(why, "an image has an unsupported pixel depth");
    if (ql::load32(h + 16) != 0) return fail(why, "an image is compressed");
    if (!tableEntries(im.bpp, ql::load32(h + 32), &im.colours)) return fail(why, "an image's colour table is too long");
    // Header, table, colour rows and 1-bit mask rows: 32 by 32 at 4 bits needs 40 + 64 + 512 + 128
    // = 744 bytes.
    uint64_t need = 40 + uint64_t(im.colours) * 4 + stride(im.width, im.bpp) * im.height + stride(im.width, 1) * im.height;
    if (need > im.bytes) return fail(why, "an image is shorter than its pixels");
    // In a cursor's directory entry these two words are the hot spot; in an icon's they mean
    // something else, so there it stays 0,0.
    if (type == 2) {
      im.xHot = ql::load16(e + 4);
      im.yHot = ql::load16(e + 6);
    }
    out.push_back(im);
  }
  return true;
}

// Offset 0 means no text and passes only where the text is optional. Otherwise a terminating zero
// must occur before the end of the data, so that the text can be read as a C string.
bool checkMenuText(const uint8_t* d, size_t size, WORD off, bool optional) {
  if (off == 0) return optional;
  if (off >= size) return false;
  return std::memchr(d + off, 0, size - off) != nullptr;
}

// The word at offset 8 selects the form: 0 is a menu template with up to three tables, 1 a list of
// 10-byte items starting at offset 16.
bool checkMenuBar(const uint8_t* d, size_t size, std::string& why) {
  if (size < 16) return fail(why, "the menu bar is too short");
  WORD format = ql::load16(d + 8);
  if (format == 0) {
    if (size < 28) return fail(why, "the menu bar is too short for its template");
    WORD tmpl = ql::load16(d + 18);
    if (tmpl == 0 || size_t(tmpl) + 4 > size) return fail(why, "the menu template lies outside the menu bar");
    for (WORD at : {WORD(20), WORD(24), WORD(26)}) {
      WORD off = ql::load16(d + at);
      // Offset 0 means that the table is absent. Only the first four bytes of a table are checked
      // to be inside.
      if (off && size_t(off) + 4 > size) return fail(why, "a table of the menu bar lies outside it");
    }
    return true;
  }
  if (format != 1) return fail(why, "the menu bar has an unknown format");
  WORD n = ql::load16(d + 14);
  // Three items need 16 + 30 = 46 bytes. A list of no items is accepted.
  if (16 + size_t(n) * 10 > size) return fail(why, "the menu items run past the end of the menu bar");
  for (WORD i = 0; i < n; ++i) {
    const uint8_t* it = d + 16 + size_t(i) * 10;
    // The first text of an item is required, the other two may be missing.
    if (!checkMenuText(d, size, ql::load16(it), false) || !checkMenuText(d, size, ql::load16(it + 2), true) ||
        !checkMenuText(d, size, ql::load16(it + 4), true))
      return fail(why, "a menu item's text lies outside the menu bar");
  }
  return true;
}

// The count must fit the data, but bytes after the last colour are tolerated; importPalette and
// exportData leave them out.
bool checkPalette(const uint8_t* d, size_t size, std::string& why) {
  if (size < 4) return fail(why, "the palette is too short");
  if (ql::load16(d) != 0x300) return fail(why, "the palette has an unknown version");
  WORD n = ql::load16(d + 2);
  if (n == 0) return fail(why, "the palette has no colour");
  if (4 + size_t(n) * 4 > size) return fail(why, "the palette's colours run past its end");
  return true;
}

// Turns a bitmap file, or a DIB without file header, into the stored form: a 40-byte header, the
// colour table and the pixels with no gaps. A false return may leave stored already filled, so use
// it only on true.
bool importBitmap(const uint8_t* d, size_t size, Bytes& stored, std::string& why) {
  // The two inputs cannot be confused: a file starting with "BM" never reads as 40 here.
  if (size >= 4 && ql::load32(d) == 40) {  // a packed DIB already
    DibInfo info;
    if (!dibInfo(d, size, info, why)) return false;
    // Bytes after the pixels are dropped, and the image size field is filled in because
    // uncompressed bitmaps may leave it 0.
    stored.assign(d, d + info.headerBytes + info.bitsBytes);
    ql::store32(stored.data() + 20, info.bitsBytes);
    return true;
  }
  if (size < 14 + 40 || d[0] != 'B' || d[1] != 'M') return fail(why, "not a bitmap file");
  const DWORD offBits = ql::load32(d + 10);
  const uint8_t* h = d + 14;
  const DWORD hsize = ql::load32(h);
  if (hsize != 40 && hsize != 108 && hsize != 124) return fail(why, "the bitmap header is of an unsupported kind");
  if (14 + size_t(hsize) > size) return fail(why, "the bitmap header runs past the end of the file");
  // Build the packed form with a 40-byte header, then check it as one.
  Bytes head(h, h + 40);
  // The longer headers begin with the same 40 bytes, so cutting them and correcting the size field
  // is enough.
  ql::store32(head.data(), 40);
  int bpp = ql::load16(h + 14);
  DWORD entries = 0;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return fail(why, "the bitmap has an unsupported pixel depth");
  if (!tableEntries(bpp, ql::load32(h + 32), &entries)) return fail(why, "the colour table is too long");
  // The table follows the full original header, not the shortened one: a 108-byte header puts it
  // at 122.
  const size_t tableAt = 14 + size_t(hsize);
  if (tableAt + size_t(entries) * 4 > size) return fail(why, "the colour table runs past the end of the file");
  int32_t w = s32(h + 4), ht = s32(h + 8);
  if (w < 1 || ht < 1 || w > 32767 || ht > 32767) return fail(why, "the bitmap has a size out of range");
  uint64_t bits = stride(w, bpp) * uint64_t(ht);
  if (bits > kMaxBits) return fail(why, "the bitmap is too large");
  // The file may leave a gap between table and pixels, but they must not overlap. As the packed
  // form has no place for a gap, the two are copied separately.
  if (offBits < tableAt + size_t(entries) * 4 || offBits > size || bits > size - offBits)
    return fail(why, "the pixels lie outside the file");
  ql::store32(head.data() + 20, static_cast<DWORD>(bits));
  stored = head;
  stored.insert(stored.end(), d + tableAt, d + tableAt + size_t(entries) * 4);
  stored.insert(stored.end(), d + offBits, d + offBits + bits);
  // This also catches what was not tested above: the plane count and compression.
  DibInfo info;
  return dibInfo(stored.data(), stored.size(), info, why);
}

bool importPalette(const uint8_t* d, size_t size, Bytes& stored, std::string& why) {
  if (size < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "PAL ", 4) != 0)
    return fail(why, "not a palette file");
  // The smaller of the real size and the size stated in the RIFF header limits the search, so data
  // after the RIFF block is not read as chunks.
  uint64_t end = std::min<uint64_t>(size, 8 + uint64_t(ql::load32(d + 4)));
  uint64_t at = 12;
  while (at + 8 <= end) {
    // Kept in 64 bits so that a chunk length near 4 GB cannot wrap in the sum below.
    uint64_t len = ql::load32(d + at + 4);
    if (at + 8 + len > end) return fail(why, "a chunk runs past the end of the file");
    if (std::memcmp(d + at, "data", 4) == 0) {
      if (!checkPalette(d + at + 8, len, why)) return false;
      // The count sits 2 bytes into the chunk data, behind its 8-byte header. checkPalette has
      // already shown that the colours fit, so 16 of them copy 4 + 64 = 68 bytes.
      size_t n = ql::load16(d + at + 10);
      stored.assign(d + at + 8, d + at + 8 + 4 + n * 4);
      return true;
    }
    // Chunks are padded to an even length: one of 5 bytes moves on by 8 + 5 + 1 = 14.
    at += 8 + len + (len & 1);
  }
  return fail(why, "the palette file has no data chunk");
}

}  // namespace

// Checks a packed DIB and reports where its parts lie. info is written only after the last check,
// so a refusal leaves it as it was. Extra bytes behind the pixels are allowed, which is why
// callers copy headerBytes + bitsBytes and not size.
bool dibInfo(const uint8_t* d, size_t size, DibInfo& info, std::string& why) {
  if (size < 40 || ql::load32(d) != 40) return fail(why, "not a 40-byte device-independent bitmap");
  int32_t w = s32(d + 4), h = s32(d + 8);
  if (w < 1 || h < 1 || w > 32767 || h > 32767) return fail(why, "the bitmap has a size out of range");
  int bpp = ql::load16(d + 14);
  if (ql::load16(d + 12) != 1 || !(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24))
    return fail(why, "the bitmap has an unsupported pixel depth");
  if (ql::load32(d + 16) != 0) return fail(why, "the bitmap is compressed");
  DWORD entries = 0;
  if (!tableEntries(bpp, ql::load32(d + 32), &entries)) return fail(why, "the colour table is too long");
  uint64_t bits = stride(w, bpp) * uint64_t(h);
  // The limit also guarantees that the sizes fit the DWORD fields below.
  if (bits > kMaxBits) return fail(why, "the bitmap is too large");
  uint64_t head = 40 + uint64_t(entries) * 4;
  if (head + bits > size) return fail(why, "the bitmap is shorter than its pixels");
  info.width = w;
  info.height = h;
  info.bpp = bpp;
  info.colours = entries;
  info.headerBytes = static_cast<DWORD>(head);
  info.bitsBytes = static_cast<DWORD>(bits);
  return true;
}

bool decodeDib(const uint8_t* data, size_t size, Image& out, std::string& why) {
  DibInfo info;
  if (!dibInfo(data, size, info, why)) return false;
  out = Image{};
  out.width = info.width;
  out.height = info.height;
  decodePixels(data + 40, info.colours, data + info.headerBytes, info.width, info.height, info.bpp, out.colours);
  // A bitmap carries no mask, so every pixel gets 0, the value that decodeIconFile gives to pixels
  // whose mask bit is clear.
  out.mask.assign(out.colours.size(), 0);
  return true;
}

bool decodeIconFile(const uint8_t* data, size_t size, Image& out, std::string& why) {
  if (size < 4) return fail(why, "the file is too short for an icon directory");
  WORD type = ql::load16(data + 2);
  std::vector<IconImage> images;
  if ((type != 1 && type != 2) || !iconImages(type, data, size, images, why)) {
    if (why.empty()) why = "not an icon or cursor file";
    return false;
  }
  // There is a first image because iconImages refuses an empty directory.
  const IconImage* best = &images[0];
  // The largest area wins, then the greater depth: 48 by 48 at 4 bits beats 32 by 32 at 8. On a
  // full tie the earlier image stays.
  for (const IconImage& im : images)
    if (im.width * im.height > best->width * best->height ||
        (im.width * im.height == best->width * best->height && im.bpp > best->bpp))
      best = &im;
  const uint8_t* h = data + best->offset;
  // The parts follow one another as header, table, colour rows and mask rows, and iconImages has
  // checked that their sum fits the image.
  const uint8_t* xorBits = h + 40 + best->colours * 4;
  const uint8_t* andBits = xorBits + stride(best->width, best->bpp) * best->height;
  out = Image{};
  out.width = best->width;
  out.height = best->height;
  out.xHot = best->xHot;
  out.yHot = best->yHot;
  decodePixels(h + 40, best->colours, xorBits, best->width, best->height, best->bpp, out.colours);
  std::vector<uint32_t> mask;
  // Black and white entries let the 1-bit mask go through the same decoder, which also turns it
  // top row first. A set bit becomes a nonzero colour and then 1 in out.mask.
  static const uint8_t kMonoTable[8] = {0, 0, 0, 0, 255, 255, 255, 0};
  decodePixels(kMonoTable, 2, andBits, best->width, best->height, 1, mask);
  out.mask.resize(mask.size());
  for (size_t i = 0; i < mask.size(); ++i) out.mask[i] = mask[i] ? 1 : 0;
  return true;
}

// Kind 0 is a cursor and kind 2 an icon, so they map to file types 2 and 1 and not to their own
// numbers.
bool checkStored(WORD kind, const uint8_t* d, size_t size, std::string& why) {
  std::vector<IconImage> images;
  switch (kind) {
    case 0: return iconImages(2, d, size, images, why);
    case 2: return iconImages(1, d, size, images, why);
    case 1: {
      DibInfo info;
      return dibInfo(d, size, info, why);
    }
    case 3: return checkMenuBar(d, size, why);
    case 14: return checkPalette(d, size, why);
    default: return fail(why, "the filters do not serve this kind of resource");
  }
}

// Bitmaps and palettes are converted; cursors, icons and menu bars are stored byte for byte once
// they pass the check.
bool importFile(WORD kind, const uint8_t* d, size_t size, Bytes& stored, std::string& why) {
  switch (kind) {
    case 1: return importBitmap(d, size, stored, why);
    case 14: return importPalette(d, size, stored, why);
    case 0:
    case 2:
    case 3:
      if (!checkStored(kind, d, size, why)) return false;
      stored.assign(d, d + size);
      return true;
    default: return fail(why, "the filters do not serve this kind of resource");
  }
}

bool exportData(WORD kind, const uint8_t* d, size_t size, Bytes& file, std::string& why) {
  // The branches below read counts and sizes without further tests and rely on this check. As it
  // comes before the clear, a refusal leaves file untouched.
  if (!checkStored(kind, d, size, why)) return false;
  file.clear();
  if (kind == 1) {
    DibInfo info;
    dibInfo(d, size, info, why);
    size_t n = info.headerBytes + info.bitsBytes;
    // The new bytes are zero, which is what the two reserved words of the file header need.
    file.resize(14);
    file[0] = 'B';
    file[1] = 'M';
    // For 10 by 10 pixels at 8 bits with 256 colours, n is 1064 + 120 = 1184, so the file size is
    // 1198 and the pixels start at 1078.
    ql::store32(file.data() + 2, static_cast<DWORD>(14 + n));
    ql::store32(file.data() + 10, 14 + info.headerBytes);
    file.insert(file.end(), d, d + n);
  } else if (kind == 14) {
    size_t n = 4 + size_t(ql::load16(d + 2)) * 4;
    file.resize(20);
    std::memcpy(file.data(), "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes. For 16 colours n is 68, the field holds 80
    // and the file has 88 bytes. As n is a multiple of 4, no padding byte is needed.
    ql::store32(file.data() + 4, static_cast<DWORD>(12 + n));
    // Writes the form type and the name of the first chunk in one go.
    std::memcpy(file.data() + 8, "PAL data", 8);
    ql::store32(file.data() + 16, static_cast<DWORD>(n));
    file.insert(file.end(), d, d + n);
  } else {
    file.assign(d, d + size);
  }
  return true;
}

// Gives one line of text for any kind of data: a failed check becomes "damaged: " with the reason,
// and a kind not handled here is described by its size.
std::string describeStored(WORD kind, const uint8_t* d, size_t size) {
  std::string why;
  char line[128];
  if (kind == 0 || kind == 2) {
    std::vector<IconImage> images;
    if (!iconImages(kind == 0 ? 2 : 1, d, size, images, why)) return "damaged: " + why;
    std::string s = std::to_string(images.size()) + (images.size() == 1 ? " image:" : " images:");
    for (const IconImage& im : images) {
      std::snprintf(line, sizeof line, " %dx%d %d bpp", im.width, im.height, im.bpp);
      s += line;
      if (kind == 0) {
        std::snprintf(line, sizeof line, " hot spot %d,%d", im.xHot, im.yHot);
        s += line;
      }
    }
    return s;
  }
  if (kind == 1) {
    DibInfo info;
    if (!dibInfo(d, size, info, why)) return "damaged: " + why;
    std::snprintf(line, sizeof line, "%dx%d %d bpp, %u colours", info.width, info.height, info.bpp,
                  static_cast<unsigned>(info.colours));
    return line;
  }
  if (kind == 3) {
    if (!checkMenuBar(d, size, why)) return "damaged: " + why;
    if (ql::load16(d + 8) == 0) return "menu template";
    std::snprintf(line, sizeof line, "menu list, %u items", static_cast<unsigned>(ql::load16(d + 14)));
    return line;
  }
  if (kind == 14) {
    if (!checkPalette(d, size, why)) return "damaged: " + why;
    std::snprintf(line, sizeof line, "%u colours", static_cast<unsigned>(ql::load16(d + 2)));
    return line;
  }
  return std::to_string(size) + " bytes";
}

}  // namespace ql::flt
