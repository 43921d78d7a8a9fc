// Named values of objects: the table of names and data blocks in an object's
// segment (store/named.h).
#include "store/named.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "memory/alloc_retry.h"
#include "platform/kernel.h"
#include "ql30utl/sym.h"
#include "store/arena.h"
#include "store/objstore_internal.h"
#include "store/propids.h"
#include "values/list.h"

namespace ql::store {
namespace {

NamedValueServices g_services;


// The loaded segment's memory and the data size of the objects in it.
struct Seg {
  uint8_t* base = nullptr;
  HOBJFILE file = 0;
  WORD self = 0;  // the object the caller pointed at (0 when not an object start)

  explicit Seg(const void* p) {
    if (LoadedSeg* s = segAt(p)) {
      if (!s->freedDuringCall) {
        base = s->base;
        file = s->file;
        auto off = static_cast<const uint8_t*>(p) - base;
        if (off > 0 && off < 0x10000 && arena::blockOfObject(base, static_cast<WORD>(off))) self = static_cast<WORD>(off);
      }
    }
  }
  bool ok() const { return base != nullptr; }
  // Data bytes of the object at `off` (type word not counted), -1 when none is there.
  long size(WORD off) const {
    if (!off) return -1;
    WORD blk = arena::blockOfObject(base, off);
    if (!blk) return -1;
    return static_cast<long>(arena::room(base, blk)) - 2;
  }
  uint8_t* at(WORD off) const { return base + off; }
};

struct Entry {
  BYTE kind;
  WORD hData, hName, hash;
};

// The table's entries, each handle checked: the table and every block and
// name are distinct objects, none of them the caller's object; names end
// inside their objects; a near block's length fits; a huge record has its 7
// bytes. False when anything is out of place.
bool readTable(const Seg& s, WORD table, std::vector<Entry>* out, WORD* capacity) {
  out->clear();
  if (capacity) *capacity = 0;
  if (!table) return true;
  long tsize = s.size(table);
  if (tsize < NAMEDVALUE_HEADSIZE || table == s.self) return false;
  const uint8_t* t = s.at(table);
  WORD cap = load16(t), count = load16(t + 2);
  // The capacity must fit too: new entries are written up to it.
  if (count > cap || NAMEDVALUE_HEADSIZE + DWORD(cap) * NAMEDVALUE_ENTRYSIZE > DWORD(tsize)) return false;
  std::set<WORD> seen{table}, items;
  if (s.self) seen.insert(s.self);
  for (WORD i = 0; i < count; ++i) {
    const uint8_t* e = t + NAMEDVALUE_HEADSIZE + i * NAMEDVALUE_ENTRYSIZE;
    Entry en{e[0], load16(e + 2), load16(e + 4), load16(e + 6)};
    if (en.kind > NAMEDVALUE_HUGE) return false;
    if (!seen.insert(en.hData).second || !seen.insert(en.hName).second) return false;
    long nsize = s.size(en.hName), dsize = s.size(en.hData);
    if (nsize < 1 || dsize < 0) return false;
    if (!std::memchr(s.at(en.hName), 0, size_t(nsize))) return false;
    if (en.kind == NAMEDVALUE_NEAR) {
      if (dsize < 2 || load16(s.at(en.hData)) + 2L > dsize) return false;
    } else {
      // The item must be there, hold the recorded size and belong to this entry alone.
      if (dsize < NAMEDVALUE_HUGERECORD) return false;
      const WORD item = load16(s.at(en.hData) + 5);
      CDBSTATUS hs = 0;
      const DWORD have = HUGEGETDATA(&hs, s.file, nullptr, item, 0);
      if (hs || have < load32(s.at(en.hData) + 1) || !items.insert(item).second) return false;
    }
    out->push_back(en);
  }
  if (capacity) *capacity = cap;
  return true;
}

LPCSTR nameOf(const Seg& s, const Entry& e) { return reinterpret_cast<LPCSTR>(s.at(e.hName)); }

int findIn(const Seg& s, const std::vector<Entry>& es, LPCSTR name, WORD hash) {
  for (size_t i = 0; i < es.size(); ++i)
    if (es[i].hash == hash && lstrcmpi(nameOf(s, es[i]), name) == 0) return static_cast<int>(i);
  return -1;
}

// The bytes of an entry's data: near blocks directly, huge items through a
// staging block. False with the status set.
bool dataOf(CDBSTATUS* st, const Seg& s, const Entry& e, std::vector<BYTE>* out) {
  if (e.kind == NAMEDVALUE_NEAR) {
    const uint8_t* d = s.at(e.hData);
    out->assign(d + 2, d + 2 + load16(d));
    return true;
  }
  const uint8_t* r = s.at(e.hData);
  DWORD size = load32(r + 1);
  WORD item = load16(r + 5);
  CDBSTATUS hs = 0;
  DWORD have = HUGEGETDATA(&hs, s.file, nullptr, item, 0);
  if (hs || have < size) {
    *st = CDBSTATUS_DAMAGED;
    return false;
  }
  HGLOBAL g = GLOBALALLOCRETRY(GMEM_MOVEABLE, size ? size : 1);
  if (!g) {
    *st = CDBSTATUS_NO_MEMORY;
    return false;
  }
  auto* p = static_cast<BYTE*>(GlobalLock(g));
  DWORD got = HUGEGETDATA(&hs, s.file, p, item, size);
  bool ok = !hs && got == size;
  if (ok) out->assign(p, p + size);
  GlobalUnlock(g);
  GlobalFree(g);
  if (!ok) *st = hs ? hs : CDBSTATUS_DAMAGED;
  return ok;
}

// Frees an entry's data (and its huge item); statuses are not reported, as
// the entry is going either way.
void freeData(const Seg& s, void* segment, BYTE kind, WORD hData) {
  CDBSTATUS ignore = 0;
  if (kind == NAMEDVALUE_HUGE) HUGEFREEDATA(&ignore, s.file, load16(s.at(hData) + 5));
  OBJFREENEAR(&ignore, segment, hData);
}

// The saved form of a string of n bytes: kind word 9, length word, the bytes, a 0.
std::vector<BYTE> savedString(const void* data, DWORD n) {
  std::vector<BYTE> b(n + 5);
  store16(b.data(), VK_STRING);
  store16(b.data() + 2, static_cast<WORD>(n));
  if (n) std::memcpy(b.data() + 4, data, n);
  return b;
}

// Makes the data object of `bytes`: a near block, or a huge item and its
// record. 0 with the status set (nothing left behind) on failure.
WORD makeData(CDBSTATUS* st, const Seg& s, void* segment, const std::vector<BYTE>& bytes, bool isValue, BYTE* kind) {
  const DWORD n = static_cast<DWORD>(bytes.size());
  if (n + 2 <= NAMEDVALUE_NEARLIMIT) {
    auto* p = static_cast<uint8_t*>(OBJNEWNEAR(st, segment, MAKELONG(n + 2 + 2, 0)));
    if (!p) return 0;
    store16(p, static_cast<WORD>(n));
    std::memcpy(p + 2, bytes.data(), n);
    *kind = NAMEDVALUE_NEAR;
    return static_cast<WORD>(p - s.base);
  }
  WORD item = HUGENEWDATA(st, s.file, n);
  if (!item) return 0;
  if (HUGEPUTDATA(st, s.file, item, bytes.data(), n) != n || *st) {
    if (!*st) *st = CDBSTATUS_DAMAGED;
    CDBSTATUS ignore = 0;
    HUGEFREEDATA(&ignore, s.file, item);
    return 0;
  }
  auto* r = static_cast<uint8_t*>(OBJNEWNEAR(st, segment, MAKELONG(NAMEDVALUE_HUGERECORD + 2, 0)));
  if (!r) {
    CDBSTATUS ignore = 0;
    HUGEFREEDATA(&ignore, s.file, item);
    return 0;
  }
  r[0] = isValue ? static_cast<BYTE>(load16(bytes.data())) : bytes[0];
  store32(r + 1, n);
  store16(r + 5, item);
  *kind = NAMEDVALUE_HUGE;
  return static_cast<WORD>(r - s.base);
}

bool hidden(LPCSTR name) { return name[0] == ':'; }

}  // namespace

NamedValueServices setNamedValueServices(const NamedValueServices& services) {
  NamedValueServices old = g_services;
  g_services = services;
  return old;
}

bool readNamedTable(CDBSTATUS* st, void* segment, WORD table, std::vector<NamedEntryInfo>* out, WORD* capacity) {
  *st = 0;
  out->clear();
  Seg s(segment);
  if (!s.ok()) {
    *st = CDBSTATUS_BAD_HANDLE;
    return false;
  }
  std::vector<Entry> es;
  if (!readTable(s, table, &es, capacity)) {
    *st = CDBSTATUS_DAMAGED;
    return false;
  }
  for (const Entry& e : es) {
    NamedEntryInfo info;
    info.kind = e.kind;
    info.hData = e.hData;
    info.hName = e.hName;
    info.hash = e.hash;
    info.name = nameOf(s, e);
    const uint8_t* d = s.at(e.hData);
    if (e.kind == NAMEDVALUE_NEAR) {
      info.size = load16(d);
    } else {
      info.tag = d[0];
      info.size = load32(d + 1);
      info.item = load16(d + 5);
    }
    out->push_back(std::move(info));
  }
  return true;
}

}  // namespace ql::store

