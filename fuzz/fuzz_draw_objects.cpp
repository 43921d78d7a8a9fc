// fuzz-libs: ql30bas
// The draw list of a layer is read from the layer's object list, its order
// array and the member arrays of its groups, all as a book file stored
// them. Whatever the links hold, the reader must stay inside the objects it
// follows and end.
//
// Input: the object list record (14 bytes), a count byte, then the order
// array's entries and the records: each record is a type byte, a size byte
// and its bytes (groups link member arrays, which are records too).
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "render/display.h"
#include "store/dispatch.h"
#include "store/layerlist.h"
#include "store/objfile.h"

namespace {
void setUp() {
  static bool done = [] {
    char tmpl[] = "/tmp/qlfuzzdrawXXXXXX";
    std::string dir = mkdtemp(tmpl);
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/cfg").c_str(), 1);
    CDBSTATUS st = 0;
    WORD none = 0;
    OBJINIT(&st, 0, &none);
    return true;
  }();
  (void)done;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUp();
  if (size < LAYEROBJLIST_SIZE + 1 || size > 2000) return 0;
  CDBSTATUS st = 0;
  HOBJFILE f = OBJFILECREATE(&st, OBJKIND_BOOK);
  if (!f) return 0;
  OBJID page = OBJNEWSEG(&st, f, 5, 64);
  auto* seg = page ? static_cast<uint8_t*>(OBJLOCK(&st, f, page)) : nullptr;
  if (seg) {
    auto* list = static_cast<uint8_t*>(OBJNEWNEAR(&st, seg, MAKELONG(LAYEROBJLIST_SIZE + 2, OBJTYPE_LAYERLIST)));
    WORD entries = data[LAYEROBJLIST_SIZE];
    size_t at = LAYEROBJLIST_SIZE + 1;
    WORD orderBytes = static_cast<WORD>(std::min<size_t>(entries * 2u, size - at));
    auto* order = static_cast<uint8_t*>(OBJNEWNEAR(&st, seg, MAKELONG(static_cast<WORD>(orderBytes + 2), 0)));
    if (list && order) {
      std::memcpy(list, data, LAYEROBJLIST_SIZE);
      std::memcpy(order, data + at, orderBytes);
      at += orderBytes;
      // The records come after: their offsets are what the links may name.
      while (at + 2 <= size) {
        WORD type = data[at], bytes = data[at + 1];
        at += 2;
        bytes = static_cast<WORD>(std::min<size_t>(bytes, size - at));
        auto* rec = static_cast<uint8_t*>(OBJNEWNEAR(&st, seg, MAKELONG(static_cast<WORD>(bytes + 2), type)));
        if (!rec) break;
        std::memcpy(rec, data + at, bytes);
        at += bytes;
      }
      // The page's own links name the list at the place a book keeps it.
      // An order link of 0 names the array made here.
      CDBSTATUS ls = 0;
      ql::store16(seg + LAYER_LISTHANDLE, LOWORD(OBJOPTOOH(&ls, list)));
      if (!ql::load16(list + 12)) ql::store16(list + 12, LOWORD(OBJOPTOOH(&ls, order)));
      std::vector<IMDRAWOBJECT> objs;
      ql::render::layerObjectsOf(&ls, seg, &objs);
      for (const IMDRAWOBJECT& o : objs) {
        int layer = -1;
        uint8_t* rec = static_cast<uint8_t*>(OBJLOCKNEAR(&ls, seg, o.offset));
        if (rec) {
          ql::render::owningLayer(rec, &layer);
          OBJUNLOCK(&ls, rec);
        }
      }
    }
    OBJUNLOCK(&st, seg);
  }
  OBJFILECLOSE(&st, f, TRUE);
  return 0;
}
