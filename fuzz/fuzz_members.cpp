// fuzz-libs: ql30bas
// Member tables and layer object lists come from books: their counts,
// capacities, handles and offsets may be anything. Every lookup, count,
// visit and listing must stay inside the segment and leave its arena sound.
//
// Input: the 10-byte member table record, the 14-byte list record, a byte
// with the entry table's length, a byte with the order array's length, those
// bytes, then a name to look up. A handle or offset with bit 15 set is taken
// as "the array" or "object n" of the segment, so that the bytes can reach
// real objects; others stand as they are.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "book_file.h"
#include "store/arena.h"
#include "store/layerlist.h"
#include "store/members.h"
#include "store/objfile.h"

namespace {

#define require QLFUZZ_REQUIRE

HOBJFILE fileOnce() {
  static HOBJFILE f = [] {
    qlfuzz::privateFolder();
    CDBSTATUS st = 0;
    WORD none = 0;
    OBJINIT(&st, 0, &none);
    return OBJFILECREATE(&st, OBJKIND_BOOK);
  }();
  return f;
}

BYTE* newNear(void* seg, WORD bytes, WORD type) {
  CDBSTATUS st = 0;
  auto* p = static_cast<BYTE*>(OBJNEWNEAR(&st, seg, MAKELONG(static_cast<WORD>(bytes + 2), type)));
  require(p != nullptr);
  return p;
}

DWORD countAll(void*, WORD, OBJID, WORD, void* data) {
  ++*static_cast<DWORD*>(data);
  return 0;
}
DWORD memberVisit(void*, WORD, OBJID, WORD, WORD) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 26) return 0;
  const size_t entryBytes = data[24], orderBytes = data[25];
  if (size < 26 + entryBytes + orderBytes) return 0;
  const uint8_t* entries = data + 26;
  const uint8_t* order = entries + entryBytes;
  std::string name(reinterpret_cast<const char*>(order + orderBytes), size - 26 - entryBytes - orderBytes);
  name = name.c_str();

  HOBJFILE file = fileOnce();
  require(file != 0);
  CDBSTATUS st = 0;
  OBJID id = OBJNEWSEG(&st, file, OBJTYPE_BACKGROUND, 101 + 2);
  require(id != 0);
  auto* layer = static_cast<BYTE*>(OBJLOCK(&st, file, id));
  require(layer != nullptr);
  BYTE* base = ql::store::segmentBase(layer);
  auto off = [&](const void* p) { return static_cast<WORD>(static_cast<const BYTE*>(p) - base); };

  // A few graphic objects with names, for the offsets to reach.
  WORD objs[6];
  const WORD types[6] = {8, OBJTYPE_GROUP, OBJTYPE_RECORDFIELD, OBJTYPE_FIELD, OBJTYPE_BUTTON, 8};
  for (int i = 0; i < 6; ++i) {
    BYTE* o = newNear(layer, 40, types[i]);
    ql::store32(o, static_cast<DWORD>(i + 1));
    BYTE* n = newNear(layer, 4, 0);
    std::memcpy(n, i % 2 ? "Ab" : "cD", 3);
    ql::store16(o + 6, off(n));
    ql::store16(o + 4, i == 5 ? off(layer) : 0);
    objs[i] = off(o);
  }
  auto mapOffset = [&](WORD w, WORD array) -> WORD {
    if (!(w & 0x8000)) return w;
    return (w & 0x4000) ? array : objs[(w & 0xFF) % 6];
  };

  BYTE* table = newNear(layer, MEMBERTABLE_SIZE, OBJTYPE_MEMBERTABLE);
  BYTE* list = newNear(layer, LAYEROBJLIST_SIZE, OBJTYPE_LAYERLIST);
  BYTE* earr = newNear(layer, static_cast<WORD>(entryBytes ? entryBytes : 2), 0);
  BYTE* oarr = newNear(layer, static_cast<WORD>(orderBytes ? orderBytes : 2), 0);
  std::memcpy(table, data, MEMBERTABLE_SIZE);
  std::memcpy(list, data + 10, LAYEROBJLIST_SIZE);
  std::memcpy(earr, entries, entryBytes);
  std::memcpy(oarr, order, orderBytes);
  ql::store16(table + 8, mapOffset(ql::load16(table + 8), off(earr)));
  ql::store16(list + 12, mapOffset(ql::load16(list + 12), off(oarr)));
  for (size_t i = 0; i + 6 <= entryBytes; i += 6) ql::store16(earr + i + 4, mapOffset(ql::load16(earr + i + 4), 0));
  for (size_t i = 0; i + 2 <= orderBytes; i += 2) ql::store16(oarr + i, mapOffset(ql::load16(oarr + i), 0));
  ql::store16(layer + 46, off(table));
  ql::store16(layer + LAYER_LISTHANDLE, off(list));

