#include "store/exestub.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/kernel.h"

namespace ql::store {
namespace {

constexpr DWORD kNeOffset = 0x80;
constexpr WORD kShift = 4;  // resources aligned to 16 bytes
constexpr char kBookLoc[] = "ZZZQLNBOOKLOC";
constexpr char kIconName[] = "MYICON";

void put16(std::vector<uint8_t>& v, size_t at, uint16_t x) { ql::store16(v.data() + at, x); }
void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) { ql::store32(v.data() + at, x); }
void append16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
void appendName(std::vector<uint8_t>& v, const char* s) {
  v.push_back(static_cast<uint8_t>(std::strlen(s)));
  v.insert(v.end(), s, s + std::strlen(s));
}
DWORD alignUp(DWORD x) { return (x + (1u << kShift) - 1) & ~((1u << kShift) - 1); }

struct IconImage {
  std::vector<uint8_t> dirEntry;  // 16 bytes as in the icon file
  std::vector<uint8_t> data;
};

// The images of an icon file: 6-byte head (0, 1, count), 16-byte entries
// (size and offset of each image at 8 and 12), then the images.
bool parseIcon(const uint8_t* p, DWORD size, std::vector<IconImage>& out) {
  if (size < 6 || ql::load16(p) != 0 || ql::load16(p + 2) != 1) return false;
  WORD count = ql::load16(p + 4);
  if (count == 0 || size < 6u + 16u * count) return false;
  for (WORD i = 0; i < count && i < 4; ++i) {
    const uint8_t* e = p + 6 + 16 * i;
    DWORD len = ql::load32(e + 8), off = ql::load32(e + 12);
    if (len == 0 || off > size || len > size - off) return false;
    IconImage img;
    img.dirEntry.assign(e, e + 16);
    img.data.assign(p + off, p + off + len);
    out.push_back(std::move(img));
  }
  return true;
}

}  // namespace