using namespace ql::store;
using ql::load16;
using ql::load32;
using ql::store16;
using ql::store32;

extern "C" {

int CDBFINDNAMEDENTRY(void* segment, WORD table, LPCSTR name, WORD* hash) {
  if (!name) return -1;
  WORD h = SYMHASH(0, name);
  if (hash) *hash = h;
  Seg s(segment);
  std::vector<Entry> es;
  if (!s.ok() || !readTable(s, table, &es, nullptr)) return -1;
  return findIn(s, es, name, h);
}

WORD CDBSETNAMEDVALUE(CDBSTATUS* st, void* segment, WORD table, NAMEDVALUEREQ* req) {
  *st = 0;
  if (!req || !req->lpName || !*req->lpName) {
    *st = CDBSTATUS_BAD_VALUE;
    return table;
  }
  Seg s(segment);
  if (!s.ok()) {
    *st = CDBSTATUS_BAD_HANDLE;
    return table;
  }
  std::vector<Entry> es;
  WORD cap = 0;
  if (!readTable(s, table, &es, &cap)) {
    *st = CDBSTATUS_DAMAGED;
    return table;
  }
  if (!table) {
    auto* t = static_cast<uint8_t*>(
        OBJNEWNEAR(st, segment, MAKELONG(NAMEDVALUE_HEADSIZE + NAMEDVALUE_FIRSTCAPACITY * NAMEDVALUE_ENTRYSIZE + 2, 0)));
    if (!t) return 0;
    store16(t, NAMEDVALUE_FIRSTCAPACITY);
    store16(t + 2, 0);
    table = static_cast<WORD>(t - s.base);
    cap = NAMEDVALUE_FIRSTCAPACITY;
  }
  req->wHash = SYMHASH(0, req->lpName);
  const int at = findIn(s, es, req->lpName, req->wHash);

  // The bytes to store; none means the entry goes.
  std::vector<BYTE> bytes;
  bool erase = false;
  const bool isValue = req->fValue != 0;
  if (!isValue) {
    erase = !req->lpData || req->cbData == 0;
    if (!erase) {
      const auto* d = static_cast<const BYTE*>(req->lpData);
      bytes.assign(d, d + req->cbData);
    }
  } else if (req->vValue == VALUE_EMPTY) {
    erase = true;
  } else if (req->vValue == VALUE_NULLREF && req->lpData) {
    if (req->cbData >= VALUE_STRING_LIMIT) {
      *st = CDBSTATUS_LAYER_FULL;
      return table;
    }
    bytes = savedString(req->lpData, req->cbData);
  } else {
    DWORD n = VALUESAVEDSIZE(req->lpContext, req->vValue);
    erase = n == 0;
    if (n) {
      bytes.resize(n);
      VALUESTREAM vs{bytes.data(), bytes.data() + n};
      if (!VALUESAVESTREAM(req->lpContext, req->vValue, &vs)) {
        *st = CDBSTATUS_LAYER_FULL;
        return table;
      }
    }
  }

  uint8_t* t = s.at(table);
  if (erase) {
    if (at < 0) return table;
    const Entry& e = es[size_t(at)];
    freeData(s, segment, e.kind, e.hData);
    CDBSTATUS ignore = 0;
    OBJFREENEAR(&ignore, segment, e.hName);
    WORD count = load16(t + 2);
    uint8_t* slot = t + NAMEDVALUE_HEADSIZE + at * NAMEDVALUE_ENTRYSIZE;
    std::memmove(slot, slot + NAMEDVALUE_ENTRYSIZE, size_t(count - at - 1) * NAMEDVALUE_ENTRYSIZE);
    store16(t + 2, static_cast<WORD>(count - 1));
    return table;
  }

  BYTE kind = 0;
  WORD hData = makeData(st, s, segment, bytes, isValue, &kind);
  if (!hData) return table;
  t = s.at(table);
  if (at >= 0) {
    uint8_t* slot = t + NAMEDVALUE_HEADSIZE + at * NAMEDVALUE_ENTRYSIZE;
    freeData(s, segment, slot[0], load16(slot + 2));
    slot[0] = kind;
    slot[1] = 0;
    store16(slot + 2, hData);
    return table;
  }
  // A new entry: its name, then room in the table.
  const size_t nameLen = std::strlen(req->lpName);
  if (nameLen + 1 + 2 > kMaxRequest) {
    freeData(s, segment, kind, hData);
    *st = CDBSTATUS_LAYER_FULL;
    return table;
  }
  auto* nm = static_cast<char*>(OBJNEWNEAR(st, segment, MAKELONG(static_cast<WORD>(nameLen + 1 + 2), 0)));
  if (!nm) {
    CDBSTATUS keep = *st;
    freeData(s, segment, kind, hData);
    *st = keep;
    return table;
  }
  std::memcpy(nm, req->lpName, nameLen + 1);
  const WORD hName = static_cast<WORD>(reinterpret_cast<uint8_t*>(nm) - s.base);
  WORD count = static_cast<WORD>(es.size());
  if (count >= cap) {
    DWORD newCap = DWORD(cap) + NAMEDVALUE_STEP;
    DWORD bytesNeeded = NAMEDVALUE_HEADSIZE + newCap * NAMEDVALUE_ENTRYSIZE + 2;
    WORD moved = bytesNeeded <= kMaxRequest ? OBJREALLOCNEAR(st, segment, MAKELONG(bytesNeeded, table)) : 0;
    if (!moved) {
      CDBSTATUS keep = *st ? *st : CDBSTATUS_LAYER_FULL;
      freeData(s, segment, kind, hData);
      CDBSTATUS ignore = 0;
      OBJFREENEAR(&ignore, segment, hName);
      *st = keep;
      return table;
    }
    table = moved;
    t = s.at(table);
    store16(t, static_cast<WORD>(newCap));
  }
  uint8_t* slot = t + NAMEDVALUE_HEADSIZE + count * NAMEDVALUE_ENTRYSIZE;
  slot[0] = kind;
  slot[1] = 0;
  store16(slot + 2, hData);
  store16(slot + 4, hName);
  store16(slot + 6, req->wHash);
  store16(t + 2, static_cast<WORD>(count + 1));
  return table;
}

BOOL CDBGETNAMEDVALUEDATA(CDBSTATUS* st, void* segment, WORD table, NAMEDVALUEREQ* req) {
  *st = 0;
  if (!req || !req->lpName) {
    *st = CDBSTATUS_BAD_VALUE;
    return FALSE;
  }
  Seg s(segment);
  if (!s.ok()) {
    *st = CDBSTATUS_BAD_HANDLE;
    return FALSE;
  }
  std::vector<Entry> es;
  if (!readTable(s, table, &es, nullptr)) {
    *st = CDBSTATUS_DAMAGED;
    return FALSE;
  }
  req->wHash = SYMHASH(0, req->lpName);
  const int at = findIn(s, es, req->lpName, req->wHash);
  if (req->fValue) {
    req->vValue = VALUE_EMPTY;
    if (at < 0) return TRUE;
    std::vector<BYTE> bytes;
    if (!dataOf(st, s, es[size_t(at)], &bytes)) return FALSE;
    if (bytes.empty()) return TRUE;
    VALUESTREAM vs{bytes.data(), bytes.data() + bytes.size()};
    VALUE v = VALUELOADSTREAM(req->lpContext, &vs);
    if (VALUEKIND(v) == VK_NONE) {
      *st = CDBSTATUS_DAMAGED;
      return FALSE;
    }
    req->vValue = v;
    return TRUE;
  }
  if (at < 0) {
    req->lpData = nullptr;
    req->cbData = 0;
    return TRUE;
  }
  const Entry& e = es[size_t(at)];
  const DWORD size = e.kind == NAMEDVALUE_NEAR ? load16(s.at(e.hData)) : load32(s.at(e.hData) + 1);
  if (size > req->cbData) {
    *st = CDBSTATUS_BUFFER_TOO_SMALL;
    return FALSE;
  }
  if (req->lpData) {
    std::vector<BYTE> bytes;
    if (!dataOf(st, s, e, &bytes)) return FALSE;
    if (!bytes.empty()) std::memcpy(req->lpData, bytes.data(), bytes.size());
  }
  req->cbData = size;
  return TRUE;
}

DWORD CDBGETNAMEDVALUE(CDBSTATUS* st, void* segment, WORD table, LPCSTR name) {
  NAMEDVALUEREQ req{};
  req.lpName = name;
  CDBSTATUS own = 0;
  CDBGETNAMEDVALUEDATA(&own, segment, table, &req);
  *st = own == 0 || own == CDBSTATUS_BUFFER_TOO_SMALL ? 0 : CDBSTATUS_GONE;
  return 0;
}

WORD CDBFINDNAMEDVALUE(void* segment, WORD table, NAMEDVALUEREQ* req) {
  if (!req || !req->lpName) return 0;
  Seg s(segment);
  std::vector<Entry> es;
  if (!s.ok() || !readTable(s, table, &es, nullptr)) return 0;
  req->wHash = SYMHASH(0, req->lpName);
  int at = findIn(s, es, req->lpName, req->wHash);
  if (at < 0 || es[size_t(at)].kind != NAMEDVALUE_NEAR) return 0;
  return static_cast<WORD>(es[size_t(at)].hData + 2);
}

void CDBFREENAMEDVALUES(CDBSTATUS* st, void* segment, WORD table) {
  *st = 0;
  if (!table) return;
  Seg s(segment);
  if (!s.ok()) {
    *st = CDBSTATUS_BAD_HANDLE;
    return;
  }
  std::vector<Entry> es;
  if (!readTable(s, table, &es, nullptr)) {
    // A damaged table frees only itself: its handles cannot be trusted.
    *st = CDBSTATUS_DAMAGED;
    if (s.size(table) >= 0 && table != s.self) {
      CDBSTATUS ignore = 0;
      OBJFREENEAR(&ignore, segment, table);
    }
    return;
  }
  CDBSTATUS ignore = 0;
  for (const Entry& e : es) {
    freeData(s, segment, e.kind, e.hData);
    OBJFREENEAR(&ignore, segment, e.hName);
  }
  OBJFREENEAR(&ignore, segment, table);
}

VALUE CDBLISTNAMEDVALUES(CDBSTATUS* st, void* segment, WORD table, PLCONTEXT* ctx) {
  *st = 0;
  Seg s(segment);
  std::vector<Entry> es;
  if (!s.ok()) {
    *st = CDBSTATUS_BAD_HANDLE;
    return VALUE_EMPTY;
  }
  if (!readTable(s, table, &es, nullptr)) {
    *st = CDBSTATUS_DAMAGED;
    return VALUE_EMPTY;
  }
  std::vector<LPCSTR> names;
  for (const Entry& e : es)
    if (!hidden(nameOf(s, e))) names.push_back(nameOf(s, e));
  if (names.empty()) return VALUE_EMPTY;
  VALUE list = 0;
  if (!VALUENEWSTACK(ctx, &list, 0)) {
    *st = CDBSTATUS_NO_MEMORY;
    return VALUE_EMPTY;
  }
  // Pushed from the last, so the first entry ends on top.
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    VALUE v = 0;
    if (!VALUENEWSTRING(ctx, &v, *it, 0) || !STACKPUSHONE(ctx, list, v)) {
      VALUEFREE(ctx, list);
      *st = CDBSTATUS_NO_MEMORY;
      return VALUE_EMPTY;
    }
  }
  return list;
}

