// qltool gobj shapes OUT.png: every shape class made with its creation
// defaults in a cell of a grid, drawn through its class as the level drawing
// draws it (96 pixels per inch), with line ends shown on the line shapes;
// for each it prints its type, bounds, point count and whether its centre
// and its top-left corner hit it.
#include <cstdio>
#include <string>

#include "platform/surface.h"
#include "ql30utl/units.h"
#include "render/classes.h"
#include "render/dcstate.h"
#include "render/drawlevels.h"
#include "render/gobject.h"
#include "render/propids.h"
#include "render/shapes.h"
#include "store/dispatch.h"
#include "store/objfile.h"

namespace {

using namespace ql::render;

// With the inset on both sides each shape gets a box of 76 by 76 pixels.
constexpr int kCell = 100, kCols = 4, kInset = 12;  // pixels
// 1440 units an inch divided by 96 pixels is 15. The grid is 400 by 300 pixels, at most 6000
// units, so every coordinate fits the 16-bit RECT fields.
constexpr int kTwips = 15;                          // page units a pixel at 96 ppi
constexpr WORD kTypes[] = {8, 12, 13, 14, 15, 16, 17, 18, 19, 20};

// Sends one message or property request to a record and puts the send mode back to plain messages,
// so that an OBJMODE_SET call cannot colour the next one. The status is dropped; callers see only
// the returned value.
DWORD send(void* rec, WORD number, OBJARG a, OBJARG b, WORD mode = OBJMODE_MESSAGE) {
  CDBSTATUS st = 0;
  DWORD r = OBJEXPORTMSGNEAR(&st, rec, number, a, b, mode);
  ql::store::setSendMode(OBJMODE_MESSAGE);
  return r;
}

// Packs a pixel position as page units, x in the low word and y in the high word: 50,50 becomes
// 750,750, or 0x02EE02EE.
DWORD pagePoint(int x, int y) { return MAKELONG(static_cast<WORD>(x * kTwips), static_cast<WORD>(y * kTwips)); }

}  // namespace

int gobjShapes(const std::string& out) {
  const int rows = static_cast<int>((std::size(kTypes) + kCols - 1) / kCols);
  ql::platform::gdi::Surface surf(kCols * kCell, rows * kCell, 0x00FFFFFF);
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  INITMETRICS(screen, 0, 0, MAKELONG(0, 100));
  HDC dc = ql::platform::gdi::CreateSurfaceDC(&surf, POINT{0, 0},
                                    RECT{0, 0, static_cast<int16_t>(surf.width), static_cast<int16_t>(surf.height)});
  DCSTATE* state = dc ? DCSTATENEW() : nullptr;
  CDBSTATUS st = 0;
  WORD none = 0;
  OBJINIT(&st, 0, &none);
  // The shapes are driven by messages to their classes rather than by direct GDI calls, so the
  // classes are registered before the first send().
  GRAPHICREGISTERCLASSES();
  HOBJFILE f = OBJFILECREATE(&st, OBJKIND_BOOK);
  OBJID page = f ? OBJNEWSEG(&st, f, 5, 64) : 0;
  void* seg = page ? OBJLOCK(&st, f, page) : nullptr;
  int result = 0;
  if (!state || !seg) {
    std::fprintf(stderr, "qltool gobj: cannot make a drawing context or a page for %s\n", out.c_str());
    result = 1;
  } else {
    DCSTATESETDC(state, dc);
    for (size_t i = 0; i < std::size(kTypes); ++i) {
      const WORD type = kTypes[i];
      // Cells fill row by row: i = 5 is column 1 of row 1, at pixel 100,100.
      const int x = static_cast<int>(i % kCols) * kCell, y = static_cast<int>(i / kCols) * kCell;
      const GRAPHICCLASSROW* row = graphicClassRow(type);
      WORD off = GRAPHICALLOC(&st, seg, LOWORD(page), MAKELONG(row->size, type));
      auto* rec = off ? static_cast<uint8_t*>(OBJLOCKNEAR(&st, seg, off)) : nullptr;
      if (!rec) break;
      // In page units, not pixels: the first cell's box runs from 12 * 15 = 180 to 88 * 15 = 1320
      // both ways.
      const RECT b{static_cast<int16_t>((x + kInset) * kTwips), static_cast<int16_t>((y + kInset) * kTwips),
                   static_cast<int16_t>((x + kCell - kInset) * kTwips), static_cast<int16_t>((y + kCell - kInset) * kTwips)};
      // The bounds are in the record before GOMSG_INIT arrives, and the same rectangle goes with
      // the message by address, so b has to live through the call.
      GraphicObjectView::of(rec).setRect(head::kBounds, b);
      send(rec, GOMSG_INIT, reinterpret_cast<OBJARG>(&b), 0);
      send(rec, GOPROP_STROKECOLOR, RGB(0, 0, 160), 0, OBJMODE_SET);
      send(rec, GOPROP_FILLCOLOR, RGB(255, 200, 80), 0, OBJMODE_SET);
      send(rec, GOPROP_LINESTYLE, 6, 0, OBJMODE_SET);
      send(rec, GOPROP_LINEENDS, LINEENDS_AT_END | LINEENDS_AT_START, 0, OBJMODE_SET);
      // The end style cycles through 0, 1 and 2 over the grid. Like the line ends, it is sent to
      // every shape, without a check whether the shape has ends.
      send(rec, GOPROP_LINEENDSTYLE, i % 3, 0, OBJMODE_SET);
      IMDRAWREC draw;
      draw.dcstate = state;
      draw.level = 1;
      // The draw record needs its state and level filled in, and the DC set up for this object,
      // before GOMSG_DRAW gets its address.
      IMSETOBJECTDC(&draw, rec, type);
      send(rec, GOMSG_DRAW, reinterpret_cast<OBJARG>(&draw), 0);
      const DWORD centre = send(rec, GOMSG_POINTTEST, pagePoint(x + kCell / 2, y + kCell / 2), 0);
      // One pixel inside the box on both axes, so a shape that does not fill its corner can answer
      // differently here than at the centre.
      const DWORD corner = send(rec, GOMSG_POINTTEST, pagePoint(x + kInset + 1, y + kInset + 1), 0);
      std::printf("%-17s bounds %d,%d,%d,%d points %u centre %s corner %s\n", row->kind, b.left, b.top, b.right,
                  b.bottom, SHAPEPOINTCOUNT(rec), centre ? "hit" : "miss", corner ? "hit" : "miss");
      OBJUNLOCK(&st, rec);
    }
    if (!ql::platform::gdi::SavePng(surf, out)) {
      std::fprintf(stderr, "qltool gobj: cannot write %s\n", out.c_str());
      result = 1;
    }
  }
  // Success and failure both end here, so each handle is tested before it is given back. The page
  // is unlocked before its book closes, and the state drops the DC before the DC is released.
  if (seg) OBJUNLOCK(&st, seg);
  if (f) OBJFILECLOSE(&st, f, TRUE);
  if (state) {
    DCSTATESETDC(state, 0);
    DCSTATEFREE(state);
  }
  if (dc) ql::platform::gdi::ReleaseSurfaceDC(dc);
  if (screen) DeleteDC(screen);
  return result;
}