#define sound() require(ql::store::arena::verify(base, 8u + ql::store::arena::size(base)))
  sound();
  // Lookups and counts of the member table.
  const WORD members = CDBMEMBERCOUNT(layer);
  for (size_t i = 0; i + 4 <= entryBytes; i += 6) CDBFINDMEMBER(ql::load32(entries + i), table);
  CDBFINDMEMBER(0, table);
  CDBFINDMEMBER(0xFFFFFFFF, table);
  OBJMSGNEAR(&st, table, GOMSG_COUNTBYTYPE, 0xFFFF, 0);
  OBJMSGNEAR(&st, table, GOMSG_COUNTBYTYPE, 0, 0);
  OBJMSGNEAR(&st, table, GOMSG_VISIT, reinterpret_cast<OBJARG>(&memberVisit), 0);
  CDBSTATUS sst = 0;
  HGLOBAL saved = CDBSAVEMEMBERTABLE(&sst, layer);
  if (saved) GlobalFree(saved);
  sound();

  // The list's messages that read the order.
  const DWORD count = OBJMSGNEAR(&st, list, GOMSG_OBJECTCOUNT, 0, 0);
  require(count <= 140);  // what the order array (255 bytes at most, with its block's slack) holds
  OBJMSGNEAR(&st, list, GOMSG_FINDOBJECT, 0, 3);
  OBJMSGNEAR(&st, list, GOMSG_FINDOBJECT, 1, 2);
  OBJMSGNEAR(&st, list, GOMSG_FINDOBJECT, 2, reinterpret_cast<OBJARG>(name.c_str()));
  OBJMSGNEAR(&st, list, GOMSG_IDOF, 2, reinterpret_cast<OBJARG>(name.c_str()));
  OBJMSGNEAR(&st, list, GOMSG_ORDERTEST, objs[0], objs[5]);
  OBJMSGNEAR(&st, list, GOMSG_COUNTBYTYPE, OBJTYPE_RECORDFIELD, 0);
  OBJMSGNEAR(&st, list, GOMSG_RECORDFIELDAT, 1, 0);
  for (WORD flags : {0, 1, 4, 5, 18}) {
    DWORD seen = 0;
    LAYERVISITARGS args{flags, &seen};
    OBJMSGNEAR(&st, list, GOMSG_VISIT, reinterpret_cast<OBJARG>(&countAll), reinterpret_cast<OBJARG>(&args));
  }
  LAYERTYPEDENTRY typed[16];
  OBJMSGNEAR(&st, list, GOMSG_LISTTYPED, MAKELONG(8, 16), reinterpret_cast<OBJARG>(typed));
  std::vector<BYTE> buf(6 * 130);
  OBJEXPORTMSGNEAR(&st, list, GOPROP_OBJECTS, reinterpret_cast<OBJARG>(buf.data()), 130, OBJMODE_GET);
  ql::store::setSendMode(OBJMODE_MESSAGE);
  HGLOBAL snap = static_cast<HGLOBAL>(OBJMSGNEAR(&st, list, GOMSG_SNAPSHOT, 0, 0));
  sound();

  // Changes: a move, a reorder, a removal of a member, a restore.
  OBJMSGNEAR(&st, list, GOMSG_SETLAYER, objs[0], 1);
  CDBREORDEROBJECT(&st, list, objs[1], objs[2], data[0] & 3);
  sound();
  if (entryBytes >= 4) CDBREMOVEMEMBER(ql::load32(entries), layer, nullptr);
  sound();
  if (snap) {
    OBJMSGNEAR(&st, list, GOMSG_RESTOREORDER, static_cast<OBJARG>(snap), 0);
    GlobalFree(snap);
  }
  sound();
  CDBSETMEMBERCOUNT(layer, static_cast<WORD>(members / 2));
  sound();
  OBJUNLOCK(&st, layer);
  OBJFREESEG(&st, file, id);
  return 0;
}
