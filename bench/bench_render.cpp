// bench-libs: ql30bas
// Drawing a 1024x768 page of 500 mixed shapes through the levels (the
// background fill and the page level into two off-screen images, copied to
// the window), against drawing the same 500 figures straight with the GDI
// layer into a surface: the "ratio" counter is levels time over GDI time.
// And repainting one 50x50 damaged area against the full page draw: its
// "ratio" counter is the repaint's time over the full draw's.
//
// The shapes are records of the rectangle, ellipse and rounded-rectangle
// classes, drawn by their own classes; the straight side draws the same
// figures with the same pens and brushes, and the two pictures are compared.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "platform/user.h"
#include "ql30utl/units.h"
#include "render/classes.h"
#include "render/display.h"
#include "render/drawlevels.h"
#include "render/gobject.h"
#include "render/patterns.h"
#include "store/client.h"
#include "store/dispatch.h"
#include "store/layerclass.h"
#include "store/pagelist.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace ql::render;

constexpr int kWidth = 1024, kHeight = 768, kShapes = 500, kTwipsPerPixel = 15, kCorner = 8;
constexpr WORD kRect = 8, kEllipse = 12, kRoundRect = 13;
constexpr WORD kTypes[3] = {kRect, kEllipse, kRoundRect};
constexpr OBJID kBkgnd = 100, kPage = 200;

struct Figure {
  WORD type;
  RECT px;
  COLORREF colour;
  BYTE style, pattern;
};

struct Page {
  HOBJFILE file = 0;
  uint8_t* seg[2] = {nullptr, nullptr};
  std::vector<WORD> objects;
  std::vector<Figure> figures;
  WORD client = 0;
  ql::platform::gdi::Surface window{kWidth, kHeight};
  HDC windowDc = 0;
};
Page* g_page = nullptr;

BOOL pageSize(CDBSTATUS*, WORD, OBJID, SHORT* cx, SHORT* cy) {
  *cx = kWidth * kTwipsPerPixel;
  *cy = kHeight * kTwipsPerPixel;
  return TRUE;
}
BOOL layerObjects(CDBSTATUS*, WORD, OBJID layer, BOOL, std::vector<DrawListObject>* out) {
  out->clear();
  if (layer != kPage) return TRUE;
  for (WORD off : g_page->objects) {
    DrawListObject o;
    o.offset = off;
    o.type = kRect;
    o.flags = GOF_VISIBLE;
    out->push_back(o);
  }
  return TRUE;
}
void* layerRecord(const IMVIEW&, int layer) { return g_page->seg[layer]; }
DWORD notify(WORD code, WORD, WORD, CDBNOTIFYPARAM* p) {
  if (code != 44) return 0;
  auto* req = static_cast<IMDRAWREQUEST*>(PlatformPtrFromLParam(p->dwArg));
  if (!req->hdc) req->hdc = g_page->windowDc;
  CDBSTATUS st = 0;
  req->lpfnDraw(&st, req);
  return 0;
}

Page& page() {
  static Page* made = [] {
    char tmpl[] = "/tmp/qlbenchrenderXXXXXX";
    std::string dir = mkdtemp(tmpl);
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/cfg").c_str(), 1);
    auto* p = new Page;
    g_page = p;
    CDBSTATUS st = 0;
    CDBINIT(&st);
    GRAPHICREGISTERCLASSES();
    p->file = OBJFILECREATE(&st, OBJKIND_BOOK);
    OBJID bk = OBJNEWSEG(&st, p->file, 4, 101), pg = OBJNEWSEG(&st, p->file, 5, 79);
    p->seg[0] = static_cast<uint8_t*>(OBJLOCK(&st, p->file, bk));
    p->seg[1] = static_cast<uint8_t*>(OBJLOCK(&st, p->file, pg));
    p->seg[0][BKGND_PATTERN] = PATTERN_BACKGROUND;
    ql::store32(p->seg[0] + BKGND_FILL, RGB(255, 255, 255));
    for (int i = 0; i < kShapes; ++i) {
      WORD type = kTypes[i % 3];
      const GRAPHICCLASSROW* row = graphicClassRow(type);
      WORD off = GRAPHICALLOC(&st, p->seg[1], LOWORD(pg), MAKELONG(row->size, type));
      auto* rec = static_cast<uint8_t*>(OBJLOCKNEAR(&st, p->seg[1], off));
      GraphicObjectView v = GraphicObjectView::of(rec);
      int x = (i * 37) % (kWidth - 60), y = (i * 53) % (kHeight - 45), w = 20 + i % 40, h = 15 + i % 30;
      RECT px{SHORT(x), SHORT(y), SHORT(x + w), SHORT(y + h)};
      COLORREF c = RGB((i * 40) & 0xFF, (i * 90) & 0xFF, (i * 20) & 0xFF);
      v.setRect(head::kBounds, RECT{SHORT(px.left * kTwipsPerPixel), SHORT(px.top * kTwipsPerPixel), SHORT(px.right * kTwipsPerPixel),
                                    SHORT(px.bottom * kTwipsPerPixel)});
      v.setDword(head::kStroke, 0);
      v.setDword(head::kFill, c);
      BYTE style = static_cast<BYTE>(4 + i % 3), pattern = PATTERN_BACKGROUND;
      v.setByte(row->lineStyle, style);
      v.setByte(row->pattern, pattern);
      if (type == kRoundRect) {
        v.setWord(part::kCornerWidth, kCorner * kTwipsPerPixel);
        v.setWord(part::kCornerHeight, kCorner * kTwipsPerPixel);
      }
      OBJUNLOCK(&st, rec);
      p->objects.push_back(off);
      p->figures.push_back({type, px, c, style, pattern});
    }
    DisplayServices s{};
    s.pageSize = pageSize;
    s.layerObjects = layerObjects;
    installDrawing(s);
    setDisplayServices(s);
    DrawServices d{};
    d.layerObject = layerRecord;
    setDrawServices(d);
    p->windowDc = ql::platform::gdi::CreateSurfaceDC(&p->window, POINT{0, 0}, RECT{0, 0, kWidth, kHeight});
    p->client = CDBCREATEINSTANCE(&st, notify, 1, IMMODEL_TWO);
    IMATTACHVIEW(&st, p->client, 1, kPage, kBkgnd);
    return p;
  }();
  return *made;
}

