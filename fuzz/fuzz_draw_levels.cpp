// fuzz-libs: ql30bas
// A page whose records come from the input is drawn through the levels:
// whatever the records hold (types, flags, bounds, line styles, patterns,
// links), the redraw, the repaint of a damaged area and the printout must
// stay inside the records and end.
//
// Input: a byte of display options (memory model in bits 0-1, bit 2 the
// direct bit forced on every second record, bit 3 a damaged rectangle
// before the second redraw), then records: each a type byte, a size byte
// and its bytes. Every record goes into the page's object list.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "platform/user.h"
#include "render/classes.h"
#include "render/display.h"
#include "render/drawlevels.h"
#include "render/gobject.h"
#include "render/patterns.h"
#include "store/client.h"
#include "store/dispatch.h"
#include "store/layerclass.h"
#include "store/layerlist.h"
#include "store/objfile.h"
#include "store/pagelist.h"

namespace {

// Ids the view is attached with. They are only labels for the callbacks below, not ids of objects
// in the file.
constexpr OBJID kBkgnd = 100, kPage = 200;
constexpr SHORT kPageCx = 1440, kPageCy = 1080;
constexpr size_t kMaxInput = 3000;

// Locked segments of the current input: index 0 is the background, index 1 the page. The callbacks
// read them, so they must stay locked while anything draws.
uint8_t* g_seg[2] = {nullptr, nullptr};
HDC g_window = 0;

BOOL pageSize(CDBSTATUS*, WORD, OBJID, SHORT* cx, SHORT* cy) {
  *cx = kPageCx;
  *cy = kPageCy;
  return TRUE;
}
// Only the page has objects. Any other layer succeeds with an empty list, and clearing first keeps
// old entries out of it.
BOOL layerObjects(CDBSTATUS* st, WORD, OBJID layer, BOOL, std::vector<ql::render::DrawListObject>* out) {
  out->clear();
  return layer == kPage ? ql::render::layerObjectsOf(st, g_seg[1], out) : TRUE;
}
// The layer number is used directly as an index into g_seg, so it has to be 0 or 1.
void* layerRecord(const IMVIEW&, int layer) { return g_seg[layer]; }
// Carries out draw requests, which arrive under code 44 with a pointer packed into dwArg. A
// request without a device context is sent to the memory surface; one that brings its own keeps
// it.
DWORD notify(WORD code, WORD, WORD, CDBNOTIFYPARAM* p) {
  if (code != 44) return 0;
  auto* req = static_cast<IMDRAWREQUEST*>(PlatformPtrFromLParam(p->dwArg));
  if (!req->hdc) req->hdc = g_window;
  CDBSTATUS st = 0;
  if (req->lpfnDraw) req->lpfnDraw(&st, req);
  return 0;
}

void setUp() {
  // The environment is set before CDBINIT so that start-up already sees the temporary home and the
  // headless display. The static initialiser makes all this happen once per process.
  static bool done = [] {
    char tmpl[] = "/tmp/qlfuzzlevelsXXXXXX";
    std::string dir = mkdtemp(tmpl);
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/cfg").c_str(), 1);
    setenv("QUILLON_DISPLAY", "headless", 1);
    CDBSTATUS st = 0;
    CDBINIT(&st);
    GRAPHICREGISTERCLASSES();
    ql::render::DisplayServices s{};
    s.pageSize = pageSize;
    s.layerObjects = layerObjects;
    ql::render::installDrawing(s);
    ql::render::setDisplayServices(s);
    ql::render::DrawServices d{};
    d.layerObject = layerRecord;
    ql::render::setDrawServices(d);
    // Static because g_window goes on drawing into it after the lambda returns.
    static ql::platform::gdi::Surface window(96, 72);
    g_window = ql::platform::gdi::CreateSurfaceDC(&window, POINT{0, 0}, RECT{0, 0, 96, 72});
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUp();
  if (size < 1 || size > kMaxInput) return 0;
  const BYTE options = data[0];
  CDBSTATUS st = 0;
  HOBJFILE f = OBJFILECREATE(&st, OBJKIND_BOOK);
  if (!f) return 0;
  OBJID bk = OBJNEWSEG(&st, f, 4, 101), pg = OBJNEWSEG(&st, f, 5, 79);
  g_seg[0] = bk ? static_cast<uint8_t*>(OBJLOCK(&st, f, bk)) : nullptr;
  g_seg[1] = pg ? static_cast<uint8_t*>(OBJLOCK(&st, f, pg)) : nullptr;
  if (g_seg[0] && g_seg[1]) {
    g_seg[0][BKGND_PATTERN] = PATTERN_BACKGROUND;
    std::vector<WORD> order;
    size_t at = 1;
    // Needs both the type and the size byte to be present, and stops at 200 records.
    while (at + 2 <= size && order.size() < 200) {
      WORD type = data[at], bytes = data[at + 1];
      at += 2;
      // Clips the claimed size to what is left: with 10 input bytes, at on 3 and a size byte of
      // 50, the record gets 7 bytes.
      bytes = static_cast<WORD>(std::min<size_t>(bytes, size - at));
      // The low word is the size to allocate, two more than is copied, and the high word the type:
      // 40 bytes of type 7 ask for 0x0007002A.
      auto* rec = static_cast<uint8_t*>(OBJNEWNEAR(&st, g_seg[1], MAKELONG(static_cast<WORD>(bytes + 2), type)));
      if (!rec) break;
      std::memcpy(rec, data + at, bytes);
      at += bytes;
      // An odd count picks the second, fourth and later even records. The length test keeps the
      // write to byte 31 within the bytes just copied.
      if ((options & 0x04) && (order.size() & 1) && bytes > 31) rec[31] |= 0x20;
      CDBSTATUS ls = 0;
      order.push_back(LOWORD(OBJOPTOOH(&ls, rec)));
    }
    auto* list = static_cast<uint8_t*>(OBJNEWNEAR(&st, g_seg[1], MAKELONG(LAYEROBJLIST_SIZE + 2, OBJTYPE_LAYERLIST)));
    // Two spare bytes keep the request above zero when no record was read.
    auto* arr = static_cast<uint8_t*>(
        OBJNEWNEAR(&st, g_seg[1], MAKELONG(static_cast<WORD>(order.size() * 2 + 2), 0)));
    if (list && arr) {
      for (size_t i = 0; i < order.size(); ++i) ql::store16(arr + 2 * i, order[i]);
      CDBSTATUS ls = 0;
      // The record count goes in at offsets 0 and 2 and the array's handle at 12. The page is
      // linked to the list last, once the list is complete.
      ql::store16(list, static_cast<WORD>(order.size()));
      ql::store16(list + 2, static_cast<WORD>(order.size()));
      ql::store16(list + 12, LOWORD(OBJOPTOOH(&ls, arr)));
      ql::store16(g_seg[1] + LAYER_LISTHANDLE, LOWORD(OBJOPTOOH(&ls, list)));
      CDBHANDLE c = CDBCREATEINSTANCE(&st, notify, 1, static_cast<BYTE>(options & 3));
      if (c && IMATTACHVIEW(&st, c, 1, kPage, kBkgnd)) {
        IMDRAW();
        // The damage is reported before CDBSYNCSCREENS so that the second redraw has an area to
        // repaint.
        if (options & 0x08) {
          RECT r{100, 100, 700, 500};
          IMDAMAGERECT(c, 1, &r);
        }
        CDBSTATUS ss = 0;
        CDBSYNCSCREENS(&ss, c);
        HDC printer = CreateDC(nullptr, "Virtual Printer", nullptr, nullptr);
        if (printer) {
          CDBPAINTCLIENT(&ss, c, nullptr, printer, IMOUT_PRINTING, 0);
          DeleteDC(printer);
        }
        IMDETACHVIEW(c);
      }
      // The view is detached above before its instance is destroyed here.
      if (c) CDBDESTROYINSTANCE(&st, c);
    }
    // Drawing state is dropped while the segments are still locked, so none of it carries over to
    // the next input.
    ql::render::resetDrawingForTesting();
  }
  if (g_seg[0]) OBJUNLOCK(&st, g_seg[0]);
  if (g_seg[1]) OBJUNLOCK(&st, g_seg[1]);
  // The pointers lead into the file closed next, so they are cleared for the callbacks' sake.
  g_seg[0] = g_seg[1] = nullptr;
  OBJFILECLOSE(&st, f, TRUE);
  return 0;
}
