/*
 * Turns the bytes of bitmap, icon and cursor files into the forms that Win16 resources have. Both
 * converters check sizes against the file before they read a field, since the little-endian
 * readers do no checking, and report trouble through a message and an empty or false result. Icons
 * and cursors take two steps: iconForm writes a group whose image ids are zero, and patchGroupIds
 * puts in the ids once the caller has chosen them.
 */
#include "forms.h"

namespace qlrc {
namespace {
uint32_t rd16(const std::string& s, size_t at) {
  // The casts to uint8_t keep a byte such as 0xFF from being widened as -1 and filling the upper
  // bits. The caller makes sure that at + 1 lies within the string.
  return static_cast<uint8_t>(s[at]) | (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 8);
}
uint32_t rd32(const std::string& s, size_t at) { return rd16(s, at) | (rd16(s, at + 2) << 16); }
void put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}
}  // namespace

std::string bitmapForm(const std::string& f, std::string& error) {
  constexpr size_t kFileHeader = 14;
  // 26 bytes cover the file header and the smallest bitmap header, so the two reads below stay
  // inside the file.
  if (f.size() < kFileHeader + 12 || f[0] != 'B' || f[1] != 'M') {
    error = "not a bitmap file";
    return {};
  }
  uint32_t offBits = rd32(f, 10);
  uint32_t hdr = rd32(f, 14);
  if (hdr != 12 && (hdr < 40 || hdr > 124)) {
    error = "unknown bitmap header size " + std::to_string(hdr);
    return {};
  }
  // Has to come before the fields of the larger header are read; the last of them ends at byte 50.
  if (kFileHeader + hdr > f.size()) {
    error = "bitmap file is cut short";
    return {};
  }
  uint64_t table;
  if (hdr == 12) {
    uint32_t bits = rd16(f, 14 + 10);
    // The 12-byte header goes with 3-byte colours: 8 bits give 256 * 3 = 768 bytes, 24 bits give
    // no table.
    table = bits <= 8 ? (uint64_t{1} << bits) * 3 : 0;
  } else {
    uint32_t bits = rd16(f, 14 + 14), compression = rd32(f, 14 + 16), used = rd32(f, 14 + 32);
    // A count of 0 means the full table for the depth, so 4 bits give 16 colours and 64 bytes. The
    // 64-bit type keeps a huge count from wrapping round and passing the size check.
    uint64_t colours = used ? used : (bits <= 8 ? (uint64_t{1} << bits) : 0);
    table = colours * 4;
    if (hdr == 40 && (compression == 3 || compression == 6)) table += compression == 3 ? 12 : 16;  // channel masks
  }
  uint64_t packed = kFileHeader + hdr + table;
  // A gap before the pixels is allowed and dropped. With 8 bits and a 40-byte header, packed is 14
  // + 40 + 1024 = 1078; if the pixels start at 1080, the two bytes between are left out.
  if (packed > f.size() || offBits < packed || offBits > f.size()) {
    error = "bitmap file has a bad colour table or pixel offset";
    return {};
  }
  // The resource form is a packed DIB: header, colour table, then the pixels.
  std::string out = f.substr(kFileHeader, static_cast<size_t>(packed - kFileHeader));
  out += f.substr(offBits);
  return out;
}

// On failure `out` may already hold some of the images, so it is of use only when the result is
// true.
bool iconForm(const std::string& f, bool cursor, GroupForm& out, std::string& error) {
  const char* what = cursor ? "not a cursor file" : "not an icon file";
  if (f.size() < 6 || rd16(f, 0) != 0 || rd16(f, 2) != (cursor ? 2u : 1u)) {
    error = what;
    return false;
  }
  uint32_t count = rd16(f, 4);
  if (count == 0 || 6 + 16ull * count > f.size()) {
    error = std::string(what) + " (bad image count)";
    return false;
  }
  out.group.clear();
  out.images.clear();
  put16(out.group, 0);
  put16(out.group, cursor ? 2 : 1);
  put16(out.group, count);
  for (uint32_t i = 0; i < count; ++i) {
    size_t e = 6 + 16 * i;
    uint32_t size = rd32(f, e + 8), offset = rd32(f, e + 12);
    // The offset is tested first, so the subtraction cannot go below zero; offset + size could
    // overflow 32 bits.
    if (size == 0 || offset > f.size() || size > f.size() - offset) {
      error = "image " + std::to_string(i + 1) + " lies outside the file";
      return false;
    }
    std::string img = f.substr(offset, size);
    // A size byte of 0 stands for 256.
    uint32_t width = static_cast<uint8_t>(f[e]), height = static_cast<uint8_t>(f[e + 1]);
    if (cursor) {
      // Cursor images start with their hot spot; the group gives the bitmap's
      // full height (colour and mask halves) and its planes and bit count.
      std::string res;
      put16(res, rd16(f, e + 4));
      put16(res, rd16(f, e + 6));
      res += img;
      uint32_t planes = 1, bits = 1;
      if (img.size() >= 16 && rd32(img, 0) >= 40) planes = rd16(img, 12), bits = rd16(img, 14);
      put16(out.group, width ? width : 256);
      put16(out.group, 2 * (height ? height : 256));
      put16(out.group, planes);
      put16(out.group, bits);
      // Counts the 4 bytes of hot spot as well: an image of 308 bytes is entered as 312.
      put32(out.group, static_cast<uint32_t>(res.size()));
      out.images.push_back(std::move(res));
    } else {
      out.group.append(f, e, 4);  // width, height, colour count, reserved
      put16(out.group, rd16(f, e + 4));
      put16(out.group, rd16(f, e + 6));
      put32(out.group, size);
      out.images.push_back(std::move(img));
    }
    put16(out.group, 0);  // image id, filled in later
  }
  return true;
}

void patchGroupIds(std::string& group, const std::vector<uint16_t>& ids) {
  for (size_t i = 0; i < ids.size(); ++i) {
    // Entries are 14 bytes after a 6-byte head, with the id in the last two: the second id goes to
    // 6 + 14 + 12 = 32. Ids beyond the last entry are ignored.
    size_t at = 6 + 14 * i + 12;
    if (at + 2 > group.size()) return;
    group[at] = static_cast<char>(ids[i] & 0xFF);
    group[at + 1] = static_cast<char>(ids[i] >> 8);
  }
}

}  // namespace qlrc