// The whole page through the levels.
void drawPage(Page& p) {
  IMDAMAGEALL(p.client, 0);
  CDBSTATUS st = 0;
  CDBSYNCSCREENS(&st, p.client);
}

// The same figures straight with the GDI layer: the pens and brushes that
// the levels lock, selected figure by figure, into a surface.
void drawStraight(Page& p, HDC dc) {
  RECT all{0, 0, kWidth, kHeight};
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  FillRect(dc, &all, white);
  for (const Figure& f : p.figures) {
    HPEN pen = LOCKPEN(f.style, 0);
    HBRUSH brush = LOCKPATTERN(f.pattern, 0, f.colour);
    HGDIOBJ op = SelectObject(dc, pen), ob = SelectObject(dc, brush);
    if (f.type == kEllipse) Ellipse(dc, f.px.left, f.px.top, f.px.right, f.px.bottom);
    else if (f.type == kRoundRect) RoundRect(dc, f.px.left, f.px.top, f.px.right, f.px.bottom, kCorner, kCorner);
    else Rectangle(dc, f.px.left, f.px.top, f.px.right, f.px.bottom);
    SelectObject(dc, op);
    SelectObject(dc, ob);
    UNLOCKPEN(f.style, pen);
    UNLOCKPATTERN(f.pattern, brush);
  }
}

void BM_PageThroughLevelsVsGdi(benchmark::State& state) {
  Page& p = page();
  ql::platform::gdi::Surface plain(kWidth, kHeight);
  HDC plainDc = ql::platform::gdi::CreateSurfaceDC(&plain, POINT{0, 0}, RECT{0, 0, kWidth, kHeight});
  drawPage(p);  // the images are made before the timing
  Clock::duration levels{}, gdi{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    drawPage(p);
    auto t1 = Clock::now();
    drawStraight(p, plainDc);
    auto t2 = Clock::now();
    levels += t1 - t0;
    gdi += t2 - t1;
  }
  ql::platform::gdi::ReleaseSurfaceDC(plainDc);
  state.SetItemsProcessed(state.iterations() * kShapes);
  state.counters["ratio"] = gdi.count() ? static_cast<double>(levels.count()) / gdi.count() : 0;
  // The two pictures agree: a wrong drawing is not a fast one.
  size_t differ = 0;
  for (size_t i = 0; i < plain.pixels.size(); ++i) differ += plain.pixels[i] != p.window.pixels[i];
  state.counters["differing_pixels"] = static_cast<double>(differ);
}
BENCHMARK(BM_PageThroughLevelsVsGdi)->Unit(benchmark::kMillisecond);

void BM_RepaintSmallAreaVsFullPage(benchmark::State& state) {
  Page& p = page();
  drawPage(p);
  const RECT area{SHORT(500 * kTwipsPerPixel), SHORT(300 * kTwipsPerPixel), SHORT(550 * kTwipsPerPixel), SHORT(350 * kTwipsPerPixel)};
  Clock::duration small{}, full{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    IMDAMAGERECT(p.client, 1, &area);
    CDBSTATUS st = 0;
    CDBSYNCSCREENS(&st, p.client);
    auto t1 = Clock::now();
    drawPage(p);
    auto t2 = Clock::now();
    small += t1 - t0;
    full += t2 - t1;
  }
  state.counters["ratio"] = full.count() ? static_cast<double>(small.count()) / full.count() : 0;
}
BENCHMARK(BM_RepaintSmallAreaVsFullPage)->Unit(benchmark::kMillisecond);

}  // namespace
