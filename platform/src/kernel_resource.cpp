// Resources of registered modules: lookup by type and name (integer ids,
// names, "#123"), loading into global memory, string tables.
#include <algorithm>
#include <cstring>

#include "module_table.h"
#include "platform/cp1252.h"
#include "platform/dospath.h"
#include "platform/kernel.h"
#include "platform/resources.h"

namespace {
using ql::platform::modules::Module;
using ql::platform::modules::ResKey;

// A type or name as the caller gave it: MAKEINTRESOURCE id, "#123", or a name.
struct Wanted {
  bool isName = false;
  uint16_t id = 0;
  std::string_view name;
};

bool readWanted(LPCSTR p, Wanted& w) {
  if (!p) return false;
  if (IS_INTRESOURCE(p)) {
    w.id = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
    return w.id != 0;
  }
  std::string_view s(p);
  if (s.size() > 1 && s[0] == '#') {
    uint32_t v = 0;
    for (char c : s.substr(1)) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + static_cast<uint32_t>(c - '0');
      if (v > 0xFFFF) return false;
    }
    w.id = static_cast<uint16_t>(v);
    return v != 0;
  }
  if (s.empty()) return false;
  w.isName = true;
  w.name = s;
  return true;
}

bool matches(const ResKey& k, const Wanted& w) {
  if (k.isName != w.isName) return false;
  return k.isName ? ql::platform::cp1252::equalNoCase(k.name, w.name) : k.id == w.id;
}

// The bytes of resource r (1-based index into the module's directory).
const ql::platform::modules::ResEntry* entryOf(Module* m, HRSRC r) {
  if (!m || r == 0 || r > m->image.entries.size()) return nullptr;
  return &m->image.entries[r - 1];
}
}  // namespace

extern "C" {

HRSRC FindResource(HINSTANCE h, LPCSTR name, LPCSTR type) {
  Module* m = ql::platform::modules::find(h);
  Wanted wn, wt;
  if (!m || !readWanted(name, wn) || !readWanted(type, wt)) return 0;
  for (const auto& t : m->image.types) {
    if (!matches(t.key, wt)) continue;
    for (uint32_t i = t.first; i < t.first + t.count; ++i)
      if (matches(m->image.entries[i].name, wn) && i + 1 <= 0xFFFF) return static_cast<HRSRC>(i + 1);
  }
  return 0;
}

DWORD SizeofResource(HINSTANCE h, HRSRC r) {
  auto* e = entryOf(ql::platform::modules::find(h), r);
  return e ? e->size : 0;
}

HGLOBAL LoadResource(HINSTANCE h, HRSRC r) {
  Module* m = ql::platform::modules::find(h);
  auto* e = entryOf(m, r);
  if (!e) return 0;
  // Each load is the caller's own copy in a moveable global block.
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, e->size ? e->size : 1);
  if (!g) return 0;
  void* p = GlobalLock(g);
  if (!p) {
    GlobalFree(g);
    return 0;
  }
  if (e->size) std::memcpy(p, m->image.bytes.data() + e->offset, e->size);
  GlobalUnlock(g);
  return g;
}

void* LockResource(HGLOBAL g) { return g ? GlobalLock(g) : nullptr; }
BOOL UnlockResource(HGLOBAL g) { return g ? GlobalUnlock(g) : FALSE; }

// Zero when the block was freed; nonzero when the handle was not a block.
BOOL FreeResource(HGLOBAL g) { return g && GlobalFree(g) == 0 ? FALSE : TRUE; }

// A read-only file over the resource's bytes: position 0 is its first byte and
// reads stop at its end.
HFILE AccessResource(HINSTANCE h, HRSRC r) {
  Module* m = ql::platform::modules::find(h);
  auto* e = entryOf(m, r);
  if (!e) return HFILE_ERROR;
  const BYTE* p = m->image.bytes.data() + e->offset;
  return ql::platform::dos::openMemoryFile(std::vector<uint8_t>(p, p + e->size));
}

int LoadString(HINSTANCE h, UINT id, LPSTR out, int size) {
  if (!out || size <= 0) return 0;
  out[0] = '\0';
  Module* m = ql::platform::modules::find(h);
  HRSRC r = FindResource(h, MAKEINTRESOURCE((id >> 4) + 1), RT_STRING);
  auto* e = entryOf(m, r);
  if (!e) return 0;
  // A bundle holds 16 strings, each a length byte and its bytes. A length
  // that runs past the bundle makes the string absent.
  const BYTE* p = m->image.bytes.data() + e->offset;
  size_t at = 0;
  for (UINT i = 0; i < (id & 15); ++i) {
    if (at >= e->size) return 0;
    at += 1 + size_t{p[at]};
  }
  if (at >= e->size) return 0;
  size_t len = p[at];
  if (len > e->size - at - 1) return 0;
  size_t n = std::min(len, static_cast<size_t>(size - 1));
  std::memcpy(out, p + at + 1, n);
  out[n] = '\0';
  return static_cast<int>(n);
}

}  // extern "C"

namespace ql::platform::resources {

std::vector<Info> list(HINSTANCE h) {
  std::vector<Info> out;
  Module* m = ql::platform::modules::find(h);
  if (!m) return out;
  for (const auto& t : m->image.types)
    for (uint32_t i = t.first; i < t.first + t.count && i < 0xFFFF; ++i) {
      const auto& e = m->image.entries[i];
      Info info;
      if (t.key.isName) info.typeName = std::string(t.key.name);
      else info.typeId = t.key.id;
      if (e.name.isName) info.name = std::string(e.name.name);
      else info.nameId = e.name.id;
      info.size = e.size;
      info.handle = static_cast<HRSRC>(i + 1);
      out.push_back(std::move(info));
    }
  return out;
}

}  // namespace ql::platform::resources
