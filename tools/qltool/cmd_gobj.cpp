// qltool gobj: the graphic object classes. `gobj classes` lists the class
// rows, `gobj class T` shows one row's 60-byte record, `gobj props [T]` the
// property identifiers with their script words (for a type: who answers
// each), `gobj word W` the identifier of a script word, `gobj record T` a new
// record of a type as the allocator makes it, and `gobj draw OUT.png` draws
// every fill pattern (twice, as rectangle records sharing cached brushes and
// pens) and every line style; `gobj shapes OUT.png` draws every shape class
// (cmd_gobj_shapes.cpp).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "args.h"
#include "command.h"
#include "platform/surface.h"
#include "render/classes.h"
#include "render/dcstate.h"
#include "render/gobject.h"
#include "render/patterns.h"
#include "render/propids.h"
#include "store/objfile.h"

int gobjShapes(const std::string& out);

namespace {

using namespace ql::render;

int fail(const char* what, const std::string& arg) {
  std::fprintf(stderr, "qltool gobj: %s %s\n", what, arg.c_str());
  return 1;
}

// Bit i of flags picks names[i], lowest bit first, so 0x0011 gives "fPage,fText". A set bit whose
// slot is nullptr is dropped without a trace, and "-" therefore means that no named bit is set,
// not that the word is zero.
std::string flagNames(WORD flags) {
  static const char* const names[16] = {"fPage", "fBackground", "fGroup", "fControl", "fText", "fRecordField",
                                        "fLineShape", nullptr, nullptr, "fGraphic", "w38", "w40",
                                        "w42", nullptr, nullptr, "fOle"};
  std::string s;
  for (int i = 0; i < 16; ++i)
    if ((flags >> i & 1) && names[i]) s += (s.empty() ? "" : ",") + std::string(names[i]);
  return s.empty() ? "-" : s;
}

// A zero first byte means the class lacks the feature, and the second byte is then ignored: 0 and
// 38 give "-", 1 and 38 give "1/38".
std::string pair(BYTE a, BYTE b) { return a ? std::to_string(a) + "/" + std::to_string(b) : "-"; }

// Refuses anything outside 1 to GRAPHIC_MAXTYPE, so an accepted type can go straight to
// graphicClassRow. On failure *type keeps its old value.
bool typeArg(const std::string& s, WORD* type) {
  long v = 0;
  if (!qltool::args::number(s, 1, GRAPHIC_MAXTYPE, &v)) return false;
  *type = static_cast<WORD>(v);
  return true;
}

int classes() {
  for (WORD t = 1; t <= GRAPHIC_MAXTYPE; ++t) {
    const GRAPHICCLASSROW* r = graphicClassRow(t);
    // A row without a kind is an unused type number. It has to be skipped here because kind is
    // printed as a string.
    if (!r->kind) continue;
    std::printf("%2u %-20s size %-2u line %-5s fill %-5s vertices %-5s ref %-2s %s  %s / %s / %s\n", t, r->kind,
                r->size, pair(r->lineStyle, r->penSlot).c_str(), pair(r->pattern, r->brushSlot).c_str(),
                pair(r->vertexCount, r->vertexArray).c_str(), r->refRect ? std::to_string(r->refRect).c_str() : "-",
                flagNames(r->flags).c_str(), r->msgProc ? r->msgProc : "none", r->getProc ? r->getProc : "none",
                r->setProc ? r->setProc : "none");
  }
  return 0;
}

int oneClass(WORD t) {
  const GRAPHICCLASSROW* r = graphicClassRow(t);
  if (!r->kind) {
    std::printf("%u: empty row\n", t);
    return 0;
  }
  BYTE img[OBJCLASS_RECORD];
  classRecordImage(*r, img);
  // The offset counts from type 0, so type 1 sits one whole record past the base.
  std::printf("%u %s, at %d of the table area\n", t, r->kind, OBJCLASS_TABLEBASE + OBJCLASS_RECORD * t);
  // Twenty bytes to a line, so the 60-byte record fills three lines exactly.
  for (int i = 0; i < OBJCLASS_RECORD; ++i) std::printf("%02X%s", img[i], i % 20 == 19 ? "\n" : " ");
  return 0;
}

// A null result stands for every route not listed, and props() takes it to mean that the type does
// not answer the property.
const char* routeName(PropRoute r) {
  switch (r) {
    case PropRoute::Class: return "class";
    case PropRoute::LineShape: return "line shape";
    case PropRoute::Shared: return "shared";
    default: return nullptr;
  }
}

// Without byType the type is ignored and the route is an empty string rather than null, so no
// identifier is skipped. With it, only the identifiers that have a named route for type t are
// printed.
int props(bool byType, WORD t) {
  size_t n = 0;
  const PropertyId* ids = propertyIds(&n);
  for (size_t i = 0; i < n; ++i) {
    const char* route = byType ? routeName(propertyRoute(t, ids[i].id)) : "";
    if (!route) continue;
    if (ids[i].word) std::printf("0x%04X %s", ids[i].id, ids[i].word);
    else std::printf("0x%04X (%s)", ids[i].id, ids[i].label);
    // Both formats take one string, so the same argument serves either; in the plain list the
    // empty route just ends the line.
    std::printf(byType ? "  %s\n" : "%s\n", route);
  }
  return 0;
}

int word(const std::string& w) {
  WORD id = propertyByWord(w.c_str());
  if (!id) return fail("no property is named", w);
  std::printf("0x%04X\n", id);
  return 0;
}

// Makes the record in a page of a temporary book, dumps it before anything but the allocator has
// written to it, and closes the book again.
int record(WORD t) {
  const GRAPHICCLASSROW* r = graphicClassRow(t);
  // The common head is read through GraphicObjectView below, so a type whose record is shorter
  // than head::kSize cannot be shown.
  if (!r->kind || r->size < head::kSize) return fail("no record of its own for type", std::to_string(t));
  CDBSTATUS st = 0;
  WORD none = 0;
  OBJINIT(&st, 0, &none);
  // Each step runs only when the one before gave something non-zero, so a failure anywhere falls
  // through to a zero off and one check covers the whole chain.
  HOBJFILE f = OBJFILECREATE(&st, OBJKIND_BOOK);
  OBJID page = f ? OBJNEWSEG(&st, f, 5, 120) : 0;
  void* seg = page ? OBJLOCK(&st, f, page) : nullptr;
  // The size goes in the low word and the type in the high word; draw() below passes 40 and 8 the
  // same way, which makes 0x00080028.
  WORD off = seg ? GRAPHICALLOC(&st, seg, LOWORD(page), MAKELONG(r->size, t)) : 0;
  if (!off) {
    if (f) OBJFILECLOSE(&st, f, TRUE);
    return fail("cannot make a record, status", std::to_string(st));
  }
  auto* rec = static_cast<uint8_t*>(OBJLOCKNEAR(&st, seg, off));
  std::printf("type %u at %04X, %u bytes:\n", t, off, r->size);
  // The second test ends the last line when the size is no multiple of 16, and being joined by
  // "or" it adds no blank line when it is one.
  for (int i = 0; i < r->size; ++i) std::printf("%02X%s", rec[i], i % 16 == 15 || i + 1 == r->size ? "\n" : " ");
  GraphicObjectView v = GraphicObjectView::of(rec);
  std::printf("owner %04X flags %02X\n", v.parent(), v.flags());
  // Nothing is printed for a record from which no vertices can be read.
  if (auto pts = readVertices(v)) std::printf("vertices %zu\n", pts->size());
  // Locks are given back innermost first: the record, then its page, and only then is the book
  // closed.
  OBJUNLOCK(&st, rec);
  OBJUNLOCK(&st, seg);
  OBJFILECLOSE(&st, f, TRUE);
  return 0;
}

// Every pattern twice, each cell a rectangle record of its own whose pen and
// brush come from the caches (so the two copies share them), then the nine
// line styles as frames drawn through the DC state.
int draw(const std::string& out, bool mono, bool print) {
  constexpr int kCell = 24, kCols = 20, kPatterns = 130;  // 1-128, 253, 254
  // Rounds up to whole rows: 260 cells in 20 columns give 279 / 20 = 13 rows. The surface is then
  // 480 by 352 pixels, the last 40 of the height being the strip for the line styles.
  const int rows = (2 * kPatterns + kCols - 1) / kCols;
  ql::platform::gdi::Surface surf(kCols * kCell, rows * kCell + 40, 0x00FFFFFF);
  HDC dc = ql::platform::gdi::CreateSurfaceDC(&surf, POINT{0, 0},
                                    RECT{0, 0, static_cast<int16_t>(surf.width), static_cast<int16_t>(surf.height)});
  DCSTATE* s = dc ? DCSTATENEW() : nullptr;
  CDBSTATUS st = 0;
  WORD none = 0;
  OBJINIT(&st, 0, &none);
  HOBJFILE f = OBJFILECREATE(&st, OBJKIND_BOOK);
  OBJID page = f ? OBJNEWSEG(&st, f, 5, 64) : 0;
  void* seg = page ? OBJLOCK(&st, f, page) : nullptr;
  if (!s || !seg) {
    if (f) OBJFILECLOSE(&st, f, TRUE);
    if (dc) ql::platform::gdi::ReleaseSurfaceDC(dc);
    return fail("cannot make a drawing context or a page for", out);
  }
  // This state is shared beyond the function, so it is set before the first pen or brush is made
  // and put back to its defaults at the end.
  drawingState().colorDrawing = !mono;
  drawingState().outputFlags = print ? IMOUT_PRINTING : 0;
  DCSTATESETDC(s, dc);
  if (mono) {
    DCSTATESETTEXTCOLOR(s, 0);
    DCSTATESETBACKCOLOR(s, RGB(255, 255, 255));
  }
  // The offsets are kept so that all records stay allocated until both passes are drawn and the
  // caches are counted; freeing each one in the loop would spoil the sharing that the counts are
  // meant to show.
  std::vector<WORD> records;
  int refused = 0;
  for (int i = 0; i < 2 * kPatterns; ++i) {
    // p runs from 1 to 130 and then starts again. The last two are moved past the gap in the
    // pattern numbers: 128 stays 128, 129 becomes 253 and 130 becomes 254; i = 130 gives pattern 1
    // once more.
    int p = i % kPatterns + 1;
    BYTE pattern = static_cast<BYTE>(p <= 128 ? p : p + 124);
    WORD off = GRAPHICALLOC(&st, seg, LOWORD(page), MAKELONG(40, 8));
    auto* rec = off ? static_cast<uint8_t*>(OBJLOCKNEAR(&st, seg, off)) : nullptr;
    if (!rec) break;
    records.push_back(off);
    GraphicObjectView v = GraphicObjectView::of(rec);
    int x = (i % kCols) * kCell, y = (i / kCols) * kCell;
    // Two pixels are left free on each side, so neighbouring 24-pixel cells show a gap of four
    // between their rectangles.
    v.setRect(head::kBounds, RECT{static_cast<int16_t>(x + 2), static_cast<int16_t>(y + 2),
                                  static_cast<int16_t>(x + kCell - 2), static_cast<int16_t>(y + kCell - 2)});
    // Both colours are in the record before OBJSETPATTERNS runs; the brush and pen handles are
    // read back from it only afterwards.
    v.setDword(head::kStroke, RGB(0, 0, 160));
    v.setDword(head::kFill, RGB(255, 224, 128));
    if (!OBJSETPATTERNS(&st, rec, 8, 4, pattern)) ++refused;
    // The brush handle is the word at offset 38 and the pen handle the one at 35. With no brush
    // the cell stays blank, though the record still counts in the total and is freed with the
    // others.
    if (WORD b = v.word(38).value_or(0)) {
      DCSTATESELECTBRUSH(s, b);
      DCSTATESELECTPEN(s, v.word(35).value_or(0));
      RECT r = *v.bounds();
      Rectangle(dc, r.left, r.top, r.right, r.bottom);
    }
    OBJUNLOCK(&st, rec);
  }
  std::printf("records %zu, refused %d, brushes cached %zu, pens cached %zu\n", records.size(), refused,
              cachedBrushes(), cachedPens());
  const int y0 = rows * kCell;
  // A hollow brush leaves only the outline of each frame visible, so what shows is the line style
  // alone.
  DCSTATESETPATTERNBRUSH(s, PATTERN_HOLLOW, 0, 0);
  for (BYTE style = 1; style <= LINESTYLE_MAX; ++style) {
    // Frames are 34 pixels wide at steps of 40: style 1 starts at x = 4, style 9 at 324 and ends
    // at 358, well inside the 480-pixel width.
    int x = (style - 1) * 40 + 4;
    DCSTATESETLINESTYLE(s, style, RGB(160, 0, 0));
    Rectangle(dc, x, y0 + 4, x + 34, y0 + 34);
  }
  DCSTATESETLINESTYLE(s, 4, 0);
  // A stock brush takes the place of the selected one before the records go, since a GDI object
  // must not be deleted while it is selected into a DC.
  DCSTATESELECTBRUSH(s, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  for (WORD off : records) OBJFREENEAR(&st, seg, off);
  OBJUNLOCK(&st, seg);
  OBJFILECLOSE(&st, f, TRUE);
  // The state lets go of the DC before it is freed, and the DC is released only after that. The
  // surface outlives both, so the picture can be saved last.
  DCSTATESETDC(s, 0);
  DCSTATEFREE(s);
  std::printf("after the records and the DC state went: brushes cached %zu, pens cached %zu\n", cachedBrushes(),
              cachedPens());
  ql::platform::gdi::ReleaseSurfaceDC(dc);
  drawingState() = DrawingState{};
  return ql::platform::gdi::SavePng(surf, out) ? 0 : fail("cannot write", out);
}

int cmdGobj(const QlArgs& args) {
  WORD t = 0;
  if (args.size() == 1 && args[0] == "classes") return classes();
  // typeArg is part of the condition, so a bad type number matches no command and ends at the
  // usage text like any other wrong argument.
  if (args.size() == 2 && args[0] == "class" && typeArg(args[1], &t)) return oneClass(t);
  if (args.size() == 1 && args[0] == "props") return props(false, 0);
  if (args.size() == 2 && args[0] == "props" && typeArg(args[1], &t)) return props(true, t);
  if (args.size() == 2 && args[0] == "word") return word(args[1]);
  if (args.size() == 2 && args[0] == "record" && typeArg(args[1], &t)) return record(t);
  if (args.size() == 2 && args[0] == "shapes") return gobjShapes(args[1]);
  if (args.size() >= 2 && args[0] == "draw") {
    bool mono = false, print = false;
    // Options may come in any order after the output name; an unknown one stops the command before
    // anything is drawn.
    for (size_t i = 2; i < args.size(); ++i) {
      if (args[i] == "--mono") mono = true;
      else if (args[i] == "--print") print = true;
      else return qlUsage("gobj");
    }
    return draw(args[1], mono, print);
  }
  return qlUsage("gobj");
}

QlCommand gobj{"gobj",
               "gobj classes|class T|props [T]|word W|record T|draw OUT.png [--mono] [--print]|shapes OUT.png  graphic object classes",
               cmdGobj};

}  // namespace
