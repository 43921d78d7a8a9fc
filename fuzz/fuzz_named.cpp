// fuzz-libs: qlsession
// Named value tables come from books: their counts, capacities, kinds and
// handles may be anything. Every read, listing, walk, set, delete and free
// must answer damage with status 116, stay inside the segment and leave its
// arena sound.
//
// Input: capacity word, count word, a byte with the number of pool objects
// (at most 12), for each a length byte and that many bytes; then the entries
// (8 bytes each, as stored); the rest is a name to look up and set. A handle
// with bit 15 set names pool object (h & 0xFF) % pool, so that the bytes can
// reach real objects. Two huge items are made beforehand, so that a huge
// record's item word (taken as it stands) can name a real item.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "book_file.h"
#include "store/arena.h"
#include "store/named.h"
#include "store/objfile.h"
#include "store/objstore_internal.h"
#include "store/status.h"
#include "value_client.h"

namespace {

#define require QLFUZZ_REQUIRE

HOBJFILE fileOnce() {
  static HOBJFILE f = [] {
    char tmpl[] = "/tmp/qlfuzznamedXXXXXX";
    std::string dir = mkdtemp(tmpl);
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/cfg").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
    CDBSTATUS st = 0;
    WORD none = 0;
    OBJINIT(&st, 0, &none);
    return OBJFILECREATE(&st, OBJKIND_BOOK);
  }();
  return f;
}

BOOL walk(CDBSTATUS*, LPCSTR name, LPCSTR text, DWORD n, DWORD) {
  require(name && text);
  volatile char sink = 0;
  for (DWORD i = 0; i < n; ++i) sink = static_cast<char>(sink ^ text[i]);
  return TRUE;
}

BOOL copyTo(CDBSTATUS*, OBJID, WORD, NAMEDVALUEREQ* req) {
  require(req->lpName && (req->cbData == 0 || req->lpData));
  return TRUE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzvalue::Client client;
  static bool once = [] {
    ql::store::setNamedValueServices({copyTo});
    return true;
  }();
  (void)once;
  if (size < 5) return 0;
  HOBJFILE file = fileOnce();
  if (!file) return 0;
  CDBSTATUS st = 0;
  OBJID id = OBJNEWSEG(&st, file, 0, 16 + 2);
  if (!id) return 0;
  auto* obj = static_cast<BYTE*>(OBJLOCK(&st, file, id));
  require(obj != nullptr);
  BYTE* base = ql::store::segAt(obj)->base;
  auto sound = [&](int line) {
    ql::store::LoadedSeg* s = ql::store::segAt(obj);
    if (!s || !ql::store::arena::verify(s->base, s->memSize())) {
      std::fprintf(stderr, "arena unsound at line %d\n", line);
      std::abort();
    }
  };

  WORD items[2] = {HUGENEWDATA(&st, file, 64), HUGENEWDATA(&st, file, 3000)};
  size_t pos = 0;
  const WORD cap = ql::load16(data), count = ql::load16(data + 2);
  const BYTE poolCount = static_cast<BYTE>(data[4] % 13);
  pos = 5;
  std::vector<WORD> pool;
  for (BYTE i = 0; i < poolCount && pos < size; ++i) {
    const BYTE n = data[pos++];
    auto* p = static_cast<BYTE*>(OBJNEWNEAR(&st, obj, MAKELONG(static_cast<WORD>(n + 2), 0)));
    require(p != nullptr);
    const size_t take = std::min<size_t>(n, size - pos);
    std::memcpy(p, data + pos, take);
    pos += take;
    pool.push_back(static_cast<WORD>(p - base));
  }
  auto handle = [&](WORD h) -> WORD {
    if (!(h & 0x8000)) return h;
    return pool.empty() ? 0 : pool[(h & 0xFF) % pool.size()];
  };
  const size_t shown = std::min<size_t>(count, (size - std::min(size, pos)) / 8);
  const size_t room = std::max<size_t>(shown, std::min<size_t>(cap, 64));
  auto* t = static_cast<BYTE*>(OBJNEWNEAR(&st, obj, MAKELONG(static_cast<WORD>(4 + 8 * room + 2), 0)));
  require(t != nullptr);
  ql::store16(t, cap);
  ql::store16(t + 2, count);
  for (size_t i = 0; i < shown; ++i, pos += 8) {
    BYTE* e = t + 4 + 8 * i;
    e[0] = data[pos];
    e[1] = data[pos + 1];
    ql::store16(e + 2, handle(ql::load16(data + pos + 2)));
    ql::store16(e + 4, handle(ql::load16(data + pos + 4)));
    ql::store16(e + 6, ql::load16(data + pos + 6));
  }
  std::string name(reinterpret_cast<const char*>(data) + std::min(size, pos), size - std::min(size, pos));
  name = name.c_str();  // up to its first 0
  if (name.empty()) name = "x";
  WORD table = static_cast<WORD>(t - base);
  sound(__LINE__);

  PLCONTEXT* ctx = &client.ctx;
  std::vector<ql::store::NamedEntryInfo> es;
  const bool whole = ql::store::readNamedTable(&st, obj, table, &es);
  require(whole || st == CDBSTATUS_DAMAGED);
  NAMEDVALUEREQ r{};
  r.fValue = 1;
  r.lpContext = ctx;
  r.lpName = name.c_str();
  if (CDBGETNAMEDVALUEDATA(&st, obj, table, &r)) VALUEFREE(ctx, r.vValue);
  require(st == 0 || st == CDBSTATUS_DAMAGED || st == CDBSTATUS_NO_MEMORY);
  std::vector<BYTE> buf(4096);
  r.fValue = 0;
  r.lpData = buf.data();
  r.cbData = static_cast<DWORD>(buf.size());
  CDBGETNAMEDVALUEDATA(&st, obj, table, &r);
  require(r.cbData <= buf.size());
  CDBRESETPLERR(ctx);
  VALUE list = CDBLISTNAMEDVALUES(&st, obj, table, ctx);
  VALUEFREE(ctx, list);
  CDBENUMNAMEDVALUES(&st, ctx, obj, table, walk, 0);
  CDBCOPYNAMEDVALUES(&st, 1, obj, table);
  CDBFINDNAMEDVALUE(obj, table, &r);
  sound(__LINE__);
  r.fValue = 1;
  r.vValue = VALUEFROMINT(5);
  table = CDBSETNAMEDVALUE(&st, obj, table, &r);
  require(whole ? (st == 0 || st == CDBSTATUS_LAYER_FULL) : st == CDBSTATUS_DAMAGED);
  sound(__LINE__);
  r.vValue = VALUE_EMPTY;
  table = CDBSETNAMEDVALUE(&st, obj, table, &r);
  sound(__LINE__);
  CDBFREENAMEDVALUES(&st, obj, table);
  sound(__LINE__);
  CDBRESETPLERR(ctx);
  for (WORD item : items)
    if (item && HUGEGETDATA(&st, file, nullptr, item, 0)) HUGEFREEDATA(&st, file, item);
  OBJUNLOCK(&st, obj);
  OBJFREESEG(&st, file, id);
  return 0;
}
