// qltool render hit BOOK N X,Y (a row of the render family's table): opens the book in a client with the display
// bound, shows page N (from 1) and names the topmost object under the point
// (page units), with the group it lies in:
//
//   page 1 at 300,400: Rectangle id 4097 "box" on the page in Group id 4100 "pair"
//   page 1 at 900,700: Field id 3 "title" on the page on hotword id 1
//
// or "nothing" when no object lies there. Exit code 0 either way, 1 when the
// book or page cannot be shown, 2 for bad usage.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "command.h"
#include "render/classes.h"
#include "render/display.h"
#include "render/gobject.h"
#include "render/group.h"
#include "render/hittest.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/pagelist.h"

namespace {

constexpr BYTE kOneImage = 0;
constexpr WORD kBackgroundKind = 4;

DWORD quiet(WORD, WORD, WORD, CDBNOTIFYPARAM*) { return 0; }

bool number(const std::string& s, long lo, long hi, long* out) {
  char* end = nullptr;
  *out = std::strtol(s.c_str(), &end, 10);
  return !s.empty() && end && *end == 0 && *out >= lo && *out <= hi;
}

bool point(const std::string& s, POINT* pt) {
  const size_t comma = s.find(',');
  long x = 0, y = 0;
  if (comma == std::string::npos || !number(s.substr(0, comma), -32768, 32767, &x) ||
      !number(s.substr(comma + 1), -32768, 32767, &y))
    return false;
  *pt = POINT{static_cast<SHORT>(x), static_cast<SHORT>(y)};
  return true;
}

// "Kind id N "name"" of a record.
std::string describe(const ql::render::GraphicObjectView& v) {
  const GRAPHICCLASSROW* row = ql::render::graphicClassRow(v.type());
  std::string out = row && row->kind ? row->kind : "type " + std::to_string(v.type());
  out += " id " + std::to_string(v.id());
  if (auto name = v.name(); name && !name->empty()) out += " \"" + *name + "\"";
  return out;
}

// The member of a group (at any depth) with the id, or an empty view.
ql::render::GraphicObjectView memberWithId(const ql::render::GraphicObjectView& g, OBJID id, int depth = 0) {
  if (depth > GROUP_MAXDEPTH_HERE) return {};
  for (WORD off : ql::render::ownedMembers(g).value_or(std::vector<WORD>{})) {
    uint8_t* rec = g.nearObject(off, nullptr);
    ql::render::GraphicObjectView m = rec ? ql::render::GraphicObjectView::of(rec) : ql::render::GraphicObjectView{};
    if (!m.valid()) continue;
    if (m.id() == id) return m;
    if (m.type() == GROUP_TYPE)
      if (auto inner = memberWithId(m, id, depth + 1); inner.valid()) return inner;
  }
  return {};
}

}  // namespace

// The render family's "hit" row.
int qlRenderHit(const QlArgs& a) {
  long page = 0;
  POINT pt{};
  if (a.size() != 3 || !number(a[1], 1, 0xFFFF, &page) || !point(a[2], &pt)) return qlUsage("render");
  CDBSTATUS st = 0;
  CDBINIT(&st);
  if (st) return std::fprintf(stderr, "start: status %u\n", st), 1;
  IMINSTALLDISPLAY();
  CDBHANDLE c = CDBCREATEINSTANCE(&st, quiet, 1, kOneImage);
  if (!c) return std::fprintf(stderr, "client: status %u\n", st), 1;
  if (!CDBFILEOPEN(&st, c, a[0].c_str())) return std::fprintf(stderr, "%s: status %u\n", a[0].c_str(), st), 1;
  int rc = 0;
  if (!CDBVIEWPAGE(&st, c, FINDPAGE_POSITION, static_cast<OBJARG>(page - 1))) {
    std::fprintf(stderr, "page %ld: status %u\n", page, st);
    rc = 1;
  } else {
    HITINFO info;
    const WORD off = CDBOBJECTATPOINT(&st, pt, c, &info);
    IMCLIENTREC* r = ql::render::clientRec(c);
    const int layer = info.wLayerKind == kBackgroundKind ? 0 : 1;
    void* layerObject = r && r->view ? ql::render::viewLayerObject(*r->view, layer) : nullptr;
    ql::render::GraphicObjectView lv = layerObject ? ql::render::GraphicObjectView::of(layerObject)
                                                   : ql::render::GraphicObjectView{};
    uint8_t* found = off ? lv.nearObject(off, nullptr) : nullptr;
    std::printf("page %ld at %d,%d: ", page, pt.x, pt.y);
    if (st) {
      std::printf("status %u\n", st);
      rc = 1;
    } else if (!found) {
      std::printf("nothing\n");
    } else {
      ql::render::GraphicObjectView f = ql::render::GraphicObjectView::of(found);
      const char* where = layer == 0 ? "on the background" : "on the page";
      ql::render::GraphicObjectView inner =
          info.wFoundKind == GROUP_TYPE && info.idInner ? memberWithId(f, info.idInner) : ql::render::GraphicObjectView{};
      if (inner.valid()) {
        // The member under the point inside the outermost group.
        std::printf("%s %s in %s\n", describe(inner).c_str(), where, describe(f).c_str());
      } else if (info.wFlags & HIT_HOTWORD) {
        std::printf("%s %s on hotword id %u\n", describe(f).c_str(), where, info.idInner);
      } else {
        std::printf("%s %s\n", describe(f).c_str(), where);
      }
    }
  }
  CDBCLIENTSTATE* cs = ql::store::clientStateOf(ql::store::instanceOf(c)->hClientState);
  if (cs && (cs->wState & CDBVIEW_MASK) != CDBVIEW_NONE) CDBVIEWNONE(&st, c);
  CDBFILECLOSE(&st, c, TRUE);
  return rc;
}