BOOL CDBENUMNAMEDVALUES(CDBSTATUS* st, PLCONTEXT* ctx, void* segment, WORD table, NAMEDVALUEENUMPROC proc,
                        DWORD user) {
  *st = 0;
  Seg s(segment);
  std::vector<Entry> es;
  if (!s.ok()) {
    *st = CDBSTATUS_BAD_HANDLE;
    return FALSE;
  }
  if (!readTable(s, table, &es, nullptr)) {
    *st = CDBSTATUS_DAMAGED;
    return FALSE;
  }
  // Names are copied first: the procedure may change the table.
  std::vector<std::pair<std::string, std::vector<BYTE>>> items;
  for (const Entry& e : es) {
    if (e.kind != NAMEDVALUE_NEAR || hidden(nameOf(s, e))) continue;
    std::vector<BYTE> bytes;
    dataOf(st, s, e, &bytes);
    items.emplace_back(nameOf(s, e), std::move(bytes));
  }
  for (auto& [name, bytes] : items) {
    if (bytes.empty()) continue;
    VALUESTREAM vs{bytes.data(), bytes.data() + bytes.size()};
    // Raw entries are no saved values: they are passed over, quietly.
    const BYTE quiet = ctx->fNoErrors;
    ctx->fNoErrors = 1;
    VALUE v = VALUELOADSTREAM(ctx, &vs);
    ctx->fNoErrors = quiet;
    if (VALUEKIND(v) == VK_NONE) continue;
    if (v == VALUE_NULLREF || v == VALUE_EMPTY) continue;
    VALUE text = 0;
    if (!VALUETOSTRING(ctx, &text, v)) {
      VALUEFREE(ctx, v);
      continue;
    }
    LPCSTR p = VALUESTRINGPOINTER(ctx, text);
    DWORD n = VALUESTRINGLENGTH(ctx, text);
    BOOL go = proc(st, name.c_str(), p ? p : "", p ? n : 0, user);
    if (text != v) VALUEFREE(ctx, text);
    VALUEFREE(ctx, v);
    if (!go || *st) return FALSE;
  }
  return TRUE;
}

