// Version resources: found in NE (16-bit) and PE files, read as their
// nested blocks (ANSI in NE files, UTF-16 in PE files).
#include "verinfo.h"

#include <cstdio>

#include "internal.h"
#include "platform/cp1252.h"

namespace ql::winsvc {
namespace {

// A bounds-checked little-endian view. It holds a reference, so the vector must outlive it. Reads
// outside the data give 0, so callers check has() where a 0 could be taken for a real value.
struct Bytes {
  const std::vector<uint8_t>& b;
  // Written with a subtraction because at + n could wrap around for a huge offset and pass the
  // test.
  bool has(size_t at, size_t n) const { return at <= b.size() && n <= b.size() - at; }
  uint16_t u16(size_t at) const { return has(at, 2) ? static_cast<uint16_t>(b[at] | b[at + 1] << 8) : 0; }
  uint32_t u32(size_t at) const { return has(at, 4) ? static_cast<uint32_t>(u16(at) | u16(at + 2) << 16) : 0; }
};

// Rounds up to a multiple of 4: 5 becomes 8 and 8 stays 8.
size_t align4(size_t v) { return (v + 3) & ~static_cast<size_t>(3); }

// The version resource of an NE file.
bool neResource(const Bytes& f, size_t ne, size_t& at, size_t& size) {
  // The table's offset counts from the NE header, not from the start of the file.
  size_t table = ne + f.u16(ne + 0x24);
  if (!f.has(table, 2)) return false;
  unsigned shift = f.u16(table);
  // With at most 16 the shifted 16-bit values below still fit in 32 bits.
  if (shift > 16) return false;
  size_t p = table + 2;
  // Steps from one type entry to the next. The count bounds the walk if the ending zero type is
  // missing.
  for (int guard = 0; guard < 1000 && f.has(p, 8); ++guard) {
    uint16_t type = f.u16(p), count = f.u16(p + 2);
    if (type == 0) return false;
    size_t names = p + 8;
    if (!f.has(names, static_cast<size_t>(count) * 12)) return false;
    // The high bit marks a numbered type, here 16. Only the first resource of that type is used.
    if (type == 0x8010 && count > 0) {
      // Offset and size are stored in units of 1 << shift: 0x10 with a shift of 4 is file offset
      // 0x100.
      at = static_cast<size_t>(f.u16(names)) << shift;
      size = static_cast<size_t>(f.u16(names + 2)) << shift;
      return f.has(at, size) && size > 0;
    }
    p = names + static_cast<size_t>(count) * 12;
  }
  return false;
}

// The version resource of a PE file: type 16, its first name and language.
bool peResource(const Bytes& f, size_t pe, size_t& at, size_t& size) {
  size_t coff = pe + 4;
  unsigned sections = f.u16(coff + 2), optSize = f.u16(coff + 16);
  size_t opt = coff + 20;
  uint16_t magic = f.u16(opt);
  // The data directories start at 96 in PE32 and at 112 in PE32+, whose header has wider fields.
  // Another magic value leaves 0 and is refused.
  size_t dirs = magic == 0x10b ? opt + 96 : magic == 0x20b ? opt + 112 : 0;
  // 24 bytes cover the first three directories of 8 bytes each. They must also lie within the
  // declared optional header, as the section table follows it.
  if (!dirs || !f.has(dirs, 24) || dirs + 24 > opt + optSize) return false;
  uint32_t rsrcRva = f.u32(dirs + 16);
  size_t secTable = opt + optSize;
  // Turns a load address into a file offset through the section that contains it. With a section
  // at 0x1000 stored at 0x200, 0x1058 becomes 0x258. The stored size is the limit, so an address
  // beyond the section's file data is not found.
  auto toFile = [&](uint32_t rva, size_t& off) {
    for (unsigned i = 0; i < sections && i < 96; ++i) {
      size_t s = secTable + i * 40;
      if (!f.has(s, 40)) return false;
      uint32_t va = f.u32(s + 12), raw = f.u32(s + 20), len = f.u32(s + 16);
      if (rva >= va && rva - va < len) {
        off = raw + (rva - va);
        return true;
      }
    }
    return false;
  };
  size_t root;
  if (!rsrcRva || !toFile(rsrcRva, root)) return false;
  // Type 16 at the first level, then the first entry of each level below.
  size_t dir = root;
  // The levels are type, name and language. The first two must lead to a directory and the third
  // to a data entry, so the descent is at most three steps even if offsets point back.
  for (int level = 0; level < 3; ++level) {
    if (!f.has(dir, 16)) return false;
    // Named and numbered entries are counted separately but stored in one run.
    unsigned n = f.u16(dir + 12) + f.u16(dir + 14);
    size_t entry = 0;
    for (unsigned i = 0; i < n && i < 4096; ++i) {
      size_t e = dir + 16 + i * 8;
      if (!f.has(e, 8)) return false;
      if (level > 0 || f.u32(e) == 16) {
        entry = e;
        break;
      }
    }
    // 0 can mean "not found" because an entry lies at least 16 bytes after its directory's start.
    if (!entry) return false;
    uint32_t target = f.u32(entry + 4);
    bool sub = (target & 0x80000000u) != 0;
    // The offset counts from the root of the resource tree, not from the current directory.
    size_t next = root + (target & 0x7FFFFFFFu);
    if (level < 2 ? !sub : sub) return false;
    if (level < 2) {
      dir = next;
      continue;
    }
    if (!f.has(next, 16)) return false;
    size = f.u32(next + 4);
    // Unlike the directory offsets, the data entry holds a load address, so it goes through the
    // section table again.
    return toFile(f.u32(next), at) && f.has(at, size) && size > 0;
  }
  return false;
}

// One block of a version resource.
struct Block {
  std::string key;
  std::string text;            // a text value
  // Filled for text as well. The text field is the same bytes decoded up to the first NUL.
  std::vector<uint8_t> value;  // a binary value
  std::vector<Block> children;
};

// Reads the block at `at` and, recursively, its children, none of which may reach past `end`. A
// bad header or key gives false, but a bad child only ends its parent's list, so what was read
// before it is kept.
bool readBlock(const std::vector<uint8_t>& r, size_t at, size_t end, bool wide, int depth, Block& out) {
  Bytes f{r};
  if (depth > 8 || !f.has(at, wide ? 6 : 4)) return false;
  size_t length = f.u16(at), valueLength = f.u16(at + 2);
  // A length of at least the header size also makes the child loop below move forward with each
  // block.
  if (length < (wide ? 6u : 4u) || at + length > end) return false;
  size_t blockEnd = at + length;
  // The narrow form has no type word, so its value is kept both as bytes and as text and the
  // caller picks one.
  bool isText = wide ? f.u16(at + 4) == 1 : false;
  size_t p = at + (wide ? 6 : 4);
  // The key, NUL-terminated.
  std::string key;
  if (wide) {
    std::u16string k;
    while (p + 2 <= blockEnd && f.u16(p)) {
      k += static_cast<char16_t>(f.u16(p));
      p += 2;
    }
    p += 2;
    for (char16_t c : k) key += c < 0x100 ? static_cast<char>(c) : '?';
  } else {
    while (p < blockEnd && r[p]) key += static_cast<char>(r[p++]);
    ++p;
  }
  // A key without a terminator inside the block ends up here, as skipping the missing NUL moves
  // past the end.
  if (p > blockEnd) return false;
  out.key = key;
  // Alignment counts from the start of this block.
  p = align4(p - at) + at;
  // Wide text gives its length in UTF-16 units: 8 units are 16 bytes.
  size_t valueBytes = wide && isText ? valueLength * 2 : valueLength;
  // A value length that runs past the block is cut to what is there and the block is still
  // accepted.
  if (p + valueBytes > blockEnd) valueBytes = p < blockEnd ? blockEnd - p : 0;
  if (valueBytes) {
    out.value.assign(r.begin() + static_cast<long>(p), r.begin() + static_cast<long>(p + valueBytes));
    if (wide) {
      std::string t;
      for (size_t i = 0; i + 1 < out.value.size(); i += 2) {
        unsigned c = out.value[i] | out.value[i + 1] << 8;
        if (!c) break;
        t += c < 0x100 ? static_cast<char>(c) : '?';
      }
      out.text = t;
    } else {
      for (uint8_t c : out.value) {
        if (!c) break;
        out.text += static_cast<char>(c);
      }
    }
  }
  p = at + align4(p + valueBytes - at);
  while (p + (wide ? 6 : 4) <= blockEnd) {
    Block child;
    if (!readBlock(r, p, blockEnd, wide, depth + 1, child)) break;
    size_t len = f.u16(p);
    out.children.push_back(std::move(child));
    // A child's length leaves out the padding after it: after 34 bytes the next child starts at
    // 36.
    p = at + align4(p + len - at);
    if (out.children.size() > 4096) break;
  }
  return true;
}

std::string languageName(uint16_t lang) {
  static const struct { uint16_t id; const char* name; } names[] = {
      {0x0409, "U.S. English"}, {0x0809, "U.K. English"}, {0x0407, "German"}, {0x040C, "French"},
      {0x0410, "Italian"}, {0x040A, "Castilian Spanish"}, {0x0413, "Dutch"}, {0x0C0C, "Canadian French"},
      {0x0807, "Swiss German"}, {0x0411, "Japanese"}, {0x0416, "Brazilian Portuguese"}, {0x0000, "Language Neutral"},
  };
  for (const auto& n : names)
    if (n.id == lang) return n.name;
  char buf[24];
  // An id outside the table is shown in hex, so 0x0419 gives "Language 0419".
  std::snprintf(buf, sizeof buf, "Language %04X", lang);
  return buf;
}

std::string charsetName(uint16_t cp) {
  static const struct { uint16_t id; const char* name; } names[] = {
      {0, "7-bit ASCII"}, {932, "Windows, Japan (Shift - JIS X-0208)"}, {1200, "Unicode"},
      {1250, "Windows, Latin-2 (Eastern European)"}, {1251, "Windows, Cyrillic"}, {1252, "Windows, Multilingual"},
  };
  for (const auto& n : names)
    if (n.id == cp) return n.name;
  char buf[24];
  // An unlisted code page is shown in decimal, so 437 gives "Code page 437".
  std::snprintf(buf, sizeof buf, "Code page %u", cp);
  return buf;
}

}  // namespace

bool readVersionInfo(const std::vector<uint8_t>& file, VersionInfo& out) {
  // Cleared first, so a file that is refused does not leave an earlier file's values behind.
  out = VersionInfo{};
  Bytes f{file};
  // 0x40 bytes guarantee that the header offset at 0x3C can be read.
  if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z') return false;
  size_t hdr = f.u32(0x3C);
  if (!f.has(hdr, 4)) return false;
  size_t at = 0, size = 0;
  bool wide;
  if (file[hdr] == 'N' && file[hdr + 1] == 'E') {
    wide = false;
    if (!neResource(f, hdr, at, size)) return false;
  } else if (file[hdr] == 'P' && file[hdr + 1] == 'E' && file[hdr + 2] == 0 && file[hdr + 3] == 0) {
    wide = true;
    if (!peResource(f, hdr, at, size)) return false;
  } else {
    return false;
  }
  // A copy of just the resource, so that block offsets start at 0 and its size is the outer limit
  // for the blocks.
  std::vector<uint8_t> res(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + size));
  Block root;
  if (!readBlock(res, 0, res.size(), wide, 0, root) || root.key != "VS_VERSION_INFO") return false;
  for (const auto& child : root.children) {
    if (child.key == "StringFileInfo") {
      for (const auto& table : child.children) {
        // Table names are hex digits in either case. Capitals match the %04X%04X key built by
        // versionText. A string that occurs twice in a table keeps its last value.
        auto& t = out.tables[platform::cp1252::upper(table.key)];
        for (const auto& s : table.children) t[s.key] = s.text;
      }
    } else if (child.key == "VarFileInfo") {
      for (const auto& var : child.children)
        if (var.key == "Translation" && var.value.size() >= 4) {
          out.hasTranslation = true;
          // The first four bytes are the language and then the code page, low byte first. Further
          // pairs in the same value are not read.
          out.language = static_cast<uint16_t>(var.value[0] | var.value[1] << 8);
          out.codePage = static_cast<uint16_t>(var.value[2] | var.value[3] << 8);
        }
    }
  }
  return true;
}

