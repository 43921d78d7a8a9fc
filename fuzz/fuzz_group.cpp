// fuzz-libs: ql30bas
// Groups come from book files: a damaged member count, member array or
// parent words must be refused with a status by the group class (bounds,
// moves, sizes, listing, point test, hit tests) and by the binding, and the
// teardown must free each object once, never crash or reach outside a
// record.
//
// Input: a member count byte (1-8), then per member a type byte and four
// bound words; then the group's count word, its array's size byte, the
// array's bytes (member offsets are indexes into the members when below 16,
// else raw offsets), and a byte whose bits give each member the group as
// its parent (bit clear: the page).
#include <cstdint>
#include <cstring>
#include <vector>

#include "book_file.h"
#include "graphic_fuzz.h"
#include "render/classes.h"
#include "render/gobject.h"
#include "render/group.h"
#include "render/hittest.h"
#include "render/layerbind.h"
#include "store/dispatch.h"
#include "store/layerlist.h"
#include "store/objfile.h"
#include "store/propids.h"

namespace {

void setUp() { qlfuzz::startGraphics(false); }

struct Reader {
  const uint8_t* p;
  size_t n;
  bool take(size_t k) { return n >= k; }
  uint8_t byte() { return n ? (--n, *p++) : 0; }
  WORD word() {
    WORD lo = byte();
    return static_cast<WORD>(lo | (byte() << 8));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUp();
  if (size < 4 || size > 512) return 0;
  Reader in{data, size};
  CDBSTATUS st = 0;
  HOBJFILE f = OBJFILECREATE(&st, OBJKIND_BOOK);
  if (!f) return 0;
  OBJID page = OBJNEWSEG(&st, f, 5, 120);
  auto* seg = page ? static_cast<uint8_t*>(OBJLOCK(&st, f, page)) : nullptr;
  if (!seg) {
    OBJFILECLOSE(&st, f, TRUE);
    return 0;
  }
  const WORD pageOff = OBJPRINCIPALOO(&st, seg);
  const int count = 1 + in.byte() % 8;
  std::vector<WORD> members;
  for (int i = 0; i < count; ++i) {
    const WORD type = static_cast<WORD>(in.byte() % (GRAPHIC_MAXTYPE + 1));
    const GRAPHICCLASSROW* row = ql::render::graphicClassRow(type);
    const WORD room = row && row->size ? row->size : 48;
    auto* rec = static_cast<uint8_t*>(OBJNEWNEAR(&st, seg, MAKELONG(static_cast<WORD>(room + 2), type)));
    if (!rec) break;
    RECT r{static_cast<SHORT>(in.word()), static_cast<SHORT>(in.word()), static_cast<SHORT>(in.word()),
           static_cast<SHORT>(in.word())};
    ql::render::GraphicObjectView v(rec, room, type);
    v.setRect(ql::render::head::kBounds, r);
    v.setByte(ql::render::head::kFlags, 1);
    members.push_back(LOWORD(OBJOPTOOH(&st, rec)));
  }
  auto* g = static_cast<uint8_t*>(OBJNEWNEAR(&st, seg, MAKELONG(GROUP_SIZE + 2, 11)));
  if (g && !members.empty()) {
    const WORD gOff = LOWORD(OBJOPTOOH(&st, g));
    g[ql::render::head::kFlags] = 1;
    ql::store16(g + ql::render::head::kParent, pageOff);
    ql::store16(g + GROUP_COUNT, in.word());
    const WORD arrSize = in.byte();
    auto* arr = static_cast<uint8_t*>(OBJNEWNEAR(&st, seg, MAKELONG(static_cast<WORD>(arrSize + 2), 0)));
    if (arr) {
      for (WORD k = 0; k + 1 < arrSize && in.take(2); k += 2) {
        WORD v = in.word();
        if (v < 16) v = v < members.size() ? members[v] : (v == 8 ? gOff : LOWORD(OBJOPTOOH(&st, arr)));
        ql::store16(arr + k, v);
      }
      ql::store16(g + GROUP_MEMBERS, LOWORD(OBJOPTOOH(&st, arr)));
    }
    const uint8_t parents = in.byte();
    for (size_t i = 0; i < members.size(); ++i) {
      uint8_t* m = static_cast<uint8_t*>(OBJLOCKNEAR(&st, seg, members[i]));
      if (!m) continue;
      ql::store16(m + ql::render::head::kParent, (parents >> i) & 1 ? gOff : pageOff);
      OBJUNLOCK(&st, m);
    }
    CDBSTATUS gs = 0;
    GROUPRECALCBOUNDS(&gs, g);
    GROUPMOVE(&gs, g, 15, -15);
    RECT to{-100, -100, 2000, 900};
    GROUPSETBOUNDS(&gs, g, &to);
    BYTE buf[128];
    OBJEXPORTMSGNEAR(&gs, g, GOPROP_OBJECTS, reinterpret_cast<OBJARG>(buf), sizeof buf, OBJMODE_GET);
    ql::store::setSendMode(OBJMODE_MESSAGE);
    ql::render::objectHit(g, POINT{100, 100}, ql::render::hitTolerance());
    ql::render::outermostGroup(g);
    OBJBINDGDI(&gs, 0x77, g, BIND_TAKE | BIND_FORGET);
    OBJRELEASEGDI(g, 0x77);
    OBJFREENEAR(&gs, seg, gOff);  // the teardown frees the members the group owns
  }
  OBJUNLOCK(&st, seg);
  OBJFILECLOSE(&st, f, TRUE);
  return 0;
}