bool buildExeStub(CDBSTATUS* st, HGLOBAL icon, ExeStub& out) {
  *st = 0;
  std::vector<IconImage> icons;
  if (icon) {
    const auto* p = static_cast<const uint8_t*>(GlobalLock(icon));
    bool ok = p && parseIcon(p, GlobalSize(icon), icons);
    GlobalUnlock(icon);
    if (!ok) {
      *st = CDBSTATUS_CANNOT_IMPORT;  // the icon could not be taken
      return false;
    }
  }
  std::vector<uint8_t> b(kNeOffset, 0);
  // The DOS header and a DOS program that says what the file is.
  b[0] = 'M';
  b[1] = 'Z';
  put16(b, 8, 4);       // header paragraphs: the program follows at 64
  put16(b, 10, 0x10);   // minimum extra paragraphs
  put16(b, 12, 0xFFFF); // maximum
  put16(b, 16, 0x100);  // stack pointer
  put16(b, 24, 0x40);   // relocation table offset: a new-style executable
  put32(b, 60, kNeOffset);
  const uint8_t code[] = {0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09, 0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21};
  std::memcpy(b.data() + 64, code, sizeof code);
  const char msg[] = "This book needs Quillon.\r\n$";
  std::memcpy(b.data() + 64 + sizeof code, msg, sizeof msg - 1);
  DWORD dosSize = 64 + sizeof code + sizeof msg - 1;
  put16(b, 2, static_cast<uint16_t>(dosSize % 512));
  put16(b, 4, static_cast<uint16_t>((dosSize + 511) / 512));

  // The new-style header, then its tables.
  std::vector<uint8_t> ne(64, 0);
  ne[0] = 'N';
  ne[1] = 'E';
  ne[2] = 5;
  put16(ne, 12, 0x0302);  // a program (not a library) with instance data
  put16(ne, 50, kShift);
  ne[54] = 2;              // for Windows
  put16(ne, 62, 0x030A);   // Windows 3.10
  std::vector<uint8_t> rsrc;
  append16(rsrc, kShift);
  // Type records are patched with offsets once the data places are known.
  const size_t locEntry = rsrc.size() + 8;
  append16(rsrc, 0x800A);  // RCDATA
  append16(rsrc, 1);
  rsrc.insert(rsrc.end(), 4, 0);
  rsrc.insert(rsrc.end(), 12, 0);
  size_t groupEntry = 0, iconEntries = 0;
  if (!icons.empty()) {
    groupEntry = rsrc.size() + 8;
    append16(rsrc, 0x800E);  // icon group
    append16(rsrc, 1);
    rsrc.insert(rsrc.end(), 4, 0);
    rsrc.insert(rsrc.end(), 12, 0);
    iconEntries = rsrc.size() + 8;
    append16(rsrc, 0x8003);  // icons
    append16(rsrc, static_cast<uint16_t>(icons.size()));
    rsrc.insert(rsrc.end(), 4, 0);
    rsrc.insert(rsrc.end(), 12 * icons.size(), 0);
  }
  append16(rsrc, 0);  // end of types
  const size_t locName = rsrc.size();
  appendName(rsrc, kBookLoc);
  size_t iconName = 0;
  if (!icons.empty()) {
    iconName = rsrc.size();
    appendName(rsrc, kIconName);
  }
  rsrc.push_back(0);

  std::vector<uint8_t> resident;
  appendName(resident, "QLNBOOK");
  append16(resident, 0);
  resident.push_back(0);
  const std::vector<uint8_t> modref, imported = {0}, entry = {0, 0};
  std::vector<uint8_t> nonresident;
  appendName(nonresident, "Quillon book");
  append16(nonresident, 0);
  nonresident.push_back(0);

  WORD at = 64;
  put16(ne, 34, at);                      // segment table (empty)
  put16(ne, 36, at);                      // resource table
  at = static_cast<WORD>(at + rsrc.size());
  put16(ne, 38, at);                      // resident names
  at = static_cast<WORD>(at + resident.size());
  put16(ne, 40, at);                      // module references
  put16(ne, 42, at);                      // imported names
  at = static_cast<WORD>(at + imported.size());
  put16(ne, 4, at);                       // entry table
  put16(ne, 6, static_cast<uint16_t>(entry.size()));
  at = static_cast<WORD>(at + entry.size());
  put32(ne, 44, kNeOffset + at);          // non-resident names, from the file's start
  put16(ne, 32, static_cast<uint16_t>(nonresident.size()));
  put16(ne, 52, static_cast<uint16_t>(icons.empty() ? 1 : 2 + icons.size()));
  at = static_cast<WORD>(at + nonresident.size());

  // Resource data after the header tables, each piece aligned.
  DWORD pos = alignUp(kNeOffset + at);
  auto setEntry = [&](size_t entryAt, DWORD dataPos, DWORD len, uint16_t id) {
    ql::store16(rsrc.data() + entryAt, static_cast<uint16_t>(dataPos >> kShift));
    ql::store16(rsrc.data() + entryAt + 2, static_cast<uint16_t>(alignUp(len) >> kShift));
    ql::store16(rsrc.data() + entryAt + 4, 0x0030);
    ql::store16(rsrc.data() + entryAt + 6, id);
  };
  const DWORD locPos = pos;
  setEntry(locEntry, locPos, 4, static_cast<uint16_t>(locName));
  pos = alignUp(pos + 4);
  std::vector<uint8_t> group;
  DWORD groupPos = 0;
  std::vector<DWORD> imagePos;
  if (!icons.empty()) {
    groupPos = pos;
    group.resize(6 + 16 * icons.size(), 0);
    put16(group, 2, 1);
    put16(group, 4, static_cast<uint16_t>(icons.size()));
    pos = alignUp(pos + static_cast<DWORD>(group.size()));
    for (size_t i = 0; i < icons.size(); ++i) {
      imagePos.push_back(pos);
      std::memcpy(group.data() + 6 + 16 * i, icons[i].dirEntry.data(), 16);
      put32(group, 6 + 16 * i + 12, pos);
      setEntry(iconEntries + 12 * i, pos, static_cast<DWORD>(icons[i].data.size()), static_cast<uint16_t>(0x8000 | (i + 1)));
      pos = alignUp(pos + static_cast<DWORD>(icons[i].data.size()));
    }
    setEntry(groupEntry, groupPos, static_cast<DWORD>(group.size()), static_cast<uint16_t>(iconName));
  }
  const DWORD base = pos;

  b.insert(b.end(), ne.begin(), ne.end());
  b.insert(b.end(), rsrc.begin(), rsrc.end());
  b.insert(b.end(), resident.begin(), resident.end());
  b.insert(b.end(), imported.begin(), imported.end());
  b.insert(b.end(), entry.begin(), entry.end());
  b.insert(b.end(), nonresident.begin(), nonresident.end());
  b.resize(base, 0);
  put32(b, locPos, base);
  if (!icons.empty()) {
    std::memcpy(b.data() + groupPos, group.data(), group.size());
    for (size_t i = 0; i < icons.size(); ++i)
      std::memcpy(b.data() + imagePos[i], icons[i].data.data(), icons[i].data.size());
  }
  out.bytes = std::move(b);
  out.base = base;
  return true;
}