BOOL CDBCOPYNAMEDVALUES(CDBSTATUS* st, OBJID target, void* sourceSegment, WORD table) {
  *st = 0;
  Seg s(sourceSegment);
  std::vector<Entry> es;
  if (!s.ok()) {
    *st = CDBSTATUS_BAD_HANDLE;
    return FALSE;
  }
  if (!readTable(s, table, &es, nullptr)) {
    *st = CDBSTATUS_DAMAGED;
    return FALSE;
  }
  if (es.empty()) return TRUE;
  if (!g_services.setObjProp) {
    *st = CDBSTATUS_NO_SUCH_PAGE;
    return FALSE;
  }
  // Everything is read before the first set: the target may share the segment.
  std::vector<std::pair<std::string, std::vector<BYTE>>> items;
  for (const Entry& e : es) {
    std::vector<BYTE> bytes;
    if (!dataOf(st, s, e, &bytes)) return FALSE;
    items.emplace_back(nameOf(s, e), std::move(bytes));
  }
  for (auto& [name, bytes] : items) {
    NAMEDVALUEREQ req{};
    req.lpName = name.c_str();
    req.wHash = SYMHASH(0, req.lpName);
    req.lpData = bytes.data();
    req.cbData = static_cast<DWORD>(bytes.size());
    if (!g_services.setObjProp(st, target, GOPROP_USERPROPVALUE, &req) || *st) {
      if (!*st) *st = CDBSTATUS_NO_SUCH_PAGE;
      return FALSE;
    }
  }
  return TRUE;
}

}  // extern "C"