std::string versionText(const VersionInfo& info, const std::string& path) {
  // Without a translation the U.S. English table for code page 1252 (0x04E4) is tried, so the key
  // is "040904E4".
  uint16_t lang = info.hasTranslation ? info.language : 0x0409;
  uint16_t cp = info.hasTranslation ? info.codePage : 0x04E4;
  char key[16];
  std::snprintf(key, sizeof key, "%04X%04X", lang, cp);
  // Static, so that the reference taken below stays valid when the file has no table under that
  // key. The strings then come out empty.
  static const std::map<std::string, std::string> none;
  auto it = info.tables.find(key);
  const auto& table = it == info.tables.end() ? none : it->second;
  auto value = [&](const char* k) {
    auto v = table.find(k);
    return v == table.end() ? std::string() : v->second;
  };
  std::vector<std::string> lines;
  lines.push_back("Path=" + path);
  lines.push_back("FileVersion=" + value("FileVersion"));
  lines.push_back("Language=" + languageName(lang) + " - " + charsetName(cp));
  lines.push_back("Character Set=" + charsetName(cp));
  for (const char* k : {"InternalName", "ProductName", "ProductVersion", "OriginalFilename", "LegalCopyright",
                        "LegalTrademarks"})
    lines.push_back(std::string(k) + "=" + value(k));
  std::string s;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The separator goes between lines only, so the text does not end in a line break.
    if (i) s += "\r\n";
    s += lines[i];
  }
  return s;
}

}  // namespace ql::winsvc