std::vector<uint8_t> stubResource() {
  CDBSTATUS st = 0;
  ExeStub s;
  buildExeStub(&st, 0, s);
  std::vector<uint8_t> r(6 + s.bytes.size());
  ql::store16(r.data(), 2);
  ql::store32(r.data() + 2, static_cast<uint32_t>(s.bytes.size()));
  std::copy(s.bytes.begin(), s.bytes.end(), r.begin() + 6);
  return r;
}

bool writeExeStub(CDBSTATUS* st, NETFILEREQ& out, const ExeStub& stub, DWORD* base) {
  *base = stub.base;
  return NETFILEWRITEHUGE(st, &out, 0, stub.bytes.data(), static_cast<DWORD>(stub.bytes.size())) != 0;
}

bool findBookBase(CDBSTATUS* st, NETFILEREQ& req, DWORD* base) {
  auto no = [&] {
    *st = CDBSTATUS_CANNOT_LOAD;
    return false;
  };
  uint8_t mz[64];
  if (!NETFILEREAD(st, &req, 0, mz, sizeof mz) || ql::load16(mz) != 0x5A4D || ql::load16(mz + 24) < 64) return no();
  const DWORD neAt = ql::load32(mz + 60);
  uint8_t ne[64];
  if (!NETFILEREAD(st, &req, neAt, ne, sizeof ne) || ql::load16(ne) != 0x454E) return no();
  if (ql::load16(ne + 12) & 0x8000) return no();  // a library
  const DWORD rsrcAt = neAt + ql::load16(ne + 36);
  const DWORD rsrcEnd = neAt + ql::load16(ne + 38);
  // The table starts with its alignment shift: at least that word.
  if (ql::load16(ne + 36) == 0 || rsrcEnd < rsrcAt + 2) return no();
  std::vector<uint8_t> t(rsrcEnd - rsrcAt);
  if (!NETFILEREADHUGE(st, &req, rsrcAt, t.data(), static_cast<DWORD>(t.size()))) return no();
  const WORD shift = ql::load16(t.data());
  if (shift >= 32) return no();
  size_t p = 2;
  while (p + 2 <= t.size()) {
    const WORD type = ql::load16(t.data() + p);
    if (type == 0) break;
    if (p + 8 > t.size()) return no();
    const WORD count = ql::load16(t.data() + p + 2);
    p += 8;
    if (p + 12u * count > t.size()) return no();
    for (WORD i = 0; i < count; ++i, p += 12) {
      if (type != 0x800A) continue;
      const WORD id = ql::load16(t.data() + p + 6);
      if (id & 0x8000 || id >= t.size()) continue;
      const size_t len = t[id];
      if (id + 1 + len > t.size() || len != sizeof kBookLoc - 1 ||
          std::memcmp(t.data() + id + 1, kBookLoc, len) != 0)
        continue;
      const uint64_t dataAt = static_cast<uint64_t>(ql::load16(t.data() + p)) << shift;
      uint8_t loc[4];
      if (dataAt > 0xFFFFFFFFull || !NETFILEREAD(st, &req, static_cast<DWORD>(dataAt), loc, 4)) return no();
      *base = ql::load32(loc);
      *st = 0;
      return true;
    }
  }
  return no();
}

}  // namespace ql::store
